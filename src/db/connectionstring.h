#pragma once

#include <QString>

// An attribute value of an ODBC connection string. A value holding ";" or a
// brace is enclosed in braces with every "}" doubled, so that the driver reads
// it as one value and it cannot add attributes; any other value is unchanged.
QString odbcAttributeValue(const QString &value);

// "DRIVER={SQL Server};SERVER=<server>;DATABASE=<database>;"
QString sqlServerConnectionString(const QString &server, const QString &database);
