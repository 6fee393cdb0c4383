#pragma once

#include <QGraphicsItem>
#include <QList>
#include <QSet>
#include <QString>

class QGraphicsScene;

// The diagram index of a scene: its entities and relationship diamonds in walk
// order (see sceneWalk), with their numbers, names and lines, kept up to date as
// items come and go, so that moving or deleting one item never walks the whole
// scene. Entities and diamonds report themselves from their itemChange and their
// destructors; an entity's name is read afresh after its name text changed.
//
// It relies on what the whole program keeps:
// - every z-value is 0 and top-level items are never restacked, so their walk
//   order is the order in which they entered the scene, diamonds (which stack
//   behind their parent) below entities;
// - entity and relationship numbers and line ids are written before an item
//   enters the scene and never change while it is there;
// - relationship lines are children of their diamond.
//
// It promises: every answer below is what a walk over the scene gives, with the
// same items in the same order, and never holds an item that is gone. Builds
// with assertions check answers against a walk after changes (on a small sheet
// the first answer after every change, on a large one as often as a fixed share
// of the work allows) and stop the program where they differ.

// From the itemChange of entities and diamonds.
void keepDiagramIndex(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change);
// From the destructors, which the scene does not tell.
void diagramItemLeaving(QGraphicsItem *item);

// The entities and relationship diamonds, in walk order: what a walk gives when
// it keeps only them. A pass that needs nothing else takes this walk.
QList<QGraphicsItem *> diagramItems(const QGraphicsScene *scene);
// Every entity that carries the number, in walk order.
QList<QGraphicsItem *> entitiesWithNumber(const QGraphicsScene *scene, int number);
// Every entity with a name text ("TextSuzh" child) reading `name`, in walk order.
QList<QGraphicsItem *> entitiesNamed(const QGraphicsScene *scene, const QString &name);
// Relationship diamonds whose number is one of `numbers`, in walk order.
QList<QGraphicsItem *> relationshipsNumbered(const QGraphicsScene *scene,
                                             const QSet<QString> &numbers);
// Relationship lines whose id is one of `ids`, in walk order.
QList<QGraphicsItem *> linesWithIds(const QGraphicsScene *scene, const QSet<QString> &ids);
