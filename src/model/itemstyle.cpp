#include "model/itemstyle.h"

#include "model/itemdata.h"

#include <QGraphicsTextItem>

void styleHandle(QGraphicsTextItem *handle, const QString &kind, const QString &label,
                 const QPointF &pos)
{
    handle->setOpacity(0.4);
    handle->setFlags(QGraphicsItem::ItemIsSelectable);
    handle->setPos(pos);
    setSlot(handle, Slot::Kind, kind);
    handle->setHtml(label);
    handle->setVisible(false);
}
