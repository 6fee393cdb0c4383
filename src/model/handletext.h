#pragma once

#include <QGraphicsTextItem>
#include <QString>

// A quick handle's letter. Most handles are never shown (only the hovered
// entity's or attribute's are), and a text document costs about 15 KB and
// tens of microseconds, so the letter is laid out the first time the handle
// shows; until then it answers with the outline a laid-out letter has.
class HandleText : public QGraphicsTextItem
{
public:
    using QGraphicsTextItem::QGraphicsTextItem;

    void setLabel(const QString &html);
    // The letter, whether or not it has been laid out yet.
    QString toPlainText() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF &point) const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void layOutLabel();

    QString m_label;
    bool m_laidOut = false;
};
