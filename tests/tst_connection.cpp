#include "app/mainwindow.h"
#include "db/connectionstring.h"
#include "dbdriver.h"
#include "dialogs/login.h"
#include "standinsession.h"
#include "ui_login.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Style sheets are compared as whole strings, so even a changed space or letter case in the
// window's code fails these tests.
const QString ConnectedGreen = QStringLiteral("background-color:#00ff00");
const QString DisconnectedRed = QStringLiteral("background-color:#ff0000");
const QString NotConnected = QStringLiteral("Подключение к базе данных не установлено");

// The name goes in the middle of the sentence: tempdb gives "Подключение к базе данных tempdb
// установлено".
QString connectedTo(const QString &database)
{
    return QStringLiteral("Подключение к базе данных ") + database + QStringLiteral(" установлено");
}

// Keeps the display order and any duplicates, so comparing the result with the server's list also
// catches reordered or repeated entries.
QStringList chooserItems(const MainWindow &window)
{
    QStringList items;
    for (int i = 0; i < window.dbCombo->count(); ++i)
        items.append(window.dbCombo->itemText(i));
    return items;
}

// The database the default connection has open, asked of the server.
QString openDatabase()
{
    // Without an argument the query uses Qt's default connection. Being local, it is destroyed
    // before a test goes on to disconnect, so it does not hold on to a connection about to be
    // removed.
    QSqlQuery query;
    query.setForwardOnly(true);
    // exec() leaves the query before the first row, so next() is needed to reach the value. Either
    // failure gives a null string, which matches no database name the tests expect.
    if (!query.exec(QStringLiteral("SELECT db_name()")) || !query.next())
        return QString();
    return query.value(0).toString();
}

// A failing check returns from this helper only: the test is marked as failed, but the caller
// carries on with its next line.
void verifyStartState(const MainWindow &window)
{
    QCOMPARE(window.statusLabel->text(), NotConnected);
    QCOMPARE(window.connIndicator->styleSheet(), DisconnectedRed);
    QVERIFY(!window.dbButton->isEnabled());
    QVERIFY(!window.ui->action_5->isEnabled());
    QVERIFY(!window.ui->action_MS_SQL_Server->isEnabled());
    // Connecting is the one action checked here that must be available, since the tests leave the
    // start state through it.
    QVERIFY(window.ui->action_MS_SQL_Server_2->isEnabled());
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name without the suffix, which then runs once for each row.
class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void formLooksAsDesigned();
    void formTabOrder();
    void connectionString_data();
    void connectionString();
    void defaultPort_data();
    void defaultPort();
    void credentialValue_data();
    void credentialValue();

    void connectChooseAndDisconnect();
    void chooserKeepsChoiceAfterReconnecting();
    void wrongPasswordKeepsFormOpen();
    void semicolonsAndBracesReachServerIntact();
    void credentialThatCannotBePassedIsRefused();
    void failedReopenShowsNoConnection();
    void disconnectAfterFailedReopen();
    void connectActionWhileConnectedReusesForm();
    void reconnectAfterDisconnectNamesTempdb();
    void cancelOnlyHidesForm();
    void unreachableServer_data();
    void unreachableServer();

private:
    // One session object serves all tests; each test starts what it needs and cleanup() ends it.
    StandInSession session;
    // QPointer turns null when the window is destroyed, so the member cannot dangle between tests.
    // No test deletes the window itself.
    QPointer<MainWindow> window;
};

void TestConnection::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip all the test functions, so a missing client
    // stack is reported once with its reason instead of as many failed connections.
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
}

void TestConnection::cleanup()
{
    // Qt Test calls this after every test function and every data row, including those that
    // returned early from a failed check, so the tests need no clean-up code of their own.
    session.end();
}

// Works on a form that is never shown, so it checks the values set up at construction, not the
// rendered result.
void TestConnection::formLooksAsDesigned()
{
    login form;
    QCOMPARE(form.objectName(), QStringLiteral("login"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Подключение к БД"));
    QCOMPARE(form.size(), QSize(203, 215));
    QCOMPARE(form.statusBox->windowTitle(), QStringLiteral("Статус подключения"));
    QCOMPARE(form.ui->lineEdit_3->echoMode(), QLineEdit::Password);

    struct Expected
    {
        QWidget *widget;
        int row, column, columnSpan;
        QString text;
        bool bold;
    };
    // Each row gives the widget, its grid row, column and column span, its text and whether it is
    // bold. The text of the line edits is not compared below, so their QString() is only a filler.
    const QVector<Expected> expected{
        {form.ui->label, 0, 0, 2, QStringLiteral("Адрес сервера БД"), true},
        {form.ui->lineEdit, 1, 0, 2, QString(), false},
        {form.ui->label_3, 2, 0, 2, QStringLiteral("Имя пользователя"), true},
        {form.ui->lineEdit_2, 3, 0, 2, QString(), false},
        {form.ui->label_4, 4, 0, 2, QStringLiteral("Пароль"), true},
        {form.ui->lineEdit_3, 5, 0, 2, QString(), false},
        {form.ui->pushButton, 6, 0, 1, QStringLiteral("Соединиться"), true},
        {form.ui->pushButton_2, 6, 1, 1, QStringLiteral("Отмена"), true},
    };
    auto *grid = form.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    for (const Expected &item : expected) {
        // indexOf() gives -1 for a widget that is not in the grid; the check stops there, before
        // that index is used, and names the widget.
        const int index = grid->indexOf(item.widget);
        QVERIFY2(index >= 0, qPrintable(item.widget->objectName()));
        // getItemPosition() fills all four values, but the row span is not compared.
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, item.row);
        QCOMPARE(column, item.column);
        QCOMPARE(columnSpan, item.columnSpan);
        QCOMPARE(item.widget->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(item.widget->font().pointSize(), 12);
        QCOMPARE(item.widget->font().bold(), item.bold);
        if (auto *label = qobject_cast<QLabel *>(item.widget)) {
            QCOMPARE(label->text(), item.text);
            QCOMPARE(label->alignment(), Qt::AlignCenter);
        } else if (auto *edit = qobject_cast<QLineEdit *>(item.widget)) {
            QCOMPARE(edit->alignment(), Qt::AlignCenter);
        } else {
            // Whatever is neither a label nor a line edit is taken to be a push button. The cast
            // gives null for other types, so a new kind of widget in the table needs its own
            // branch.
            QCOMPARE(qobject_cast<QPushButton *>(item.widget)->text(), item.text);
        }
    }
}

// Follows Qt's focus chain from each expected stop to the next instead of sending Tab keys, so the
// result does not depend on which window is active.
void TestConnection::formTabOrder()
{
    login form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QList<QWidget *> order{form.ui->lineEdit, form.ui->lineEdit_2, form.ui->lineEdit_3,
                                 form.ui->pushButton, form.ui->pushButton_2};
    // Labels are in the chain too but never take the focus.
    auto nextTabStop = [](QWidget *widget) {
        // The step comes before the test, so the starting widget is not returned as its own
        // successor. The chain is circular, so the walk ends at the latest when it is back at a
        // starting widget that takes Tab.
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    // Five stops make four pairs; the way from the last button back to the first field is not
    // checked.
    for (int i = 0; i + 1 < order.size(); ++i)
        QCOMPARE(nextTabStop(order[i]), order[i + 1]);
}

void TestConnection::connectionString_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "host,1433"
                           << "tempdb"
                           << "DRIVER={SQL Server};SERVER=host,1433;DATABASE=tempdb;";
    // Left bare, the semicolon would end the SERVER value and start a second DATABASE entry. In
    // braces the whole text stays one value.
    QTest::newRow("semicolon in server")
        << "srv;DATABASE=master"
        << "tempdb"
        << "DRIVER={SQL Server};SERVER={srv;DATABASE=master};DATABASE=tempdb;";
    // Only the closing brace is doubled: a{b}c becomes {a{b}}c}, so the inner brace does not end
    // the value early.
    QTest::newRow("braces in database") << "host"
                                        << "a{b}c"
                                        << "DRIVER={SQL Server};SERVER=host;DATABASE={a{b}}c};";
    // Letters outside ASCII are no reason for braces.
    QTest::newRow("cyrillic database") << "host"
                                       << "Склад"
                                       << "DRIVER={SQL Server};SERVER=host;DATABASE=Склад;";
}

void TestConnection::connectionString()
{
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, expected);
    QCOMPARE(sqlServerConnectionString(server, database), expected);
}

void TestConnection::defaultPort_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host alone") << "db.example.org"
                                << "db.example.org,1433";
    // A comma means the port is already given, so 14330 must not be followed by 1433.
    QTest::newRow("host and port") << "127.0.0.1,14330"
                                   << "127.0.0.1,14330";
    // An address with a backslash names an instance and keeps its form, without a port.
    QTest::newRow("named instance") << "srv\\SQLEXPRESS"
                                    << "srv\\SQLEXPRESS";
    // Empty input stays empty and does not turn into ",1433".
    QTest::newRow("empty") << ""
                           << "";
}

void TestConnection::defaultPort()
{
    QFETCH(QString, server);
    QFETCH(QString, expected);
    QCOMPARE(serverWithDefaultPort(server), expected);
}

// Credentials follow a different rule from server and database names: the braced form carries its
// own closing semicolon, and inner braces are not doubled, so p}w{ becomes {p}w{};.
void TestConnection::credentialValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("passable");
    QTest::newRow("plain") << "sa"
                           << "sa" << true;
    QTest::newRow("semicolon") << "pw;UID=admin"
                               << "{pw;UID=admin};" << true;
    QTest::newRow("braces") << "p}w{"
                            << "{p}w{};" << true;
    // The value itself contains "};", the same pair that closes the braced form, so it cannot be
    // told from the end of the value. The text is still built, and isPassableCredential() is what
    // reports the problem.
    QTest::newRow("brace before semicolon") << "a};b"
                                            << "{a};b};" << false;
}

void TestConnection::credentialValue()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(bool, passable);
    QCOMPARE(odbcCredentialValue(value), expected);
    QCOMPARE(isPassableCredential(value), passable);
}

void TestConnection::connectChooseAndDisconnect()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // An empty result means the statement succeeded. Both databases are created before the window
    // connects, so they belong to the first list it loads.
    QVERIFY(
        server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Склад")).isEmpty());
    QVERIFY(
        server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Sales")).isEmpty());

    window = session.openWindow();
    verifyStartState(*window);
    login *form = session.connect(*window);
    // Checked before use because the lines below dereference the form.
    QVERIFY(form);
    QVERIFY(!form->isVisible());
    // The space at the end is part of the expected text.
    QCOMPARE(form->statusBox->text(), QStringLiteral("Подключение успешно "));
    QVERIFY(form->statusBox->isVisible());
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
    QCOMPARE(window->statusLabel->text(), connectedTo(QStringLiteral("tempdb")));
    QVERIFY(window->dbButton->isEnabled());
    QVERIFY(window->ui->action_5->isEnabled());
    QVERIFY(window->ui->action_MS_SQL_Server->isEnabled());
    QCOMPARE(chooserItems(*window), server.databases());
    // Skips the first four entries and leaves the two created above, in the order of their
    // creation.
    QCOMPARE(server.databases().mid(4),
             QStringList({QStringLiteral("Склад"), QStringLiteral("Sales")}));
    // Right after connecting, dbName holds the first entry of the list, while the open connection
    // is on tempdb, as the next line confirms.
    QCOMPARE(window->dbName, server.databases().first());
    QCOMPARE(openDatabase(), QStringLiteral("tempdb"));

    // Choosing alone changes only the name; the button reconnects there.
    window->dbCombo->setCurrentText(QStringLiteral("Склад"));
    QCOMPARE(window->dbName, QStringLiteral("Склад"));
    QCOMPARE(openDatabase(), QStringLiteral("tempdb"));
    QTest::mouseClick(window->dbButton, Qt::LeftButton);
    QCOMPARE(window->statusLabel->text(), connectedTo(QStringLiteral("Склад")));
    QCOMPARE(openDatabase(), QStringLiteral("Склад"));
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);

    window->ui->action_MS_SQL_Server->trigger();
    verifyStartState(*window);
    QCOMPARE(window->dbCombo->count(), 0);
    QCOMPARE(window->dbName, QString());
    QVERIFY(window->loginForm.isNull());
    // The connection must be gone from Qt's registry, not merely closed; a connection left there
    // would still be found under the default name.
    QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
}

// The chooser lists every database once after a change of database, with the
// chosen one still chosen.
void TestConnection::chooserKeepsChoiceAfterReconnecting()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Sales"));
    window = session.openConnectedWindow();
    DbDriver::chooseDatabase(*window, QStringLiteral("Sales"));
    QCOMPARE(chooserItems(*window), server.databases());
    QCOMPARE(window->dbCombo->currentText(), QStringLiteral("Sales"));
    QCOMPARE(window->dbName, QStringLiteral("Sales"));
    QCOMPARE(openDatabase(), QStringLiteral("Sales"));
}

// Covers both a refused login and the retry from the same form. The password must not show up in
// the status text in either case.
void TestConnection::wrongPasswordKeepsFormOpen()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openWindow();
    // A distinctive text, so finding it in the message could only mean that the password leaked
    // into it.
    const QString wrong = QStringLiteral("Wrong-Secret-77");
    login *form = DbDriver::connectThroughForm(*window, server.serverAddress(),
                                               StandIn::defaultUser(), wrong);
    QVERIFY(form->isVisible());
    const QString message = form->statusBox->text();
    QVERIFY2(message.startsWith(QStringLiteral("Подключение не удалось: ")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Login failed for user 'sa'.")), qPrintable(message));
    QVERIFY(!message.contains(wrong));
    QVERIFY(form->statusBox->isVisible());
    QCOMPARE(window->connIndicator->styleSheet(), DisconnectedRed);
    QCOMPARE(window->statusLabel->text(), NotConnected);
    QVERIFY(!window->ui->action_5->isEnabled());

    // The fields stay filled in; correcting the password and pressing again works.
    QCOMPARE(form->ui->lineEdit->text(), server.serverAddress());
    // keyClicks() types into the existing text, so without clearing the field the right password
    // would be mixed with the wrong one.
    form->ui->lineEdit_3->clear();
    QTest::keyClicks(form->ui->lineEdit_3, StandIn::defaultPassword());
    QTest::mouseClick(form->ui->pushButton, Qt::LeftButton);
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
    // The retry must go through the same form object, not a new one.
    QCOMPARE(window->loginForm.data(), form);
    QVERIFY(!form->statusBox->text().contains(StandIn::defaultPassword()));
}

// Unbraced, the address would add an application name to the login and the
// password's ";PWD=" would replace the password.
void TestConnection::semicolonsAndBracesReachServerIntact()
{
    StandIn::Options options;
    // The second user is used with the second password; the default pair stays in the lists beside
    // it.
    options.users = QStringList{QStringLiteral("sa"), QStringLiteral("u;ser{x}")};
    // The closing brace is followed by "d" and not by a semicolon, so this value can still be
    // passed, unlike the "a};b" row of credentialValue_data().
    const QString password = QStringLiteral("p;w}d{x;PWD=oops");
    options.passwords = QStringList{StandIn::defaultPassword(), password};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openWindow();
    const QString address = server.serverAddress() + QStringLiteral(";APP=evil");
    login *form =
        DbDriver::connectThroughForm(*window, address, QStringLiteral("u;ser{x}"), password);
    // On failure the form's own status text is printed, which tells why the login did not succeed.
    QVERIFY2(window->connIndicator->styleSheet() == ConnectedGreen,
             qPrintable(form->statusBox->text()));
    // The stand-in records each login with the names the driver sent.
    const QStringList logins = server.statements().filter(QStringLiteral("LOGIN "));
    QCOMPARE(logins.size(), 1);
    // The empty app field shows that ";APP=evil" was not read as a setting of its own, and the
    // user name arrives with its semicolon and braces unchanged.
    QCOMPARE(logins.first(), QStringLiteral("LOGIN user=u;ser{x} app= database=tempdb"));
    QCOMPARE(openDatabase(), QStringLiteral("tempdb"));
}

void TestConnection::credentialThatCannotBePassedIsRefused()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // Taken before the window opens, so an equal count at the end proves that the password was
    // turned down without a request to the server.
    const int before = server.requestCount();
    window = session.openWindow();
    login *form = DbDriver::connectThroughForm(*window, server.serverAddress(),
                                               StandIn::defaultUser(), QStringLiteral("ab};cd"));
    const QString message = form->statusBox->text();
    QVERIFY(message.startsWith(QStringLiteral("Подключение не удалось: ")));
    QVERIFY(!message.contains(QStringLiteral("ab};cd")));
    QCOMPARE(server.requestCount(), before);
    QCOMPARE(window->connIndicator->styleSheet(), DisconnectedRed);
}

// Reopening on a database that has gone closes the connection: the status says so,
// and choosing another database connects again.
void TestConnection::failedReopenShowsNoConnection()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // The database must exist while the window connects, so that its name gets into the chooser;
    // it is dropped afterwards, which leaves a choice the server can no longer open.
    server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Gone"));
    window = session.openConnectedWindow();
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
    QVERIFY(server.exec(QStringLiteral("master"), QStringLiteral("DROP DATABASE Gone")).isEmpty());

    DbDriver::chooseDatabase(*window, QStringLiteral("Gone"));
    QVERIFY(window->loginForm->statusBox->text().startsWith(
        QStringLiteral("Подключение не удалось: ")));
    QCOMPARE(window->connIndicator->styleSheet(), DisconnectedRed);
    QCOMPARE(window->statusLabel->text(), NotConnected);
    QVERIFY(!window->ui->action_5->isEnabled());
    // The button stays enabled, unlike in the start state, because it is the way to reconnect to
    // another database. That is why verifyStartState() does not fit here.
    QVERIFY(window->dbButton->isEnabled());

    DbDriver::chooseDatabase(*window, QStringLiteral("master"));
    QCOMPARE(window->statusLabel->text(), connectedTo(QStringLiteral("master")));
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
    QCOMPARE(openDatabase(), QStringLiteral("master"));
}

// The connection is closed by then; disconnecting still returns to the start state.
void TestConnection::disconnectAfterFailedReopen()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Gone"));
    window = session.openConnectedWindow();
    server.exec(QStringLiteral("master"), QStringLiteral("DROP DATABASE Gone"));
    DbDriver::chooseDatabase(*window, QStringLiteral("Gone"));
    // Disconnecting must remain possible although no connection is open; a disabled action would
    // ignore trigger() and leave the window in this state.
    QVERIFY(window->ui->action_MS_SQL_Server->isEnabled());
    window->ui->action_MS_SQL_Server->trigger();
    verifyStartState(*window);
    QCOMPARE(window->dbCombo->count(), 0);
    QVERIFY(window->loginForm.isNull());
    QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
}

void TestConnection::connectActionWhileConnectedReusesForm()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openConnectedWindow();
    // A guarded copy: if the window destroyed this form and made another, the copy would become
    // null and the comparison below would fail.
    QPointer<login> form = window->loginForm;
    window->ui->action_MS_SQL_Server_2->trigger();
    QCOMPARE(window->loginForm, form);
    QVERIFY(form->isVisible());
    // Counts the visible forms in the whole application, so a second one opened beside the first
    // is noticed even if loginForm still points to the old one.
    QCOMPARE(UiDriver::visibleTopLevels<login>().size(), 1);
    // Showing the form again must leave the open connection alone; the query below confirms it
    // from the server's side.
    QVERIFY(form->isConnected(form->db));
    QCOMPARE(openDatabase(), QStringLiteral("tempdb"));
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
}

void TestConnection::reconnectAfterDisconnectNamesTempdb()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openConnectedWindow();
    window->ui->action_MS_SQL_Server->trigger();
    // The name is cleared on disconnecting, so the values checked after the second login come from
    // that login.
    QCOMPARE(window->dbName, QString());
    session.connect(*window);
    QCOMPARE(window->statusLabel->text(), connectedTo(QStringLiteral("tempdb")));
    QCOMPARE(window->dbName, server.databases().first());
}

void TestConnection::cancelOnlyHidesForm()
{
    // No server is started, since opening the form and pressing Cancel must not need one.
    window = session.openWindow();
    window->ui->action_MS_SQL_Server_2->trigger();
    QPointer<login> form = window->loginForm;
    QVERIFY(form && form->isVisible());
    QTest::mouseClick(form->ui->pushButton_2, Qt::LeftButton);
    // The guarded pointer is still set only if Cancel left the form alive, which also makes the
    // next two lines valid.
    QVERIFY(form);
    QVERIFY(!form->isVisible());
    QVERIFY(!form->statusBox->isVisible());
    verifyStartState(*window);
}

void TestConnection::unreachableServer_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("stopped") << "stopped";
    QTest::newRow("stalling") << "stalling";
    QTest::newRow("refusing logins") << "refusing";
}

// The driver gives up after its time-out; the form reports the failure and the
// window stays in its start state.
void TestConnection::unreachableServer()
{
    QFETCH(QString, fault);
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // Read while the server is still running, so the test does not depend on what it reports after
    // stop().
    const QString address = server.serverAddress();
    // The fault is applied after the server has proved to be running and before the window opens,
    // so each row fails at the login and not at the start-up of the test.
    if (fault == QLatin1String("stopped"))
        server.stop();
    else if (fault == QLatin1String("stalling"))
        QVERIFY(server.setStallAfter(0));
    else
        QVERIFY(server.setRefuseLogins(true));

    window = session.openWindow();
    login *form = DbDriver::connectThroughForm(*window, address, StandIn::defaultUser(),
                                               StandIn::defaultPassword());
    QVERIFY(form->statusBox->text().startsWith(QStringLiteral("Подключение не удалось: ")));
    // The prefix alone would satisfy the check above; the text must be longer, so that a reason
    // follows it.
    QVERIFY(form->statusBox->text().size() > QStringLiteral("Подключение не удалось: ").size());
    QVERIFY(form->isVisible());
    verifyStartState(*window);
}

// Supplies main() with the application object that widgets need. The class is declared in a source
// file, so the moc output has to be included after it for Q_OBJECT to link.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
