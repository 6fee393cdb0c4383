#pragma once

#include "model/sheettext.h"

#include <QString>

// A quick handle's letter. Most handles are never shown (only the hovered
// entity's or attribute's are): the letter is laid out the first time its
// handle shows.
class HandleText : public SheetText
{
public:
    using SheetText::SheetText;

    void setLabel(const QString &html);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
};
