#pragma once

#include "model/itemref.h"

#include <QList>

class QGraphicsItem;
class QGraphicsScene;

// What a drag of `grabbed` moves: it and the other selected movable items,
// each without a selected ancestor, as Qt moves them; none when it is fixed.
QList<QGraphicsItem *> itemsMovedByDrag(const QGraphicsScene *scene, QGraphicsItem *grabbed);

// While entities or diamonds are dragged, the relationship lines that follow
// them are kept out of the scene's spatial index. A line runs from its diamond,
// at the origin until it is moved, across the sheet to its entity; the index
// files it under every cell its rectangle covers, and each move re-filed every
// following line, scanning each of those cells: most of what a move cost on a
// row of thousands of entities. Qt keeps items that ignore the view's
// transformations in a plain list instead, and at the view's natural scale such
// an item is drawn, hit and measured exactly as before, so the lines ignore
// transformations for the drag while every view of the sheet shows it at
// 100 %. Zoomed, nothing changes.
class DraggedLines
{
public:
    explicit DraggedLines(QGraphicsScene *scene) : m_scene(scene) {}
    ~DraggedLines() { release(); }
    DraggedLines(const DraggedLines &) = delete;
    DraggedLines &operator=(const DraggedLines &) = delete;

    // `grabbed` was pressed to be dragged: its relationship lines and those of
    // the other selected entities and diamonds, which move with it, leave the
    // index.
    void hold(QGraphicsItem *grabbed);
    // The lines go back to the index (once the drag ends, or the view zooms).
    void release();
    // Releases the lines if a view no longer shows the sheet at 100 %.
    void keepValid();

    // While lines are held: the items the drag moves (the grabbed one and the
    // other selected movable ones, each without a selected ancestor, as Qt
    // moves them) and the held lines.
    bool holding() const { return !m_moved.isEmpty(); }
    QList<QGraphicsItem *> movedItems() const;
    QList<QGraphicsItem *> heldLines() const;

private:
    bool viewsAtNaturalScale() const;
    void holdLinesOf(QGraphicsItem *item);

    QGraphicsScene *m_scene;
    QList<ItemRef> m_moved;
    QList<ItemRef> m_held;
};
