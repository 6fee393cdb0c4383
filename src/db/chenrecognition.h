#pragma once

#include "db/catalog.h"
#include "db/catalogdrawing.h"

#include <QHash>
#include <QSet>
#include <QStringList>

class LongWork;
class SheetBuilder;

// Chen's constructs as a database's tables hold them.
struct ChenReading
{
    // A junction table: its primary key is exactly the union of two foreign
    // keys, each to a whole primary key; nothing refers to it and it has no
    // other foreign key. It becomes an "M:N" relationship whose main entity is
    // the one referenced by the key's first column.
    struct Junction
    {
        int mainForeignKey = -1; // indexes into Catalog::foreignKeys
        int secondaryForeignKey = -1;
    };
    QHash<int, Junction> junctions; // by table id
    // A weak entity's table: its primary key holds the whole primary key of
    // the table a foreign key refers to, and columns of its own. By table id,
    // the index of that foreign key.
    QHash<int, int> identifyingForeignKeys;
    // Per table drawn as an entity, its key columns in the order the script
    // writes them: an owner's key first, then the table's own key columns in
    // the order of its attributes.
    QHash<int, QStringList> keyOrder;
};

ChenReading recogniseChen(const Catalog &catalog);

// drawCatalog with junction tables drawn as "M:N" relationships carrying their
// other columns as attributes, and weak entities' tables as weak entities
// without their owner's key columns, joined to the owner by an identifying
// relationship. Every other table and foreign key is drawn as drawCatalog does.
CatalogDrawn drawChenCatalog(SheetBuilder &builder, const Catalog &catalog,
                             LongWork *work = nullptr);
