#include "model/svyaz.h"

#include "model/itemdata.h"
#include "model/itemstyle.h"

#include <QPolygonF>

svyaz::svyaz()
{
    setPolygon(QPolygonF({QPointF(0, 0), QPointF(60, -40), QPointF(120, 0), QPointF(60, 40)}));
    setPen(outlinePen());
    setBrush(fillBrush());
    setFlags(ItemIsMovable | ItemIsSelectable | ItemStacksBehindParent | ItemSendsGeometryChanges);
}

void svyaz::recPosXSuzhSvyaz(int XX, int YY)
{
    setSlot(this, RelationshipSlot::EntityLeft, XX);
    setSlot(this, RelationshipSlot::EntityTop, YY);
}

QVariant svyaz::itemChange(GraphicsItemChange change, const QVariant &value)
{
    return QGraphicsPolygonItem::itemChange(change, value);
}
