#pragma once

#include "db/catalog.h"

class MainWindow;

// Draws a catalog on the window's sheet, added to what is there, through the
// window's creation members only: one entity per table in the catalog's order,
// numbered and placed in the row after those already there, one attribute per
// column with the primary-key columns marked as keys, and one relationship per
// foreign key whose two tables are both drawn.
void drawCatalog(MainWindow &window, const Catalog &catalog);

// "Table" in the default schema dbo, "Schema.Table" in any other.
QString catalogEntityName(const CatalogTable &table);
