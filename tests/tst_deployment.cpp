#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dbdriver.h"
#include "dialogs/longwork.h"
#include "drawdriver.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "quicksetup.h"
#include "standinsession.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {
const QString Success = QStringLiteral("Таблица успешно добавлена. ");
const QString Failure = QStringLiteral("Произошла ошибка, таблица не была добавлена. ");

// The script of a one-to-many relationship as the generator writes it.
const QString DeptEmp = QStringLiteral(
    "CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),title varchar(50));\n"
    "CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),memo varchar(max),"
    "id_FK int CONSTRAINT FK_Emp_Dept FOREIGN KEY (id_FK) REFERENCES Dept(id));\n");

// T1 references T2, T2 references T3, T3 references Base: each table of the
// chain comes before the one it needs.
const QString Chain = QStringLiteral(
    "CREATE TABLE T1(a int NOT NULL CONSTRAINT PK_a PRIMARY KEY(a),b_FK int CONSTRAINT FK_T1_T2 "
    "FOREIGN KEY (b_FK) REFERENCES T2(b));\n"
    "CREATE TABLE T2(b int NOT NULL CONSTRAINT PK_b PRIMARY KEY(b),c_FK int CONSTRAINT FK_T2_T3 "
    "FOREIGN KEY (c_FK) REFERENCES T3(c));\n"
    "CREATE TABLE T3(c int NOT NULL CONSTRAINT PK_c PRIMARY KEY(c),bid_FK int CONSTRAINT "
    "FK_T3_Base FOREIGN KEY (bid_FK) REFERENCES Base(bid));\n"
    "CREATE TABLE Base(bid int NOT NULL CONSTRAINT PK_bid PRIMARY KEY(bid));\n");

// The foreign keys of a table as the server's catalog holds them: name, then
// columns, referenced table and its columns.
QStringList foreignKeys(const StandIn &server, const QString &table)
{
    QStringList keys;
    for (const StandIn::ConstraintInfo &constraint :
         server.constraints(QStringLiteral("tempdb"), table)) {
        if (constraint.type != QLatin1String("FOREIGN KEY"))
            continue;
        keys.append(constraint.name + QLatin1Char(' ') + constraint.columns.join(',') + " -> " +
                    constraint.referencedTable + QLatin1Char('(') +
                    constraint.referencedColumns.join(',') + QLatin1Char(')'));
    }
    keys.sort();
    return keys;
}

QStringList columnNames(const StandIn &server, const QString &table)
{
    QStringList names;
    for (const StandIn::ColumnInfo &column : server.columns(QStringLiteral("tempdb"), table))
        names.append(column.name);
    return names;
}

QString repeated(const QString &phrase, int times)
{
    return phrase.repeated(times);
}

// The lines that follow the phrases: each failed statement's table and what
// the server said, as SQL Server words it.
QString failures(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += QLatin1Char('\n') + line;
    return text;
}

QString exists(const QString &table)
{
    return QStringLiteral("Таблица %1: There is already an object named '%1' in the database.")
        .arg(table);
}

int timesSent(const StandIn &server, const QString &fragment)
{
    int count = 0;
    for (const QString &statement : server.statements())
        count += statement.contains(fragment) ? 1 : 0;
    return count;
}
} // namespace

class TestDeployment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void workedExample();
    void chainInWrongOrder();
    void scriptRunTwice();
    void tableInNoRelationshipSentOnce();
    void foreignKeyThatCannotBeCreatedIsReported();
    void queuedDeletions();
    void emptyScript();
    void noConnection();
    void droppedConnectionMidExecution();
    void deletionsOnImportedDiagram();
    void eachWindowRunsItsOwnText();
    void editedScriptRunsAsShown();

    void reservedAndIrregularNames();
    void selfReferencesAndForeignKeysBetweenOnePair();
    void tablesOfSchemas();
    void failedStatementsNamed();
    void relationshipLeftOutBeforeQueuedDeletion();
    void cancelledRunSendsNoMore();

    void savedScriptRunsBatchByBatch_data();
    void savedScriptRunsBatchByBatch();

private:
    void openWindow(const StandIn &server);
    QString run(const QString &script);
    suzhnost *drawTable(const QString &name, const QList<DrawDriver::Attribute> &attributes);
    void relateAsImported(QGraphicsItem *first, QGraphicsItem *second, const QString &columns);
    StandInSession session;
    QPointer<MainWindow> window;
};

void TestDeployment::initTestCase()
{
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
}

void TestDeployment::cleanup()
{
    session.end();
}

void TestDeployment::openWindow(const StandIn &server)
{
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openConnectedWindow();
    QCOMPARE(window->connIndicator->styleSheet(), QStringLiteral("background-color:#00ff00"));
}

QString TestDeployment::run(const QString &script)
{
    window->scriptText = script;
    window->msgBox->hide();
    window->ReciveTextForDB();
    if (!window->msgBox->isVisible())
        return QStringLiteral("<message box not shown>");
    return window->msgBox->text();
}

// Dept runs in the plain pass, Emp in the constraint pass once Dept exists.
void TestDeployment::workedExample()
{
    StandIn &server = session.start();
    openWindow(server);
    QCOMPARE(run(DeptEmp), Success + Success);
    QCOMPARE(server.tables(QStringLiteral("tempdb")),
             QStringList({QStringLiteral("Dept"), QStringLiteral("Emp")}));
    bool foreignKey = false;
    for (const StandIn::ConstraintInfo &constraint :
         server.constraints(QStringLiteral("tempdb"), QStringLiteral("Emp"))) {
        if (constraint.name == QLatin1String("FK_Emp_Dept")) {
            foreignKey = true;
            QCOMPARE(constraint.referencedTable, QStringLiteral("Dept"));
            QCOMPARE(constraint.columns, QStringList({QStringLiteral("id_FK")}));
        }
    }
    QVERIFY(foreignKey);
}

// Round after round the failed statements run again while a round creates a table.
void TestDeployment::chainInWrongOrder()
{
    StandIn &server = session.start();
    openWindow(server);
    QCOMPARE(run(Chain), repeated(Success, 4));
    QStringList tables = server.tables(QStringLiteral("tempdb"));
    tables.sort();
    QCOMPARE(tables, QStringList({"Base", "T1", "T2", "T3"}));
}

void TestDeployment::scriptRunTwice()
{
    StandIn &server = session.start();
    openWindow(server);
    QCOMPARE(run(DeptEmp + Chain), repeated(Success, 6));
    QCOMPARE(run(DeptEmp + Chain),
             repeated(Failure, 6) + failures({exists("Dept"), exists("Base"), exists("Emp"),
                                              exists("T1"), exists("T2"), exists("T3")}));
    QCOMPARE(server.tables(QStringLiteral("tempdb")).size(), 6);
}

// A table without constraints runs in the plain pass only; so does a table whose
// primary key is named, once it has been created.
void TestDeployment::tableInNoRelationshipSentOnce()
{
    StandIn &server = session.start();
    openWindow(server);
    const QString script =
        QStringLiteral("CREATE TABLE Solo(x int,y varchar(10));\n"
                       "CREATE TABLE Keyed(k int NOT NULL CONSTRAINT PK_k PRIMARY KEY(k));\n");
    QCOMPARE(run(script), Success + Success);
    QCOMPARE(timesSent(server, QStringLiteral("CREATE TABLE Solo")), 1);
    QCOMPARE(timesSent(server, QStringLiteral("CREATE TABLE Keyed")), 1);
}

// A table with a foreign key that can never be created is reported, not passed over.
void TestDeployment::foreignKeyThatCannotBeCreatedIsReported()
{
    StandIn &server = session.start();
    openWindow(server);
    const QString script = QStringLiteral(
        "CREATE TABLE Base(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id));\n"
        "CREATE TABLE Orphan(a int NOT NULL CONSTRAINT PK_a PRIMARY KEY(a),m_FK int CONSTRAINT "
        "FK_Orphan_Missing FOREIGN KEY (m_FK) REFERENCES Missing(m));\n");
    QCOMPARE(run(script), Success + Failure +
                              failures({"Таблица Orphan: Foreign key 'FK_Orphan_Missing' "
                                        "references invalid table 'Missing'. Could not create "
                                        "constraint or index. See previous errors."}));
    QCOMPARE(server.tables(QStringLiteral("tempdb")), QStringList({QStringLiteral("Base")}));
}

// Statements queued by deletions run in the plain pass and get the same phrases.
void TestDeployment::queuedDeletions()
{
    StandIn &server = session.start();
    openWindow(server);
    QVERIFY(server
                .exec(QStringLiteral("tempdb"),
                      QStringLiteral("CREATE TABLE Old(a int, b int); CREATE TABLE Gone(y int);"))
                .isEmpty());
    const QString script = QStringLiteral("ALTER TABLE [Old] DROP COLUMN [b];\n"
                                          "DROP TABLE [Gone];\n"
                                          "DROP TABLE [Never];\n");
    QCOMPARE(run(script), Success + Success + Failure +
                              failures({"Таблица Never: Cannot drop the table 'Never', because it "
                                        "does not exist or you do not have permission."}));
    QCOMPARE(server.tables(QStringLiteral("tempdb")), QStringList({QStringLiteral("Old")}));
    const QVector<StandIn::ColumnInfo> columns =
        server.columns(QStringLiteral("tempdb"), QStringLiteral("Old"));
    QCOMPARE(columns.size(), 1);
    QCOMPARE(columns.first().name, QStringLiteral("a"));
}

void TestDeployment::emptyScript()
{
    StandIn &server = session.start();
    openWindow(server);
    const int before = server.statementCount();
    QCOMPARE(run(QString()), QString());
    QCOMPARE(run(QStringLiteral("Сущность1\n")), QString());
    QCOMPARE(server.statementCount(), before);
}

void TestDeployment::noConnection()
{
    window = session.openWindow();
    const QString message = run(DeptEmp);
    QVERIFY2(message.startsWith(Failure + Failure + QLatin1Char('\n')), qPrintable(message));
    // No server answered: the driver's words stand in for its message.
    const QStringList lines = message.split(QLatin1Char('\n')).mid(1);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("Таблица Dept: ")) &&
                 lines.at(0).size() > QStringLiteral("Таблица Dept: ").size(),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("Таблица Emp: ")) &&
                 lines.at(1).size() > QStringLiteral("Таблица Emp: ").size(),
             qPrintable(lines.at(1)));
}

// The server drops the connection part way: no hang, the message tells which
// tables failed, and after reconnecting the same script creates the rest.
void TestDeployment::droppedConnectionMidExecution()
{
    StandIn &server = session.start();
    openWindow(server);
    QVERIFY(server.setCloseAfter(2));
    const QString first = run(Chain + DeptEmp);
    QVERIFY2(first.contains(Failure), qPrintable(first));
    const int created = server.tables(QStringLiteral("tempdb")).size();
    QVERIFY(created < 6);

    QVERIFY(server.clearFaults());
    DbDriver::chooseDatabase(*window, QStringLiteral("tempdb"));
    QCOMPARE(window->connIndicator->styleSheet(), QStringLiteral("background-color:#00ff00"));
    run(Chain + DeptEmp);
    QCOMPARE(server.tables(QStringLiteral("tempdb")).size(), 6);
}

// On a diagram read from the database, deleting an entity and an attribute
// queues their statements; the next generated script drops them on the server.
void TestDeployment::deletionsOnImportedDiagram()
{
    StandIn &server = session.start();
    QVERIFY(server
                .exec(QStringLiteral("tempdb"),
                      QStringLiteral("CREATE TABLE Keep(id int NOT NULL CONSTRAINT PK_id PRIMARY "
                                     "KEY(id),note varchar(20),extra int);"
                                     "CREATE TABLE Goner(g int NOT NULL CONSTRAINT PK_g PRIMARY "
                                     "KEY(g));"))
                .isEmpty());
    openWindow(server);
    DbDriver::chooseDatabase(*window, QStringLiteral("tempdb"));
    window->ui->action_5->trigger();
    QGraphicsItem *goner = entityByName(window->scene, QStringLiteral("Goner"));
    QGraphicsItem *keep = entityByName(window->scene, QStringLiteral("Keep"));
    QVERIFY(goner && keep);
    QGraphicsItem *extra = nullptr;
    for (QGraphicsItem *attribute : attributesOf(keep)) {
        if (slotText(attribute, AttributeSlot::Name) == QLatin1String("extra"))
            extra = attribute;
    }
    QVERIFY(extra);
    QVERIFY(DrawDriver::deleteItem(*window, extra));
    QVERIFY(DrawDriver::deleteItem(*window, goner));
    QCOMPARE(entityNames(window->scene), QStringList({QStringLiteral("Keep")}));

    window->ui->action_2->trigger();
    QVERIFY(window->scriptWindow);
    QPushButton *runButton = DrawDriver::scriptRunButton(window->scriptWindow);
    QVERIFY(runButton);
    QTest::mouseClick(runButton, Qt::LeftButton);
    QVERIFY(window->msgBox->isVisible());

    QCOMPARE(server.tables(QStringLiteral("tempdb")), QStringList({QStringLiteral("Keep")}));
    QStringList columns;
    for (const StandIn::ColumnInfo &column :
         server.columns(QStringLiteral("tempdb"), QStringLiteral("Keep")))
        columns.append(column.name);
    QCOMPARE(columns, QStringList({QStringLiteral("id"), QStringLiteral("note")}));
}

// The button of a script window runs the script that window shows, however
// many were generated since.
void TestDeployment::eachWindowRunsItsOwnText()
{
    StandIn &server = session.start();
    openWindow(server);
    suzhnost *alpha = DrawDriver::drawEntity(*window, QStringLiteral("Alpha"));
    DrawDriver::drawAttribute(*window, alpha, {"a", "int", 0, true});
    window->ui->action_2->trigger();
    const QPointer<QWidget> older = window->scriptWindow;
    suzhnost *beta = DrawDriver::drawEntity(*window, QStringLiteral("Beta"));
    DrawDriver::drawAttribute(*window, beta, {"b", "int", 0, true});
    window->ui->action_2->trigger();
    QVERIFY(older && older != window->scriptWindow);

    QPushButton *runButton = DrawDriver::scriptRunButton(older);
    QVERIFY(runButton);
    QTest::mouseClick(runButton, Qt::LeftButton);
    QCOMPARE(window->msgBox->text(), Success);
    QCOMPARE(server.tables(QStringLiteral("tempdb")), QStringList({QStringLiteral("Alpha")}));
}

// What the user typed into the script window is what reaches the server.
void TestDeployment::editedScriptRunsAsShown()
{
    StandIn &server = session.start();
    openWindow(server);
    suzhnost *alpha = DrawDriver::drawEntity(*window, QStringLiteral("Alpha"));
    DrawDriver::drawAttribute(*window, alpha, {"a", "int", 0, true});
    window->ui->action_2->trigger();
    QTextEdit *editor = window->scriptEdit;
    QVERIFY(editor);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("CREATE TABLE Typed(n int);"));

    QPushButton *runButton = DrawDriver::scriptRunButton(window->scriptWindow);
    QVERIFY(runButton);
    QTest::mouseClick(runButton, Qt::LeftButton);
    QCOMPARE(window->msgBox->text(), Success + Success);
    QCOMPARE(server.tables(QStringLiteral("tempdb")),
             QStringList({QStringLiteral("Alpha"), QStringLiteral("Typed")}));
}

suzhnost *TestDeployment::drawTable(const QString &name,
                                    const QList<DrawDriver::Attribute> &attributes)
{
    suzhnost *entity = DrawDriver::drawEntity(*window, name);
    for (const DrawDriver::Attribute &attribute : attributes)
        DrawDriver::drawAttribute(*window, entity, attribute);
    return entity;
}

// A "1:N" relationship assembled as the import assembles one, carrying the
// columns of the foreign key it was read from.
void TestDeployment::relateAsImported(QGraphicsItem *first, QGraphicsItem *second,
                                      const QString &columns)
{
    QuickSetup::relateAsImported(*window, first, second, QStringLiteral("1:N"), columns);
}

// Reserved words, blanks, a closing bracket and a ";" in names: the tables
// reach the server under exactly these names.
void TestDeployment::reservedAndIrregularNames()
{
    StandIn &server = session.start();
    openWindow(server);
    suzhnost *order = drawTable("Order", {{"Order ID", "int", 0, true}, {"Key", "varchar", 20}});
    suzhnost *details = drawTable("Order Details",
                                  {{"Line", "int", 0, true}, {"Percent", "int"}, {"a]b;c", "int"}});
    QVERIFY(DrawDriver::drawRelationship(*window, order, details, "1:N"));

    QCOMPARE(DrawDriver::generateAndRun(*window), repeated(Success, 2));
    QCOMPARE(server.tables(QStringLiteral("tempdb")), QStringList({"Order", "Order Details"}));
    QCOMPARE(columnNames(server, "Order"), QStringList({"Order ID", "Key"}));
    QCOMPARE(columnNames(server, "Order Details"),
             QStringList({"Line", "Percent", "a]b;c", "Order ID_FK"}));
    QCOMPARE(foreignKeys(server, "Order Details"),
             QStringList{"FK_Order Details_Order Order ID_FK -> Order(Order ID)"});
}

// An entity that references itself, two foreign keys from one table to another
// read from a database, and two relationships drawn between the same entities:
// every table is created with all its foreign keys.
void TestDeployment::selfReferencesAndForeignKeysBetweenOnePair()
{
    StandIn &server = session.start();
    openWindow(server);
    suzhnost *staff =
        drawTable("Employees", {{"EmployeeID", "int", 0, true}, {"ReportsTo", "int"}});
    relateAsImported(staff, staff, "ReportsTo");
    suzhnost *address = drawTable("Address", {{"AddressID", "int", 0, true}});
    suzhnost *header =
        drawTable("Header", {{"ID", "int", 0, true}, {"BillTo", "int"}, {"ShipTo", "int"}});
    relateAsImported(address, header, "BillTo");
    relateAsImported(address, header, "ShipTo");
    suzhnost *dept = drawTable("Dept", {{"id", "int", 0, true}});
    suzhnost *emp = drawTable("Emp", {{"num", "int", 0, true}});
    QVERIFY(DrawDriver::drawRelationship(*window, dept, emp, "1:N"));
    QVERIFY(DrawDriver::drawRelationship(*window, dept, emp, "1:N"));

    QCOMPARE(DrawDriver::generateAndRun(*window), repeated(Success, 5));
    QCOMPARE(foreignKeys(server, "Employees"),
             QStringList{"FK_Employees_Employees ReportsTo -> Employees(EmployeeID)"});
    QCOMPARE(foreignKeys(server, "Header"),
             QStringList({"FK_Header_Address BillTo -> Address(AddressID)",
                          "FK_Header_Address_2 ShipTo -> Address(AddressID)"}));
    QCOMPARE(foreignKeys(server, "Emp"),
             QStringList({"FK_Emp_Dept id_FK -> Dept(id)", "FK_Emp_Dept_2 id_FK_2 -> Dept(id)"}));
    QCOMPARE(columnNames(server, "Header"), QStringList({"ID", "BillTo", "ShipTo"}));
}

// Entities named S.T are tables of schema S, created first where the database
// lacks it; a ";" or a quote in a schema name does not split the statement.
void TestDeployment::tablesOfSchemas()
{
    StandIn &server = session.start();
    openWindow(server);
    suzhnost *department = drawTable("Kadry.Otdel", {{"id", "int", 0, true}});
    suzhnost *employee = drawTable("Kadry.Sotr", {{"num", "int", 0, true}});
    drawTable("Sales Data;O'Hara.Order", {{"id", "int", 0, true}});
    drawTable("dbo.Plain", {{"id", "int", 0, true}});
    QVERIFY(DrawDriver::drawRelationship(*window, department, employee, "1:N"));

    QCOMPARE(DrawDriver::generateAndRun(*window), repeated(Success, 4));
    QStringList tables = server.tables(QStringLiteral("tempdb"));
    tables.sort();
    QCOMPARE(tables,
             QStringList({"Kadry.Otdel", "Kadry.Sotr", "Plain", "Sales Data;O'Hara.Order"}));
    QCOMPARE(foreignKeys(server, "Kadry.Sotr"),
             QStringList{"FK_Kadry.Sotr_Kadry.Otdel id_FK -> Kadry.Otdel(id)"});
}

// Each statement that fails is named after its schema or table, with the
// server's message; those that succeed add only their phrase.
void TestDeployment::failedStatementsNamed()
{
    StandIn &server = session.start();
    openWindow(server);
    const QString schema = QString(129, QLatin1Char('s'));
    drawTable(schema + QStringLiteral(".Long"), {{"id", "int", 0, true}});
    drawTable("Fine", {{"id", "int", 0, true}});

    const QString tooLong = QStringLiteral("The identifier that starts with '%1' is too long. "
                                           "Maximum length is 128.")
                                .arg(schema.left(128));
    QCOMPARE(DrawDriver::generateAndRun(*window),
             Failure + Success +
                 failures({"Схема " + schema + ": " + tooLong,
                           "Таблица " + schema + ".Long: " + tooLong}));
    QCOMPARE(server.tables(QStringLiteral("tempdb")), QStringList{"Fine"});
}

// A relationship without its main entity stays out of the script; the comment
// that says so travels with the queued deletion after it, which still runs.
void TestDeployment::relationshipLeftOutBeforeQueuedDeletion()
{
    StandIn &server = session.start();
    QVERIFY(server.exec(QStringLiteral("tempdb"), QStringLiteral("CREATE TABLE Old(a int);"))
                .isEmpty());
    openWindow(server);
    suzhnost *dept = drawTable("Dept", {{"id", "int", 0, true}});
    suzhnost *emp = drawTable("Emp", {{"num", "int", 0, true}});
    svyaz *relationship = DrawDriver::drawRelationship(*window, dept, emp, "1:N");
    QVERIFY(relationship);
    setSlot(relationship, RelationshipSlot::FirstEntity, 0);
    window->dbImported = true;
    QVERIFY(DrawDriver::deleteItem(*window, drawTable("Old", {{"a", "int", 0, true}})));

    QCOMPARE(DrawDriver::generateAndRun(*window), repeated(Success, 3));
    QVERIFY(window->scriptText.contains(QStringLiteral("\n-- Связь «Dept — Emp» (1:N) не вошла в "
                                                       "скрипт")));
    QCOMPARE(server.tables(QStringLiteral("tempdb")), QStringList({"Dept", "Emp"}));
    QCOMPARE(foreignKeys(server, "Emp"), QStringList());
}

// A long script run shows its progress; cancelled, it sends nothing more and
// names the statements it did not run.
void TestDeployment::cancelledRunSendsNoMore()
{
    StandIn &server = session.start();
    openWindow(server);
    QString script;
    for (int table = 1; table <= 6; ++table)
        script += QStringLiteral("CREATE TABLE [T%1] ([id] int NOT NULL);\n").arg(table);
    const int showAfter = LongWork::showAfterMs();
    LongWork::setShowAfterMs(0); // as if every statement took long
    UiDriver::ProgressSeen seen;
    UiDriver::cancelProgressAfter(2, &seen);
    const QString message = run(script);
    LongWork::setShowAfterMs(showAfter);

    QCOMPARE(seen.title, QStringLiteral("Выполнение скрипта"));
    QCOMPARE(seen.maximum, 6);
    QCOMPARE(server.tables(QStringLiteral("tempdb")).size(), seen.cancelledAt);
    QVERIFY(seen.cancelledAt < 6);
    QCOMPARE(message.count(QStringLiteral("прервано пользователем")), 6 - seen.cancelledAt);
    QVERIFY(!qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()));
}

namespace {
// Runs a .sql file as sqlcmd does: decoded by its byte-order mark, cut into
// batches at the lines that hold only "GO", each batch sent whole. Returns the
// server's messages of the batches that failed.
QStringList runAsSqlcmd(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("no byte-order mark")};
    const QString text = QString::fromUtf8(bytes.mid(3));
    QStringList failures;
    QString batch;
    QSqlQuery query;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) != 0) {
            batch += line + QStringLiteral("\r\n");
            continue;
        }
        if (!query.exec(batch))
            failures.append(query.lastError().text());
        batch.clear();
    }
    if (!batch.trimmed().isEmpty() && !batch.trimmed().startsWith(QLatin1String("--")))
        failures.append(QStringLiteral("statements after the last GO: ") + batch);
    return failures;
}
} // namespace

void TestDeployment::savedScriptRunsBatchByBatch_data()
{
    QTest::addColumn<QString>("diagram");
    QTest::newRow("northwind-shaped diagram") << "northwind";
    QTest::newRow("tables of schemas") << "schemas";
    QTest::newRow("chain typed into the window") << "chain";
    // Databases written as SQL Server's tools write them, imported: every
    // property of their columns and tables is in the script.
    QTest::newRow("identity, defaults, checks") << "identity_defaults";
    QTest::newRow("computed columns, descriptions") << "computed_descriptions";
    QTest::newRow("alias types, heaps") << "alias_heaps";
    QTest::newRow("unique over several columns") << "multi_unique";
}

// In one pass, with no retry: the file holds each table after the ones it needs.
void TestDeployment::savedScriptRunsBatchByBatch()
{
    QFETCH(QString, diagram);
    const bool imported = diagram.contains(QLatin1Char('_'));
    StandIn::Options options;
    if (imported)
        options.seedFiles = QStringList{QFINDTESTDATA("fixtures/" + diagram + ".sql")};
    StandIn &server = session.start(options);
    openWindow(server);
    QString target = QStringLiteral("tempdb");
    QStringList expectedTables;
    int expectedForeignKeys = -1;
    if (imported) {
        // Read from the seeded database, run on an empty one.
        target = diagram + QStringLiteral("_copy");
        QVERIFY(server.exec("master", "CREATE DATABASE " + target).isEmpty());
        DbDriver::chooseDatabase(*window, diagram);
        window->ui->action_5->trigger();
        DbDriver::chooseDatabase(*window, target);
        expectedTables = server.tables(diagram);
        expectedForeignKeys = 0;
        for (const StandIn::ConstraintInfo &constraint : server.constraints(diagram))
            expectedForeignKeys += constraint.type == QLatin1String("FOREIGN KEY") ? 1 : 0;
    } else if (diagram == QLatin1String("northwind")) {
        DrawDriver::loadScheme(*window, QFINDTESTDATA("fixtures/northwind.ermdb"));
        for (QGraphicsItem *entity : itemsOfKind(window->scene, Kind::Entity))
            expectedTables.append(entityName(entity));
    } else if (diagram == QLatin1String("schemas")) {
        suzhnost *department = drawTable("Kadry.Otdel", {{"id", "int", 0, true}});
        suzhnost *employee = drawTable("Kadry.Sotr", {{"num", "int", 0, true}});
        QVERIFY(DrawDriver::drawRelationship(*window, employee, department, "1:N"));
        expectedTables = QStringList{"Kadry.Otdel", "Kadry.Sotr"};
    }
    window->ui->action_2->trigger();
    QVERIFY(window->scriptEdit);
    if (diagram == QLatin1String("chain")) {
        window->scriptEdit->setPlainText(Chain);
        expectedTables = QStringList{"T1", "T2", "T3", "Base"};
        expectedForeignKeys = 3;
    }
    if (expectedForeignKeys < 0)
        expectedForeignKeys = itemsOfKind(window->scene, Kind::Relationship).size();
    QVERIFY(!expectedTables.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.sql"));
    QVERIFY(DrawDriver::saveScript(*window, path));

    const int before = server.statementCount();
    const QStringList failures = runAsSqlcmd(path);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    QVERIFY(server.statementCount() > before);
    QStringList tables = server.tables(target);
    tables.sort();
    expectedTables.sort();
    QCOMPARE(tables, expectedTables);
    int foreignKeyCount = 0;
    for (const StandIn::ConstraintInfo &constraint : server.constraints(target))
        foreignKeyCount += constraint.type == QLatin1String("FOREIGN KEY") ? 1 : 0;
    QCOMPARE(foreignKeyCount, expectedForeignKeys);
    // The script puts key columns first: the columns compare by name.
    const auto columnsOf = [&server](const QString &database, const QString &table) {
        QStringList columns;
        for (const StandIn::ColumnInfo &column : server.columns(database, table))
            columns.append(QStringLiteral("%1 %2 null=%3 identity=%4 computed=%5")
                               .arg(column.name, column.type)
                               .arg(column.nullable)
                               .arg(column.identity)
                               .arg(column.computed));
        columns.sort();
        return columns;
    };
    if (imported) {
        for (const QString &table : expectedTables)
            QCOMPARE(columnsOf(target, table), columnsOf(diagram, table));
    }
}

QTEST_MAIN(TestDeployment)
#include "tst_deployment.moc"
