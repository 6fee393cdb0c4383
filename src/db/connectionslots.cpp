// The connection to SQL Server as the main window shows it: the connect and
// disconnect actions, the status text and lamp, and the database chooser.
#include "app/mainwindow.h"
#include "db/queryrows.h"
#include "dialogs/login.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
QString notConnectedText()
{
    return MainWindow::tr("Подключение к базе данных не установлено");
}

void showDisconnected(MainWindow &window)
{
    window.statusLabel->setText(notConnectedText());
    window.connIndicator->setStyleSheet(QStringLiteral("background-color:#ff0000"));
    window.ui->action_5->setEnabled(false);
    window.ui->action_CompareDb->setEnabled(false);
    window.ui->action_UpdateFromDb->setEnabled(false);
}

// The chooser lists the server's databases once, in the server's order; the
// name chosen before stays chosen when the server still has it. When the list
// cannot be read, the chooser keeps what it shows.
void fillDatabaseChooser(MainWindow &window)
{
    QSqlQuery query;
    const std::optional<Rows> rows =
        runStatement(query, QStringLiteral("SELECT name FROM sys.databases"));
    if (!rows)
        return;
    const QString chosen = window.dbCombo->currentText();
    window.dbCombo->clear();
    for (const QStringList &row : *rows)
        window.dbCombo->addItem(row.value(0));
    if (!chosen.isEmpty() && window.dbCombo->findText(chosen) >= 0)
        window.dbCombo->setCurrentText(chosen);
}

// The form opens over the window it serves, not wherever the window manager
// puts new windows.
void centreOn(QWidget *form, const QWidget &window)
{
    form->move(window.frameGeometry().center() - form->rect().center());
}

bool formConnected(const QPointer<login> &form)
{
    return form && form->isConnected(form->db);
}
} // namespace

// One form serves as long as it lives: opening a second one would register the
// connection again under the first one's feet.
void MainWindow::on_action_MS_SQL_Server_2_triggered()
{
    if (!loginForm) {
        loginForm = new login();
        connect(loginForm, &login::sendConnect, this, &MainWindow::recConnect);
        connect(loginForm, &login::sendConnectFailed, this, [this] {
            if (!formConnected(loginForm))
                showDisconnected(*this);
        });
    }
    // Shown first: the form takes its final size only then.
    loginForm->show();
    centreOn(loginForm, *this);
    loginForm->raise();
    loginForm->activateWindow();
}

void MainWindow::on_action_MS_SQL_Server_triggered()
{
    if (!loginForm)
        return;
    // After a failed reopen the connection is closed but still registered, and
    // this action is the way back to the start state.
    if (!formConnected(loginForm) && !ui->action_MS_SQL_Server->isEnabled())
        return;
    loginForm->disconnectDB(loginForm->db);
    dbButton->setEnabled(false);
    showDisconnected(*this);
    dbCombo->clear();
    ui->action_MS_SQL_Server->setEnabled(false);
    delete loginForm;
}

void MainWindow::recConnect()
{
    if (!formConnected(loginForm))
        return;
    statusLabel->setText(
        tr("Подключение к базе данных %1 установлено").arg(loginForm->openedDatabase));
    connIndicator->setStyleSheet(QStringLiteral("background-color:#00ff00"));
    dbButton->setEnabled(true);
    fillDatabaseChooser(*this);
    ui->action_5->setEnabled(true);
    ui->action_CompareDb->setEnabled(true);
    ui->action_UpdateFromDb->setEnabled(true);
    ui->action_MS_SQL_Server->setEnabled(true);
}

void MainWindow::changeDB_currentTextChanged(QString name)
{
    dbName = name;
}

void MainWindow::ButViborDataBase_on_clicked()
{
    if (loginForm)
        loginForm->connectDB(dbName);
}
