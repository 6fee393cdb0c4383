#pragma once

#include "model/keys.h"

#include <QGraphicsItem>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <typeinfo>

// Typed access to item data slots. A slot never written reads as 0 or "".

inline QString slotText(const QGraphicsItem *item, int slot)
{
    return item ? item->data(slot).toString() : QString();
}
inline int slotInt(const QGraphicsItem *item, int slot)
{
    return item ? item->data(slot).toInt() : 0;
}
// Which slot numbers were ever written on items of a class (two words of
// bits, slots 0 to 127), so that what an item carries can be read without
// trying every number (see SheetHistory).
quint64 *writtenSlotBitsOf(const std::type_info &itemClass);
inline void setSlot(QGraphicsItem *item, int slot, const QVariant &value)
{
    if (slot >= 0 && slot < 128)
        writtenSlotBitsOf(typeid(*item))[slot >> 6] |= quint64(1) << (slot & 63);
    item->setData(slot, value);
}

inline QString kindOf(const QGraphicsItem *item)
{
    return slotText(item, Slot::Kind);
}
inline bool isKind(const QGraphicsItem *item, const QString &kind)
{
    return kindOf(item) == kind;
}
inline bool isEntity(const QGraphicsItem *item)
{
    return isKind(item, Kind::Entity);
}
inline bool isAttribute(const QGraphicsItem *item)
{
    return isKind(item, Kind::Attribute);
}
inline bool isRelationship(const QGraphicsItem *item)
{
    return isKind(item, Kind::Relationship);
}

// List slots hold entries each followed by ";": "1f;2;" -> {"1f", "2"}.
QStringList listEntries(const QGraphicsItem *item, int slot);
void appendListEntry(QGraphicsItem *item, int slot, const QString &entry);
// Removes every entry equal to one of `entries`, keeping the order of the rest.
void removeListEntries(QGraphicsItem *item, int slot, const QStringList &entries);

// Adds `delta` to an integer slot (entity counts).
void addToSlot(QGraphicsItem *item, int slot, int delta);

// Name texts, degrees and descriptions handed out by these lookups are ready to
// be read as text items (see SheetText); entityName, keptChildText, plainTextOf
// and setHtmlOf leave a text that was never shown without its document.

// Entity children: attributes first, then the name text at index AttributeCount.
QGraphicsItem *entityNameText(const QGraphicsItem *entity);
QString entityName(const QGraphicsItem *entity);
// The name text's HTML for an entity's name: escaped, so that its plain text,
// which entityName reads back, is the name exactly as given. A new entity
// centres the name; a rename puts it in a centred paragraph.
QString entityNameHtml(const QString &name);
QString renamedEntityNameHtml(const QString &name);
QList<QGraphicsItem *> attributesOf(const QGraphicsItem *entity);
QList<QGraphicsItem *> childrenOfKind(const QGraphicsItem *parent, const QString &kind);
// The first child text of that kind, as it is.
QGraphicsItem *keptChildText(const QGraphicsItem *parent, const QString &kind);

// Attribute children: line, name text, delete handle.
QGraphicsItem *attributeLine(const QGraphicsItem *attribute);
QGraphicsItem *attributeNameText(const QGraphicsItem *attribute);

// Shows or hides the hover handles of an item.
void setHandlesVisible(const QGraphicsItem *parent, const QStringList &handleKinds, bool visible);

// Integer part of a coordinate, truncated toward zero as the line geometry needs.
inline int whole(qreal value)
{
    return static_cast<int>(value);
}
