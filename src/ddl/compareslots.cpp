// "Сравнить с базой данных...": the differences between the sheet and the
// connected database, and the script of changes that brings the database to
// the sheet.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "db/catalogdrawing.h"
#include "db/catalogreader.h"
#include "db/comparedialog.h"
#include "db/sheetcatalog.h"
#include "ddl/alterscript.h"
#include "ddl/scriptwindow.h"
#include "model/sqlnames.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextEdit>

namespace {
// Whether the column holds a NULL; the names come from the catalog and go
// bracketed, so no value is built into the statement. A column that cannot
// be asked counts as holding some.
bool holdsNulls(const CatalogTable &table, const CatalogColumn &column)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    const std::optional<Rows> rows = runStatement(
        query, QStringLiteral("SELECT TOP 1 1 FROM ") +
                   bracketedTableName(catalogEntityName(table)) + QStringLiteral(" WHERE ") +
                   bracketedName(column.name) + QStringLiteral(" IS NULL"));
    return !rows || !rows->isEmpty();
}
} // namespace

void MainWindow::on_action_CompareDb_triggered()
{
    if (compareDialog)
        compareDialog->close();
    const Catalog database = readCatalog();
    if (!database.complete) {
        msgBox->setText(catalogUnreadMessage());
        msgBox->show();
        return;
    }
    SchemaComparison comparison = compareSchemas(database, sheetCatalog(scene));
    weighNotNull(comparison, holdsNulls);
    compareDialog = new CompareDialog(comparison, this);
    connect(compareDialog, &CompareDialog::scriptRequested, this, &MainWindow::openChangeScript);
    compareDialog->show();
}

// The window's text is what runs, so that a change the user made to it (a
// statement uncommented, one taken out) is run as it reads.
void MainWindow::openChangeScript()
{
    if (!compareDialog)
        return;
    const ScriptWindow window = createScriptWindow();
    window.button->setText(tr("Выполнить скрипт изменений"));
    writeStatements(window.editor,
                    alterScript(compareDialog->comparison(), compareDialog->chosen()));
    const QPointer<QTextEdit> editor = window.editor;
    connect(window.button, &QPushButton::clicked, this, [this, editor] {
        if (editor)
            runScript(editor->toPlainText(), true);
    });
    scriptWindow = window.window;
    scriptEdit = window.editor;
    showScriptWindow(window);
}
