#pragma once

#include <QString>

class QTextCodec;

// The code page in which a server with this collation keeps non-Unicode text,
// as a codec; null when the collation is not known here. "…_UTF8" collations
// give UTF-8.
QTextCodec *codecOfCollation(const QString &collation);
