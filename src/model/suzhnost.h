#pragma once

#include <QGraphicsRectItem>
#include <QObject>
#include <QPointer>

class suzhparam;

// Entity: a white rectangle with its name inside; one table of the database.
// Its children are its attributes, then its name text and the three handles.
class suzhnost : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
public:
    suzhnost();
    ~suzhnost() override;

    // The name dialog opened by the last double-click (not owned; it deletes
    // itself when closed, so the pointer clears itself).
    QPointer<suzhparam> editor;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void sendTekuzhSuzh(QGraphicsItem *item);
    void sendSuzhText(QString name);
    void sendWeakSuzh(bool weak);

public slots:
    void recNameSuzh(QString name);
    void recWeakSuzh(bool weak);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void followWithLines();
};
