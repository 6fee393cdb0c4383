#pragma once

#include <QGraphicsItem>
#include <QList>
#include <QObject>
#include <QPointer>

// A reference to a diagram item that reads as null once the item is deleted.
// Entities, attributes and relationship diamonds are QObjects, so a QPointer
// watches them; the raw pointer is handed out only while the watch holds.
class ItemRef
{
public:
    ItemRef() = default;
    ItemRef(QGraphicsItem *item) { *this = item; } // NOLINT: used like a pointer

    ItemRef &operator=(QGraphicsItem *item)
    {
        m_item = item;
        m_guard = dynamic_cast<QObject *>(item);
        return *this;
    }

    QGraphicsItem *get() const { return m_guard ? m_item : nullptr; }
    operator QGraphicsItem *() const { return get(); } // NOLINT: used like a pointer
    QGraphicsItem *operator->() const { return get(); }

private:
    QGraphicsItem *m_item = nullptr;
    QPointer<QObject> m_guard;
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
