#include "drawdriver.h"

#include "dbdriver.h"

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

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace DrawDriver {

namespace {
void releaseClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A point of the item's own shape: an entity's free corner, or the part of an
// attribute's ellipse above its name text.
QPointF pointOn(const QGraphicsItem *item)
{
    return isAttribute(item) ? item->mapToScene(0, -10) : UiDriver::freePointOf(item);
}

// Clicks the item and hovers it so that its handles show, then clicks the
// handle of that kind.
bool pressHandle(MainWindow &window, QGraphicsItem *item, const QString &handleKind)
{
    QGraphicsView *view = window.ui->graphicsView;
    UiDriver::click(view, pointOn(item));
    UiDriver::hover(view, pointOn(item));
    const QList<QGraphicsItem *> handles = childrenOfKind(item, handleKind);
    if (handles.isEmpty() || !handles.first()->isVisible())
        return false;
    UiDriver::click(view, handles.first()->sceneBoundingRect().center());
    return true;
}

void clickRow(QListWidget *list, const QString &name)
{
    const QList<QListWidgetItem *> rows = list->findItems(name, Qt::MatchExactly);
    if (rows.isEmpty())
        return;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(rows.first()).center());
}

template <class T> T *field(QWidget *dialog, const char *objectName)
{
    return dialog->findChild<T *>(QLatin1String(objectName));
}
} // namespace

suzhnost *drawEntity(MainWindow &window, const QString &name)
{
    window.ui->action->trigger();
    auto *entity = dynamic_cast<suzhnost *>(window.currentItem.get());
    if (!entity)
        return nullptr;
    UiDriver::doubleClick(window.ui->graphicsView, UiDriver::freePointOf(entity));
    suzhparam *dialog = entity->editor;
    if (!dialog)
        return entity;
    DbDriver::typeInto(field<QLineEdit>(dialog, "lineEdit"), name);
    QTest::mouseClick(field<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
    releaseClosedWindows();
    return entity;
}

atribut *drawAttribute(MainWindow &window, QGraphicsItem *entity, const Attribute &attribute)
{
    if (!pressHandle(window, entity, Kind::AddAttributeHandle))
        return nullptr;
    atribut *added = window.newAtr;
    if (!added || !added->editor)
        return added;
    atrparam *dialog = added->editor;
    DbDriver::typeInto(field<QLineEdit>(dialog, "lineEdit"), attribute.name);
    auto *type = field<QComboBox>(dialog, "comboBox");
    type->setCurrentIndex(type->findText(attribute.type));
    auto *length = field<QSpinBox>(dialog, "spinBox");
    if (length->isEnabled())
        length->setValue(attribute.length);
    field<QCheckBox>(dialog, "checkBox")->setChecked(attribute.key);
    QTest::mouseClick(field<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
    releaseClosedWindows();
    return added;
}

svyaz *drawRelationship(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
                        const QString &degree, const QString &description)
{
    const QPointer<svyaz> before = window.newSvyaz;
    if (!pressHandle(window, main, Kind::RelationshipHandle))
        return nullptr;
    setSvyaz *dialog = UiDriver::newestTopLevel<setSvyaz>();
    if (!dialog)
        return nullptr;
    clickRow(field<QListWidget>(dialog, "listWidget"), entityName(main));
    clickRow(field<QListWidget>(dialog, "listWidget_2"), entityName(secondary));
    auto *degrees = field<QComboBox>(dialog, "comboBox");
    degrees->setCurrentIndex(degrees->findText(degree));
    DbDriver::typeInto(field<QLineEdit>(dialog, "lineEdit"), description);
    QTest::mouseClick(field<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
    releaseClosedWindows();
    return window.newSvyaz != before ? window.newSvyaz.data() : nullptr;
}

bool deleteItem(MainWindow &window, QGraphicsItem *item)
{
    const QString entry =
        isEntity(item) ? QStringLiteral("Удалить") : QStringLiteral("Удалить атрибут");
    UiDriver::rightClick(window.ui->graphicsView, pointOn(item));
    QPointer<QMenu> menu = UiDriver::newestTopLevel<QMenu>();
    if (!menu)
        return false;
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == entry)
            chosen = action;
    }
    if (chosen) {
        UiDriver::answerNextQuestion(QMessageBox::Yes);
        chosen->trigger();
    }
    if (menu)
        menu->close();
    releaseClosedWindows();
    return chosen != nullptr;
}

} // namespace DrawDriver
