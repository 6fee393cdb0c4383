#pragma once

#include "model/levelofdetail.h"
#include "model/sheettext.h"

// Text shown in an entity or a relationship: the entity name, the degree, the description.
class textinbox : public SheetText
{
public:
    using SheetText::SheetText;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        if (textReadable(painter))
            SheetText::paint(painter, option, widget);
    }
};
