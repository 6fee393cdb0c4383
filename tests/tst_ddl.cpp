/*
 * Draws entity diagrams in a real main window and checks, character for character, the SQL Server
 * script generated from them. A test builds its own Sheet, draws on it, calls generate() and then
 * reads the script window, the script text or the message box. The data-driven tests mostly pair a
 * drawing function, held as a plain function pointer, with the text it should give. Some tests go
 * further and compare the bytes of the file saved from the script window. Windows left behind by a
 * test are closed in cleanup(), so the next one starts with none open.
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
#include "model/svyaz.h"
#include "quicksetup.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAction>
#include <QFile>
#include <QGraphicsView>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

using AttributeInput = DrawDriver::Attribute;

// Length 0 does not show in the script for types such as int. With varchar it counts as a real
// length and is reported as varchar(0), so a character type needs its length given here.
// varchar(max) is spelled out in the type and leaves the length at 0.
AttributeInput key(const QString &name, const QString &type, int length = 0)
{
    // The braces fill the fields by position: name, type, length, then the key flag. column()
    // differs in that last value alone.
    return {name, type, length, true};
}

// Besides plain columns this serves to take a key away: editAttribute() on a key attribute with
// column("id", "int") leaves its name and type but drops it from the primary key.
AttributeInput column(const QString &name, const QString &type, int length = 0)
{
    return {name, type, length, false};
}

// A shown main window on which the tests draw as a user does: entities with
// the tool-bar button and named in their dialog, attributes through the
// attribute dialog, relationships through the relationship dialog's answer.
struct Sheet
{
    // Shown before anything is drawn, because the helpers below send mouse events to its button
    // and its view.
    Sheet() { window.show(); }

    QGraphicsView *view() const { return window.ui->graphicsView; }

    // Attributes are added in list order, and that order matters later: it is the order of the
    // columns within the keys and within the plain columns of the script, and the order
    // editAttribute() counts in.
    QGraphicsItem *addEntity(const QString &name, const QList<AttributeInput> &attributes = {})
    {
        // The click makes the new entity the window's current item. The next line has to pick it
        // up at once, before another click changes the current item.
        QTest::mouseClick(window.suzhButton, Qt::LeftButton);
        auto *entity = dynamic_cast<suzhnost *>(window.currentItem.get());
        rename(entity, name);
        for (const AttributeInput &input : attributes)
            addAttribute(entity, input);
        return entity;
    }

    // QVERIFY and QCOMPARE leave a function with a plain return, so helpers using them must return
    // void. A failure here ends only this helper: it is recorded, and the calling drawing function
    // carries on.
    void rename(suzhnost *entity, const QString &name)
    {
        QVERIFY(DrawDriver::nameEntity(window, entity, name));
        // The name is read back from the entity itself, so a dialog that closes without storing
        // the name is noticed here and not later as a puzzling script.
        QCOMPARE(entityName(entity), name);
    }

    // The new attribute is handed back because some callers go on to change it, as
    // identityColumns() does with its column properties.
    atribut *addAttribute(QGraphicsItem *entity, const AttributeInput &input)
    {
        return DrawDriver::addAttributeFromButton(window, entity, input);
    }

    // The dialog of a new attribute closed with "Отмена": the placeholder goes.
    atribut *addPlaceholder(QGraphicsItem *entity)
    {
        atribut *attribute = DrawDriver::openAttributeFromButton(window, entity);
        if (attribute && attribute->editor)
            DrawDriver::cancelAttributeDialog(attribute->editor);
        return attribute;
    }

    // Reopens the dialog of an existing attribute by double-click and refills it. The index counts
    // from 0 in attributesOf(entity), so the entity must already have more than `index`
    // attributes.
    void editAttribute(QGraphicsItem *entity, int index, const AttributeInput &input)
    {
        auto *attribute = dynamic_cast<atribut *>(attributesOf(entity).at(index));
        // The point is given in the attribute's own coordinates and mapped to the scene, so it
        // hits the attribute wherever on the sheet the entity stands.
        UiDriver::doubleClick(view(), attribute->mapToScene(0, -10));
        // The editor is there only if the double-click reached the attribute. Without this check
        // the two calls below would work on a null dialog.
        QVERIFY(attribute->editor);
        DrawDriver::fillAttributeDialog(attribute->editor, input);
        DrawDriver::confirmAttributeDialog(attribute->editor);
    }

    // The answer of the relationship dialog: main entity, secondary entity, degree.
    QGraphicsItem *relate(QGraphicsItem *first, QGraphicsItem *second, const QString &degree)
    {
        // The order of the entities decides who refers to whom: the foreign key lands in the
        // second one. For "1:N" it gets an added column, such as id_FK for the key id; for "1:1"
        // its own key columns serve as the foreign key.
        return QuickSetup::relate(window, first, second, degree);
    }

    // A relationship as the import assembles it; `columns` is what the foreign
    // key read from the database had.
    QGraphicsItem *relateImported(QGraphicsItem *first, QGraphicsItem *second,
                                  const QString &degree, const QString &columns)
    {
        // The pending switch is set again for each imported relationship, because a run that
        // writes a foreign key on an imported column clears it.
        window.dbImportPending = true;
        return QuickSetup::relateAsImported(window, first, second, degree, columns);
    }

    // Triggers the same action a user would. The script is complete when trigger() returns, so the
    // tests read the results on the very next line without waiting.
    void generate() { window.ui->action_2->trigger(); }

    // Stays null when the first run is refused, as refusedBeforeScript() checks. runButton() goes
    // through this pointer, so it may be called only after a run that opened a window.
    QWidget *scriptWindow() const { return window.scriptWindow; }
    QString editorText() const
    {
        // "?" stands for a missing editor. An empty string would be wrong here, since it is the
        // expected text for an empty sheet and would let a window that never opened pass.
        return window.scriptEdit ? window.scriptEdit->toPlainText() : "?";
    }
    // The script window has two push buttons, and a search without a name returns the first one
    // found. The tests count on that being the button that runs the script and not the one that
    // saves it.
    QPushButton *runButton() const { return scriptWindow()->findChild<QPushButton *>(); }

    // Destroyed with the Sheet at the end of the test function, thus before cleanup() runs. The
    // script windows have no parent widget, so Qt's parent ownership does not take them along;
    // cleanup() closes what is still open.
    MainWindow window;
};

// Statements one to a line, each line ended, as the editor and the script hold them.
QString linesOf(const QStringList &lines)
{
    // The last line gets its line end too: {"a", "b"} becomes "a\nb\n". An empty list gives an
    // empty text without any line end.
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

// First line of the listing shown in place of a script; the names follow, one to a line. The blank
// after the colon belongs to the text, so the comparison fails without it.
const QString MissingKeyHeader = QStringLiteral("У данных сущностей отсутствует первичный ключ: ");
// Beginning of the message box text. Depending on the case the tests append the entity names in
// parentheses or, after a line break, a sentence about a relationship that was left out.
const QString MissingKeyMessage = QStringLiteral("У вас отсутствует первичный ключ у сущности!");

// The sheet of the worked examples: Dept and Emp, added in this order.
struct DeptAndEmp
{
    // Plain pointers into the sheet: the struct deletes nothing, and they are of use only as long
    // as the Sheet they came from.
    QGraphicsItem *dept;
    QGraphicsItem *emp;
    // The default lets addDeptAndEmp() return just the two entities. Only addRelatedDeptAndEmp()
    // fills this in.
    QGraphicsItem *relationship = nullptr; // Dept -> Emp, where drawn
};

// Dept has fixed columns, while those of Emp come from the test. Dept is drawn first, which puts
// its statement first in the script wherever no reference demands another order.
DeptAndEmp addDeptAndEmp(Sheet &sheet, const QList<AttributeInput> &empAttributes)
{
    QGraphicsItem *dept =
        sheet.addEntity("Dept", {key("id", "int"), column("title", "varchar", 50)});
    QGraphicsItem *emp = sheet.addEntity(QStringLiteral("Emp"), empAttributes);
    return {dept, emp};
}

// The columns of Emp are fixed here so that the result matches DeptInRelationship and
// EmpInRelationship below. Changing a column here means changing those texts too.
DeptAndEmp addRelatedDeptAndEmp(Sheet &sheet, const QString &degree)
{
    DeptAndEmp pair = addDeptAndEmp(sheet, {key("num", "int"), column("memo", "varchar(max)")});
    pair.relationship = sheet.relate(pair.dept, pair.emp, degree);
    return pair;
}

// The form of a table that stands in a relationship: the key column carries NOT NULL and a named
// constraint. Without a relationship the same table ends in ", PRIMARY KEY(id)" and has neither,
// so the two forms cannot stand in for each other in an expected text.
const QString DeptInRelationship = QStringLiteral(
    "CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),title varchar(50));");
// Left open on purpose: neither the closing parenthesis nor the semicolon is there. Tests append a
// foreign key clause and its ending, or just ");" where no clause is expected.
const QString EmpInRelationship =
    QStringLiteral("CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),"
                   "memo varchar(max)");

using Diagram = void (*)(Sheet &);

} // namespace

// Test data travels in QVariant, so the function pointer type has to be known to the meta-type
// system before the first addColumn<Diagram>() or QFETCH. The macro specializes a Qt template and
// therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Diagram)

class TestDdl : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds this slot by its name and calls it after each test function, and after each
    // row of a data-driven one, whether the test passed or failed.
    void cleanup();

    void workedExampleWithoutRelationships();
    // A slot whose name ends in _data is no test of its own: Qt Test calls it first to fill the
    // table, then runs the slot of the same name without the suffix once per row. Renaming one of
    // the two breaks the pair.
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
    void scriptOpensAtFirstStatement();

    void quotedNames_data();
    void quotedNames();
    void quotedConstraintNames();
    void importedForeignKeys_data();
    void importedForeignKeys();
    void namesAreUnique_data();
    void namesAreUnique();
    void relationshipLeftOut_data();
    void relationshipLeftOut();

    void savedScriptFile_data();
    void savedScriptFile();
    void savedGeneratedScript();
    void listingCannotBeSaved();
    void refusedBeforeScript_data();
    void refusedBeforeScript();
    void referencedTablesFirst_data();
    void referencedTablesFirst();
};

void TestDdl::cleanup()
{
    UiDriver::closeAllWindows();
}

// Tables outside any relationship get one unnamed key clause after their columns. With num and
// code as keys, Emp ends in PRIMARY KEY(num,code), the key columns in the order they were added.
void TestDdl::workedExampleWithoutRelationships()
{
    Sheet sheet;
    addDeptAndEmp(sheet,
                  {key("num", "int"), key("code", "char", 3), column("memo", "varchar(max)")});
    sheet.generate();

    const QString expected = linesOf(
        {"CREATE TABLE Dept(id int,title varchar(50), PRIMARY KEY(id));",
         "CREATE TABLE Emp(num int,code char(3),memo varchar(max), PRIMARY KEY(num,code));"});
    // The text exists twice, in the editor and in window.scriptText. After a run both must agree,
    // so both are compared.
    QCOMPARE(sheet.editorText(), expected);
    QCOMPARE(sheet.window.scriptText, expected);
    QVERIFY(sheet.runButton()->isEnabled());
}

// The two degrees differ in punctuation as well. "1:N" adds the column id_FK and hangs the
// constraint on it without a comma; "1:1" adds no column, so the constraint on num is an item of
// its own after ", ".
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

    // From here on the test looks at what the diagram items hold after the run, not at the script:
    // the slots of the relationship first, then the lists of the two entities.
    const QGraphicsItem *relationship = pair.relationship;
    QVERIFY(relationship);
    QCOMPARE(slotText(relationship, RelationshipSlot::FirstName), QStringLiteral("Dept"));
    QCOMPARE(slotText(relationship, RelationshipSlot::SecondName), QStringLiteral("Emp"));
    QCOMPARE(slotText(relationship, RelationshipSlot::FirstKeyNames), QStringLiteral("id"));
    QCOMPARE(slotText(relationship, RelationshipSlot::SecondKeyNames), QStringLiteral("num"));
    // Holds in both rows. In the "1:1" case the definition of id_FK is in the slot as well,
    // although the script adds no such column and refers from num.
    QCOMPARE(slotText(relationship, RelationshipSlot::FirstFkColumnDef),
             QStringLiteral("id_FK int"));
    // Both entities list the relationship under the same number, 1. The letter f stands at the
    // first, referenced entity, so Dept has "1f;" and Emp "1;".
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
    // Drawn like any other relationship; filling the slot below is what turns it into an imported
    // one.
    QGraphicsItem *relationship = sheet.relate(pair.dept, pair.emp, "1:N");
    QVERIFY(relationship);
    // Names a column Emp already has. The foreign key then uses dept_id as it stands, and no id_FK
    // is added.
    setSlot(relationship, RelationshipSlot::ImportedFkColumn, QStringLiteral("dept_id"));
    sheet.window.dbImportPending = true;

    sheet.generate();
    // As the column is part of the table already, the constraint follows the column list after ",
    // ", unlike the form with an added column, where it directly follows that column's type.
    const QString expected = linesOf(
        {DeptInRelationship, EmpInRelationship + ",dept_id int, CONSTRAINT FK_Emp_Dept FOREIGN "
                                                 "KEY (dept_id) REFERENCES Dept(id));"});
    QCOMPARE(sheet.editorText(), expected);
    QCOMPARE(sheet.window.scriptText, expected);
    // The run has used the imported column and so cleared the switch.
    QVERIFY(!sheet.window.dbImportPending);

    // The second run starts with the switch off and must still refer from dept_id. It is the
    // column kept in the relationship that decides, not the switch.
    sheet.generate();
    QCOMPARE(sheet.editorText(), expected);
    QCOMPARE(sheet.window.scriptText, expected);
}

namespace {
// Draws nothing, but the row still needs a function, since edgeCases() calls the pointer of every
// row.
void emptySheet(Sheet &) {}

void entityWithoutAttributes(Sheet &sheet)
{
    // No attributes means no key either, so this entity is listed as keyless and gets no CREATE
    // TABLE.
    sheet.addEntity(QStringLiteral("Пустая"));
}

// Without plain columns the added foreign key column follows the key constraint directly. The row
// shows that just one comma stands between them.
void onlyKeysInRelationship(Sheet &sheet)
{
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("num", "int")});
    sheet.relate(dept, emp, "1:N");
}

// The name consists of two blanks. It counts as no name at all, and refusedBeforeScript() expects
// the diagram to be refused for it.
void blankAttributeName(Sheet &sheet)
{
    sheet.addEntity("T", {key("id", "int"), column("  ", "int")});
}

// C is the second entity of a "1:N" from A, then of a "1:1" from B.
void secondEntityOfTwo(Sheet &sheet)
{
    // The keys have different names so that each clause shows its source: C gets id_FK from the
    // key of A, while its own num refers to n of B.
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
    // Overwrites the degree behind the dialog's back. Both tables are still written in the form
    // for related tables, but no foreign key clause appears.
    setSlot(pair.relationship, RelationshipSlot::Degree, QStringLiteral("2:N"));
}

// The diamond of B -> C is gone while both entities still list it: C keeps only
// the clause of A -> C, and B, named by no relationship, stands alone.
void relationshipGone(Sheet &sheet)
{
    QGraphicsItem *a = sheet.addEntity("A", {key("id", "int")});
    QGraphicsItem *b = sheet.addEntity("B", {key("code", "char", 3)});
    QGraphicsItem *c = sheet.addEntity("C", {key("num", "int")});
    sheet.relate(a, c, "1:N");
    // Deleting a graphics item takes it off its scene and nothing more: the entries in the lists
    // of B and C stay. B is then written with the unnamed key clause of a table without
    // relationships.
    delete sheet.relate(b, c, "1:N");
}

// The relationship was drawn while the entity was called Dept. The new name has to show up in
// three places: the table, the constraint FK_Emp_Отдел and the REFERENCES part.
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
    // Set after drawing and before the deletion. This flag, not the way the entities came onto the
    // sheet, makes delS() queue a DROP TABLE.
    sheet.window.dbImported = true;
    UiDriver::click(sheet.view(), UiDriver::freePointOf(old));
    // delS() takes no argument, so what it removes depends on the selection. This makes sure the
    // click picked Old and not T.
    QCOMPARE(sheet.window.currentItem.get(), old);
    // Has to be arranged before delS(), because the confirmation comes up inside that call and
    // would otherwise wait for a user.
    UiDriver::answerNextQuestion(QMessageBox::Yes);
    sheet.window.delS();
}
} // namespace

// Editor text and script text are separate columns, so a row can tell them apart, though the rows
// below expect the same text in both.
void TestDdl::edgeCases_data()
{
    QTest::addColumn<Diagram>("diagram");
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QString>("scriptText");
    QTest::addColumn<bool>("runnable");

    // An empty script is no error: the window opens with an empty editor and the run button stays
    // enabled.
    QTest::newRow("empty sheet") << &emptySheet << QString() << QString() << true;
    // Header and names replace the whole script, and the run button is disabled.
    const QString listing = linesOf({MissingKeyHeader, QStringLiteral("Пустая")});
    QTest::newRow("entity without attributes")
        << &entityWithoutAttributes << listing << listing << false;

    const QString onlyKeys =
        linesOf({"CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id));",
                 "CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),id_FK int "
                 "CONSTRAINT FK_Emp_Dept FOREIGN KEY (id_FK) REFERENCES Dept(id));"});
    QTest::newRow("only keys in a relationship")
        << &onlyKeysInRelationship << onlyKeys << onlyKeys << true;

    // The clauses of C follow the order in which its relationships were drawn. The first brings
    // the column id_FK, the second adds none and refers from the key num.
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

    // C keeps its reference to A, so A and C have named keys. B(code char(3), PRIMARY KEY(code))
    // shows that the stale list entry alone does not make B a related table.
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

    // T is in no relationship and keeps the plain form. The queued statement puts Old in brackets,
    // though CREATE TABLE leaves such a plain name bare.
    const QString table = QStringLiteral("CREATE TABLE T(id int, PRIMARY KEY(id));\n");
    QTest::newRow("queued DROP TABLE follows the script")
        << &queuedDropTable << table + QStringLiteral("DROP TABLE [Old];\n")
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
    // The flag must be down again after each run, also in the row that lists a keyless entity.
    // Left up, it would carry the finding of one run into the next.
    QVERIFY(!sheet.window.keyMissing);
}

namespace {
// Dept loses its key after the relationship was drawn.
void firstEntityWithoutKey(Sheet &sheet)
{
    const DeptAndEmp pair = addRelatedDeptAndEmp(sheet, "1:N");
    // Index 0 is the key id. Refilled as a plain column it stays in the table, but Dept has no key
    // left for the existing relationship to refer to.
    sheet.editAttribute(pair.dept, 0, column("id", "int"));
}

// The mirror case: the referenced table keeps its key and the referring one loses its own. It too
// gives a listing and no script.
void secondEntityWithoutKey(Sheet &sheet)
{
    const DeptAndEmp pair = addRelatedDeptAndEmp(sheet, "1:N");
    sheet.editAttribute(pair.emp, 0, column("num", "int"));
}

// Dept has a key and must not be listed. No relationship is involved, and therefore no message box
// is expected, just the listing.
void tableWithoutKey(Sheet &sheet)
{
    sheet.addEntity("Dept", {key("id", "int")});
    sheet.addEntity("Log", {column("line", "varchar", 80)});
}

// Listed once per relationship end.
void secondEntityOfTwoWithoutKey(Sheet &sheet)
{
    secondEntityOfTwo(sheet);
    // secondEntityOfTwo() returns nothing, so C is looked up by name to be edited.
    QGraphicsItem *c = entityByName(sheet.window.scene, "C");
    sheet.editAttribute(c, 0, column("num", "int"));
}
} // namespace

// messageShown is true where the keyless entity belongs to a relationship. A keyless table
// standing alone is reported by the listing only.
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
    // Drawing may have brought the box up already. Hidden first, it can be visible at the end only
    // because of the run.
    sheet.window.msgBox->hide();
    sheet.generate();

    // The listing stands alone: not one CREATE TABLE is written, even for entities whose key is in
    // order.
    const QString listing = linesOf(QStringList{MissingKeyHeader} + listed);
    QCOMPARE(sheet.editorText(), listing);
    QCOMPARE(sheet.window.scriptText, listing);
    QVERIFY(!sheet.runButton()->isEnabled());
    QVERIFY(!sheet.window.keyMissing);
    QCOMPARE(sheet.window.msgBox->isVisible(), messageShown);
    if (messageShown) {
        // The listing repeats an entity for each relationship end, the message names it once: C, C
        // in the editor becomes "(C)" in the box. Duplicates go in place, so the order of first
        // mention stays.
        QStringList named = listed;
        named.removeDuplicates();
        QCOMPARE(sheet.window.msgBox->text(), MissingKeyMessage + " (" + named.join(", ") + ")");
    }
}

// Every key constraint name of a script is unique: the first table in script
// order keeps PK_<columns>, later ones put their table name before the columns.
// A table in no relationship names no constraint.
void TestDdl::keyConstraintNamesAreUnique()
{
    Sheet sheet;
    // Has the same key column as the others but stands alone, so its key clause is unnamed and
    // does not use up PK_id. Dept, the next table, still gets that name.
    QGraphicsItem *single = sheet.addEntity("Single", {key("id", "int")});
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("id", "int"), column("memo", "varchar", 9)});
    QGraphicsItem *card = sheet.addEntity("Card", {key("id", "int")});
    sheet.relate(dept, emp, "1:N");
    // The chain makes Emp both a referring and a referenced table. Its key becomes PK_Emp_id and
    // that of Card PK_Card_id, since PK_id went to Dept.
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
    // The named constraint comes after the last key column and joins the column names with
    // underscores: PK_id_code. On the other side Emp gets id_FK int and code_FK char(3), type and
    // length copied from the key, in key order.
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
    // Still an ordinary relationship at this point. It becomes the imported one further down, when
    // its column is filled in.
    QGraphicsItem *imported = sheet.relate(b, c, "1:N");
    sheet.window.dbImportPending = true;

    sheet.generate();
    // Both relationships add a column, id_FK and n_FK, and b_n stays an ordinary column nothing
    // refers from, although the switch is set.
    const QString drawnByHand = QStringLiteral(
        "CREATE TABLE C(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),b_n int,id_FK int "
        "CONSTRAINT FK_C_A FOREIGN KEY (id_FK) REFERENCES A(id),n_FK int CONSTRAINT FK_C_B "
        "FOREIGN KEY (n_FK) REFERENCES B(n));");
    // Lines count from 0, so section 2 is the statement of C, after those of A and B.
    QCOMPARE(sheet.window.scriptText.section('\n', 2, 2), drawnByHand);
    QVERIFY(sheet.window.dbImportPending);

    // Now the second relationship has a column of its own. The next run refers from b_n and drops
    // n_FK, while the first relationship still adds id_FK.
    setSlot(imported, RelationshipSlot::ImportedFkColumn, QStringLiteral("b_n"));
    sheet.generate();
    QCOMPARE(sheet.window.scriptText.section('\n', 2, 2),
             QStringLiteral("CREATE TABLE C(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),"
                            "b_n int,id_FK int CONSTRAINT FK_C_A FOREIGN KEY (id_FK) REFERENCES "
                            "A(id), CONSTRAINT FK_C_B FOREIGN KEY (b_n) REFERENCES B(n));"));
    // One imported column used is enough to clear the switch, even with a relationship drawn by
    // hand in the same table.
    QVERIFY(!sheet.window.dbImportPending);
}

// The sheet is empty because only the window matters here: its place, its contents and their
// order. It is shown for an empty script too.
void TestDdl::scriptWindowForm()
{
    Sheet sheet;
    sheet.generate();

    QWidget *window = sheet.scriptWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // A top-level window without a parent, so closing or deleting it is not left to the main
    // window's child ownership.
    QVERIFY(!window->parentWidget());
    QCOMPARE(window->geometry(), QRect(100, 100, 800, 300));
    QCOMPARE(window->windowTitle(), QString());

    QLayout *layout = window->layout();
    QVERIFY(qobject_cast<QVBoxLayout *>(layout));
    // Editor, run button and save button, from top to bottom. The tests below reach them by
    // position, so a new item in the layout changes these indexes.
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->itemAt(0)->widget(), sheet.window.scriptEdit.data());
    auto *button = qobject_cast<QPushButton *>(layout->itemAt(1)->widget());
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Сформировать таблицы в БД"));
    QVERIFY(button->isEnabled());
    auto *save = qobject_cast<QPushButton *>(layout->itemAt(2)->widget());
    QVERIFY(save);
    QCOMPARE(save->objectName(), QStringLiteral("pushButton_SaveScript"));
    QCOMPARE(save->text(), QStringLiteral("Сохранить скрипт..."));
    QVERIFY(save->isEnabled());
    // The user may change the text before saving; savedScriptFile() depends on that.
    QVERIFY(!sheet.window.scriptEdit->isReadOnly());
    QCOMPARE(sheet.window.scriptEdit->parentWidget(), window);
}

// The script is read from its top: the window opens at the first statement,
// whatever the length of the script.
void TestDdl::scriptOpensAtFirstStatement()
{
    Sheet sheet;
    // Sixty tables give sixty lines, far more than a window 300 pixels high can show. A short
    // script could not tell a view at the top from one at the bottom.
    for (int table = 1; table <= 60; ++table)
        sheet.addEntity(QStringLiteral("Table%1").arg(table), {key("id", "int")});
    sheet.generate();
    QTextEdit *editor = sheet.window.scriptEdit;
    QVERIFY(editor);
    // The range of the scroll bar follows from the layout, which is settled once the window is on
    // screen. Earlier the checks below could pass or fail by chance.
    QVERIFY(QTest::qWaitForWindowExposed(sheet.scriptWindow()));
    QCOMPARE(editor->textCursor().position(), 0);
    QCOMPARE(editor->verticalScrollBar()->value(), 0);
    QVERIFY(editor->verticalScrollBar()->maximum() > 0); // longer than the window
    QCOMPARE(sheet.editorText(), sheet.window.scriptText);
}

// Earlier windows stay open; scriptWindow and scriptEdit follow the newest, and
// nothing but the diagram decides the script.
void TestDdl::everyRunOpensNewWindowWithSameScript()
{
    // Three entities tied by three relationships, one of them with a key of two columns, give
    // names and columns that could change between runs if a run left traces in the diagram.
    Sheet sheet;
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("id", "int"), key("code", "char", 2)});
    QGraphicsItem *card = sheet.addEntity("Card", {key("id", "int")});
    sheet.relate(dept, emp, "1:N");
    sheet.relate(emp, card, "1:N");
    sheet.relate(dept, card, "1:1");

    sheet.generate();
    // A QPointer turns null when its widget is destroyed, so the check after the second run really
    // shows that the first window was kept.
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
    // Guards the two comparisons above: two empty texts, or two listings of keyless entities,
    // would be equal as well.
    QCOMPARE(firstScript.count(QStringLiteral("CREATE TABLE")), 3);
}

namespace {
// The name is needed in two spellings: as text in the N'...' comparison and as an identifier
// inside the nested statement. Both arguments must come already escaped; nothing is doubled here.
QString schemaCreation(const QString &nameLiteral, const QString &bracketed)
{
    // CREATE SCHEMA has to be the first statement of its batch and cannot stand under IF, hence
    // the call through sp_executesql. Giving both values to one arg() call replaces them in a
    // single pass, so a percent sign in the first is not taken for a marker.
    return QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.schemas WHERE name = N'%1') EXEC "
                          "sys.sp_executesql N'CREATE SCHEMA %2';")
        .arg(nameLiteral, bracketed);
}
} // namespace

// Names that are no regular identifiers, or are reserved words, go between
// brackets with "]" doubled; an entity named S.T is table T of schema S, each
// part quoted on its own, and the schema is created first unless it is dbo.
void TestDdl::quotedNames_data()
{
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("keyColumn");
    QTest::addColumn<QString>("plainColumn");
    QTest::addColumn<QStringList>("script");

    // Cyrillic letters, a leading underscore, and $ or # after the first character are all
    // regular, so no brackets appear.
    QTest::newRow("regular names as typed")
        << "Отдел2"
        << "_id"
        << "x$y#"
        << QStringList{"CREATE TABLE Отдел2(_id int,x$y# varchar(50), PRIMARY KEY(_id));"};
    // The words are recognized in any letter case: "percent" in small letters is bracketed just
    // like Order and Key.
    QTest::newRow("reserved words")
        << "Order"
        << "Key"
        << "percent"
        << QStringList{
               "CREATE TABLE [Order]([Key] int,[percent] varchar(50), PRIMARY KEY([Key]));"};
    // A closing bracket within the name would end the quoting, so it is doubled: a]b becomes
    // [a]]b].
    QTest::newRow("blanks and a closing bracket")
        << "Order Details"
        << "Line No"
        << "a]b"
        << QStringList{"CREATE TABLE [Order Details]([Line No] int,[a]]b] varchar(50), "
                       "PRIMARY KEY([Line No]));"};
    // A digit may not begin a regular identifier, and a leading @ would be read as a variable.
    // Both are allowed inside brackets.
    QTest::newRow("digit first, variable sign first")
        << "1C"
        << "@id"
        << "2nd"
        << QStringList{"CREATE TABLE [1C]([@id] int,[2nd] varchar(50), PRIMARY KEY([@id]));"};
    QTest::newRow("table of a schema")
        << "Kadry.Otdel"
        << "id"
        << "title"
        << QStringList{schemaCreation("Kadry", "[Kadry]"),
                       "CREATE TABLE Kadry.Otdel(id int,title varchar(50), PRIMARY KEY(id));"};
    QTest::newRow("schema and table quoted apart")
        << "Sales Data.Order"
        << "id"
        << "title"
        << QStringList{schemaCreation("Sales Data", "[Sales Data]"),
                       "CREATE TABLE [Sales Data].[Order](id int,title varchar(50), "
                       "PRIMARY KEY(id));"};
    // Each place doubles what its own quoting needs. The text comparison doubles the quote:
    // O''Hara]s. The nested statement doubles both, O''Hara]]s, being a bracketed name inside a
    // text. CREATE TABLE doubles just the bracket: O'Hara]]s.
    QTest::newRow("quote and bracket in a schema name")
        << "O'Hara]s.T"
        << "id"
        << "title"
        << QStringList{schemaCreation("O''Hara]s", "[O''Hara]]s]"),
                       "CREATE TABLE [O'Hara]]s].T(id int,title varchar(50), PRIMARY KEY(id));"};
    // The prefix typed by the user is kept, but no statement creates the schema, since dbo is
    // present in every database.
    QTest::newRow("dbo exists")
        << "dbo.Order"
        << "id"
        << "title"
        << QStringList{"CREATE TABLE dbo.[Order](id int,title varchar(50), PRIMARY KEY(id));"};
    // Only a name with a single dot is split. This one stays whole and needs brackets because of
    // its dots.
    QTest::newRow("two dots name no schema")
        << "a.b.c"
        << "id"
        << "title"
        << QStringList{"CREATE TABLE [a.b.c](id int,title varchar(50), PRIMARY KEY(id));"};
}

void TestDdl::quotedNames()
{
    QFETCH(QString, entity);
    QFETCH(QString, keyColumn);
    QFETCH(QString, plainColumn);
    QFETCH(QStringList, script);

    Sheet sheet;
    // One entity without relationships keeps the statement short: each name shows up once as a
    // definition, and the key column once more in the key clause.
    sheet.addEntity(entity, {key(keyColumn, "int"), column(plainColumn, "varchar", 50)});
    sheet.generate();
    QCOMPARE(sheet.window.scriptText, linesOf(script));
    QCOMPARE(sheet.editorText(), linesOf(script));
}

// Key and foreign-key constraint names built from such names are quoted as a
// whole, and so are the columns a relationship adds.
void TestDdl::quotedConstraintNames()
{
    Sheet sheet;
    // The blank in the key name spreads to what is built from it: [PK_Order ID] and [Order ID_FK].
    // The prefix stands inside the brackets, so the name is put together first and quoted
    // afterwards; PK_Line needs no quoting and gets none.
    QGraphicsItem *order = sheet.addEntity("Order", {key("Order ID", "int")});
    QGraphicsItem *details =
        sheet.addEntity("Order Details", {key("Line", "int"), column("Key", "int")});
    sheet.relate(order, details, "1:N");
    sheet.generate();

    QCOMPARE(sheet.window.scriptText,
             linesOf({"CREATE TABLE [Order]([Order ID] int NOT NULL CONSTRAINT [PK_Order ID] "
                      "PRIMARY KEY([Order ID]));",
                      "CREATE TABLE [Order Details](Line int NOT NULL CONSTRAINT PK_Line PRIMARY "
                      "KEY(Line),[Key] int,[Order ID_FK] int CONSTRAINT [FK_Order Details_Order] "
                      "FOREIGN KEY ([Order ID_FK]) REFERENCES [Order]([Order ID]));"}));
}

namespace {
// Orders and their lines: the line's key holds the order's key.
void keyPartReferencesWholeKey(Sheet &sheet)
{
    // One column refers to one key column although the key of Lines has two. This works because
    // the relationship brings its own column list; a drawn "1:1" would take the whole key and be
    // left out, as in oneToOneKeysApart().
    QGraphicsItem *orders = sheet.addEntity("Orders", {key("OrderID", "int")});
    QGraphicsItem *lines = sheet.addEntity(
        "Lines", {key("OrderID", "int"), key("ProductID", "int"), column("Qty", "int")});
    sheet.relateImported(orders, lines, "1:1", "OrderID");
}

// The list names its columns separated by a comma, and they pair up by position: sregion with
// region, snum with num.
void compositeForeignKey(Sheet &sheet)
{
    QGraphicsItem *store = sheet.addEntity("Store", {key("region", "int"), key("num", "int")});
    QGraphicsItem *sale = sheet.addEntity(
        "Sale", {key("id", "int"), column("sregion", "int"), column("snum", "int")});
    sheet.relateImported(store, sale, "1:N", "sregion,snum");
}

// An order billed to one address and shipped to another.
void twoForeignKeysToOneTable(Sheet &sheet)
{
    QGraphicsItem *address = sheet.addEntity("Address", {key("AddressID", "int")});
    QGraphicsItem *header = sheet.addEntity(
        "Header", {key("ID", "int"), column("BillTo", "int"), column("ShipTo", "int")});
    // Both relationships join the same two entities and differ in their column only. The
    // constraints must not share a name, so the second becomes FK_Header_Address_2.
    sheet.relateImported(address, header, "1:N", "BillTo");
    sheet.relateImported(address, header, "1:N", "ShipTo");
}

// The same entity is passed as both ends. The table refers to itself within its own CREATE TABLE,
// which SQL Server accepts.
void selfReference(Sheet &sheet)
{
    QGraphicsItem *staff =
        sheet.addEntity("Employees", {key("EmployeeID", "int"), column("ReportsTo", "int")});
    sheet.relateImported(staff, staff, "1:N", "ReportsTo");
}
} // namespace

// A relationship that carries the columns of the foreign key it was read from
// uses them as they are, in every run: no column is added, and the second run
// writes what the first did.
void TestDdl::importedForeignKeys_data()
{
    QTest::addColumn<Diagram>("diagram");
    QTest::addColumn<QStringList>("script");

    QTest::newRow("1:1 on a part of the key")
        << &keyPartReferencesWholeKey
        << QStringList{"CREATE TABLE Orders(OrderID int NOT NULL CONSTRAINT PK_OrderID PRIMARY "
                       "KEY(OrderID));",
                       "CREATE TABLE Lines(OrderID int,ProductID int NOT NULL CONSTRAINT "
                       "PK_OrderID_ProductID PRIMARY KEY(OrderID,ProductID),Qty int, "
                       "CONSTRAINT FK_Lines_Orders FOREIGN KEY (OrderID) REFERENCES "
                       "Orders(OrderID));"};
    QTest::newRow("two columns in key order")
        << &compositeForeignKey
        << QStringList{"CREATE TABLE Store(region int,num int NOT NULL CONSTRAINT PK_region_num "
                       "PRIMARY KEY(region,num));",
                       "CREATE TABLE Sale(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),"
                       "sregion int,snum int, CONSTRAINT FK_Sale_Store FOREIGN KEY (sregion,snum) "
                       "REFERENCES Store(region,num));"};
    QTest::newRow("two foreign keys to one table")
        << &twoForeignKeysToOneTable
        << QStringList{"CREATE TABLE Address(AddressID int NOT NULL CONSTRAINT PK_AddressID "
                       "PRIMARY KEY(AddressID));",
                       "CREATE TABLE Header(ID int NOT NULL CONSTRAINT PK_ID PRIMARY KEY(ID),"
                       "BillTo int,ShipTo int, CONSTRAINT FK_Header_Address FOREIGN KEY (BillTo) "
                       "REFERENCES Address(AddressID), CONSTRAINT FK_Header_Address_2 FOREIGN "
                       "KEY (ShipTo) REFERENCES Address(AddressID));"};
    QTest::newRow("self-reference")
        << &selfReference
        << QStringList{"CREATE TABLE Employees(EmployeeID int NOT NULL CONSTRAINT PK_EmployeeID "
                       "PRIMARY KEY(EmployeeID),ReportsTo int, CONSTRAINT FK_Employees_Employees "
                       "FOREIGN KEY (ReportsTo) REFERENCES Employees(EmployeeID));"};
}

void TestDdl::importedForeignKeys()
{
    QFETCH(Diagram, diagram);
    QFETCH(QStringList, script);

    Sheet sheet;
    diagram(sheet);
    // The first run begins with the pending switch set by relateImported(), and using an imported
    // column clears it. The second run shows that the result does not depend on it.
    for (int run = 1; run <= 2; ++run) {
        sheet.generate();
        QCOMPARE(sheet.window.scriptText, linesOf(script));
        QCOMPARE(sheet.editorText(), linesOf(script));
    }
}

namespace {
// Both relationships would add id_FK and name their constraint FK_Emp_Dept. The second gets the
// suffix _2 on each: id_FK_2 and FK_Emp_Dept_2.
void drawnTwiceBetweenSamePair(Sheet &sheet)
{
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("num", "int")});
    sheet.relate(dept, emp, "1:N");
    sheet.relate(dept, emp, "1:N");
}

// The table has a column of the name the relationship would add.
void nameAlreadyTaken(Sheet &sheet)
{
    // ID_FK and id_FK are one name when letter case is ignored, so the added column becomes
    // id_FK_2. The constraint name is still free and stays FK_Emp_Dept without a suffix: the two
    // kinds of name are counted apart.
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("num", "int"), column("ID_FK", "int")});
    sheet.relate(dept, emp, "1:N");
}

// Both keys are one name to the server, which compares without letter case.
void keyNamesInTwoLetterCases(Sheet &sheet)
{
    // Dept takes PK_id first. PK_ID would differ from it in letter case alone, so Emp puts its
    // table name in between: PK_Emp_ID.
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("ID", "int")});
    sheet.relate(dept, emp, "1:1");
}

// The file reader and the import join an entity to itself; the dialog does not.
void selfReferenceWithoutColumn(Sheet &sheet)
{
    QGraphicsItem *node = sheet.addEntity("Node", {key("id", "int")});
    // Calls the window's own function directly and passes no imported column, so the relationship
    // adds id_FK to the very table it refers to.
    sheet.window.joinEntities(node, node, "1:N", QString());
}
} // namespace

// Every column a relationship adds, and every key and foreign-key constraint,
// has a name of its own.
void TestDdl::namesAreUnique_data()
{
    // Only the last statement is compared; in each of these diagrams that is the table holding the
    // foreign keys.
    QTest::addColumn<Diagram>("diagram");
    QTest::addColumn<QString>("lastStatement");

    QTest::newRow("two relationships between the same entities")
        << &drawnTwiceBetweenSamePair
        << "CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),id_FK int "
           "CONSTRAINT FK_Emp_Dept FOREIGN KEY (id_FK) REFERENCES Dept(id),id_FK_2 int "
           "CONSTRAINT FK_Emp_Dept_2 FOREIGN KEY (id_FK_2) REFERENCES Dept(id));";
    QTest::newRow("column name taken in any letter case")
        << &nameAlreadyTaken
        << "CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),ID_FK int,"
           "id_FK_2 int CONSTRAINT FK_Emp_Dept FOREIGN KEY (id_FK_2) REFERENCES Dept(id));";
    QTest::newRow("key constraint name in another letter case")
        << &keyNamesInTwoLetterCases
        << "CREATE TABLE Emp(ID int NOT NULL CONSTRAINT PK_Emp_ID PRIMARY KEY(ID), CONSTRAINT "
           "FK_Emp_Dept FOREIGN KEY (ID) REFERENCES Dept(id));";
    QTest::newRow("self-reference drawn")
        << &selfReferenceWithoutColumn
        << "CREATE TABLE Node(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),id_FK int "
           "CONSTRAINT FK_Node_Node FOREIGN KEY (id_FK) REFERENCES Node(id));";
}

void TestDdl::namesAreUnique()
{
    QFETCH(Diagram, diagram);
    QFETCH(QString, lastStatement);

    Sheet sheet;
    diagram(sheet);
    sheet.generate();
    QStringList lines = sheet.window.scriptText.split(QLatin1Char('\n'));
    // The script ends in a line end, so splitting leaves an empty piece at the back. Taking it off
    // checks that line end and makes the last statement the last element.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.last(), lastStatement);
}

namespace {
// The main end is not on the sheet, as an import that could not find the
// referenced table left it.
void mainEndMissing(Sheet &sheet)
{
    const DeptAndEmp pair = addRelatedDeptAndEmp(sheet, "1:N");
    // Dept itself stays on the sheet; only the link from the relationship to it is cut. Dept is
    // then written as a table without relationships, while Emp keeps its named key but gets no
    // foreign key.
    setSlot(pair.relationship, RelationshipSlot::FirstEntity, 0);
}

// Emp got a second key column after the "1:1" was drawn.
void oneToOneKeysApart(Sheet &sheet)
{
    const DeptAndEmp pair = addRelatedDeptAndEmp(sheet, "1:1");
    // Added after memo, yet the script lists code right after num: key columns come before plain
    // ones.
    sheet.addAttribute(pair.emp, key("code", "int"));
}
} // namespace

// A relationship that cannot become a foreign key is left out of the script;
// the script says so in a comment, and the message names it.
void TestDdl::relationshipLeftOut_data()
{
    QTest::addColumn<Diagram>("diagram");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("message");

    // The sentence serves twice: behind "-- " as the remark at the end of the script, and in the
    // message box, where it follows the text about the missing key.
    const QString missingEnd = QStringLiteral(
        "Связь «Dept — Emp» (1:N) не вошла в скрипт: одной из её сущностей нет на листе.");
    QTest::newRow("main end not on the sheet")
        << &mainEndMissing
        << QStringList{"CREATE TABLE Dept(id int,title varchar(50), PRIMARY KEY(id));",
                       EmpInRelationship + ");", "-- " + missingEnd}
        << MissingKeyMessage + "\n" + missingEnd;
    // The numbers are the two key columns of Emp, num and code, against the single key column id
    // of Dept. A foreign key needs as many columns as the key it refers to.
    const QString keysApart =
        QStringLiteral("Связь «Dept — Emp» (1:1) не вошла в скрипт: столбцов внешнего ключа 2, "
                       "а в первичном ключе сущности «Dept» 1.");
    QTest::newRow("1:1 whose keys no longer match")
        << &oneToOneKeysApart
        << QStringList{DeptInRelationship,
                       "CREATE TABLE Emp(num int,code int NOT NULL CONSTRAINT PK_num_code PRIMARY "
                       "KEY(num,code),memo varchar(max));",
                       "-- " + keysApart}
        << keysApart;
}

void TestDdl::relationshipLeftOut()
{
    QFETCH(Diagram, diagram);
    QFETCH(QStringList, script);
    QFETCH(QString, message);

    Sheet sheet;
    diagram(sheet);
    // Hidden so that its being visible later can be put down to this run and not to the drawing.
    sheet.window.msgBox->hide();
    sheet.generate();

    QCOMPARE(sheet.window.scriptText, linesOf(script));
    // An empty pair of parentheses would mean that a clause was written without its columns, which
    // SQL Server cannot parse.
    QVERIFY(!sheet.window.scriptText.contains(QStringLiteral("()")));
    // Leaving out a relationship does not block the script, in contrast to a missing key in
    // missingKeyListing(): the tables can still be created.
    QVERIFY(sheet.runButton()->isEnabled());
    QVERIFY(sheet.window.msgBox->isVisible());
    QCOMPARE(sheet.window.msgBox->text(), message);
}

// The file as SQL Server's tools read it: the byte-order mark, then lines each
// ended by CRLF.
QByteArray scriptFile(const QStringList &lines)
{
    // The mark is written even when there are no lines, so an empty list stands for a file of just
    // these three bytes.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// Returns a marker text on failure instead of checking by itself, since QVERIFY cannot be used in
// a function that returns a value. The caller's comparison then fails and shows which step went
// wrong.
QByteArray savedFile(MainWindow &window, const QString &path)
{
    if (!DrawDriver::saveScript(window, path))
        return "<not saved>";
    QFile file(path);
    // Opened without the Text flag, so the CRLF line ends arrive as they are in the file and are
    // not turned into plain line feeds.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Each row sets the text typed into the editor against the lines expected in the file. The file
// differs from the editor by the order of the tables and by the GO lines that separate batches.
void TestDdl::savedScriptFile_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("file");
    QTest::newRow("table after the table it references")
        << "CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),id_FK int "
           "CONSTRAINT FK_Emp_Dept FOREIGN KEY (id_FK) REFERENCES Dept(id));\n"
           "CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id));\n"
        << QStringList{"CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id));",
                       "CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),id_FK "
                       "int CONSTRAINT FK_Emp_Dept FOREIGN KEY (id_FK) REFERENCES Dept(id));",
                       "GO"};
    // References are matched whatever way the name is written: [dbo].[T2] means the table created
    // as T2, and Kadry.T3 the one created as [Kadry].[T3]. Hence T3 comes first, then T2, then T1.
    QTest::newRow("chain of references, bracketed and with schema")
        << "CREATE TABLE [T1](a int, b int REFERENCES [dbo].[T2](b));\n"
           "CREATE TABLE T2(b int PRIMARY KEY, c int REFERENCES Kadry.T3(c));\n"
           "CREATE TABLE [Kadry].[T3](c int PRIMARY KEY);\n"
        << QStringList{"CREATE TABLE [Kadry].[T3](c int PRIMARY KEY);",
                       "CREATE TABLE T2(b int PRIMARY KEY, c int REFERENCES Kadry.T3(c));",
                       "CREATE TABLE [T1](a int, b int REFERENCES [dbo].[T2](b));", "GO"};
    // No order puts each of the two after the other, so they are saved as shown and still share
    // one batch.
    QTest::newRow("tables in a circle keep their order")
        << "CREATE TABLE A(id int PRIMARY KEY, b int REFERENCES B(id));\n"
           "CREATE TABLE B(id int PRIMARY KEY, a int REFERENCES A(id));\n"
        << QStringList{"CREATE TABLE A(id int PRIMARY KEY, b int REFERENCES B(id));",
                       "CREATE TABLE B(id int PRIMARY KEY, a int REFERENCES A(id));", "GO"};
    // A reference to the table's own name must not count as something to wait for, or the table
    // could never be placed.
    QTest::newRow("a table that references itself")
        << "CREATE TABLE Emp(id int PRIMARY KEY, boss int REFERENCES Emp(id));\n"
        << QStringList{"CREATE TABLE Emp(id int PRIMARY KEY, boss int REFERENCES Emp(id));", "GO"};
    // The schema is created through EXEC, which runs as a batch of its own, so no GO is needed
    // before the table that uses it.
    QTest::newRow("schema created in the batch of its tables")
        << "IF SCHEMA_ID(N'Kadry') IS NULL EXEC(N'CREATE SCHEMA [Kadry]');\n"
           "CREATE TABLE [Kadry].[Otdel](id int);\n"
        << QStringList{"IF SCHEMA_ID(N'Kadry') IS NULL EXEC(N'CREATE SCHEMA [Kadry]');",
                       "CREATE TABLE [Kadry].[Otdel](id int);", "GO"};
    // Queued deletions follow on one line, as the window shows them.
    QTest::newRow("a changed table ends its batch")
        << "CREATE TABLE A(id int);\nALTER TABLE B DROP COLUMN c;DROP TABLE C;"
        << QStringList{"CREATE TABLE A(id int);", "ALTER TABLE B DROP COLUMN c;", "GO",
                       "DROP TABLE C;", "GO"};
    // SQL Server demands that CREATE VIEW be the first statement of its batch, and whatever
    // follows would be read as part of the view. So a GO stands both before and after it.
    QTest::newRow("a view stands alone in its batch")
        << "CREATE TABLE A(id int);\nCREATE VIEW V AS SELECT id FROM A;\nCREATE TABLE B(id int);"
        << QStringList{"CREATE TABLE A(id int);", "GO", "CREATE VIEW V AS SELECT id FROM A;", "GO",
                       "CREATE TABLE B(id int);", "GO"};
    // A statement spread over two lines keeps its line break and is closed by GO after the second.
    // The remark comes after that GO and gets none of its own, as it holds nothing to run.
    QTest::newRow("lines of a statement and remarks after the last")
        << "CREATE TABLE A(\nid int);\n-- Связь «A — B» (1:N): у сущности B нет ключа\n"
        << QStringList{"CREATE TABLE A(", "id int);", "GO",
                       "-- Связь «A — B» (1:N): у сущности B нет ключа"};
    // The semicolon stands inside brackets and so belongs to the name; the statement ends at the
    // one after the parenthesis.
    QTest::newRow("cyrillic names, semicolon in a name")
        << "CREATE TABLE [Склад;1](Код int);\n"
        << QStringList{"CREATE TABLE [Склад;1](Код int);", "GO"};
    // With no statement there is no batch to close, so not even GO is written and the file holds
    // the byte-order mark alone.
    QTest::newRow("nothing to save but blanks") << "\n\n" << QStringList{};
}

// What the window shows is saved, edits included.
void TestDdl::savedScriptFile()
{
    QFETCH(QString, shown);
    QFETCH(QStringList, file);
    Sheet sheet;
    // The run on the empty sheet serves only to open the window; its text is replaced on the next
    // line.
    sheet.generate();
    sheet.window.scriptEdit->setPlainText(shown);
    // Removes itself with its contents at the end of the test, so no file is left behind.
    QTemporaryDir dir;
    QCOMPARE(savedFile(sheet.window, dir.filePath("script.sql")), scriptFile(file));
}

// The generated script, saved as it is shown, creates Dept before Emp though
// Emp was drawn first: the file runs in one pass.
void TestDdl::savedGeneratedScript()
{
    Sheet sheet;
    QGraphicsItem *emp = sheet.addEntity("Emp", {key("num", "int")});
    QGraphicsItem *dept = sheet.addEntity("Dept", {key("id", "int")});
    sheet.relate(dept, emp, "1:N");
    sheet.generate();
    // The text ends in a line end; without skipping empty parts the list would have a third, empty
    // element.
    const QStringList shown = sheet.editorText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(shown.size(), 2);
    QTemporaryDir dir;
    const QByteArray saved = savedFile(sheet.window, dir.filePath("script.sql"));
    // The saved lines are in the order shown, so saving had nothing left to sort. GO is the one
    // line added.
    QCOMPARE(saved, scriptFile({shown.at(0), shown.at(1), "GO"}));
    // The comparison above only says that file and window agree. This line checks the order
    // itself.
    QVERIFY(saved.indexOf("CREATE TABLE Dept") < saved.indexOf("CREATE TABLE Emp"));
}

// A sheet with a keyless entity yields a list of names and not SQL, so the save button is disabled
// along with the run button.
void TestDdl::listingCannotBeSaved()
{
    Sheet sheet;
    sheet.addEntity("Keyless", {column("memo", "varchar", 10)});
    sheet.generate();
    QPushButton *save = DrawDriver::scriptSaveButton(sheet.window);
    QVERIFY(save);
    QVERIFY(!save->isEnabled());
}

namespace {
// Two entities of one name: both "Книга".
void twoEntitiesOfOneName(Sheet &sheet)
{
    sheet.addEntity("Книга", {key("id", "int")});
    // Differs from the first name in letter case only. The finding counts both as one name and
    // quotes it as the first entity spells it.
    sheet.addEntity("книга", {key("id", "int")});
}

void emptyEntityName(Sheet &sheet)
{
    QGraphicsItem *entity = sheet.addEntity("A", {key("id", "int")});
    // The entity is renamed after its attribute is in place, so the missing name is the sole
    // finding. Without a name the message can only identify it by number: №1.
    sheet.rename(dynamic_cast<suzhnost *>(entity), "");
}

// title and Title are one column name when letter case is ignored. That their types differ plays
// no part in it.
void twoAttributesOfOneName(Sheet &sheet)
{
    sheet.addEntity("Книга",
                    {key("id", "int"), column("title", "varchar", 5), column("Title", "int")});
}

void zeroLength(Sheet &sheet)
{
    sheet.addEntity("Книга", {key("id", "int"), column("title", "varchar", 0)});
}

// 1:1 from a bigint key to an int key: the foreign key joins columns of two types.
void foreignKeyTypesDiffer(Sheet &sheet)
{
    QGraphicsItem *a = sheet.addEntity("Автор", {key("id", "int")});
    QGraphicsItem *b = sheet.addEntity("Книга", {key("id", "int")});
    sheet.relate(a, b, "1:1");
    // The keys had the same type when the relationship was drawn; the edit afterwards makes them
    // differ. The finding then sets the referring column, id (int) of Книга, against the key, id
    // (bigint) of Автор.
    sheet.editAttribute(a, 0, key("id", "bigint"));
}

// Columns the dialog made IDENTITY where SQL Server refuses it.
void identityColumns(Sheet &sheet, const QList<QPair<AttributeInput, QString>> &columns)
{
    QGraphicsItem *table = sheet.addEntity("T", {key("id", "int")});
    // Each pair holds an attribute and its default value, with an empty string for none. Inside
    // the loop `column` is the pair and hides the helper function of that name.
    for (const auto &column : columns) {
        atribut *attribute = sheet.addAttribute(table, column.first);
        ColumnProperties properties;
        properties.identity = true;
        properties.defaultValue = column.second;
        // Written straight to the attribute without the dialog, after the attribute exists with
        // its name and type.
        setColumnProperties(attribute, properties);
    }
}

void identityOnCharacters(Sheet &sheet)
{
    identityColumns(sheet, {{column("code", "varchar", 5), QString()}});
}

void twoIdentities(Sheet &sheet)
{
    // Either column would be accepted alone, bigint as well as int. What gets refused is the
    // second IDENTITY, since SQL Server allows one per table.
    identityColumns(sheet, {{column("a", "bigint"), QString()}, {column("b", "int"), QString()}});
}

void identityWithDefault(Sheet &sheet)
{
    // The type is right for IDENTITY; the finding concerns only the default value next to it.
    identityColumns(sheet, {{column("n", "int"), "0"}});
}

void importedForeignKeyTypesDiffer(Sheet &sheet)
{
    QGraphicsItem *a = sheet.addEntity("Автор", {key("id", "int")});
    QGraphicsItem *b =
        sheet.addEntity("Книга", {key("id", "int"), column("author", "varchar", 10)});
    // The imported column is used as it is, so its type varchar(10) meets the int key of Автор. An
    // added column would have taken the key's type.
    sheet.relateImported(a, b, "1:N", "author");
}
} // namespace

// A diagram SQL Server would refuse gives no script: one message lists every finding.
void TestDdl::refusedBeforeScript_data()
{
    QTest::addColumn<Diagram>("diagram");
    QTest::addColumn<QStringList>("findings");

    QTest::newRow("blank attribute name")
        << &blankAttributeName << QStringList{"Сущность «T»: атрибут без имени"};
    QTest::newRow("two entities of one name")
        << &twoEntitiesOfOneName << QStringList{"Сущности с одним именем «Книга» в схеме dbo: 2"};
    QTest::newRow("empty entity name")
        << &emptyEntityName << QStringList{"Сущность без имени (№1): у сущности нет имени"};
    QTest::newRow("two attributes of one name")
        << &twoAttributesOfOneName
        << QStringList{"Сущность «Книга»: атрибуты с одним именем «title»: 2"};
    QTest::newRow("length 0") << &zeroLength
                              << QStringList{
                                     "Сущность «Книга»: у атрибута «title» длина 0 (varchar(0))"};
    QTest::newRow("1:1 between types that differ")
        << &foreignKeyTypesDiffer
        << QStringList{"Связь «Автор» — «Книга»: столбец «id» (int) и ключ «id» (bigint) "
                       "разных типов"};
    QTest::newRow("IDENTITY on varchar")
        << &identityOnCharacters
        << QStringList{"Сущность «T»: IDENTITY у атрибута «code» типа varchar(5), а не целого"};
    QTest::newRow("two IDENTITY columns")
        << &twoIdentities << QStringList{"Сущность «T»: несколько атрибутов IDENTITY: «a», «b»"};
    QTest::newRow("IDENTITY with a default")
        << &identityWithDefault
        << QStringList{"Сущность «T»: у атрибута IDENTITY «n» задано значение по умолчанию"};
    QTest::newRow("imported foreign key of another type")
        << &importedForeignKeyTypesDiffer
        << QStringList{"Связь «Автор» — «Книга»: столбец «author» (varchar(10)) и ключ «id» "
                       "(int) разных типов"};
}

void TestDdl::refusedBeforeScript()
{
    QFETCH(Diagram, diagram);
    QFETCH(QStringList, findings);

    Sheet sheet;
    diagram(sheet);
    // As in the tests above, hidden first so that its being visible shows this run has spoken.
    sheet.window.msgBox->hide();
    sheet.generate();

    // The sheet is new and this was its first run, so a null pointer means that no script window
    // was opened at all.
    QVERIFY(!sheet.scriptWindow());
    QVERIFY(sheet.window.msgBox->isVisible());
    // The findings follow the heading one to a line, and the whole text is compared, so an extra
    // finding fails the row as well.
    QCOMPARE(sheet.window.msgBox->text(),
             "Скрипт не сформирован. SQL Server не примет:\n" + findings.join('\n'));
}

namespace {
// Книга references Автор but was drawn first.
void referencingDrawnFirst(Sheet &sheet)
{
    // Names are dealt in drawing order and not in the order of the finished script: Книга, drawn
    // first, keeps PK_id, and Автор becomes PK_Автор_id although its statement comes first.
    QGraphicsItem *book = sheet.addEntity("Книга", {key("id", "int")});
    QGraphicsItem *author = sheet.addEntity("Автор", {key("id", "int")});
    sheet.relate(author, book, "1:N");
}

// A references B and B references A.
void referencesInCircle(Sheet &sheet)
{
    QGraphicsItem *a = sheet.addEntity("A", {key("id", "int")});
    QGraphicsItem *b = sheet.addEntity("B", {key("n", "int")});
    // Neither table can be created with its reference in place before the other exists. A is
    // created with the bare column n_FK, B refers to A at once, and an ALTER TABLE at the end adds
    // FK_A_B.
    sheet.relate(a, b, "1:N");
    sheet.relate(b, a, "1:N");
}

// Walk order already right: Автор first.
void referencedDrawnFirst(Sheet &sheet)
{
    QGraphicsItem *author = sheet.addEntity("Автор", {key("id", "int")});
    QGraphicsItem *book = sheet.addEntity("Книга", {key("id", "int")});
    // Related to nothing. It shows that a table free to stand anywhere keeps its place after the
    // other two.
    QGraphicsItem *loose = sheet.addEntity("Z", {key("z", "int")});
    Q_UNUSED(loose)
    sheet.relate(author, book, "1:N");
}
} // namespace

// The script runs as written: every table after the tables it references.
void TestDdl::referencedTablesFirst_data()
{
    QTest::addColumn<Diagram>("diagram");
    QTest::addColumn<QStringList>("script");

    QTest::newRow("referencing table drawn first")
        << &referencingDrawnFirst
        << QStringList{
               "CREATE TABLE Автор(id int NOT NULL CONSTRAINT PK_Автор_id PRIMARY KEY(id));",
               "CREATE TABLE Книга(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),id_FK int "
               "CONSTRAINT FK_Книга_Автор FOREIGN KEY (id_FK) REFERENCES Автор(id));"};
    QTest::newRow("circle closed by ALTER TABLE")
        << &referencesInCircle
        << QStringList{"CREATE TABLE A(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),n_FK int);",
                       "CREATE TABLE B(n int NOT NULL CONSTRAINT PK_n PRIMARY KEY(n),id_FK int "
                       "CONSTRAINT FK_B_A FOREIGN KEY (id_FK) REFERENCES A(id));",
                       "ALTER TABLE A ADD CONSTRAINT FK_A_B FOREIGN KEY (n_FK) REFERENCES B(n);"};
    // Here drawing order and script order agree, so Автор keeps PK_id and Книга gets PK_Книга_id,
    // the reverse of the first row.
    QTest::newRow("walk order kept where it is right")
        << &referencedDrawnFirst
        << QStringList{"CREATE TABLE Автор(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id));",
                       "CREATE TABLE Книга(id int NOT NULL CONSTRAINT PK_Книга_id PRIMARY "
                       "KEY(id),id_FK "
                       "int CONSTRAINT FK_Книга_Автор FOREIGN KEY (id_FK) REFERENCES Автор(id));",
                       "CREATE TABLE Z(z int, PRIMARY KEY(z));"};
}

void TestDdl::referencedTablesFirst()
{
    QFETCH(Diagram, diagram);
    QFETCH(QStringList, script);

    Sheet sheet;
    diagram(sheet);
    sheet.generate();

    QCOMPARE(sheet.editorText(), linesOf(script));
}

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the class.
// The include after it brings in the generated meta-object code, necessary because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(TestDdl)
#include "tst_ddl.moc"
