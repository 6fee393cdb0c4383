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
    ~atribut() override;

    // A fresh dialog for this attribute, modal and not yet shown, titled for
    // adding or for changing it; it answers through recTip and deletes itself
    // when closed. A placeholder whose adding dialog closes unanswered goes.
    atrparam *newEditor();
    atrparam *newAddingEditor();

    // As Qt's ellipse answers it; see the definition for why it is kept here.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // A computed column is a derived attribute, drawn with a dashed outline;
    // `signs` ("NN UQ ID") stand under the name.
    void showProperties(bool computed, const QString &signs);
    QString signs() const { return m_signs; }

    // The attribute dialog opened last for this attribute (not owned; it
    // deletes itself when closed, so the pointer clears itself).
    QPointer<atrparam> editor;
    // Far end of the line to the entity, in the attribute's own coordinates.
    qint32 lineEndX = 0;
    qint32 lineEndY = 0;
    // Until the dialog that adds the attribute is answered, it is a
    // placeholder that nothing but the sheet knows of.
    bool placeholder = false;

signals:
    void sendAtrText(QString marker, QString name, QString type, int length);
    void sendTekuzhAtr(QGraphicsItem *item);

public slots:
    // The dialog's answer: type, key marker, length, name, whether it was a key.
    // An empty name removes the attribute.
    void recTip(QString aa, QString bb, int KolSimv, QString nameAtr, bool st);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    atrparam *newEditor(const QString &title);
    void dropUnanswered();
    void removeFromEntity();
    void confirmKey(const QString &marker, const QString &type, int length, bool wasKey);
    void confirmNonKey(const QString &type, int length, bool wasKey);
    void pointLineAtEntity(const QPointF &attributePos);

    QString m_signs;
};
