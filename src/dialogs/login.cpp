#include "dialogs/login.h"

#include "db/connectionstring.h"
#include "ui_login.h"

#include <QMessageBox>
#include <QSqlError>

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

void login::connectDB(QString dbName)
{
    if (isConnected(db)) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        registerConnection();
    }
    db.setDatabaseName(sqlServerConnectionString(ui->lineEdit->text(), dbName));
    // The driver appends ";UID=" and ";PWD=" with these values as they are.
    db.setUserName(odbcAttributeValue(ui->lineEdit_2->text()));
    db.setPassword(odbcAttributeValue(ui->lineEdit_3->text()));
    if (db.open()) {
        openedDatabase = dbName;
        statusBox->setText(QStringLiteral("Подключение успешно "));
        emit sendConnect();
        close();
        statusBox->show();
        return;
    }
    statusBox->setText(QStringLiteral("Подключение не удалось: ") +
                       withoutPassword(db.lastError().text()));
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
    message.replace(odbcAttributeValue(password), QStringLiteral("********"));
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
