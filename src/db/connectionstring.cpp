#include "db/connectionstring.h"

QString odbcAttributeValue(const QString &value)
{
    const bool special = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                         value.contains(QLatin1Char('}'));
    if (!special)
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
