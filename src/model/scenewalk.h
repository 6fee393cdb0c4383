#pragma once

#include "model/diagramindex.h"

#include <QGraphicsItem>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class QGraphicsScene;

// Scene walks visit the scene's item list (topmost first) from its last element
// to its first: from the bottom of the stacking order upwards, which for
// top-level items on the default level is the order in which they were added.
// Results that depend on order (generated statements, file records, which of
// several equal names wins) rely on this walk.
QList<QGraphicsItem *> sceneWalk(const QGraphicsScene *scene);
// Items of one kind in walk order; entities and relationships come from the
// diagram index (diagramItems), without sorting every item of the scene.
QList<QGraphicsItem *> itemsOfKind(const QGraphicsScene *scene, const QString &kind);

// Lookups. Where several items match, the topmost (visited last) wins.
QGraphicsItem *entityByNumber(const QGraphicsScene *scene, int number);
QGraphicsItem *entityByName(const QGraphicsScene *scene, const QString &name);
// Entity names in walk order (the plain texts of the "TextSuzh" items).
QList<QString> entityNames(const QGraphicsScene *scene);
// Relationship lines whose id is listed in the entity's line list, in walk order.
QList<QGraphicsItem *> linesOfEntity(const QGraphicsScene *scene, const QGraphicsItem *entity);
// Relationships whose number matches an entry of the entity's relationship list;
// entries carrying "f" (main entity) match only when `includeMain` is set.
QList<QGraphicsItem *> relationshipsOfEntity(const QGraphicsScene *scene,
                                             const QGraphicsItem *entity, bool includeMain);
// The relationship numbers in an entity's list: those of which it is the
// secondary entity and, with includeMain, those of which it is the main one.
QSet<QString> listedRelationshipNumbers(const QGraphicsItem *entity, bool includeMain);

// "«Dept — Emp» (1:N)": the relationship's main and secondary entity as the
// sheet names them now, and its degree.
QString relationshipTitle(const QGraphicsScene *scene, const QGraphicsItem *relationship);

// Entities by name (the plain text of the child at their attribute count), from
// one walk; each list in walk order, so its last entry is the one visited last.
QHash<QString, QList<QGraphicsItem *>> entitiesByName(const QGraphicsScene *scene);

// entityByNumber, entityByName, linesOfEntity and relationshipsOfEntity answer
// from the diagram index (model/diagramindex.h) without a walk, with the results
// and the order a walk gives.
