#pragma once

#include <QPainter>
#include <QStyleOptionGraphicsItem>

// Zoomed out this far a 10-point name is a few pixels high: unreadable, and
// laying out thousands of texts is most of the time a whole-sheet view takes.
inline bool textReadable(const QPainter *painter)
{
    constexpr qreal SmallestReadableScale = 0.3;
    return QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()) >=
           SmallestReadableScale;
}
