#pragma once

#include <QGraphicsTextItem>

// Quick handle of an entity ("A", "D", "S"), shown while the entity is hovered.
class paramsuzh : public QGraphicsTextItem
{
public:
    using QGraphicsTextItem::QGraphicsTextItem;
};
