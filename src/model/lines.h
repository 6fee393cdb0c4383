#pragma once

#include <QGraphicsLineItem>
#include <QLineF>
#include <QObject>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

// Connector line: from a relationship diamond to an entity ("LineSuzh") or from
// an attribute to its entity ("LineAtr"). Drawn behind its parent, so only the
// part between the two outlines shows.
class lineS : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
public:
    explicit lineS(QGraphicsItem *parent = nullptr);

    // The base class strokes the line's outline on every call; the view asks
    // for the rectangle on every repaint, the scene index on every move, and a
    // press tests the outline of every line whose rectangle holds the pointer
    // (on a large sheet, every line running across it).
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // A relationship line's Chen marks: the (min,max) of its end, shown near
    // the entity, and a double line for total participation. An empty label
    // and no doubling draw the plain line.
    void setChenEnd(const QString &label, bool doubled);

private:
    void paintChenEnd(QPainter *painter);
    QRectF chenBounds(const QRectF &lineBounds) const;

    QString m_endLabel;
    bool m_doubled = false;

    void keepOutlineCurrent() const;

    mutable QLineF m_outlineLine;
    mutable QPen m_outlinePen;
    mutable QRectF m_bounds;
    mutable QPainterPath m_shape;
    mutable bool m_outlineKnown = false;
    mutable bool m_boundsKnown = false;
    mutable bool m_shapeKnown = false;
};
