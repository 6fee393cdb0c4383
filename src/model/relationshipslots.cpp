// Relationships: the checks before one is drawn, its creation, and the position
// protocol that keeps its lines attached.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/setsvyaz.h"
#include "model/itemdata.h"
#include "model/lines.h"
#include "model/relationshipitems.h"
#include "model/scenewalk.h"
#include "model/svyaz.h"
#include "model/textinbox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
const QString OneToOne = QStringLiteral("1:1");
const QString OneToMany = QStringLiteral("1:N");

void showMessage(QMessageBox *box, const QString &text)
{
    box->setText(text);
    box->show();
}

bool lacksKey(const QGraphicsItem *entity)
{
    return slotInt(entity, EntitySlot::KeyCount) <= 0;
}

// The diamond asks the window where an entity stands and hears the answer.
void connectPositionProtocol(MainWindow *window, svyaz *diamond)
{
    // The connection carries the asking diamond, so only it is answered.
    QObject::connect(diamond, &svyaz::sendPosSuzhSvyaz, window,
                     [window, diamond](int nom) { window->answerPosition(diamond, nom); });
    QObject::connect(window, &MainWindow::sendPosXSuzhSvyaz, diamond, &svyaz::recPosXSuzhSvyaz);
}
} // namespace

void MainWindow::addSvyaz()
{
    bool someEntityLacksKey = false;
    for (const QGraphicsItem *entity : itemsOfKind(scene, Kind::Entity))
        someEntityLacksKey = someEntityLacksKey || lacksKey(entity);
    if (someEntityLacksKey) {
        showMessage(msgBox, QCoreApplication::translate(
                                "MainWindow", "Связь невозможно установить так как у одной из "
                                              "сущностей нет первичного ключа"));
        return;
    }
    if (suzhCount <= 1) {
        showMessage(msgBox, QCoreApplication::translate(
                                "MainWindow", "Связь невозможно установить для одной сущности"));
        return;
    }

    auto *dialog = new setSvyaz();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    svyazDialog = dialog;
    connect(this, &MainWindow::sendVec, dialog, &setSvyaz::recVec);
    connect(dialog, &setSvyaz::send2Suzh, this, &MainWindow::rec2Suzh);
    emit sendVec(entityNames(scene).toVector());
    dialog->show();
    // Later name lists reach no older dialog.
    disconnect(this, &MainWindow::sendVec, dialog, &setSvyaz::recVec);
}

// An entity is never both ends: with equal names no secondary entity is found.
void MainWindow::rec2Suzh(QString aa, QString bb, QString TextSvyazi, QString TextFromUSvyaz)
{
    QGraphicsItem *main = entityByName(scene, aa);
    QGraphicsItem *secondary = aa == bb ? nullptr : entityByName(scene, bb);
    joinEntities(main, secondary, TextSvyazi, TextFromUSvyaz);
}

// A missing entity reads as one without keys.
void MainWindow::joinEntities(QGraphicsItem *main, QGraphicsItem *secondary, QString degree,
                              QString description)
{
    suzhA = main;
    suzhB = secondary;
    const int mainKeys = slotInt(main, EntitySlot::KeyCount);
    const int secondaryKeys = slotInt(secondary, EntitySlot::KeyCount);
    QString refusal;
    if (mainKeys <= 0 || secondaryKeys <= 0)
        refusal =
            QCoreApplication::translate("MainWindow", "У одной (или) обеих сущностей нет ключа");
    else if (degree == OneToOne && mainKeys != secondaryKeys)
        refusal = QCoreApplication::translate(
            "MainWindow", "У соединяемых сущностей разное количество ключевых полей");
    else if (degree == OneToOne &&
             slotText(main, EntitySlot::KeyType) != slotText(secondary, EntitySlot::KeyType))
        refusal = QCoreApplication::translate(
            "MainWindow", "Вы пытаетесь объединить ключевые атрибуты с разными типами "
                          "данных");
    if (!refusal.isEmpty()) {
        showMessage(msgBox, refusal);
        return;
    }
    addNewSvyaz(degree == OneToOne ? OneToOne : OneToMany, description);
}

void MainWindow::addNewSvyaz(QString degree, QString description)
{
    if (suzhA && suzhB)
        createRelationship(suzhA, suzhB, degree, description);
}

svyaz *MainWindow::createRelationship(QGraphicsItem *main, QGraphicsItem *secondary,
                                      const QString &degree, const QString &description)
{
    auto *diamond = new svyaz();
    newSvyaz = diamond;
    setSlot(diamond, Slot::Kind, Kind::Relationship);
    setSlot(diamond, RelationshipSlot::FirstEntity, slotInt(main, EntitySlot::Number));
    setSlot(diamond, RelationshipSlot::SecondEntity, slotInt(secondary, EntitySlot::Number));
    const int number = ++svyazCounter;
    setSlot(diamond, RelationshipSlot::Number, number);
    setSlot(diamond, RelationshipSlot::Degree, degree);
    scene->addItem(diamond);

    textinbox *degreeText = relationshipText(Kind::DegreeText, QPointF(0, -10), degreeHtml(degree));
    textinbox *descriptionText =
        relationshipText(Kind::DescriptionText, QPointF(0, 50),
                         QStringLiteral("<center>") + description + QStringLiteral("</center>"));
    setSlot(diamond, RelationshipSlot::Description, description);

    connectPositionProtocol(this, diamond);

    // A self-reference lists both lines and both entries on its one entity.
    const QString entry = QString::number(number);
    lineS *mainLine = connectorLine(main, ++lineCounter, entry + QLatin1Char('f'));
    lineS *secondaryLine = connectorLine(secondary, ++lineCounter, entry);
    setSlot(diamond, RelationshipSlot::FirstName, entityName(main));
    setSlot(diamond, RelationshipSlot::SecondName, entityName(secondary));

    mainLine->setParentItem(diamond);
    secondaryLine->setParentItem(diamond);
    degreeText->setParentItem(diamond);
    descriptionText->setParentItem(diamond);
    return diamond;
}

// A request that names no relationship reaches them all. No answer when no
// entity carries the number.
void MainWindow::recPosSuzhSvyaz(int nom)
{
    answerPosition(nullptr, nom);
}

void MainWindow::answerPosition(svyaz *asking, int nom)
{
    svyazSelected = true;
    const QGraphicsItem *entity = entityByNumber(scene, nom);
    if (!entity)
        return;
    const QRectF rect = entity->sceneBoundingRect();
    if (asking)
        asking->recPosXSuzhSvyaz(whole(rect.x()), whole(rect.y()));
    else
        emit sendPosXSuzhSvyaz(whole(rect.x()), whole(rect.y()));
}
