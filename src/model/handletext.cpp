#include "model/handletext.h"

void HandleText::setLabel(const QString &html)
{
    setHtml(html);
    if (isVisible())
        layOut();
}

QVariant HandleText::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemVisibleHasChanged && value.toBool())
        layOut();
    return SheetText::itemChange(change, value);
}
