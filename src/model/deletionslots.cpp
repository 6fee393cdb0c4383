// Deleting entities, attributes and relationships.
#include "app/mainwindow.h"

void MainWindow::delS() {}

void MainWindow::delSvyaz(QGraphicsItem *relationship)
{
    Q_UNUSED(relationship)
}
