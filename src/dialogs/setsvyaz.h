#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

class QListWidget;
class QListWidgetItem;

namespace Ui {
class setSvyaz;
}

// Relationship dialog: the user picks the main and the secondary entity, the
// degree and a description; the answer goes back through send2Suzh.
class setSvyaz : public QDialog
{
    Q_OBJECT
public:
    explicit setSvyaz(QWidget *parent = nullptr);
    ~setSvyaz() override;

    QString mainName;
    QString secondaryName;
    QString degree;

signals:
    void send2Suzh(QString mainName, QString secondaryName, QString degree, QString description);
    // Sent just before send2Suzh: how each end takes part, a Participation text.
    void sendParticipation(QString main, QString secondary);

public slots:
    // Fills both lists with the entity names, in the given order.
    void recVec(QVector<QString> aa);
    // Chooses each end's participation by its Participation text.
    void chooseParticipation(const QString &main, const QString &secondary);

public:
    // Shows these as chosen, as if the user had picked them; an empty name
    // leaves its list unchosen.
    void choose(const QString &main, const QString &secondary, const QString &degreeText,
                const QString &description);

private slots:
    void on_listWidget_itemClicked(QListWidgetItem *item);
    void on_listWidget_2_itemClicked(QListWidgetItem *item);
    void on_pushButton_clicked();
    void on_comboBox_currentIndexChanged(QString arg1);

private:
    void chooseRow(QListWidget *list, const QString &name);

    Ui::setSvyaz *ui;
};
