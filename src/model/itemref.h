#pragma once

#include <QGraphicsItem>
#include <QList>
#include <QObject>
#include <QPointer>

// A reference to a diagram item that reads as null once the item is deleted,
// and while it is off the sheet once it stood there (deleted items stay alive
// off the sheet while undo may bring them back). Entities, attributes and
// relationship diamonds are QObjects, so a QPointer watches them; the raw
// pointer is handed out only while the watch holds.
class ItemRef
{
public:
    ItemRef() = default;
    ItemRef(QGraphicsItem *item) { *this = item; } // NOLINT: used like a pointer

    ItemRef &operator=(QGraphicsItem *item)
    {
        m_item = item;
        m_guard = dynamic_cast<QObject *>(item);
        m_seenOnSheet = item && item->scene();
        return *this;
    }

    QGraphicsItem *get() const
    {
        if (!m_guard)
            return nullptr;
        if (m_item->scene()) {
            m_seenOnSheet = true;
            return m_item;
        }
        return m_seenOnSheet ? nullptr : m_item;
    }
    operator QGraphicsItem *() const { return get(); } // NOLINT: used like a pointer
    QGraphicsItem *operator->() const { return get(); }

private:
    QGraphicsItem *m_item = nullptr;
    QPointer<QObject> m_guard;
    mutable bool m_seenOnSheet = false;
};

// The items of `items` not deleted since, in their order.
inline QList<QGraphicsItem *> aliveItems(const QList<ItemRef> &items)
{
    QList<QGraphicsItem *> found;
    for (const ItemRef &item : items) {
        if (item)
            found.append(item);
    }
    return found;
}
