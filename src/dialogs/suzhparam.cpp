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

void suzhparam::recWeakSuzh(bool weak)
{
    ui->checkBox_Weak->setChecked(weak);
}

// Columns of one UNIQUE constraint per line, separated by commas; one CHECK
// expression per line.
void suzhparam::recTableProperties(const TableProperties &properties)
{
    ui->lineEdit_TableDescription->setText(properties.description);
    QStringList uniques;
    for (const QStringList &columns : properties.uniqueConstraints)
        uniques.append(columns.join(QStringLiteral(", ")));
    ui->plainTextEdit_Unique->setPlainText(uniques.join(QLatin1Char('\n')));
    QStringList checks;
    for (QString check : properties.checks)
        checks.append(check.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    ui->plainTextEdit_Check->setPlainText(checks.join(QLatin1Char('\n')));
    heap = properties.heap;
}

TableProperties suzhparam::chosenProperties() const
{
    TableProperties properties;
    properties.description = ui->lineEdit_TableDescription->text();
    const QStringList uniqueLines =
        ui->plainTextEdit_Unique->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : uniqueLines) {
        QStringList columns;
        for (const QString &column : line.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!column.trimmed().isEmpty())
                columns.append(column.trimmed());
        }
        if (!columns.isEmpty())
            properties.uniqueConstraints.append(columns);
    }
    for (const QString &line :
         ui->plainTextEdit_Check->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.trimmed().isEmpty())
            properties.checks.append(line.trimmed());
    }
    properties.heap = heap;
    return properties;
}

void suzhparam::on_pushButton_clicked()
{
    emit sendWeakSuzh(ui->checkBox_Weak->isChecked());
    emit sendTableProperties(chosenProperties());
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
