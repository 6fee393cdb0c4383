#include "model/svyaz.h"

#include "model/chen.h"
#include "model/itemdata.h"
#include "model/itemstyle.h"
#include "model/lines.h"
#include "model/paramsuzh.h"
#include "model/scenewalk.h"

#include <QPainter>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>

svyaz::svyaz()
{
    setPolygon(QPolygonF({QPointF(0, 0), QPointF(60, -40), QPointF(120, 0), QPointF(60, 40)}));
    setPen(outlinePen());
    setBrush(fillBrush());
    setFlags(ItemIsMovable | ItemIsSelectable | ItemStacksBehindParent | ItemSendsGeometryChanges);
}

svyaz::~svyaz()
{
    if (scene())
        diagramItemLeaving(this);
}

void svyaz::recPosXSuzhSvyaz(int XX, int YY)
{
    setSlot(this, RelationshipSlot::EntityLeft, XX);
    setSlot(this, RelationshipSlot::EntityTop, YY);
    positionAnswered = true;
}

// The lines are recomputed once the move has taken effect, so that they end at
// the entities from where the diamond now stands.
QVariant svyaz::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged && scene()) {
        pointLineAt(0, RelationshipSlot::FirstEntity);
        pointLineAt(1, RelationshipSlot::SecondEntity);
    }
    keepDiagramIndex(this, change, value);
    return QGraphicsPolygonItem::itemChange(change, value);
}

void svyaz::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsPolygonItem::paint(painter, option, widget);
    if (!m_identifying)
        return;
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPolygon(
        QPolygonF({QPointF(10, 0), QPointF(60, -33), QPointF(110, 0), QPointF(60, 33)}));
}

void svyaz::refreshChenLook()
{
    const bool manyToMany = isManyToMany(this);
    setAcceptHoverEvents(manyToMany);
    if (manyToMany && childrenOfKind(this, Kind::AddAttributeHandle).isEmpty())
        styleHandle(new paramsuzh(this), Kind::AddAttributeHandle, QStringLiteral("A"),
                    QPointF(48, -36));
    m_identifying = isIdentifying(this);
    const bool marked = showsChenMarks(this);
    const QList<lineS *> lines = connectorLinesOf(this);
    for (int end = 0; end < lines.size() && end < 2; ++end) {
        const bool mainEnd = end == 0;
        lines.at(end)->setChenEnd(marked ? endCardinality(this, mainEnd) : QString(),
                                  marked && drawnTotal(this, mainEnd));
    }
    update();
}

void svyaz::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    if (isManyToMany(this)) {
        emit sendTekuzhSvyaz(this);
        setHandlesVisible(this, {Kind::AddAttributeHandle}, true);
    }
    QGraphicsPolygonItem::hoverEnterEvent(event);
}

void svyaz::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setHandlesVisible(this, {Kind::AddAttributeHandle}, false);
    QGraphicsPolygonItem::hoverLeaveEvent(event);
}

// A line whose entity no longer answers keeps its old end.
void svyaz::pointLineAt(int lineIndex, int entityNumberSlot)
{
    positionAnswered = false;
    emit sendPosSuzhSvyaz(slotInt(this, entityNumberSlot));
    if (!positionAnswered)
        return;
    lineS *line = connectorLinesOf(this).value(lineIndex);
    if (!line)
        return;
    const QPoint end =
        connectorLineEnd(slotInt(this, RelationshipSlot::EntityLeft),
                         slotInt(this, RelationshipSlot::EntityTop), sceneBoundingRect());
    lineEndX = end.x();
    lineEndY = end.y();
    line->setLine(60, 0, lineEndX, lineEndY);
}

QPoint connectorLineEnd(qreal entityLeft, qreal entityTop, const QRectF &diamondRect)
{
    return QPoint(whole(entityLeft + 55 - diamondRect.x()), whole(entityTop - diamondRect.y()));
}

// A `lineS` is made only as a diamond's or an attribute's line, so a diamond's
// `lineS` children are its connector lines. Told by their class: reading each
// child's kind is a lookup in Qt's table of every item's data, and arranging a
// large sheet moves thousands of diamonds.
QList<lineS *> connectorLinesOf(const QGraphicsItem *diamond)
{
    QList<lineS *> lines;
    for (QGraphicsItem *child : diamond->childItems()) {
        if (auto *line = dynamic_cast<lineS *>(child))
            lines.append(line);
    }
#ifndef NDEBUG
    const QList<QGraphicsItem *> byKind = childrenOfKind(diamond, Kind::RelationshipLine);
    Q_ASSERT(std::equal(lines.cbegin(), lines.cend(), byKind.cbegin(), byKind.cend()));
#endif
    return lines;
}
