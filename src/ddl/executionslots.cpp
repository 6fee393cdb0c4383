// Running the script on the connected database.
#include "app/mainwindow.h"
#include "ddl/scriptexecution.h"
#include "dialogs/longwork.h"

#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The server's message, or the driver's where no server answered.
QString errorText(const QSqlError &error)
{
    const QString server = serverMessage(error.databaseText());
    return server.isEmpty() ? serverMessage(error.text()) : server;
}
} // namespace

void MainWindow::ReciveTextForDB()
{
    runScript(scriptText, false);
}

void MainWindow::runScript(const QString &script, bool changes)
{
    const QStringList statements = scriptStatements(script);
    QString result;
    if (!statements.isEmpty()) {
        QSqlQuery query;
        query.setForwardOnly(true);
        LongWork work(this, tr("Выполнение скрипта"), statements.size());
        int sent = 0;
        const StatementRunner run = [&](const QString &statement) {
            // Once cancelled, the rest is reported as not run, and no round
            // repeats; a transaction left open is still rolled back.
            const bool rollback = statement == QLatin1String("ROLLBACK TRANSACTION");
            if (!work.advance(sent++) && !rollback)
                return StatementRun{false, tr("не выполнено: прервано пользователем")};
            const bool succeeded = query.exec(statement);
            return StatementRun{succeeded, succeeded ? QString() : errorText(query.lastError())};
        };
        result = changes ? executeChangeScript(statements, run) : executeScript(statements, run);
    }
    msgBox->setText(result);
    msgBox->show();
}
