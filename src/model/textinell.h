#pragma once

#include <QGraphicsTextItem>

// Name text inside an attribute's ellipse.
class textinell : public QGraphicsTextItem
{
public:
    using QGraphicsTextItem::QGraphicsTextItem;
};
