#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class atrparam;
}

// Attribute dialog: name, SQL type, length for the character types and the
// primary-key box of one attribute. It knows nothing of the diagram: it is
// filled through recAtrText and answers once, through sendTip, on confirm.
class atrparam : public QDialog
{
    Q_OBJECT
public:
    explicit atrparam(QWidget *parent = nullptr);
    ~atrparam() override;

signals:
    // type, key marker, length, name as typed, whether the attribute was a key
    void sendTip(QString type, QString marker, int length, QString name, bool wasKey);

public slots:
    void on_pushButton_clicked();
    void on_comboBox_currentIndexChanged(QString arg1);
    void recAtrText(QString marker, QString name, QString type, int length);
    void on_pushButton_2_clicked();

private:
    void selectType(const QString &type);

    QString currentType;
    Ui::atrparam *ui;
    bool wasKey = false;
};
