#pragma once

// Builds small diagrams for the relationship and deletion tests: entities made
// through the menu, key attributes through the attribute dialog, plain
// attributes as the schema reader builds them, and the handles pressed as a
// user presses them.

#include "app/mainwindow.h"
#include "dialogs/atrparam.h"
#include "model/atribut.h"
#include "model/attributes.h"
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
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace Fixture {

// "Добавить сущность" from the menu; the new entity becomes the current item.
inline suzhnost *addEntity(MainWindow &window)
{
    window.ui->action->trigger();
    return dynamic_cast<suzhnost *>(window.currentItem.get());
}

// An attribute built from four texts, as the schema reader builds it.
inline atribut *addAttribute(MainWindow &window, QGraphicsItem *entity, const QString &name,
                             const QString &marker, const QString &type,
                             const QString &length = QString())
{
    auto *attribute = new atribut();
    QObject::connect(attribute, &atribut::sendTekuzhAtr, &window, &MainWindow::reciveTekuzhSuzh);
    window.setAtr(entity, attribute, name, marker, type, length);
    return attribute;
}

// A key attribute added as a user adds it: the entity made current (as hovering
// makes it), "A", the attribute dialog filled with the name, the type and the
// key box, confirmed. `typeAndLength` is "int", "money", "char:10", ...
inline atribut *addKey(MainWindow &window, QGraphicsItem *entity, const QString &name,
                       const QString &typeAndLength)
{
    window.reciveTekuzhSuzh(entity);
    window.addAtr();
    atribut *attribute = window.newAtr;
    atrparam *dialog = attribute ? attribute->editor.data() : nullptr;
    if (!dialog)
        return nullptr;
    dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(name);
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
    types->setCurrentIndex(types->findText(typeAndLength.section(QLatin1Char(':'), 0, 0)));
    dialog->findChild<QSpinBox *>(QStringLiteral("spinBox"))
        ->setValue(typeAndLength.section(QLatin1Char(':'), 1, 1).toInt());
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")),
                      Qt::LeftButton);
    return attribute;
}

inline suzhnost *addKeyedEntity(MainWindow &window, const QString &keyType = QStringLiteral("int"))
{
    suzhnost *entity = addEntity(window);
    addKey(window, entity, QStringLiteral("id"), keyType);
    return entity;
}

// rec2Suzh with the entities' current names, as the dialog or a file gives them.
inline svyaz *relate(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
                     const QString &degree = QStringLiteral("1:N"),
                     const QString &description = QString())
{
    const QPointer<svyaz> before = window.newSvyaz;
    window.rec2Suzh(entityName(main), entityName(secondary), degree, description);
    return window.newSvyaz != before ? window.newSvyaz.data() : nullptr;
}

// Hovers the entity so its handles show, then presses the handle of that kind.
inline bool pressHandle(MainWindow &window, QGraphicsItem *entity, const QString &handleKind)
{
    QGraphicsView *view = window.ui->graphicsView;
    UiDriver::hover(view, UiDriver::freePointOf(entity));
    const QList<QGraphicsItem *> handles = childrenOfKind(entity, handleKind);
    if (handles.isEmpty() || !handles.first()->isVisible())
        return false;
    UiDriver::click(view, handles.first()->sceneBoundingRect().center());
    return true;
}

// Moves the pointer to the scene point, right-clicks there and returns the
// context menu entry with that text, or null. The menu is hidden, as a click on
// an entry hides it; the test's cleanup releases it.
inline QPointer<QAction> contextMenuEntry(MainWindow &window, const QPointF &scenePos,
                                          const QString &entry)
{
    UiDriver::hover(window.ui->graphicsView, scenePos);
    UiDriver::rightClick(window.ui->graphicsView, scenePos);
    QMenu *menu = UiDriver::newestTopLevel<QMenu>();
    if (!menu)
        return nullptr;
    QPointer<QAction> chosen;
    for (QAction *action : menu->actions()) {
        if (action->text() == entry)
            chosen = action;
    }
    menu->hide();
    return chosen;
}

// Closes every window the test opened and releases those that delete
// themselves on close.
inline void closeAll(MainWindow &window)
{
    UiDriver::closeOtherTopLevels(&window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace Fixture
