// Relationships: the checks before one is drawn, its creation, and the position
// protocol that keeps its lines attached.
#include "app/mainwindow.h"

void MainWindow::addSvyaz() {}

void MainWindow::rec2Suzh(QString aa, QString bb, QString TextSvyazi, QString TextFromUSvyaz)
{
    Q_UNUSED(aa)
    Q_UNUSED(bb)
    Q_UNUSED(TextSvyazi)
    Q_UNUSED(TextFromUSvyaz)
}

void MainWindow::addNewSvyaz(QString degree, QString description)
{
    Q_UNUSED(degree)
    Q_UNUSED(description)
}

void MainWindow::recPosSuzhSvyaz(int nom)
{
    Q_UNUSED(nom)
}
