// "Сохранить схему" and "Загрузить схему".
#include "app/mainwindow.h"

void MainWindow::on_action_SaveScheme_triggered() {}

void MainWindow::on_action_LoadScheme_triggered() {}
