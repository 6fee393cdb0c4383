// Attaching attributes to entities: from the dialog (addAtr) and from four
// texts (setAtr, used by the schema reader and the import).
#include "app/mainwindow.h"
#include "model/atribut.h"
#include "model/attributes.h"
#include "model/itemdata.h"
#include "model/itemstyle.h"
#include "model/lines.h"
#include "model/paramatr.h"
#include "model/textinell.h"

#include <QtMath>

namespace {
// Attributes stand on a circle of radius 200 around the entity's origin,
// 0.75 radian apart, starting straight above it.
QPointF placementOffset(int attributeIndex)
{
    return QPointF(-200 * qSin(0.75 * attributeIndex), -200 * qCos(0.75 * attributeIndex));
}
} // namespace

// Gives a fresh attribute its place, line, name text and delete handle, and
// attaches it to the entity.
void attachAttribute(QGraphicsItem *entity, atribut *attribute, textinell *nameText)
{
    const int index = slotInt(entity, EntitySlot::AttributeCount);
    attribute->setPos(attribute->pos() + placementOffset(index));

    setSlot(nameText, Slot::Kind, Kind::AttributeText);
    nameText->setPos(-30, 0);
    nameText->setTextWidth(120);
    nameText->setFont(nameFont());
    nameText->setParentItem(attribute);

    auto *line = new lineS();
    setSlot(line, Slot::Kind, Kind::AttributeLine);
    const double endX = 30 - attribute->x();
    const double endY = -attribute->y();
    setSlot(line, LineSlot::EndX, endX);
    setSlot(line, LineSlot::EndY, endY);
    line->setLine(30, 15, qRound(endX), qRound(endY));
    line->setParentItem(attribute);

    auto *handle = new paramatr();
    styleHandle(handle, Kind::DeleteAttributeHandle, QStringLiteral("D"), QPointF(20, -30));
    handle->setParentItem(attribute);

    attribute->setParentItem(entity);
    setSlot(entity, EntitySlot::AttributeCount, index + 1);
}

void MainWindow::SetAtrBut_clicked()
{
    addAtr();
}

void MainWindow::addAtr() {}

void MainWindow::setAtr(QGraphicsItem *entity, atribut *attribute, QString name, QString marker,
                        QString type, QString length)
{
    setSlot(attribute, AttributeSlot::Type, type);
    setSlot(attribute, AttributeSlot::KeyMarker, marker);
    setSlot(attribute, AttributeSlot::Name, name);
    if (isCharacterType(type)) {
        const QString size = length == QLatin1String("-1")
                                 ? QStringLiteral("(max)")
                                 : QLatin1Char('(') + length + QLatin1Char(')');
        setSlot(attribute, AttributeSlot::ColumnDef, name + QLatin1Char(' ') + type + size);
        setSlot(attribute, AttributeSlot::FkColumnDef, name + QStringLiteral("_FK ") + type + size);
        setSlot(attribute, AttributeSlot::Length, length);
    } else {
        setSlot(attribute, AttributeSlot::ColumnDef, name + QLatin1Char(' ') + type);
        setSlot(attribute, AttributeSlot::FkColumnDef, name + QStringLiteral("_FK ") + type);
    }
    newAtrText = new textinell();
    newAtrText->setHtml(QStringLiteral("<center>") + name + QStringLiteral("</center>"));
    attachAttribute(entity, attribute, newAtrText);
}

void setAttributeNameHtml(QGraphicsItem *attribute, const QString &name)
{
    if (auto *text = dynamic_cast<QGraphicsTextItem *>(attributeNameText(attribute)))
        text->setHtml(QStringLiteral("<center>") + name + QStringLiteral("</center>"));
}

void underlineAttributeName(QGraphicsItem *attribute)
{
    if (auto *text = dynamic_cast<QGraphicsTextItem *>(attributeNameText(attribute)))
        text->setHtml(QStringLiteral("<center><u>") + text->toPlainText() +
                      QStringLiteral("</u></center>"));
}
