// "Сформировать код": the CREATE TABLE script of the diagram.
#include "app/mainwindow.h"

void MainWindow::on_action_2_triggered() {}
