#include "model/sqlnames.h"

#include <QSet>

namespace {
// The words SQL Server reserves; as names they must be bracketed.
const QSet<QString> &reservedKeywords()
{
    // clang-format off
    static const QSet<QString> words{
        "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN",
        "BETWEEN", "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT",
        "CLOSE", "CLUSTERED", "COALESCE", "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT",
        "CONTAINS", "CONTAINSTABLE", "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT",
        "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE",
        "DBCC", "DEALLOCATE", "DECLARE", "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT",
        "DISTRIBUTED", "DOUBLE", "DROP", "DUMP", "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT",
        "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXTERNAL", "FETCH", "FILE", "FILLFACTOR", "FOR",
        "FOREIGN", "FREETEXT", "FREETEXTTABLE", "FROM", "FULL", "FUNCTION", "GOTO", "GRANT",
        "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_INSERT", "IDENTITYCOL", "IF", "IN",
        "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY", "KILL", "LEFT",
        "LIKE", "LINENO", "LOAD", "MERGE", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT", "NULL",
        "NULLIF", "OF", "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY",
        "OPENROWSET", "OPENXML", "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PIVOT",
        "PLAN", "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "PUBLIC", "RAISERROR",
        "READ", "READTEXT", "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT",
        "RETURN", "REVERT", "REVOKE", "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE",
        "SAVE", "SCHEMA", "SECURITYAUDIT", "SELECT", "SEMANTICKEYPHRASETABLE",
        "SEMANTICSIMILARITYDETAILSTABLE", "SEMANTICSIMILARITYTABLE", "SESSION_USER", "SET",
        "SETUSER", "SHUTDOWN", "SOME", "STATISTICS", "SYSTEM_USER", "TABLE", "TABLESAMPLE",
        "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRIGGER", "TRUNCATE",
        "TRY_CONVERT", "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE", "UPDATETEXT", "USE",
        "USER", "VALUES", "VARYING", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH",
        "WRITETEXT"};
    // clang-format on
    return words;
}

bool isIdentifierStart(QChar character)
{
    return character.isLetter() || character == QLatin1Char('_');
}

bool isIdentifierPart(QChar character)
{
    return character.isLetter() || character.isDigit() ||
           QStringLiteral("_@#$").contains(character);
}

const QString SchemaGuard =
    QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.schemas WHERE name = ");
const QString SchemaCreation = QStringLiteral(") EXEC sys.sp_executesql ");
const QString CreateSchema = QStringLiteral("CREATE SCHEMA ");
} // namespace

bool isReservedKeyword(const QString &name)
{
    return reservedKeywords().contains(name.toUpper());
}

bool isRegularIdentifier(const QString &name)
{
    if (name.isEmpty() || !isIdentifierStart(name.front()))
        return false;
    for (const QChar character : name) {
        if (!isIdentifierPart(character))
            return false;
    }
    return !isReservedKeyword(name);
}

QString bracketedName(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

QString quotedName(const QString &name)
{
    // An empty name stays empty: the statement fails on the server as before.
    return name.isEmpty() || isRegularIdentifier(name) ? name : bracketedName(name);
}

TableName tableNameOfEntity(const QString &entityName)
{
    const int dot = entityName.indexOf(QLatin1Char('.'));
    // ".T" and "S." name no schema: such a name is kept whole.
    if (entityName.count(QLatin1Char('.')) != 1 || dot == 0 || dot == entityName.size() - 1)
        return {QString(), entityName};
    return {entityName.left(dot), entityName.mid(dot + 1)};
}

QString quotedTableName(const QString &entityName)
{
    const TableName name = tableNameOfEntity(entityName);
    if (name.schema.isEmpty())
        return quotedName(name.table);
    return quotedName(name.schema) + QLatin1Char('.') + quotedName(name.table);
}

QString bracketedTableName(const QString &entityName)
{
    const TableName name = tableNameOfEntity(entityName);
    if (name.schema.isEmpty())
        return bracketedName(name.table);
    return bracketedName(name.schema) + QLatin1Char('.') + bracketedName(name.table);
}

QString unicodeLiteral(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("N'") + escaped + QLatin1Char('\'');
}

QString createSchemaStatement(const QString &schema)
{
    return SchemaGuard + unicodeLiteral(schema) + SchemaCreation +
           unicodeLiteral(CreateSchema + bracketedName(schema));
}

QString schemaCreatedBy(const QString &statement)
{
    const QString text = statement.trimmed();
    const QString literalStart = SchemaGuard + QStringLiteral("N'");
    if (!text.startsWith(literalStart))
        return QString();
    const int end = text.indexOf(QLatin1Char('\'') + SchemaCreation, literalStart.size());
    if (end < 0)
        return QString();
    QString name = text.mid(literalStart.size(), end - literalStart.size());
    return name.replace(QLatin1String("''"), QLatin1String("'"));
}
