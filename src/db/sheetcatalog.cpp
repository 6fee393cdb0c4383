/*
 * Turns the drawn diagram into a Catalog by reading the slots of its scene items. sheetCatalog
 * makes one SheetTable per entity, then building ChenTables completes the keys of weak entities in
 * place. Only after that are the relationships walked, because foreign keys, added columns and
 * junction tables all copy finished primary keys. The walk still adds columns and unique keys to
 * the entity tables, so they are copied into the catalog last. Entity numbers link a relationship
 * to its two tables.
 */
#include "db/sheetcatalog.h"

#include "model/chen.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sqlnames.h"

#include <QHash>
#include <QSet>

namespace {
const QString DefaultSchema = QStringLiteral("dbo");
const QString OneToOne = QStringLiteral("1:1");
const QString OneToMany = QStringLiteral("1:N");
const QString ForeignKeySuffix = QStringLiteral("_FK");

// The type part of a definition "name type".
QString definedType(const QString &definition, const QString &name)
{
    // The definition has to begin with exactly this name and one separator: for "id int" and "id",
    // mid(3) gives "int". A definition that stops at the name gives an empty type.
    return definition.mid(name.size() + 1);
}

// A table while it is being put together. For an entity's table keyForeignKeyTypes runs parallel
// to table.primaryKey, and addedColumns reads both with one index, so whatever extends one must
// extend the other at the same place.
struct SheetTable
{
    CatalogTable table;
    QStringList keyForeignKeyTypes; // per key column, the type its "_FK" column takes
    QSet<QString> takenNames;       // folded
};

void addAttributeColumns(SheetTable &sheet, const QGraphicsItem *owner);

SheetTable tableOf(const QGraphicsItem *entity)
{
    SheetTable sheet;
    const TableName name = tableNameOfEntity(entityName(entity));
    sheet.table.id = slotInt(entity, EntitySlot::Number);
    sheet.table.schema = name.schema.isEmpty() ? DefaultSchema : name.schema;
    sheet.table.name = name.table;
    const TableProperties properties = tableProperties(entity);
    sheet.table.description = properties.description;
    sheet.table.checks = properties.checks;
    for (const QStringList &unique : properties.uniqueConstraints)
        sheet.table.uniqueKeys.append(unique);
    addAttributeColumns(sheet, entity);
    return sheet;
}

// The columns of an entity's or an "M:N" diamond's attributes.
void addAttributeColumns(SheetTable &sheet, const QGraphicsItem *owner)
{
    for (const QGraphicsItem *attribute : attributesOf(owner)) {
        const QString column = slotText(attribute, AttributeSlot::Name);
        const QString type = definedType(slotText(attribute, AttributeSlot::ColumnDef), column);
        CatalogColumn catalogColumn{column, type, QString()};
        catalogColumn.properties = columnProperties(attribute);
        catalogColumn.alias = aliasTypeOf(attribute);
        sheet.table.columns.append(catalogColumn);
        sheet.takenNames.insert(column.toLower());
        if (columnProperties(attribute).unique)
            sheet.table.uniqueKeys.append(QStringList{column});
        // Only "nokey" leaves the key, as in the script.
        if (slotText(attribute, AttributeSlot::KeyMarker) == KeyMarker::NoKey)
            continue;
        sheet.table.primaryKey.append(column);
        // The foreign key definition starts with the longer name, the column's plus "_FK", so that
        // is what gets cut off: "id_FK int" leaves "int".
        sheet.keyForeignKeyTypes.append(definedType(slotText(attribute, AttributeSlot::FkColumnDef),
                                                    column + ForeignKeySuffix));
    }
}

// Returns the base itself when it is free, else the first free one of base_2, base_3 and so on,
// and reserves the result. With "id_fk" taken, "id_FK" becomes "id_FK_2": names compare in lower
// case but are returned as written.
QString uniqueName(const QString &base, QSet<QString> &taken)
{
    QString name = base;
    for (int copy = 2; taken.contains(name.toLower()); ++copy)
        name = base + QLatin1Char('_') + QString::number(copy);
    taken.insert(name.toLower());
    return name;
}

// The "_FK" columns the script adds to the secondary table for the main key;
// NOT NULL where every secondary row must have its main row.
QStringList addedColumns(const SheetTable &main, SheetTable &secondary, bool notNull)
{
    QStringList columns;
    // Main and secondary may be one table, when an entity refers to itself. The loop extends only
    // the columns and taken names, so the key it walks over stays unchanged.
    for (int i = 0; i < main.table.primaryKey.size(); ++i) {
        const QString name =
            uniqueName(main.table.primaryKey.at(i) + ForeignKeySuffix, secondary.takenNames);
        CatalogColumn column{name, main.keyForeignKeyTypes.at(i)};
        column.properties.notNull = notNull;
        secondary.table.columns.append(column);
        columns.append(name);
    }
    return columns;
}

QString columnType(const CatalogTable &table, const QString &name)
{
    for (const CatalogColumn &column : table.columns) {
        if (column.name == name)
            return column.type;
    }
    return QString();
}

// Column names kept from a database when they fit the key, else the key's
// names, "<key>_<table>" where `clashing` has them.
QStringList keyColumnNames(const QString &kept, const SheetTable &end,
                           const QSet<QString> &clashing, QSet<QString> &taken)
{
    const QStringList keys = end.table.primaryKey;
    const QStringList names = kept.isEmpty() ? QStringList() : kept.split(QLatin1Char(','));
    // Kept names are used only as a complete set: for a two-column key both "a" and "a," are
    // rejected and names are made afresh. Either way the result has one name per key column, which
    // lets callers index it by the key's positions.
    if (names.size() == keys.size() && !names.contains(QString())) {
        for (const QString &name : names)
            taken.insert(name.toLower());
        return names;
    }
    QStringList made;
    // The clash test comes first, then uniqueName settles what is still taken: key "id" of table
    // Orders gives "id", or "id_Orders" on a clash, or "id_Orders_2" if that is taken as well.
    for (const QString &key : keys)
        made.append(uniqueName(
            clashing.contains(key.toLower()) ? key + QLatin1Char('_') + end.table.name : key,
            taken));
    return made;
}

// Chen's constructs as the script writes them: a weak entity's table begins
// with its owner's whole key, and an "M:N" relationship is a table of both
// keys and its attributes.
class ChenTables
{
public:
    // Construction already changes the given tables, putting owner keys into the weak entities.
    // The object keeps references to all three arguments, so they must outlive it.
    ChenTables(QVector<SheetTable> &tables, const QHash<int, int> &tableOfNumber,
               const QList<QGraphicsItem *> &relationships)
        : m_tables(tables), m_tableOfNumber(tableOfNumber), m_relationships(relationships)
    {
        for (int at = 0; at < m_tables.size(); ++at)
            takeOwnerKey(at);
    }

    // The columns of an identifying relationship's foreign key, if it is one.
    QStringList ownerColumns(const QGraphicsItem *relationship) const
    {
        // Empty also for a second identifying relationship of the same weak entity, since only the
        // first one found passes on its key. The caller then chooses columns as for an ordinary
        // relationship.
        return m_ownerColumns.value(relationship);
    }

    // The junction table, and its two foreign keys, of an "M:N" relationship.
    void addJunction(const QGraphicsItem *relationship, Catalog &catalog,
                     QSet<QString> &foreignKeyNames) const
    {
        const int mainAt =
            m_tableOfNumber.value(slotInt(relationship, RelationshipSlot::FirstEntity), -1);
        const int secondaryAt =
            m_tableOfNumber.value(slotInt(relationship, RelationshipSlot::SecondEntity), -1);
        if (mainAt < 0 || secondaryAt < 0)
            return;
        const SheetTable &main = m_tables.at(mainAt);
        const SheetTable &secondary = m_tables.at(secondaryAt);
        if (main.table.primaryKey.isEmpty() || secondary.table.primaryKey.isEmpty())
            return;
        SheetTable junction;
        // Attributes go in first so that their names are taken before key column names are made
        // up. On a clash the made name gives way, although the key columns are placed ahead of the
        // attributes further down.
        addAttributeColumns(junction, relationship);
        const TableName name = tableNameOfEntity(junctionTableName(relationship));
        // The minus sign keeps junction ids apart from the entities' ids as long as both
        // numberings are positive: relationship 3 gives table -3.
        junction.table.id = -slotInt(relationship, RelationshipSlot::Number);
        junction.table.schema = name.schema.isEmpty() ? DefaultSchema : name.schema;
        junction.table.name = name.table;
        // Each side's clash set also holds the other side's key names, so keys named "id" in both
        // A and B become "id_A" and "id_B". When A is related to itself both come to "id_A", and
        // the shared takenNames turns the second into "id_A_2".
        QSet<QString> mainClashes = junction.takenNames, secondaryClashes = junction.takenNames;
        for (const QString &key : secondary.table.primaryKey)
            mainClashes.insert(key.toLower());
        for (const QString &key : main.table.primaryKey)
            secondaryClashes.insert(key.toLower());
        const QStringList mainKeys =
            keyColumnNames(slotText(relationship, RelationshipSlot::MainKeyColumns), main,
                           mainClashes, junction.takenNames);
        const QStringList secondaryKeys =
            keyColumnNames(slotText(relationship, RelationshipSlot::SecondaryKeyColumns), secondary,
                           secondaryClashes, junction.takenNames);
        QVector<CatalogColumn> keyColumns;
        for (int i = 0; i < mainKeys.size(); ++i)
            keyColumns.append(
                {mainKeys.at(i), columnType(main.table, main.table.primaryKey.at(i))});
        for (int i = 0; i < secondaryKeys.size(); ++i)
            keyColumns.append({secondaryKeys.at(i),
                               columnType(secondary.table, secondary.table.primaryKey.at(i))});
        junction.table.columns = keyColumns + junction.table.columns;
        junction.table.primaryKey = mainKeys + secondaryKeys + junction.table.primaryKey;
        for (const auto &[keys, end] : {std::pair<QStringList, const SheetTable *>{mainKeys, &main},
                                        {secondaryKeys, &secondary}}) {
            CatalogForeignKey foreignKey;
            foreignKey.parentId = junction.table.id;
            foreignKey.referencedId = end->table.id;
            foreignKey.columns = keys;
            foreignKey.referencedColumns = end->table.primaryKey;
            foreignKey.name = uniqueName(QStringLiteral("FK_") + junction.table.name +
                                             QLatin1Char('_') + end->table.name,
                                         foreignKeyNames);
            catalog.foreignKeys.append(foreignKey);
        }
        catalog.tables.append(junction.table);
    }

private:
    const QGraphicsItem *identifyingRelationshipOf(const CatalogTable &weak) const
    {
        for (const QGraphicsItem *relationship : m_relationships) {
            if (slotInt(relationship, RelationshipSlot::SecondEntity) == weak.id &&
                isIdentifying(relationship) &&
                m_tableOfNumber.contains(slotInt(relationship, RelationshipSlot::FirstEntity)))
                return relationship;
        }
        return nullptr;
    }

    // A ring of weak entities owning each other takes no keys around the ring.
    void takeOwnerKey(int at)
    {
        SheetTable &weak = m_tables[at];
        const QGraphicsItem *relationship = identifyingRelationshipOf(weak.table);
        // Stops when the table has no owner, when its key was already taken on behalf of a table
        // that depends on it, or when it is still in progress further up the recursion. The last
        // test ends the recursion in a ring.
        if (!relationship || m_ownerColumns.contains(relationship) || m_taking.contains(at))
            return;
        m_taking.insert(at);
        const int ownerAt =
            m_tableOfNumber.value(slotInt(relationship, RelationshipSlot::FirstEntity));
        // The owner has to be finished first, as its key may itself begin with its own owner's. In
        // a chain A, B, C with keys a, b, c, B becomes (a, b) and then C becomes (a, b, c).
        takeOwnerKey(ownerAt);
        const SheetTable &owner = m_tables.at(ownerAt);
        SheetTable &table = m_tables[at];
        const QStringList names =
            keyColumnNames(slotText(relationship, RelationshipSlot::MainKeyColumns), owner,
                           table.takenNames, table.takenNames);
        QVector<CatalogColumn> columns;
        for (int i = 0; i < names.size(); ++i)
            columns.append({names.at(i), columnType(owner.table, owner.table.primaryKey.at(i))});
        // The three lists grow at the front together. If keyForeignKeyTypes fell out of step with
        // primaryKey, a table referring to this one would give its "_FK" columns the wrong types.
        table.table.columns = columns + table.table.columns;
        table.table.primaryKey = names + table.table.primaryKey;
        table.keyForeignKeyTypes = owner.keyForeignKeyTypes + table.keyForeignKeyTypes;
        m_ownerColumns.insert(relationship, names);
        m_taking.remove(at);
    }

    QVector<SheetTable> &m_tables;
    const QHash<int, int> &m_tableOfNumber;
    const QList<QGraphicsItem *> &m_relationships;
    QHash<const QGraphicsItem *, QStringList> m_ownerColumns;
    QSet<int> m_taking;
};

bool sameNames(const QStringList &a, const QStringList &b)
{
    QSet<QString> left, right;
    for (const QString &name : a)
        left.insert(name.toLower());
    for (const QString &name : b)
        right.insert(name.toLower());
    return left == right;
}

bool hasUniqueKey(const CatalogTable &table, const QStringList &columns)
{
    for (const QStringList &key : table.uniqueKeys) {
        if (sameNames(key, columns))
            return true;
    }
    return false;
}
} // namespace

Catalog sheetCatalog(const QGraphicsScene *scene, QVector<QGraphicsItem *> *relationships)
{
    QVector<SheetTable> tables;
    const QList<QGraphicsItem *> entities = itemsOfKind(scene, Kind::Entity);
    tables.reserve(entities.size());
    QHash<int, int> tableOfNumber;
    for (const QGraphicsItem *entity : entities) {
        tables.append(tableOf(entity));
        tableOfNumber.insert(tables.constLast().table.id, tables.size() - 1);
    }
    Catalog catalog;
    QSet<QString> foreignKeyNames;
    const QList<QGraphicsItem *> drawnRelationships = itemsOfKind(scene, Kind::Relationship);
    const ChenTables chen(tables, tableOfNumber, drawnRelationships);
    for (QGraphicsItem *relationship : drawnRelationships) {
        const QString degree = slotText(relationship, RelationshipSlot::Degree);
        if (isManyToMany(relationship)) {
            const int before = catalog.foreignKeys.size();
            chen.addJunction(relationship, catalog, foreignKeyNames);
            // An "M:N" relationship yields two foreign keys or none, so it is listed once per key
            // actually added. This keeps `relationships` in step with catalog.foreignKeys.
            for (int i = before; relationships && i < catalog.foreignKeys.size(); ++i)
                relationships->append(relationship);
            continue;
        }
        const int mainAt =
            tableOfNumber.value(slotInt(relationship, RelationshipSlot::FirstEntity), -1);
        const int secondaryAt =
            tableOfNumber.value(slotInt(relationship, RelationshipSlot::SecondEntity), -1);
        if ((degree != OneToOne && degree != OneToMany) || mainAt < 0 || secondaryAt < 0)
            continue;
        const SheetTable &main = tables.at(mainAt);
        SheetTable &secondary = tables[secondaryAt];
        if (main.table.primaryKey.isEmpty())
            continue;
        CatalogForeignKey foreignKey;
        foreignKey.parentId = secondary.table.id;
        foreignKey.referencedId = main.table.id;
        foreignKey.referencedColumns = main.table.primaryKey;
        const QString imported = slotText(relationship, RelationshipSlot::ImportedFkColumn);
        // An identifying relationship's columns are the owner's part of the key.
        foreignKey.columns = chen.ownerColumns(relationship);
        // The first source that applies wins: the owner's key, columns read from a database, the
        // secondary key for "1:1", new columns for "1:N". Only the last case adds to the table:
        // with main key "id" it gains "id_FK".
        if (foreignKey.columns.isEmpty()) {
            if (!imported.isEmpty())
                foreignKey.columns = imported.split(QLatin1Char(','));
            else if (degree == OneToOne)
                foreignKey.columns = secondary.table.primaryKey;
            else
                foreignKey.columns =
                    addedColumns(main, secondary, isTotalParticipation(relationship, false));
        }
        // Columns pair with the referenced key by position, so a "1:1" from a one-column key to a
        // two-column key is dropped. The check stands before the name is reserved and the
        // relationship listed, so a dropped one leaves no gap in either.
        if (foreignKey.columns.size() != foreignKey.referencedColumns.size())
            continue;
        foreignKey.name = uniqueName(QStringLiteral("FK_") + secondary.table.name +
                                         QLatin1Char('_') + main.table.name,
                                     foreignKeyNames);
        // "1:1" holds only if the foreign key columns are unique in the secondary table. Its
        // primary key or an existing unique key on the same set ensures that; otherwise one is
        // added, as for a column passport_id beside the key id.
        if (degree == OneToOne && !sameNames(foreignKey.columns, secondary.table.primaryKey) &&
            !hasUniqueKey(secondary.table, foreignKey.columns))
            secondary.table.uniqueKeys.append(foreignKey.columns);
        catalog.foreignKeys.append(foreignKey);
        if (relationships)
            relationships->append(relationship);
    }
    // The entities' tables, then the junction tables.
    QVector<CatalogTable> entityTables;
    entityTables.reserve(tables.size());
    for (const SheetTable &table : qAsConst(tables))
        entityTables.append(table.table);
    catalog.tables = entityTables + catalog.tables;
    return catalog;
}
