#include "ddl/foreignkeys.h"

#include "model/sqlnames.h"

QString quotedNameList(const QStringList &names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &name : names)
        quoted.append(quotedName(name));
    return quoted.join(QLatin1Char(','));
}

QString quotedColumnDefinition(const QString &definition, const QString &name)
{
    const QString quoted = quotedName(name);
    if (quoted == name || !definition.startsWith(name + QLatin1Char(' ')))
        return definition;
    return quoted + definition.mid(name.size());
}

QString foreignKeyClauseText(const ForeignKeyClause &clause)
{
    return clause.addedColumns + QStringLiteral(" CONSTRAINT ") +
           quotedName(clause.constraintName) + QStringLiteral(" FOREIGN KEY (") +
           quotedNameList(clause.columns) + QStringLiteral(") REFERENCES ") +
           quotedTableName(clause.referencedEntity) + QLatin1Char('(') +
           quotedNameList(clause.referencedColumns) + QStringLiteral("),");
}
