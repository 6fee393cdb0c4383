#include "model/itemdata.h"

#include <array>
#include <typeindex>
#include <unordered_map>

#include "model/sheettext.h"

#include <QGraphicsTextItem>

QStringList listEntries(const QGraphicsItem *item, int slot)
{
    QStringList parts = slotText(item, slot).split(QLatin1Char(';'));
    parts.removeLast(); // the empty text after the final ";"
    return parts;
}

void appendListEntry(QGraphicsItem *item, int slot, const QString &entry)
{
    setSlot(item, slot, slotText(item, slot) + entry + QLatin1Char(';'));
}

void removeListEntries(QGraphicsItem *item, int slot, const QStringList &entries)
{
    QString kept;
    for (const QString &entry : listEntries(item, slot)) {
        if (!entries.contains(entry))
            kept += entry + QLatin1Char(';');
    }
    setSlot(item, slot, kept);
}

void addToSlot(QGraphicsItem *item, int slot, int delta)
{
    setSlot(item, slot, slotInt(item, slot) + delta);
}

namespace {
QGraphicsItem *keptEntityNameText(const QGraphicsItem *entity)
{
    if (!entity)
        return nullptr;
    const QList<QGraphicsItem *> children = entity->childItems();
    const int index = slotInt(entity, EntitySlot::AttributeCount);
    if (index >= 0 && index < children.size() && isKind(children.at(index), Kind::EntityText))
        return children.at(index);
    // The count is kept exact; the tag search only guards against a broken diagram.
    return keptChildText(entity, Kind::EntityText);
}

bool isTextKind(const QString &kind)
{
    return kind == Kind::EntityText || kind == Kind::AttributeText || kind == Kind::DegreeText ||
           kind == Kind::DescriptionText;
}
} // namespace

QGraphicsItem *entityNameText(const QGraphicsItem *entity)
{
    return readyToRead(keptEntityNameText(entity));
}

QString entityName(const QGraphicsItem *entity)
{
    return plainTextOf(keptEntityNameText(entity));
}

QString entityNameHtml(const QString &name)
{
    return QStringLiteral("<center>") + name.toHtmlEscaped() + QStringLiteral("</center>");
}

QString renamedEntityNameHtml(const QString &name)
{
    return QStringLiteral("<p align = center>") + name.toHtmlEscaped() + QStringLiteral("</p>");
}

QList<QGraphicsItem *> childrenOfKind(const QGraphicsItem *parent, const QString &kind)
{
    QList<QGraphicsItem *> found;
    if (!parent)
        return found;
    const bool texts = isTextKind(kind);
    for (QGraphicsItem *child : parent->childItems()) {
        if (isKind(child, kind))
            found.append(texts ? readyToRead(child) : child);
    }
    return found;
}

QGraphicsItem *keptChildText(const QGraphicsItem *parent, const QString &kind)
{
    if (!parent)
        return nullptr;
    for (QGraphicsItem *child : parent->childItems()) {
        if (isKind(child, kind))
            return child;
    }
    return nullptr;
}

QList<QGraphicsItem *> attributesOf(const QGraphicsItem *entity)
{
    return childrenOfKind(entity, Kind::Attribute);
}

QGraphicsItem *attributeLine(const QGraphicsItem *attribute)
{
    const QList<QGraphicsItem *> lines = childrenOfKind(attribute, Kind::AttributeLine);
    return lines.isEmpty() ? nullptr : lines.first();
}

QGraphicsItem *attributeNameText(const QGraphicsItem *attribute)
{
    const QList<QGraphicsItem *> texts = childrenOfKind(attribute, Kind::AttributeText);
    return texts.isEmpty() ? nullptr : texts.first();
}

void setHandlesVisible(const QGraphicsItem *parent, const QStringList &handleKinds, bool visible)
{
    for (QGraphicsItem *child : parent->childItems()) {
        if (handleKinds.contains(kindOf(child)))
            child->setVisible(visible);
    }
}

// The class asked last answers without a lookup: slots are mostly written many
// times in a row on items of one class.
quint64 *writtenSlotBitsOf(const std::type_info &itemClass)
{
    static std::unordered_map<std::type_index, std::array<quint64, 2>> bits;
    static const std::type_info *lastClass = nullptr;
    static quint64 *lastBits = nullptr;
    if (lastClass != &itemClass) {
        lastBits = bits[std::type_index(itemClass)].data();
        lastClass = &itemClass;
    }
    return lastBits;
}
