#pragma once

#include "db/catalog.h"

#include <QSet>

class LongWork;
class QGraphicsItem;
class SheetBuilder;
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

// "Table" in the default schema dbo, "Schema.Table" in any other.
QString catalogEntityName(const CatalogTable &table);

// One entity for the table, with an attribute for each column but those left out.
QGraphicsItem *drawCatalogTable(SheetBuilder &builder, const CatalogTable &table,
                                const QSet<QString> &leftOut);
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
// The relationship of one foreign key between two drawn entities.
svyaz *drawCatalogForeignKey(SheetBuilder &builder, const CatalogForeignKey &foreignKey,
                             QGraphicsItem *main, QGraphicsItem *secondary,
                             const CatalogTable &referencing, const QStringList &mainKeyOrder);
