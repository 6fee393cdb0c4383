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
    runScript(scriptText);
}

void MainWindow::runScript(const QString &script)
{
    const QStringList statements = scriptStatements(script);
    QString result;
    if (!statements.isEmpty()) {
        QSqlQuery query;
        query.setForwardOnly(true);
        LongWork work(this, tr("Выполнение скрипта"), statements.size());
        int sent = 0;
        result = executeScript(statements, [&](const QString &statement) {
            // Once cancelled, the rest is reported as not run, and no round repeats.
            if (!work.advance(sent++))
                return StatementRun{false, tr("не выполнено: прервано пользователем")};
            const bool succeeded = query.exec(statement);
            return StatementRun{succeeded, succeeded ? QString() : errorText(query.lastError())};
        });
    }
    msgBox->setText(result);
    msgBox->show();
}
