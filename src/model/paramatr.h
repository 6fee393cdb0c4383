#pragma once

#include <QGraphicsTextItem>

// Delete handle of an attribute, shown while the attribute is hovered.
class paramatr : public QGraphicsTextItem
{
public:
    using QGraphicsTextItem::QGraphicsTextItem;
};
