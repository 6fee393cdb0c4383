#include "model/lines.h"

#include "model/itemstyle.h"

lineS::lineS(QGraphicsItem *parent) : QGraphicsLineItem(parent)
{
    setPen(outlinePen());
    setFlag(ItemStacksBehindParent);
}

QRectF lineS::boundingRect() const
{
    const QLineF current = line();
    const QPen currentPen = pen();
    if (!m_boundsKnown || current != m_boundsLine || currentPen != m_boundsPen) {
        m_bounds = QGraphicsLineItem::boundingRect();
        m_boundsLine = current;
        m_boundsPen = currentPen;
        m_boundsKnown = true;
    }
    return m_bounds;
}
