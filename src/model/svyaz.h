#pragma once

#include <QGraphicsPolygonItem>
#include <QList>
#include <QObject>
#include <QPoint>

class QRectF;
class lineS;

// Relationship: a white diamond joined by two lines to its main and secondary
// entity. Children: the two lines (main entity's first), the degree text, the
// description text.
class svyaz : public QObject, public QGraphicsPolygonItem
{
    Q_OBJECT
public:
    svyaz();
    ~svyaz() override;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Takes up the look Chen's constructs give a relationship (an "A" handle
    // on an "M:N" diamond, a double diamond where it identifies a weak entity,
    // the marks of its ends) after its degree, its participation or the
    // weakness of its secondary entity changed.
    void refreshChenLook();

    // Scratch for the line being recomputed.
    qint32 lineEndX = 0;
    qint32 lineEndY = 0;

signals:
    // Asks where the entity with this number stands.
    void sendPosSuzhSvyaz(int number);
    // The pointer rests on an "M:N" diamond, which takes attributes.
    void sendTekuzhSvyaz(QGraphicsItem *item);

public slots:
    void recPosXSuzhSvyaz(int XX, int YY);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void pointLineAt(int lineIndex, int entityNumberSlot);

    // Set by recPosXSuzhSvyaz: whether the last question found its entity.
    bool positionAnswered = false;
    bool m_identifying = false;
};

// Far end of a relationship line, in its diamond's coordinates, for an entity
// whose scene bounding rectangle starts at (entityLeft, entityTop). The line
// starts at the diamond's centre (60, 0) and ends near the entity's centre.
QPoint connectorLineEnd(qreal entityLeft, qreal entityTop, const QRectF &diamondRect);

// A diamond's connector lines (its "LineSuzh" children), in child order: the
// main entity's first.
QList<lineS *> connectorLinesOf(const QGraphicsItem *diamond);
