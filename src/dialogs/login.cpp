#include "dialogs/login.h"

#include "ui_login.h"

#include <QMessageBox>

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

void login::reportFailure(const QString &reason)
{
    statusBox->setText(QStringLiteral("Подключение не удалось: ") + reason);
    statusBox->show();
    emit sendConnectFailed();
}

void login::on_pushButton_clicked()
{
    connectDB(QStringLiteral("tempdb"));
}

void login::on_pushButton_2_clicked()
{
    close();
}
