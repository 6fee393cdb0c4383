#pragma once

#include <QGraphicsItem>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QGraphicsScene;

// The diagram index of a scene: its entities and relationship diamonds in walk
// order (see sceneWalk), with their numbers, names and lines, kept up to date as
// items come and go, so that moving or deleting one item never walks the whole
// scene. Entities and diamonds report themselves from their itemChange and their
// destructors; an entity's name is read afresh after its name text changed.
//
// It relies on what the whole program keeps:
// - every z-value is 0 and top-level items are restacked only with
//   diagramRestacked() told, so their walk order is the order in which they
//   entered the scene, diamonds (which stack behind their parent) below
//   entities;
// - entity and relationship numbers and line ids are written before an item
//   enters the scene and never change while it is there;
// - relationship lines are children of their diamond.
//
// It promises: every answer below is what a walk over the scene gives, with the
// same items in the same order, and never holds an item that is gone. Builds
// with assertions check answers against a walk after changes (on a small sheet
// the first answer after every change, on a large one as often as a fixed share
// of the work allows) and stop the program where they differ.

// From the itemChange of entities and diamonds, with the change's value.
void keepDiagramIndex(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change,
                      const QVariant &value);
// From the destructors, which the scene does not tell.
void diagramItemLeaving(QGraphicsItem *item);
// From what entities and diamonds carry (attributes, texts), whose changes the
// index does not otherwise hear; the lines follow their entity, diamond or
// attribute within the change that moves them.
void diagramContentChanged(const QGraphicsItem *item);

// Top-level items restacked (QGraphicsItem::stackBefore, which the scene does
// not tell): `walkOrder` is every entity and diamond in the new walk order.
void diagramRestacked(const QGraphicsScene *scene, const QList<QGraphicsItem *> &walkOrder);

// Told of every entity and diamond that enters the scene's diagram or leaves
// it, as it happens (the undo history keeps the sheet's walk order by it). One
// watch per scene; an empty one ends it.
using MembershipWatch = std::function<void(QGraphicsItem *item, bool entered)>;
void watchDiagramMembership(const QGraphicsScene *scene, MembershipWatch watch);

// A number that changes with every change to the diagram's items or to what
// they carry: whatever is worked out from the whole sheet (its extent, its
// outline) stays good while the number stays the same. No number is handed out
// twice, by any scene; a sheet with no diagram item yet answers 0.
quint64 diagramRevision(const QGraphicsScene *scene);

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

// A value worked out from the whole sheet, worked out again only once the
// diagram changed (see diagramRevision). Builds with assertions work it out
// every time and stop the program where the kept value differs, so a change
// that misses the revision shows in whatever test runs into it.
template <class Value> class SheetCache
{
public:
    template <class Work> const Value &get(const QGraphicsScene *scene, Work work)
    {
        const quint64 revision = diagramRevision(scene);
        if (m_known && m_scene == scene && m_revision == revision) {
#ifndef NDEBUG
            if (!(work() == m_value))
                qFatal("A value kept for the sheet differs from the sheet: a change to the "
                       "diagram did not reach its revision");
#endif
            return m_value;
        }
        m_value = work();
        m_scene = scene;
        m_revision = revision;
        m_known = true;
        return m_value;
    }

private:
    const QGraphicsScene *m_scene = nullptr;
    quint64 m_revision = 0;
    bool m_known = false;
    Value m_value{};
};
