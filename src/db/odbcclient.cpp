#include "db/odbcclient.h"

#include "db/connectionstring.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <clocale>
#include <langinfo.h>
#endif

namespace {
// SQL Server's own driver gives up on a login after 15 seconds; FreeTDS, the
// "SQL Server" driver on Unix, waits for a silent server for ever unless told.
const QString LoginTimeout = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15");

#ifdef Q_OS_UNIX
// After a login that timed out, FreeTDS tries again with the Sybase protocol and
// then hangs while closing; SQL Server speaks TDS 7 only.
void keepToSqlServerProtocol()
{
    if (!qEnvironmentVariableIsSet("TDSVER"))
        qputenv("TDSVER", "7.4");
}

// FreeTDS converts text between the server and the program through the character
// set of the process locale; in a C locale every Cyrillic letter would become "?".
void useUtf8CharacterSet()
{
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
}
#endif

void setUpClientStack()
{
#ifdef Q_OS_UNIX
    keepToSqlServerProtocol();
    useUtf8CharacterSet();
#endif
    // On Windows the driver speaks only SQL Server's protocol and takes text
    // through the wide-character calls of QODBC: nothing to set.
}
} // namespace

void prepareOdbcClient()
{
    static const bool prepared = (setUpClientStack(), true);
    Q_UNUSED(prepared)
}

bool openSqlServer(QSqlDatabase &db, const SqlServerLogin &login)
{
    prepareOdbcClient();
    db.setDatabaseName(
        sqlServerConnectionString(serverWithDefaultPort(login.server), login.database));
    db.setUserName(odbcCredentialValue(login.user));
    db.setPassword(odbcCredentialValue(login.password));
    db.setConnectOptions(LoginTimeout);
    return db.open();
}
