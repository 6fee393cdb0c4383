// "Выгрузить структуру из БД": drawing a database as a diagram.
#include "app/mainwindow.h"
#include "db/catalogdrawing.h"
#include "db/catalogreader.h"

void MainWindow::on_action_5_triggered()
{
    drawCatalog(*this, readCatalog());
    dbImported = true;
}
