#include "app/draggedlines.h"

#include "model/itemdata.h"
#include "model/scenewalk.h"

#include <QGraphicsScene>
#include <QGraphicsView>

void DraggedLines::hold(QGraphicsItem *grabbed)
{
    release();
    if (!isEntity(grabbed) || !(grabbed->flags() & QGraphicsItem::ItemIsMovable) ||
        !viewsAtNaturalScale())
        return;
    holdLinesOf(grabbed);
    for (QGraphicsItem *selected : m_scene->selectedItems()) {
        if (selected != grabbed && isEntity(selected))
            holdLinesOf(selected);
    }
}

void DraggedLines::holdLinesOf(QGraphicsItem *entity)
{
    for (QGraphicsItem *line : linesOfEntity(m_scene, entity)) {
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
