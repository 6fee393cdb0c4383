// "Выгрузить структуру из БД": drawing a database as a diagram.
#include "app/mainwindow.h"
#include "db/databaseimport.h"

void MainWindow::on_action_5_triggered()
{
    DatabaseImport(*this).run();
    dbImported = true;
}
