#include "app/myscene.h"

#include "model/itemdata.h"

#include <QGraphicsSceneMouseEvent>
#include <QTransform>

// Relationship lines run from their diamond, which stays at the origin until it
// is moved, to their entity: across the sheet. The spatial index files an item
// under every cell its bounding rectangle covers, and by default it has about as
// many cells as items; on a row of thousands of entities each line would sit in
// tens of thousands of cells, and every move re-files the lines that follow,
// scanning each cell they cover. 256 cells keep a line in a few dozen: measured
// on rows of 1000 and 3000 entities, moving an entity with 20 relationships
// costs half of what it costs with 1024 cells, and fewer cells make hit tests and
// deletions slower again.
myscene::myscene(QObject *parent) : QGraphicsScene(parent)
{
    setBspTreeDepth(8);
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
