// libFuzzer target: any bytes read as a schema file through "Загрузить схему".
// After the read the diagram must be consistent, and writing it and generating
// its script must work as well.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "ddl/ddlgenerator.h"
#include "diagramcheck.h"
#include "schema/schemawriter.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

struct Session
{
    QTemporaryDir dir;
    QString path;
    MainWindow *window = nullptr;
};

Session *session = nullptr;

// The editor's warnings would drown the fuzzer's own output.
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

bool writeInput(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

void failOn(const QStringList &problems)
{
    if (problems.isEmpty())
        return;
    for (const QString &problem : problems)
        std::fprintf(stderr, "inconsistent diagram: %s\n", qPrintable(problem));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    new QApplication(qtArgc, qtArgv);
    session = new Session;
    session->path = session->dir.filePath(QStringLiteral("input.ermdb"));
    session->window = new MainWindow();
    session->window->loadSchemeFileName = [] { return session->path; };
    (void)argc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MainWindow &window = *session->window;
    window.ui->action_6->trigger(); // "Новый лист"
    if (!writeInput(session->path, data, size))
        std::abort();
    window.ui->action_LoadScheme->trigger();
    failOn(DiagramCheck::problems(window));
    (void)schemaBytes(*window.scene);
    bool importPending = window.dbImportPending;
    (void)DdlGenerator(window.scene, importPending).generate();
    // Between two commands the event loop runs; the scene finishes its
    // bookkeeping of added items there.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
