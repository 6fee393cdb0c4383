// "Сформировать код": the CREATE TABLE script of the diagram, shown in a new
// script window whose button runs it.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "ddl/ddlgenerator.h"
#include "ddl/scriptwindow.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

void MainWindow::on_action_2_triggered()
{
    const ScriptWindow window = createScriptWindow();
    connect(window.button, &QPushButton::clicked, this, &MainWindow::ReciveTextForDB);
    scriptWindow = window.window;
    scriptEdit = window.editor;

    const DdlScript script = DdlGenerator(scene, dbImportPending).generate();
    if (script.keyMissingInRelationship) {
        msgBox->setText(QStringLiteral("У вас отсутствует первичный ключ у сущности!"));
        msgBox->show();
    }
    keyMissing = !script.entitiesWithoutKey.isEmpty();
    if (keyMissing) {
        writeMissingKeyListing(window, script.entitiesWithoutKey);
        keyMissing = false;
    } else {
        writeStatements(window.editor, script.statements);
    }

    scriptText = window.editor->toPlainText();
    appendQueuedStatements(window.editor, scriptText, pendingSqlEdit->toPlainText());
    showScriptWindow(window);
}
