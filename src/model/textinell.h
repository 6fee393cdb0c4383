#pragma once

#include "model/levelofdetail.h"
#include "model/sheettext.h"

// Name text inside an attribute's ellipse.
class textinell : public SheetText
{
public:
    using SheetText::SheetText;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};
