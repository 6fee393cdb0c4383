#include "app/allocator.h"
#include "app/mainwindow.h"
#include "app/translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tuneAllocator();
    QApplication app(argc, argv);
    installQtTranslations(app);
    auto *window = new MainWindow();
    window->show();
    const int exitCode = app.exec();
    delete window;
    return exitCode;
}
