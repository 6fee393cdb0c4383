#include "app/allocator.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tuneAllocator();
    QApplication app(argc, argv);
    installTranslations(app, translationFolders(QCoreApplication::applicationDirPath()));
    auto *window = new MainWindow();
    const int finished = carryOut(*window, parseStartArguments(app.arguments()));
    if (finished >= 0) {
        delete window;
        return finished;
    }
    window->show();
    const int exitCode = app.exec();
    delete window;
    return exitCode;
}
