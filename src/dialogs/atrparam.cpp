#include "dialogs/atrparam.h"

#include "dialogs/columnkinds.h"
#include "ui_atrparam.h"

namespace {
// SQL Server's longest char and varchar column short of (max).
constexpr int LongestCharacterLength = 8000;
} // namespace

atrparam::atrparam(QWidget *parent) : QDialog(parent), ui(new Ui::atrparam)
{
    ui->setupUi(this);
    ui->spinBox->setRange(0, LongestCharacterLength);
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
    // A character type of the maximum length (read from a file or a database)
    // is shown as its "(max)" type, as the list offers "varchar(max)": shown
    // with length 0 it would be lost on confirm.
    const bool maxLength = isCharacterType(type) && length == -1;
    const QString shownType = maxLength ? maxLengthType(type) : type;
    selectType(shownType);
    if (isCharacterType(shownType)) {
        // A longer column than the field offers keeps its length unless changed.
        ui->spinBox->setMaximum(qMax(ui->spinBox->maximum(), length));
        ui->spinBox->setValue(length);
    }
}

// A type the list does not offer ("nvarchar(40)", "decimal(8,2)" from a
// database) joins this dialog's list, so that confirming keeps it. A
// placeholder has no type yet and leaves "char".
void atrparam::selectType(const QString &type)
{
    if (type.isEmpty())
        return;
    int row = ui->comboBox->findText(type);
    if (row < 0) {
        ui->comboBox->addItem(type);
        row = ui->comboBox->count() - 1;
    }
    ui->comboBox->setCurrentIndex(row);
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
