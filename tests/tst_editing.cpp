// Reaching and changing every item of the sheet: the handles, the relationship
// dialog of an existing relationship, the selection with its commands of the
// "Правка" menu, and the mends of the attribute dialog and of deletion.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "app/translations.h"
#include "diagramcheck.h"
#include "dialogs/atrparam.h"
#include "dialogs/setsvyaz.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sheettext.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "quicksetup.h"
#include "standinsession.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using DrawDriver::addKey;
using UiDriver::field;

namespace {
// The opening words of the deletion question. Where nothing else is affected the box text equals
// it exactly; where a relationship loses its column more text follows, so that test checks the
// beginning only.
const QString DeletionQuestion = QStringLiteral("Вы действительно хотите удалить?");

// Scene positions become pointer positions through this view, and mouse events go to its viewport.
// All pointer helpers below therefore start from it.
QGraphicsView *viewOf(MainWindow &window)
{
    return window.ui->graphicsView;
}

// A shown window that takes the keyboard, as the one window on a desktop does.
std::unique_ptr<MainWindow> openWindow()
{
    // The caller owns the window, so it is destroyed when the test function returns, also after a
    // failed check, and before cleanup() runs.
    auto window = std::make_unique<MainWindow>();
    window->show();
    // Qt delivers shortcuts to the active window, so a window that is merely visible would leave
    // the keyboard rows of the tests without effect.
    QApplication::setActiveWindow(window.get());
    // A timeout only warns, since tests that use no keys can still pass; the warning explains a
    // later shortcut failure.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning() << "the window did not become active";
    return window;
}

// Draws an entity and gives it one key attribute named after it: "Книга" gets "Код_Книга", which
// the script then puts into PRIMARY KEY. The entity so starts with one attribute and one key, the
// numbers later counts build on. The key type matters where two entities are joined "1:1".
suzhnost *keyedEntity(MainWindow &window, const QString &name,
                      const QString &keyType = QStringLiteral("int"))
{
    suzhnost *entity = DrawDriver::drawEntity(window, name);
    addKey(window, entity, QStringLiteral("Код_") + name, keyType);
    return entity;
}

// A press and release with the modifiers held, on the item's free point.
void clickWith(MainWindow &window, const QPointF &scenePos, Qt::KeyboardModifiers modifiers)
{
    // The modifiers travel inside the two events sent straight to the viewport, so no real key is
    // held down and nothing has to be released afterwards.
    QGraphicsView *view = viewOf(window);
    const QPoint point = UiDriver::viewportPoint(view, scenePos);
    QWidget *viewport = view->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, point, viewport->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &press);
    // A release names the button that changed but lists none as still held, the way Qt itself
    // reports the last button going up.
    QMouseEvent release(QEvent::MouseButtonRelease, point, viewport->mapToGlobal(point),
                        Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(viewport, &release);
}

// A drag with the right or middle button, as UiDriver::drag makes one with the left.
void dragWith(MainWindow &window, const QPointF &from, const QPointF &to, Qt::MouseButton button)
{
    QGraphicsView *view = viewOf(window);
    QWidget *viewport = view->viewport();
    // The start is resolved first and the end mapped after it, so the end is read from the view as
    // it stands once viewportPoint has returned.
    const QPoint start = UiDriver::viewportPoint(view, from);
    const QPoint end = view->mapFromScene(to);
    // Qt keeps apart the button that caused an event and the buttons held during it: the press has
    // both, the moves only the held one, the release only the changed one.
    auto send = [viewport](QEvent::Type type, const QPoint &at, Qt::MouseButton changed,
                           Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), changed, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, start, button, button);
    // Five equal steps, so that the view sees a real drag and not one jump. Multiplying before
    // dividing makes the last step land exactly on the end: a distance of 100 gives 20, 40, 60, 80
    // and 100.
    for (int i = 1; i <= 5; ++i)
        send(QEvent::MouseMove, start + (end - start) * i / 5, Qt::NoButton, button);
    send(QEvent::MouseButtonRelease, end, button, Qt::NoButton);
}

// What the next question box said and which buttons it offered; answered with
// `answer`.
struct Question
{
    // Stays empty when no question box appeared, so a comparison with the expected text also
    // proves that the box was shown.
    QString text;
    QStringList buttons;
};
// Must be called before the command that opens the box: the box runs its own event loop and blocks
// the caller, and only a timer already started can fire inside it. `seen` must live until the box
// is answered or the tries run out.
void answerNextQuestion(QMessageBox::StandardButton answer, Question *seen, int triesLeft = 500)
{
    // Each look that finds no box starts the next timer with one try fewer. With 500 tries left at
    // the start that makes 501 looks 10 ms apart, about five seconds, after which it gives up
    // silently and `seen` keeps its empty text.
    QTimer::singleShot(10, [answer, seen, triesLeft] {
        // The cast yields null both when nothing is modal and when the modal window is some other
        // dialog; either way the wait goes on.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (triesLeft > 0)
                answerNextQuestion(answer, seen, triesLeft - 1);
            return;
        }
        // Text and buttons are read before the click, because the click closes the box.
        seen->text = box->text();
        for (QAbstractButton *button : box->buttons())
            seen->buttons.append(button->text());
        // Sorted, the labels compare with a fixed list whatever order the box keeps its buttons
        // in.
        seen->buttons.sort();
        // `answer` must be one of the buttons the box offers, since button() returns null for one
        // it lacks.
        box->button(answer)->click();
    });
}

// The keys reach the window as they reach the one a user works in: its
// dialogs have closed and it is the active window again.
void pressKeys(MainWindow &window, const QKeySequence &keys)
{
    QApplication::setActiveWindow(&window);
    QTest::keySequence(&window, keys);
}

// A menu command through its menu, or through its shortcut on the window.
void trigger(MainWindow &window, QAction *action, bool shortcut)
{
    // The keyboard way uses the shortcut the action itself has, so it proves that the keys reach
    // the command but not which keys they are; the tests that care compare shortcut() separately.
    if (shortcut)
        pressKeys(window, action->shortcut());
    else
        action->trigger();
}

// Keeps the order entityNames gives. The tests compare whole lists, so an entity left over,
// missing or out of place fails them as well as a wrong name.
QStringList namesOf(const MainWindow &window)
{
    return entityNames(window.scene);
}

// A start for a rubber band: 40 left of and 80 below the lower left corner, as y grows downwards.
// A corner at (0, 150) gives (-40, 230). The point has to miss every item, since a press on an
// item would drag that item instead.
QPointF emptyPointBelow(const QGraphicsItem *item)
{
    return item->sceneBoundingRect().bottomLeft() + QPointF(-40, 80);
}

// Walks the diagram items and not the scene's selectedItems(), whose order Qt leaves open; the
// result can then be compared as a list.
QList<QGraphicsItem *> selectedDiagramItems(const MainWindow &window)
{
    QList<QGraphicsItem *> selected;
    for (QGraphicsItem *item : diagramItems(window.scene)) {
        if (item->isSelected())
            selected.append(item);
    }
    return selected;
}

// A point of the diamond clear of its texts: its upper corner.
QPointF diamondPoint(const QGraphicsItem *diamond)
{
    // The point is given in the diamond's own coordinates, so it has to be asked for anew after
    // the diamond has moved.
    return diamond->mapToScene(60, -25);
}

// Generates anew at each call, so the text shows the sheet as it is now; a script kept from before
// a change has to be asked for again.
QString generatedScript(MainWindow &window)
{
    window.ui->action_2->trigger();
    return window.scriptText;
}
} // namespace

// QtTest runs the private slots in the order declared, a test with a matching _data slot once for
// each row. The tests draw their own sheet in their own window, so they share only the session,
// the clipboard and the application with its translations.
class TestEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    // Mends.
    void cancelledNewAttributeLeavesNothing_data();
    void cancelledNewAttributeLeavesNothing();
    void cancelledEditKeepsAttribute();
    void namelessAttributeOfAFileIsNoColumn();
    void deletedForeignKeyColumnFallsBack();
    void renamedForeignKeyColumnStaysTheKey();
    void questionAndStandardDialogsInRussian();

    // Handles and relationships.
    void handleActsOnItsOwnItem_data();
    void handleActsOnItsOwnItem();
    void attributeDialogTitles();
    void diamondDoubleClickEditsRelationship_data();
    void diamondDoubleClickEditsRelationship();
    void editedRelationshipPassesTheChecks();
    void diamondMenuEditsAndDeletes();
    void importedRelationshipDeletionDropsItsForeignKey();
    void importedMainEntityKeptDropsItsForeignKeys();

    // Selection.
    void rubberBandSelects();
    void otherButtonsDrawNoBand();
    void ctrlClickAddsToSelection();
    void dragMovesEverySelectedItem();
    void selectAllAndEscape_data();
    void selectAllAndEscape();
    void deleteSelection_data();
    void deleteSelection();
    void deleteSelectionKeepsMainEntity();

    // Copy and paste.
    void copyPaste_data();
    void copyPaste();
    void pasteIntoAnotherWindow();
    void pasteOfOtherTextAddsNothing_data();
    void pasteOfOtherTextAddsNothing();

private:
    // Only the two tests of an imported sheet start it, but cleanup() ends it after each test, so
    // end() also has to cope with a session that was not started.
    StandInSession session;
};

void TestEditing::initTestCase()
{
    // Has to happen before the first window opens, since the Russian labels of the standard
    // buttons and menus come from these translators. A failure here makes QtTest skip all the
    // tests.
    QVERIFY(installQtTranslations(*QCoreApplication::instance()));
}

// Runs after each test and each data row, also after a failed one. It removes what outlives a test
// function: the session, windows no local pointer owned, and the clipboard text, which the next
// paste would otherwise find.
void TestEditing::cleanup()
{
    session.end();
    UiDriver::closeAllWindows();
    QGuiApplication::clipboard()->clear();
}

// Three ways to leave the dialog without an answer. They reach it by different routes, a button, a
// close event and a key, and all have to withdraw the attribute.
void TestEditing::cancelledNewAttributeLeavesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << "cancel";
    QTest::newRow("window closed") << "close";
    QTest::newRow("Escape") << "escape";
}

// Nothing of the placeholder reaches the counts, the file or the script; the
// key stays one whole key (the script once read "PRIMARY KEY(Код_книги,)").
void TestEditing::cancelledNewAttributeLeavesNothing()
{
    QFETCH(QString, how);
    auto window = openWindow();
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    suzhnost *loan = keyedEntity(*window, QStringLiteral("Выдача"));
    QVERIFY(DrawDriver::drawRelationship(*window, book, loan, QStringLiteral("1:N")));

    // The text of the undo command names the last step; taken before the placeholder exists, it
    // shows afterwards whether the cancelled attribute was recorded as a step.
    const QString lastStep = window->ui->action_Undo->text();
    // A QPointer turns null when its object is destroyed, so the check below tells a deleted
    // placeholder from one that was merely taken off the sheet.
    QPointer<atribut> placeholder = DrawDriver::openAttributeFromButton(*window, book);
    QVERIFY(placeholder && placeholder->editor);
    // The placeholder counts as soon as the dialog opens: the key and the placeholder make 2.
    // Cancelling therefore has to take the count back to 1, not just close a window.
    QCOMPARE(slotInt(book, EntitySlot::AttributeCount), 2);
    atrparam *dialog = placeholder->editor;
    if (how == "cancel")
        DrawDriver::cancelAttributeDialog(dialog);
    else if (how == "close")
        dialog->close();
    else
        QTest::keyClick(dialog, Qt::Key_Escape);
    UiDriver::releaseClosedWindows();

    QVERIFY(!placeholder);
    // Nothing was done that could be undone.
    QCOMPARE(window->ui->action_Undo->text(), lastStep);
    QCOMPARE(slotInt(book, EntitySlot::AttributeCount), 1);
    QCOMPARE(slotInt(book, EntitySlot::KeyCount), 1);
    // One line for the key of each of the two entities; a third would be the placeholder's, left
    // hanging on the sheet.
    QCOMPARE(itemsOfKind(window->scene, Kind::AttributeLine).size(), 2);
    QCOMPARE(entityName(book), QStringLiteral("Книга"));
    QCOMPARE(DiagramCheck::problems(*window), QStringList());

    const QString path = QDir::temp().filePath(QStringLiteral("veltrin-cancelled.ermdb"));
    DrawDriver::saveScheme(*window, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The two keys are the only records expected. The closing tag has a slash after its bracket,
    // so counting the opening tag counts each record once.
    QCOMPARE(QString::fromUtf8(file.readAll()).count(QStringLiteral("<atribut>")), 2);
    file.close();
    QFile::remove(path);
    // The layout is kept beside the scheme under the same name with a suffix, so both go.
    QFile::remove(path + QStringLiteral(".layout"));

    const QString script = generatedScript(*window);
    // The comparison runs up to the closing brackets and the semicolon, so it also proves that no
    // column follows the key in the first table.
    QVERIFY2(script.startsWith(QStringLiteral("CREATE TABLE Книга(Код_Книга int NOT NULL "
                                              "CONSTRAINT PK_Код_Книга PRIMARY KEY(Код_Книга));")),
             qPrintable(script));
    // Looks through the whole script, as an empty column in the second table would leave the same
    // trace.
    QVERIFY2(!script.contains(QStringLiteral(",)")), qPrintable(script));
}

// The counterpart of the test above: here the attribute existed before the dialog opened, so
// cancelling must keep it and drop only what was typed.
void TestEditing::cancelledEditKeepsAttribute()
{
    auto window = openWindow();
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    // value(0) gives null for an empty list and the cast passes null on, so the check below stops
    // the test instead of a crash.
    QPointer<atribut> key = dynamic_cast<atribut *>(attributesOf(book).value(0));
    QVERIFY(key);
    // The point is in the attribute's own coordinates, so the double click hits it wherever it
    // lies on the sheet.
    UiDriver::doubleClick(viewOf(*window), key->mapToScene(0, -10));
    QVERIFY(key->editor);
    // The new name and type both differ from the old ones, so a dialog that wrote its fields to
    // the attribute before being confirmed would show in the slots.
    DrawDriver::fillAttributeDialog(key->editor, {"Другое", "varchar", 20, false});
    DrawDriver::cancelAttributeDialog(key->editor);
    // The attribute must still be the same living object; the slots may be read only after this
    // check.
    QVERIFY(key);
    QCOMPARE(slotText(key, AttributeSlot::Name), QStringLiteral("Код_Книга"));
    QCOMPARE(slotText(key, AttributeSlot::KeyMarker), KeyMarker::KeyInt);
    QCOMPARE(slotInt(book, EntitySlot::AttributeCount), 1);
    QCOMPARE(slotInt(book, EntitySlot::KeyCount), 1);
}

// Files written while a new attribute's dialog stood unanswered hold a record
// without a name; it makes no column of the script.
void TestEditing::namelessAttributeOfAFileIsNoColumn()
{
    const QString path = QDir::temp().filePath(QStringLiteral("veltrin-nameless.ermdb"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The fields of an attribute record are split by "//". The key's record gives a name, a
    // marker, a type and 0; "//////0" has the same three separators and so gives three empty
    // fields and 0, a record without a name.
    file.write(QStringLiteral("<suzhnost>Книга</suzhnost>\n"
                              "<atribut>Код_книги//keyInt//int//0</atribut>\n"
                              "<atribut>//////0</atribut>\n"
                              "<suzhnost>Выдача</suzhnost>\n"
                              "<atribut>Номер//keyInt//int//0</atribut>\n"
                              "<svyaz>Книга-Выдача-1:N-;</svyaz>")
                   .toUtf8());
    file.close();
    auto window = openWindow();
    DrawDriver::loadScheme(*window, path);
    // The scheme is already on the sheet, so the file can go before the checks, any of which could
    // end the test early.
    QFile::remove(path);

    const QString script = generatedScript(*window);
    // The whole script is compared: the nameless record adds neither a column nor a stray comma to
    // the first table. Выдача is the secondary entity of "1:N", so it gets the column
    // "Код_книги_FK", the name and type taken from the key of Книга.
    QCOMPARE(script,
             QStringLiteral("CREATE TABLE Книга(Код_книги int NOT NULL CONSTRAINT PK_Код_книги "
                            "PRIMARY KEY(Код_книги));\n"
                            "CREATE TABLE Выдача(Номер int NOT NULL CONSTRAINT PK_Номер PRIMARY "
                            "KEY(Номер),Код_книги_FK int CONSTRAINT FK_Выдача_Книга FOREIGN KEY "
                            "(Код_книги_FK) REFERENCES Книга(Код_книги));\n"));
}

// A relationship read from a foreign key names that key's columns; once one
// of them is deleted it takes its own "<key>_FK" column, and the question says so.
void TestEditing::deletedForeignKeyColumnFallsBack()
{
    auto window = openWindow();
    suzhnost *customers = keyedEntity(*window, QStringLiteral("Customers"));
    suzhnost *orders = keyedEntity(*window, QStringLiteral("Orders"));
    // An ordinary column with a name unlike "Код_Customers_FK", so the script shows which of the
    // two the foreign key takes. It has to exist before the relationship names it.
    QPointer<atribut> column = QuickSetup::attribute(*window, orders, QStringLiteral("CustomerID"),
                                                     KeyMarker::NoKey, QStringLiteral("int"));
    QPointer<svyaz> relationship = QuickSetup::relateAsImported(
        *window, customers, orders, QStringLiteral("1:N"), QStringLiteral("CustomerID"));
    // The state to start from: the script uses the named column. Without this check the test could
    // pass on a relationship that had not taken it at all.
    QVERIFY(generatedScript(*window).contains(QStringLiteral("FOREIGN KEY (CustomerID)")));

    Question asked;
    // Set up before the handle is pressed, because the press does not return until the question is
    // answered.
    answerNextQuestion(QMessageBox::Yes, &asked);
    QVERIFY(DrawDriver::pressHandleOf(*window, column, Kind::DeleteAttributeHandle));
    // Deleted means off the sheet here; unlike with the cancelled placeholder, the test does not
    // ask for the object to be destroyed.
    QVERIFY(!DiagramCheck::onSheet(column));
    QVERIFY2(asked.text.startsWith(DeletionQuestion), qPrintable(asked.text));
    // The question names the column and the relationship that takes it, main entity first and with
    // its degree, so the user sees what else changes.
    QVERIFY2(asked.text.contains(QStringLiteral("«CustomerID»")) &&
                 asked.text.contains(QStringLiteral("«Customers — Orders» (1:N)")),
             qPrintable(asked.text));
    QVERIFY(relationship);
    // The relationship outlives its column, but the name it held is cleared. The empty slot is
    // what sends the script back to a column built from the main entity's key.
    QCOMPARE(slotText(relationship, RelationshipSlot::ImportedFkColumn), QString());

    const QString script = generatedScript(*window);
    QVERIFY2(!script.contains(QStringLiteral("CustomerID")), qPrintable(script));
    // Built from the key of Customers: "Код_Customers" gives "Код_Customers_FK", with the key's
    // type int.
    QVERIFY2(script.contains(QStringLiteral("Код_Customers_FK int CONSTRAINT FK_Orders_Customers "
                                            "FOREIGN KEY (Код_Customers_FK)")),
             qPrintable(script));
}

// Renamed in its dialog, the column is still the one the foreign key takes.
void TestEditing::renamedForeignKeyColumnStaysTheKey()
{
    auto window = openWindow();
    suzhnost *customers = keyedEntity(*window, QStringLiteral("Customers"));
    suzhnost *orders = keyedEntity(*window, QStringLiteral("Orders"));
    atribut *column = QuickSetup::attribute(*window, orders, QStringLiteral("CustomerID"),
                                            KeyMarker::NoKey, QStringLiteral("int"));
    QPointer<svyaz> relationship = QuickSetup::relateAsImported(
        *window, customers, orders, QStringLiteral("1:N"), QStringLiteral("CustomerID"));
    // Goes through the attribute's own dialog, as the rename has to reach the relationship from
    // there and not from a direct change of the slot.
    UiDriver::doubleClick(viewOf(*window), column->mapToScene(0, -10));
    QVERIFY(column->editor);
    DrawDriver::fillAttributeDialog(column->editor, {"CustomerNo", "int", 0, false});
    DrawDriver::confirmAttributeDialog(column->editor);

    // The relationship keeps the column by its name, as text, so a rename has to be carried over
    // to it. Otherwise the script would put a foreign key on CustomerID, a column the table no
    // longer has.
    QCOMPARE(slotText(relationship, RelationshipSlot::ImportedFkColumn),
             QStringLiteral("CustomerNo"));
    const QString script = generatedScript(*window);
    QVERIFY2(script.contains(QStringLiteral("FOREIGN KEY (CustomerNo) REFERENCES "
                                            "Customers(Код_Customers)")),
             qPrintable(script));
    QVERIFY2(!script.contains(QStringLiteral("CustomerID")), qPrintable(script));
}

// Qt's Russian translations: the deletion question and a text field's menu.
void TestEditing::questionAndStandardDialogsInRussian()
{
    auto window = openWindow();
    suzhnost *entity = keyedEntity(*window, QStringLiteral("Книга"));
    Question asked;
    // Answered with No, so the entity stays; only the wording matters here.
    answerNextQuestion(QMessageBox::No, &asked);
    QVERIFY(DrawDriver::pressHandleOf(*window, entity, Kind::DeleteEntityHandle));
    QCOMPARE(asked.text, DeletionQuestion);
    // The labels come sorted from the helper, and "&" marks the letter for the keyboard. They are
    // Qt's own texts, so they are Russian only while the translators from initTestCase() are in
    // force.
    QCOMPARE(asked.buttons, QStringList({QStringLiteral("&Да"), QStringLiteral("&Нет")}));

    QLineEdit edit;
    edit.setText(QStringLiteral("Книга"));
    // Qt hands the menu over to the caller, who has to delete it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    // An entry may carry its shortcut after a tab, such as "&Копировать" followed by "Ctrl+C";
    // only the part before the tab is compared.
    for (const QAction *action : menu->actions())
        entries.append(action->text().section(QLatin1Char('\t'), 0, 0));
    QVERIFY2(entries.contains(QStringLiteral("&Копировать")), qPrintable(entries.join('|')));
}

// Each row gives the kind of handle to press; the test takes from it which item owns the handle,
// which one the pointer passed and what has to follow.
void TestEditing::handleActsOnItsOwnItem_data()
{
    QTest::addColumn<QString>("handle");
    QTest::newRow("D of the entity") << Kind::DeleteEntityHandle;
    QTest::newRow("A of the entity") << Kind::AddAttributeHandle;
    QTest::newRow("S of the entity") << Kind::RelationshipHandle;
    QTest::newRow("D of the attribute") << Kind::DeleteAttributeHandle;
}

// The pointer rests on the entity, passes over one of its attributes (or, for
// the attribute's handle, over its entity), then presses the handle.
void TestEditing::handleActsOnItsOwnItem()
{
    QFETCH(QString, handle);
    auto window = openWindow();
    // An entity that takes no part: after the entity's deletion it is the only name left, which
    // shows that nothing beyond the owner went.
    keyedEntity(*window, QStringLiteral("Автор"));
    QPointer<suzhnost> book = keyedEntity(*window, QStringLiteral("Книга"));
    QPointer<atribut> title =
        QuickSetup::attribute(*window, book, QStringLiteral("Название"), KeyMarker::NoKey,
                              QStringLiteral("varchar"), QStringLiteral("50"));
    QGraphicsView *view = viewOf(*window);
    QGraphicsItem *titleItem = title.data();
    QGraphicsItem *bookItem = book.data();
    // `owner` is the item whose handle is pressed, `passed` the one the window took notice of
    // last. The two always differ, so a command that acted on the wrong one is caught.
    QGraphicsItem *owner = handle == Kind::DeleteAttributeHandle ? titleItem : bookItem;
    QGraphicsItem *passed = handle == Kind::DeleteAttributeHandle ? bookItem : titleItem;
    // The order matters: the entity is entered first and its attribute last, so the window's
    // current item is the attribute while the entity's handles are still wanted.
    UiDriver::hover(view, UiDriver::freePointOf(book));
    UiDriver::hover(view, title->mapToScene(0, -10));
    const QGraphicsItem *pressed = DrawDriver::shownHandle(owner, handle);
    QVERIFY(pressed);
    if (handle == Kind::DeleteAttributeHandle) {
        window->reciveTekuzhSuzh(passed); // the pointer crossed the entity last
        // Changing the current item must not hide the handle, which is still to be pressed.
        QVERIFY(DrawDriver::shownHandle(owner, handle));
    }
    // Makes sure the trap is set: the window now points at the other item. If it pointed at the
    // owner, the checks below would pass even for a command that uses the current item.
    QCOMPARE(window->currentItem.get(), passed);

    // Only the two deleting handles ask a question. For the others the timer would find no box and
    // go on polling.
    Question asked;
    if (handle == Kind::DeleteEntityHandle || handle == Kind::DeleteAttributeHandle)
        answerNextQuestion(QMessageBox::Yes, &asked);
    DrawDriver::pressHandle(*window, pressed);

    if (handle == Kind::DeleteEntityHandle) {
        QVERIFY(!DiagramCheck::onSheet(book));
        QCOMPARE(namesOf(*window), QStringList({QStringLiteral("Автор")}));
    } else if (handle == Kind::DeleteAttributeHandle) {
        QVERIFY(!DiagramCheck::onSheet(title));
        QVERIFY(book);
        // The key is the one attribute left: two before, less the title.
        QCOMPARE(slotInt(book, EntitySlot::AttributeCount), 1);
    } else if (handle == Kind::AddAttributeHandle) {
        QVERIFY(window->newAtr);
        // The new attribute hangs on the entity whose handle was pressed, not on the title the
        // pointer passed last.
        QCOMPARE(window->newAtr->parentItem(), book.data());
        // The title is no entity, yet an attribute added to it by mistake would have been counted
        // in this slot of it.
        QCOMPARE(slotInt(title, EntitySlot::AttributeCount), 0);
    } else {
        setSvyaz *dialog = UiDriver::newestTopLevel<setSvyaz>();
        QVERIFY(dialog);
        // The dialog opens with the handle's owner as the main entity, both in its stored name and
        // in the row marked in the list, and these two must agree.
        QCOMPARE(dialog->mainName, QStringLiteral("Книга"));
        QCOMPARE(field<QListWidget>(dialog, "listWidget")->currentItem()->text(),
                 QStringLiteral("Книга"));
    }
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

void TestEditing::attributeDialogTitles()
{
    auto window = openWindow();
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    // The same object serves from the placeholder to the finished attribute, so the pointer stays
    // good once the dialog is confirmed.
    atribut *added = DrawDriver::openAttributeFromButton(*window, book);
    QVERIFY(added && added->editor);
    QCOMPARE(added->editor->windowTitle(), QStringLiteral("Добавление атрибута"));
    DrawDriver::fillAttributeDialog(added->editor, {"Название", "varchar", 50, false});
    DrawDriver::confirmAttributeDialog(added->editor);

    UiDriver::doubleClick(viewOf(*window), added->mapToScene(0, -10));
    // The second dialog belongs to an attribute that already exists, so it has another title and
    // starts with the present name.
    QVERIFY(added->editor);
    QCOMPARE(added->editor->windowTitle(), QStringLiteral("Изменение атрибута"));
    QCOMPARE(field<QLineEdit>(added->editor, "lineEdit")->text(), QStringLiteral("Название"));
}

// The rows are changes to one starting relationship, Книга to Выдача, "1:N", "берут". The first
// keeps the ends, the second exchanges one end and empties the description, and the third turns
// the pair round.
void TestEditing::diamondDoubleClickEditsRelationship_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<QString>("degree");
    QTest::addColumn<QString>("description");
    QTest::newRow("degree and description") << "Книга"
                                            << "Выдача"
                                            << "1:1"
                                            << "выдаётся";
    QTest::newRow("another secondary entity") << "Книга"
                                              << "Автор"
                                              << "1:N"
                                              << "";
    QTest::newRow("ends swapped") << "Выдача"
                                  << "Книга"
                                  << "1:N"
                                  << "обратно";
}

// The dialog opens filled with the relationship; confirmed, the relationship
// has the new ends, degree and description, where the diamond stood.
void TestEditing::diamondDoubleClickEditsRelationship()
{
    QFETCH(QString, main);
    QFETCH(QString, secondary);
    QFETCH(QString, degree);
    QFETCH(QString, description);
    auto window = openWindow();
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    suzhnost *loan = keyedEntity(*window, QStringLiteral("Выдача"));
    keyedEntity(*window, QStringLiteral("Автор"));
    QPointer<svyaz> relationship = DrawDriver::drawRelationship(
        *window, book, loan, QStringLiteral("1:N"), QStringLiteral("берут"));
    QVERIFY(relationship);
    // Moved away first, so that a changed relationship put at the usual place of a new diamond
    // would fail the comparison of positions below.
    UiDriver::drag(viewOf(*window), diamondPoint(relationship),
                   diamondPoint(relationship) + QPointF(150, 180));
    // Read after the drag instead of worked out from it, so the test does not depend on how the
    // view turns pointer steps into scene distance.
    const QPointF place = relationship->pos();

    UiDriver::doubleClick(viewOf(*window), diamondPoint(relationship));
    setSvyaz *dialog = UiDriver::newestTopLevel<setSvyaz>();
    QVERIFY(dialog);
    // These four checks come before anything is chosen, because the rows below overwrite what the
    // dialog was filled with.
    QCOMPARE(dialog->mainName, QStringLiteral("Книга"));
    QCOMPARE(dialog->secondaryName, QStringLiteral("Выдача"));
    QCOMPARE(field<QComboBox>(dialog, "comboBox")->currentText(), QStringLiteral("1:N"));
    QCOMPARE(field<QLineEdit>(dialog, "lineEdit")->text(), QStringLiteral("берут"));
    // A name chosen in one list is hidden in the other: a third entity first
    // frees both names of the pair.
    auto *secondaries = field<QListWidget>(dialog, "listWidget_2");
    QVERIFY(DrawDriver::clickListRow(secondaries, QStringLiteral("Автор")));
    QVERIFY(DrawDriver::answerRelationshipDialog(dialog, main, secondary, degree, description));
    UiDriver::releaseClosedWindows();

    // Looked up on the sheet anew, since the change may be made by another object in place of the
    // old one. Exactly one must be there: two would mean that the old relationship stayed beside
    // the new.
    const QList<QGraphicsItem *> relationships = itemsOfKind(window->scene, Kind::Relationship);
    QCOMPARE(relationships.size(), 1);
    QGraphicsItem *changed = relationships.first();
    // The slots hold the numbers of the entities and not their names, so each is resolved to an
    // entity first. Checking both ends in their order tells a swapped pair from the original one.
    QCOMPARE(
        entityName(entityByNumber(window->scene, slotInt(changed, RelationshipSlot::FirstEntity))),
        main);
    QCOMPARE(
        entityName(entityByNumber(window->scene, slotInt(changed, RelationshipSlot::SecondEntity))),
        secondary);
    QCOMPARE(slotText(changed, RelationshipSlot::Degree), degree);
    QCOMPARE(slotText(changed, RelationshipSlot::Description), description);
    // The diamond shows degree and description in child texts of its own, apart from the slots; an
    // edit that updated just one of the two would leave the sheet and the file in disagreement.
    QCOMPARE(plainTextOf(keptChildText(changed, Kind::DegreeText)), degree);
    QCOMPARE(plainTextOf(keptChildText(changed, Kind::DescriptionText)), description);
    QCOMPARE(changed->pos(), place);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
    // A refused change would show its reason in this box.
    QVERIFY(!window->msgBox->isVisible());
}

// "1:1" between keys of different types is refused as for a new relationship.
void TestEditing::editedRelationshipPassesTheChecks()
{
    auto window = openWindow();
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    // The keys are int and char:10. "1:N" accepts the pair, so the relationship can be drawn, and
    // only the later change to "1:1" runs into the check.
    suzhnost *loan = keyedEntity(*window, QStringLiteral("Выдача"), QStringLiteral("char:10"));
    QPointer<svyaz> relationship =
        DrawDriver::drawRelationship(*window, book, loan, QStringLiteral("1:N"));
    QVERIFY(relationship);
    // The number tells whether the refused edit left the relationship alone or removed it and drew
    // it again with the old degree.
    const QString number = slotText(relationship, RelationshipSlot::Number);

    UiDriver::doubleClick(viewOf(*window), diamondPoint(relationship));
    setSvyaz *dialog = UiDriver::newestTopLevel<setSvyaz>();
    QVERIFY(dialog);
    // This only says that the dialog could be filled in and confirmed; the refusal follows as a
    // message of the window.
    QVERIFY(DrawDriver::answerRelationshipDialog(dialog, QStringLiteral("Книга"),
                                                 QStringLiteral("Выдача"), QStringLiteral("1:1"),
                                                 QString()));
    QVERIFY(window->msgBox->isVisible());
    QCOMPARE(window->msgBox->text(),
             QStringLiteral("Вы пытаетесь объединить ключевые атрибуты с разными типами данных"));
    // The refusal has to come before anything is taken away: the object still lives and keeps its
    // degree and number.
    QVERIFY(relationship);
    QCOMPARE(slotText(relationship, RelationshipSlot::Degree), QStringLiteral("1:N"));
    QCOMPARE(slotText(relationship, RelationshipSlot::Number), number);
}

// A right click on a diamond that never moved offers both entries.
void TestEditing::diamondMenuEditsAndDeletes()
{
    auto window = openWindow();
    // The diamond stands at the origin; the first entity, without attributes,
    // leaves it uncovered.
    DrawDriver::drawEntity(*window, QStringLiteral("Пустая"));
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    suzhnost *loan = keyedEntity(*window, QStringLiteral("Выдача"));
    // Set up without the pointer, which leaves the diamond where it was made; the comparison with
    // (0, 0) below makes sure of that.
    QPointer<svyaz> relationship = QuickSetup::relate(*window, book, loan);
    QVERIFY(relationship);
    QCOMPARE(relationship->pos(), QPointF(0, 0));
    const QPointF point = diamondPoint(relationship);

    // Held by a QPointer, because the entry belongs to a menu that may be gone by the time it is
    // looked at; the check below then fails instead of using a dead action.
    QPointer<QAction> edit =
        DrawDriver::contextMenuEntry(*window, point, QStringLiteral("Изменить связь..."));
    QVERIFY(edit);
    edit->trigger();
    setSvyaz *dialog = UiDriver::newestTopLevel<setSvyaz>();
    QVERIFY(dialog);
    QCOMPARE(dialog->secondaryName, QStringLiteral("Выдача"));
    // Closed without an answer, so the relationship is unchanged for the second half of the test.
    dialog->close();
    UiDriver::releaseClosedWindows();

    // The menu is opened again for the second entry instead of using anything from the first one.
    QPointer<QAction> remove =
        DrawDriver::contextMenuEntry(*window, point, QStringLiteral("Удалить связь"));
    QVERIFY(remove);
    Question asked;
    answerNextQuestion(QMessageBox::Yes, &asked);
    remove->trigger();
    QCOMPARE(asked.text, DeletionQuestion);
    QVERIFY(!DiagramCheck::onSheet(relationship));
    // Both ends keep a list of their relationships, so deleting the only one has to empty both.
    QCOMPARE(slotText(book, EntitySlot::RelationshipList), QString());
    QCOMPARE(slotText(loan, EntitySlot::RelationshipList), QString());
}

// On a sheet read from a database, deleting a relationship queues the drop of
// its foreign key by the name the database gave it; deleting a column the key
// takes queues that drop before the column's (SQL Server refuses the column
// while the key depends on it).
void TestEditing::importedRelationshipDeletionDropsItsForeignKey()
{
    // The test needs the database client; if that is not ready, the reported text says why, before
    // a server is started for nothing.
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/orders_customers.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    MainWindow *window = session.openConnectedWindow(QStringLiteral("Продажи"));
    QVERIFY(window && window->ui->action_5->isEnabled());
    // Reads the database into the sheet. From then on deletions are also queued as SQL, which the
    // rest of the test follows.
    window->ui->action_5->trigger();
    QVERIFY(window->dbImported);
    QGraphicsItem *orders = entityByName(window->scene, QStringLiteral("Orders"));
    QVERIFY(orders);
    const QList<QGraphicsItem *> relationships = itemsOfKind(window->scene, Kind::Relationship);
    // Orders refers to Customers and to Shops, and the order lines refer to Orders.
    QCOMPARE(relationships.size(), 3);

    QPointer<svyaz> byCustomer;
    QPointer<svyaz> byShop;
    for (QGraphicsItem *relationship : relationships) {
        auto *diamond = dynamic_cast<svyaz *>(relationship);
        // The relationships are told apart by the name the database gave the foreign key, as their
        // order on the sheet is not what this test is about.
        if (slotText(relationship, RelationshipSlot::ImportedFkName) == "FK_Orders_Customers")
            byCustomer = diamond;
        else if (slotText(relationship, RelationshipSlot::ImportedFkName) == "FK_Orders_Shops")
            byShop = diamond;
    }
    QVERIFY(byCustomer && byShop);
    // Arranging can move the diamonds, so it has to come before the point for the right click is
    // taken from one of them.
    window->on_action_Arrange_triggered();

    QPointer<QAction> remove = DrawDriver::contextMenuEntry(*window, diamondPoint(byCustomer),
                                                            QStringLiteral("Удалить связь"));
    QVERIFY(remove);
    UiDriver::answerNextQuestion(QMessageBox::Yes);
    remove->trigger();
    QVERIFY(!DiagramCheck::onSheet(byCustomer));
    // The drop names Orders, the table that holds the foreign key, and not Customers, to which it
    // refers.
    QCOMPARE(window->pendingSqlEdit->toPlainText(),
             QStringLiteral("ALTER TABLE [Orders] DROP CONSTRAINT [FK_Orders_Customers];\n"));

    QGraphicsItem *shopColumn = nullptr;
    for (QGraphicsItem *attribute : attributesOf(orders)) {
        if (slotText(attribute, AttributeSlot::Name) == QLatin1String("ShopID"))
            shopColumn = attribute;
    }
    QVERIFY(shopColumn);
    // delS() works on the window's current item, so the column is made current first, as the
    // pointer would have done it.
    window->reciveTekuzhSuzh(shopColumn);
    Question asked;
    answerNextQuestion(QMessageBox::Yes, &asked);
    window->delS();
    QVERIFY2(asked.text.contains(QStringLiteral("«Shops — Orders» (1:N)")), qPrintable(asked.text));
    // Deleting the column leaves the relationship on the sheet; only its tie to the database key
    // is cut.
    QVERIFY(byShop);
    // The queue grows at its end: the first line comes from the relationship deleted before, the
    // other two from this column, the constraint ahead of the column it depends on.
    QCOMPARE(window->pendingSqlEdit->toPlainText(),
             QStringLiteral("ALTER TABLE [Orders] DROP CONSTRAINT [FK_Orders_Customers];\n"
                            "ALTER TABLE [Orders] DROP CONSTRAINT [FK_Orders_Shops];\n"
                            "ALTER TABLE [Orders] DROP COLUMN [ShopID];\n"));
    // The key is already queued to be dropped, so the relationship must not carry its name any
    // longer; a later deletion could otherwise queue the same drop again.
    QCOMPARE(slotText(byShop, RelationshipSlot::ImportedFkName), QString());
}

// Orders stays (order lines refer to it) but loses the relationships in which
// it is the secondary entity: the foreign keys of its table go with them.
void TestEditing::importedMainEntityKeptDropsItsForeignKeys()
{
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/orders_customers.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    MainWindow *window = session.openConnectedWindow(QStringLiteral("Продажи"));
    QVERIFY(window);
    window->ui->action_5->trigger();
    QPointer<suzhnost> orders =
        dynamic_cast<suzhnost *>(entityByName(window->scene, QStringLiteral("Orders")));
    QVERIFY(orders);
    window->reciveTekuzhSuzh(orders);
    UiDriver::answerNextQuestion(QMessageBox::Yes);
    window->delS();
    // Although the question was answered with Yes, the entity must survive.
    QVERIFY(orders);
    QCOMPARE(window->msgBox->text(), QStringLiteral("Вы хотите удалить главную сущность"));
    // Of the three relationships one is left, the one in which Orders is the main entity for the
    // order lines.
    QCOMPARE(itemsOfKind(window->scene, Kind::Relationship).size(), 1);
    // Two constraints and nothing more: as the entity stays, no drop of its table may be queued.
    QCOMPARE(window->pendingSqlEdit->toPlainText(),
             QStringLiteral("ALTER TABLE [Orders] DROP CONSTRAINT [FK_Orders_Customers];\n"
                            "ALTER TABLE [Orders] DROP CONSTRAINT [FK_Orders_Shops];\n"));
}

void TestEditing::rubberBandSelects()
{
    auto window = openWindow();
    suzhnost *first = DrawDriver::drawEntity(*window, QStringLiteral("Первая"));
    suzhnost *second = DrawDriver::drawEntity(*window, QStringLiteral("Вторая"));
    suzhnost *third = DrawDriver::drawEntity(*window, QStringLiteral("Третья"));
    // The band starts outside the first entity and ends in the middle of the second, so it touches
    // both while the third stays beyond its end.
    const QPointF from = emptyPointBelow(first);
    UiDriver::viewportPoint(viewOf(*window), third->sceneBoundingRect().center());
    UiDriver::drag(viewOf(*window), from, second->sceneBoundingRect().center());
    QCOMPARE(selectedDiagramItems(*window), QList<QGraphicsItem *>({first, second}));
    QVERIFY(!third->isSelected());
    // The entity still stands where it was drawn, so the drag drew a band and did not carry the
    // entity along.
    QCOMPARE(first->pos(), QPointF(0, 100));
}

void TestEditing::otherButtonsDrawNoBand()
{
    auto window = openWindow();
    suzhnost *first = DrawDriver::drawEntity(*window, QStringLiteral("Первая"));
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        // The same path over the entity would select it with the left button, so an empty
        // selection is due to the button alone.
        dragWith(*window, emptyPointBelow(first), first->sceneBoundingRect().center(), button);
        // A press of another button may have opened a window such as a menu; it is closed so that
        // the next button works on a free view.
        UiDriver::closeOtherTopLevels(window.get());
        QCOMPARE(selectedDiagramItems(*window), QList<QGraphicsItem *>());
    }
}

void TestEditing::ctrlClickAddsToSelection()
{
    auto window = openWindow();
    suzhnost *first = DrawDriver::drawEntity(*window, QStringLiteral("Первая"));
    suzhnost *second = DrawDriver::drawEntity(*window, QStringLiteral("Вторая"));
    clickWith(*window, UiDriver::freePointOf(first), Qt::NoModifier);
    clickWith(*window, UiDriver::freePointOf(second), Qt::ControlModifier);
    QCOMPARE(selectedDiagramItems(*window), QList<QGraphicsItem *>({first, second}));
    // Both entities are selected at this point. A plain click on one of them has to narrow the
    // selection to it, not leave the pair as it was.
    clickWith(*window, UiDriver::freePointOf(first), Qt::NoModifier);
    QCOMPARE(selectedDiagramItems(*window), QList<QGraphicsItem *>({first}));
}

// Both selected entities and the diamond move; the relationship's lines follow.
void TestEditing::dragMovesEverySelectedItem()
{
    auto window = openWindow();
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    suzhnost *loan = keyedEntity(*window, QStringLiteral("Выдача"));
    svyaz *relationship = DrawDriver::drawRelationship(*window, book, loan, QStringLiteral("1:N"));
    QVERIFY(relationship);
    window->ui->action_SelectAll->trigger();
    const QPointF bookFrom = book->pos();
    const QPointF loanFrom = loan->pos();
    const QPointF diamondFrom = relationship->pos();
    // Only one of the selected items is grabbed; the others have to come along through the
    // selection.
    const QPointF grab = UiDriver::freePointOf(loan);
    UiDriver::drag(viewOf(*window), grab, grab + QPointF(120, 90));
    // The real shift is measured on the grabbed entity and then required of the others, so the
    // test need not know how much of the 120 by 90 the view uses.
    const QPointF moved = loan->pos() - loanFrom;
    // The full way would be 120 + 90 = 210. The bound leaves room for a drag that starts late, yet
    // rules out that all the items agree merely because none of them moved.
    QVERIFY(moved.manhattanLength() > 100);
    QCOMPARE(book->pos() - bookFrom, moved);
    QCOMPARE(relationship->pos() - diamondFrom, moved);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

void TestEditing::selectAllAndEscape_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("menu") << false;
    QTest::newRow("Ctrl+A") << true;
}

void TestEditing::selectAllAndEscape()
{
    QFETCH(bool, shortcut);
    auto window = openWindow();
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    suzhnost *loan = keyedEntity(*window, QStringLiteral("Выдача"));
    svyaz *relationship = DrawDriver::drawRelationship(*window, book, loan, QStringLiteral("1:N"));
    // Compared here because trigger() presses whatever shortcut the action has and would accept a
    // wrong one.
    QCOMPARE(window->ui->action_SelectAll->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    trigger(*window, window->ui->action_SelectAll, shortcut);
    const QList<QGraphicsItem *> selected = selectedDiagramItems(*window);
    // Compared as sets, as the order of the selected items does not matter here.
    QCOMPARE(QSet<QGraphicsItem *>(selected.begin(), selected.end()),
             QSet<QGraphicsItem *>({book, loan, relationship}));
    pressKeys(*window, QKeySequence(Qt::Key_Escape));
    // Asks the scene itself and not the walk over the diagram items, so a selected item of any
    // other kind would be noticed too.
    QCOMPARE(window->scene->selectedItems(), QList<QGraphicsItem *>());
}

void TestEditing::deleteSelection_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("menu") << false;
    QTest::newRow("Delete") << true;
}

// One question for the whole selection; the main entity goes once the
// secondary entity took the relationship along.
void TestEditing::deleteSelection()
{
    QFETCH(bool, shortcut);
    auto window = openWindow();
    // The entities may be destroyed by the deletion, so they are held by pointers that turn null
    // with them.
    QPointer<suzhnost> book = keyedEntity(*window, QStringLiteral("Книга"));
    QPointer<suzhnost> loan = keyedEntity(*window, QStringLiteral("Выдача"));
    QPointer<suzhnost> author = keyedEntity(*window, QStringLiteral("Автор"));
    QVERIFY(DrawDriver::drawRelationship(*window, book, loan, QStringLiteral("1:N")));
    QCOMPARE(window->ui->action_Delete->shortcut(), QKeySequence(QKeySequence::Delete));
    clickWith(*window, UiDriver::freePointOf(book), Qt::NoModifier);
    clickWith(*window, UiDriver::freePointOf(loan), Qt::ControlModifier);

    // Counts the boxes with a repeating timer, as answerNextQuestion would answer the first and
    // leave a second one standing. The timer fires inside the box's own event loop.
    int questions = 0;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&questions] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            ++questions;
            box->button(QMessageBox::Yes)->click();
        }
    });
    watcher.start(10);
    // Returns once the last box is answered, so the timer can be stopped right after it and the
    // count is final.
    trigger(*window, window->ui->action_Delete, shortcut);
    watcher.stop();

    QCOMPARE(questions, 1);
    QVERIFY(!DiagramCheck::onSheet(book) && !DiagramCheck::onSheet(loan));
    QVERIFY(author);
    QCOMPARE(namesOf(*window), QStringList({QStringLiteral("Автор")}));
    QCOMPARE(window->suzhCount, 1);
    QVERIFY(itemsOfKind(window->scene, Kind::Relationship).isEmpty());
    // The main entity is refused while a relationship still hangs on it. A hidden message box
    // shows that the secondary entity and the relationship went first, although the main entity
    // was selected first.
    QVERIFY(!window->msgBox->isVisible());
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

void TestEditing::deleteSelectionKeepsMainEntity()
{
    auto window = openWindow();
    QPointer<suzhnost> book = keyedEntity(*window, QStringLiteral("Книга"));
    QPointer<suzhnost> loan = keyedEntity(*window, QStringLiteral("Выдача"));
    QPointer<suzhnost> author = keyedEntity(*window, QStringLiteral("Автор"));
    QVERIFY(DrawDriver::drawRelationship(*window, book, loan, QStringLiteral("1:N")));
    // The secondary entity is left out on purpose: its relationship stays, so Книга is still a
    // main entity and has to be kept, while Автор is free to go.
    book->setSelected(true);
    author->setSelected(true);

    Question asked;
    answerNextQuestion(QMessageBox::Yes, &asked);
    window->ui->action_Delete->trigger();
    QCOMPARE(asked.text, DeletionQuestion);
    // One refused entity does not stop the others: the deletion is done as far as it can be.
    QVERIFY(DiagramCheck::onSheet(book) && DiagramCheck::onSheet(loan) &&
            !DiagramCheck::onSheet(author));
    QVERIFY(window->msgBox->isVisible());
    // After the usual sentence a second line names the entity and the relationship that keep it,
    // since with several items selected the sentence alone would not say which one is meant.
    QCOMPARE(window->msgBox->text(),
             QStringLiteral("Вы хотите удалить главную сущность\n«Книга» — главная сущность "
                            "связей «Книга — Выдача» (1:N)"));
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

void TestEditing::copyPaste_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("menu") << false;
    QTest::newRow("Ctrl+C, Ctrl+V") << true;
}

// The copies stand 40 right of and below their originals, with their
// attributes where the originals have theirs, and take free names.
void TestEditing::copyPaste()
{
    QFETCH(bool, shortcut);
    auto window = openWindow();
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    atribut *title =
        QuickSetup::attribute(*window, book, QStringLiteral("Название"), KeyMarker::NoKey,
                              QStringLiteral("varchar"), QStringLiteral("-1"));
    // Properties beyond name, type and key: all three differ from their empty state, so a copy
    // that lost one of them fails the comparison further down.
    ColumnProperties titleProperties;
    titleProperties.notNull = true;
    titleProperties.defaultValue = QStringLiteral("(N'без названия')");
    titleProperties.description = QStringLiteral("как на обложке");
    setColumnProperties(title, titleProperties);
    suzhnost *loan = keyedEntity(*window, QStringLiteral("Выдача"));
    keyedEntity(*window, QStringLiteral("Автор"));
    svyaz *relationship = DrawDriver::drawRelationship(*window, book, loan, QStringLiteral("1:N"),
                                                       QStringLiteral("берут"));
    QVERIFY(relationship);
    // Gives the diamond a place of its own, so the copy's position can be told from that of a
    // newly drawn diamond.
    UiDriver::drag(viewOf(*window), diamondPoint(relationship),
                   diamondPoint(relationship) + QPointF(150, 180));
    // Only the two entities are selected. The relationship is expected in the copy all the same,
    // because both its ends are.
    clickWith(*window, UiDriver::freePointOf(book), Qt::NoModifier);
    clickWith(*window, UiDriver::freePointOf(loan), Qt::ControlModifier);

    trigger(*window, window->ui->action_Copy, shortcut);
    // The copy is ordinary text in the form of a scheme file, followed by the layout part with the
    // positions.
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.startsWith(QStringLiteral("<suzhnost>Книга</suzhnost>\n<atribut>Код_Книга//"
                                              "keyInt//int//0</atribut>\n")),
             qPrintable(copied));
    // The layout line has to follow the relationships directly. It is what sets a copy apart from
    // other scheme text, which the paste ignores.
    QVERIFY2(copied.contains(
                 QStringLiteral("<svyaz>Книга-Выдача-1:N-берут;</svyaz>\nveltrin-layout 1\n")),
             qPrintable(copied));

    // Two pastes of one copy: the second has to find "_2" taken and go on to "_3".
    trigger(*window, window->ui->action_Paste, shortcut);
    trigger(*window, window->ui->action_Paste, shortcut);
    QCOMPARE(namesOf(*window), QStringList({"Книга", "Выдача", "Автор", "Книга_2", "Выдача_2",
                                            "Книга_3", "Выдача_3"}));
    QCOMPARE(itemsOfKind(window->scene, Kind::Relationship).size(), 3);
    QGraphicsItem *copy = entityByName(window->scene, QStringLiteral("Книга_3"));
    // Taken from the second paste: 40 from the original and not 80, so the shift is counted from
    // the copied positions and does not grow with each paste.
    QCOMPARE(copy->pos(), book->pos() + QPointF(40, 40));
    QCOMPARE(entityByName(window->scene, QStringLiteral("Выдача_2"))->pos(),
             loan->pos() + QPointF(40, 40));
    QCOMPARE(attributesOf(copy).size(), 2);
    for (int i = 0; i < 2; ++i) {
        // An attribute's position is relative to its entity, so equal numbers mean the same place
        // beside the copy.
        QCOMPARE(attributesOf(copy).at(i)->pos(), attributesOf(book).at(i)->pos());
        for (int slot : {AttributeSlot::Type, AttributeSlot::KeyMarker, AttributeSlot::ColumnDef,
                         AttributeSlot::Name})
            QCOMPARE(slotText(attributesOf(copy).at(i), slot),
                     slotText(attributesOf(book).at(i), slot));
    }
    QCOMPARE(columnProperties(attributesOf(copy).at(1)), titleProperties);
    // The last relationship is the one from the second paste, the same paste that made "Книга_3".
    QGraphicsItem *copiedRelationship = itemsOfKind(window->scene, Kind::Relationship).last();
    QCOMPARE(copiedRelationship->pos(), relationship->pos() + QPointF(40, 40));
    QCOMPARE(slotText(copiedRelationship, RelationshipSlot::Description), QStringLiteral("берут"));
    // The copied relationship joins the copies: its end holds the number of "Книга_3" and not that
    // of the original.
    QCOMPARE(slotInt(copiedRelationship, RelationshipSlot::FirstEntity),
             slotInt(copy, EntitySlot::Number));
    // The latest copies are the selection.
    QCOMPARE(selectedDiagramItems(*window).size(), 3);
    QVERIFY(!window->msgBox->isVisible());
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

void TestEditing::pasteIntoAnotherWindow()
{
    auto window = openWindow();
    suzhnost *book = keyedEntity(*window, QStringLiteral("Книга"));
    book->setSelected(true);
    window->ui->action_Copy->trigger();
    // The window copied from is gone before the paste, so all that is needed has to be in the
    // clipboard.
    window.reset();

    auto other = openWindow();
    keyedEntity(*other, QStringLiteral("Читатель"));
    pressKeys(*other, QKeySequence::Paste);
    // The name is free in this window, so the copy keeps it without a number.
    QCOMPARE(namesOf(*other), QStringList({"Читатель", "Книга"}));
    // The first entity of a sheet is drawn at (0, 100); with the shift of 40 each way that makes
    // (40, 140), although the original no longer exists.
    QCOMPARE(entityByName(other->scene, QStringLiteral("Книга"))->pos(), QPointF(40, 140));
    QCOMPARE(other->suzhCount, 2);
    QCOMPARE(DiagramCheck::problems(*other), QStringList());
}

// The second row is a well-formed scheme, yet without the layout part a copy ends with. It shows
// that the form of the records alone does not make a text fit for pasting.
void TestEditing::pasteOfOtherTextAddsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain text") << "Книга";
    QTest::newRow("a schema file without positions")
        << "<suzhnost>Книга</suzhnost>\n<atribut>Код//keyInt//int//0</atribut>\n<svyaz></svyaz>";
    QTest::newRow("nothing") << "";
}

void TestEditing::pasteOfOtherTextAddsNothing()
{
    QFETCH(QString, text);
    auto window = openWindow();
    // Has the name used in the texts, so a paste that went through would show as a second entity
    // with another name.
    keyedEntity(*window, QStringLiteral("Книга"));
    QGuiApplication::clipboard()->setText(text);
    pressKeys(*window, QKeySequence::Paste);
    QCOMPARE(namesOf(*window), QStringList({QStringLiteral("Книга")}));
    QCOMPARE(window->suzhCount, 1);
}

// Builds the application object before the tests run. The include below brings in what moc makes
// of this source, needed because the class with Q_OBJECT is declared here and not in a header.
QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
