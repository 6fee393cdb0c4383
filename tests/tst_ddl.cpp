#include "app/mainwindow.h"
#include "app/myscene.h"
#include "diagramfixture.h"
#include "dialogs/atrparam.h"
#include "dialogs/suzhparam.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

namespace {

// What a user enters in the attribute dialog.
struct AttributeInput
{
    QString name;
    QString type;
    int length = 0;
    bool key = false;
};

AttributeInput key(const QString &name, const QString &type, int length = 0)
{
    return {name, type, length, true};
}

AttributeInput column(const QString &name, const QString &type, int length = 0)
{
    return {name, type, length, false};
}

void releaseClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class T> T *field(QWidget *dialog, const char *objectName)
{
    return dialog->findChild<T *>(QLatin1String(objectName));
}

void fill(atrparam *dialog, const AttributeInput &input)
{
    auto *name = field<QLineEdit>(dialog, "lineEdit");
    name->clear();
    QTest::keyClicks(name, input.name);
    auto *type = field<QComboBox>(dialog, "comboBox");
    type->setCurrentIndex(type->findText(input.type));
    auto *length = field<QSpinBox>(dialog, "spinBox");
    if (length->isEnabled())
        length->setValue(input.length);
    field<QCheckBox>(dialog, "checkBox")->setChecked(input.key);
}

// A shown main window on which the tests draw as a user does: entities with
// the tool-bar button and named in their dialog, attributes through the
// attribute dialog, relationships through the relationship dialog's answer.
struct Sheet
{
    Sheet() { window.show(); }

    QGraphicsView *view() const { return window.ui->graphicsView; }

    QGraphicsItem *addEntity(const QString &name, const QList<AttributeInput> &attributes = {})
    {
        QTest::mouseClick(window.suzhButton, Qt::LeftButton);
        auto *entity = dynamic_cast<suzhnost *>(window.currentItem.get());
        rename(entity, name);
        for (const AttributeInput &input : attributes)
            addAttribute(entity, input);
        return entity;
    }

    void rename(suzhnost *entity, const QString &name)
    {
        UiDriver::doubleClick(view(), UiDriver::freePointOf(entity));
        QVERIFY(entity->editor);
        auto *line = field<QLineEdit>(entity->editor, "lineEdit");
        line->setText(name); // typed: keyClicks knows no Cyrillic keys
        QTest::mouseClick(field<QPushButton>(entity->editor, "pushButton"), Qt::LeftButton);
        releaseClosedWindows();
        QCOMPARE(entityName(entity), name);
    }

    // A press on the entity enables the add-attribute button; clicking it adds
    // a placeholder attribute and opens its dialog.
    atribut *openNewAttribute(QGraphicsItem *entity)
    {
        UiDriver::click(view(), UiDriver::freePointOf(entity));
        if (window.currentItem.get() != entity)
            return nullptr;
        QTest::mouseClick(window.atrButton, Qt::LeftButton);
        return window.newAtr;
    }

    atribut *addAttribute(QGraphicsItem *entity, const AttributeInput &input)
    {
        atribut *attribute = openNewAttribute(entity);
        if (!attribute || !attribute->editor)
            return nullptr;
        fill(attribute->editor, input);
        confirm(attribute->editor);
        return attribute;
    }

    // The dialog of a new attribute closed with "Отмена": the placeholder stays.
    atribut *addPlaceholder(QGraphicsItem *entity)
    {
        atribut *attribute = openNewAttribute(entity);
        if (attribute && attribute->editor) {
            QTest::mouseClick(field<QPushButton>(attribute->editor, "pushButton_2"),
                              Qt::LeftButton);
            releaseClosedWindows();
        }
        return attribute;
    }

    void editAttribute(QGraphicsItem *entity, int index, const AttributeInput &input)
    {
        auto *attribute = dynamic_cast<atribut *>(attributesOf(entity).at(index));
        UiDriver::doubleClick(view(), attribute->mapToScene(0, -10));
        QVERIFY(attribute->editor);
        fill(attribute->editor, input);
        confirm(attribute->editor);
    }

    static void confirm(atrparam *dialog)
    {
        QTest::mouseClick(field<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
        releaseClosedWindows();
    }

    // The answer of the relationship dialog: main entity, secondary entity, degree.
    QGraphicsItem *relate(QGraphicsItem *first, QGraphicsItem *second, const QString &degree)
    {
        return Fixture::relate(window, first, second, degree);
    }

    void generate() { window.ui->action_2->trigger(); }

    QWidget *scriptWindow() const { return window.scriptWindow; }
    QString editorText() const
    {
        return window.scriptEdit ? window.scriptEdit->toPlainText() : "?";
    }
    QPushButton *runButton() const { return scriptWindow()->findChild<QPushButton *>(); }

    MainWindow window;
};

// Statements one to a line, each line ended, as the editor and the script hold them.
QString linesOf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

const QString MissingKeyHeader = QStringLiteral("У данных сущностей отсутствует первичный ключ: ");
const QString MissingKeyMessage = QStringLiteral("У вас отсутствует первичный ключ у сущности!");

// The sheet of the worked examples: Dept and Emp, added in this order.
struct DeptAndEmp
{
    QGraphicsItem *dept;
    QGraphicsItem *emp;
    QGraphicsItem *relationship = nullptr; // Dept -> Emp, where drawn
};

DeptAndEmp addDeptAndEmp(Sheet &sheet, const QList<AttributeInput> &empAttributes)
{
    QGraphicsItem *dept =
        sheet.addEntity("Dept", {key("id", "int"), column("title", "varchar", 50)});
    QGraphicsItem *emp = sheet.addEntity(QStringLiteral("Emp"), empAttributes);
    return {dept, emp};
}

DeptAndEmp addRelatedDeptAndEmp(Sheet &sheet, const QString &degree)
{
    DeptAndEmp pair = addDeptAndEmp(sheet, {key("num", "int"), column("memo", "varchar(max)")});
    pair.relationship = sheet.relate(pair.dept, pair.emp, degree);
    return pair;
}

const QString DeptInRelationship = QStringLiteral(
    "CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),title varchar(50));");
const QString EmpInRelationship =
    QStringLiteral("CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),"
                   "memo varchar(max)");

using Diagram = void (*)(Sheet &);

} // namespace

Q_DECLARE_METATYPE(Diagram)

class TestDdl : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void workedExampleWithoutRelationships();
    void workedExampleRelated_data();
    void workedExampleRelated();
    void workedExampleImportForm();

    void edgeCases_data();
    void edgeCases();
    void missingKeyListing_data();
    void missingKeyListing();

    void keyConstraintNamesAreUnique();
    void multiColumnKeyOnFirstEntityOfOneToMany();
    void importFormNeedsImportedColumn();

    void scriptWindowForm();
    void everyRunOpensNewWindowWithSameScript();
};

void TestDdl::cleanup()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->close();
    releaseClosedWindows();
}

void TestDdl::workedExampleWithoutRelationships()
{
    Sheet sheet;
    addDeptAndEmp(sheet,
                  {key("num", "int"), key("code", "char", 3), column("memo", "varchar(max)")});
    sheet.generate();

    const QString expected = linesOf(
        {"CREATE TABLE Dept(id int,title varchar(50), PRIMARY KEY(id));",
         "CREATE TABLE Emp(num int,code char(3),memo varchar(max), PRIMARY KEY(num,code));"});
    QCOMPARE(sheet.editorText(), expected);
    QCOMPARE(sheet.window.scriptText, expected);
    QVERIFY(sheet.runButton()->isEnabled());
}

void TestDdl::workedExampleRelated_data()
{
    QTest::addColumn<QString>("degree");
    QTest::addColumn<QString>("empStatement");
    QTest::newRow("1:N") << "1:N"
                         << EmpInRelationship + ",id_FK int CONSTRAINT FK_Emp_Dept FOREIGN KEY "
                                                "(id_FK) REFERENCES Dept(id));";
    QTest::newRow("1:1") << "1:1"
                         << EmpInRelationship + ", CONSTRAINT FK_Emp_Dept FOREIGN KEY (num) "
                                                "REFERENCES Dept(id));";
}

void TestDdl::workedExampleRelated()
{
    QFETCH(QString, degree);
    QFETCH(QString, empStatement);
    Sheet sheet;
    const DeptAndEmp pair = addRelatedDeptAndEmp(sheet, degree);
    sheet.generate();

    const QString expected = linesOf({DeptInRelationship, empStatement});
    QCOMPARE(sheet.editorText(), expected);
    QCOMPARE(sheet.window.scriptText, expected);

    const QGraphicsItem *relationship = pair.relationship;
    QVERIFY(relationship);
    QCOMPARE(slotText(relationship, RelationshipSlot::FirstName), QStringLiteral("Dept"));
    QCOMPARE(slotText(relationship, RelationshipSlot::SecondName), QStringLiteral("Emp"));
    QCOMPARE(slotText(relationship, RelationshipSlot::FirstKeyNames), QStringLiteral("id"));
    QCOMPARE(slotText(relationship, RelationshipSlot::SecondKeyNames), QStringLiteral("num"));
    QCOMPARE(slotText(relationship, RelationshipSlot::FirstFkColumnDef),
             QStringLiteral("id_FK int"));
    QCOMPARE(slotText(pair.dept, EntitySlot::RelationshipList), QStringLiteral("1f;"));
    QCOMPARE(slotText(pair.emp, EntitySlot::RelationshipList), QStringLiteral("1;"));
}

// The import leaves the relationship it read with the referencing column's
// name and sets its switch; every run names that column and adds none.
void TestDdl::workedExampleImportForm()
{
    Sheet sheet;
    const DeptAndEmp pair = addDeptAndEmp(
        sheet, {key("num", "int"), column("memo", "varchar(max)"), column("dept_id", "int")});
    QGraphicsItem *relationship = sheet.relate(pair.dept, pair.emp, "1:N");
    QVERIFY(relationship);
    setSlot(relationship, RelationshipSlot::ImportedFkColumn, QStringLiteral("dept_id"));
    sheet.window.dbImportPending = true;

    sheet.generate();
    const QString expected = linesOf(
        {DeptInRelationship, EmpInRelationship + ",dept_id int, CONSTRAINT FK_Emp_Dept FOREIGN "
                                                 "KEY (dept_id) REFERENCES Dept(id));"});
    QCOMPARE(sheet.editorText(), expected);
    QCOMPARE(sheet.window.scriptText, expected);
    QVERIFY(!sheet.window.dbImportPending);

    sheet.generate();
    QCOMPARE(sheet.editorText(), expected);
    QCOMPARE(sheet.window.scriptText, expected);
}

namespace {
void emptySheet(Sheet &) {}

void entityWithoutAttributes(Sheet &sheet)
{
    sheet.addEntity(QStringLiteral("Пустая"));
}

void onlyKeysInRelationship(Sheet &sheet)
{
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("num", "int")});
    sheet.relate(dept, emp, "1:N");
}

void placeholderCountsAsKey(Sheet &sheet)
{
    QGraphicsItem *table = sheet.addEntity("T", {key("id", "int")});
    sheet.addPlaceholder(table);
}

// C is the second entity of a "1:N" from A, then of a "1:1" from B.
void secondEntityOfTwo(Sheet &sheet)
{
    QGraphicsItem *a = sheet.addEntity("A", {key("id", "int")});
    QGraphicsItem *b = sheet.addEntity("B", {key("n", "int")});
    QGraphicsItem *c = sheet.addEntity("C", {key("num", "int"), column("memo", "varchar", 20)});
    sheet.relate(a, c, "1:N");
    sheet.relate(b, c, "1:1");
}

// No command writes another degree; a diagram damaged elsewhere may hold one.
void unknownDegree(Sheet &sheet)
{
    const DeptAndEmp pair = addRelatedDeptAndEmp(sheet, "1:N");
    setSlot(pair.relationship, RelationshipSlot::Degree, QStringLiteral("M:N"));
}

// The diamond of B -> C is gone while both entities still list it: C keeps only
// the clause of A -> C, and B, named by no relationship, stands alone.
void relationshipGone(Sheet &sheet)
{
    QGraphicsItem *a = sheet.addEntity("A", {key("id", "int")});
    QGraphicsItem *b = sheet.addEntity("B", {key("code", "char", 3)});
    QGraphicsItem *c = sheet.addEntity("C", {key("num", "int")});
    sheet.relate(a, c, "1:N");
    delete sheet.relate(b, c, "1:N");
}

void entityRenamedAfterRelationship(Sheet &sheet)
{
    const DeptAndEmp pair = addRelatedDeptAndEmp(sheet, "1:N");
    sheet.rename(dynamic_cast<suzhnost *>(pair.dept), QStringLiteral("Отдел"));
}

// On a sheet read from a database, deleting an entity queues its DROP TABLE.
void queuedDropTable(Sheet &sheet)
{
    sheet.addEntity("T", {key("id", "int")});
    QGraphicsItem *old = sheet.addEntity("Old", {key("id", "int")});
    sheet.window.dbImported = true;
    UiDriver::click(sheet.view(), UiDriver::freePointOf(old));
    QCOMPARE(sheet.window.currentItem.get(), old);
    UiDriver::answerNextQuestion(QMessageBox::Yes);
    sheet.window.delS();
}
} // namespace

void TestDdl::edgeCases_data()
{
    QTest::addColumn<Diagram>("diagram");
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QString>("scriptText");
    QTest::addColumn<bool>("runnable");

    QTest::newRow("empty sheet") << &emptySheet << QString() << QString() << true;
    const QString listing = linesOf({MissingKeyHeader, QStringLiteral("Пустая")});
    QTest::newRow("entity without attributes")
        << &entityWithoutAttributes << listing << listing << false;

    const QString onlyKeys =
        linesOf({"CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id));",
                 "CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),id_FK int "
                 "CONSTRAINT FK_Emp_Dept FOREIGN KEY (id_FK) REFERENCES Dept(id));"});
    QTest::newRow("only keys in a relationship")
        << &onlyKeysInRelationship << onlyKeys << onlyKeys << true;

    const QString placeholder = linesOf({"CREATE TABLE T(id int,, PRIMARY KEY(id,));"});
    QTest::newRow("placeholder counted as key")
        << &placeholderCountsAsKey << placeholder << placeholder << true;

    const QString twoClauses = linesOf(
        {"CREATE TABLE A(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id));",
         "CREATE TABLE B(n int NOT NULL CONSTRAINT PK_n PRIMARY KEY(n));",
         "CREATE TABLE C(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),memo varchar(20),"
         "id_FK int CONSTRAINT FK_C_A FOREIGN KEY (id_FK) REFERENCES A(id), CONSTRAINT FK_C_B "
         "FOREIGN KEY (num) REFERENCES B(n));"});
    QTest::newRow("second entity of two relationships")
        << &secondEntityOfTwo << twoClauses << twoClauses << true;

    const QString noClause = linesOf({DeptInRelationship, EmpInRelationship + ");"});
    QTest::newRow("degree other than the two") << &unknownDegree << noClause << noClause << true;

    const QString gone =
        linesOf({"CREATE TABLE A(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id));",
                 "CREATE TABLE B(code char(3), PRIMARY KEY(code));",
                 "CREATE TABLE C(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),id_FK int "
                 "CONSTRAINT FK_C_A FOREIGN KEY (id_FK) REFERENCES A(id));"});
    QTest::newRow("list entry whose relationship is gone")
        << &relationshipGone << gone << gone << true;

    const QString renamed = linesOf(
        {"CREATE TABLE Отдел(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),title varchar(50));",
         EmpInRelationship + ",id_FK int CONSTRAINT FK_Emp_Отдел FOREIGN KEY (id_FK) REFERENCES "
                             "Отдел(id));"});
    QTest::newRow("entity renamed after the relationship")
        << &entityRenamedAfterRelationship << renamed << renamed << true;

    const QString table = QStringLiteral("CREATE TABLE T(id int, PRIMARY KEY(id));\n");
    QTest::newRow("queued DROP TABLE follows the script")
        << &queuedDropTable << table + QStringLiteral("DROP TABLE [Old]; ")
        << table + QStringLiteral("DROP TABLE [Old];\n") << true;
}

void TestDdl::edgeCases()
{
    QFETCH(Diagram, diagram);
    QFETCH(QString, editorText);
    QFETCH(QString, scriptText);
    QFETCH(bool, runnable);

    Sheet sheet;
    diagram(sheet);
    sheet.generate();

    QCOMPARE(sheet.editorText(), editorText);
    QCOMPARE(sheet.window.scriptText, scriptText);
    QCOMPARE(sheet.runButton()->isEnabled(), runnable);
    QVERIFY(!sheet.window.keyMissing);
}

namespace {
// Dept loses its key after the relationship was drawn.
void firstEntityWithoutKey(Sheet &sheet)
{
    const DeptAndEmp pair = addRelatedDeptAndEmp(sheet, "1:N");
    sheet.editAttribute(pair.dept, 0, column("id", "int"));
}

void secondEntityWithoutKey(Sheet &sheet)
{
    const DeptAndEmp pair = addRelatedDeptAndEmp(sheet, "1:N");
    sheet.editAttribute(pair.emp, 0, column("num", "int"));
}

void tableWithoutKey(Sheet &sheet)
{
    sheet.addEntity("Dept", {key("id", "int")});
    sheet.addEntity("Log", {column("line", "varchar", 80)});
}

// Listed once per relationship end.
void secondEntityOfTwoWithoutKey(Sheet &sheet)
{
    secondEntityOfTwo(sheet);
    QGraphicsItem *c = entityByName(sheet.window.scene, "C");
    sheet.editAttribute(c, 0, column("num", "int"));
}
} // namespace

void TestDdl::missingKeyListing_data()
{
    QTest::addColumn<Diagram>("diagram");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("messageShown");

    QTest::newRow("first entity of a relationship")
        << &firstEntityWithoutKey << QStringList{"Dept"} << true;
    QTest::newRow("second entity of a relationship")
        << &secondEntityWithoutKey << QStringList{"Emp"} << true;
    QTest::newRow("table in no relationship") << &tableWithoutKey << QStringList{"Log"} << false;
    QTest::newRow("second entity of two relationships")
        << &secondEntityOfTwoWithoutKey << QStringList{"C", "C"} << true;
}

void TestDdl::missingKeyListing()
{
    QFETCH(Diagram, diagram);
    QFETCH(QStringList, listed);
    QFETCH(bool, messageShown);

    Sheet sheet;
    diagram(sheet);
    sheet.window.msgBox->hide();
    sheet.generate();

    const QString listing = linesOf(QStringList{MissingKeyHeader} + listed);
    QCOMPARE(sheet.editorText(), listing);
    QCOMPARE(sheet.window.scriptText, listing);
    QVERIFY(!sheet.runButton()->isEnabled());
    QVERIFY(!sheet.window.keyMissing);
    QCOMPARE(sheet.window.msgBox->isVisible(), messageShown);
    if (messageShown)
        QCOMPARE(sheet.window.msgBox->text(), MissingKeyMessage);
}

// Every key constraint name of a script is unique: the first table in script
// order keeps PK_<columns>, later ones put their table name before the columns.
// A table in no relationship names no constraint.
void TestDdl::keyConstraintNamesAreUnique()
{
    Sheet sheet;
    QGraphicsItem *single = sheet.addEntity("Single", {key("id", "int")});
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("id", "int"), column("memo", "varchar", 9)});
    QGraphicsItem *card = sheet.addEntity("Card", {key("id", "int")});
    sheet.relate(dept, emp, "1:N");
    sheet.relate(emp, card, "1:1");
    Q_UNUSED(single)
    sheet.generate();

    QCOMPARE(sheet.window.scriptText,
             linesOf({"CREATE TABLE Single(id int, PRIMARY KEY(id));",
                      "CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id));",
                      "CREATE TABLE Emp(id int NOT NULL CONSTRAINT PK_Emp_id PRIMARY KEY(id),"
                      "memo varchar(9),id_FK int CONSTRAINT FK_Emp_Dept FOREIGN KEY (id_FK) "
                      "REFERENCES Dept(id));",
                      "CREATE TABLE Card(id int NOT NULL CONSTRAINT PK_Card_id PRIMARY KEY(id), "
                      "CONSTRAINT FK_Card_Emp FOREIGN KEY (id) REFERENCES Emp(id));"}));
}

// Each key column of the first entity gets a referencing column; with one key
// column the clause is the ordinary one (see the worked example).
void TestDdl::multiColumnKeyOnFirstEntityOfOneToMany()
{
    Sheet sheet;
    QGraphicsItem *dept = sheet.addEntity(
        "Dept", {key("id", "int"), key("code", "char", 3), column("title", "varchar", 50)});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("num", "int")});
    sheet.relate(dept, emp, "1:N");
    sheet.generate();

    QCOMPARE(sheet.window.scriptText,
             linesOf({"CREATE TABLE Dept(id int,code char(3) NOT NULL CONSTRAINT PK_id_code "
                      "PRIMARY KEY(id,code),title varchar(50));",
                      "CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),"
                      "id_FK int,code_FK char(3) CONSTRAINT FK_Emp_Dept FOREIGN KEY "
                      "(id_FK,code_FK) REFERENCES Dept(id,code));"}));
}

// With the switch of an import set, a relationship drawn by hand has no
// imported column: it adds its own column and leaves the switch for the
// imported relationship that follows.
void TestDdl::importFormNeedsImportedColumn()
{
    Sheet sheet;
    QGraphicsItem *a = sheet.addEntity("A", {key("id", "int")});
    QGraphicsItem *b = sheet.addEntity("B", {key("n", "int")});
    QGraphicsItem *c = sheet.addEntity("C", {key("num", "int"), column("b_n", "int")});
    sheet.relate(a, c, "1:N");
    QGraphicsItem *imported = sheet.relate(b, c, "1:N");
    sheet.window.dbImportPending = true;

    sheet.generate();
    const QString drawnByHand = QStringLiteral(
        "CREATE TABLE C(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),b_n int,id_FK int "
        "CONSTRAINT FK_C_A FOREIGN KEY (id_FK) REFERENCES A(id),n_FK int CONSTRAINT FK_C_B "
        "FOREIGN KEY (n_FK) REFERENCES B(n));");
    QCOMPARE(sheet.window.scriptText.section('\n', 2, 2), drawnByHand);
    QVERIFY(sheet.window.dbImportPending);

    setSlot(imported, RelationshipSlot::ImportedFkColumn, QStringLiteral("b_n"));
    sheet.generate();
    QCOMPARE(sheet.window.scriptText.section('\n', 2, 2),
             QStringLiteral("CREATE TABLE C(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),"
                            "b_n int,id_FK int CONSTRAINT FK_C_A FOREIGN KEY (id_FK) REFERENCES "
                            "A(id), CONSTRAINT FK_C_B FOREIGN KEY (b_n) REFERENCES B(n));"));
    QVERIFY(!sheet.window.dbImportPending);
}

void TestDdl::scriptWindowForm()
{
    Sheet sheet;
    sheet.generate();

    QWidget *window = sheet.scriptWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->parentWidget());
    QCOMPARE(window->geometry(), QRect(100, 100, 800, 300));
    QCOMPARE(window->windowTitle(), QString());

    QLayout *layout = window->layout();
    QVERIFY(qobject_cast<QVBoxLayout *>(layout));
    QCOMPARE(layout->count(), 2);
    QCOMPARE(layout->itemAt(0)->widget(), sheet.window.scriptEdit.data());
    auto *button = qobject_cast<QPushButton *>(layout->itemAt(1)->widget());
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Сформировать таблицы в БД"));
    QVERIFY(button->isEnabled());
    QVERIFY(!sheet.window.scriptEdit->isReadOnly());
    QCOMPARE(sheet.window.scriptEdit->parentWidget(), window);
}

// Earlier windows stay open; scriptWindow and scriptEdit follow the newest, and
// nothing but the diagram decides the script.
void TestDdl::everyRunOpensNewWindowWithSameScript()
{
    Sheet sheet;
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("id", "int"), key("code", "char", 2)});
    QGraphicsItem *card = sheet.addEntity("Card", {key("id", "int")});
    sheet.relate(dept, emp, "1:N");
    sheet.relate(emp, card, "1:N");
    sheet.relate(dept, card, "1:1");

    sheet.generate();
    QPointer<QWidget> first = sheet.scriptWindow();
    const QString firstEditor = sheet.editorText();
    const QString firstScript = sheet.window.scriptText;
    sheet.generate();

    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(sheet.scriptWindow() != first);
    QVERIFY(sheet.scriptWindow()->isVisible());
    QCOMPARE(sheet.window.scriptEdit->parentWidget(), sheet.scriptWindow());
    QCOMPARE(sheet.editorText(), firstEditor);
    QCOMPARE(sheet.window.scriptText, firstScript);
    QCOMPARE(firstScript.count(QStringLiteral("CREATE TABLE")), 3);
}

QTEST_MAIN(TestDdl)
#include "tst_ddl.moc"
