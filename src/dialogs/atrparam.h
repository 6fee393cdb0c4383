#pragma once

#include "dialogs/columnproperties.h"

#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class atrparam;
}

// Attribute dialog: name, SQL type with its parameters, length for the
// character types, the primary-key box and the column's other properties
// (NULL, IDENTITY, DEFAULT, UNIQUE, CHECK, computed, description). It knows
// nothing of the diagram: it is filled through recAtrText and recProperties
// and answers once, through sendProperties and then sendTip, on confirm.
class atrparam : public QDialog
{
    Q_OBJECT
public:
    explicit atrparam(QWidget *parent = nullptr);
    ~atrparam() override;

    // Alias types of the database the sheet came from; they join the type list.
    void setAliasTypes(const QList<AliasType> &aliases);

signals:
    // type, key marker, length, name as typed, whether the attribute was a key
    void sendTip(QString type, QString marker, int length, QString name, bool wasKey);
    // The column's other properties and, where an alias type is chosen, that type.
    void sendProperties(const ColumnProperties &properties, const AliasType &alias);

public slots:
    void on_pushButton_clicked();
    void on_comboBox_currentIndexChanged(QString arg1);
    void recAtrText(QString marker, QString name, QString type, int length);
    void recProperties(const ColumnProperties &properties);
    void on_pushButton_2_clicked();
    void on_checkBox_Max_toggled(bool checked);
    void on_checkBox_Identity_toggled(bool checked);
    void on_lineEdit_Computed_textChanged(const QString &text);
    void on_spinBox_Precision_valueChanged(int precision);

private:
    void selectType(const QString &type);
    bool selectParameterisedType(const QString &type);
    QString chosenType() const;
    ColumnProperties chosenProperties() const;
    AliasType chosenAlias() const;
    void enableLength();

    QString currentType;
    Ui::atrparam *ui;
    bool wasKey = false;
    QList<AliasType> aliasTypes;
};
