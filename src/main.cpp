#include "app/allocator.h"
#include "app/mainwindow.h"
#include "app/recovery.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tuneAllocator(argv);
    QApplication app(argc, argv);
    auto *window = new MainWindow();
    window->show();
    offerRecovery(*window);
    const int exitCode = app.exec();
    delete window;
    return exitCode;
}
