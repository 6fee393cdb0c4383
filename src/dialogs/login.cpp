#include "dialogs/login.h"

#include "db/connectionstring.h"
#include "ui_login.h"

#include <QMessageBox>
#include <QSqlError>

#include <clocale>
#include <langinfo.h>

namespace {
// SQL Server's own driver gives up on a login after 15 seconds; FreeTDS, the
// "SQL Server" driver here, waits for a silent server for ever unless told.
const QString LoginTimeout = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15");

// After a login that timed out, FreeTDS tries again with the Sybase protocol and
// then hangs while closing; SQL Server speaks TDS 7 only.
void keepToSqlServerProtocol()
{
    if (!qEnvironmentVariableIsSet("TDSVER"))
        qputenv("TDSVER", "7.4");
}

// FreeTDS converts text between the server and the program through the character
// set of the process locale; in a C locale every Cyrillic letter would become "?".
void useUtf8CharacterSet()
{
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
}
} // namespace

login::login(QWidget *parent) : QWidget(parent), ui(new Ui::login)
{
    ui->setupUi(this);
    registerConnection();
    statusBox = new QMessageBox();
    statusBox->setWindowTitle(QStringLiteral("Статус подключения"));
    ui->lineEdit_3->setEchoMode(QLineEdit::Password);
    setWindowTitle(QStringLiteral("Подключение к БД"));
}

login::~login()
{
    delete statusBox;
    delete ui;
}

void login::registerConnection()
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"));
}

// An open connection is closed and its registration replaced by a fresh one.
void login::registerAgain()
{
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    registerConnection();
}

void login::connectDB(QString dbName)
{
    const QString user = ui->lineEdit_2->text();
    const QString password = ui->lineEdit_3->text();
    if (!isPassableCredential(user) || !isPassableCredential(password)) {
        reportFailure(QStringLiteral("имя пользователя и пароль не могут содержать \"};\""));
        return;
    }
    if (isConnected(db))
        registerAgain();
    db.setDatabaseName(
        sqlServerConnectionString(serverWithDefaultPort(ui->lineEdit->text()), dbName));
    db.setUserName(odbcCredentialValue(user));
    db.setPassword(odbcCredentialValue(password));
    db.setConnectOptions(LoginTimeout);
    keepToSqlServerProtocol();
    useUtf8CharacterSet();
    if (db.open()) {
        openedDatabase = dbName;
        statusBox->setText(QStringLiteral("Подключение успешно "));
        emit sendConnect();
        close();
        statusBox->show();
        return;
    }
    reportFailure(withoutPassword(db.lastError().text()));
}

void login::reportFailure(const QString &reason)
{
    statusBox->setText(QStringLiteral("Подключение не удалось: ") + reason);
    statusBox->show();
    emit sendConnectFailed();
}

void login::disconnectDB(QSqlDatabase handle)
{
    handle.close();
    handle = QSqlDatabase();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

// No driver is known to repeat the password, but a message must never show it.
QString login::withoutPassword(QString message) const
{
    const QString password = ui->lineEdit_3->text();
    if (password.size() < MinimumMaskedPassword)
        return message;
    message.replace(odbcCredentialValue(password), QStringLiteral("********"));
    return message.replace(password, QStringLiteral("********"));
}

bool login::isConnected(QSqlDatabase handle)
{
    return handle.isOpen();
}

void login::on_pushButton_clicked()
{
    connectDB(QStringLiteral("tempdb"));
}

void login::on_pushButton_2_clicked()
{
    close();
}
