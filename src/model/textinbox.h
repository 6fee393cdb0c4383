#pragma once

#include "model/levelofdetail.h"

#include <QGraphicsTextItem>

// Text shown in an entity or a relationship: the entity name, the degree, the description.
class textinbox : public QGraphicsTextItem
{
public:
    using QGraphicsTextItem::QGraphicsTextItem;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        if (textReadable(painter))
            QGraphicsTextItem::paint(painter, option, widget);
    }
};
