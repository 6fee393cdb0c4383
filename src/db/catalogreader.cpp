#include "db/catalogreader.h"

#include "db/catalogstatements.h"
#include "dialogs/columnkinds.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>

namespace {
using namespace CatalogStatement;

int idOf(const QStringList &row, int column)
{
    return row.value(column).toInt();
}

// A bit column as the driver gives it: "1", or "true" where it takes it for a boolean.
bool isTrue(const QStringList &row, int column)
{
    const QString value = row.value(column);
    return value == QLatin1String("1") ||
           value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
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
        // A CLR type has no system type under it.
        const QString typeName = row.value(5).isEmpty() ? row.value(4) : row.value(5);
        CatalogColumn column = catalogColumn(row.value(3), typeName, row.value(6).toInt(),
                                             row.value(7).toInt(), row.value(8).toInt());
        column.columnId = idOf(row, 9);
        column.properties.notNull = !isTrue(row, 10);
        column.properties.identity = isTrue(row, 11);
        // An alias type is kept by name, with the system type it is made from.
        if (isTrue(row, 13) && !row.value(5).isEmpty()) {
            const QString schema = row.value(14);
            column.alias.name = schema.isEmpty() || schema == QLatin1String("dbo")
                                    ? row.value(4)
                                    : schema + QLatin1Char('.') + row.value(4);
            column.alias.base = isCharacterType(column.type)
                                    ? column.type + sizeText(column.length.toInt())
                                    : column.type;
            column.alias.notNull = !isTrue(row, 15);
            column.type = column.alias.name;
            column.length = QStringLiteral("0");
        }
        tables.last().columns.append(column);
    }
    return tables;
}

// The column of a table by its id, from rows that name both.
class ColumnsById
{
public:
    explicit ColumnsById(QVector<CatalogTable> &tables)
    {
        for (CatalogTable &table : tables) {
            m_tables.insert(table.id, &table);
            for (CatalogColumn &column : table.columns)
                m_columns.insert(qMakePair(table.id, column.columnId), &column);
        }
    }
    CatalogTable *table(int id) const { return m_tables.value(id); }
    CatalogColumn *column(int tableId, int columnId) const
    {
        return m_columns.value(qMakePair(tableId, columnId));
    }

private:
    QHash<int, CatalogTable *> m_tables;
    QHash<QPair<int, int>, CatalogColumn *> m_columns;
};

void addIdentities(const ColumnsById &columns, const Rows &rows)
{
    for (const QStringList &row : rows) {
        if (CatalogColumn *column = columns.column(idOf(row, 0), idOf(row, 1))) {
            column->properties.identity = true;
            column->properties.identitySeed = row.value(2).toLongLong();
            column->properties.identityStep = row.value(3).toLongLong();
        }
    }
}

void addComputed(const ColumnsById &columns, const Rows &rows)
{
    for (const QStringList &row : rows) {
        if (CatalogColumn *column = columns.column(idOf(row, 0), idOf(row, 1))) {
            column->properties.computed = row.value(2);
            column->properties.persisted = isTrue(row, 3);
            // Only a stored computed column can be declared NOT NULL.
            if (!column->properties.persisted)
                column->properties.notNull = false;
        }
    }
}

void addDefaults(const ColumnsById &columns, const Rows &rows)
{
    for (const QStringList &row : rows) {
        if (CatalogColumn *column = columns.column(idOf(row, 0), idOf(row, 1))) {
            column->properties.defaultValue = row.value(2);
            column->defaultName = row.value(3);
        }
    }
}

// A column keeps one CHECK of its own; any further one joins the table's.
void addChecks(const ColumnsById &columns, const Rows &rows)
{
    for (const QStringList &row : rows) {
        CatalogColumn *column = columns.column(idOf(row, 0), idOf(row, 1));
        if (column && column->properties.check.isEmpty()) {
            column->properties.check = row.value(2);
            column->checkName = row.value(3);
        } else if (CatalogTable *table = columns.table(idOf(row, 0))) {
            table->checks.append(row.value(2));
            table->checkNames.append(row.value(3));
        }
    }
}

void addDescriptions(const ColumnsById &columns, const Rows &rows)
{
    for (const QStringList &row : rows) {
        if (idOf(row, 1) == 0) {
            if (CatalogTable *table = columns.table(idOf(row, 0)))
                table->description = row.value(2);
        } else if (CatalogColumn *column = columns.column(idOf(row, 0), idOf(row, 1))) {
            column->properties.description = row.value(2);
        }
    }
}

// A unique key of one column is that column's UNIQUE.
void markUniqueColumns(QVector<CatalogTable> &tables)
{
    for (CatalogTable &table : tables) {
        for (const QStringList &key : qAsConst(table.uniqueKeys)) {
            if (key.size() != 1)
                continue;
            for (CatalogColumn &column : table.columns) {
                if (column.name == key.first())
                    column.properties.unique = true;
            }
        }
    }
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

namespace {
const char *const CatalogUnreadSource = QT_TRANSLATE_NOOP(
    "CatalogReader", "Не удалось прочитать структуру базы данных: сравнение не выполнено.");
} // namespace

// In the program's own language; catalogUnreadMessage() says it in the user's.
const QString CatalogUnreadMessage = QString::fromUtf8(CatalogUnreadSource);

QString catalogUnreadMessage()
{
    return QCoreApplication::translate("CatalogReader", CatalogUnreadSource);
}

Catalog readCatalog(Fetch fetch)
{
    QSqlQuery query;
    Catalog catalog;
    const auto read = [&](const QString &statement) {
        const std::optional<Rows> rows = runStatement(query, statement, fetch);
        catalog.complete = catalog.complete && rows.has_value();
        return rows.value_or(Rows());
    };
    catalog.tables = tablesOf(read(TablesAndColumns));
    addKeys(catalog.tables, read(UniqueKeyColumns));
    markUniqueColumns(catalog.tables);
    const ColumnsById columns(catalog.tables);
    addIdentities(columns, read(IdentityColumns));
    addComputed(columns, read(ComputedColumns));
    addDefaults(columns, read(DefaultConstraints));
    addChecks(columns, read(CheckConstraints));
    addDescriptions(columns, read(Descriptions));
    catalog.foreignKeys = foreignKeysOf(read(ForeignKeyColumns));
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
