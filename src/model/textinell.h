#pragma once

#include "model/levelofdetail.h"

#include <QGraphicsTextItem>

// Name text inside an attribute's ellipse.
class textinell : public QGraphicsTextItem
{
public:
    using QGraphicsTextItem::QGraphicsTextItem;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        if (textReadable(painter))
            QGraphicsTextItem::paint(painter, option, widget);
    }
};
