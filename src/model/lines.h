#pragma once

#include <QGraphicsLineItem>
#include <QLineF>
#include <QObject>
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
    // for it on every repaint and the scene index on every move.
    QRectF boundingRect() const override;

private:
    mutable QLineF m_boundsLine;
    mutable QPen m_boundsPen;
    mutable QRectF m_bounds;
    mutable bool m_boundsKnown = false;
};
