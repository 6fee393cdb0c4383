#pragma once

#include <QGraphicsEllipseItem>
#include <QObject>
#include <QPointer>

class atrparam;

// Attribute: one column of its entity's table, a white ellipse attached to the
// entity. Children: its line to the entity, its name text, its delete handle.
class atribut : public QObject, public QGraphicsEllipseItem
{
    Q_OBJECT
public:
    atribut();

    // The attribute dialog opened last for this attribute (not owned; it
    // deletes itself when closed, so the pointer clears itself).
    QPointer<atrparam> editor;
    // Far end of the line to the entity, in the attribute's own coordinates.
    qint32 lineEndX = 0;
    qint32 lineEndY = 0;

signals:
    void sendAtrText(QString marker, QString name, QString type, int length);
    void sendTekuzhAtr(QGraphicsItem *item);

public slots:
    void recTip(QString aa, QString bb, int KolSimv, QString nameAtr, bool st);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
};
