#pragma once

#include <QGraphicsTextItem>

// Text shown in an entity or a relationship: the entity name, the degree, the description.
class textinbox : public QGraphicsTextItem
{
public:
    using QGraphicsTextItem::QGraphicsTextItem;
};
