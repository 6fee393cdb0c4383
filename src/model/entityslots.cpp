// Creating entities: the three "Добавить сущность" commands and createEntity
// with setSuzh, which the schema reader and the import use as well.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "model/itemdata.h"
#include "model/itemstyle.h"
#include "model/paramsuzh.h"
#include "model/sheethistory.h"
#include "model/suzhnost.h"
#include "model/textinbox.h"

void MainWindow::on_action_triggered()
{
    addNewEntity();
}

void MainWindow::SetSuzhBut_clicked()
{
    addNewEntity();
}

void MainWindow::addSuzh()
{
    addNewEntity();
}

// The number always comes from the counter; the name and place reuse the
// number of the entity deleted last, once.
void MainWindow::addNewEntity()
{
    int shownNumber = suzhCount + 1;
    if (freeSuzhNumber != -1)
        shownNumber = freeSuzhNumber;
    const QString name = tr("Сущность") + QString::number(shownNumber);
    SheetHistory::record(scene, tr("добавление сущности «%1»").arg(name), {}, [&] {
        freeSuzhNumber = -1;
        createEntity(name, shownNumber);
    });
}

suzhnost *MainWindow::createEntity(const QString &name, int place)
{
    auto *entity = new suzhnost();
    ++suzhCount;
    setSlot(entity, EntitySlot::Number, suzhCount);
    entity->setPos((place - 1) * 300, 100);
    setSuzh(entity, name);
    return entity;
}

void MainWindow::setSuzh(suzhnost *entity, QString name)
{
    connect(entity, &suzhnost::sendTekuzhSuzh, this, &MainWindow::reciveTekuzhSuzh);

    auto *nameText = new textinbox(entity);
    setSlot(nameText, Slot::Kind, Kind::EntityText);
    nameText->setPos(-30, 0);
    nameText->setTextWidth(120);
    nameText->setFont(nameFont());
    nameText->setHtml(entityNameHtml(name));

    styleHandle(new paramsuzh(entity), Kind::AddAttributeHandle, QStringLiteral("A"),
                QPointF(-25, -30));
    styleHandle(new paramsuzh(entity), Kind::DeleteEntityHandle, QStringLiteral("D"),
                QPointF(75, -30));
    styleHandle(new paramsuzh(entity), Kind::RelationshipHandle, QStringLiteral("S"),
                QPointF(25, -30));

    currentItem = entity;
    scene->addItem(entity);
}
