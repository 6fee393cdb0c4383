#include "model/atribut.h"

#include "model/itemdata.h"
#include "model/itemstyle.h"

#include <QGraphicsScene>

atribut::atribut()
{
    setRect(-30, -30, 120, 80);
    setPen(outlinePen());
    setBrush(fillBrush());
    setAcceptHoverEvents(true);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemStacksBehindParent | ItemSendsGeometryChanges);
    setSlot(this, Slot::Kind, Kind::Attribute);
    setSlot(this, AttributeSlot::Length, 0);
}

void atribut::recTip(QString aa, QString bb, int KolSimv, QString nameAtr, bool st)
{
    Q_UNUSED(aa)
    Q_UNUSED(bb)
    Q_UNUSED(KolSimv)
    Q_UNUSED(nameAtr)
    Q_UNUSED(st)
}

void atribut::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsEllipseItem::mouseDoubleClickEvent(event);
}

QVariant atribut::itemChange(GraphicsItemChange change, const QVariant &value)
{
    return QGraphicsEllipseItem::itemChange(change, value);
}

void atribut::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsEllipseItem::hoverEnterEvent(event);
}

void atribut::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsEllipseItem::hoverLeaveEvent(event);
}
