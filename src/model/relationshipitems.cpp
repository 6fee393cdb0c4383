#include "model/relationshipitems.h"

#include "model/itemdata.h"
#include "model/lines.h"
#include "model/textinbox.h"

textinbox *relationshipText(const QString &kind, const QPointF &pos, const QString &html)
{
    auto *text = new textinbox();
    setSlot(text, Slot::Kind, kind);
    text->setPos(pos);
    text->setTextWidth(120);
    text->setHtml(html);
    return text;
}

QString degreeHtml(const QString &degree)
{
    return QStringLiteral("<center><font size=4><b>") + degree +
           QStringLiteral("</b></font></center>");
}

lineS *connectorLine(QGraphicsItem *entity, int lineId, const QString &relationshipEntry)
{
    auto *line = new lineS();
    setSlot(line, Slot::Kind, Kind::RelationshipLine);
    setSlot(line, LineSlot::Id, lineId);
    const QRectF entityRect = entity->sceneBoundingRect();
    line->setLine(60, 0, entityRect.x() + 55, entityRect.y() + 45);
    appendListEntry(entity, EntitySlot::LineIds, QString::number(lineId));
    appendListEntry(entity, EntitySlot::RelationshipList, relationshipEntry);
    return line;
}
