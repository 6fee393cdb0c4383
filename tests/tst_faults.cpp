// The server fails at every message of each database step: connecting (with
// the database list), choosing another database, importing and running a
// script. The connection is dropped, stalled until it dies, or refused. The
// editor must answer again, keep the diagram it has, and work as before once
// the user reconnects.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dbdriver.h"
#include "diagramcheck.h"
#include "dialogs/login.h"
#include "drawdriver.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "schema/schemawriter.h"
#include "standinsession.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

const QString ShopDatabase = QStringLiteral("Магазин");
const QString ConnectedGreen = QStringLiteral("background-color:#00ff00");
const QString FailurePhrase = QStringLiteral("Произошла ошибка, таблица не была добавлена. ");
// A stalled connection is dropped by the server after this long; the driver
// itself never gives up waiting for an answer to a statement.
constexpr double StallSeconds = 0.5;

enum class Step { Connect, ChooseDatabase, Import, Execute };
enum class Fault { Drop, Stall, Refuse };

QString stepName(Step step)
{
    switch (step) {
    case Step::Connect:
        return QStringLiteral("connect");
    case Step::ChooseDatabase:
        return QStringLiteral("choose database");
    case Step::Import:
        return QStringLiteral("import");
    case Step::Execute:
        return QStringLiteral("execute script");
    }
    return QString();
}

QtMessageHandler testLogHandler = nullptr;

// The offscreen platform and the SQL module warn at every window and every
// statement on a dead connection.
void dropNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        return;
    testLogHandler(type, context, message);
}

// The diagram as a file would hold it, split where the import adds to it: its
// entity records and its relationship records.
struct DiagramText
{
    QString entities;
    QString relationships;

    static DiagramText of(const MainWindow &window)
    {
        const QString text = schemaText(*window.scene);
        const int section = text.lastIndexOf(QStringLiteral("<svyaz>"));
        return {text.left(section), text.mid(section)};
    }
};

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void faultAtEveryMessage_data();
    void faultAtEveryMessage();
    void refusedReconnectAfterDrop();

private:
    void openWindow();
    void prepare(Step step);
    void run(Step step);
    void verifyWorks(Step step);
    void dropCreatedTables();
    int messagesOf(Step step);

    StandInSession session;
    StandIn *server = nullptr;
    QPointer<MainWindow> window;
    QMap<Step, int> messages;
    QString cleanImport;
    QString cleanExecution;
};

void TestFaults::initTestCase()
{
    testLogHandler = qInstallMessageHandler(dropNoise);
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/seeded_shop.sql")};
    server = &session.start(options);
    QVERIFY2(server->isRunning(), qPrintable(server->errorString()));

    // What each step sends when nothing fails, and what it gives.
    for (Step step : {Step::Connect, Step::ChooseDatabase, Step::Import, Step::Execute}) {
        messages.insert(step, messagesOf(step));
        QVERIFY2(messages.value(step) > 0, qPrintable(stepName(step)));
    }
}

int TestFaults::messagesOf(Step step)
{
    prepare(step);
    const int before = server->requestCount();
    run(step);
    const int sent = server->requestCount() - before;
    if (step == Step::Import) {
        DrawDriver::newSheet(*window);
        window->ui->action_5->trigger();
        cleanImport = schemaText(*window->scene);
    } else if (step == Step::Execute) {
        cleanExecution = window->msgBox->text();
    }
    cleanup();
    return sent;
}

void TestFaults::cleanup()
{
    if (server)
        server->clearFaults();
    session.closeWindow();
    if (server)
        dropCreatedTables();
}

// The script's tables go again, the referencing one first.
void TestFaults::dropCreatedTables()
{
    QStringList tables = server->tables(QStringLiteral("tempdb"));
    std::reverse(tables.begin(), tables.end());
    for (const QString &table : tables)
        server->exec(QStringLiteral("tempdb"), QStringLiteral("DROP TABLE [%1]").arg(table));
}

// A window with a diagram of its own: two entities with keys and a relationship.
void TestFaults::openWindow()
{
    window = session.openWindow();
    DrawDriver::loadScheme(*window, QFINDTESTDATA("fixtures/departments.ermdb"));
}

void TestFaults::prepare(Step step)
{
    openWindow();
    if (step == Step::Connect)
        return;
    session.connect(*window, step == Step::Import ? ShopDatabase : QStringLiteral("tempdb"));
    if (step == Step::Execute)
        window->ui->action_2->trigger(); // "Сформировать код"
}

void TestFaults::run(Step step)
{
    switch (step) {
    case Step::Connect:
        session.connect(*window);
        break;
    case Step::ChooseDatabase:
        DbDriver::chooseDatabase(*window, ShopDatabase);
        break;
    case Step::Import:
        window->ui->action_5->trigger();
        break;
    case Step::Execute:
        if (window->scriptWindow)
            QTest::mouseClick(window->scriptWindow->findChild<QPushButton *>(), Qt::LeftButton);
        break;
    }
}

// After reconnecting through the form, the step does what it does on a server
// that never failed.
void TestFaults::verifyWorks(Step step)
{
    session.connect(*window);
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
    QStringList listed;
    for (int i = 0; i < window->dbCombo->count(); ++i)
        listed.append(window->dbCombo->itemText(i));
    QCOMPARE(listed, server->databases());
    switch (step) {
    case Step::Connect:
        break;
    case Step::ChooseDatabase:
        DbDriver::chooseDatabase(*window, ShopDatabase);
        QCOMPARE(window->statusLabel->text(), QStringLiteral("Подключение к базе данных ") +
                                                  ShopDatabase + QStringLiteral(" установлено"));
        break;
    case Step::Import:
        DbDriver::chooseDatabase(*window, ShopDatabase);
        DrawDriver::newSheet(*window);
        window->ui->action_5->trigger();
        QCOMPARE(schemaText(*window->scene), cleanImport);
        break;
    case Step::Execute:
        dropCreatedTables();
        window->ui->action_2->trigger();
        run(step);
        QCOMPARE(window->msgBox->text(), cleanExecution);
        QVERIFY2(!cleanExecution.contains(FailurePhrase), qPrintable(cleanExecution));
        break;
    }
}

void TestFaults::faultAtEveryMessage_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("at");
    for (Step step : {Step::Connect, Step::ChooseDatabase, Step::Import, Step::Execute}) {
        for (int at = 0; at < messages.value(step); ++at) {
            QTest::addRow("%s, dropped at message %d", qPrintable(stepName(step)), at)
                << step << Fault::Drop << at;
            QTest::addRow("%s, stalled at message %d", qPrintable(stepName(step)), at)
                << step << Fault::Stall << at;
        }
    }
    // Only a new connection can be refused.
    QTest::newRow("connect, refused") << Step::Connect << Fault::Refuse << 0;
    QTest::newRow("choose database, refused") << Step::ChooseDatabase << Fault::Refuse << 0;
}

void TestFaults::faultAtEveryMessage()
{
    QFETCH(Step, step);
    QFETCH(Fault, fault);
    QFETCH(int, at);
    prepare(step);
    const DiagramText before = DiagramText::of(*window);
    switch (fault) {
    case Fault::Drop:
        QVERIFY(server->setCloseAfter(at));
        break;
    case Fault::Stall:
        QVERIFY(server->setStallAfter(at, StallSeconds));
        break;
    case Fault::Refuse:
        QVERIFY(server->setRefuseLogins(true));
        break;
    }
    run(step);
    QVERIFY(server->clearFaults());

    // The window answers, and the diagram is as it was; an import adds its
    // tables after it.
    QCoreApplication::processEvents();
    const DiagramText after = DiagramText::of(*window);
    if (step == Step::Import) {
        QVERIFY(after.entities.startsWith(before.entities));
        QVERIFY(after.relationships.startsWith(before.relationships.chopped(8)));
    } else {
        QCOMPARE(after.entities, before.entities);
        QCOMPARE(after.relationships, before.relationships);
    }
    const QStringList problems = DiagramCheck::problems(*window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    // What is on the sheet, a part of an import included, still makes a script.
    window->ui->action_2->trigger();
    QVERIFY(window->scriptWindow && window->scriptWindow->isVisible());

    verifyWorks(step);
}

// The connection drops during the import and the first attempt to reconnect
// is refused: the form says so and the next attempt succeeds.
void TestFaults::refusedReconnectAfterDrop()
{
    prepare(Step::Import);
    const DiagramText before = DiagramText::of(*window);
    QVERIFY(server->setCloseAfter(messages.value(Step::Import) / 2));
    run(Step::Import);
    QVERIFY(server->setRefuseLogins(true));
    session.connect(*window);
    QVERIFY(window->loginForm);
    QVERIFY(window->loginForm->isVisible());
    QVERIFY(window->loginForm->statusBox->text().startsWith(
        QStringLiteral("Подключение не удалось: ")));
    QVERIFY(window->connIndicator->styleSheet() != ConnectedGreen);
    QVERIFY(DiagramText::of(*window).entities.startsWith(before.entities));
    QVERIFY(server->clearFaults());
    verifyWorks(Step::Import);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
