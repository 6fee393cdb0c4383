// The connection form's dealings with the server: it opens, reopens and closes
// the application's one default ODBC connection.
#include "db/connectionfailure.h"
#include "db/connectionstring.h"
#include "db/odbcclient.h"
#include "dialogs/login.h"
#include "ui_login.h"

#include <QMessageBox>
#include <QSettings>
#include <QSqlError>

#include <memory>

namespace {
const QString ServerKey = QStringLiteral("connection/server");
const QString UserKey = QStringLiteral("connection/user");

// The user's own settings store of the platform: ~/.config/veltrin/veltrin.conf on
// Linux, the registry on Windows.
std::unique_ptr<QSettings> editorSettings()
{
    return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("veltrin"),
                                       QStringLiteral("veltrin"));
}
} // namespace

void login::restoreLastLogin()
{
    const auto settings = editorSettings();
    ui->lineEdit->setText(settings->value(ServerKey).toString());
    ui->lineEdit_2->setText(settings->value(UserKey).toString());
}

void login::rememberLogin()
{
    const auto settings = editorSettings();
    settings->setValue(ServerKey, ui->lineEdit->text());
    settings->setValue(UserKey, ui->lineEdit_2->text());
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
        reportFailure(tr("Подключение не удалось: ") +
                      tr("имя пользователя и пароль не могут содержать \"};\""));
        return;
    }
    if (isConnected(db))
        registerAgain();
    if (openSqlServer(db, {ui->lineEdit->text(), dbName, user, password})) {
        openedDatabase = dbName;
        rememberLogin();
        statusBox->setText(tr("Подключение успешно "));
        emit sendConnect();
        close();
        statusBox->show();
        return;
    }
    reportFailure(connectionFailureMessage(withoutPassword(db.lastError().text())));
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
