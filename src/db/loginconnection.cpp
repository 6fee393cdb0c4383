// The connection form's dealings with the server: it opens, reopens and closes
// the application's one default ODBC connection.
#include "db/connectionstring.h"
#include "db/odbcclient.h"
#include "dialogs/login.h"
#include "ui_login.h"

#include <QMessageBox>
#include <QSqlError>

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
    if (openSqlServer(db, {ui->lineEdit->text(), dbName, user, password})) {
        openedDatabase = dbName;
        statusBox->setText(QStringLiteral("Подключение успешно "));
        emit sendConnect();
        close();
        statusBox->show();
        return;
    }
    reportFailure(withoutPassword(db.lastError().text()));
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
