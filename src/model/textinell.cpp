/*
 * Draws an attribute's name where textReadable allows it and, for a partial key, a dashed line
 * under the name.
 */
#include "model/textinell.h"

#include "model/chen.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

void textinell::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (!textReadable(painter))
        return;
    SheetText::paint(painter, option, widget);
    if (!isPartialKey(parentItem()))
        return;
    // A partial key: the name dashed underneath, centred as the name is.
    const QFontMetricsF metrics(font());
    const qreal width = metrics.horizontalAdvance(toPlainText());
    const qreal margin = document()->documentMargin();
    // With a text width of 80 and a name 50 wide the line runs from 40 - 25 = 15 to 40 + 25 = 65.
    const qreal centre = textWidth() / 2;
    const qreal y = margin + metrics.ascent() + metrics.underlinePos() + 1;
    QPen dashed(Qt::black, 1, Qt::DashLine);
    painter->save();
    painter->setPen(dashed);
    painter->drawLine(QPointF(centre - width / 2, y), QPointF(centre + width / 2, y));
    painter->restore();
}
