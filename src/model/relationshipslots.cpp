// Relationships: the checks before one is drawn, its creation, and the position
// protocol that keeps its lines attached.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/setsvyaz.h"
#include "model/chen.h"
#include "model/diagramlayout.h"
#include "model/itemdata.h"
#include "model/lines.h"
#include "model/relationshipitems.h"
#include "model/scenewalk.h"
#include "model/sheethistory.h"
#include "model/sheettext.h"
#include "model/svyaz.h"
#include "model/textinbox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
const QString &OneToOne = Degree::OneToOne;
const QString &OneToMany = Degree::OneToMany;

// "1:1" and "M:N" are kept; any other degree reads as "1:N".
QString knownDegree(const QString &degree)
{
    return degree == OneToOne || degree == Degree::ManyToMany ? degree : OneToMany;
}

void showMessage(QMessageBox *box, const QString &text)
{
    box->setText(text);
    box->show();
}

bool lacksKey(const QGraphicsItem *entity)
{
    return slotInt(entity, EntitySlot::KeyCount) <= 0;
}

// A missing entity reads as one without keys; empty when the two may be joined.
QString relationshipRefusal(const QGraphicsItem *main, const QGraphicsItem *secondary,
                            const QString &degree)
{
    const int mainKeys = slotInt(main, EntitySlot::KeyCount);
    const int secondaryKeys = slotInt(secondary, EntitySlot::KeyCount);
    if (mainKeys <= 0 || secondaryKeys <= 0)
        return QCoreApplication::translate("MainWindow", "У одной (или) обеих сущностей нет ключа");
    if (degree == OneToOne && mainKeys != secondaryKeys)
        return QCoreApplication::translate(
            "MainWindow", "У соединяемых сущностей разное количество ключевых полей");
    if (degree == OneToOne &&
        slotText(main, EntitySlot::KeyType) != slotText(secondary, EntitySlot::KeyType))
        return QCoreApplication::translate(
            "MainWindow", "Вы пытаетесь объединить ключевые атрибуты с разными типами "
                          "данных");
    return QString();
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

    setSvyaz *dialog = openRelationshipDialog();
    connect(dialog, &setSvyaz::send2Suzh, this, &MainWindow::drawRelationship);
    // The entity whose "S" was pressed, or whose menu was opened, is the main one.
    if (const QGraphicsItem *main = currentItem; isEntity(main))
        dialog->choose(entityName(main), QString(), OneToOne, QString());
    dialog->show();
}

setSvyaz *MainWindow::openRelationshipDialog()
{
    auto *dialog = new setSvyaz();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    svyazDialog = dialog;
    connect(this, &MainWindow::sendVec, dialog, &setSvyaz::recVec);
    connect(dialog, &setSvyaz::sendParticipation, this, &MainWindow::recParticipation);
    emit sendVec(entityNames(scene).toVector());
    // Later name lists reach no older dialog.
    disconnect(this, &MainWindow::sendVec, dialog, &setSvyaz::recVec);
    return dialog;
}

// The dialog of a new relationship, filled with this one; confirming changes it.
void MainWindow::editSvyaz(QGraphicsItem *relationship)
{
    if (!isRelationship(relationship))
        return;
    setSvyaz *dialog = openRelationshipDialog();
    dialog->setWindowTitle(QCoreApplication::translate("MainWindow", "Изменение связи"));
    dialog->choose(
        entityName(entityByNumber(scene, slotInt(relationship, RelationshipSlot::FirstEntity))),
        entityName(entityByNumber(scene, slotInt(relationship, RelationshipSlot::SecondEntity))),
        slotText(relationship, RelationshipSlot::Degree),
        slotText(relationship, RelationshipSlot::Description));
    dialog->chooseParticipation(slotText(relationship, RelationshipSlot::MainParticipation),
                                slotText(relationship, RelationshipSlot::SecondaryParticipation));
    const ItemRef edited = relationship;
    connect(dialog, &setSvyaz::send2Suzh, this,
            [this, edited](const QString &mainName, const QString &secondaryName,
                           const QString &degree, const QString &description) {
                recEditedSvyaz(edited, mainName, secondaryName, degree, description);
            });
    dialog->show();
}

void MainWindow::editCurrentSvyaz()
{
    editSvyaz(currentItem);
}

// The same lookups and checks as a new relationship's answer.
void MainWindow::recEditedSvyaz(QGraphicsItem *relationship, const QString &mainName,
                                const QString &secondaryName, const QString &degree,
                                const QString &description)
{
    if (!relationship)
        return;
    QGraphicsItem *main = entityByName(scene, mainName);
    QGraphicsItem *secondary =
        mainName == secondaryName ? nullptr : entityByName(scene, secondaryName);
    const QString mainParticipation = nextMainParticipation;
    const QString secondaryParticipation = nextSecondaryParticipation;
    nextMainParticipation.clear();
    nextSecondaryParticipation.clear();
    QString refusal = relationshipRefusal(main, secondary, degree);
    // Its attributes would have no table to go to.
    if (refusal.isEmpty() && degree != Degree::ManyToMany && !attributesOf(relationship).isEmpty())
        refusal = QCoreApplication::translate(
            "MainWindow", "У связи есть атрибуты: степень M:N можно изменить, только "
                          "удалив их");
    if (!refusal.isEmpty()) {
        showMessage(msgBox, refusal);
        return;
    }
    QGraphicsItem *changed =
        changeRelationship(relationship, main, secondary, knownDegree(degree), description);
    if (auto *diamond = dynamic_cast<svyaz *>(changed)) {
        setParticipation(diamond, mainParticipation, secondaryParticipation);
        diamond->refreshChenLook();
    }
}

// Degree and description change in place. Other ends make it another
// relationship, standing where this one stood: a foreign key read from the
// database joined the old ends and goes with it.
QGraphicsItem *MainWindow::changeRelationship(QGraphicsItem *relationship, QGraphicsItem *main,
                                              QGraphicsItem *secondary, const QString &degree,
                                              const QString &description)
{
    QList<QGraphicsItem *> touched{relationship, main, secondary};
    for (const int end : {slotInt(relationship, RelationshipSlot::FirstEntity),
                          slotInt(relationship, RelationshipSlot::SecondEntity)})
        touched += entitiesWithNumber(scene, end);
    QGraphicsItem *changed = nullptr;
    SheetHistory::record(
        scene, tr("изменение связи «%1» — «%2»").arg(entityName(main), entityName(secondary)),
        touched,
        [&] { changed = rebuildRelationship(relationship, main, secondary, degree, description); });
    return changed;
}

QGraphicsItem *MainWindow::rebuildRelationship(QGraphicsItem *relationship, QGraphicsItem *main,
                                               QGraphicsItem *secondary, const QString &degree,
                                               const QString &description)
{
    const bool sameEnds =
        slotInt(relationship, RelationshipSlot::FirstEntity) == slotInt(main, EntitySlot::Number) &&
        slotInt(relationship, RelationshipSlot::SecondEntity) ==
            slotInt(secondary, EntitySlot::Number);
    if (sameEnds) {
        setSlot(relationship, RelationshipSlot::Degree, degree);
        setHtmlOf(keptChildText(relationship, Kind::DegreeText), degreeHtml(degree));
        setSlot(relationship, RelationshipSlot::Description, description);
        setHtmlOf(keptChildText(relationship, Kind::DescriptionText),
                  QStringLiteral("<center>") + description + QStringLiteral("</center>"));
        return relationship;
    }
    const QPointF place = relationship->pos();
    deleteItems({relationship});
    svyaz *replacement = createRelationship(main, secondary, degree, description);
    replacement->setPos(place);
    return replacement;
}

// An entity is never both ends: with equal names no secondary entity is found.
void MainWindow::rec2Suzh(QString aa, QString bb, QString TextSvyazi, QString TextFromUSvyaz)
{
    QGraphicsItem *main = entityByName(scene, aa);
    QGraphicsItem *secondary = aa == bb ? nullptr : entityByName(scene, bb);
    const QString mainParticipation = nextMainParticipation;
    const QString secondaryParticipation = nextSecondaryParticipation;
    nextMainParticipation.clear();
    nextSecondaryParticipation.clear();
    if (svyaz *drawn = joinEntities(main, secondary, TextSvyazi, TextFromUSvyaz)) {
        setParticipation(drawn, mainParticipation, secondaryParticipation);
        drawn->refreshChenLook();
    }
}

void MainWindow::recParticipation(QString main, QString secondary)
{
    nextMainParticipation = main;
    nextSecondaryParticipation = secondary;
}

// The dialog's answer: a relationship the user draws is placed where it can be
// read, between its entities; readers of files and databases place theirs as
// the sheet always did, and "Упорядочить диаграмму" lays those out.
void MainWindow::drawRelationship(QString aa, QString bb, QString TextSvyazi,
                                  QString TextFromUSvyaz)
{
    const QPointer<svyaz> before = newSvyaz;
    SheetHistory::record(scene, tr("добавление связи «%1» — «%2»").arg(aa, bb),
                         {entityByName(scene, aa), entityByName(scene, bb)}, [&] {
                             rec2Suzh(aa, bb, TextSvyazi, TextFromUSvyaz);
                             if (newSvyaz && newSvyaz != before)
                                 placeBetweenEntities(newSvyaz, suzhA, suzhB);
                         });
}

// A missing entity reads as one without keys.
svyaz *MainWindow::joinEntities(QGraphicsItem *main, QGraphicsItem *secondary, QString degree,
                                QString description)
{
    suzhA = main;
    suzhB = secondary;
    const QString refusal = relationshipRefusal(main, secondary, degree);
    if (!refusal.isEmpty()) {
        showMessage(msgBox, refusal);
        return nullptr;
    }
    const QPointer<svyaz> before = newSvyaz;
    addNewSvyaz(knownDegree(degree), description);
    return newSvyaz != before ? newSvyaz.data() : nullptr;
}

void MainWindow::addNewSvyaz(QString degree, QString description)
{
    if (suzhA && suzhB)
        createRelationship(suzhA, suzhB, degree, description);
}

svyaz *MainWindow::createRelationship(QGraphicsItem *main, QGraphicsItem *secondary,
                                      const QString &degree, const QString &description)
{
    svyaz *diamond = nullptr;
    SheetHistory::record(
        scene, tr("добавление связи «%1» — «%2»").arg(entityName(main), entityName(secondary)),
        {main, secondary},
        [&] { diamond = buildRelationship(main, secondary, degree, description); });
    return diamond;
}

svyaz *MainWindow::buildRelationship(QGraphicsItem *main, QGraphicsItem *secondary,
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
    connect(diamond, &svyaz::sendTekuzhSvyaz, this, &MainWindow::reciveTekuzhSuzh);
    diamond->refreshChenLook();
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
