#include "db/connectionstring.h"

namespace {
bool needsBraces(const QString &value)
{
    return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
           value.contains(QLatin1Char('}'));
}
} // namespace

QString odbcAttributeValue(const QString &value)
{
    if (!needsBraces(value))
        return value;
    QString braced = value;
    braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

QString sqlServerConnectionString(const QString &server, const QString &database)
{
    return QStringLiteral("DRIVER={SQL Server};SERVER=") + odbcAttributeValue(server) +
           QStringLiteral(";DATABASE=") + odbcAttributeValue(database) + QLatin1Char(';');
}

QString odbcCredentialValue(const QString &value)
{
    if (!needsBraces(value))
        return value;
    return QLatin1Char('{') + value + QStringLiteral("};");
}

bool isPassableCredential(const QString &value)
{
    return !value.contains(QStringLiteral("};"));
}

QString serverWithDefaultPort(const QString &server)
{
    const QString address = server.trimmed();
    if (address.isEmpty() || address.contains(QLatin1Char(',')) ||
        address.contains(QLatin1Char('\\')))
        return server;
    return server + QStringLiteral(",1433");
}
