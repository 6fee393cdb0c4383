#include "drawdriver.h"

#include "app/mainwindow.h"
#include "dialogs/atrparam.h"
#include "dialogs/setsvyaz.h"
#include "dialogs/suzhparam.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace DrawDriver {

using UiDriver::field;

namespace {
QGraphicsView *viewOf(MainWindow &window)
{
    return window.ui->graphicsView;
}

// A point of the item's own shape: an entity's free corner, the part of an
// attribute's ellipse above its name text, or a diamond's below its degree.
QPointF pointOn(const QGraphicsItem *item)
{
    if (isRelationship(item))
        return item->mapToScene(60, 25);
    return isAttribute(item) ? item->mapToScene(0, -10) : UiDriver::freePointOf(item);
}

QAction *entryNamed(const QMenu *menu, const QString &text)
{
    QAction *found = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            found = action;
    }
    return found;
}

void clickButton(QWidget *dialog, const char *objectName)
{
    QTest::mouseClick(field<QPushButton>(dialog, objectName), Qt::LeftButton);
    UiDriver::releaseClosedWindows();
}
} // namespace

suzhnost *addEntity(MainWindow &window)
{
    window.ui->action->trigger();
    return dynamic_cast<suzhnost *>(window.currentItem.get());
}

bool nameEntity(MainWindow &window, suzhnost *entity, const QString &name)
{
    UiDriver::doubleClick(viewOf(window), UiDriver::freePointOf(entity));
    suzhparam *dialog = entity->editor;
    if (!dialog || !dialog->isVisible())
        return false;
    UiDriver::typeInto(field<QLineEdit>(dialog, "lineEdit"), name);
    clickButton(dialog, "pushButton");
    return true;
}

bool markEntityWeak(MainWindow &window, suzhnost *entity, bool weak)
{
    UiDriver::doubleClick(viewOf(window), UiDriver::freePointOf(entity));
    suzhparam *dialog = entity->editor;
    if (!dialog || !dialog->isVisible())
        return false;
    auto *box = field<QCheckBox>(dialog, "checkBox_Weak");
    // A check box answers a press on its indicator or its text, not on the
    // rest of its row.
    if (box->isChecked() != weak)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    clickButton(dialog, "pushButton");
    return true;
}

suzhnost *drawEntity(MainWindow &window, const QString &name)
{
    suzhnost *entity = addEntity(window);
    if (entity)
        nameEntity(window, entity, name);
    return entity;
}

void showHandles(MainWindow &window, QGraphicsItem *item)
{
    UiDriver::click(viewOf(window), pointOn(item));
    UiDriver::hover(viewOf(window), pointOn(item));
}

QGraphicsItem *shownHandle(const QGraphicsItem *item, const QString &handleKind)
{
    const QList<QGraphicsItem *> handles = childrenOfKind(item, handleKind);
    if (handles.isEmpty() || !handles.first()->isVisible())
        return nullptr;
    return handles.first();
}

void pressHandle(MainWindow &window, const QGraphicsItem *handle)
{
    UiDriver::click(viewOf(window), UiDriver::centreOf(handle));
}

bool pressHandleOf(MainWindow &window, QGraphicsItem *item, const QString &handleKind)
{
    showHandles(window, item);
    const QGraphicsItem *handle = shownHandle(item, handleKind);
    if (!handle)
        return false;
    pressHandle(window, handle);
    return true;
}

void fillAttributeDialog(atrparam *dialog, const Attribute &attribute)
{
    UiDriver::typeInto(field<QLineEdit>(dialog, "lineEdit"), attribute.name);
    auto *length = field<QSpinBox>(dialog, "spinBox");
    if (length->isEnabled())
        length->setValue(attribute.length);
    auto *type = field<QComboBox>(dialog, "comboBox");
    type->setCurrentIndex(type->findText(attribute.type));
    if (length->isEnabled())
        length->setValue(attribute.length);
    field<QCheckBox>(dialog, "checkBox")->setChecked(attribute.key);
}

void confirmAttributeDialog(atrparam *dialog)
{
    clickButton(dialog, "pushButton");
}

void cancelAttributeDialog(atrparam *dialog)
{
    clickButton(dialog, "pushButton_2");
}

atribut *openAttributeFromButton(MainWindow &window, QGraphicsItem *entity)
{
    UiDriver::click(viewOf(window), UiDriver::freePointOf(entity));
    QTest::mouseClick(window.atrButton, Qt::LeftButton);
    return window.newAtr;
}

namespace {
// The dialog of the attribute just added, filled and confirmed.
atribut *answerNewAttribute(atribut *added, const Attribute &attribute)
{
    if (!added || !added->editor)
        return added;
    fillAttributeDialog(added->editor, attribute);
    confirmAttributeDialog(added->editor);
    return added;
}
} // namespace

atribut *addAttributeFromButton(MainWindow &window, QGraphicsItem *entity,
                                const Attribute &attribute)
{
    return answerNewAttribute(openAttributeFromButton(window, entity), attribute);
}

atribut *drawAttribute(MainWindow &window, QGraphicsItem *entity, const Attribute &attribute)
{
    if (!pressHandleOf(window, entity, Kind::AddAttributeHandle))
        return nullptr;
    return answerNewAttribute(window.newAtr, attribute);
}

atribut *addKey(MainWindow &window, QGraphicsItem *entity, const QString &name,
                const QString &typeAndLength)
{
    window.reciveTekuzhSuzh(entity);
    window.addAtr();
    atribut *added = window.newAtr;
    if (!added || !added->editor)
        return nullptr;
    const QString type = typeAndLength.section(QLatin1Char(':'), 0, 0);
    const int length = typeAndLength.section(QLatin1Char(':'), 1, 1).toInt();
    return answerNewAttribute(added, {name, type, length, true});
}

suzhnost *addKeyedEntity(MainWindow &window, const QString &keyType)
{
    suzhnost *entity = addEntity(window);
    addKey(window, entity, QStringLiteral("id"), keyType);
    return entity;
}

bool clickListRow(QListWidget *list, const QString &name)
{
    const QList<QListWidgetItem *> rows = list->findItems(name, Qt::MatchExactly);
    if (rows.isEmpty())
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(rows.first()).center());
    return true;
}

bool answerRelationshipDialog(setSvyaz *dialog, const QString &main, const QString &secondary,
                              const QString &degree, const QString &description)
{
    if (!clickListRow(field<QListWidget>(dialog, "listWidget"), main) ||
        !clickListRow(field<QListWidget>(dialog, "listWidget_2"), secondary))
        return false;
    auto *degrees = field<QComboBox>(dialog, "comboBox");
    degrees->setCurrentIndex(degrees->findText(degree));
    UiDriver::typeInto(field<QLineEdit>(dialog, "lineEdit"), description);
    QTest::mouseClick(field<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
    return true;
}

svyaz *drawRelationship(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
                        const QString &degree, const QString &description)
{
    return drawRelationship(window, main, secondary, degree, description,
                            QStringLiteral("необязательное"), QStringLiteral("необязательное"));
}

svyaz *drawRelationship(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
                        const QString &degree, const QString &description,
                        const QString &mainParticipation, const QString &secondaryParticipation)
{
    const QPointer<svyaz> before = window.newSvyaz;
    if (!pressHandleOf(window, main, Kind::RelationshipHandle))
        return nullptr;
    setSvyaz *dialog = UiDriver::newestTopLevel<setSvyaz>();
    if (dialog) {
        for (const auto &[name, text] :
             {std::pair<const char *, QString>{"comboBox_MainParticipation", mainParticipation},
              {"comboBox_SecondaryParticipation", secondaryParticipation}}) {
            // Named in the Russian of the form, found in the interface's language.
            auto *box = field<QComboBox>(dialog, name);
            box->setCurrentIndex(
                box->findText(QCoreApplication::translate("setSvyaz", text.toUtf8().constData())));
        }
    }
    if (!dialog || !answerRelationshipDialog(dialog, entityName(main), entityName(secondary),
                                             degree, description))
        return nullptr;
    UiDriver::releaseClosedWindows();
    return window.newSvyaz != before ? window.newSvyaz.data() : nullptr;
}

QPointer<QAction> contextMenuEntry(MainWindow &window, const QPointF &scenePos,
                                   const QString &entry)
{
    UiDriver::hover(viewOf(window), scenePos);
    UiDriver::rightClick(viewOf(window), scenePos);
    QMenu *menu = UiDriver::newestTopLevel<QMenu>();
    if (!menu)
        return nullptr;
    QPointer<QAction> chosen = entryNamed(menu, entry);
    menu->hide();
    return chosen;
}

bool deleteItem(MainWindow &window, QGraphicsItem *item)
{
    const QString entry =
        // The entry as the interface's language names it.
        isEntity(item) ? QCoreApplication::translate("MainWindow", "Удалить")
                       : QCoreApplication::translate("MainWindow", "Удалить атрибут");
    UiDriver::rightClick(viewOf(window), pointOn(item));
    QPointer<QMenu> menu = UiDriver::newestTopLevel<QMenu>();
    if (!menu)
        return false;
    QAction *chosen = entryNamed(menu, entry);
    if (chosen) {
        UiDriver::answerNextQuestion(QMessageBox::Yes);
        chosen->trigger();
    }
    if (menu)
        menu->close();
    UiDriver::releaseClosedWindows();
    return chosen != nullptr;
}

void newSheet(MainWindow &window)
{
    if (window.windowTitle().endsWith(QLatin1Char('*')))
        UiDriver::answerNextQuestion(QMessageBox::Discard);
    window.ui->action_6->trigger();
}

// The file dialogs answer for this one command only.
void saveScheme(MainWindow &window, const QString &path)
{
    window.saveSchemeFileName = [path] { return path; };
    window.ui->action_SaveScheme->trigger();
    window.saveSchemeFileName = nullptr;
}

void loadScheme(MainWindow &window, const QString &path)
{
    window.loadSchemeFileName = [path] { return path; };
    window.ui->action_LoadScheme->trigger();
    window.loadSchemeFileName = nullptr;
}

QPushButton *scriptSaveButton(MainWindow &window)
{
    if (!window.scriptWindow)
        return nullptr;
    return window.scriptWindow->findChild<QPushButton *>(QStringLiteral("pushButton_SaveScript"));
}

bool saveScript(MainWindow &window, const QString &path)
{
    QPushButton *button = scriptSaveButton(window);
    if (!button || !button->isEnabled())
        return false;
    window.saveScriptFileName = [path] { return path; };
    QTest::mouseClick(button, Qt::LeftButton);
    window.saveScriptFileName = nullptr;
    return true;
}

QPushButton *scriptRunButton(QWidget *scriptWindow)
{
    if (!scriptWindow)
        return nullptr;
    QList<QPushButton *> buttons = scriptWindow->findChildren<QPushButton *>();
    buttons.removeAll(
        scriptWindow->findChild<QPushButton *>(QStringLiteral("pushButton_SaveScript")));
    return buttons.size() == 1 ? buttons.first() : nullptr;
}

QString generateAndRun(MainWindow &window)
{
    window.ui->action_2->trigger();
    if (!window.scriptWindow)
        return QStringLiteral("<no script window>");
    QPushButton *button = scriptRunButton(window.scriptWindow);
    if (!button || !button->isEnabled())
        return QStringLiteral("<no button to press>");
    window.msgBox->hide();
    QTest::mouseClick(button, Qt::LeftButton);
    return window.msgBox->isVisible() ? window.msgBox->text()
                                      : QStringLiteral("<message box not shown>");
}

} // namespace DrawDriver
