#pragma once

#include "db/catalog.h"
#include "db/queryrows.h"

// Reads the tables, columns, keys and foreign keys of the database open on the
// default connection with a few statements for the whole catalog. A statement
// that fails leaves its part empty and the catalog not complete; the others
// are still read. The benchmark reads it through server cursors as well, to
// compare.
Catalog readCatalog(Fetch fetch = Fetch::ForwardOnly);

// What the comparison and the update say when the catalog could not be read
// whole: they then neither list nor take anything away.
// The first in the program's own Russian, the second in the interface's language.
extern const QString CatalogUnreadMessage;
QString catalogUnreadMessage();

// The declared type of a column from the catalog's type name and sizes: the
// base system type with what SQL Server needs to create the column again.
CatalogColumn catalogColumn(const QString &name, const QString &typeName, int maxLength,
                            int precision, int scale);
