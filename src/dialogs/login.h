#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QWidget>

class QMessageBox;

namespace Ui {
class login;
}

// Connection form: server address, user name and password. It opens, reopens
// and closes the application's one default ODBC connection to SQL Server.
class login : public QWidget
{
    Q_OBJECT
public:
    // dialogs/login.cpp: the form.
    explicit login(QWidget *parent = nullptr);
    ~login() override;

    Ui::login *ui;
    QSqlDatabase db;
    QMessageBox *statusBox;
    // The database the connection was last opened on.
    QString openedDatabase;

signals:
    // Emitted once for each successful opening.
    void sendConnect();
    // Emitted when an opening fails; a connection open before is closed by then.
    void sendConnectFailed();

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    void fitWholeTitle();
    void reportFailure(const QString &message);

    // Room a title bar takes beside its text: the window's icon, its three
    // buttons and the margins between them.
    static constexpr int TitleBarFurniture = 150;

    // db/loginconnection.cpp: the connection, through the ODBC client stack.
public:
    void connectDB(QString dbName);
    void disconnectDB(QSqlDatabase handle);
    bool isConnected(QSqlDatabase handle);

private:
    void registerConnection();
    // The server address and user name of the last connection that opened are
    // offered again; the password never leaves the form.
    void restoreLastLogin();
    void rememberLogin();
    void registerAgain();
    QString withoutPassword(QString message) const;

    // A shorter password turns up by chance in ordinary words of a message;
    // masking it there would garble the message and point at the password.
    static constexpr int MinimumMaskedPassword = 4;
};
