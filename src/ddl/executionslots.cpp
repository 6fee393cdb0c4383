// Running the script on the connected database.
#include "app/mainwindow.h"
#include "ddl/scriptexecution.h"

#include <QMessageBox>
#include <QSqlQuery>

void MainWindow::ReciveTextForDB()
{
    const QStringList statements = scriptStatements(scriptText);
    QString result;
    if (!statements.isEmpty()) {
        QSqlQuery query;
        query.setForwardOnly(true);
        result = executeScript(
            statements, [&query](const QString &statement) { return query.exec(statement); });
    }
    msgBox->setText(result);
    msgBox->show();
}
