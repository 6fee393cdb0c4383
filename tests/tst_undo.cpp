// Undo and redo ("Правка → Отменить / Повторить"): every kind of step undone
// and redone exactly, the entries' texts and shortcuts.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "diagramcheck.h"
#include "dialogs/atrparam.h"
#include "dialogs/setsvyaz.h"
#include "dialogs/suzhparam.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "quicksetup.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QGraphicsView>
#include <QKeySequence>
#include <QMessageBox>
#include <QUndoStack>
#include <QtTest>

using DrawDriver::Attribute;

namespace {

QList<QGraphicsItem *> entities(const MainWindow &window)
{
    return itemsOfKind(window.scene, Kind::Entity);
}

// The index is clamped into the list, so asking for entity 1 on a sheet that holds one entity
// gives entity 0, and -1 gives the first. The empty sheet is answered with null before the clamp,
// because qBound needs a lower bound no greater than the upper one and the upper would be -1.
QGraphicsItem *entityAt(const MainWindow &window, int index)
{
    const QList<QGraphicsItem *> all = entities(window);
    return all.isEmpty() ? nullptr : all.value(qBound(0, index, int(all.size()) - 1));
}

// Null when the sheet has no diamond; the actions below test for that and report themselves as not
// made.
QGraphicsItem *lastRelationship(const MainWindow &window)
{
    const QList<QGraphicsItem *> all = itemsOfKind(window.scene, Kind::Relationship);
    return all.isEmpty() ? nullptr : all.last();
}

QGraphicsView *viewOf(MainWindow &window)
{
    return window.ui->graphicsView;
}

// One user action of a sequence, by name; false when it could not be made.
bool act(MainWindow &window, const QString &action)
{
    if (action == QLatin1String("entity"))
        return DrawDriver::addEntity(window);
    if (action == QLatin1String("rename"))
        return DrawDriver::nameEntity(window, dynamic_cast<suzhnost *>(entityAt(window, 0)),
                                      QStringLiteral("Книга"));
    // The index is the count of entities less one, so the key goes to the last entity: with two on
    // the sheet it is entity 1. Together with "keyOfFirst" this gives both ends of a later
    // relationship a key.
    if (action == QLatin1String("key"))
        return DrawDriver::addKey(window, entityAt(window, -1 + int(entities(window).size())),
                                  QStringLiteral("Код"), QStringLiteral("int"));
    if (action == QLatin1String("keyOfFirst"))
        return DrawDriver::addKey(window, entityAt(window, 0), QStringLiteral("Номер"),
                                  QStringLiteral("int"));
    if (action == QLatin1String("attribute"))
        return DrawDriver::drawAttribute(
            window, entityAt(window, 0),
            Attribute{QStringLiteral("Название"), QStringLiteral("varchar"), 80, false});
    if (action == QLatin1String("editAttribute")) {
        const QList<QGraphicsItem *> attributes = attributesOf(entityAt(window, 0));
        if (attributes.isEmpty())
            return false;
        // The list is read before the double click, and the editor pointer is looked at only after
        // it, because the double click is what opens the dialog. The point lies 10 units above the
        // attribute's origin, in the attribute's own coordinates.
        UiDriver::doubleClick(viewOf(window), attributes.last()->mapToScene(0, -10));
        auto *attribute = dynamic_cast<atribut *>(attributes.last());
        if (!attribute || !attribute->editor)
            return false;
        DrawDriver::fillAttributeDialog(
            attribute->editor,
            Attribute{QStringLiteral("Автор"), QStringLiteral("char"), 20, false});
        DrawDriver::confirmAttributeDialog(attribute->editor);
        return true;
    }
    if (action == QLatin1String("deleteAttribute")) {
        const QList<QGraphicsItem *> attributes = attributesOf(entityAt(window, 0));
        // The emptiness test comes first since last() must not be called on an empty list; an
        // entity without attributes makes the action fail instead.
        return !attributes.isEmpty() && DrawDriver::deleteItem(window, attributes.last());
    }
    // Entity 0 is the main end and entity 1 the secondary one, which is the order "deleteMain" and
    // "deleteSecondary" rely on. With a single entity the clamp in entityAt() would hand over the
    // same item twice, so rows using this action first put two on the sheet.
    if (action == QLatin1String("relationship"))
        return DrawDriver::drawRelationship(window, entityAt(window, 0), entityAt(window, 1),
                                            QStringLiteral("1:N"), QStringLiteral("пишет"));
    if (action == QLatin1String("deleteSecondary"))
        return DrawDriver::deleteItem(window, entityAt(window, 1));
    if (action == QLatin1String("deleteMain"))
        return DrawDriver::deleteItem(window, entityAt(window, 0));
    if (action == QLatin1String("dragDiamond")) {
        QGraphicsItem *diamond = lastRelationship(window);
        if (!diamond)
            return false;
        // The grab point is given in the diamond's coordinates and turned into a sheet point once,
        // before the drag; the target is that point plus the offset, so the diamond should travel
        // by (150, -180).
        const QPointF grab = diamond->mapToScene(60, -25);
        UiDriver::drag(viewOf(window), grab, grab + QPointF(150, -180));
        return true;
    }
    if (action == QLatin1String("deleteRelationship")) {
        QGraphicsItem *diamond = lastRelationship(window);
        if (!diamond)
            return false;
        // A point where the diamond itself is uppermost: attributes may cover part of it.
        QPointF point;
        // The points are tried in turn and the first where the diamond is on top wins. If none
        // qualifies, the last one, (60, -10), stays in use, and the search for the menu entry then
        // decides whether the action can be made.
        for (const QPointF &local : {QPointF(60, -25), QPointF(60, 25), QPointF(25, 0),
                                     QPointF(95, 0), QPointF(60, -10)}) {
            point = diamond->mapToScene(local);
            if (window.scene->itemAt(point, QTransform()) == diamond)
                break;
        }
        // A QPointer turns null by itself if the menu takes its action with it, so the test below
        // covers both an entry that was not found and one already destroyed.
        const QPointer<QAction> entry =
            DrawDriver::contextMenuEntry(window, point, QStringLiteral("Удалить связь"));
        if (!entry)
            return false;
        // The answer has to be lined up before the trigger, because the question comes up while
        // the trigger is still running.
        UiDriver::answerNextQuestion(QMessageBox::Yes);
        entry->trigger();
        return true;
    }
    if (action == QLatin1String("editRelationship")) {
        QGraphicsItem *diamond = lastRelationship(window);
        if (!diamond)
            return false;
        // The relationship is made current by hand and the editing member called directly, without
        // going through the mouse. Both ends and the degree are answered as they were; only the
        // description changes from «пишет» to «выдаёт», which is enough to make the sheet's state
        // differ.
        window.currentItem = diamond;
        window.editCurrentSvyaz();
        auto *dialog = UiDriver::newestTopLevel<setSvyaz>();
        return dialog &&
               DrawDriver::answerRelationshipDialog(
                   dialog, entityName(entityAt(window, 0)), entityName(entityAt(window, 1)),
                   QStringLiteral("1:N"), QStringLiteral("выдаёт"));
    }
    // Nothing is checked for null here: the row must provide two entities and an attribute on the
    // first. An entity and an attribute of another entity go in one command, so the stack may grow
    // by one step only, however many items are removed.
    if (action == QLatin1String("deleteSelection")) {
        window.scene->clearSelection();
        entityAt(window, 1)->setSelected(true);
        attributesOf(entityAt(window, 0)).last()->setSelected(true);
        UiDriver::answerNextQuestion(QMessageBox::Yes);
        window.ui->action_Delete->trigger();
        return true;
    }
    // Copy and paste together count as one action, so the test accepts this only if copying adds
    // nothing to the undo stack. Run twice in a row, the second paste works on a sheet that
    // already holds the first one's items.
    if (action == QLatin1String("paste")) {
        window.scene->clearSelection();
        entityAt(window, 0)->setSelected(true);
        entityAt(window, 1)->setSelected(true);
        window.ui->action_Copy->trigger();
        window.ui->action_Paste->trigger();
        return true;
    }
    if (action == QLatin1String("drag")) {
        QGraphicsItem *entity = entityAt(window, 0);
        const QPointF from = UiDriver::freePointOf(entity);
        UiDriver::drag(viewOf(window), from, from + QPointF(230, 170));
        return true;
    }
    // Pressing on one of two selected entities drags both. Five held moves lead to 5 * (40, -30) =
    // (200, -150), the very point of the release, so the release adds no travel of its own. All
    // the moves of both entities must end up as a single step.
    if (action == QLatin1String("dragTwo")) {
        window.scene->clearSelection();
        entityAt(window, 0)->setSelected(true);
        entityAt(window, 1)->setSelected(true);
        const QPointF from = UiDriver::freePointOf(entityAt(window, 0));
        UiDriver::press(viewOf(window), from);
        for (int i = 1; i <= 5; ++i)
            UiDriver::moveHeld(viewOf(window), from + QPointF(40 * i, -30 * i));
        UiDriver::release(viewOf(window), from + QPointF(200, -150));
        return true;
    }
    if (action == QLatin1String("arrange")) {
        window.ui->action_Arrange->trigger();
        return true;
    }
    if (action == QLatin1String("load")) {
        DrawDriver::loadScheme(window, QFINDTESTDATA("fixtures/customers.ermdb"));
        return true;
    }
    if (action == QLatin1String("newSheet")) {
        DrawDriver::newSheet(window);
        return true;
    }
    // An unknown name fails like an action that could not be made, so a misspelt row stops at the
    // QVERIFY2 that prints the name.
    return false;
}

// The index of a QUndoStack is the number of steps currently done: it grows by one with a push or
// a redo and drops by one with an undo.
int stackIndex(const MainWindow &window)
{
    return window.undoStack->index();
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void stepsUndoneAndRedone_data();
    void stepsUndoneAndRedone();
    void entriesNameTheStep();
    void shortcutsUndoAndRedo();
    void newStepDropsRedo();
    void cancelledAttributeDialogLeavesNoStep();
};

// Runs after each data row as well as after each plain test. By then the test's own MainWindow, a
// local variable, is destroyed; what is closed here are windows still left over.
void TestUndo::cleanup()
{
    UiDriver::closeAllWindows();
}

void TestUndo::stepsUndoneAndRedone_data()
{
    // Actions under "setup" run before the stack index is noted, so they only prepare the sheet.
    // Those under "steps" are checked one by one, then undone and redone.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("steps");
    // The order matters: "key" goes to the last entity, so it must follow both "entity" actions to
    // reach the second one.
    const QStringList pair{"entity", "entity", "key", "keyOfFirst"};
    QTest::newRow("add entity") << QStringList() << QStringList{"entity", "entity"};
    QTest::newRow("rename entity") << QStringList{"entity"} << QStringList{"rename"};
    QTest::newRow("add attribute") << QStringList{"entity"} << QStringList{"attribute", "key"};
    QTest::newRow("edit attribute")
        << QStringList{"entity", "attribute"} << QStringList{"editAttribute"};
    QTest::newRow("delete attribute")
        << QStringList{"entity", "attribute", "keyOfFirst"} << QStringList{"deleteAttribute"};
    QTest::newRow("add relationship") << pair << QStringList{"relationship"};
    QTest::newRow("delete secondary entity")
        << pair + QStringList{"relationship"} << QStringList{"deleteSecondary"};
    QTest::newRow("delete relationship")
        << pair + QStringList{"relationship"} << QStringList{"deleteRelationship"};
    QTest::newRow("edit relationship")
        << pair + QStringList{"relationship"} << QStringList{"editRelationship"};
    QTest::newRow("delete the selection")
        << pair + QStringList{"relationship", "attribute"} << QStringList{"deleteSelection"};
    QTest::newRow("paste") << pair + QStringList{"relationship", "attribute"}
                           << QStringList{"paste", "paste"};
    QTest::newRow("drag of a diamond")
        << pair + QStringList{"relationship"} << QStringList{"dragDiamond"};
    QTest::newRow("delete first of three") << QStringList{"entity", "entity", "entity", "attribute"}
                                           << QStringList{"deleteMain", "entity"};
    QTest::newRow("drag") << pair + QStringList{"relationship"} << QStringList{"drag"};
    QTest::newRow("drag of two entities")
        << pair + QStringList{"relationship"} << QStringList{"dragTwo"};
    QTest::newRow("arrange") << pair + QStringList{"relationship", "attribute"}
                             << QStringList{"arrange"};
    QTest::newRow("load into a sheet") << pair << QStringList{"load"};
    QTest::newRow("load, then arrange") << QStringList() << QStringList{"load", "arrange"};
    QTest::newRow("new sheet") << pair + QStringList{"relationship", "attribute"}
                               << QStringList{"newSheet"};
    // Mixes the kinds of step on one stack, so that a step is undone on top of what others left
    // behind. Undoing has to pass back through the new sheet and the loaded file to reach the
    // entities drawn at the start.
    QTest::newRow("mixed") << QStringList()
                           << QStringList{"entity",        "entity",     "rename",
                                          "key",           "keyOfFirst", "relationship",
                                          "attribute",     "drag",       "arrange",
                                          "editAttribute", "load",       "deleteSecondary",
                                          "entity",        "newSheet",   "entity"};
}

// Each action is one step; undoing each puts back exactly the state before it,
// redoing each exactly the state after it.
void TestUndo::stepsUndoneAndRedone()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, steps);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QString &action : qAsConst(setup))
        QVERIFY2(act(window, action), qPrintable(action));

    // The index is not compared with zero because the setup has pushed steps too. states.at(0) is
    // the sheet before the first step and states.at(i) the sheet after step i; all later
    // comparisons use this numbering.
    const int start = stackIndex(window);
    QList<QStringList> states{DiagramCheck::sheetState(window)};
    for (const QString &action : qAsConst(steps)) {
        QVERIFY2(act(window, action), qPrintable(action));
        UiDriver::releaseClosedWindows();
        QCOMPARE(DiagramCheck::problems(window), QStringList());
        // The new state is not in the list yet, so the list's size equals the number of steps made
        // so far, this one included. After a setup of 4 steps the first action must give 4 + 1 =
        // 5; an action pushing two steps or none fails here.
        QCOMPARE(stackIndex(window), start + int(states.size()));
        states.append(DiagramCheck::sheetState(window));
        // A step that changes nothing would make the undo and redo comparisons below pass without
        // proving anything.
        QVERIFY2(states.last() != states.at(states.size() - 2), qPrintable(action));
    }
    // Undoing step i + 1 must give states.at(i). With two steps the first undo is compared with
    // states.at(1) and the second with states.at(0).
    for (int i = steps.size() - 1; i >= 0; --i) {
        QVERIFY(window.ui->action_Undo->isEnabled());
        window.ui->action_Undo->trigger();
        QCOMPARE(DiagramCheck::problems(window), QStringList());
        QCOMPARE(DiagramCheck::sheetState(window), states.at(i));
    }
    QCOMPARE(stackIndex(window), start);
    for (int i = 1; i <= steps.size(); ++i) {
        QVERIFY(window.ui->action_Redo->isEnabled());
        window.ui->action_Redo->trigger();
        QCOMPARE(DiagramCheck::problems(window), QStringList());
        QCOMPARE(DiagramCheck::sheetState(window), states.at(i));
    }
    // With every step redone nothing may be left to redo.
    QVERIFY(!window.ui->action_Redo->isEnabled());
    // And back once more: the steps hold what they need however often they run.
    for (int i = steps.size() - 1; i >= 0; --i)
        window.ui->action_Undo->trigger();
    QCOMPARE(DiagramCheck::sheetState(window), states.first());
}

void TestUndo::entriesNameTheStep()
{
    MainWindow window;
    window.show();
    // Without a step to name, the entries show the bare verb and are disabled.
    QCOMPARE(window.ui->action_Undo->text(), QStringLiteral("Отменить"));
    QCOMPARE(window.ui->action_Redo->text(), QStringLiteral("Повторить"));
    QVERIFY(!window.ui->action_Undo->isEnabled());
    QVERIFY(!window.ui->action_Redo->isEnabled());

    suzhnost *entity = DrawDriver::addEntity(window);
    QVERIFY(DrawDriver::nameEntity(window, entity, QStringLiteral("Книга")));
    // The text carries the new name, not «Сущность1», which the entity had when it was added.
    QCOMPARE(window.ui->action_Undo->text(),
             QStringLiteral("Отменить: переименование сущности «Книга»"));
    QVERIFY(DrawDriver::deleteItem(window, entity));
    QCOMPARE(window.ui->action_Undo->text(), QStringLiteral("Отменить: удаление сущности «Книга»"));
    QVERIFY(window.ui->action_Undo->isEnabled());
    QVERIFY(!window.ui->action_Redo->isEnabled());

    // One undo moves the deletion over to the redo entry, and the undo entry falls back to the
    // step beneath it. Each entry thus names the step it would act on next.
    window.ui->action_Undo->trigger();
    QCOMPARE(window.ui->action_Undo->text(),
             QStringLiteral("Отменить: переименование сущности «Книга»"));
    QCOMPARE(window.ui->action_Redo->text(),
             QStringLiteral("Повторить: удаление сущности «Книга»"));
    QVERIFY(window.ui->action_Redo->isEnabled());
    // Two more undos take back the renaming and the addition, which empties the undo side. The
    // redo entry now offers the addition under «Сущность1», the name the entity had at that step.
    window.ui->action_Undo->trigger();
    window.ui->action_Undo->trigger();
    QCOMPARE(window.ui->action_Undo->text(), QStringLiteral("Отменить"));
    QVERIFY(!window.ui->action_Undo->isEnabled());
    QCOMPARE(window.ui->action_Redo->text(),
             QStringLiteral("Повторить: добавление сущности «Сущность1»"));
}

void TestUndo::shortcutsUndoAndRedo()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Shortcuts of this kind fire only in the active window, so the window is made active before
    // keys are sent to it.
    window.activateWindow();
    QCOMPARE(window.ui->action_Undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    // The lists are compared in order: Ctrl+Y has to come first, as the first shortcut is the one
    // a menu shows beside its entry.
    QCOMPARE(window.ui->action_Redo->shortcuts(),
             QList<QKeySequence>({QKeySequence(QStringLiteral("Ctrl+Y")),
                                  QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
    DrawDriver::addEntity(window);
    DrawDriver::addEntity(window);
    QCOMPARE(entities(window).size(), 2);
    // The count of entities follows the keys: 2, undo 1, undo 0, Ctrl+Y 1, Ctrl+Shift+Z 2. Both
    // redo shortcuts are thereby tried on a real step.
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entities(window).size(), 1);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entities(window).size(), 0);
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(entities(window).size(), 1);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(entities(window).size(), 2);
}

// A step after an undo drops what could have been redone; the items it held
// go (the sanitizers see any that would leak or be used after).
void TestUndo::newStepDropsRedo()
{
    MainWindow window;
    window.show();
    QuickSetup::RelatedPair pair = QuickSetup::relatedPair(window);
    QVERIFY(pair.relationship);
    QVERIFY(DrawDriver::deleteItem(window, pair.secondary));
    // The pointer is still used after the deletion, so the step has to keep the removed item
    // alive; the checks after the undo ask for the same object back on the sheet, not for a copy.
    QVERIFY(!DiagramCheck::onSheet(pair.secondary));
    window.ui->action_Undo->trigger();
    QVERIFY(DiagramCheck::onSheet(pair.secondary));
    QVERIFY(DiagramCheck::onSheet(pair.relationship));
    // Deleting and undoing a second time leaves a deletion that could be redone, and the addition
    // that follows has to throw it away.
    QVERIFY(DrawDriver::deleteItem(window, pair.secondary));
    window.ui->action_Undo->trigger();
    DrawDriver::addEntity(window);
    QVERIFY(!window.ui->action_Redo->isEnabled());
    QCOMPARE(DiagramCheck::problems(window), QStringList());
    // The pair brought back by the undo plus the entity just added.
    QCOMPARE(entities(window).size(), 3);
}

// The placeholder of a new attribute and the dialog's answer are one step;
// an answer with an empty name takes the placeholder back and leaves none.
void TestUndo::cancelledAttributeDialogLeavesNoStep()
{
    MainWindow window;
    window.show();
    suzhnost *entity = DrawDriver::addEntity(window);
    const int afterEntity = stackIndex(window);
    atribut *attribute = DrawDriver::drawAttribute(
        window, entity, Attribute{QStringLiteral("Цена"), QStringLiteral("money"), 0, false});
    QVERIFY(attribute);
    // Drawing puts a placeholder on the sheet before the dialog is answered, yet the index may
    // rise by one only.
    QCOMPARE(stackIndex(window), afterEntity + 1);
    QCOMPARE(window.ui->action_Undo->text(),
             QStringLiteral("Отменить: добавление атрибута «Цена»"));
    const QStringList withAttribute = DiagramCheck::sheetState(window);

    // The empty name makes this answer count as a cancellation. The attribute count, the stack
    // index and the full state must all equal those from before it, so the earlier «Цена» is still
    // the step on top.
    DrawDriver::drawAttribute(window, entity,
                              Attribute{QString(), QStringLiteral("int"), 0, false});
    QCOMPARE(attributesOf(entity).size(), 1);
    QCOMPARE(stackIndex(window), afterEntity + 1);
    QCOMPARE(DiagramCheck::sheetState(window), withAttribute);
}

// The macro supplies main() with a QApplication and runs the private slots. The moc output is
// included below it because a class with Q_OBJECT declared in a .cpp file has no header for moc to
// work from.
QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
