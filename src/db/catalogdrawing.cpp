/*
 * Turns a catalog into entities, attributes and relationships on a sheet, all made through the
 * SheetBuilder handed in. drawCatalog draws the tables first and keeps each entity under its
 * table's object id, then takes the foreign keys and looks up both ends by those ids. The
 * functions for one table, column or foreign key do the actual drawing and can be called alone.
 * The helpers on column lists settle a relationship's degree and the column order it stores,
 * without touching the sheet.
 */
#include "db/catalogdrawing.h"

#include "dialogs/longwork.h"
#include "model/atribut.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/sheetbuilder.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"

#include <QHash>
#include <QSet>

namespace {
const QString DefaultSchema = QStringLiteral("dbo");
const QString OneToOne = QStringLiteral("1:1");
const QString OneToMany = QStringLiteral("1:N");

struct DrawnTable
{
    // Points into the catalog being drawn, so it holds only while that catalog's table list stays
    // unchanged.
    const CatalogTable *table = nullptr;
    QGraphicsItem *entity = nullptr;
};
} // namespace

QGraphicsItem *drawCatalogTable(SheetBuilder &builder, const CatalogTable &table)
{
    return drawCatalogTable(builder, table, {});
}

QGraphicsItem *drawCatalogTable(SheetBuilder &builder, const CatalogTable &table,
                                const QSet<QString> &leftOut)
{
    suzhnost *entity =
        builder.createEntity(catalogEntityName(table), builder.entitiesNumbered() + 1);
    for (const CatalogColumn &column : table.columns) {
        if (!leftOut.contains(column.name))
            drawCatalogColumn(builder, entity, table, column);
    }
    const TableProperties properties = catalogTableProperties(table);
    if (properties != TableProperties())
        setTableProperties(entity, properties);
    return entity;
}

atribut *drawCatalogColumn(SheetBuilder &builder, QGraphicsItem *entity, const CatalogTable &table,
                           const CatalogColumn &column)
{
    const QString marker =
        table.primaryKey.contains(column.name) ? KeyMarker::Key : KeyMarker::NoKey;
    atribut *attribute =
        builder.createAttribute(entity, column.name, marker, column.type, column.length);
    defineCatalogProperties(attribute, column);
    return attribute;
}

void defineCatalogProperties(QGraphicsItem *attribute, const CatalogColumn &column)
{
    // Written when the column has something to keep or the attribute holds something old, so that
    // empty properties overwrite earlier ones and a plain new attribute is left alone. The alias
    // type below follows the same rule.
    if (column.properties != ColumnProperties() || hasColumnProperties(attribute))
        setColumnProperties(attribute, column.properties);
    if (!column.alias.name.isEmpty() || !aliasTypeOf(attribute).name.isEmpty())
        setAliasType(attribute, column.alias);
}

TableProperties catalogTableProperties(const CatalogTable &table)
{
    TableProperties properties;
    properties.description = table.description;
    // Keys of one column are passed over: the reader marks those as UNIQUE on the column itself.
    for (const QStringList &key : table.uniqueKeys) {
        if (key.size() > 1)
            properties.uniqueConstraints.append(key);
    }
    properties.checks = table.checks;
    properties.heap = table.primaryKey.isEmpty();
    return properties;
}

bool sameColumnSet(const QStringList &columns, const QStringList &key)
{
    // Compared as sets, so (A, B) matches (B, A). An empty key matches nothing, so a missing
    // primary key cannot make a relationship 1:1.
    return !key.isEmpty() && QSet<QString>(columns.cbegin(), columns.cend()) ==
                                 QSet<QString>(key.cbegin(), key.cend());
}

// At most one row of the referencing table can refer to a row when its
// foreign key is a whole key of its own.
QString foreignKeyDegree(const CatalogForeignKey &foreignKey, const CatalogTable &referencing)
{
    // The sets must be equal: a foreign key on A alone, where the primary key is (A, B), is not
    // matched here, since several rows can share one A.
    if (sameColumnSet(foreignKey.columns, referencing.primaryKey))
        return OneToOne;
    for (const QStringList &uniqueKey : referencing.uniqueKeys) {
        if (sameColumnSet(foreignKey.columns, uniqueKey))
            return OneToOne;
    }
    return OneToMany;
}

// The script refers to the main entity's key in the order its key columns
// stand, so the foreign key's own columns are kept in that order too: each
// then pairs with the column it references, whatever order the constraint
// lists them in.
QStringList columnsPairedWithKey(const CatalogForeignKey &foreignKey,
                                 const QStringList &mainColumnOrder)
{
    // With main columns A, B and a constraint pairing y with B, then x with A: A is found at 1 and
    // gives x, B at 0 and gives y, so the result is x, y.
    QStringList paired;
    for (const QString &column : mainColumnOrder) {
        const int at = foreignKey.referencedColumns.indexOf(column);
        if (at >= 0)
            paired.append(foreignKey.columns.value(at));
    }
    // A shorter list means some referenced column was not found; the constraint's own order is
    // then kept whole rather than losing a column.
    return paired.size() == foreignKey.columns.size() ? paired : foreignKey.columns;
}

QStringList columnNames(const CatalogTable &table)
{
    QStringList names;
    for (const CatalogColumn &column : table.columns)
        names.append(column.name);
    return names;
}

namespace {
void drawForeignKey(SheetBuilder &builder, const CatalogForeignKey &foreignKey,
                    const QHash<int, DrawnTable> &drawn)
{
    // An id that was not drawn gives null pointers, and the foreign key is skipped. A table that
    // references itself gives one entity for both ends.
    const DrawnTable main = drawn.value(foreignKey.referencedId);
    const DrawnTable secondary = drawn.value(foreignKey.parentId);
    if (!main.entity || !secondary.entity)
        return;
    drawCatalogForeignKey(builder, foreignKey, *main.table, main.entity, *secondary.table,
                          secondary.entity);
}
} // namespace

// The referenced table is the main end. The relationship keeps the foreign
// key's own columns, so that the script names them again.
svyaz *drawCatalogForeignKey(SheetBuilder &builder, const CatalogForeignKey &foreignKey,
                             const CatalogTable &mainTable, QGraphicsItem *main,
                             const CatalogTable &secondaryTable, QGraphicsItem *secondary)
{
    const QString degree = foreignKeyDegree(foreignKey, secondaryTable);
    svyaz *relationship = builder.createRelationship(main, secondary, degree, QString());
    setSlot(relationship, RelationshipSlot::ImportedFkColumn,
            columnsPairedWithKey(foreignKey, columnNames(mainTable)).join(QLatin1Char(',')));
    // Deleting the relationship drops the foreign key by this name.
    setSlot(relationship, RelationshipSlot::ImportedFkName, foreignKey.name);
    if (degree == OneToMany)
        builder.markImportPending();
    return relationship;
}

CatalogDrawn drawCatalog(SheetBuilder &builder, const Catalog &catalog, LongWork *work)
{
    CatalogDrawn done;
    // Holds the counts by reference, so each call reports the progress so far; without `work` the
    // drawing runs to its end.
    auto goOn = [work, &done] { return !work || work->advance(done.tables + done.foreignKeys); };
    QHash<int, DrawnTable> drawn;
    for (const CatalogTable &table : catalog.tables) {
        if (!goOn())
            return done;
        drawn.insert(table.id, DrawnTable{&table, drawCatalogTable(builder, table)});
        ++done.tables;
    }
    // Starts only after the last table, so a foreign key may refer to a table that stands later in
    // the catalog.
    for (const CatalogForeignKey &foreignKey : catalog.foreignKeys) {
        if (!goOn())
            return done;
        drawForeignKey(builder, foreignKey, drawn);
        ++done.foreignKeys;
    }
    return done;
}

QString catalogEntityName(const CatalogTable &table)
{
    if (table.schema.isEmpty() || table.schema == DefaultSchema)
        return table.name;
    return table.schema + QLatin1Char('.') + table.name;
}
