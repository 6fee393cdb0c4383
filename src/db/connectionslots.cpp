// The connection to SQL Server as the main window shows it.
#include "app/mainwindow.h"

void MainWindow::on_action_MS_SQL_Server_2_triggered() {}

void MainWindow::on_action_MS_SQL_Server_triggered() {}

void MainWindow::recConnect() {}

void MainWindow::changeDB_currentTextChanged(QString name)
{
    dbName = name;
}

void MainWindow::ButViborDataBase_on_clicked() {}
