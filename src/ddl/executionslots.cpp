// Running the script on the connected database.
#include "app/mainwindow.h"

void MainWindow::ReciveTextForDB() {}
