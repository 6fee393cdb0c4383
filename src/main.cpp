#include "app/allocator.h"
#include "app/mainwindow.h"
#include "app/recovery.h"
#include "app/startup.h"
#include "app/translations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    tuneAllocator();
    QApplication app(argc, argv);
    // The desktop shows the installed entry's name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrin"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("veltrin")));
    installTranslations(app, translationFolders(QCoreApplication::applicationDirPath()));
    auto *window = new MainWindow();
    const int finished = carryOut(*window, parseStartArguments(app.arguments()));
    if (finished >= 0) {
        delete window;
        return finished;
    }
    window->show();
    offerRecovery(*window);
    const int exitCode = app.exec();
    delete window;
    return exitCode;
}
