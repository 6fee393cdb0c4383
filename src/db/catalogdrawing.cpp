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
    const CatalogTable *table = nullptr;
    QGraphicsItem *entity = nullptr;
};

QGraphicsItem *drawTable(SheetBuilder &builder, const CatalogTable &table)
{
    return drawCatalogTable(builder, table, {});
}

} // namespace

QGraphicsItem *drawCatalogTable(SheetBuilder &builder, const CatalogTable &table,
                                const QSet<QString> &leftOut)
{
    suzhnost *entity =
        builder.createEntity(catalogEntityName(table), builder.entitiesNumbered() + 1);
    for (const CatalogColumn &column : table.columns) {
        if (leftOut.contains(column.name))
            continue;
        const QString marker =
            table.primaryKey.contains(column.name) ? KeyMarker::Key : KeyMarker::NoKey;
        atribut *attribute =
            builder.createAttribute(entity, column.name, marker, column.type, column.length);
        if (column.properties != ColumnProperties())
            setColumnProperties(attribute, column.properties);
        if (!column.alias.name.isEmpty())
            setAliasType(attribute, column.alias);
    }
    TableProperties properties;
    properties.description = table.description;
    for (const QStringList &key : table.uniqueKeys) {
        if (key.size() > 1)
            properties.uniqueConstraints.append(key);
    }
    properties.checks = table.checks;
    properties.heap = table.primaryKey.isEmpty();
    if (properties != TableProperties())
        setTableProperties(entity, properties);
    return entity;
}

bool sameColumnSet(const QStringList &columns, const QStringList &key)
{
    return !key.isEmpty() && QSet<QString>(columns.cbegin(), columns.cend()) ==
                                 QSet<QString>(key.cbegin(), key.cend());
}

// At most one row of the referencing table can refer to a row when its
// foreign key is a whole key of its own.
QString foreignKeyDegree(const CatalogForeignKey &foreignKey, const CatalogTable &referencing)
{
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
    QStringList paired;
    for (const QString &column : mainColumnOrder) {
        const int at = foreignKey.referencedColumns.indexOf(column);
        if (at >= 0)
            paired.append(foreignKey.columns.value(at));
    }
    return paired.size() == foreignKey.columns.size() ? paired : foreignKey.columns;
}

QStringList columnNames(const CatalogTable &table)
{
    QStringList names;
    for (const CatalogColumn &column : table.columns)
        names.append(column.name);
    return names;
}

// The referenced table is the main end. The relationship keeps the foreign
// key's own columns, so that the script names them again.
svyaz *drawCatalogForeignKey(SheetBuilder &builder, const CatalogForeignKey &foreignKey,
                             QGraphicsItem *main, QGraphicsItem *secondary,
                             const CatalogTable &referencing, const QStringList &mainKeyOrder)
{
    const QString degree = foreignKeyDegree(foreignKey, referencing);
    svyaz *relationship = builder.createRelationship(main, secondary, degree, QString());
    setSlot(relationship, RelationshipSlot::ImportedFkColumn,
            columnsPairedWithKey(foreignKey, mainKeyOrder).join(QLatin1Char(',')));
    // Deleting the relationship drops the foreign key by this name.
    setSlot(relationship, RelationshipSlot::ImportedFkName, foreignKey.name);
    if (degree == OneToMany)
        builder.markImportPending();
    return relationship;
}

namespace {
void drawForeignKey(SheetBuilder &builder, const CatalogForeignKey &foreignKey,
                    const QHash<int, DrawnTable> &drawn)
{
    const DrawnTable main = drawn.value(foreignKey.referencedId);
    const DrawnTable secondary = drawn.value(foreignKey.parentId);
    if (!main.entity || !secondary.entity)
        return;
    drawCatalogForeignKey(builder, foreignKey, main.entity, secondary.entity, *secondary.table,
                          columnNames(*main.table));
}
} // namespace

CatalogDrawn drawCatalog(SheetBuilder &builder, const Catalog &catalog, LongWork *work)
{
    CatalogDrawn done;
    auto goOn = [work, &done] { return !work || work->advance(done.tables + done.foreignKeys); };
    QHash<int, DrawnTable> drawn;
    for (const CatalogTable &table : catalog.tables) {
        if (!goOn())
            return done;
        drawn.insert(table.id, DrawnTable{&table, drawTable(builder, table)});
        ++done.tables;
    }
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
