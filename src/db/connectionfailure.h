#pragma once

#include <QString>

// Why a login failed, in the user's words, for the failures a user can mend
// alone: a wrong name or password, no server at the address, a server that
// demands encryption, a database that is not there. Empty for any other
// failure; the driver's own text is shown in every case.
QString connectionFailureExplanation(const QString &driverText);

// The connection form's message for a failed login: the explanation, when
// there is one, above the driver's text.
QString connectionFailureMessage(const QString &driverText);
