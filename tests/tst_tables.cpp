/*
 * Puts column and table properties into the editor as a user would, and checks them in the
 * generated script, in saved and reloaded files, on the sheet and in a pasted copy. The
 * data-driven tests share one map from widget names to values: enter() types it into an open
 * dialog, and verifyShown() can hold a reopened dialog against the same map. script() then fetches
 * the SQL, or the message shown in its place, for comparison with the expected text. Files go to a
 * temporary directory that is renewed for each test, and a second main window does the loading, so
 * that nothing from the first one can satisfy the checks.
 */
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/atrparam.h"
#include "dialogs/suzhparam.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "quicksetup.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {
using Widgets = QVariantMap; // object name -> what the user enters there

// Looks the widget up by object name and class together, so a widget of the right name but another
// class counts as missing. qFatal ends the whole run, which lets callers use the result without a
// null check; QVERIFY would not fit here, since it returns without a value.
template <class T> T *field(QWidget *dialog, const char *name)
{
    auto *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Ticks, numbers and texts entered as a user enters them; texts first, since
// a computed expression enables its PERSISTED box.
void enter(QWidget *dialog, const Widgets &widgets)
{
    // The map iterates in key order, so the order of the initialiser is lost. For the keys
    // checkBox_NotNull, checkBox_Persisted and lineEdit_Computed, prepending gives
    // lineEdit_Computed, checkBox_NotNull, checkBox_Persisted. Several line edits end up in
    // reverse key order, and plainTextEdit names count among the rest.
    QList<QString> order;
    for (auto it = widgets.cbegin(); it != widgets.cend(); ++it) {
        if (it.key().startsWith("lineEdit"))
            order.prepend(it.key());
        else
            order.append(it.key());
    }
    for (const QString &name : order) {
        const auto it = widgets.find(name);
        QWidget *widget = dialog->findChild<QWidget *>(it.key());
        // A failed check leaves enter() only: the test is marked as failed, but its caller runs
        // on.
        QVERIFY2(widget, qPrintable(it.key()));
        // Setters such as setValue() work on a disabled widget too, so without this check a test
        // could enter what a user cannot.
        QVERIFY2(widget->isEnabled(), qPrintable(it.key()));
        if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            // A click toggles, so it is sent only if the state differs from the wanted one. The
            // point near the left edge at half height aims at the tick itself, as the middle of a
            // box wider than its label may not react.
            if (box->isChecked() != it.value().toBool())
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            // A number outside the range of the spin box is clamped to the nearest bound, and
            // verifyShown() then reports the difference.
            spin->setValue(it.value().toInt());
        } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            UiDriver::typeInto(line, it.value().toString());
        } else if (auto *text = qobject_cast<QPlainTextEdit *>(widget)) {
            text->setFocus();
            // With everything selected, the first typed character replaces the old text.
            text->selectAll();
            const QStringList lines = it.value().toString().split('\n');
            // Return goes between lines, not before the first or after the last: "a, b\nb, id" is
            // typed as two lines with one Return.
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(text, Qt::Key_Return);
                QTest::keyClicks(text, lines.at(i));
            }
        }
    }
}

// Reads back the same four kinds of widget that enter() fills. Another kind gives an invalid
// QVariant, which turns into an empty string in verifyShown().
QVariant shown(QWidget *widget)
{
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        return box->isChecked();
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return spin->value();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *text = qobject_cast<QPlainTextEdit *>(widget))
        return text->toPlainText();
    return QVariant();
}

// Both sides are compared as strings, so a tick is matched as "true" and a length of 40 as "40".
// Widgets that the map does not name are not looked at.
void verifyShown(QWidget *dialog, const Widgets &widgets)
{
    for (auto it = widgets.cbegin(); it != widgets.cend(); ++it) {
        QWidget *widget = dialog->findChild<QWidget *>(it.key());
        QVERIFY2(widget, qPrintable(it.key()));
        QCOMPARE(shown(widget).toString(), it.value().toString());
    }
}

// The point is given in the attribute's own coordinates, so it is right wherever the item stands
// on the sheet. The window has to be shown first, and callers check the returned pointer, since
// the double click may not have opened a dialog.
atrparam *openAttributeEditor(MainWindow &window, atribut *attribute)
{
    UiDriver::doubleClick(window.ui->graphicsView, attribute->mapToScene(0, -10));
    return attribute->editor;
}

// Differs from openAttributeEditor() in asking UiDriver for the point to hit instead of using a
// fixed offset.
suzhparam *openEntityEditor(MainWindow &window, suzhnost *entity)
{
    UiDriver::doubleClick(window.ui->graphicsView, UiDriver::freePointOf(entity));
    return entity->editor;
}

// The message box is hidden first, so that a box visible afterwards belongs to this run and not to
// an earlier one. Its text comes back in angle brackets, which matches no expected script and puts
// the message into the failure output.
QString script(MainWindow &window)
{
    window.msgBox->hide();
    window.ui->action_2->trigger();
    if (window.msgBox->isVisible())
        return QStringLiteral("<") + window.msgBox->text() + QLatin1Char('>');
    return window.scriptText;
}

// The marker text makes a file that cannot be opened differ from an empty one and shows the reason
// in a failed comparison.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot open>");
}

// Finds the attribute by its key marker, which also works in a loaded window, where pointers from
// the first window are of no use. It returns the first match, so the entity should have just one
// attribute without a key; with none the result is null.
atribut *onlyNonKey(QGraphicsItem *entity)
{
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        if (slotText(attribute, AttributeSlot::KeyMarker) == KeyMarker::NoKey)
            return dynamic_cast<atribut *>(attribute);
    }
    return nullptr;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a test once for each
// row of the function with the same name and the ending _data.
class TestTables : public QObject
{
    Q_OBJECT

private slots:
    // init() and cleanup() are names known to Qt Test, which calls them around each test and each
    // data row.
    void init();
    void cleanup();

    void attributeWidgets_data();
    void attributeWidgets();
    void tableProperties_data();
    void tableProperties();
    void sheetSigns_data();
    void sheetSigns();
    void unusedPropertiesKeepTodaysFile();
    void olderFileReadsAsBefore();
    void heapScriptedAsHeap();
    void aliasTypeOffered();
    void aliasTypeNameQuoted();
    void copiesKeepProperties();

private:
    // Held by pointer so that it can be replaced between tests; destroying a QTemporaryDir deletes
    // the directory with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A new directory for each row lets them all save under the same name, such as "t.ermdb", without
// reading a file left by the row before.
void TestTables::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// Called after a failed test as well, where an early return may have left windows open that would
// disturb the next one.
void TestTables::cleanup()
{
    UiDriver::closeAllWindows();
    m_dir.reset();
}

// Each widget of the attribute dialog: entered, confirmed, shown again when
// the attribute is edited, saved, loaded, shown again and scripted.
void TestTables::attributeWidgets_data()
{
    // The column is called n and the table T in all rows, which is where constraint names such as
    // DF_T_n, UQ_T_n and CK_T_n come from.
    QTest::addColumn<QString>("type");
    QTest::addColumn<Widgets>("widgets");
    QTest::addColumn<QString>("column");      // as the script declares it
    QTest::addColumn<QString>("description"); // the statement that follows, if any

    // Marks a row with no second statement: attributeWidgets() then leaves out the statement
    // together with its line end.
    const QString none;
    QTest::newRow("NOT NULL") << "int" << Widgets{{"checkBox_NotNull", true}} << "n int NOT NULL"
                              << none;
    // Seed and step differ on purpose of the check: 100 and 5 must come out as IDENTITY(100,5), so
    // a swap would show.
    QTest::newRow("IDENTITY seed and step") << "bigint"
                                            << Widgets{{"checkBox_Identity", true},
                                                       {"spinBox_IdentitySeed", 100},
                                                       {"spinBox_IdentityStep", 5}}
                                            << "n bigint IDENTITY(100,5)" << none;
    // An expression entered bare gets one pair of parentheses in the script: 0 becomes DEFAULT
    // (0).
    QTest::newRow("По умолчанию") << "int" << Widgets{{"lineEdit_Default", "0"}}
                                  << "n int CONSTRAINT DF_T_n DEFAULT (0)" << none;
    // An expression that already stands in parentheses gets no second pair: (getdate()) stays
    // DEFAULT (getdate()).
    QTest::newRow("По умолчанию as the catalog gives it")
        << "datetime" << Widgets{{"lineEdit_Default", "(getdate())"}}
        << "n datetime CONSTRAINT DF_T_n DEFAULT (getdate())" << none;
    QTest::newRow("Уникальное") << "int" << Widgets{{"checkBox_Unique", true}}
                                << "n int CONSTRAINT UQ_T_n UNIQUE" << none;
    QTest::newRow("Проверка (CHECK)") << "int" << Widgets{{"lineEdit_Check", "n > 0"}}
                                      << "n int CONSTRAINT CK_T_n CHECK (n > 0)" << none;
    // The type int is chosen in the dialog but missing from the expected column, because a
    // computed column takes its type from the expression.
    QTest::newRow("Вычисляемое (AS)")
        << "int" << Widgets{{"lineEdit_Computed", "id * 2"}} << "n AS (id * 2)" << none;
    // This row depends on the order made by enter(): the expression has to be typed before the
    // PERSISTED box can be ticked.
    QTest::newRow("Вычисляемое PERSISTED NOT NULL") << "int"
                                                    << Widgets{{"lineEdit_Computed", "id * 2"},
                                                               {"checkBox_Persisted", true},
                                                               {"checkBox_NotNull", true}}
                                                    << "n AS (id * 2) PERSISTED NOT NULL" << none;
    // The column itself stays plain "n int"; the description becomes a statement of its own after
    // the table, addressed by schema, table and column.
    QTest::newRow("Описание")
        << "int" << Widgets{{"lineEdit_Description", "Число страниц"}} << "n int"
        << "EXEC sys.sp_addextendedproperty @name=N'MS_Description', @value=N'Число страниц', "
           "@level0type=N'SCHEMA', @level0name=N'dbo', @level1type=N'TABLE', @level1name=N'T', "
           "@level2type=N'COLUMN', @level2name=N'n';";
    QTest::newRow("nvarchar of 40")
        << "nvarchar" << Widgets{{"spinBox", 40}} << "n nvarchar(40)" << none;
    // The tick takes the place of a length, so the spin box is left alone and the script says max.
    QTest::newRow("nvarchar(max)")
        << "nvarchar" << Widgets{{"checkBox_Max", true}} << "n nvarchar(max)" << none;
    QTest::newRow("varbinary of 16")
        << "varbinary" << Widgets{{"spinBox", 16}} << "n varbinary(16)" << none;
    QTest::newRow("decimal precision and scale")
        << "decimal" << Widgets{{"spinBox_Precision", 10}, {"spinBox_Scale", 3}}
        << "n decimal(10,3)" << none;
    // Takes a precision and no scale, the opposite of datetime2 in the next row.
    QTest::newRow("float(24)") << "float" << Widgets{{"spinBox_Precision", 24}} << "n float(24)"
                               << none;
    QTest::newRow("datetime2 scale")
        << "datetime2" << Widgets{{"spinBox_Scale", 3}} << "n datetime2(3)" << none;
    // Fixes the order of the clauses when two are used: NOT NULL comes before the named default.
    QTest::newRow("uniqueidentifier NOT NULL with default")
        << "uniqueidentifier"
        << Widgets{{"checkBox_NotNull", true}, {"lineEdit_Default", "newid()"}}
        << "n uniqueidentifier NOT NULL CONSTRAINT DF_T_n DEFAULT (newid())" << none;
}

// Takes one set of values through two rounds of the dialog in the first window and one in the
// loaded window, and compares the script after each.
void TestTables::attributeWidgets()
{
    QFETCH(QString, type);
    QFETCH(Widgets, widgets);
    QFETCH(QString, column);
    QFETCH(QString, description);
    // For the row "NOT NULL" this gives "CREATE TABLE T(id int,n int NOT NULL, PRIMARY KEY(id));"
    // and a line end. Columns are joined by a bare comma, while a space precedes the key clause.
    const QString expected = "CREATE TABLE T(id int," + column + ", PRIMARY KEY(id));\n" +
                             (description.isEmpty() ? QString() : description + "\n");

    MainWindow window;
    window.show();
    suzhnost *entity = DrawDriver::drawEntity(window, "T");
    QVERIFY(entity);
    QVERIFY(DrawDriver::addKey(window, entity, "id", "int"));
    atribut *attribute = DrawDriver::openAttributeFromButton(window, entity);
    QVERIFY(attribute && attribute->editor);
    // Name and type go in first; enter() then requires each widget of the row to be enabled for
    // that type.
    DrawDriver::fillAttributeDialog(attribute->editor, {"n", type, 0, false});
    enter(attribute->editor, widgets);
    DrawDriver::confirmAttributeDialog(attribute->editor);
    QCOMPARE(script(window), expected);

    atrparam *editor = openAttributeEditor(window, attribute);
    QVERIFY(editor);
    QCOMPARE(field<QComboBox>(editor, "comboBox")->currentText(), type);
    verifyShown(editor, widgets);
    // Confirming without a change writes the shown values back, so a value lost or wrapped in
    // parentheses once more on its way through the dialog would alter the script.
    DrawDriver::confirmAttributeDialog(editor);
    QCOMPARE(script(window), expected);

    const QString path = m_dir->filePath("t.ermdb");
    DrawDriver::saveScheme(window, path);
    MainWindow loaded;
    loaded.show();
    DrawDriver::loadScheme(loaded, path);
    QGraphicsItem *loadedEntity = entityByName(loaded.scene, "T");
    QVERIFY(loadedEntity);
    atribut *loadedAttribute = onlyNonKey(loadedEntity);
    QVERIFY(loadedAttribute);
    editor = openAttributeEditor(loaded, loadedAttribute);
    QVERIFY(editor);
    QCOMPARE(field<QComboBox>(editor, "comboBox")->currentText(), type);
    verifyShown(editor, widgets);
    // Cancelled, not confirmed, so that the script and the second file come from what was loaded
    // and not from what the dialog wrote back.
    DrawDriver::cancelAttributeDialog(editor);
    QCOMPARE(script(loaded), expected);

    // Saved again, the file is the same.
    const QString again = m_dir->filePath("again.ermdb");
    DrawDriver::saveScheme(loaded, again);
    QCOMPARE(fileBytes(again), fileBytes(path));
}

// The entity's dialog: the table's description, UNIQUE over several columns and CHECK.
void TestTables::tableProperties_data()
{
    QTest::addColumn<Widgets>("widgets");
    QTest::addColumn<QString>("constraints"); // after the key clause
    QTest::addColumn<QString>("description"); // the statement after the table

    // Ends with a line end of its own, as tableProperties() appends it unchanged. There is no
    // level2 part, because the description belongs to the table and not to a column.
    const QString describes =
        "EXEC sys.sp_addextendedproperty @name=N'MS_Description', @value=N'Таблица T', "
        "@level0type=N'SCHEMA', @level0name=N'dbo', @level1type=N'TABLE', @level1name=N'T';\n";
    QTest::newRow("Описание таблицы")
        << Widgets{{"lineEdit_TableDescription", "Таблица T"}} << "" << describes;
    // The space after the comma is dropped, and the columns in their order also form the name: "a,
    // b" gives UQ_T_a_b over (a,b).
    QTest::newRow("UNIQUE over two columns")
        << Widgets{{"plainTextEdit_Unique", "a, b"}} << ",CONSTRAINT UQ_T_a_b UNIQUE (a,b)"
        << "";
    // Each line of the text is one constraint. A column may occur in several, as b does here, and
    // the key column id may take part.
    QTest::newRow("two UNIQUE constraints")
        << Widgets{{"plainTextEdit_Unique", "a, b\nb, id"}}
        << ",CONSTRAINT UQ_T_a_b UNIQUE (a,b),CONSTRAINT UQ_T_b_id UNIQUE (b,id)"
        << "";
    QTest::newRow("CHECK of the table")
        << Widgets{{"plainTextEdit_Check", "a < b"}} << ",CONSTRAINT CK_T CHECK (a < b)"
        << "";
    // In key order the CHECK text is typed before the UNIQUE text, yet the script puts UNIQUE
    // first, so its order does not follow the order of entry.
    QTest::newRow("all three") << Widgets{{"lineEdit_TableDescription", "Таблица T"},
                                          {"plainTextEdit_Unique", "a, b"},
                                          {"plainTextEdit_Check", "a < b"}}
                               << ",CONSTRAINT UQ_T_a_b UNIQUE (a,b),CONSTRAINT CK_T CHECK (a < b)"
                               << describes;
}

void TestTables::tableProperties()
{
    QFETCH(Widgets, widgets);
    QFETCH(QString, constraints);
    QFETCH(QString, description);

    MainWindow window;
    window.show();
    suzhnost *entity = DrawDriver::drawEntity(window, "T");
    QVERIFY(DrawDriver::addKey(window, entity, "id", "int"));
    // The constraints in the rows refer to a, b and id, so the entity gets all three before its
    // dialog is opened.
    DrawDriver::addAttributeFromButton(window, entity, {"a", "int", 0, false});
    DrawDriver::addAttributeFromButton(window, entity, {"b", "int", 0, false});
    suzhparam *editor = openEntityEditor(window, entity);
    QVERIFY(editor);
    enter(editor, widgets);
    QTest::mouseClick(field<QPushButton>(editor, "pushButton"), Qt::LeftButton);
    // Confirming the dialog with only the properties edited must leave the entity's name as it
    // was.
    QCOMPARE(entityName(entity), QStringLiteral("T"));

    // The constraints text starts with its own comma, so an empty one leaves "PRIMARY KEY(id));"
    // intact, while "a, b" gives "PRIMARY KEY(id),CONSTRAINT UQ_T_a_b UNIQUE (a,b));".
    const QString expected =
        "CREATE TABLE T(id int,a int,b int, PRIMARY KEY(id)" + constraints + ");\n" + description;
    QCOMPARE(script(window), expected);

    editor = openEntityEditor(window, entity);
    QVERIFY(editor);
    verifyShown(editor, widgets);
    // Closed without the button, so the file saved next holds what the first confirmation stored.
    editor->close();

    const QString path = m_dir->filePath("t.ermdb");
    DrawDriver::saveScheme(window, path);
    MainWindow loaded;
    loaded.show();
    DrawDriver::loadScheme(loaded, path);
    auto *loadedEntity = dynamic_cast<suzhnost *>(entityByName(loaded.scene, "T"));
    QVERIFY(loadedEntity);
    editor = openEntityEditor(loaded, loadedEntity);
    QVERIFY(editor);
    verifyShown(editor, widgets);
    editor->close();
    QCOMPARE(script(loaded), expected);
}

// A computed column is a derived attribute, dashed; NOT NULL, UNIQUE and
// IDENTITY stand as "NN", "UQ", "ID" under the name.
void TestTables::sheetSigns_data()
{
    QTest::addColumn<Widgets>("widgets");
    QTest::addColumn<QString>("signs");
    QTest::addColumn<bool>("dashed");

    QTest::newRow("none") << Widgets{} << "" << false;
    QTest::newRow("NOT NULL") << Widgets{{"checkBox_NotNull", true}} << "NN" << false;
    // The Identity box is ticked first, by key order, but the signs read "UQ ID": their order is
    // fixed and does not depend on which box was ticked first.
    QTest::newRow("unique identity")
        << Widgets{{"checkBox_Unique", true}, {"checkBox_Identity", true}} << "UQ ID" << false;
    QTest::newRow("all three") << Widgets{{"checkBox_NotNull", true},
                                          {"checkBox_Unique", true},
                                          {"checkBox_Identity", true}}
                               << "NN UQ ID" << false;
    // Being computed is shown by the dashed outline alone and adds no sign to the text.
    QTest::newRow("computed") << Widgets{{"lineEdit_Computed", "id + 1"}} << "" << true;
}

// The entity gets no key here, since the test looks at the drawn attribute and does not ask for a
// script.
void TestTables::sheetSigns()
{
    QFETCH(Widgets, widgets);
    QFETCH(QString, signs);
    QFETCH(bool, dashed);

    MainWindow window;
    window.show();
    suzhnost *entity = DrawDriver::drawEntity(window, "T");
    atribut *attribute = DrawDriver::openAttributeFromButton(window, entity);
    QVERIFY(attribute && attribute->editor);
    DrawDriver::fillAttributeDialog(attribute->editor, {"n", "int", 0, false});
    enter(attribute->editor, widgets);
    DrawDriver::confirmAttributeDialog(attribute->editor);
    QCOMPARE(attribute->signs(), signs);
    QCOMPARE(attribute->pen().style(), dashed ? Qt::DashLine : Qt::SolidLine);

    // Taken away again, the signs go.
    atrparam *editor = openAttributeEditor(window, attribute);
    QVERIFY(editor);
    // A name matches either a check box or a line edit, and the other lookup gives null, so one
    // branch acts for each name. A row with another kind of widget would need a branch here, or
    // its value would stay.
    for (const QString &name : widgets.keys()) {
        if (auto *box = editor->findChild<QCheckBox *>(name))
            box->setChecked(false);
        if (auto *line = editor->findChild<QLineEdit *>(name))
            UiDriver::typeInto(line, QString());
    }
    DrawDriver::confirmAttributeDialog(editor);
    QCOMPARE(attribute->signs(), QString());
    QCOMPARE(attribute->pen().style(), Qt::SolidLine);
    // Goes further than the signs: a property without a sign, such as the computed expression, has
    // to be gone from the attribute too.
    QVERIFY(!hasColumnProperties(attribute));
}

// Nothing used, nothing written: the file has the records it always had.
void TestTables::unusedPropertiesKeepTodaysFile()
{
    MainWindow window;
    window.show();
    suzhnost *dept = DrawDriver::drawEntity(window, "Dept");
    QVERIFY(DrawDriver::addKey(window, dept, "id", "int"));
    DrawDriver::addAttributeFromButton(window, dept, {"title", "varchar", 50, false});
    suzhnost *emp = DrawDriver::drawEntity(window, "Emp");
    QVERIFY(DrawDriver::addKey(window, emp, "num", "int"));
    // Dept is passed first and Emp second, which is the order in the expected record
    // "Dept-Emp-1:N-;".
    QVERIFY(QuickSetup::relate(window, dept, emp, "1:N"));
    // The dialog opened and confirmed unchanged adds nothing either.
    atrparam *editor = openAttributeEditor(window, onlyNonKey(dept));
    QVERIFY(editor);
    DrawDriver::confirmAttributeDialog(editor);

    const QString path = m_dir->filePath("plain.ermdb");
    DrawDriver::saveScheme(window, path);
    // An attribute record holds name, key marker, type and length, parted by "//"; the int columns
    // carry 0 and the varchar its 50. The last record has no line end, and the comparison covers
    // that as well.
    QCOMPARE(fileBytes(path), QByteArray("<suzhnost>Dept</suzhnost>\n"
                                         "<atribut>id//keyInt//int//0</atribut>\n"
                                         "<atribut>title//nokey//varchar//50</atribut>\n"
                                         "<suzhnost>Emp</suzhnost>\n"
                                         "<atribut>num//keyInt//int//0</atribut>\n"
                                         "<svyaz>Dept-Emp-1:N-;</svyaz>"));
}

// A file of the older records reads as it did, and writes again byte for byte.
void TestTables::olderFileReadsAsBefore()
{
    // QFINDTESTDATA gives an empty string when the file is not found, so that case is reported
    // before loading.
    const QString fixture = QFINDTESTDATA("fixtures/northwind.ermdb");
    QVERIFY(!fixture.isEmpty());
    MainWindow window;
    DrawDriver::loadScheme(window, fixture);
    // Without an entity the loop below would check nothing and still pass.
    QVERIFY(!itemsOfKind(window.scene, Kind::Entity).isEmpty());
    for (QGraphicsItem *entity : itemsOfKind(window.scene, Kind::Entity)) {
        QVERIFY(!hasTableProperties(entity));
        for (QGraphicsItem *attribute : attributesOf(entity))
            QVERIFY(!hasColumnProperties(attribute));
    }
    const QString path = m_dir->filePath("again.ermdb");
    DrawDriver::saveScheme(window, path);
    QCOMPARE(fileBytes(path), fileBytes(fixture));
}

// A table read without a primary key is scripted without one; an entity drawn
// without a key is still listed.
void TestTables::heapScriptedAsHeap()
{
    // Both entities lack a key attribute, and only the heap flag tells them apart. Log has it and
    // is scripted without PRIMARY KEY; Note does not and is reported.
    MainWindow window;
    QGraphicsItem *log = QuickSetup::entity(window, "Log");
    QuickSetup::attribute(window, log, "at", KeyMarker::NoKey, "datetime2(7)");
    QuickSetup::attribute(window, log, "text", KeyMarker::NoKey, "nvarchar(max)");
    TableProperties heap;
    heap.heap = true;
    setTableProperties(log, heap);
    QCOMPARE(script(window),
             QStringLiteral("CREATE TABLE Log(at datetime2(7),text nvarchar(max));\n"));

    QGraphicsItem *drawn = QuickSetup::entity(window, "Note");
    QuickSetup::attribute(window, drawn, "body", KeyMarker::NoKey, "nvarchar(100)");
    // The returned text is not used, since the list of entities without a key is read from
    // scriptEdit. Log must not appear in it.
    script(window);
    QVERIFY(window.scriptEdit);
    QCOMPARE(window.scriptEdit->toPlainText(),
             QStringLiteral("У данных сущностей отсутствует первичный ключ: \nNote\n"));
}

// An alias type of the sheet is offered by name; the script creates it
// unless the database has it.
void TestTables::aliasTypeOffered()
{
    MainWindow window;
    window.show();
    QGraphicsItem *entity = QuickSetup::entity(window, "T");
    QuickSetup::attribute(window, entity, "id", KeyMarker::KeyInt, "int");
    QGraphicsItem *phone =
        QuickSetup::attribute(window, entity, "phone", KeyMarker::NoKey, "Phone");
    // The attribute above holds only the type's name; this adds the definition: name, base type
    // and whether it is NOT NULL.
    setAliasType(phone, {"Phone", "varchar(20)", true});

    atribut *fax = DrawDriver::openAttributeFromButton(window, entity);
    QVERIFY(fax && fax->editor);
    // findText() returns the index, or -1 when there is no such entry, so 0 is a hit as well.
    QVERIFY(field<QComboBox>(fax->editor, "comboBox")->findText("Phone") >= 0);
    DrawDriver::fillAttributeDialog(fax->editor, {"fax", "Phone", 0, false});
    DrawDriver::confirmAttributeDialog(fax->editor);
    // Choosing the name in the dialog has to bring the whole definition along. The extra
    // parentheses keep the macro from splitting the braces at their commas.
    QCOMPARE(aliasTypeOf(fax), (AliasType{"Phone", "varchar(20)", true}));
    // Two columns use the type, but it is created once. It is declared NOT NULL, and a column that
    // says nothing would take that over, hence the explicit NULL after phone and fax.
    QCOMPARE(script(window),
             QStringLiteral("IF TYPE_ID(N'[dbo].[Phone]') IS NULL CREATE TYPE [dbo].[Phone] FROM "
                            "varchar(20) NOT NULL;\n"
                            "CREATE TABLE T(id int,phone Phone NULL,fax Phone NULL, "
                            "PRIMARY KEY(id));\n"));

    // Saved and loaded, the alias type is the same.
    const QString path = m_dir->filePath("alias.ermdb");
    const QString scriptBefore = window.scriptText;
    DrawDriver::saveScheme(window, path);
    MainWindow loaded;
    loaded.show();
    DrawDriver::loadScheme(loaded, path);
    QCOMPARE(script(loaded), scriptBefore);

    // Another type chosen, the alias goes.
    atrparam *editor = openAttributeEditor(window, fax);
    QVERIFY(editor);
    DrawDriver::fillAttributeDialog(editor, {"fax", "int", 0, false});
    DrawDriver::confirmAttributeDialog(editor);
    // An empty name is how an attribute without an alias type is recognised.
    QCOMPARE(aliasTypeOf(fax).name, QString());
    QVERIFY(!hasColumnProperties(fax));
}

// An alias type whose name is no regular identifier is bracketed as a table name is.
void TestTables::aliasTypeNameQuoted()
{
    MainWindow window;
    QGraphicsItem *entity = QuickSetup::entity(window, "T");
    QuickSetup::attribute(window, entity, "id", KeyMarker::KeyInt, "int");
    QGraphicsItem *code =
        QuickSetup::attribute(window, entity, "code", KeyMarker::NoKey, "Sales.Код товара");
    setAliasType(code, {"Sales.Код товара", "char(8)", false});
    // The name is split at the dot into schema and type. CREATE TYPE brackets both parts, while
    // the column brackets only the part with a space: Sales.[Код товара]. CREATE SCHEMA has to be
    // alone in its batch, so it runs through sp_executesql. The type allows NULL here, and the
    // column needs no word about it, unlike in aliasTypeOffered().
    QCOMPARE(script(window),
             QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.schemas WHERE name = N'Sales') EXEC "
                            "sys.sp_executesql N'CREATE SCHEMA [Sales]';\n"
                            "IF TYPE_ID(N'[Sales].[Код товара]') IS NULL CREATE TYPE "
                            "[Sales].[Код товара] FROM char(8) NULL;\n"
                            "CREATE TABLE T(id int,code Sales.[Код товара], PRIMARY KEY(id));\n"));
}

// "Копировать" and "Вставить" carry the properties with the entity.
void TestTables::copiesKeepProperties()
{
    MainWindow window;
    window.show();
    suzhnost *entity = DrawDriver::drawEntity(window, "T");
    QVERIFY(DrawDriver::addKey(window, entity, "id", "int"));
    atribut *attribute = DrawDriver::addAttributeFromButton(window, entity, {"n", "int", 0, false});
    ColumnProperties column;
    column.notNull = true;
    // The doubled parentheses have to reach the copy as they are, since the properties are
    // compared as a whole.
    column.defaultValue = QStringLiteral("((0))");
    setColumnProperties(attribute, column);
    TableProperties table;
    table.description = QStringLiteral("Таблица");
    setTableProperties(entity, table);

    // The copy action takes no argument that names an entity, so the entity is clicked first.
    UiDriver::click(window.ui->graphicsView, UiDriver::freePointOf(entity));
    window.ui->action_Copy->trigger();
    window.ui->action_Paste->trigger();
    // The name T is taken on this sheet, so the pasted entity is looked for as T_2.
    auto *copy = dynamic_cast<suzhnost *>(entityByName(window.scene, "T_2"));
    QVERIFY(copy);
    // The leading :: is needed because the test slot tableProperties() hides the free function of
    // that name inside this class.
    QVERIFY(::tableProperties(copy) == table);
    atribut *copied = onlyNonKey(copy);
    QVERIFY(copied);
    QVERIFY(columnProperties(copied) == column);
    // The copy has to show the sign too, not just hold the property; the default value adds none.
    QCOMPARE(copied->signs(), QStringLiteral("NN"));
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestTables)
#include "tst_tables.moc"
