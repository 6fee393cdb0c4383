#include "db/catalogreader.h"

#include "db/catalogstatements.h"

#include <QHash>
#include <QSqlQuery>

namespace {
using namespace CatalogStatement;

// Rows of a statement that failed read as none.
Rows rowsOf(QSqlQuery &query, const QString &statement, Fetch fetch)
{
    return runStatement(query, statement, fetch).value_or(Rows());
}

int idOf(const QStringList &row, int column)
{
    return row.value(column).toInt();
}

QString parenthesised(const QString &parameters)
{
    return QLatin1Char('(') + parameters + QLatin1Char(')');
}

// "(max)" or a number of characters or bytes.
QString sizeText(int size)
{
    return parenthesised(size == -1 ? QStringLiteral("max") : QString::number(size));
}

// Rows come grouped by table: a new object id starts a new table.
QVector<CatalogTable> tablesOf(const Rows &rows)
{
    QVector<CatalogTable> tables;
    for (const QStringList &row : rows) {
        const int id = idOf(row, 0);
        if (tables.isEmpty() || tables.constLast().id != id) {
            CatalogTable table;
            table.id = id;
            table.schema = row.value(1);
            table.name = row.value(2);
            tables.append(table);
        }
        // An alias type stands for the system type under it; a CLR type has none.
        const QString typeName = row.value(5).isEmpty() ? row.value(4) : row.value(5);
        tables.last().columns.append(catalogColumn(row.value(3), typeName, row.value(6).toInt(),
                                                   row.value(7).toInt(), row.value(8).toInt()));
    }
    return tables;
}

// Rows come grouped by table and index, each index's columns in key order.
void addKeys(QVector<CatalogTable> &tables, const Rows &rows)
{
    QHash<int, CatalogTable *> byId;
    for (CatalogTable &table : tables)
        byId.insert(table.id, &table);
    QPair<int, int> previousIndex(0, -1);
    QStringList *key = nullptr;
    for (const QStringList &row : rows) {
        CatalogTable *table = byId.value(idOf(row, 0));
        if (!table)
            continue;
        const QPair<int, int> index(idOf(row, 0), idOf(row, 1));
        if (index != previousIndex) {
            previousIndex = index;
            const bool primary = row.value(2) == QLatin1String("1");
            if (primary) {
                key = &table->primaryKey;
                table->primaryKeyName = row.value(4);
            } else {
                table->uniqueKeys.append(QStringList());
                table->uniqueKeyNames.append(row.value(4));
                table->uniqueKeyIsIndex.append(row.value(5) != QLatin1String("1"));
                key = &table->uniqueKeys.last();
            }
        }
        key->append(row.value(3));
    }
}

// Rows come grouped by foreign key, its column pairs in key order.
QVector<CatalogForeignKey> foreignKeysOf(const Rows &rows)
{
    QVector<CatalogForeignKey> foreignKeys;
    int previousId = 0;
    for (const QStringList &row : rows) {
        const int id = idOf(row, 0);
        if (foreignKeys.isEmpty() || previousId != id) {
            previousId = id;
            CatalogForeignKey foreignKey;
            foreignKey.name = row.value(1);
            foreignKey.parentId = idOf(row, 2);
            foreignKey.referencedId = idOf(row, 3);
            foreignKeys.append(foreignKey);
        }
        foreignKeys.last().columns.append(row.value(4));
        foreignKeys.last().referencedColumns.append(row.value(5));
    }
    return foreignKeys;
}
} // namespace

Catalog readCatalog(Fetch fetch)
{
    QSqlQuery query;
    Catalog catalog;
    catalog.tables = tablesOf(rowsOf(query, TablesAndColumns, fetch));
    addKeys(catalog.tables, rowsOf(query, UniqueKeyColumns, fetch));
    catalog.foreignKeys = foreignKeysOf(rowsOf(query, ForeignKeyColumns, fetch));
    return catalog;
}

// The catalog gives sizes in bytes: a Unicode character takes two.
CatalogColumn catalogColumn(const QString &name, const QString &typeName, int maxLength,
                            int precision, int scale)
{
    static const QStringList unicodeTypes{QStringLiteral("nchar"), QStringLiteral("nvarchar")};
    static const QStringList binaryTypes{QStringLiteral("binary"), QStringLiteral("varbinary")};
    static const QStringList exactNumericTypes{QStringLiteral("decimal"),
                                               QStringLiteral("numeric")};
    static const QStringList scaledTimeTypes{QStringLiteral("datetime2"), QStringLiteral("time"),
                                             QStringLiteral("datetimeoffset")};
    const QString type = typeName.toLower();
    QString declared = typeName;
    if (unicodeTypes.contains(type))
        declared += sizeText(maxLength == -1 ? -1 : maxLength / 2);
    else if (binaryTypes.contains(type))
        declared += sizeText(maxLength);
    else if (exactNumericTypes.contains(type))
        declared +=
            parenthesised(QString::number(precision) + QLatin1Char(',') + QString::number(scale));
    else if (scaledTimeTypes.contains(type))
        declared += parenthesised(QString::number(scale));
    return CatalogColumn{name, declared, QString::number(maxLength)};
}
