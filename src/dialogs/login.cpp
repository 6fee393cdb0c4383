#include "dialogs/login.h"

#include "ui_login.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>

login::login(QWidget *parent) : QWidget(parent), ui(new Ui::login)
{
    ui->setupUi(this);
    registerConnection();
    statusBox = new QMessageBox();
    statusBox->setWindowTitle(tr("Статус подключения"));
    ui->lineEdit_3->setEchoMode(QLineEdit::Password);
    setWindowTitle(tr("Подключение к БД"));
    fitWholeTitle();
    // Enter in any field presses "Соединиться", and on a button that button, as
    // in a dialog.
    for (QLineEdit *field : {ui->lineEdit, ui->lineEdit_2, ui->lineEdit_3})
        connect(field, &QLineEdit::returnPressed, ui->pushButton, &QPushButton::click);
    ui->pushButton->setAutoDefault(true);
    ui->pushButton_2->setAutoDefault(true);
    restoreLastLogin();
}

login::~login()
{
    delete statusBox;
    delete ui;
}

// The window manager cuts a title longer than the title bar leaves room for
// beside its icon and buttons.
void login::fitWholeTitle()
{
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + TitleBarFurniture;
    if (width() < needed)
        resize(needed, height());
}

void login::reportFailure(const QString &message)
{
    statusBox->setText(message);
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
