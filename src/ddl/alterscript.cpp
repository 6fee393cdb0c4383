#include "ddl/alterscript.h"

#include "db/catalogdrawing.h"
#include "db/schemacompare.h"
#include "model/sqlnames.h"

#include <QHash>
#include <QSet>

const QString DataLossComment =
    QStringLiteral("-- Следующие изменения могут привести к потере данных:");

namespace {
QString folded(const QString &name)
{
    return name.toLower();
}

QString tableName(const CatalogTable &table)
{
    return bracketedTableName(catalogEntityName(table));
}

QString columnList(const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names.append(bracketedName(column));
    return names.join(QStringLiteral(", "));
}

QString alterTable(const CatalogTable &table, const QString &rest)
{
    return QStringLiteral("ALTER TABLE ") + tableName(table) + QLatin1Char(' ') + rest +
           QLatin1Char(';');
}

bool containsFolded(const QStringList &names, const QString &name)
{
    for (const QString &candidate : names) {
        if (folded(candidate) == folded(name))
            return true;
    }
    return false;
}

// The statements of one step: those that keep every value, then, after the
// comment, those that may lose some.
struct Step
{
    QStringList kept;
    QStringList losing;

    void add(const QString &statement, bool losesData)
    {
        (losesData ? losing : kept).append(statement);
    }
    QStringList lines() const
    {
        if (losing.isEmpty())
            return kept;
        return kept + QStringList{DataLossComment} + losing;
    }
};

class ScriptWriter
{
public:
    ScriptWriter(const SchemaComparison &comparison, const QVector<bool> &chosen)
        : m_comparison(comparison), m_chosen(chosen)
    {
        for (int d = 0; d < comparison.database.tables.size(); ++d)
            m_databaseIndexOfId.insert(comparison.database.tables.at(d).id, d);
        for (int s = 0; s < comparison.sheet.tables.size(); ++s)
            m_sheetIndexOfId.insert(comparison.sheet.tables.at(s).id, s);
        takeDatabaseNames();
    }

    QStringList write()
    {
        for (int i = 0; i < m_comparison.differences.size(); ++i) {
            if (i < m_chosen.size() && m_chosen.at(i))
                plan(m_comparison.differences.at(i));
        }
        m_renames.kept = m_columnRenames + m_tableRenames;
        dropForeignKeys();
        createNewTables();
        addNewTablesForeignKeys();
        QStringList lines;
        for (const Step *step : {&m_dropForeignKeys, &m_dropConstraints, &m_dropColumns, &m_renames,
                                 &m_addColumns, &m_createTables, &m_addKeys, &m_addForeignKeys})
            lines += step->lines();
        return lines;
    }

private:
    void takeDatabaseNames()
    {
        for (const CatalogTable &table : m_comparison.database.tables) {
            m_takenNames.insert(folded(table.primaryKeyName));
            for (const QString &name : table.uniqueKeyNames)
                m_takenNames.insert(folded(name));
        }
        for (const CatalogForeignKey &key : m_comparison.database.foreignKeys)
            m_takenNames.insert(folded(key.name));
    }

    QString uniqueName(const QString &base)
    {
        QString name = base;
        for (int copy = 2; m_takenNames.contains(folded(name)); ++copy)
            name = base + QLatin1Char('_') + QString::number(copy);
        m_takenNames.insert(folded(name));
        return name;
    }

    void plan(const SchemaDifference &difference)
    {
        const CatalogTable *database = m_comparison.databaseTable(difference);
        const CatalogTable *sheet = m_comparison.sheetTable(difference);
        switch (difference.kind) {
        case DifferenceKind::TableAdded:
            m_newTables.append(difference.sheetTable);
            break;
        case DifferenceKind::TableRemoved:
            dropForeignKeysOf(database->id, true);
            m_dropColumns.add(
                QStringLiteral("DROP TABLE ") + tableName(*database) + QLatin1Char(';'), true);
            break;
        case DifferenceKind::TableRenamed:
            renameTable(*database, *sheet);
            break;
        case DifferenceKind::ColumnAdded:
            addColumn(*sheet, sheet->columns.at(difference.sheetItem));
            break;
        case DifferenceKind::ColumnRemoved:
            dropColumn(*database, database->columns.at(difference.databaseItem).name);
            break;
        case DifferenceKind::ColumnChanged:
            alterColumn(*database, *sheet, difference);
            break;
        case DifferenceKind::ColumnRenamed:
            m_columnRenames.append(QStringLiteral("EXEC sp_rename ") +
                                   unicodeLiteral(tableName(*database) + QLatin1Char('.') +
                                                  bracketedName(difference.databaseValue)) +
                                   QStringLiteral(", ") + unicodeLiteral(difference.sheetValue) +
                                   QStringLiteral(", N'COLUMN';"));
            break;
        case DifferenceKind::PrimaryKeyChanged:
            changePrimaryKey(*database, *sheet);
            break;
        case DifferenceKind::UniqueKeyAdded: {
            const QStringList &columns = sheet->uniqueKeys.at(difference.sheetItem);
            m_addKeys.add(alterTable(*sheet, QStringLiteral("ADD CONSTRAINT ") +
                                                 bracketedName(uniqueName(
                                                     QStringLiteral("UQ_") + sheet->name +
                                                     QLatin1Char('_') + columns.join('_'))) +
                                                 QStringLiteral(" UNIQUE (") + columnList(columns) +
                                                 QLatin1Char(')')),
                          false);
            break;
        }
        case DifferenceKind::UniqueKeyRemoved:
            dropUniqueKey(*database, difference.databaseItem);
            break;
        case DifferenceKind::ForeignKeyAdded:
            m_addedForeignKeys.append(difference.sheetItem);
            break;
        case DifferenceKind::ForeignKeyRemoved:
            m_droppedForeignKeys.insert(difference.databaseItem);
            break;
        }
    }

    // Table renames: first its columns are renamed (under the old name), then
    // the table moves to its schema and takes its name.
    void renameTable(const CatalogTable &database, const CatalogTable &sheet)
    {
        QString current = tableName(database);
        if (folded(database.schema) != folded(sheet.schema)) {
            m_tableRenames.append(QStringLiteral("ALTER SCHEMA ") + bracketedName(sheet.schema) +
                                  QStringLiteral(" TRANSFER ") + current + QLatin1Char(';'));
            current = bracketedName(sheet.schema) + QLatin1Char('.') + bracketedName(database.name);
        }
        if (database.name != sheet.name)
            m_tableRenames.append(QStringLiteral("EXEC sp_rename ") + unicodeLiteral(current) +
                                  QStringLiteral(", ") + unicodeLiteral(sheet.name) +
                                  QLatin1Char(';'));
    }

    static QString columnDefinition(const CatalogColumn &column, bool notNull)
    {
        return bracketedName(column.name) + QLatin1Char(' ') + declaredType(column) +
               (notNull ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL"));
    }

    void addColumn(const CatalogTable &sheet, const CatalogColumn &column)
    {
        m_addColumns.add(
            alterTable(sheet,
                       QStringLiteral("ADD ") +
                           columnDefinition(column, containsFolded(sheet.primaryKey, column.name))),
            false);
    }

    void dropColumn(const CatalogTable &database, const QString &column)
    {
        dropForeignKeysUsing(database, column);
        if (containsFolded(database.primaryKey, column))
            dropPrimaryKey(database);
        m_dropColumns.add(
            alterTable(database, QStringLiteral("DROP COLUMN ") + bracketedName(column)), true);
    }

    void alterColumn(const CatalogTable &database, const CatalogTable &sheet,
                     const SchemaDifference &difference)
    {
        const CatalogColumn &column = sheet.columns.at(difference.sheetItem);
        const QString databaseName = database.columns.at(difference.databaseItem).name;
        dropForeignKeysUsing(database, databaseName);
        const bool key = containsFolded(database.primaryKey, databaseName);
        if (key)
            dropPrimaryKey(database);
        CatalogColumn altered = column;
        altered.name = databaseName;
        m_dropColumns.add(
            alterTable(database,
                       QStringLiteral("ALTER COLUMN ") +
                           columnDefinition(altered,
                                            key || containsFolded(sheet.primaryKey, column.name))),
            difference.losesData);
        if (key)
            recreateKeyOf(difference.sheetTable);
    }

    void changePrimaryKey(const CatalogTable &database, const CatalogTable &sheet)
    {
        dropPrimaryKey(database);
        // A key column must not allow NULL; one the table has already is
        // altered while the old key is out of the way.
        for (const QString &column : sheet.primaryKey) {
            const int at = columnOf(database, databaseColumnName(database, sheet, column));
            if (at < 0 || containsFolded(database.primaryKey, database.columns.at(at).name))
                continue;
            m_dropColumns.add(
                alterTable(database, QStringLiteral("ALTER COLUMN ") +
                                         columnDefinition(database.columns.at(at), true)),
                false);
        }
        recreateKeyOf(m_sheetIndexOfId.value(sheet.id));
    }

    void recreateKeyOf(int sheetIndex)
    {
        if (!m_recreatePrimaryKeys.contains(sheetIndex))
            m_recreatePrimaryKeys.append(sheetIndex);
    }

    QString databaseColumnName(const CatalogTable &database, const CatalogTable &sheet,
                               const QString &sheetColumn) const
    {
        for (const SchemaRenames::Column &rename : m_comparison.renames.columns) {
            if (folded(rename.sheetTable) == folded(qualifiedTableName(sheet)) &&
                folded(rename.sheetName) == folded(sheetColumn))
                return rename.databaseName;
        }
        Q_UNUSED(database)
        return sheetColumn;
    }

    static int columnOf(const CatalogTable &table, const QString &name)
    {
        for (int i = 0; i < table.columns.size(); ++i) {
            if (folded(table.columns.at(i).name) == folded(name))
                return i;
        }
        return -1;
    }

    // Foreign keys referencing the key go first, and come back once it is
    // there again, unless they are dropped for good.
    void dropPrimaryKey(const CatalogTable &database)
    {
        if (database.primaryKeyName.isEmpty() || m_droppedKeys.contains(database.id))
            return;
        m_droppedKeys.insert(database.id);
        m_takenNames.remove(folded(database.primaryKeyName));
        dropForeignKeysOf(database.id, false);
        m_dropConstraints.add(alterTable(database, QStringLiteral("DROP CONSTRAINT ") +
                                                       bracketedName(database.primaryKeyName)),
                              false);
    }

    void dropUniqueKey(const CatalogTable &database, int index)
    {
        const QString name = database.uniqueKeyNames.value(index);
        if (name.isEmpty())
            return;
        m_takenNames.remove(folded(name));
        if (database.uniqueKeyIsIndex.value(index))
            m_dropConstraints.add(QStringLiteral("DROP INDEX ") + bracketedName(name) +
                                      QStringLiteral(" ON ") + tableName(database) +
                                      QLatin1Char(';'),
                                  false);
        else
            m_dropConstraints.add(
                alterTable(database, QStringLiteral("DROP CONSTRAINT ") + bracketedName(name)),
                false);
    }

    // Every foreign key that references the table, and with `own` its own.
    void dropForeignKeysOf(int databaseId, bool own)
    {
        const QVector<CatalogForeignKey> &keys = m_comparison.database.foreignKeys;
        for (int k = 0; k < keys.size(); ++k) {
            if (keys.at(k).referencedId == databaseId || (own && keys.at(k).parentId == databaseId))
                m_needDropped.insert(k);
        }
    }

    void dropForeignKeysUsing(const CatalogTable &database, const QString &column)
    {
        const QVector<CatalogForeignKey> &keys = m_comparison.database.foreignKeys;
        for (int k = 0; k < keys.size(); ++k) {
            const CatalogForeignKey &key = keys.at(k);
            if ((key.parentId == database.id && containsFolded(key.columns, column)) ||
                (key.referencedId == database.id && containsFolded(key.referencedColumns, column)))
                m_needDropped.insert(k);
        }
    }

    // Foreign keys dropped for good, then those dropped for a while, which
    // come back (with their columns and tables as the sheet names them) unless
    // a table or column of theirs goes.
    void dropForeignKeys()
    {
        const QVector<CatalogForeignKey> &keys = m_comparison.database.foreignKeys;
        QSet<int> all = m_droppedForeignKeys + m_needDropped;
        for (int k = 0; k < keys.size(); ++k) {
            if (!all.contains(k))
                continue;
            const CatalogTable &parent =
                m_comparison.database.tables.at(m_databaseIndexOfId.value(keys.at(k).parentId));
            m_takenNames.remove(folded(keys.at(k).name));
            m_dropForeignKeys.add(alterTable(parent, QStringLiteral("DROP CONSTRAINT ") +
                                                         bracketedName(keys.at(k).name)),
                                  false);
            if (!m_droppedForeignKeys.contains(k))
                m_restoredForeignKeys.append(k);
        }
        for (int sheetIndex : qAsConst(m_recreatePrimaryKeys))
            recreatePrimaryKey(m_comparison.sheet.tables.at(sheetIndex));
        for (int k : qAsConst(m_restoredForeignKeys))
            restoreForeignKey(keys.at(k));
        for (int k : qAsConst(m_addedForeignKeys))
            addForeignKey(m_comparison.sheet.foreignKeys.at(k));
    }

    void recreatePrimaryKey(const CatalogTable &sheet)
    {
        if (sheet.primaryKey.isEmpty())
            return;
        m_addKeys.add(
            alterTable(sheet, QStringLiteral("ADD CONSTRAINT ") +
                                  bracketedName(uniqueName(QStringLiteral("PK_") + sheet.name)) +
                                  QStringLiteral(" PRIMARY KEY (") + columnList(sheet.primaryKey) +
                                  QLatin1Char(')')),
            false);
    }

    // A foreign key dropped only to make way comes back where the sheet still
    // has it: the same one, matched by the comparison, stands among the
    // sheet's foreign keys and is added from there.
    void restoreForeignKey(const CatalogForeignKey &key)
    {
        const int sheetKey = matchingSheetKey(key);
        if (sheetKey >= 0)
            addForeignKey(m_comparison.sheet.foreignKeys.at(sheetKey));
    }

    int matchingSheetKey(const CatalogForeignKey &key) const
    {
        const int parent = m_databaseIndexOfId.value(key.parentId, -1);
        const int referenced = m_databaseIndexOfId.value(key.referencedId, -1);
        if (parent < 0 || referenced < 0)
            return -1;
        const CatalogTable &parentTable = m_comparison.database.tables.at(parent);
        const CatalogTable &referencedTable = m_comparison.database.tables.at(referenced);
        const QVector<CatalogForeignKey> &sheetKeys = m_comparison.sheet.foreignKeys;
        for (int k = 0; k < sheetKeys.size(); ++k) {
            const CatalogForeignKey &candidate = sheetKeys.at(k);
            const int s = m_sheetIndexOfId.value(candidate.parentId, -1);
            const int r = m_sheetIndexOfId.value(candidate.referencedId, -1);
            if (s < 0 || r < 0)
                continue;
            if (!sameTable(parentTable, m_comparison.sheet.tables.at(s)) ||
                !sameTable(referencedTable, m_comparison.sheet.tables.at(r)))
                continue;
            if (sameColumns(parentTable, m_comparison.sheet.tables.at(s), key.columns,
                            candidate.columns))
                return k;
        }
        return -1;
    }

    bool sameTable(const CatalogTable &database, const CatalogTable &sheet) const
    {
        const QString databaseName = folded(qualifiedTableName(database));
        const QString sheetName = folded(qualifiedTableName(sheet));
        if (databaseName == sheetName)
            return true;
        for (const auto &pair : m_comparison.renames.tables) {
            if (folded(pair.first) == databaseName && folded(pair.second) == sheetName)
                return true;
        }
        return false;
    }

    bool sameColumns(const CatalogTable &database, const CatalogTable &sheet,
                     const QStringList &databaseColumns, const QStringList &sheetColumns) const
    {
        QSet<QString> left, right;
        for (const QString &column : sheetColumns) {
            right.insert(folded(column));
            left.insert(folded(databaseColumnName(database, sheet, column)));
        }
        QSet<QString> actual;
        for (const QString &column : databaseColumns)
            actual.insert(folded(column));
        return actual == left;
    }

    void addForeignKey(const CatalogForeignKey &key)
    {
        const int parent = m_sheetIndexOfId.value(key.parentId, -1);
        const int referenced = m_sheetIndexOfId.value(key.referencedId, -1);
        if (parent < 0 || referenced < 0 || m_addedKeyNames.contains(&key))
            return;
        m_addedKeyNames.insert(&key);
        const CatalogTable &parentTable = m_comparison.sheet.tables.at(parent);
        const CatalogTable &referencedTable = m_comparison.sheet.tables.at(referenced);
        m_addForeignKeys.add(
            alterTable(parentTable, QStringLiteral("ADD CONSTRAINT ") +
                                        bracketedName(uniqueName(key.name)) +
                                        QStringLiteral(" FOREIGN KEY (") + columnList(key.columns) +
                                        QStringLiteral(") REFERENCES ") +
                                        tableName(referencedTable) + QStringLiteral(" (") +
                                        columnList(key.referencedColumns) + QLatin1Char(')')),
            false);
    }

    // New tables, referenced ones before those referencing them (where the
    // foreign keys form no circle), each with its key; their foreign keys
    // are added with the others.
    void createNewTables()
    {
        const QVector<CatalogTable> &tables = m_comparison.sheet.tables;
        QSet<int> newTables(m_newTables.cbegin(), m_newTables.cend());
        QSet<int> created;
        QSet<QString> schemas;
        QVector<int> order;
        int lastSize = -1;
        while (order.size() < m_newTables.size() && order.size() != lastSize) {
            lastSize = order.size();
            for (int s : qAsConst(m_newTables)) {
                if (created.contains(s) || !referencesCreated(tables.at(s).id, newTables, created))
                    continue;
                created.insert(s);
                order.append(s);
            }
        }
        for (int s : qAsConst(m_newTables)) {
            if (!created.contains(s))
                order.append(s);
        }
        for (int s : qAsConst(order)) {
            const CatalogTable &table = tables.at(s);
            if (folded(table.schema) != QLatin1String("dbo") &&
                !schemas.contains(folded(table.schema))) {
                schemas.insert(folded(table.schema));
                m_createTables.add(createSchemaStatement(table.schema) + QLatin1Char(';'), false);
            }
            m_createTables.add(createTable(table), false);
        }
    }

    bool referencesCreated(int sheetId, const QSet<int> &newTables, const QSet<int> &created) const
    {
        for (const CatalogForeignKey &key : m_comparison.sheet.foreignKeys) {
            if (key.parentId != sheetId || key.referencedId == sheetId)
                continue;
            const int referenced = m_sheetIndexOfId.value(key.referencedId, -1);
            if (newTables.contains(referenced) && !created.contains(referenced))
                return false;
        }
        return true;
    }

    QString createTable(const CatalogTable &table)
    {
        QStringList parts;
        for (const CatalogColumn &column : table.columns)
            parts.append(columnDefinition(column, containsFolded(table.primaryKey, column.name)));
        if (!table.primaryKey.isEmpty())
            parts.append(QStringLiteral("CONSTRAINT ") +
                         bracketedName(uniqueName(QStringLiteral("PK_") + table.name)) +
                         QStringLiteral(" PRIMARY KEY (") + columnList(table.primaryKey) +
                         QLatin1Char(')'));
        for (const QStringList &unique : table.uniqueKeys)
            parts.append(QStringLiteral("CONSTRAINT ") +
                         bracketedName(uniqueName(QStringLiteral("UQ_") + table.name +
                                                  QLatin1Char('_') + unique.join('_'))) +
                         QStringLiteral(" UNIQUE (") + columnList(unique) + QLatin1Char(')'));
        return QStringLiteral("CREATE TABLE ") + tableName(table) + QStringLiteral(" (") +
               parts.join(QStringLiteral(", ")) + QStringLiteral(");");
    }

    void addNewTablesForeignKeys()
    {
        QSet<int> newIds;
        for (int s : qAsConst(m_newTables))
            newIds.insert(m_comparison.sheet.tables.at(s).id);
        const QVector<CatalogForeignKey> &keys = m_comparison.sheet.foreignKeys;
        for (const CatalogForeignKey &key : keys) {
            if (newIds.contains(key.parentId))
                addForeignKey(key);
        }
    }

    const SchemaComparison &m_comparison;
    const QVector<bool> &m_chosen;
    QHash<int, int> m_databaseIndexOfId;
    QHash<int, int> m_sheetIndexOfId;
    QSet<QString> m_takenNames;
    QVector<int> m_newTables;
    QVector<int> m_addedForeignKeys;
    QSet<int> m_droppedForeignKeys;
    QSet<int> m_needDropped;
    QVector<int> m_restoredForeignKeys;
    QSet<int> m_droppedKeys;
    QVector<int> m_recreatePrimaryKeys;
    QSet<const CatalogForeignKey *> m_addedKeyNames;
    QStringList m_columnRenames;
    QStringList m_tableRenames;
    Step m_dropForeignKeys, m_dropConstraints, m_dropColumns, m_renames, m_addColumns,
        m_createTables, m_addKeys, m_addForeignKeys;
};
} // namespace

QStringList alterScript(const SchemaComparison &comparison, const QVector<bool> &chosen)
{
    return ScriptWriter(comparison, chosen).write();
}
