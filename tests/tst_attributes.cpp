/*
 * Tests an entity's attributes from the fields of their dialog to the slots, counts and shapes
 * that a confirmed dialog leaves on the sheet. A test that needs a sheet builds its own Sheet,
 * then gets attributes through the dialog (addPlaceholder, addAttribute) or from texts without one
 * (attributeFromTexts), and reads the outcome from the items' slots. The attribute count and key
 * count are kept on the entity, so many tests compare them with the children really present.
 * Dialogs delete themselves on close, so a test that checks for their disappearance holds a
 * QPointer and lets deferred deletions run first.
 */
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/atrparam.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "quicksetup.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

using AttributeInput = DrawDriver::Attribute;
using UiDriver::field;
using UiDriver::releaseClosedWindows;

// A shown main window with one entity, "Сущность1", added with the tool-bar button.
struct Sheet
{
    // The window is shown before the click, and the click makes the new entity the window's
    // current item, which is where the pointer is taken from.
    Sheet()
    {
        window.show();
        QTest::mouseClick(window.suzhButton, Qt::LeftButton);
        entity = window.currentItem;
    }
    QGraphicsView *view() const { return window.ui->graphicsView; }

    MainWindow window;
    // Kept apart from window.currentItem, which follows the pointer: hovering over an attribute
    // makes that one current. The scene owns the item, so nothing is deleted here, and the pointer
    // is stale once the sheet is replaced.
    QGraphicsItem *entity = nullptr;
};

// A point of the attribute's ellipse clear of its name text and its delete handle.
QPointF ellipsePoint(const QGraphicsItem *attribute)
{
    return attribute->mapToScene(0, -10);
}

// Stops with the dialog still open. The attribute already hangs on the entity at this point,
// counted and named "Atribut"; confirming the dialog fills it, cancelling removes it.
atribut *addPlaceholder(Sheet &sheet)
{
    return DrawDriver::openAttributeFromButton(sheet.window, sheet.entity);
}

// Goes the whole way through the dialog and leaves none open: `editor` is null again afterwards.
// The result is guarded because an attribute can be deleted by its own dialog, as one confirmed
// with an empty name is.
QPointer<atribut> addAttribute(Sheet &sheet, const AttributeInput &input)
{
    return DrawDriver::addAttributeFromButton(sheet.window, sheet.entity, input);
}

// Returns null when the double click opened no dialog, so callers verify the result. The pointer
// is raw and stale after the dialog is closed; a test that looks at it later takes it into a
// QPointer.
atrparam *openEditor(Sheet &sheet, atribut *attribute)
{
    UiDriver::doubleClick(sheet.view(), ellipsePoint(attribute));
    return attribute->editor;
}

// An attribute from four texts, as the schema reader and the import build one.
atribut *attributeFromTexts(Sheet &sheet, const QString &name, const QString &marker,
                            const QString &type, const QString &length)
{
    return QuickSetup::attribute(sheet.window, sheet.entity, name, marker, type, length);
}

QStringList offeredTypes(atrparam *dialog)
{
    auto *types = field<QComboBox>(dialog, "comboBox");
    QStringList offered;
    for (int row = 0; row < types->count(); ++row)
        offered << types->itemText(row);
    return offered;
}

QGraphicsTextItem *nameTextOf(const QGraphicsItem *attribute)
{
    // The cast gives null if the item found is not a text item.
    return qgraphicsitem_cast<QGraphicsTextItem *>(attributeNameText(attribute));
}

bool nameUnderlined(const QGraphicsItem *attribute)
{
    // charFormat() describes the character before the cursor, so the cursor first steps over the
    // first character. That one character stands for the whole name.
    QTextCursor cursor(nameTextOf(attribute)->document());
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().fontUnderline();
}

QGraphicsLineItem *lineOf(const QGraphicsItem *attribute)
{
    return qgraphicsitem_cast<QGraphicsLineItem *>(attributeLine(attribute));
}

int attributeCount(const QGraphicsItem *entity)
{
    return slotInt(entity, EntitySlot::AttributeCount);
}

int keyCount(const QGraphicsItem *entity)
{
    return slotInt(entity, EntitySlot::KeyCount);
}

// Keeps the order of childItems(), so comparing the list checks the order of the children as well
// as their kinds.
QStringList childKinds(const QGraphicsItem *item)
{
    QStringList kinds;
    for (const QGraphicsItem *child : item->childItems())
        kinds << kindOf(child);
    return kinds;
}

// Compares each axis by itself, limits included: with a tolerance of 1, points that differ by (1,
// 1) still count as close although they lie about 1.4 apart.
bool closeTo(const QPointF &a, const QPointF &b, qreal tolerance)
{
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot named without it, which then runs once per row; cleanup() is a reserved name and runs after
// each of those runs.
class TestAttributes : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void dialogForm_data();
    void dialogForm();
    void dialogTabOrder();
    void dialogTypes();

    void addOpensDialog_data();
    void addOpensDialog();
    void addNeedsEntity_data();
    void addNeedsEntity();
    void placementAroundEntity();

    void newDialogStartsEmpty();
    void closingSendsNothing_data();
    void closingSendsNothing();
    void dialogAnswer_data();
    void dialogAnswer();

    void confirmedAttribute_data();
    void confirmedAttribute();
    void confirmingKeyTwiceCountsOnce();
    void keyTurnedPlain();
    void emptyNameRemoves_data();
    void emptyNameRemoves();

    void setAtrBuildsAttribute_data();
    void setAtrBuildsAttribute();

    void editDialogShowsAttribute_data();
    void editDialogShowsAttribute();
    void everyOpeningHasFreshDialog();
    void unlistedTypeJoinsThatDialog_data();
    void unlistedTypeJoinsThatDialog();
    void lengthTypedWithKeys_data();
    void lengthTypedWithKeys();

    void hoverShowsDeleteHandle();
    void draggingAttributeReshapesLine();
    void draggingEntityCarriesAttributes();
};

void TestAttributes::cleanup()
{
    // Runs after a failed row too. A failing QCOMPARE or QVERIFY returns from the test at once, so
    // a dialog may still be open here and would otherwise be found by newestTopLevel() in the next
    // test.
    UiDriver::closeAllWindows();
}

// One row per widget of the dialog's grid. An empty text means that the text is not compared, as
// for the input fields.
void TestAttributes::dialogForm_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("columnSpan");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("timesNewRoman");

    // clang-format off
    QTest::newRow("name label")   << "label_2"  << 0 << 0 << 2 << "Название атрибута" << true;
    QTest::newRow("name")         << "lineEdit" << 1 << 0 << 2 << ""                  << true;
    QTest::newRow("type label")   << "label_3"  << 2 << 0 << 2 << "Тип данных атрибута" << true;
    QTest::newRow("type")         << "comboBox" << 3 << 0 << 2 << ""                  << true;
    // The length label and its field share row 4, one column each, and so do the two buttons in
    // row 6; the other widgets listed span both columns.
    QTest::newRow("length label") << "label"    << 4 << 0 << 1 << "Количество символов" << true;
    QTest::newRow("length")       << "spinBox"  << 4 << 1 << 1 << ""                  << true;
    QTest::newRow("key")          << "checkBox" << 5 << 0 << 2 << "Первичный ключ"    << false;
    QTest::newRow("confirm")      << "pushButton" << 6 << 0 << 1 << "Подтвердить"     << false;
    QTest::newRow("cancel")       << "pushButton_2" << 6 << 1 << 1 << "Отмена"        << true;
    // clang-format on
}

void TestAttributes::dialogForm()
{
    QFETCH(QString, objectName);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, columnSpan);
    QFETCH(QString, text);
    QFETCH(bool, timesNewRoman);

    atrparam dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("atrparam"));
    QCOMPARE(dialog.size(), QSize(275, 222));
    auto *grid = dialog.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    auto *widget = dialog.findChild<QWidget *>(objectName);
    QVERIFY(widget);

    // These start values match no row of the table. A widget that is not directly in the grid has
    // index -1, getItemPosition() then leaves them as they are, and the comparisons fail.
    int foundRow = -1, foundColumn = -1, rowSpan = 0, foundSpan = 0;
    grid->getItemPosition(grid->indexOf(widget), &foundRow, &foundColumn, &rowSpan, &foundSpan);
    QCOMPARE(foundRow, row);
    QCOMPARE(foundColumn, column);
    QCOMPARE(rowSpan, 1);
    QCOMPARE(foundSpan, columnSpan);
    if (!text.isEmpty())
        QCOMPARE(widget->property("text").toString(), text);
    // Just the labels that span both columns have to be centred; the length label beside its field
    // is left out.
    if (auto *label = qobject_cast<QLabel *>(widget); label && columnSpan == 2)
        QCOMPARE(label->alignment(), Qt::AlignCenter);

    QCOMPARE(widget->font().pointSize(), 12);
    QVERIFY(widget->font().bold());
    // Compared as a yes or no, so the rows with false demand another family. font() gives the
    // family that was asked for, so the font need not be installed.
    QCOMPARE(widget->font().family() == QLatin1String("Times New Roman"), timesNewRoman);
}

void TestAttributes::dialogTabOrder()
{
    atrparam dialog;
    dialog.show();
    // Without an active window QApplication::focusWidget() is null and the key clicks below would
    // have no target.
    QApplication::setActiveWindow(&dialog);
    auto *name = field<QLineEdit>(&dialog, "lineEdit");
    // The name field is the start of the round, so the first Tab must lead to the type list.
    name->setFocus(Qt::TabFocusReason);
    // The column's other properties come after the key box, before the buttons;
    // the fields of parameters that "char" does not take are disabled and passed over.
    const QStringList expected{
        QStringLiteral("comboBox"),          QStringLiteral("spinBox"),
        QStringLiteral("checkBox"),          QStringLiteral("checkBox_NotNull"),
        QStringLiteral("checkBox_Unique"),   QStringLiteral("checkBox_Identity"),
        QStringLiteral("lineEdit_Default"),  QStringLiteral("lineEdit_Check"),
        QStringLiteral("lineEdit_Computed"), QStringLiteral("lineEdit_Description"),
        QStringLiteral("pushButton"),        QStringLiteral("pushButton_2"),
        QStringLiteral("lineEdit")};
    // Thirteen Tabs, the last of which returns to the name field and so closes the circle; a
    // widget added to the chain without being listed breaks the comparison at its place.
    for (const QString &next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *widget = dialog.findChild<QWidget *>(next);
        QWidget *focus = QApplication::focusWidget();
        // A compound widget may keep the focus in an inner widget, so an ancestor of the focus
        // widget counts as well.
        QVERIFY2(focus == widget || widget->isAncestorOf(focus), qPrintable(next));
    }
}

void TestAttributes::dialogTypes()
{
    atrparam dialog;
    auto *type = field<QComboBox>(&dialog, "comboBox");
    QStringList types;
    for (int row = 0; row < type->count(); ++row)
        types << type->itemText(row);
    // The form's seven types first, in their order, then every other type of SQL Server.
    QCOMPARE(types.mid(0, 7),
             QStringList({"char", "int", "float", "money", "varchar", "varchar(max)", "date"}));
    // Takes everything after the seventh entry, so an added, missing or moved type fails here.
    QCOMPARE(types.mid(7), QStringList({"nchar",       "nvarchar",      "binary",
                                        "varbinary",   "decimal",       "numeric",
                                        "datetime2",   "time",          "datetimeoffset",
                                        "bigint",      "smallint",      "tinyint",
                                        "bit",         "smallmoney",    "real",
                                        "datetime",    "smalldatetime", "uniqueidentifier",
                                        "xml",         "sql_variant",   "rowversion",
                                        "hierarchyid", "geography",     "geometry",
                                        "text",        "ntext",         "image"}));

    // The length field follows the chosen type and keeps its value while disabled.
    auto *length = field<QSpinBox>(&dialog, "spinBox");
    length->setValue(12);
    // In this order the field is enabled for char, disabled for int, float and money, enabled for
    // varchar and disabled again. A field that lost its value on either change would no longer
    // show 12.
    for (const QString &chosen : types.mid(0, 7)) {
        type->setCurrentIndex(type->findText(chosen));
        QCOMPARE(length->isEnabled(), chosen == "char" || chosen == "varchar");
        QCOMPARE(length->value(), 12);
    }
}

void TestAttributes::addOpensDialog_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("tool-bar button") << "button";
    QTest::newRow("entity's A handle") << "handle";
    QTest::newRow("context menu") << "menu";
}

// Three ways to the same result: after the branch each row has to meet the same placeholder and
// the same modal dialog.
void TestAttributes::addOpensDialog()
{
    QFETCH(QString, entry);
    Sheet sheet;
    if (entry == "button") {
        addPlaceholder(sheet);
    } else if (entry == "handle") {
        // value(0) returns null for an empty list where at(0) would abort, so a missing handle
        // shows up as a failed check.
        QGraphicsItem *handle = childrenOfKind(sheet.entity, Kind::AddAttributeHandle).value(0);
        QVERIFY(handle);
        // A hidden graphics item receives no mouse events, so the handle has to be brought up by
        // hovering before the click can reach it.
        UiDriver::hover(sheet.view(), UiDriver::centreOf(handle));
        QVERIFY(handle->isVisible());
        UiDriver::click(sheet.view(), UiDriver::centreOf(handle));
    } else {
        UiDriver::rightClick(sheet.view(), UiDriver::freePointOf(sheet.entity));
        // The menu is still open when rightClick() returns, so it can be found among the top-level
        // widgets.
        auto *menu = UiDriver::newestTopLevel<QMenu>();
        QVERIFY(menu);
        QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("Добавить атрибут"));
        menu->actions().value(0)->trigger();
        // trigger() runs the action without closing the menu, as a real click on the entry would.
        menu->close();
    }

    atribut *attribute = sheet.window.newAtr;
    QVERIFY(attribute);
    QCOMPARE(attribute->parentItem(), sheet.entity);
    // The placeholder counts before anything is confirmed, so a cancelled dialog has to take the
    // count back.
    QCOMPARE(attributeCount(sheet.entity), 1);
    QCOMPARE(nameTextOf(attribute)->toPlainText(), QStringLiteral("Atribut"));
    atrparam *dialog = UiDriver::newestTopLevel<atrparam>();
    QVERIFY(dialog);
    QCOMPARE(attribute->editor.data(), dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Добавление атрибута"));
    QVERIFY(dialog->isModal());
    // The other tests rely on this attribute: a closed dialog is deleted, and `editor` goes back
    // to null with it.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
}

void TestAttributes::addNeedsEntity_data()
{
    // Says what becomes of the window's current item between the press that enables the button and
    // the click on it.
    QTest::addColumn<QString>("current");
    QTest::newRow("pointer last over an attribute") << "attribute";
    QTest::newRow("entity gone with a new sheet") << "gone";
}

// The add-attribute button stays enabled after a press on an entity, while the
// current item can change under it.
void TestAttributes::addNeedsEntity()
{
    QFETCH(QString, current);
    Sheet sheet;
    QPointer<atribut> first = attributeFromTexts(sheet, "id", KeyMarker::KeyInt, "int", "");
    UiDriver::click(sheet.view(), UiDriver::freePointOf(sheet.entity));
    QVERIFY(sheet.window.atrButton->isEnabled());
    if (current == "attribute") {
        UiDriver::hover(sheet.view(), ellipsePoint(first));
        // Both sides are brought to one pointer type, as QCOMPARE needs; the same address is then
        // the same item.
        QCOMPARE(static_cast<QGraphicsItem *>(sheet.window.currentItem),
                 static_cast<QGraphicsItem *>(first.data()));
    } else {
        sheet.window.ui->action_6->trigger();
        QVERIFY(!sheet.window.currentItem);
    }
    QTest::mouseClick(sheet.window.atrButton, Qt::LeftButton);

    QVERIFY(!UiDriver::newestTopLevel<atrparam>());
    QVERIFY(!sheet.window.newAtr);
    // If the new sheet has deleted the attribute, this pointer is null and the entity, which went
    // with it, is not read. Otherwise nothing may have been added to either of them.
    if (first) {
        QCOMPARE(attributeCount(sheet.entity), 1);
        // The line, the name text and the delete handle: a fourth child would mean that the new
        // attribute was hung on the attribute under the pointer.
        QCOMPARE(first->childItems().size(), 3);
    }
}

void TestAttributes::placementAroundEntity()
{
    Sheet sheet;
    // Points 200 units from the entity's origin, 0.75 radian apart, going left from straight
    // above. For the second, 200 * sin(0.75) = 136.3 and 200 * cos(0.75) = 146.3; for the third,
    // at 1.5 radian, they are 199.5 and 14.1.
    const QList<QPointF> expected{QPointF(0, -200), QPointF(-136.3, -146.3),
                                  QPointF(-199.5, -14.1)};
    QList<QPointer<atribut>> attributes;
    for (int i = 0; i < expected.size(); ++i) {
        attributes << addAttribute(sheet, {QStringLiteral("column%1").arg(i), "char"});
        QVERIFY(attributes.last());
        QCOMPARE(attributeCount(sheet.entity), i + 1);
        // The stored count and the children really present are separate things, so both are
        // compared after each addition.
        QCOMPARE(attributesOf(sheet.entity).size(), i + 1);
    }
    for (int i = 0; i < expected.size(); ++i) {
        atribut *attribute = attributes.at(i);
        QVERIFY2(closeTo(attribute->pos(), expected.at(i), 0.05), qPrintable(QString::number(i)));
        QCOMPARE(childKinds(attribute), QStringList({Kind::AttributeLine, Kind::AttributeText,
                                                     Kind::DeleteAttributeHandle}));
        // The line runs from inside the ellipse to the point (30, 0) of the entity.
        QGraphicsLineItem *line = lineOf(attribute);
        QCOMPARE(line->line().p1(), QPointF(30, 15));
        // The attribute is a child of the entity, so the entity's point (30, 0) is (30 - x, -y) in
        // the attribute's coordinates. For the first attribute, at (0, -200), the line ends at
        // (30, 200).
        QCOMPARE(slotText(line, LineSlot::EndX).toDouble(), 30 - attribute->x());
        QCOMPARE(slotText(line, LineSlot::EndY).toDouble(), -attribute->y());
        // The same end seen from the entity. The tolerance of half a unit leaves room for an end
        // point in whole numbers.
        QVERIFY(closeTo(line->mapToItem(sheet.entity, line->line().p2()), QPointF(30, 0), 0.5));
    }
    // The name text follows the attributes among the entity's children.
    QCOMPARE(kindOf(sheet.entity->childItems().at(3)), Kind::EntityText);
    QCOMPARE(entityName(sheet.entity), QStringLiteral("Сущность1"));
}

void TestAttributes::newDialogStartsEmpty()
{
    Sheet sheet;
    atribut *attribute = addPlaceholder(sheet);
    QVERIFY(attribute && attribute->editor);
    atrparam *dialog = attribute->editor;
    QCOMPARE(field<QLineEdit>(dialog, "lineEdit")->text(), QString());
    QCOMPARE(field<QComboBox>(dialog, "comboBox")->currentText(), QStringLiteral("char"));
    QVERIFY(field<QSpinBox>(dialog, "spinBox")->isEnabled());
    // The length starts at 0 although "char" is chosen and takes one.
    QCOMPARE(field<QSpinBox>(dialog, "spinBox")->value(), 0);
    QVERIFY(!field<QCheckBox>(dialog, "checkBox")->isChecked());
}

void TestAttributes::closingSendsNothing_data()
{
    QTest::addColumn<bool>("cancelButton");
    QTest::newRow("cancel button") << true;
    QTest::newRow("window closed") << false;
}

// A cancelled new attribute goes with its line: nothing of it is left to reach
// the entity's counts, the file or the script.
void TestAttributes::closingSendsNothing()
{
    QFETCH(bool, cancelButton);
    Sheet sheet;
    QPointer<atribut> attribute = addPlaceholder(sheet);
    QVERIFY(attribute && attribute->editor);
    atrparam *dialog = attribute->editor;
    // Filled in as a key with a length, so that anything sent in spite of the cancel would show up
    // in the counts below.
    DrawDriver::fillAttributeDialog(dialog, {"title", "varchar", 20, true});
    // The spy has to exist before the dialog closes, and it keeps its count after the dialog is
    // gone.
    QSignalSpy answers(dialog, &atrparam::sendTip);
    if (cancelButton)
        DrawDriver::cancelAttributeDialog(dialog);
    else
        dialog->close();
    QCOMPARE(answers.count(), 0);
    // Closing only queues the deletion, so it has to run before the checks that nothing is left.
    releaseClosedWindows();

    QVERIFY(!attribute);
    QVERIFY(childrenOfKind(sheet.entity, Kind::Attribute).isEmpty());
    // Searches the whole scene and not just the entity's children, so a line left behind without
    // its attribute is found too.
    QVERIFY(itemsOfKind(sheet.window.scene, Kind::AttributeLine).isEmpty());
    QCOMPARE(attributeCount(sheet.entity), 0);
    QCOMPARE(keyCount(sheet.entity), 0);
    QCOMPARE(entityName(sheet.entity), QStringLiteral("Сущность1"));
}

// The marker depends on the key box and the type: a ticked box gives "keyInt" for int and "key"
// for the other types here, an unticked one "nokey". The length is sent as typed for char and
// varchar and as 0 for the others, so varchar(max) after 40 sends 0.
void TestAttributes::dialogAnswer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("typedLength");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("sentMarker");
    QTest::addColumn<int>("sentLength");

    // clang-format off
    QTest::newRow("key int")       << "id"    << "int"     << 0  << true  << "keyInt" << 0;
    QTest::newRow("key char")      << "code"  << "char"    << 3  << true  << "key"    << 3;
    QTest::newRow("key date")      << "day"   << "date"    << 0  << true  << "key"    << 0;
    QTest::newRow("plain varchar") << "title" << "varchar" << 50 << false << "nokey"  << 50;
    QTest::newRow("plain varchar(max) after a length")
                                   << "notes" << "varchar(max)" << 40 << false << "nokey" << 0;
    QTest::newRow("plain money after a length")
                                   << "price" << "money"   << 7  << false << "nokey"  << 0;
    // The dialog sends an empty name like any other; removing the attribute is up to the receiver,
    // which emptyNameRemoves() tests.
    QTest::newRow("empty name")    << ""      << "char"    << 5  << false << "nokey"  << 5;
    QTest::newRow("plain varchar of 255")
                                   << "memo"  << "varchar" << 255 << false << "nokey" << 255;
    QTest::newRow("key char of the longest length")
                                   << "code"  << "char"    << 8000 << true << "key"   << 8000;
    // clang-format on
}

void TestAttributes::dialogAnswer()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(int, typedLength);
    QFETCH(bool, key);
    QFETCH(QString, sentMarker);
    QFETCH(int, sentLength);

    Sheet sheet;
    atribut *attribute = addPlaceholder(sheet);
    QVERIFY(attribute && attribute->editor);
    // Guarded, because the last check of the test is that the confirmed dialog has been deleted.
    QPointer<atrparam> dialog = attribute->editor.data();
    DrawDriver::fillAttributeDialog(dialog, {name, type, typedLength, key});
    QSignalSpy answers(dialog.data(), &atrparam::sendTip);
    QTest::mouseClick(field<QPushButton>(dialog, "pushButton"), Qt::LeftButton);

    // Counted straight after the click, with no event loop pass between, so the click itself has
    // to send the answer, and just once.
    QCOMPARE(answers.count(), 1);
    const QList<QVariant> answer = answers.takeFirst();
    // The signal carries the type first, then the marker, the length and the name; the fifth value
    // is false in each row.
    QCOMPARE(answer.at(0).toString(), type);
    QCOMPARE(answer.at(1).toString(), sentMarker);
    QCOMPARE(answer.at(2).toInt(), sentLength);
    QCOMPARE(answer.at(3).toString(), name);
    QCOMPARE(answer.at(4).toBool(), false);
    releaseClosedWindows();
    QVERIFY(!dialog);
}

// The foreign key text and the entity's key type are filled in for keys alone; the plain rows
// expect both to be empty. The length slot is a text and reads "0" for a type without a length.
void TestAttributes::confirmedAttribute_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("columnDefinition");
    QTest::addColumn<QString>("fkColumnDefinition");
    QTest::addColumn<QString>("lengthSlot");
    QTest::addColumn<int>("keys");
    QTest::addColumn<QString>("keyType");

    // clang-format off
    QTest::newRow("key varchar")
        << "title" << "varchar" << 50 << true << "key"
        << "title varchar(50)" << "title_FK varchar(50)" << "50" << 1 << "varchar(50)";
    QTest::newRow("key char")
        << "code" << "char" << 3 << true << "key"
        << "code char(3)" << "code_FK char(3)" << "3" << 1 << "char(3)";
    QTest::newRow("key money")
        << "price" << "money" << 0 << true << "key"
        << "price money" << "price_FK money" << "0" << 1 << "money";
    QTest::newRow("keyInt")
        << "id" << "int" << 0 << true << "keyInt"
        << "id int" << "id_FK int" << "0" << 1 << "int";
    QTest::newRow("plain char")
        << "letter" << "char" << 1 << false << "nokey"
        << "letter char(1)" << "" << "1" << 0 << "";
    QTest::newRow("plain float")
        << "weight" << "float" << 0 << false << "nokey"
        << "weight float" << "" << "0" << 0 << "";
    // The 30 typed before is dropped: "(max)" belongs to the type's name, so the column gets no
    // second pair of brackets and the slot reads "0".
    QTest::newRow("plain varchar(max)")
        << "notes" << "varchar(max)" << 30 << false << "nokey"
        << "notes varchar(max)" << "" << "0" << 0 << "";
    // The name has to reach the slots and the drawn text unchanged. If it were taken as HTML,
    // "<b>" would vanish as a tag and toPlainText() would return a shorter name.
    QTest::newRow("name with markup characters")
        << "a<b>&c" << "varchar" << 10 << true << "key"
        << "a<b>&c varchar(10)" << "a<b>&c_FK varchar(10)" << "10" << 1 << "varchar(10)";
    // clang-format on
}

void TestAttributes::confirmedAttribute()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(int, length);
    QFETCH(bool, key);
    QFETCH(QString, marker);
    QFETCH(QString, columnDefinition);
    QFETCH(QString, fkColumnDefinition);
    QFETCH(QString, lengthSlot);
    QFETCH(int, keys);
    QFETCH(QString, keyType);

    Sheet sheet;
    QPointer<atribut> attribute = addAttribute(sheet, {name, type, length, key});
    QVERIFY(attribute);
    QCOMPARE(slotText(attribute, AttributeSlot::Type), type);
    QCOMPARE(slotText(attribute, AttributeSlot::KeyMarker), marker);
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), columnDefinition);
    QCOMPARE(slotText(attribute, AttributeSlot::Name), name);
    QCOMPARE(slotText(attribute, AttributeSlot::FkColumnDef), fkColumnDefinition);
    QCOMPARE(slotText(attribute, AttributeSlot::Length), lengthSlot);
    QCOMPARE(keyCount(sheet.entity), keys);
    // The key type is kept on the entity and not on the attribute, and includes the length:
    // "varchar(50)".
    QCOMPARE(slotText(sheet.entity, EntitySlot::KeyType), keyType);
    QCOMPARE(attributeCount(sheet.entity), 1);
    QCOMPARE(nameTextOf(attribute)->toPlainText(), name);
    // The underline is what shows a key on the sheet, so it has to agree with the key box.
    QCOMPARE(nameUnderlined(attribute), key);
}

// Confirming a key adds to the count when the attribute was not one before. Here the second
// confirmation changes the name from "id" to "number", and the count stays at 1.
void TestAttributes::confirmingKeyTwiceCountsOnce()
{
    Sheet sheet;
    QPointer<atribut> attribute = addAttribute(sheet, {"id", "int", 0, true});
    QVERIFY(attribute);
    QCOMPARE(keyCount(sheet.entity), 1);

    atrparam *dialog = openEditor(sheet, attribute);
    QVERIFY(dialog);
    // The dialog has to know that it edits a key; the ticked box is how that shows.
    QVERIFY(field<QCheckBox>(dialog, "checkBox")->isChecked());
    DrawDriver::fillAttributeDialog(dialog, {"number", "int", 0, true});
    DrawDriver::confirmAttributeDialog(dialog);

    QCOMPARE(keyCount(sheet.entity), 1);
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), QStringLiteral("number int"));
    QVERIFY(nameUnderlined(attribute));
}

void TestAttributes::keyTurnedPlain()
{
    Sheet sheet;
    QPointer<atribut> attribute = addAttribute(sheet, {"code", "varchar", 20, true});
    QVERIFY(attribute);
    QCOMPARE(keyCount(sheet.entity), 1);

    atrparam *dialog = openEditor(sheet, attribute);
    QVERIFY(dialog);
    // Nothing but the key box is touched. The name, type and length come from what the dialog
    // loaded, so they have to survive the confirmation.
    field<QCheckBox>(dialog, "checkBox")->setChecked(false);
    DrawDriver::confirmAttributeDialog(dialog);

    QCOMPARE(keyCount(sheet.entity), 0);
    QCOMPARE(slotText(attribute, AttributeSlot::KeyMarker), KeyMarker::NoKey);
    // The entity keeps the type of its last key: taking the key away brings the count to 0 but
    // leaves this text.
    QCOMPARE(slotText(sheet.entity, EntitySlot::KeyType), QStringLiteral("varchar(20)"));
    QVERIFY(!nameUnderlined(attribute));
    QCOMPARE(nameTextOf(attribute)->toPlainText(), QStringLiteral("code"));
}

void TestAttributes::emptyNameRemoves_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("key");
    QTest::addColumn<int>("keysAfter");

    // The entity always has one other attribute, a key.
    QTest::newRow("new attribute") << false << false << 1;
    // The existing key raises the count to 2, and removing it brings back 1. The other two rows
    // never add to the count, so a removal that lowered it regardless would leave 0.
    QTest::newRow("existing key attribute") << true << true << 1;
    QTest::newRow("existing plain attribute") << true << false << 1;
}

void TestAttributes::emptyNameRemoves()
{
    QFETCH(bool, existing);
    QFETCH(bool, key);
    QFETCH(int, keysAfter);

    Sheet sheet;
    // This attribute stays throughout; it makes a wrong count or a wrong removal visible, which an
    // emptied entity could hide.
    QVERIFY(addAttribute(sheet, {"id", "int", 0, true}));
    QPointer<atribut> attribute;
    if (existing) {
        attribute = addAttribute(sheet, {"code", "char", 4, key});
        QVERIFY(attribute);
        QCOMPARE(keyCount(sheet.entity), key ? 2 : 1);
        QVERIFY(openEditor(sheet, attribute));
    } else {
        attribute = addPlaceholder(sheet);
        QVERIFY(attribute);
    }
    // True for both ways, since the placeholder is counted as soon as its dialog opens.
    QCOMPARE(attributeCount(sheet.entity), 2);

    atrparam *dialog = attribute->editor;
    field<QLineEdit>(dialog, "lineEdit")->clear();
    DrawDriver::confirmAttributeDialog(dialog);

    // No separate release is needed: the attribute is already gone when confirmAttributeDialog()
    // returns.
    QVERIFY(!attribute);
    QCOMPARE(attributeCount(sheet.entity), 1);
    QCOMPARE(attributesOf(sheet.entity).size(), 1);
    QCOMPARE(keyCount(sheet.entity), keysAfter);
    // The remaining attribute is child 0, so the entity's name text has moved back to place 1.
    // Code that finds the text by its place among the children depends on this.
    QCOMPARE(kindOf(sheet.entity->childItems().at(1)), Kind::EntityText);
}

// The length comes as a text: "-1" stands for (max), an empty one is stored as "0", and the 8 of
// datetime2 is dropped. Unlike a plain attribute newly confirmed in the dialog, a nokey row gets a
// foreign key text here as well.
void TestAttributes::setAtrBuildsAttribute_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("columnDefinition");
    QTest::addColumn<QString>("fkColumnDefinition");
    QTest::addColumn<QString>("lengthSlot");

    // clang-format off
    QTest::newRow("varchar of maximum length")
        << "notes" << "nokey" << "varchar" << "-1"
        << "notes varchar(max)" << "notes_FK varchar(max)" << "-1";
    QTest::newRow("char key")
        << "code" << "key" << "char" << "12" << "code char(12)" << "code_FK char(12)" << "12";
    QTest::newRow("int key")
        << "id" << "keyInt" << "int" << "" << "id int" << "id_FK int" << "0";
    QTest::newRow("type from a database")
        << "born" << "nokey" << "datetime2" << "8" << "born datetime2" << "born_FK datetime2"
        << "0";
    // clang-format on
}

// Key count and underline are the caller's work, so they stay untouched here.
void TestAttributes::setAtrBuildsAttribute()
{
    QFETCH(QString, name);
    QFETCH(QString, marker);
    QFETCH(QString, type);
    QFETCH(QString, length);
    QFETCH(QString, columnDefinition);
    QFETCH(QString, fkColumnDefinition);
    QFETCH(QString, lengthSlot);

    Sheet sheet;
    // Created without a parent; setAtr() hangs it under the entity, which from then on owns it, so
    // the test does not delete it.
    auto *attribute = new atribut();
    sheet.window.setAtr(sheet.entity, attribute, name, marker, type, length);
    QCOMPARE(slotText(attribute, AttributeSlot::Type), type);
    QCOMPARE(slotText(attribute, AttributeSlot::KeyMarker), marker);
    QCOMPARE(slotText(attribute, AttributeSlot::Name), name);
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), columnDefinition);
    QCOMPARE(slotText(attribute, AttributeSlot::FkColumnDef), fkColumnDefinition);
    QCOMPARE(slotText(attribute, AttributeSlot::Length), lengthSlot);
    QCOMPARE(attribute->parentItem(), sheet.entity);
    // The same place that the first attribute added through the dialog takes, here compared almost
    // exactly.
    QVERIFY(closeTo(attribute->pos(), QPointF(0, -200), 1e-9));
    QCOMPARE(attributeCount(sheet.entity), 1);
    QCOMPARE(keyCount(sheet.entity), 0);
    QCOMPARE(nameTextOf(attribute)->toPlainText(), name);
    QVERIFY(!nameUnderlined(attribute));
    QVERIFY(!UiDriver::newestTopLevel<atrparam>());
}

// `length` is the text the attribute is built from, `lengthShown` what the dialog makes of it, and
// `columnAfterConfirm` what an untouched confirmation writes back.
void TestAttributes::editDialogShowsAttribute_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("keyShown");
    QTest::addColumn<QString>("typeShown");
    QTest::addColumn<int>("lengthShown");
    QTest::addColumn<QString>("columnAfterConfirm");

    // clang-format off
    QTest::newRow("key varchar")
        << "key" << "title" << "varchar" << "50"
        << true << "varchar" << 50 << "title varchar(50)";
    QTest::newRow("keyInt")
        << "keyInt" << "id" << "int" << ""
        << true << "int" << 0 << "id int";
    QTest::newRow("plain money")
        << "nokey" << "price" << "money" << ""
        << false << "money" << 0 << "price money";
    QTest::newRow("length 255")
        << "nokey" << "memo" << "char" << "255"
        << false << "char" << 255 << "memo char(255)";
    QTest::newRow("varchar of the longest length")
        << "nokey" << "memo" << "varchar" << "8000"
        << false << "varchar" << 8000 << "memo varchar(8000)";
    // A length beyond 8000 is shown as it is and not cut to the limit, so that opening and
    // confirming the dialog does not alter the column.
    QTest::newRow("longer than the field offers")
        << "nokey" << "memo" << "varchar" << "9000"
        << false << "varchar" << 9000 << "memo varchar(9000)";
    // The 8 is neither shown nor written back, because the dialog knows no length for this type.
    QTest::newRow("type not in the list")
        << "nokey" << "born" << "sysname" << "8"
        << false << "sysname" << 0 << "born sysname";
    // Built from texts alone the column reads "born datetime2"; it is the confirmation that writes
    // the scale.
    QTest::newRow("datetime2 without its scale takes SQL Server's 7")
        << "nokey" << "born" << "datetime2" << "8"
        << false << "datetime2" << 0 << "born datetime2(7)";
    QTest::newRow("nvarchar without a length is nvarchar(1)")
        << "nokey" << "title" << "nvarchar" << ""
        << false << "nvarchar" << 1 << "title nvarchar(1)";
    // The length may also come within the type text: "nvarchar(40)" is taken apart into the list
    // entry "nvarchar" and the value 40, and put together again on confirming.
    QTest::newRow("nvarchar with its length")
        << "nokey" << "title" << "nvarchar(40)" << ""
        << false << "nvarchar" << 40 << "title nvarchar(40)";
    // Precision and scale are not a length, so the length field shows 0 while both still come back
    // in the column text.
    QTest::newRow("decimal key with precision and scale")
        << "key" << "price" << "decimal(8,2)" << ""
        << true << "decimal" << 0 << "price decimal(8,2)";
    QTest::newRow("uniqueidentifier key")
        << "key" << "guid" << "uniqueidentifier" << "0"
        << true << "uniqueidentifier" << 0 << "guid uniqueidentifier";
    QTest::newRow("char of maximum length")
        << "nokey" << "code" << "char" << "-1"
        << false << "char(max)" << 0 << "code char(max)";
    // The -1 chooses a list entry of its own, "varchar(max)", and the length field stays at 0.
    QTest::newRow("varchar of maximum length")
        << "nokey" << "notes" << "varchar" << "-1"
        << false << "varchar(max)" << 0 << "notes varchar(max)";
    // clang-format on
}

void TestAttributes::editDialogShowsAttribute()
{
    QFETCH(QString, marker);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, length);
    QFETCH(bool, keyShown);
    QFETCH(QString, typeShown);
    QFETCH(int, lengthShown);
    QFETCH(QString, columnAfterConfirm);

    Sheet sheet;
    atribut *attribute = attributeFromTexts(sheet, name, marker, type, length);
    atrparam *dialog = openEditor(sheet, attribute);
    QVERIFY(dialog);
    // The visible dialog and the one the attribute points to have to be the same object.
    QCOMPARE(UiDriver::newestTopLevel<atrparam>(), dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Изменение атрибута"));
    QVERIFY(dialog->isModal());
    QCOMPARE(field<QLineEdit>(dialog, "lineEdit")->text(), name);
    QCOMPARE(field<QCheckBox>(dialog, "checkBox")->isChecked(), keyShown);
    QCOMPARE(field<QComboBox>(dialog, "comboBox")->currentText(), typeShown);
    QCOMPARE(field<QSpinBox>(dialog, "spinBox")->value(), lengthShown);

    // Confirming unchanged keeps the key count: the dialog knew it was a key.
    const int keysBefore = keyCount(sheet.entity);
    DrawDriver::confirmAttributeDialog(dialog);
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), columnAfterConfirm);
    QCOMPARE(keyCount(sheet.entity), keysBefore);
}

void TestAttributes::everyOpeningHasFreshDialog()
{
    Sheet sheet;
    QPointer<atribut> attribute = addAttribute(sheet, {"title", "varchar", 30, false});
    QVERIFY(attribute);
    // The dialog that created the attribute is gone and `editor` is cleared; otherwise the next
    // opening could reach a deleted object.
    QVERIFY(!attribute->editor);

    QPointer<atrparam> first = openEditor(sheet, attribute);
    QVERIFY(first);
    // Cancelling the dialog of an existing attribute keeps the attribute, unlike cancelling that
    // of a placeholder. The second dialog still shows "title".
    DrawDriver::cancelAttributeDialog(first);
    QVERIFY(!first);
    QVERIFY(!attribute->editor);

    QPointer<atrparam> second = openEditor(sheet, attribute);
    QVERIFY(second);
    // `editor` has to point at the new dialog, not merely be set again.
    QCOMPARE(attribute->editor.data(), second.data());
    QCOMPARE(field<QLineEdit>(second, "lineEdit")->text(), QStringLiteral("title"));
    DrawDriver::fillAttributeDialog(second, {"heading", "varchar", 40, false});
    DrawDriver::confirmAttributeDialog(second);
    QVERIFY(!second);
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), QStringLiteral("heading varchar(40)"));
}

void TestAttributes::unlistedTypeJoinsThatDialog_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("keyType");

    // Types the list does not name: a synonym, CLR and user types of a database.
    QTest::newRow("sysname") << "nokey"
                             << "sysname"
                             << "";
    QTest::newRow("user type key") << "key"
                                   << "Phone"
                                   << "Phone";
    QTest::newRow("timestamp") << "nokey"
                               << "timestamp"
                               << "";
    QTest::newRow("CLR type key") << "key"
                                  << "dbo.Point"
                                  << "dbo.Point";
}

// The type a database or a file gave is offered beside the seven and kept on
// confirm; another type chosen in its place is taken as chosen, and the next
// attribute's dialog offers the seven again.
void TestAttributes::unlistedTypeJoinsThatDialog()
{
    QFETCH(QString, marker);
    QFETCH(QString, type);
    QFETCH(QString, keyType);
    atrparam fresh;
    // Taken from a dialog that has met no attribute, so the test compares with the program's own
    // list, whatever its length.
    const QStringList listedTypes = offeredTypes(&fresh);

    Sheet sheet;
    atribut *attribute = attributeFromTexts(sheet, QStringLiteral("field"), marker, type, "0");
    atrparam *dialog = openEditor(sheet, attribute);
    QVERIFY(dialog);
    // The unlisted type is appended once, at the end, and the listed ones keep their places.
    QCOMPARE(offeredTypes(dialog), listedTypes + QStringList{type});
    QCOMPARE(field<QComboBox>(dialog, "comboBox")->currentText(), type);
    // A type the dialog does not know has no length to edit, so the field is off and the column
    // text below is the bare type.
    QVERIFY(!field<QSpinBox>(dialog, "spinBox")->isEnabled());
    DrawDriver::confirmAttributeDialog(dialog);
    QCOMPARE(slotText(attribute, AttributeSlot::Type), type);
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), "field " + type);
    // The foreign key text that came with the attribute stays, in the nokey rows too.
    QCOMPARE(slotText(attribute, AttributeSlot::FkColumnDef), "field_FK " + type);
    QCOMPARE(slotText(attribute, AttributeSlot::KeyMarker), marker);
    QCOMPARE(slotText(sheet.entity, EntitySlot::KeyType), keyType);
    QCOMPARE(keyCount(sheet.entity), isKeyMarker(marker) ? 1 : 0);

    // The second opening starts from the confirmed unlisted type and replaces it with a listed
    // one, so nothing of the old type may cling to the column text.
    dialog = openEditor(sheet, attribute);
    QVERIFY(dialog);
    DrawDriver::fillAttributeDialog(dialog, {"field", "varchar", 30, isKeyMarker(marker)});
    DrawDriver::confirmAttributeDialog(dialog);
    QCOMPARE(slotText(attribute, AttributeSlot::Type), QStringLiteral("varchar"));
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), QStringLiteral("field varchar(30)"));

    // The added entry belonged to one dialog. A list shared between dialogs would still offer it
    // here.
    atribut *next = addPlaceholder(sheet);
    QVERIFY(next && next->editor);
    QCOMPARE(offeredTypes(next->editor), listedTypes);
}

// The keys are both what is typed and what the length slot has to hold afterwards, as a text.
void TestAttributes::lengthTypedWithKeys_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("columnDefinition");
    QTest::newRow("char of 255") << "char"
                                 << "255"
                                 << "memo char(255)";
    QTest::newRow("varchar of 8000") << "varchar"
                                     << "8000"
                                     << "memo varchar(8000)";
    QTest::newRow("varchar of 40") << "varchar"
                                   << "40"
                                   << "memo varchar(40)";
}

// The length field takes what SQL Server takes for char and varchar, key by key.
void TestAttributes::lengthTypedWithKeys()
{
    QFETCH(QString, type);
    QFETCH(QString, keys);
    QFETCH(QString, columnDefinition);
    Sheet sheet;
    QPointer<atribut> attribute = addPlaceholder(sheet);
    QVERIFY(attribute && attribute->editor);
    atrparam *dialog = attribute->editor;
    // Sets the length to 0 so that the keys alone make up the value.
    DrawDriver::fillAttributeDialog(dialog, {"memo", type, 0, false});
    auto *length = field<QSpinBox>(dialog, "spinBox");
    length->setFocus();
    // Selects the old value, so that the first digit replaces the 0 and does not join it.
    QTest::keyClick(length, Qt::Key_A, Qt::ControlModifier);
    // Each digit has to pass the field's range by itself: 8000 is typed as 8, 80, 800 and 8000,
    // and a field with a maximum of 999 would refuse the last digit.
    QTest::keyClicks(length, keys);
    // Checked before confirming, so a digit refused by the field is told apart from a length lost
    // on the way to the column.
    QCOMPARE(length->text(), keys);
    DrawDriver::confirmAttributeDialog(dialog);
    QVERIFY(attribute);
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), columnDefinition);
    QCOMPARE(slotText(attribute, AttributeSlot::Length), keys);
}

void TestAttributes::hoverShowsDeleteHandle()
{
    Sheet sheet;
    QPointer<atribut> attribute = addAttribute(sheet, {"title", "char", 5, false});
    QVERIFY(attribute);
    QGraphicsItem *handle = childrenOfKind(attribute, Kind::DeleteAttributeHandle).value(0);
    QVERIFY(handle);
    // Hidden on the new attribute; this is the state that the last check of the test has to find
    // again.
    QVERIFY(!handle->isVisible());

    UiDriver::hover(sheet.view(), ellipsePoint(attribute));
    QVERIFY(handle->isVisible());
    // The same hover makes the attribute the window's current item.
    QCOMPARE(static_cast<QGraphicsItem *>(sheet.window.currentItem),
             static_cast<QGraphicsItem *>(attribute.data()));

    // The pointer goes to a point of the entity that the attribute does not cover, so the
    // attribute sees it leave.
    UiDriver::hover(sheet.view(), UiDriver::freePointOf(sheet.entity));
    QVERIFY(!handle->isVisible());
}

// The line keeps ending at the entity's point (30, 0) when the attribute is moved.
void TestAttributes::draggingAttributeReshapesLine()
{
    Sheet sheet;
    QPointer<atribut> attribute = addAttribute(sheet, {"title", "char", 5, false});
    QVERIFY(attribute);
    const QPointF start = attribute->pos();
    // Grabs the ellipse itself: on the name text or the delete handle, the press would land on
    // another item.
    const QPointF grab = ellipsePoint(attribute);

    UiDriver::drag(sheet.view(), grab, grab + QPointF(75, 43), 3);

    // A unit of tolerance, because the drag goes through whole viewport pixels and cannot hit each
    // scene position exactly.
    QVERIFY(closeTo(attribute->pos(), start + QPointF(75, 43), 1));
    QGraphicsLineItem *line = lineOf(attribute);
    QCOMPARE(line->line().p1(), QPointF(30, 15));
    // Still (30 - x, -y), now in whole numbers. From (0, -200) the attribute comes to about (75,
    // -157), so the line ends near (-45, 157).
    QCOMPARE(line->line().p2(), QPointF(whole(30 - attribute->x()), whole(-attribute->y())));
    // The attribute also keeps the end of its line in its own fields; they have to follow the drag
    // together with the drawn line.
    QCOMPARE(QPoint(attribute->lineEndX, attribute->lineEndY), line->line().p2().toPoint());
    QVERIFY(closeTo(line->mapToItem(sheet.entity, line->line().p2()), QPointF(30, 0), 1));
}

void TestAttributes::draggingEntityCarriesAttributes()
{
    Sheet sheet;
    QPointer<atribut> attribute = addAttribute(sheet, {"title", "char", 5, false});
    QVERIFY(attribute);
    const QPointF localPos = attribute->pos();
    const QPointF scenePos = attribute->scenePos();
    const QLineF line = lineOf(attribute)->line();
    const QPointF grab = UiDriver::freePointOf(sheet.entity);

    UiDriver::drag(sheet.view(), grab, grab + QPointF(80, 50), 4);

    // The entity starts at (0, 100), so what is left after subtracting that is the distance really
    // moved.
    const QPointF moved = sheet.entity->pos() - QPointF(0, 100);
    QVERIFY(closeTo(moved, QPointF(80, 50), 1));
    // A child's position is relative to its parent, so it has to stay the same while the scene
    // position changes.
    QCOMPARE(attribute->pos(), localPos);
    // Compared with the distance really moved and not with the one asked for, so rounding to
    // pixels does not matter here.
    QCOMPARE(attribute->scenePos(), scenePos + moved);
    // Both ends of the line travel with the entity, so its shape has no reason to change.
    QCOMPARE(lineOf(attribute)->line(), line);
}

// Makes the QApplication that the widgets need and runs the slots in the order of their
// declaration. The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included
// after it.
QTEST_MAIN(TestAttributes)
#include "tst_attributes.moc"
