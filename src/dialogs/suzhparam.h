#pragma once

#include "dialogs/columnproperties.h"

#include <QDialog>

class QMessageBox;

namespace Ui {
class suzhparam;
}

// Entity name dialog: refuses names with special characters while they are
// typed and sends the confirmed name back to the entity that opened it, with
// the table's description and its UNIQUE and CHECK constraints.
class suzhparam : public QDialog
{
    Q_OBJECT
public:
    explicit suzhparam(QWidget *parent = nullptr);
    ~suzhparam() override;

    QMessageBox *msgBox;

signals:
    void sendNameSuzh(QString name);
    // Sent just before the name, the weakness first.
    void sendWeakSuzh(bool weak);
    void sendTableProperties(const TableProperties &properties);

public slots:
    void recSuzhText(QString name);
    void recWeakSuzh(bool weak);
    void recTableProperties(const TableProperties &properties);

private slots:
    void on_pushButton_clicked();
    void on_lineEdit_textChanged(const QString &text);

private:
    TableProperties chosenProperties() const;

    Ui::suzhparam *ui;
    bool heap = false; // kept as received: a heap stays one
};
