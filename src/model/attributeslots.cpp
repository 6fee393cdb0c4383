// Attaching attributes to entities: from the dialog (addAtr) and from four
// texts (setAtr, used by the schema reader and the import).
#include "app/mainwindow.h"
#include "dialogs/atrparam.h"
#include "model/atribut.h"
#include "model/attributes.h"
#include "model/chen.h"
#include "model/itemdata.h"
#include "model/sheethistory.h"
#include "model/textinell.h"

void MainWindow::SetAtrBut_clicked()
{
    addAtr();
}

// A placeholder "Atribut" joins the current entity at once; the dialog's
// answer defines it (or removes it, for an empty name, as cancelling does).
void MainWindow::addAtr()
{
    QGraphicsItem *entity = currentItem;
    if (!carriesAttributes(entity))
        return;
    auto *attribute = new atribut();
    newAtr = attribute;
    connect(attribute, &atribut::sendTekuzhAtr, this, &MainWindow::reciveTekuzhSuzh);
    // The dialog's answer joins this step: adding an attribute is one step.
    SheetHistory::record(
        sheet(), tr("добавление атрибута"), {entity},
        [&] {
            newAtrText = new textinell();
            attachAttribute(entity, attribute, newAtrText,
                            attributeNameHtml(QStringLiteral("Atribut")));
        },
        attribute);
    attribute->newAddingEditor()->show();
}

// Key accounting and the hover connection are left to the caller.
void MainWindow::setAtr(QGraphicsItem *entity, atribut *attribute, QString name, QString marker,
                        QString type, QString length)
{
    // Entities and "M:N" diamonds: `entity` is the attribute's owner.
    setSlot(attribute, AttributeSlot::Type, type);
    setSlot(attribute, AttributeSlot::KeyMarker, marker);
    setSlot(attribute, AttributeSlot::Name, name);
    const QString columnType = sizedType(type, length);
    setSlot(attribute, AttributeSlot::ColumnDef, columnDefinition(name, columnType));
    setSlot(attribute, AttributeSlot::FkColumnDef, fkColumnDefinition(name, columnType));
    if (isCharacterType(type))
        setSlot(attribute, AttributeSlot::Length, length);
    newAtrText = new textinell();
    attachAttribute(entity, attribute, newAtrText, attributeNameHtml(name));
}

atribut *MainWindow::createAttribute(QGraphicsItem *entity, const QString &name,
                                     const QString &marker, const QString &type,
                                     const QString &length)
{
    auto *attribute = new atribut();
    connect(attribute, &atribut::sendTekuzhAtr, this, &MainWindow::reciveTekuzhSuzh);
    setAtr(entity, attribute, name, marker, type, length);
    if (isKeyMarker(marker)) {
        if (isEntity(entity))
            addToSlot(entity, EntitySlot::KeyCount, 1);
        underlineAttributeName(attribute);
    }
    return attribute;
}
