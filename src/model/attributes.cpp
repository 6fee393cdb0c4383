// An attribute's place around its entity and the texts its columns are written with.
#include "model/attributes.h"

#include "model/atribut.h"
#include "model/chen.h"
#include "model/itemdata.h"
#include "model/itemstyle.h"
#include "model/lines.h"
#include "model/paramatr.h"
#include "model/scenewalk.h"
#include "model/sheettext.h"
#include "model/textinell.h"

#include <QtMath>

#include <algorithm>

namespace {
// Attributes stand on a circle of radius 200 around the entity's origin,
// 0.75 radian apart, starting straight above it.
QPointF placementOffset(int attributeIndex)
{
    return QPointF(-200 * qSin(0.75 * attributeIndex), -200 * qCos(0.75 * attributeIndex));
}

// A diamond's centre lies at (60, 0) of its own coordinates, an entity's at
// (30, 10): an attribute of a diamond stands as far from its centre.
QPointF ownerCentreShift(const QGraphicsItem *owner)
{
    return isRelationship(owner) ? QPointF(30, -10) : QPointF();
}
} // namespace

QPointF attributeLineTarget(const QGraphicsItem *owner)
{
    return isRelationship(owner) ? QPointF(60, 0) : QPointF(30, 0);
}

void attachAttribute(QGraphicsItem *entity, atribut *attribute, textinell *nameText,
                     const QString &nameHtml)
{
    const int index = slotInt(entity, attributeCountSlot(entity));
    attribute->setPos(attribute->pos() + placementOffset(index) + ownerCentreShift(entity));

    setSlot(nameText, Slot::Kind, Kind::AttributeText);
    nameText->setPos(-30, 0);
    nameText->setTextWidth(120);
    nameText->setFont(nameFont());
    // Width and font first: each of them lays the text out again.
    nameText->setHtml(nameHtml);
    nameText->setParentItem(attribute);

    auto *line = new lineS();
    setSlot(line, Slot::Kind, Kind::AttributeLine);
    const QPointF target = attributeLineTarget(entity);
    const double endX = target.x() - attribute->x();
    const double endY = target.y() - attribute->y();
    setSlot(line, LineSlot::EndX, endX);
    setSlot(line, LineSlot::EndY, endY);
    line->setLine(30, 15, qRound(endX), qRound(endY));
    line->setParentItem(attribute);

    auto *handle = new paramatr();
    styleHandle(handle, Kind::DeleteAttributeHandle, QStringLiteral("D"), QPointF(20, -30));
    handle->setParentItem(attribute);

    attribute->setParentItem(entity);
    setSlot(entity, attributeCountSlot(entity), index + 1);
}

QString sizedType(const QString &type, const QString &length)
{
    if (!isCharacterType(type))
        return type;
    if (length == QLatin1String("-1"))
        return maxLengthType(type);
    return type + QLatin1Char('(') + length + QLatin1Char(')');
}

QString columnDefinition(const QString &name, const QString &sizedType)
{
    return name + QLatin1Char(' ') + sizedType;
}

QString fkColumnDefinition(const QString &name, const QString &sizedType)
{
    return name + QStringLiteral("_FK ") + sizedType;
}

QString attributeNameHtml(const QString &name)
{
    return QStringLiteral("<center>") + name.toHtmlEscaped() + QStringLiteral("</center>");
}

void setAttributeNameHtml(QGraphicsItem *attribute, const QString &name)
{
    setHtmlOf(attributeNameText(attribute), attributeNameHtml(name));
}

// A weak entity's keys are a partial key: its name text draws a dashed line
// under the name itself (textinell), which rich text cannot.
void underlineAttributeName(QGraphicsItem *attribute)
{
    QGraphicsItem *text = keptChildText(attribute, Kind::AttributeText);
    if (!text)
        return;
    if (isPartialKey(attribute)) {
        setHtmlOf(text, attributeNameHtml(plainTextOf(text)));
        text->update();
        return;
    }
    setHtmlOf(text, QStringLiteral("<center><u>") + plainTextOf(text).toHtmlEscaped() +
                        QStringLiteral("</u></center>"));
}

bool isUnansweredRecord(const QGraphicsItem *attribute)
{
    return slotText(attribute, AttributeSlot::Name).isEmpty() &&
           slotText(attribute, AttributeSlot::Type).isEmpty();
}

void renameForeignKeyColumn(QGraphicsItem *attribute, const QString &oldName,
                            const QString &newName)
{
    QGraphicsItem *entity = attribute->parentItem();
    if (!entity || !attribute->scene() || oldName.isEmpty() || oldName == newName)
        return;
    for (QGraphicsItem *relationship : relationshipsOfEntity(attribute->scene(), entity, false)) {
        QStringList columns =
            slotText(relationship, RelationshipSlot::ImportedFkColumn).split(QLatin1Char(','));
        if (!columns.contains(oldName))
            continue;
        std::replace(columns.begin(), columns.end(), oldName, newName);
        setSlot(relationship, RelationshipSlot::ImportedFkColumn, columns.join(QLatin1Char(',')));
    }
}
