#pragma once

#include <QString>
#include <QStringList>

class QGraphicsItem;

// The key attributes of a relationship's first entity, in child order.
struct KeyColumns
{
    QStringList names;
    QStringList foreignKeyDefinitions; // "id_FK int"
};

// Foreign-key clauses appended to the CREATE TABLE statement of a
// relationship's second entity. They read the names and key lists that the
// generator left in the relationship's working slots, and each ends with ",".
// The constraint is always named FK_<second entity>_<first entity> and
// references the first entity's whole key.

// "1:1": the second entity's own key columns reference the first entity's key.
QString oneToOneClause(const QGraphicsItem *relationship);

// "1:N": adds a column per key column of the first entity and references the
// key through them.
QString oneToManyClause(const QGraphicsItem *relationship, const KeyColumns &firstKeys);

// "1:N" read from a database: the referencing column is already a column of
// the second table.
QString importedOneToManyClause(const QGraphicsItem *relationship);
