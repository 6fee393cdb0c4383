/*
 * Turns a schema comparison and a per-difference choice into an ordered list of SQL Server
 * statements that bring the database to the state of the sheet. A single pass over the chosen
 * differences sorts each into a step or notes it in shared sets and plans. Table rebuilds, merged
 * column changes, foreign keys and new tables are then worked out from those notes. The steps are
 * joined in a fixed order at the end, so a statement's place in the script depends on its step and
 * not on when it was produced. Statements before the rename step use the database's names, those
 * after it the sheet's.
 */
#include "ddl/alterscript.h"

#include "db/catalogdrawing.h"
#include "db/schemacompare.h"
#include "ddl/columnclauses.h"
#include "model/sqlnames.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
// QT_TRANSLATE_NOOP only marks the text for extraction; the lookup happens in Step::lines(). The
// context "AlterScript" must stay the same in both places, or the translation is not found and the
// source text appears in the script.
const char *const DataLossSource =
    QT_TRANSLATE_NOOP("AlterScript", "-- Следующие изменения могут привести к потере данных:");
} // namespace

// In the program's own language; the script says it in the user's.
const QString DataLossComment = QString::fromUtf8(DataLossSource);

namespace {
// Names that differ only in case count as the same name here. Whatever goes into or is looked up
// in a set of folded names has to pass through this first, or the lookup misses.
QString folded(const QString &name)
{
    return name.toLower();
}

// Takes a table of either side. Which side is passed decides whether the statement speaks of the
// table as it was before the renames or as it is after them.
QString tableName(const CatalogTable &table)
{
    return bracketedTableName(catalogEntityName(table));
}

// Brackets each name by itself and then joins them, so the commas stay outside the brackets. An
// empty list gives an empty string, which would leave "()" in a key clause; recreatePrimaryKey()
// and createTable() therefore test for an empty primary key first.
QString columnList(const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names.append(bracketedName(column));
    return names.join(QStringLiteral(", "));
}

// `rest` comes without a semicolon, which is added here. Pass the database's table for statements
// in the drop steps and the sheet's table for those in the add steps, because the renames run
// between them.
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

    // Within a step, order is kept only inside each of the two lists. A statement that keeps data
    // runs before all that may lose some, even if it was added later, so statements that depend on
    // each other's order must go in with the same flag.
    void add(const QString &statement, bool losesData)
    {
        (losesData ? losing : kept).append(statement);
    }
    // The warning comment is written only when something follows it, and once for each step that
    // has such statements, so a script can hold it more than once. It is translated here, at the
    // time the script is put together.
    QStringList lines() const
    {
        if (losing.isEmpty())
            return kept;
        return kept + QStringList{QCoreApplication::translate("AlterScript", DataLossSource)} +
               losing;
    }
};

// Meant for one use: write() fills the members and nothing resets them, so a second call on the
// same object would plan everything again on top of the first.
class ScriptWriter
{
public:
    ScriptWriter(const SchemaComparison &comparison, const QVector<bool> &chosen)
        : m_comparison(comparison), m_chosen(chosen)
    {
        // Foreign keys refer to tables by id, while the table lists are reached by index. Each
        // side gets its own map, so an id must be looked up in the map of the side it came from.
        for (int d = 0; d < comparison.database.tables.size(); ++d)
            m_databaseIndexOfId.insert(comparison.database.tables.at(d).id, d);
        for (int s = 0; s < comparison.sheet.tables.size(); ++s)
            m_sheetIndexOfId.insert(comparison.sheet.tables.at(s).id, s);
        // Has to happen before anything asks for a constraint name, so that names already taken in
        // the database are known when new ones are made up.
        takeDatabaseNames();
    }

    // Plans first and emits last. The planning methods only fill steps, sets and lists; the calls
    // below then consume these, each one depending on what the earlier ones have collected.
    QStringList write()
    {
        const QVector<SchemaDifference> &differences = m_comparison.differences;
        // The set of rebuilt tables must be complete before plan() runs, since plan() skips most
        // differences of such a table. With one loop, a column change listed before the Identity
        // difference would be planned and also be covered by the rebuild.
        for (int i = 0; i < differences.size(); ++i) {
            if (isChosen(i) && differences.at(i).property == ColumnProperty::Identity)
                m_rebuilt.insert(differences.at(i).databaseTable);
        }
        for (int i = 0; i < differences.size(); ++i) {
            if (isChosen(i))
                plan(differences.at(i));
        }
        for (int d : sortedRebuilt())
            rebuildTable(d);
        // Runs after all differences are planned, when each column's plan holds every change
        // chosen for it. Two differences of one column thus give one ALTER COLUMN and not two.
        for (const ColumnPlan &plan : qAsConst(m_columnPlans))
            changeColumn(plan);
        // Column renames come first because they address the column through the table's old name.
        // Once the table itself is renamed or moved to another schema, that name no longer
        // resolves.
        m_renames.kept = m_columnRenames + m_tableRenames;
        // Planning, rebuilds and column changes all add to the keys to be dropped and recreated,
        // so this must follow them. Anything put into m_needDropped or m_recreatePrimaryKeys after
        // this call would not reach the script.
        dropForeignKeys();
        createNewTables();
        addNewTablesForeignKeys();
        QStringList lines;
        // The order is what makes the script run: foreign keys go before the keys they reference,
        // constraints before the columns they hold, and renames before anything that uses the new
        // names. On the way back, tables and columns exist before keys, and keys before the
        // foreign keys that reference them.
        for (const Step *step :
             {&m_createTypes, &m_dropForeignKeys, &m_dropConstraints, &m_dropColumns, &m_renames,
              &m_addColumns, &m_createTables, &m_addKeys, &m_addForeignKeys, &m_descriptions})
            lines += step->lines();
        return lines;
    }

private:
    // A list of choices shorter than the differences is allowed: an index past its end counts as
    // not chosen.
    bool isChosen(int index) const { return index < m_chosen.size() && m_chosen.at(index); }

    // A QSet has no defined order of its values. Sorting by table index gives the same script for
    // the same comparison each time.
    QList<int> sortedRebuilt() const
    {
        QList<int> tables = m_rebuilt.values();
        std::sort(tables.begin(), tables.end());
        return tables;
    }

    // Collects primary key, unique, CHECK, DEFAULT and foreign key names of all database tables,
    // not only the changed ones, because constraint names must be unique within a schema and not
    // just within a table.
    void takeDatabaseNames()
    {
        for (const CatalogTable &table : m_comparison.database.tables) {
            m_names.reserve(table.primaryKeyName);
            for (const QString &name : table.uniqueKeyNames)
                m_names.reserve(name);
            for (const QString &name : table.checkNames)
                m_names.reserve(name);
            for (const CatalogColumn &column : table.columns) {
                m_names.reserve(column.defaultName);
                m_names.reserve(column.checkName);
            }
        }
        for (const CatalogForeignKey &key : m_comparison.database.foreignKeys)
            m_names.reserve(key.name);
    }

    // Also records the name as taken through m_names, so call it only when the statement is really
    // added. The methods that drop a constraint release its name, which lets a constraint built
    // later ask for it again.
    QString uniqueName(const QString &base) { return m_names.take(base); }

    // Everything of a rebuilt table is in its new CREATE TABLE but its
    // foreign keys, which are dropped and added as for any table.
    static bool survivesRebuild(DifferenceKind kind)
    {
        return kind == DifferenceKind::ForeignKeyAdded || kind == DifferenceKind::ForeignKeyRemoved;
    }

    // Handles one chosen difference. Simple ones become statements at once; table additions,
    // column changes and foreign keys are only noted, since they depend on other differences that
    // may come later in the list.
    void plan(const SchemaDifference &difference)
    {
        const CatalogTable *database = m_comparison.databaseTable(difference);
        const CatalogTable *sheet = m_comparison.sheetTable(difference);
        // The rebuild writes the table anew from the sheet and copies its rows, so separate
        // renames, column changes or keys for it would address things that are already replaced.
        if (m_rebuilt.contains(difference.databaseTable) && !survivesRebuild(difference.kind))
            return;
        switch (difference.kind) {
        case DifferenceKind::TableAdded:
            m_newTables.append(difference.sheetTable);
            break;
        case DifferenceKind::TableRemoved:
            // Foreign keys from other tables would block DROP TABLE, so they are dropped as well
            // as the table's own. They are not marked as dropped for good, but they find no
            // counterpart among the sheet's keys later if the sheet lacks the table, and so do not
            // come back.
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
            dropColumn(*database, database->columns.at(difference.databaseItem), true);
            break;
        case DifferenceKind::ColumnChanged:
        case DifferenceKind::ColumnPropertyChanged:
            planColumn(difference);
            break;
        case DifferenceKind::TablePropertyChanged:
            // An empty column name makes the description that of the table itself.
            describe(*sheet, QString(), database->description, sheet->description);
            break;
        case DifferenceKind::CheckAdded:
            m_addKeys.add(
                alterTable(*sheet,
                           QStringLiteral("ADD CONSTRAINT ") +
                               bracketedName(uniqueName(QStringLiteral("CK_") + sheet->name)) +
                               QStringLiteral(" CHECK ") +
                               parenthesisedExpression(sheet->checks.at(difference.sheetItem))),
                false);
            break;
        case DifferenceKind::CheckRemoved:
            // value() gives an empty string for an index out of range, and dropConstraint()
            // ignores an empty name, so a check without a known name produces no statement.
            dropConstraint(*database, database->checkNames.value(difference.databaseItem));
            break;
        case DifferenceKind::ColumnRenamed:
            // The first argument is the full path of the column under the table's old name, the
            // second only the bare new name. sp_rename takes the new name literally, so brackets
            // there would become part of the name.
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
            // The base name is built from the table and the key's columns: for table Orders and
            // columns Year and No it is UQ_Orders_Year_No.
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
            // Kept apart from m_needDropped: keys in this set are dropped and stay away, even if
            // another change also asks for them to be dropped for a while.
            m_droppedForeignKeys.insert(difference.databaseItem);
            break;
        }
    }

    // Table renames: first its columns are renamed (under the old name), then
    // the table moves to its schema and takes its name.
    void renameTable(const CatalogTable &database, const CatalogTable &sheet)
    {
        // `current` follows the table through the two statements. Going from dbo.Orders to
        // sales.Invoice, the transfer moves dbo.Orders, `current` becomes sales.Orders, and only
        // then does sp_rename turn that into Invoice, because a transfer keeps the table's name
        // and sp_rename cannot change the schema.
        QString current = tableName(database);
        if (folded(database.schema) != folded(sheet.schema)) {
            // dbo is present in every SQL Server database, so no statement is needed to create it.
            if (folded(sheet.schema) != QLatin1String("dbo"))
                m_tableRenames.append(createSchemaStatement(sheet.schema) + QLatin1Char(';'));
            m_tableRenames.append(QStringLiteral("ALTER SCHEMA ") + bracketedName(sheet.schema) +
                                  QStringLiteral(" TRANSFER ") + current + QLatin1Char(';'));
            current = bracketedName(sheet.schema) + QLatin1Char('.') + bracketedName(database.name);
        }
        // Compared with case, unlike the schema above, so a change from orders to Orders is still
        // carried out.
        if (database.name != sheet.name)
            m_tableRenames.append(QStringLiteral("EXEC sp_rename ") + unicodeLiteral(current) +
                                  QStringLiteral(", ") + unicodeLiteral(sheet.name) +
                                  QLatin1Char(';'));
    }

    // The column as CREATE TABLE or ADD declares it, with its properties; the
    // constraints are named after `table`.
    QString columnDeclarationOf(const CatalogColumn &column, const QString &table, bool key)
    {
        needAliasType(column.alias);
        const ColumnProperties &properties = column.properties;
        QString definition = bracketedName(column.name) + QLatin1Char(' ') + declaredType(column);
        // A key column gets NOT NULL whatever its own properties say, as a primary key cannot hold
        // NULL. An identity column gets no NULL either, because SQL Server refuses a nullable
        // identity. Otherwise NULL is spelled out, so the result does not hang on the session's
        // default for new columns.
        if (key)
            definition += QStringLiteral(" NOT NULL");
        // A NOT NULL alias type's column is given its NULL by columnDeclaration.
        else if (!properties.notNull && !properties.identity && !column.alias.notNull)
            definition += QStringLiteral(" NULL");
        // With nothing but a name and a type there is nothing to append: a key column Id of type
        // int ends here as its name, type and NOT NULL.
        if (properties == ColumnProperties() && !column.alias.notNull)
            return definition;
        return columnDeclaration(properties, column.alias, column.name, definition, table, key,
                                 m_names);
    }

    // An alias type the database may lack is created first, unless it has it.
    void needAliasType(const AliasType &alias)
    {
        // The folded name is remembered, so several columns of one alias type lead to a single
        // statement. It goes into the first step, ahead of every table or column that may use the
        // type.
        if (alias.name.isEmpty() || m_aliasTypes.contains(folded(alias.name)))
            return;
        m_aliasTypes.insert(folded(alias.name));
        m_createTypes.add(aliasTypeStatement(alias), false);
    }

    void addColumn(const CatalogTable &sheet, const CatalogColumn &column)
    {
        // The key flag only makes the column NOT NULL. The primary key constraint itself is added
        // in a later step, after the column exists.
        const bool key = containsFolded(sheet.primaryKey, column.name);
        m_addColumns.add(alterTable(sheet, QStringLiteral("ADD ") +
                                               columnDeclarationOf(column, sheet.name, key)),
                         false);
        if (!column.properties.description.isEmpty())
            describe(sheet, column.name, QString(), column.properties.description);
    }

    // Whatever holds on to the column goes first: its foreign keys, the key,
    // its DEFAULT, CHECK and unique keys.
    void dropColumn(const CatalogTable &database, const CatalogColumn &column, bool losesData)
    {
        // The calls may stand in any order, since each puts its statements into a step that runs
        // before the DROP COLUMN. SQL Server refuses to drop a column while a constraint or index
        // still uses it.
        dropForeignKeysUsing(database, column.name);
        if (containsFolded(database.primaryKey, column.name))
            dropPrimaryKey(database);
        dropConstraint(database, column.defaultName);
        dropConstraint(database, column.checkName);
        for (int u = 0; u < database.uniqueKeys.size(); ++u) {
            if (containsFolded(database.uniqueKeys.at(u), column.name))
                dropUniqueKey(database, u);
        }
        m_dropColumns.add(
            alterTable(database, QStringLiteral("DROP COLUMN ") + bracketedName(column.name)),
            losesData);
    }

    // The changes chosen for one column, made together.
    struct ColumnPlan
    {
        int databaseTable;
        int databaseColumn;
        int sheetTable;
        int sheetColumn;
        QSet<int> properties; // ColumnProperty values; None stands for the type
        bool losesData = false;
    };

    void planColumn(const SchemaDifference &difference)
    {
        // A column is identified by its table and column index in the database. If a type
        // difference and a Default difference both name table 2, column 5, the first creates the
        // plan and the second finds it at the same position and adds its property.
        const QPair<int, int> column(difference.databaseTable, difference.databaseItem);
        int at = m_columnPlanOf.value(column, -1);
        if (at < 0) {
            at = m_columnPlans.size();
            m_columnPlanOf.insert(column, at);
            m_columnPlans.append({difference.databaseTable,
                                  difference.databaseItem,
                                  difference.sheetTable,
                                  difference.sheetItem,
                                  {},
                                  false});
        }
        m_columnPlans[at].properties.insert(int(difference.property));
        // One losing change is enough to mark the whole plan, as the changes share a single ALTER
        // COLUMN.
        m_columnPlans[at].losesData = m_columnPlans[at].losesData || difference.losesData;
    }

    // The database's column with the chosen changes of the sheet's.
    static CatalogColumn targetColumn(const CatalogColumn &from, const CatalogColumn &to,
                                      const CatalogTable &sheet, const ColumnPlan &plan)
    {
        // Starts from the database's column, so a property that differs but was not chosen keeps
        // its present value. This matters for ALTER COLUMN, which restates type and nullability
        // together: changing only the type must still repeat the old NOT NULL.
        CatalogColumn target = from;
        ColumnProperties &properties = target.properties;
        if (plan.properties.contains(int(ColumnProperty::None))) {
            // The type is taken over as its full declared text, so the separate length is cleared
            // to keep it from being applied on top of that text.
            target.type = declaredType(to);
            target.length.clear();
            target.alias = to.alias;
        }
        if (plan.properties.contains(int(ColumnProperty::NotNull)))
            properties.notNull = refusesNull(sheet, to);
        if (plan.properties.contains(int(ColumnProperty::Default)))
            properties.defaultValue = to.properties.defaultValue;
        if (plan.properties.contains(int(ColumnProperty::Check)))
            properties.check = to.properties.check;
        // The expression, PERSISTED and the type go together, because a column that stops being
        // computed needs a declared type of its own.
        if (plan.properties.contains(int(ColumnProperty::Computed))) {
            properties.computed = to.properties.computed;
            properties.persisted = to.properties.persisted;
            target.type = to.type;
            target.length = to.length;
        }
        if (plan.properties.contains(int(ColumnProperty::Description)))
            properties.description = to.properties.description;
        return target;
    }

    void changeColumn(const ColumnPlan &plan)
    {
        const CatalogTable &database = m_comparison.database.tables.at(plan.databaseTable);
        const CatalogTable &sheet = m_comparison.sheet.tables.at(plan.sheetTable);
        const CatalogColumn &from = database.columns.at(plan.databaseColumn);
        const CatalogColumn &to = sheet.columns.at(plan.sheetColumn);
        CatalogColumn target = targetColumn(from, to, sheet, plan);
        if (plan.properties.contains(int(ColumnProperty::Computed))) {
            // A computed column is dropped and added again: ALTER COLUMN cannot change it.
            dropColumn(database, from, false);
            // The column is added after the renames have run, so it must carry the sheet's name
            // already, while the drop above used the database's.
            target.name = to.name;
            addColumn(sheet, target);
        } else {
            const bool altered = plan.properties.contains(int(ColumnProperty::None)) ||
                                 plan.properties.contains(int(ColumnProperty::NotNull));
            // Looked up in the database's key and under the old name, because it is the existing
            // key that stands in the way of ALTER COLUMN.
            const bool key = containsFolded(database.primaryKey, from.name);
            if (altered)
                alterColumn(database, from, target, key, plan.losesData);
            // A constraint on the column makes way for ALTER COLUMN and comes back.
            if (altered || plan.properties.contains(int(ColumnProperty::Default)))
                replaceDefault(database, sheet, from, target, to.name);
            if (altered || plan.properties.contains(int(ColumnProperty::Check)))
                replaceCheck(database, sheet, from, target, to.name);
        }
        if (plan.properties.contains(int(ColumnProperty::Description)))
            describe(sheet, to.name, from.properties.description, to.properties.description);
    }

    void alterColumn(const CatalogTable &database, const CatalogColumn &from,
                     const CatalogColumn &target, bool key, bool losesData)
    {
        needAliasType(target.alias);
        dropForeignKeysUsing(database, from.name);
        if (key)
            dropPrimaryKey(database);
        // Uses the old table and column names, since this step comes before the renames.
        // Nullability is written out in both cases: if ALTER COLUMN leaves it out, the column may
        // turn nullable. For a key column it is NOT NULL regardless of the target's properties.
        m_dropColumns.add(
            alterTable(database, QStringLiteral("ALTER COLUMN ") + bracketedName(from.name) +
                                     QLatin1Char(' ') + declaredType(target) +
                                     (key || target.properties.notNull ? QStringLiteral(" NOT NULL")
                                                                       : QStringLiteral(" NULL"))),
            losesData);
        if (key)
            recreateKeyOf(sheetIndexOf(database));
    }

    // Finds the sheet's partner of a database table through any difference that names both.
    // Differences that were not chosen count too. The result is -1 if there is none, as for a
    // table that was only removed.
    int sheetIndexOf(const CatalogTable &database) const
    {
        for (const SchemaDifference &difference : m_comparison.differences) {
            if (difference.databaseTable >= 0 &&
                m_comparison.database.tables.at(difference.databaseTable).id == database.id &&
                difference.sheetTable >= 0)
                return difference.sheetTable;
        }
        return -1;
    }

    // Drops and adds in two separate steps, so it serves a new, a changed, a removed and a merely
    // displaced DEFAULT alike. An empty old value skips the drop, an empty new one the add.
    void replaceDefault(const CatalogTable &database, const CatalogTable &sheet,
                        const CatalogColumn &from, const CatalogColumn &target,
                        const QString &sheetName)
    {
        if (!from.properties.defaultValue.isEmpty())
            dropConstraint(database, from.defaultName);
        if (!target.properties.defaultValue.isEmpty())
            m_addKeys.add(
                alterTable(sheet, QStringLiteral("ADD CONSTRAINT ") +
                                      bracketedName(uniqueName(QStringLiteral("DF_") + sheet.name +
                                                               QLatin1Char('_') + sheetName)) +
                                      QStringLiteral(" DEFAULT ") +
                                      parenthesisedExpression(target.properties.defaultValue) +
                                      QStringLiteral(" FOR ") + bracketedName(sheetName)),
                false);
    }

    // Works as replaceDefault() does, but a CHECK needs no FOR clause, since its expression names
    // the column itself.
    void replaceCheck(const CatalogTable &database, const CatalogTable &sheet,
                      const CatalogColumn &from, const CatalogColumn &target,
                      const QString &sheetName)
    {
        if (!from.properties.check.isEmpty())
            dropConstraint(database, from.checkName);
        if (!target.properties.check.isEmpty())
            m_addKeys.add(
                alterTable(sheet, QStringLiteral("ADD CONSTRAINT ") +
                                      bracketedName(uniqueName(QStringLiteral("CK_") + sheet.name +
                                                               QLatin1Char('_') + sheetName)) +
                                      QStringLiteral(" CHECK ") +
                                      parenthesisedExpression(target.properties.check)),
                false);
    }

    void dropConstraint(const CatalogTable &database, const QString &name)
    {
        // A column's constraints can be asked for twice, for instance by a removed check and by a
        // change of the column it belongs to. A second DROP CONSTRAINT would fail, so folded names
        // already dropped are skipped; so are empty names.
        if (name.isEmpty() || m_droppedNames.contains(folded(name)))
            return;
        m_droppedNames.insert(folded(name));
        m_names.release(name);
        m_dropConstraints.add(
            alterTable(database, QStringLiteral("DROP CONSTRAINT ") + bracketedName(name)), false);
    }

    // MS_Description added, changed or dropped.
    void describe(const CatalogTable &sheet, const QString &column, const QString &from,
                  const QString &to)
    {
        // The procedure follows from which side is empty: from "" to "Price" adds, "Price" to ""
        // drops, "Price" to "Cost" updates. `from` must reflect what the database has, because
        // sp_addextendedproperty fails if the property exists and the other two fail if it does
        // not.
        const QString procedure = from.isEmpty() ? QStringLiteral("sp_addextendedproperty")
                                  : to.isEmpty() ? QStringLiteral("sp_dropextendedproperty")
                                                 : QStringLiteral("sp_updateextendedproperty");
        // The table is named as the sheet has it, which works because descriptions are the last
        // step.
        m_descriptions.add(descriptionStatement(procedure, to, catalogEntityName(sheet), column),
                           false);
    }

    // The new table under a passing name, the rows copied into it (identity
    // values kept), the old table dropped and the new one renamed, all in one
    // transaction: SQL Server cannot add or take away IDENTITY in place.
    void rebuildTable(int d)
    {
        const CatalogTable &database = m_comparison.database.tables.at(d);
        const int s = sheetIndexOf(database);
        if (s < 0)
            return;
        const CatalogTable &sheet = m_comparison.sheet.tables.at(s);
        // References from other tables would block the DROP TABLE below, and the table's own
        // foreign keys vanish with it. Putting both kinds into m_needDropped also brings back
        // those the sheet still has, now pointing to the new table.
        dropForeignKeysOf(database.id, true);
        // The old table's constraints stand until it is dropped, so the new
        // one's take other names.
        m_droppedKeys.insert(database.id);
        // A copy of the sheet's table that differs only in name. The constraints are still named
        // after the lasting name, passed to createTable() separately, so no tmp_ is left in them
        // after the rename.
        CatalogTable passing = sheet;
        passing.name = QStringLiteral("tmp_") + sheet.name;
        QStringList into, from;
        bool identity = false;
        for (const CatalogColumn &column : sheet.columns) {
            // The two lists must stay in step, since INSERT and SELECT pair columns by position. A
            // column renamed from Qty to Quantity is written to Quantity and read from Qty.
            const QString databaseName = databaseColumnName(sheet, column.name);
            // SQL Server does not accept values for a computed column, and a column the database
            // lacks has nothing to copy. The latter takes its default or NULL.
            if (column.properties.isComputed() || columnOf(database, databaseName) < 0)
                continue;
            into.append(bracketedName(column.name));
            from.append(bracketedName(databaseName));
            // Only an identity column whose values are copied counts. For a newly added identity
            // column the server has to number the rows itself, which IDENTITY_INSERT would
            // prevent.
            identity = identity || column.properties.identity;
        }
        QStringList statements{QStringLiteral("BEGIN TRANSACTION;"),
                               createTable(passing, sheet.name)};
        if (identity)
            statements.append(QStringLiteral("SET IDENTITY_INSERT ") + tableName(passing) +
                              QStringLiteral(" ON;"));
        if (!into.isEmpty())
            statements.append(QStringLiteral("INSERT INTO ") + tableName(passing) +
                              QStringLiteral(" (") + into.join(QStringLiteral(", ")) +
                              QStringLiteral(") SELECT ") + from.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + tableName(database) + QLatin1Char(';'));
        // Switched off again because a session can have IDENTITY_INSERT on for one table at a
        // time; a second rebuilt table would otherwise fail.
        if (identity)
            statements.append(QStringLiteral("SET IDENTITY_INSERT ") + tableName(passing) +
                              QStringLiteral(" OFF;"));
        statements.append(QStringLiteral("DROP TABLE ") + tableName(database) + QLatin1Char(';'));
        // The new name stands without schema: the passing table was created in the sheet's schema
        // already. This must follow the DROP TABLE, which may be what frees the name.
        statements.append(QStringLiteral("EXEC sp_rename ") + unicodeLiteral(tableName(passing)) +
                          QStringLiteral(", ") + unicodeLiteral(sheet.name) + QLatin1Char(';'));
        statements.append(QStringLiteral("COMMIT TRANSACTION;"));
        // All go in with the same flag, which keeps the transaction in one piece. Were the DROP
        // TABLE marked as losing data, it would be moved behind the COMMIT.
        for (const QString &statement : qAsConst(statements))
            m_dropColumns.add(statement, false);
        // Extended properties go away with the dropped table, so they are all added afresh and not
        // updated.
        describeAll(sheet);
    }

    // For tables that have just been created and so have no descriptions yet; empty ones are
    // skipped.
    void describeAll(const CatalogTable &sheet)
    {
        if (!sheet.description.isEmpty())
            describe(sheet, QString(), QString(), sheet.description);
        for (const CatalogColumn &column : sheet.columns) {
            if (!column.properties.description.isEmpty())
                describe(sheet, column.name, QString(), column.properties.description);
        }
    }

    void changePrimaryKey(const CatalogTable &database, const CatalogTable &sheet)
    {
        // Does nothing if the table has no key, so this method also serves a table that gets its
        // first one. If the sheet has no key, the old one is dropped and recreatePrimaryKey() adds
        // nothing.
        dropPrimaryKey(database);
        // A key column must not allow NULL; one the table has already is
        // altered while the old key is out of the way.
        for (const QString &column : sheet.primaryKey) {
            const int at = columnOf(database, databaseColumnName(sheet, column));
            // A column the database does not have yet is skipped here: addColumn() declares it NOT
            // NULL because it belongs to the sheet's key.
            if (at < 0 || refusesNull(database, database.columns.at(at)))
                continue;
            const CatalogColumn &keyColumn = database.columns.at(at);
            // Keeps the database's type and name and changes only the nullability. This step runs
            // after the old key is dropped and before the new one is added.
            m_dropColumns.add(alterTable(database, QStringLiteral("ALTER COLUMN ") +
                                                       bracketedName(keyColumn.name) +
                                                       QLatin1Char(' ') + declaredType(keyColumn) +
                                                       QStringLiteral(" NOT NULL")),
                              false);
        }
        recreateKeyOf(m_sheetIndexOfId.value(sheet.id));
    }

    void recreateKeyOf(int sheetIndex)
    {
        // Several altered columns of one key ask for it each time, but the key may be added only
        // once. The adding itself waits until dropForeignKeys(), when the old names have been
        // released.
        if (!m_recreatePrimaryKeys.contains(sheetIndex))
            m_recreatePrimaryKeys.append(sheetIndex);
    }

    // The name a column of the sheet has in the database, before a rename.
    QString databaseColumnName(const CatalogTable &sheet, const QString &sheetColumn) const
    {
        for (const SchemaRenames::Column &rename : m_comparison.renames.columns) {
            if (folded(rename.sheetTable) == folded(qualifiedTableName(sheet)) &&
                folded(rename.sheetName) == folded(sheetColumn))
                return rename.databaseName;
        }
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
        // Keyed by table id, so altering two columns of one composite key drops it once. A table
        // being rebuilt is entered there as well, since its key disappears together with the
        // table.
        if (database.primaryKeyName.isEmpty() || m_droppedKeys.contains(database.id))
            return;
        m_droppedKeys.insert(database.id);
        m_names.release(database.primaryKeyName);
        // Only keys of other tables or self-references that point here have to go; the table's own
        // outgoing foreign keys do not depend on its primary key. They are noted for a temporary
        // drop.
        dropForeignKeysOf(database.id, false);
        m_dropConstraints.add(alterTable(database, QStringLiteral("DROP CONSTRAINT ") +
                                                       bracketedName(database.primaryKeyName)),
                              false);
    }

    // Shares m_droppedNames with dropConstraint(), so a key that covers two dropped columns is
    // dropped once. An index out of range gives an empty name and ends here.
    void dropUniqueKey(const CatalogTable &database, int index)
    {
        const QString name = database.uniqueKeyNames.value(index);
        if (name.isEmpty())
            return;
        if (m_droppedNames.contains(folded(name)))
            return;
        m_droppedNames.insert(folded(name));
        m_names.release(name);
        // A unique index that is not a constraint is unknown to ALTER TABLE and needs DROP INDEX
        // with its table.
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

    // Catches the column on either end of a key: as one of the referencing columns of its own
    // table, or as a column another table refers to.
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
        // Both kinds are dropped alike, and only afterwards told apart. Walking the list by index,
        // not the set, gives the statements the database's order.
        QSet<int> all = m_droppedForeignKeys + m_needDropped;
        for (int k = 0; k < keys.size(); ++k) {
            if (!all.contains(k))
                continue;
            const CatalogTable &parent =
                m_comparison.database.tables.at(m_databaseIndexOfId.value(keys.at(k).parentId));
            m_names.release(keys.at(k).name);
            m_dropForeignKeys.add(alterTable(parent, QStringLiteral("DROP CONSTRAINT ") +
                                                         bracketedName(keys.at(k).name)),
                                  false);
            // A key that is in both sets, wanted gone and also in the way of another change, is
            // not restored.
            if (!m_droppedForeignKeys.contains(k))
                m_restoredForeignKeys.append(k);
        }
        // Starts only after the loop above has released the names of all dropped keys. A restored
        // key can thus ask for its old name, which would still count as taken if it were added
        // inside that loop.
        for (int sheetIndex : qAsConst(m_recreatePrimaryKeys))
            recreatePrimaryKey(m_comparison.sheet.tables.at(sheetIndex));
        for (int k : qAsConst(m_restoredForeignKeys))
            restoreForeignKey(keys.at(k));
        for (int k : qAsConst(m_addedForeignKeys))
            addForeignKey(m_comparison.sheet.foreignKeys.at(k));
    }

    void recreatePrimaryKey(const CatalogTable &sheet)
    {
        // The table was left without a key in the sheet, so dropping the old one was all there was
        // to do.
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
        // If the sheet no longer has the key, or one of its tables is gone, nothing matches and
        // the key stays dropped without a statement.
        const int sheetKey = matchingSheetKey(key);
        if (sheetKey >= 0)
            addForeignKey(m_comparison.sheet.foreignKeys.at(sheetKey));
    }

    int matchingSheetKey(const CatalogForeignKey &key) const
    {
        // Ids of one side mean nothing on the other. The ids are first turned into tables by each
        // side's own map, and these are then compared by name and renames.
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
            if (sameColumns(m_comparison.sheet.tables.at(s), key.columns, candidate.columns))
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
        // Each pair holds the database's qualified name first and the sheet's second; swapping
        // them would break the match for renamed tables.
        for (const auto &pair : m_comparison.renames.tables) {
            if (folded(pair.first) == databaseName && folded(pair.second) == sheetName)
                return true;
        }
        return false;
    }

    bool sameColumns(const CatalogTable &sheet, const QStringList &databaseColumns,
                     const QStringList &sheetColumns) const
    {
        // Sheet columns are translated back to their database names before comparing. A key on
        // CustomerId that was CustId in the database therefore still matches. Both sides are sets,
        // so the order of the columns does not matter.
        QSet<QString> named;
        for (const QString &column : sheetColumns)
            named.insert(folded(databaseColumnName(sheet, column)));
        QSet<QString> actual;
        for (const QString &column : databaseColumns)
            actual.insert(folded(column));
        return actual == named;
    }

    void addForeignKey(const CatalogForeignKey &key)
    {
        const int parent = m_sheetIndexOfId.value(key.parentId, -1);
        const int referenced = m_sheetIndexOfId.value(key.referencedId, -1);
        // The same sheet key can arrive here as a restored one, as a chosen addition and through
        // its new table. Its address tells whether it was added already, so callers must pass the
        // element of the comparison's own list and not a copy. A key with an end that is not on
        // the sheet is skipped.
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
        // Each round takes the tables whose references are already created. With A referencing B
        // and B referencing C, listed as A, B, C, the rounds yield C, then B, then A. The loop
        // also ends when a round adds nothing, which happens when only circles remain: for two
        // tables referencing each other it stops with an empty order.
        while (order.size() < m_newTables.size() && order.size() != lastSize) {
            lastSize = order.size();
            for (int s : qAsConst(m_newTables)) {
                if (created.contains(s) || !referencesCreated(tables.at(s).id, newTables, created))
                    continue;
                created.insert(s);
                order.append(s);
            }
        }
        // Tables caught in a circle, or depending on one, follow in their listed order. That works
        // because CREATE TABLE holds no foreign keys; they are added once all tables exist.
        for (int s : qAsConst(m_newTables)) {
            if (!created.contains(s))
                order.append(s);
        }
        for (int s : qAsConst(order)) {
            const CatalogTable &table = tables.at(s);
            // Several new tables may share a schema, but it is created once, ahead of the first of
            // them.
            if (folded(table.schema) != QLatin1String("dbo") &&
                !schemas.contains(folded(table.schema))) {
                schemas.insert(folded(table.schema));
                m_createTables.add(createSchemaStatement(table.schema) + QLatin1Char(';'), false);
            }
            m_createTables.add(createTable(table, table.name), false);
            describeAll(table);
        }
    }

    bool referencesCreated(int sheetId, const QSet<int> &newTables, const QSet<int> &created) const
    {
        for (const CatalogForeignKey &key : m_comparison.sheet.foreignKeys) {
            // A table that references itself must not wait for itself, or it would count as part
            // of a circle.
            if (key.parentId != sheetId || key.referencedId == sheetId)
                continue;
            const int referenced = m_sheetIndexOfId.value(key.referencedId, -1);
            // References to tables that are not new do not hold the table back, since those exist
            // already. An unknown id gives -1, which is not a new table either.
            if (newTables.contains(referenced) && !created.contains(referenced))
                return false;
        }
        return true;
    }

    // Constraints are named after `named`, the table's lasting name.
    QString createTable(const CatalogTable &table, const QString &named)
    {
        QStringList parts;
        for (const CatalogColumn &column : table.columns) {
            // A single column's UNIQUE stands with the table's unique keys.
            CatalogColumn declared = column;
            declared.properties.unique = false;
            parts.append(columnDeclarationOf(declared, named,
                                             containsFolded(table.primaryKey, column.name)));
        }
        // Keys and checks are written as named table constraints, so that a later script can drop
        // them by a known name. This includes a single-column primary key.
        if (!table.primaryKey.isEmpty())
            parts.append(QStringLiteral("CONSTRAINT ") +
                         bracketedName(uniqueName(QStringLiteral("PK_") + named)) +
                         QStringLiteral(" PRIMARY KEY (") + columnList(table.primaryKey) +
                         QLatin1Char(')'));
        for (const QStringList &unique : table.uniqueKeys)
            parts.append(QStringLiteral("CONSTRAINT ") +
                         bracketedName(uniqueName(QStringLiteral("UQ_") + named + QLatin1Char('_') +
                                                  unique.join('_'))) +
                         QStringLiteral(" UNIQUE (") + columnList(unique) + QLatin1Char(')'));
        // All checks of a table start from the same base, such as CK_Orders; telling them apart is
        // left to m_names.
        for (const QString &check : table.checks)
            parts.append(QStringLiteral("CONSTRAINT ") +
                         bracketedName(uniqueName(QStringLiteral("CK_") + named)) +
                         QStringLiteral(" CHECK ") + parenthesisedExpression(check));
        return QStringLiteral("CREATE TABLE ") + tableName(table) + QStringLiteral(" (") +
               parts.join(QStringLiteral(", ")) + QStringLiteral(");");
    }

    void addNewTablesForeignKeys()
    {
        // A new table's foreign keys are taken from the sheet directly, without relying on
        // separate differences for them. Keys that were already added are recognised by
        // addForeignKey().
        QSet<int> newIds;
        for (int s : qAsConst(m_newTables))
            newIds.insert(m_comparison.sheet.tables.at(s).id);
        const QVector<CatalogForeignKey> &keys = m_comparison.sheet.foreignKeys;
        for (const CatalogForeignKey &key : keys) {
            if (newIds.contains(key.parentId))
                addForeignKey(key);
        }
    }

    // Held by reference, as is the list of choices: both must outlive the writer. The addresses in
    // m_addedKeyNames also point into this comparison.
    const SchemaComparison &m_comparison;
    const QVector<bool> &m_chosen;
    QHash<int, int> m_databaseIndexOfId;
    QHash<int, int> m_sheetIndexOfId;
    ConstraintNames m_names;
    QSet<QString> m_droppedNames; // folded
    QSet<int> m_rebuilt;          // database tables
    QVector<ColumnPlan> m_columnPlans;
    // From the table and column index in the database to the position in m_columnPlans, whose
    // order is that of the first difference of each column.
    QHash<QPair<int, int>, int> m_columnPlanOf;
    QVector<int> m_newTables;
    // Indices into the sheet's foreign keys, whereas the three members after it hold indices into
    // the database's.
    QVector<int> m_addedForeignKeys;
    QSet<int> m_droppedForeignKeys;
    QSet<int> m_needDropped;
    QVector<int> m_restoredForeignKeys;
    // Ids of database tables, not indices.
    QSet<int> m_droppedKeys;
    // Indices into the sheet's tables, in order of first request.
    QVector<int> m_recreatePrimaryKeys;
    QSet<const CatalogForeignKey *> m_addedKeyNames;
    QStringList m_columnRenames;
    QStringList m_tableRenames;
    QSet<QString> m_aliasTypes; // folded names of those created
    // Which step a statement is added to decides when it runs; the order is set in write(), not by
    // this declaration.
    Step m_createTypes, m_dropForeignKeys, m_dropConstraints, m_dropColumns, m_renames,
        m_addColumns, m_createTables, m_addKeys, m_addForeignKeys, m_descriptions;
};
} // namespace

// `chosen` runs parallel to comparison.differences. If nothing is chosen the result is an empty
// list. The writer lives only for this call, so the references it keeps stay valid.
QStringList alterScript(const SchemaComparison &comparison, const QVector<bool> &chosen)
{
    return ScriptWriter(comparison, chosen).write();
}
