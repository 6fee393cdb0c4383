#include "app/draggedlines.h"

#include "model/itemdata.h"
#include "model/scenewalk.h"

#include <QGraphicsScene>
#include <QGraphicsView>

namespace {
// A selected item moves with the drag unless a selected ancestor carries it.
bool movesWithDrag(const QGraphicsItem *item)
{
    if (!(item->flags() & QGraphicsItem::ItemIsMovable))
        return false;
    for (const QGraphicsItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (up->isSelected() && (up->flags() & QGraphicsItem::ItemIsMovable))
            return false;
    }
    return true;
}
} // namespace

QList<QGraphicsItem *> itemsMovedByDrag(const QGraphicsScene *scene, QGraphicsItem *grabbed)
{
    if (!grabbed || !(grabbed->flags() & QGraphicsItem::ItemIsMovable))
        return {};
    QList<QGraphicsItem *> moved{grabbed};
    for (QGraphicsItem *selected : scene->selectedItems()) {
        if (selected != grabbed && movesWithDrag(selected))
            moved.append(selected);
    }
    return moved;
}

void DraggedLines::hold(QGraphicsItem *grabbed)
{
    release();
    if (!grabbed || !(grabbed->flags() & QGraphicsItem::ItemIsMovable) || !viewsAtNaturalScale())
        return;
    m_moved.append(grabbed);
    holdLinesOf(grabbed);
    for (QGraphicsItem *selected : m_scene->selectedItems()) {
        if (selected == grabbed)
            continue;
        holdLinesOf(selected);
        if (movesWithDrag(selected))
            m_moved.append(selected);
    }
}

// An entity's lines end at it; a diamond's lines are its own children.
void DraggedLines::holdLinesOf(QGraphicsItem *item)
{
    QList<QGraphicsItem *> lines;
    if (isEntity(item))
        lines = linesOfEntity(m_scene, item);
    else if (isRelationship(item))
        lines = childrenOfKind(item, Kind::RelationshipLine);
    for (QGraphicsItem *line : qAsConst(lines)) {
        if (line->flags() & QGraphicsItem::ItemIgnoresTransformations)
            continue;
        line->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        m_held.append(line);
    }
}

void DraggedLines::release()
{
    m_moved.clear();
    for (const ItemRef &line : qAsConst(m_held)) {
        if (line)
            line->setFlag(QGraphicsItem::ItemIgnoresTransformations, false);
    }
    m_held.clear();
}

void DraggedLines::keepValid()
{
    if (!m_held.isEmpty() && !viewsAtNaturalScale())
        release();
}

QList<QGraphicsItem *> DraggedLines::movedItems() const
{
    return aliveItems(m_moved);
}

QList<QGraphicsItem *> DraggedLines::heldLines() const
{
    return aliveItems(m_held);
}

bool DraggedLines::viewsAtNaturalScale() const
{
    for (const QGraphicsView *view : m_scene->views()) {
        const QTransform transform = view->transform();
        if (transform.type() > QTransform::TxTranslate)
            return false;
    }
    return true;
}
