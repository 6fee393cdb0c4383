#pragma once

#include <QSqlDatabase>
#include <QString>

// What the user types into the connection form, and the database to open.
struct SqlServerLogin
{
    QString server;
    QString database;
    QString user;
    QString password;
};

// Readies the process for the ODBC client stack; it runs once, before the first
// connection, and later calls leave everything as the first one set it. Behind
// "SQL Server" on Unix stands FreeTDS, which needs a protocol version and a
// UTF-8 character set; Windows' own "SQL Server" driver needs neither.
void prepareOdbcClient();

// Opens `db`, a registered QODBC connection, on the login's server (completed with
// SQL Server's default port) and database with the login's credentials.
bool openSqlServer(QSqlDatabase &db, const SqlServerLogin &login);
