#include "dialogs/suzhparam.h"

#include "ui_suzhparam.h"

#include <QMessageBox>

suzhparam::suzhparam(QWidget *parent)
    : QDialog(parent), msgBox(new QMessageBox()), ui(new Ui::suzhparam)
{
    ui->setupUi(this);
}

suzhparam::~suzhparam()
{
    delete msgBox;
    delete ui;
}

void suzhparam::recSuzhText(QString name)
{
    ui->lineEdit->setText(name);
}

void suzhparam::on_pushButton_clicked()
{
    emit sendNameSuzh(ui->lineEdit->text());
    close();
}

// Table names may not carry these characters.
void suzhparam::on_lineEdit_textChanged(const QString &text)
{
    static const QStringList forbidden{QStringLiteral("_"), QStringLiteral("/"),
                                       QStringLiteral("\\"), QStringLiteral("-")};
    for (const QString &character : forbidden) {
        if (text.contains(character)) {
            msgBox->setText(tr("В имени сущности не должно быть спецсимволов (_,/,\\,- и пр.)"));
            msgBox->show();
            ui->pushButton->setEnabled(false);
            return;
        }
    }
    ui->pushButton->setEnabled(true);
}
