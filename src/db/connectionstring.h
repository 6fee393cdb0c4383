#pragma once

#include <QString>

// An attribute value of an ODBC connection string in its standard form: a value
// holding ";" or a brace is enclosed in braces with every "}" doubled, so that
// the driver reads it as one value; any other value is unchanged.
QString odbcAttributeValue(const QString &value);

// "DRIVER={SQL Server};SERVER=<server>;DATABASE=<database>;"
QString sqlServerConnectionString(const QString &server, const QString &database);

// User name and password as the ODBC plug-in appends them to the connection
// string (";UID=" value, ";PWD=" value, the password last). FreeTDS 1.3, the
// driver behind "SQL Server" here, reads a braced value up to the first "}"
// followed by ";" and keeps doubled braces doubled, so a value holding ";" or a
// brace is enclosed in braces as it is and followed by ";". Such a value can
// then add no attribute of its own.
QString odbcCredentialValue(const QString &value);
// Whether the value reaches the driver intact in that form: it must not hold "};".
bool isPassableCredential(const QString &value);

// SQL Server's default instance listens on port 1433. FreeTDS needs the port in a
// "SERVER=" address, so an address that names neither a port ("host,port") nor an
// instance ("host\instance") is completed with ",1433"; the meaning is the same.
QString serverWithDefaultPort(const QString &server);
