#include "dialogs/setsvyaz.h"

#include "dialogs/participation.h"
#include "ui_setsvyaz.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QMessageBox>

namespace {
// A name chosen in one list cannot be chosen again in the other.
void hideRowsNamed(QListWidget *list, const QString &name)
{
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setHidden(list->item(row)->text() == name);
}

// Partial participation first, and chosen.
void offerParticipation(QComboBox *box)
{
    box->addItem(QCoreApplication::translate("setSvyaz", "необязательное"), Participation::Partial);
    box->addItem(QCoreApplication::translate("setSvyaz", "обязательное"), Participation::Total);
}
} // namespace

setSvyaz::setSvyaz(QWidget *parent) : QDialog(parent), ui(new Ui::setSvyaz)
{
    ui->setupUi(this);
    setWindowTitle(tr("Установление связи между сущностями"));
    ui->comboBox->addItem(QStringLiteral("1:1"));
    ui->comboBox->addItem(QStringLiteral("1:N"));
    ui->comboBox->addItem(QStringLiteral("M:N"));
    offerParticipation(ui->comboBox_MainParticipation);
    offerParticipation(ui->comboBox_SecondaryParticipation);
}

setSvyaz::~setSvyaz()
{
    delete ui;
}

void setSvyaz::recVec(QVector<QString> aa)
{
    for (int i = 0; i < aa.size(); ++i) {
        ui->listWidget->insertItem(i, aa.at(i));
        ui->listWidget_2->insertItem(i, aa.at(i));
    }
}

void setSvyaz::choose(const QString &main, const QString &secondary, const QString &degreeText,
                      const QString &description)
{
    chooseRow(ui->listWidget, main);
    chooseRow(ui->listWidget_2, secondary);
    const int degreeRow = ui->comboBox->findText(degreeText);
    if (degreeRow >= 0)
        ui->comboBox->setCurrentIndex(degreeRow);
    ui->lineEdit->setText(description);
}

void setSvyaz::chooseParticipation(const QString &main, const QString &secondary)
{
    ui->comboBox_MainParticipation->setCurrentIndex(
        qMax(0, ui->comboBox_MainParticipation->findData(main)));
    ui->comboBox_SecondaryParticipation->setCurrentIndex(
        qMax(0, ui->comboBox_SecondaryParticipation->findData(secondary)));
}

void setSvyaz::chooseRow(QListWidget *list, const QString &name)
{
    const QList<QListWidgetItem *> rows = list->findItems(name, Qt::MatchExactly);
    if (name.isEmpty() || rows.isEmpty())
        return;
    list->setCurrentItem(rows.first());
    if (list == ui->listWidget)
        on_listWidget_itemClicked(rows.first());
    else
        on_listWidget_2_itemClicked(rows.first());
}

void setSvyaz::on_listWidget_itemClicked(QListWidgetItem *item)
{
    mainName = item->text();
    hideRowsNamed(ui->listWidget_2, mainName);
}

void setSvyaz::on_listWidget_2_itemClicked(QListWidgetItem *item)
{
    secondaryName = item->text();
    hideRowsNamed(ui->listWidget, secondaryName);
}

void setSvyaz::on_comboBox_currentIndexChanged(QString arg1)
{
    degree = arg1;
}

// Nothing chosen counts as equal names too: both are empty.
void setSvyaz::on_pushButton_clicked()
{
    if (mainName == secondaryName) {
        auto *box = new QMessageBox();
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setText(tr("Сущности имеют одинаковые имена - исправьте!"));
        box->show();
        return;
    }
    emit sendParticipation(ui->comboBox_MainParticipation->currentData().toString(),
                           ui->comboBox_SecondaryParticipation->currentData().toString());
    emit send2Suzh(mainName, secondaryName, degree, ui->lineEdit->text());
    close();
}
