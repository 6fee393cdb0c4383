#include "app/mainwindow.h"
#include "db/connectionfailure.h"
#include "db/connectionstring.h"
#include "dbdriver.h"
#include "dialogs/login.h"
#include "standinsession.h"
#include "ui_login.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Both colours are compared with the indicator's style sheet as exact text, so a change of spacing
// or letter case in the window's code fails the tests too.
const QString ConnectedGreen = QStringLiteral("background-color:#00ff00");
const QString DisconnectedRed = QStringLiteral("background-color:#ff0000");
const QString NotConnected = QStringLiteral("Подключение к базе данных не установлено");

// Builds the whole status text around the name: "tempdb" gives "Подключение к базе данных tempdb
// установлено".
QString connectedTo(const QString &database)
{
    return QStringLiteral("Подключение к базе данных ") + database + QStringLiteral(" установлено");
}

// Keeps the order shown in the chooser, so comparing the result with the server's list also
// catches a wrong order, a missing entry or a duplicate.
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
    // A query built without a connection uses Qt's default one, the same connection the
    // application opens.
    QSqlQuery query;
    // Has to be set before exec() to affect the result set.
    query.setForwardOnly(true);
    // With no open connection or no row the result is a null string, which fails a comparison with
    // any real database name instead of aborting the test.
    if (!query.exec(QStringLiteral("SELECT db_name()")) || !query.next())
        return QString();
    return query.value(0).toString();
}

// The prefix of the form's failure messages. The trailing space belongs to it, because the
// explanation or the driver's text follows directly.
const QString Failed = QStringLiteral("Подключение не удалось: ");
// What the form tells the user for the failures a user can mend alone.
const QString LoginRefused = QStringLiteral(
    "сервер не принял имя пользователя или пароль. Проверьте их; на сервере должен быть разрешён "
    "вход по имени и паролю (проверка подлинности SQL Server).");
const QString NoServer = QStringLiteral(
    "по этому адресу сервер не найден или не принимает соединения. Проверьте адрес и порт "
    "(\"host\" или \"host,port\"); SQL Server должен быть запущен и принимать соединения TCP/IP, "
    "а брандмауэр - пропускать их.");
// Expected when the driver's text itself speaks of SSL or of a certificate.
const QString EncryptionDemanded = QStringLiteral(
    "сервер требует шифрования соединения (TLS), а драйвер не смог его установить. Снимите на "
    "сервере обязательное шифрование (Force Encryption) или подключитесь к серверу, который его "
    "не требует.");
// Expected when the driver sees just a dropped connection. Encryption is then a likely cause, not
// a certain one, so the wording is more careful than in EncryptionDemanded.
const QString BrokenOff = QStringLiteral(
    "сервер прервал соединение при входе. Чаще всего так бывает, когда сервер требует шифрования "
    "соединения (TLS), а драйвер не смог его установить: снимите на сервере обязательное "
    "шифрование (Force Encryption) или подключитесь к серверу, который его не требует.");
// Takes precedence over LoginRefused: a server may report a missing database and a failed login in
// the same text.
const QString NoDatabase =
    QStringLiteral("на сервере нет этой базы данных, или у пользователя нет доступа к ней.");

// The editor's settings store, as the form reads it.
QSettings *storedSettings()
{
    // Created on the first call and kept until the program ends, so callers must not delete the
    // pointer they get.
    static QSettings settings(QSettings::UserScope, QStringLiteral("veltrin"),
                              QStringLiteral("veltrin"));
    // Writes pending changes and loads those made elsewhere, so that callers look at the current
    // state of the store.
    settings.sync();
    return &settings;
}

// The state with no connection: before the first login, after a disconnect, and after a cancelled
// or failed first login. A failing check here returns from this helper alone; the calling test is
// marked as failed but runs on.
void verifyStartState(const MainWindow &window)
{
    QCOMPARE(window.statusLabel->text(), NotConnected);
    QCOMPARE(window.connIndicator->styleSheet(), DisconnectedRed);
    QVERIFY(!window.dbButton->isEnabled());
    QVERIFY(!window.ui->action_5->isEnabled());
    // The two action names are easy to confuse: action_MS_SQL_Server disconnects, while
    // action_MS_SQL_Server_2 opens the login form and so has to stay enabled here.
    QVERIFY(!window.ui->action_MS_SQL_Server->isEnabled());
    QVERIFY(window.ui->action_MS_SQL_Server_2->isEnabled());
}
} // namespace

// QtTest runs the private slots as tests in the order of their declaration. A slot ending in _data
// supplies the rows for the slot of the same name, which then runs once per row. The names
// initTestCase, init and cleanup are reserved: the first runs once before the tests, the other two
// around each test or row.
class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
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

    void failureExplained_data();
    void failureExplained();
    void driverTextExplained_data();
    void driverTextExplained();
    void enterConnects_data();
    void enterConnects();
    void formOffersLastServerAndLogin();
    void failedLoginIsNotRemembered();
    void enterOnCancelHidesForm();
    void formOpensCentredOnWindow();
    void formShowsWholeTitle();

private:
    // Lives for the whole run and is reused by the tests, which is why cleanup() has to end it
    // each time.
    StandInSession session;
    // A QPointer becomes null when the window is deleted, so nothing dangles after the session
    // closes it.
    QPointer<MainWindow> window;
};

// A failure here makes QtTest skip the tests that follow, so an unusable client stack is reported
// once, with its reason, instead of as a failure in test after test.
void TestConnection::initTestCase()
{
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
}

// The form fills in the last server and login from the store. Without this, values remembered by
// one test would appear in the fields of the next.
void TestConnection::init()
{
    storedSettings()->clear();
    // Makes sure the emptied store is written out before a test opens a window.
    storedSettings()->sync();
}

// Runs after a failed test as well. A failing QVERIFY leaves its test early, so clean-up written
// at the end of a test would be skipped.
void TestConnection::cleanup()
{
    session.end();
}

// Checks the form without showing it or starting a server. Positions come from the grid layout,
// not from pixels, so they don't depend on the screen.
void TestConnection::formLooksAsDesigned()
{
    login form;
    QCOMPARE(form.objectName(), QStringLiteral("login"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Подключение к БД"));
    QCOMPARE(form.height(), 215);
    // The width is only a lower bound, because the form may be wider to fit its title;
    // formShowsWholeTitle() checks that part.
    QVERIFY(form.width() >= 203);
    QCOMPARE(form.statusBox->windowTitle(), QStringLiteral("Статус подключения"));
    QCOMPARE(form.ui->lineEdit_3->echoMode(), QLineEdit::Password);

    // One widget with its expected place in the grid and its look. The text is compared for labels
    // and buttons; for the line edits it is left empty and not checked.
    struct Expected
    {
        QWidget *widget;
        int row, column, columnSpan;
        QString text;
        bool bold;
    };
    // Labels and fields span both columns. The buttons share row 6 with one column each:
    // "Соединиться" in column 0, "Отмена" in column 1.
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
        const int index = grid->indexOf(item.widget);
        // indexOf() gives -1 for a widget outside the grid. Without this check the position
        // variables below would be compared without having been set.
        QVERIFY2(index >= 0, qPrintable(item.widget->objectName()));
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, item.row);
        QCOMPARE(column, item.column);
        QCOMPARE(columnSpan, item.columnSpan);
        // family() returns the name that was asked for, not the font found as a match, so this
        // holds on machines without Times New Roman.
        QCOMPARE(item.widget->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(item.widget->font().pointSize(), 12);
        QCOMPARE(item.widget->font().bold(), item.bold);
        if (auto *label = qobject_cast<QLabel *>(item.widget)) {
            QCOMPARE(label->text(), item.text);
            QCOMPARE(label->alignment(), Qt::AlignCenter);
        } else if (auto *edit = qobject_cast<QLineEdit *>(item.widget)) {
            QCOMPARE(edit->alignment(), Qt::AlignCenter);
        } else {
            // What is neither a label nor a line edit is taken to be a push button. Another kind
            // of widget in the list needs its own branch, since this cast would give null.
            QCOMPARE(qobject_cast<QPushButton *>(item.widget)->text(), item.text);
        }
    }
}

void TestConnection::formTabOrder()
{
    login form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QList<QWidget *> order{form.ui->lineEdit, form.ui->lineEdit_2, form.ui->lineEdit_3,
                                 form.ui->pushButton, form.ui->pushButton_2};
    // Labels are in the chain too but never take the focus.
    auto nextTabStop = [](QWidget *widget) {
        // Steps at least once, so the search doesn't stop at the starting widget. A label's focus
        // policy lacks the TabFocus bit, so the loop passes over it.
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    // Compares neighbours, so five widgets give four checks. The step from the last button back to
    // the first field is not covered.
    for (int i = 0; i + 1 < order.size(); ++i)
        QCOMPARE(nextTabStop(order[i]), order[i + 1]);
}

// Values without special characters are passed as they are. The other rows show when braces are
// added and what is doubled inside them.
void TestConnection::connectionString_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "host,1433"
                           << "tempdb"
                           << "DRIVER={SQL Server};SERVER=host,1433;DATABASE=tempdb;";
    // The braces keep ";DATABASE=master" inside the server name. Without them it would read as a
    // separate attribute, ahead of the real DATABASE.
    QTest::newRow("semicolon in server")
        << "srv;DATABASE=master"
        << "tempdb"
        << "DRIVER={SQL Server};SERVER={srv;DATABASE=master};DATABASE=tempdb;";
    // Only the closing brace is doubled: a{b}c becomes a{b}}c and is then wrapped as {a{b}}c}.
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

// The port 1433 is added only to a bare host name. An address that already has a port or names an
// instance is left alone, and so is an empty one, which must not turn into ",1433".
void TestConnection::defaultPort_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host alone") << "db.example.org"
                                << "db.example.org,1433";
    QTest::newRow("host and port") << "127.0.0.1,14330"
                                   << "127.0.0.1,14330";
    QTest::newRow("named instance") << "srv\\SQLEXPRESS"
                                    << "srv\\SQLEXPRESS";
    QTest::newRow("empty") << ""
                           << "";
}

void TestConnection::defaultPort()
{
    QFETCH(QString, server);
    QFETCH(QString, expected);
    QCOMPARE(serverWithDefaultPort(server), expected);
}

// Credentials follow other rules than the server and database names: a closing brace is not
// doubled, and the braced form carries its own final semicolon.
void TestConnection::credentialValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("passable");
    QTest::newRow("plain") << "sa"
                           << "sa" << true;
    QTest::newRow("semicolon") << "pw;UID=admin"
                               << "{pw;UID=admin};" << true;
    // Braces alone also lead to the braced form, but stay single inside it: p}w{ becomes {p}w{};
    QTest::newRow("braces") << "p}w{"
                            << "{p}w{};" << true;
    // The value contains "};", the same pair that ends the braced form, so it cannot be told from
    // the end of the value. The text is still built, but isPassableCredential() answers false, and
    // the form is expected to refuse such a password.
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

// Walks through a whole session on one window: start state, login, choosing a database, reopening
// there, and disconnecting back to the start state.
void TestConnection::connectChooseAndDisconnect()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // Both databases are created before the login, so they should be in the list the chooser is
    // filled with. An empty result from exec() is taken as success.
    QVERIFY(
        server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Склад")).isEmpty());
    QVERIFY(
        server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Sales")).isEmpty());

    window = session.openWindow();
    verifyStartState(*window);
    login *form = session.connect(*window);
    QVERIFY(form);
    QVERIFY(!form->isVisible());
    // The trailing space is part of the text the form shows.
    QCOMPARE(form->statusBox->text(), QStringLiteral("Подключение успешно "));
    QVERIFY(form->statusBox->isVisible());
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
    QCOMPARE(window->statusLabel->text(), connectedTo(QStringLiteral("tempdb")));
    QVERIFY(window->dbButton->isEnabled());
    QVERIFY(window->ui->action_5->isEnabled());
    QVERIFY(window->ui->action_MS_SQL_Server->isEnabled());
    QCOMPARE(chooserItems(*window), server.databases());
    // Skips the four databases listed ahead of the created ones. The new ones keep the order of
    // creation, "Склад" before "Sales", not an alphabetical one.
    QCOMPARE(server.databases().mid(4),
             QStringList({QStringLiteral("Склад"), QStringLiteral("Sales")}));
    // After a login the name held by the window is the first entry of the chooser, while the
    // connection is open on tempdb. The two agree only after a database has been chosen and
    // opened.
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
    // Disconnecting destroys the form, not just hides it, so the next connect action has to create
    // a new one.
    QVERIFY(window->loginForm.isNull());
    // The connection must be gone from Qt's registry. One that was merely closed would still be
    // found here.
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
    // Compares the whole list, so entries added a second time by the reconnect would show up.
    QCOMPARE(chooserItems(*window), server.databases());
    QCOMPARE(window->dbCombo->currentText(), QStringLiteral("Sales"));
    QCOMPARE(window->dbName, QStringLiteral("Sales"));
    QCOMPARE(openDatabase(), QStringLiteral("Sales"));
}

// A refused login must leave the form usable: still open, with a message that quotes the server
// but not the password, and ready for another try.
void TestConnection::wrongPasswordKeepsFormOpen()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openWindow();
    // An unusual text, so finding it in the message could only mean that the password was copied
    // there.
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
    // Only the password is typed again. The second attempt relies on the address and user name
    // still in their fields.
    form->ui->lineEdit_3->clear();
    QTest::keyClicks(form->ui->lineEdit_3, StandIn::defaultPassword());
    QTest::mouseClick(form->ui->pushButton, Qt::LeftButton);
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
    // The retry went through the same form object, not a replacement.
    QCOMPARE(window->loginForm.data(), form);
    QVERIFY(!form->statusBox->text().contains(StandIn::defaultPassword()));
}

// Unbraced, the address would add an application name to the login and the
// password's ";PWD=" would replace the password.
void TestConnection::semicolonsAndBracesReachServerIntact()
{
    StandIn::Options options;
    // The users and the passwords below are given in matching order: the second user goes with the
    // second password.
    options.users = QStringList{QStringLiteral("sa"), QStringLiteral("u;ser{x}")};
    // Contains semicolons and both braces but not the pair "};", so it can still be passed in
    // braces.
    const QString password = QStringLiteral("p;w}d{x;PWD=oops");
    options.passwords = QStringList{StandIn::defaultPassword(), password};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openWindow();
    const QString address = server.serverAddress() + QStringLiteral(";APP=evil");
    login *form =
        DbDriver::connectThroughForm(*window, address, QStringLiteral("u;ser{x}"), password);
    // Compares by hand rather than with QCOMPARE, so that a failure prints the form's message,
    // which tells why the login failed.
    QVERIFY2(window->connIndicator->styleSheet() == ConnectedGreen,
             qPrintable(form->statusBox->text()));
    // The stand-in records each login with the names the driver sent.
    const QStringList logins = server.statements().filter(QStringLiteral("LOGIN "));
    QCOMPARE(logins.size(), 1);
    // The empty app shows that ";APP=evil" was not read as an attribute, and the user name arrived
    // whole. The password isn't recorded here; that the server accepted the login shows it was
    // intact.
    QCOMPARE(logins.first(), QStringLiteral("LOGIN user=u;ser{x} app= database=tempdb"));
    QCOMPARE(openDatabase(), QStringLiteral("tempdb"));
}

void TestConnection::credentialThatCannotBePassedIsRefused()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // Read before the attempt and compared after it: an unchanged count shows the password was
    // refused before any request reached the server.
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
    // The database has to exist while the window connects, so the chooser offers it, and is
    // dropped afterwards so that opening it fails.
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
    // The start state would have this button disabled. Here it stays enabled so the user can pick
    // another database without logging in again, which is why verifyStartState() is not used.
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
    // The action stays enabled although no connection is open, as it is the way back to the start
    // state from here.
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
    // Keeps hold of the form from the first login, so the check below can tell reuse from a new
    // form.
    QPointer<login> form = window->loginForm;
    window->ui->action_MS_SQL_Server_2->trigger();
    QCOMPARE(window->loginForm, form);
    QVERIFY(form->isVisible());
    QCOMPARE(UiDriver::visibleTopLevels<login>().size(), 1);
    // Opening the form again must not disturb the connection: it stays open, on the same database,
    // until the user actually connects.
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
    QCOMPARE(window->dbName, QString());
    // The window is the same, but its name and chooser were cleared by the disconnect. The second
    // login has to fill them as the first did.
    session.connect(*window);
    QCOMPARE(window->statusLabel->text(), connectedTo(QStringLiteral("tempdb")));
    QCOMPARE(window->dbName, server.databases().first());
}

void TestConnection::cancelOnlyHidesForm()
{
    window = session.openWindow();
    window->ui->action_MS_SQL_Server_2->trigger();
    QPointer<login> form = window->loginForm;
    QVERIFY(form && form->isVisible());
    QTest::mouseClick(form->ui->pushButton_2, Qt::LeftButton);
    // The QPointer would be null had cancelling deleted the form.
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
    // Taken while the server is running, before a fault is set, so the form tries an address that
    // worked a moment ago.
    const QString address = server.serverAddress();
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
    // The message must be longer than the prefix alone, so that some reason follows it.
    QVERIFY(form->statusBox->text().size() > QStringLiteral("Подключение не удалось: ").size());
    QVERIFY(form->isVisible());
    verifyStartState(*window);
}

// Each row names a fault, the explanations accepted for it, and a piece of server text to be found
// in the driver's part of the message. Where that piece is empty, the last check accepts any
// driver text that isn't empty.
void TestConnection::failureExplained_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("explanations"); // any one of them
    QTest::addColumn<QString>("serverText");
    QTest::newRow("wrong password")
        << "password" << QStringList{LoginRefused} << "Login failed for user 'sa'.";
    QTest::newRow("unknown user") << "user" << QStringList{LoginRefused}
                                  << "Login failed for user 'nobody'.";
    QTest::newRow("no server on the port") << "stopped" << QStringList{NoServer} << "";
    // FreeTDS tells a connection closed at once as refused or as broken off in
    // the login, by when it notices.
    QTest::newRow("server refusing") << "refusing" << QStringList{NoServer, BrokenOff} << "";
    QTest::newRow("server silent") << "stalling" << QStringList{NoServer} << "";
    // The driver reports this as a lost connection without naming encryption, so BrokenOff is
    // expected and not EncryptionDemanded.
    QTest::newRow("encryption demanded")
        << "encryption" << QStringList{BrokenOff} << "Unexpected EOF from the server";
    QTest::newRow("database missing") << "database" << QStringList{NoDatabase}
                                      << "Cannot open database \"Gone\" requested by the login.";
}

// The explanation comes first, the driver's own text below it.
void TestConnection::failureExplained()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, explanations);
    QFETCH(QString, serverText);
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString address = server.serverAddress();
    QString user = StandIn::defaultUser();
    QString password = StandIn::defaultPassword();
    if (fault == QLatin1String("password"))
        password = QStringLiteral("Wrong-Secret-77");
    else if (fault == QLatin1String("user"))
        user = QStringLiteral("nobody");
    else if (fault == QLatin1String("stopped"))
        server.stop();
    else if (fault == QLatin1String("refusing"))
        QVERIFY(server.setRefuseLogins(true));
    else if (fault == QLatin1String("stalling"))
        QVERIFY(server.setStallAfter(0));
    else if (fault == QLatin1String("encryption"))
        QVERIFY(
            server.control({{"cmd", "fault"}, {"force_encryption", true}}).value("ok").toBool());
    else
        server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Gone"));

    window = session.openWindow();
    login *form = DbDriver::connectThroughForm(*window, address, user, password);
    // This fault needs a login that works first. The database is then dropped and opened through
    // the chooser, so the failure comes from reopening, not from the form's button.
    if (fault == QLatin1String("database")) {
        QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
        server.exec(QStringLiteral("master"), QStringLiteral("DROP DATABASE Gone"));
        DbDriver::chooseDatabase(*window, QStringLiteral("Gone"));
    }
    const QString message = form->statusBox->text();
    // Holds the part of the message that matched, including the blank line after it. It stays
    // empty if none of the accepted explanations opens the message, and the next check then prints
    // the whole text.
    QString head;
    for (const QString &explanation : explanations) {
        if (message.startsWith(Failed + explanation + QStringLiteral("\n\n")))
            head = Failed + explanation + QStringLiteral("\n\n");
    }
    QVERIFY2(!head.isEmpty(), qPrintable(message));
    const QString driverText = message.mid(head.size());
    QVERIFY2(!driverText.isEmpty(), qPrintable(message));
    QVERIFY2(driverText.contains(serverText), qPrintable(message));
    // Binding only for the row with the wrong password; for the other faults the second half makes
    // the condition true.
    QVERIFY(!message.contains(password) || fault != QLatin1String("password"));
    QVERIFY(form->statusBox->isVisible());
    QCOMPARE(window->connIndicator->styleSheet(), DisconnectedRed);
}

void TestConnection::driverTextExplained_data()
{
    QTest::addColumn<QString>("driverText");
    // An empty explanation in a row means that the text is not recognised and must be shown
    // without one.
    QTest::addColumn<QString>("explanation");
    // Texts of the drivers a user meets: Windows' own "SQL Server" driver, the
    // Microsoft ODBC Driver 18 and FreeTDS.
    QTest::newRow("Windows driver, forced encryption")
        << "[Microsoft][ODBC SQL Server Driver][DBNETLIB]SSL Security error "
           "[Microsoft][ODBC SQL Server Driver][DBNETLIB]ConnectionOpen "
           "(SECDoClientHandshake()). QODBC: Unable to connect"
        << EncryptionDemanded;
    QTest::newRow("ODBC Driver 18, untrusted certificate")
        << "[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: [error:0A000086:SSL "
           "routines::certificate verify failed:unable to get local issuer certificate] "
           "[Microsoft][ODBC Driver 18 for SQL Server]Client unable to establish connection. "
           "QODBC: Unable to connect"
        << EncryptionDemanded;
    QTest::newRow("FreeTDS, certificate of another host")
        << "[FreeTDS][SQL Server]Certificate hostname does not match [FreeTDS][SQL Server]Unable "
           "to connect to data source QODBC: Unable to connect"
        << EncryptionDemanded;
    // Shares "DBNETLIB" and "ConnectionOpen" with the encryption row of the same driver, so
    // neither of these words can decide between the two explanations.
    QTest::newRow("Windows driver, no server")
        << "[Microsoft][ODBC SQL Server Driver][DBNETLIB]SQL Server does not exist or access "
           "denied. [Microsoft][ODBC SQL Server Driver][DBNETLIB]ConnectionOpen (Connect()). "
           "QODBC: Unable to connect"
        << NoServer;
    QTest::newRow("ODBC Driver 18, login refused")
        << "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login failed for user 'sa'. "
           "QODBC: Unable to connect"
        << LoginRefused;
    // The text also says "Login failed for user", the phrase that leads to LoginRefused in the row
    // above. The missing database has to win, since the name and password were not the problem.
    QTest::newRow("FreeTDS, database missing")
        << "[FreeTDS][SQL Server]Cannot open database \"Sales\" requested by the login. The "
           "login failed. [FreeTDS][SQL Server]Login failed for user 'sa'. "
           "[FreeTDS][SQL Server]Unable to connect to data source QODBC: Unable to connect"
        << NoDatabase;
    QTest::newRow("no driver registered")
        << "[unixODBC][Driver Manager]Data source name not found and no default driver specified "
           "QODBC: Unable to connect"
        << "";
    // "TLS" is a word of its own, not part of another.
    QTest::newRow("word holding tls") << "[FreeTDS][SQL Server]Invalid object name 'ATLSCHEMA'."
                                      << "";
}

// Any other text is shown as the driver wrote it.
void TestConnection::driverTextExplained()
{
    QFETCH(QString, driverText);
    QFETCH(QString, explanation);
    QCOMPARE(connectionFailureExplanation(driverText), explanation);
    // With an explanation the message is prefix, explanation, blank line and driver text. Without
    // one the driver text follows the prefix directly, with no blank line.
    QCOMPARE(connectionFailureMessage(driverText),
             explanation.isEmpty() ? Failed + driverText
                                   : Failed + explanation + QStringLiteral("\n\n") + driverText);
}

void TestConnection::enterConnects_data()
{
    // Holds the object name of the widget that has the focus when Enter is pressed; the test looks
    // it up in the form by that name.
    QTest::addColumn<QString>("field");
    QTest::newRow("in the address") << "lineEdit";
    QTest::newRow("in the user name") << "lineEdit_2";
    QTest::newRow("in the password") << "lineEdit_3";
    QTest::newRow("on the button") << "pushButton";
}

void TestConnection::enterConnects()
{
    QFETCH(QString, field);
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openWindow();
    window->ui->action_MS_SQL_Server_2->trigger();
    login *form = window->loginForm;
    QVERIFY(QTest::qWaitForWindowExposed(form));
    UiDriver::typeInto(form->ui->lineEdit, server.serverAddress());
    UiDriver::typeInto(form->ui->lineEdit_2, StandIn::defaultUser());
    UiDriver::typeInto(form->ui->lineEdit_3, StandIn::defaultPassword());
    auto *target = form->findChild<QWidget *>(field);
    // The typing above went to the password field last, so the focus has to be moved to the widget
    // under test.
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
    QVERIFY(!form->isVisible());
    QCOMPARE(openDatabase(), QStringLiteral("tempdb"));
}

// The next form, even of the next run, offers the server and login that worked
// last; the password is typed anew and stored nowhere.
void TestConnection::formOffersLastServerAndLogin()
{
    StandIn::Options options;
    options.users = QStringList{QStringLiteral("sa"), QStringLiteral("Кладовщик")};
    const QString password = QStringLiteral("Stored-Nowhere-42");
    options.passwords = QStringList{StandIn::defaultPassword(), password};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openWindow();
    DbDriver::connectThroughForm(*window, server.serverAddress(), QStringLiteral("Кладовщик"),
                                 password);
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);
    // Closing the window stands for the end of a run. The server keeps running, and what the next
    // form knows can no longer come from the old window.
    session.closeWindow();

    window = session.openWindow();
    window->ui->action_MS_SQL_Server_2->trigger();
    login *form = window->loginForm;
    QCOMPARE(form->ui->lineEdit->text(), server.serverAddress());
    QCOMPARE(form->ui->lineEdit_2->text(), QStringLiteral("Кладовщик"));
    QCOMPARE(form->ui->lineEdit_3->text(), QString());
    UiDriver::typeInto(form->ui->lineEdit_3, password);
    // Key_Enter is the key on the numeric keypad; enterConnects() covers Key_Return.
    QTest::keyClick(form->ui->lineEdit_3, Qt::Key_Enter);
    QCOMPARE(window->connIndicator->styleSheet(), ConnectedGreen);

    const QString fileName = storedSettings()->fileName();
    // The file is searched as raw bytes as well as by key. The password is plain ASCII, so it
    // would appear there unchanged if it were stored as text.
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(fileName));
    const QByteArray stored = file.readAll();
    // Without this check an empty file would pass the search below without proving anything.
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(password.toUtf8()));
    for (const QString &key : storedSettings()->allKeys())
        QVERIFY2(!storedSettings()->value(key).toString().contains(password), qPrintable(key));
}

void TestConnection::failedLoginIsNotRemembered()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // A login that works puts an address and user into the store. The failed attempt below must
    // leave them as they are.
    window = session.openConnectedWindow();
    session.closeWindow();
    window = session.openWindow();
    // An address where the connection is expected to fail, with a user name unlike the stored one,
    // so any overwritten value would be noticed.
    DbDriver::connectThroughForm(*window, QStringLiteral("127.0.0.1,1"), QStringLiteral("typo"),
                                 QStringLiteral("x"));
    QCOMPARE(window->connIndicator->styleSheet(), DisconnectedRed);
    session.closeWindow();

    window = session.openWindow();
    window->ui->action_MS_SQL_Server_2->trigger();
    QCOMPARE(window->loginForm->ui->lineEdit->text(), server.serverAddress());
    QCOMPARE(window->loginForm->ui->lineEdit_2->text(), StandIn::defaultUser());
}

// Enter on "Отмена" cancels, as in a dialog.
void TestConnection::enterOnCancelHidesForm()
{
    window = session.openWindow();
    window->ui->action_MS_SQL_Server_2->trigger();
    login *form = window->loginForm;
    // The focus decides the outcome: the same key pressed in a field or on the other button would
    // connect.
    form->ui->pushButton_2->setFocus();
    QTest::keyClick(form->ui->pushButton_2, Qt::Key_Return);
    QVERIFY(!form->isVisible());
    verifyStartState(*window);
}

void TestConnection::formOpensCentredOnWindow()
{
    window = session.openWindow();
    // A set geometry gives the window a known place, with its centre near (710, 440).
    window->setGeometry(260, 140, 900, 600);
    window->ui->action_MS_SQL_Server_2->trigger();
    login *form = window->loginForm;
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QPoint offset = form->frameGeometry().center() - window->frameGeometry().center();
    // Allows a few pixels for rounding and window frames. The distance is the sum of both offsets:
    // (2, -1) gives 3 and passes, (3, 2) gives 5 and fails.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    // Moved and hidden, it opens over the window again.
    form->hide();
    // The window moves while the form is hidden, so a form that returned to its old place would
    // fail: the position has to be worked out on each opening.
    window->move(40, 30);
    window->ui->action_MS_SQL_Server_2->trigger();
    const QPoint again = form->frameGeometry().center() - window->frameGeometry().center();
    QVERIFY(again.manhattanLength() <= 4);
}

// The title bar holds the title's text beside its icon and three buttons.
void TestConnection::formShowsWholeTitle()
{
    login form;
    QFont titleFont = QApplication::font();
    // Measured in bold, which is usually wider, to leave room for title bars that use a bold font.
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(form.windowTitle());
    // Three buttons of 32 pixels and 24 for the icon make 120, so a title 150 pixels wide needs a
    // form of at least 270.
    QVERIFY2(form.width() >= titleWidth + 3 * 32 + 24,
             qPrintable(QStringLiteral("%1 for %2").arg(form.width()).arg(titleWidth)));
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
