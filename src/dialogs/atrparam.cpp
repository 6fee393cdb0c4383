#include "dialogs/atrparam.h"

#include "model/itemdata.h"
#include "ui_atrparam.h"

atrparam::atrparam(QWidget *parent) : QDialog(parent), ui(new Ui::atrparam)
{
    ui->setupUi(this);
    // Adding the first type makes it current, which enables the length field.
    ui->comboBox->addItems({QStringLiteral("char"), QStringLiteral("int"), QStringLiteral("float"),
                            QStringLiteral("money"), QStringLiteral("varchar"),
                            QStringLiteral("varchar(max)"), QStringLiteral("date")});
}

atrparam::~atrparam()
{
    delete ui;
}

void atrparam::on_comboBox_currentIndexChanged(QString arg1)
{
    currentType = arg1;
    ui->spinBox->setEnabled(isCharacterType(arg1));
}

void atrparam::recAtrText(QString marker, QString name, QString type, int length)
{
    ui->lineEdit->setText(name);
    if (isKeyMarker(marker)) {
        ui->checkBox->setChecked(true);
        wasKey = true;
    }
    // A "varchar" of the maximum length (read from a file or a database) is the
    // list's "varchar(max)": shown as "varchar" of length 0 it would be lost on
    // confirm.
    const bool maxLength = type == QLatin1String("varchar") && length == -1;
    const QString listedType = maxLength ? QStringLiteral("varchar(max)") : type;
    // A type the list does not offer (one read from a database) leaves "char".
    for (int row = 0; row < ui->comboBox->count(); ++row) {
        if (ui->comboBox->itemText(row) == listedType)
            ui->comboBox->setCurrentIndex(row);
    }
    if (isCharacterType(listedType))
        ui->spinBox->setValue(length);
}

void atrparam::on_pushButton_clicked()
{
    const bool key = ui->checkBox->isChecked();
    QString marker = KeyMarker::NoKey;
    if (key)
        marker = currentType == QLatin1String("int") ? KeyMarker::KeyInt : KeyMarker::Key;
    // Only the character types have a length; the field may still hold an older value.
    const int length = isCharacterType(currentType) ? ui->spinBox->value() : 0;
    emit sendTip(currentType, marker, length, ui->lineEdit->text(), wasKey);
    close();
}

void atrparam::on_pushButton_2_clicked()
{
    close();
}
