#pragma once

#include <QHash>
#include <QSet>
#include <QVector>

// The order in which tables can be created when each must come after the
// tables it references.
struct StatementOrder
{
    QVector<int> order;
    // Per table, the referenced tables that come after it: references in a
    // circle, which the table cannot name when it is created.
    QHash<int, QSet<int>> deferred;
};

// `references[i]` are the tables table i references (itself among them for a
// self-reference, which needs no other table). Tables keep their given order
// wherever it already puts every referenced table first: of the tables ready
// to be created the one given first comes next. Where none is ready (a
// circle), the first table given that is still waiting comes next, and its
// references to tables not yet created are deferred.
StatementOrder referencedFirst(const QVector<QVector<int>> &references);
