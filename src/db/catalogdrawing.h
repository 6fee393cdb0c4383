#pragma once

#include "db/catalog.h"
#include "dialogs/columnproperties.h"

#include <QSet>

class LongWork;
class QGraphicsItem;
class SheetBuilder;
class atribut;
class svyaz;

// What a drawing got through before it finished or was cancelled.
struct CatalogDrawn
{
    int tables = 0;
    int foreignKeys = 0;
};

// Draws a catalog on the builder's sheet, added to what is there, through the
// builder's creation members only: one entity per table in the catalog's order,
// numbered and placed in the row after those already there, one attribute per
// column with the primary-key columns marked as keys, and one relationship per
// foreign key whose two tables are both drawn. With `work`, each table and
// foreign key is reported to it, and the drawing stops between two of them
// once the user cancels: every entity drawn is whole, every relationship
// joins two of them.
CatalogDrawn drawCatalog(SheetBuilder &builder, const Catalog &catalog, LongWork *work = nullptr);

// One table as drawCatalog draws it: an entity numbered next, in the row
// after those there, with one attribute per column.
QGraphicsItem *drawCatalogTable(SheetBuilder &builder, const CatalogTable &table);
// The same without the columns left out.
QGraphicsItem *drawCatalogTable(SheetBuilder &builder, const CatalogTable &table,
                                const QSet<QString> &leftOut);
// One column as drawCatalogTable draws it, the last of the entity's attributes.
atribut *drawCatalogColumn(SheetBuilder &builder, QGraphicsItem *entity, const CatalogTable &table,
                           const CatalogColumn &column);
// The attribute takes the column's properties and alias type, whatever it had.
void defineCatalogProperties(QGraphicsItem *attribute, const CatalogColumn &column);
// What the entity of a table keeps beyond its columns: its description, its
// unique keys of several columns, its CHECKs, and whether it is a heap.
TableProperties catalogTableProperties(const CatalogTable &table);
// One foreign key as drawCatalog draws it between the two entities of its tables.
svyaz *drawCatalogForeignKey(SheetBuilder &builder, const CatalogForeignKey &foreignKey,
                             const CatalogTable &mainTable, QGraphicsItem *main,
                             const CatalogTable &secondaryTable, QGraphicsItem *secondary);

// Whether both lists hold the same columns, `key` not empty.
bool sameColumnSet(const QStringList &columns, const QStringList &key);
// "1:1" where the foreign key's columns are a whole key of the referencing
// table, else "1:N".
QString foreignKeyDegree(const CatalogForeignKey &foreignKey, const CatalogTable &referencing);
// The foreign key's columns in the order of the main table's columns they
// reference (`mainColumnOrder`), or as the constraint lists them where they
// do not all pair.
QStringList columnsPairedWithKey(const CatalogForeignKey &foreignKey,
                                 const QStringList &mainColumnOrder);
QStringList columnNames(const CatalogTable &table);

// "Table" in the default schema dbo, "Schema.Table" in any other.
QString catalogEntityName(const CatalogTable &table);
