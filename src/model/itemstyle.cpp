#include "model/itemstyle.h"

#include "model/handletext.h"
#include "model/itemdata.h"

void styleHandle(HandleText *handle, const QString &kind, const QString &label, const QPointF &pos)
{
    handle->setOpacity(0.4);
    handle->setFlags(QGraphicsItem::ItemIsSelectable);
    handle->setPos(pos);
    setSlot(handle, Slot::Kind, kind);
    // Hidden first, so that the letter waits for the first hover to be laid out.
    handle->setVisible(false);
    handle->setLabel(label);
}
