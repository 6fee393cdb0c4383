#include "app/myscene.h"

#include "model/itemdata.h"

#include <QGraphicsSceneMouseEvent>
#include <QTransform>

// Relationship lines run from their diamond, which stays at the origin until it
// is moved, to their entity: across the sheet. The spatial index files an item
// under every cell its bounding rectangle covers, and by default it has about as
// many cells as items; on a row of thousands of entities each line would sit in
// tens of thousands of cells. The index halves the sheet across and down in
// turn, so on a long row a cell is far wider than the view, and a repaint
// visits every item of the entities filed with the view's cells: nearly two
// hundred entities' worth with 256 cells. Measured on rows of 3000 entities,
// 4096 cells drag an entity with 20 relationships at the row's end in half the
// time and in its middle in three quarters (the dragged lines themselves leave
// the index for the drag, see DraggedLines), for some 50 MB more of cells and
// slightly slower deletions; 256 and 1024 cells were slower.
myscene::myscene(QObject *parent) : QGraphicsScene(parent)
{
    setBspTreeDepth(12);
}

void myscene::viewScaleChanged()
{
    m_draggedLines.keepValid();
}

void myscene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    dispatchPress(itemAt(event->scenePos(), QTransform()));
    QGraphicsScene::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_draggedLines.hold(mouseGrabberItem());
}

void myscene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    m_draggedLines.keepValid();
    QGraphicsScene::mouseMoveEvent(event);
}

void myscene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    if (!mouseGrabberItem())
        m_draggedLines.release();
}

void myscene::dispatchPress(QGraphicsItem *item)
{
    const QString kind = kindOf(item);
    if (kind == Kind::Entity || kind == Kind::Relationship)
        emit sendPosSuzh(item);
    else if (kind == Kind::Attribute)
        emit sendPosAtr(item);
    else if (kind == Kind::AddAttributeHandle)
        emit sendAddAtr();
    else if (kind == Kind::DeleteEntityHandle || kind == Kind::DeleteAttributeHandle)
        emit sendDelSuzhBis();
    else if (kind == Kind::RelationshipHandle)
        emit sendSvSuzhBis();
    else
        emit setFlagSuzhFalse();
}
