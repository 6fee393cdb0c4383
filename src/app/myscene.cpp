#include "app/myscene.h"

#include "model/itemdata.h"

#include <QGraphicsSceneMouseEvent>
#include <QTransform>

void myscene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    dispatchPress(itemAt(event->scenePos(), QTransform()));
    QGraphicsScene::mousePressEvent(event);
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
