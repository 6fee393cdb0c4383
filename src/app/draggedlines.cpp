#include "app/draggedlines.h"

#include "model/itemdata.h"
#include "model/scenewalk.h"

#include <QGraphicsScene>
#include <QGraphicsView>

void DraggedLines::hold(QGraphicsItem *grabbed)
{
    release();
    if (!grabbed || !(grabbed->flags() & QGraphicsItem::ItemIsMovable) || !viewsAtNaturalScale())
        return;
    holdLinesOf(grabbed);
    for (QGraphicsItem *selected : m_scene->selectedItems()) {
        if (selected != grabbed)
            holdLinesOf(selected);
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

bool DraggedLines::viewsAtNaturalScale() const
{
    for (const QGraphicsView *view : m_scene->views()) {
        const QTransform transform = view->transform();
        if (transform.type() > QTransform::TxTranslate)
            return false;
    }
    return true;
}
