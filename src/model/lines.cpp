#include "model/lines.h"

#include "model/itemstyle.h"

lineS::lineS(QGraphicsItem *parent) : QGraphicsLineItem(parent)
{
    setPen(outlinePen());
    setFlag(ItemStacksBehindParent);
}
