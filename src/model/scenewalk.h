#pragma once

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
// diagram index (below), without sorting every item of the scene.
QList<QGraphicsItem *> itemsOfKind(const QGraphicsScene *scene, const QString &kind);
// The entities and relationship diamonds, in walk order: what a walk gives when
// it keeps only them. A pass that needs nothing else takes this walk.
QList<QGraphicsItem *> diagramItems(const QGraphicsScene *scene);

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

// Entities by name (the plain text of the child at their attribute count), from
// one walk; each list in walk order, so its last entry is the one visited last.
QHash<QString, QList<QGraphicsItem *>> entitiesByName(const QGraphicsScene *scene);

// Every entity that carries the number, in walk order.
QList<QGraphicsItem *> entitiesWithNumber(const QGraphicsScene *scene, int number);

// diagramItems, entityByNumber, entityByName, linesOfEntity,
// relationshipsOfEntity and entitiesWithNumber answer from the diagram index
// without a walk, with the results and the order a walk gives.
//
// The diagram index of a scene: its entities and relationship diamonds in walk
// order, with their numbers, names and lines, kept up to date as items come and
// go, so that moving or deleting one item never walks the whole scene. Entities
// and diamonds report themselves from their itemChange and their destructors.
// It relies on what the whole program keeps: every z-value is 0 and top-level
// items are never restacked (their walk order is the order in which they
// entered the scene, diamonds, which stack behind their parent, below entities),
// entity and relationship numbers and line ids are written before an item
// enters the scene and never change, and relationship lines are children of
// their diamond.
void keepDiagramIndex(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change);
// From the destructors, which the scene does not tell.
void diagramItemLeaving(QGraphicsItem *item);
