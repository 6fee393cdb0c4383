#pragma once

#include <QDialog>

class QMessageBox;

namespace Ui {
class suzhparam;
}

// Entity name dialog: refuses names with special characters while they are
// typed and sends the confirmed name back to the entity that opened it.
class suzhparam : public QDialog
{
    Q_OBJECT
public:
    explicit suzhparam(QWidget *parent = nullptr);
    ~suzhparam() override;

    QMessageBox *msgBox;

signals:
    void sendNameSuzh(QString name);
    // Sent before the name: whether "Слабая сущность" is ticked.
    void sendWeakSuzh(bool weak);

public slots:
    void recSuzhText(QString name);
    void recWeakSuzh(bool weak);

private slots:
    void on_pushButton_clicked();
    void on_lineEdit_textChanged(const QString &text);

private:
    Ui::suzhparam *ui;
};
