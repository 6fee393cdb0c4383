#include "model/handletext.h"

#include <QHash>
#include <QPainterPath>
#include <QTextDocumentFragment>

namespace {
// Every handle with the same letter has the same outline: measured once.
QRectF laidOutRect(const QString &html)
{
    static QHash<QString, QRectF> known;
    auto found = known.constFind(html);
    if (found != known.constEnd())
        return found.value();
    QGraphicsTextItem measure;
    measure.setHtml(html);
    return known.insert(html, measure.boundingRect()).value();
}
} // namespace

void HandleText::setLabel(const QString &html)
{
    prepareGeometryChange();
    m_label = html;
    if (isVisible() || m_laidOut)
        layOutLabel();
}

QString HandleText::toPlainText() const
{
    if (m_laidOut)
        return QGraphicsTextItem::toPlainText();
    return QTextDocumentFragment::fromHtml(m_label).toPlainText();
}

QRectF HandleText::boundingRect() const
{
    return m_laidOut ? QGraphicsTextItem::boundingRect() : laidOutRect(m_label);
}

QPainterPath HandleText::shape() const
{
    if (m_laidOut)
        return QGraphicsTextItem::shape();
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

bool HandleText::contains(const QPointF &point) const
{
    return boundingRect().contains(point);
}

QVariant HandleText::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemVisibleHasChanged && value.toBool() && !m_laidOut)
        layOutLabel();
    return QGraphicsTextItem::itemChange(change, value);
}

void HandleText::layOutLabel()
{
    prepareGeometryChange();
    m_laidOut = true;
    setHtml(m_label);
}
