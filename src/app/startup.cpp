/*
 * Turns the command line into a StartRequest, then carries it out on the main window. Parsing only
 * records what was asked and the text of any error; nothing is opened or printed until carryOut,
 * which reports problems on stderr and answers with an exit code, or with -1 to let the editor run
 * on.
 */
#include "app/startup.h"

#include "app/mainwindow.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {
void tellUser(const QString &message)
{
    QTextStream(stderr) << message << '\n';
}
} // namespace

StartRequest parseStartArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "Startup", "Редактор диаграмм \"сущность-связь\" для Microsoft SQL Server"));
    const QCommandLineOption saveAs(
        QStringLiteral("save-as"),
        QCoreApplication::translate("Startup",
                                    "Записать открытую схему в ФАЙЛ и завершить работу."),
        QCoreApplication::translate("Startup", "ФАЙЛ"));
    parser.addOption(saveAs);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QCoreApplication::translate("Startup", "Схема .ermdb."),
                                 QStringLiteral("[file.ermdb]"));
    StartRequest request;
    // parse() only reports a failure, where process() would print it and end the program itself:
    // the text travels in the request and carryOut picks the exit code.
    if (!parser.parse(arguments)) {
        request.error = parser.errorText();
        return request;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        request.error = QCoreApplication::translate("Startup", "Можно открыть только одну схему.");
    // value(0) of an empty list is an empty string, so a start without a file needs no case of its
    // own.
    request.schemaFile = files.value(0);
    request.saveAs = parser.value(saveAs);
    if (!request.saveAs.isEmpty() && request.schemaFile.isEmpty())
        request.error = QCoreApplication::translate("Startup", "--save-as требует файл схемы.");
    return request;
}

int carryOut(MainWindow &window, const StartRequest &request)
{
    if (!request.error.isEmpty()) {
        tellUser(request.error);
        return 2;
    }
    if (request.schemaFile.isEmpty())
        return -1;
    if (!QFileInfo(request.schemaFile).isFile() || !window.loadSchemeFile(request.schemaFile)) {
        tellUser(QCoreApplication::translate("Startup", "Не удалось открыть схему %1")
                     .arg(request.schemaFile));
        // A schema that does not open ends only a --save-as run, with 1 (2 is kept for bad
        // arguments); otherwise the editor still starts.
        return request.saveAs.isEmpty() ? -1 : 1;
    }
    if (request.saveAs.isEmpty())
        return -1;
    return window.saveSchemeFile(request.saveAs) ? 0 : 1;
}
