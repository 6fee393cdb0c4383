#pragma once

#include "db/catalog.h"

#include <QVector>

class QGraphicsItem;
class QGraphicsScene;

// The tables a sheet stands for, as the catalog would tell them once the
// diagram's script had run: one table per entity (its id the entity's number,
// its columns in attribute order, its key the attributes marked as keys), and
// one foreign key per relationship whose two entities are on the sheet, with
// the columns the script gives it: those read from a database, the secondary
// entity's key for "1:1", else a column "<key>_FK" per key column, which the
// table then holds too. Unique keys are the entity's unique constraints, its
// columns marked unique, and the columns of a "1:1" relationship other than
// the secondary entity's key.
// With `relationships`, the relationship each foreign key stands for, index for index.
Catalog sheetCatalog(const QGraphicsScene *scene,
                     QVector<QGraphicsItem *> *relationships = nullptr);
