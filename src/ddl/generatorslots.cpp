// "Сформировать код": the CREATE TABLE script of the diagram, shown in a new
// script window whose button runs it.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "ddl/ddlgenerator.h"
#include "ddl/scriptcheck.h"
#include "ddl/scriptfile.h"
#include "ddl/scriptwindow.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace {
// The missing-key message, followed by the relationships the script leaves out.
QString leftOutMessage(const DdlScript &script)
{
    QStringList lines;
    if (script.keyMissingInRelationship) {
        // Named once each, so that "Найти сущность" finds them.
        QStringList names;
        for (const QString &name : script.entitiesWithoutKey) {
            if (!names.contains(name))
                names.append(name);
        }
        QString line = QCoreApplication::translate("MainWindow",
                                                   "У вас отсутствует первичный ключ у сущности!");
        if (!names.isEmpty())
            line += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
        lines.append(line);
    }
    return (lines + script.leftOut).join(QLatin1Char('\n'));
}

void reportLeftOut(QMessageBox *box, const DdlScript &script)
{
    if (!script.keyMissingInRelationship && script.leftOut.isEmpty())
        return;
    box->setText(leftOutMessage(script));
    box->show();
}
} // namespace

void MainWindow::on_action_2_triggered()
{
    // A script the server would refuse is not made.
    const QStringList obstacles = scriptObstacles(scene);
    if (!obstacles.isEmpty()) {
        msgBox->setText(scriptObstaclesMessage(obstacles));
        msgBox->show();
        return;
    }
    const ScriptWindow window = createScriptWindow();
    // Each window runs the text it shows, as the user left it.
    const QPointer<QTextEdit> editor = window.editor;
    connect(window.button, &QPushButton::clicked, this, [this, editor] {
        if (editor)
            runScript(editor->toPlainText());
    });
    connect(window.saveButton, &QPushButton::clicked, this, [this, editor] {
        if (editor)
            saveShownScript(editor->toPlainText(), editor->window());
    });
    scriptWindow = window.window;
    scriptWindows.append(window.window);
    scriptEdit = window.editor;

    const DdlScript script = DdlGenerator(scene, dbImportPending).generate();
    reportLeftOut(msgBox, script);
    const QStringList remarks = scriptComments(script.leftOut);
    keyMissing = !script.entitiesWithoutKey.isEmpty();
    if (keyMissing) {
        writeMissingKeyListing(window, script.entitiesWithoutKey + remarks);
        keyMissing = false;
    } else {
        writeStatements(window.editor, script.statements + remarks);
    }

    scriptText = window.editor->toPlainText();
    appendQueuedStatements(window.editor, scriptText, pendingSqlEdit->toPlainText());
    showScriptWindow(window);
}

// What the window shows is saved, edits included: the file is the user's script.
// A name typed without suffix gets ".sql".
void MainWindow::saveShownScript(const QString &shownScript, QWidget *dialogParent)
{
    QString fileName;
    if (saveScriptFileName) {
        fileName = saveScriptFileName();
    } else {
        fileName = QFileDialog::getSaveFileName(dialogParent, tr("Сохранить скрипт"), QString(),
                                                tr("Скрипт SQL (*.sql)"));
        if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
            fileName += QStringLiteral(".sql");
    }
    if (fileName.isEmpty())
        return;
    if (!writeScriptFile(fileName, shownScript)) {
        msgBox->setText(tr("Ошибка записи файла"));
        msgBox->show();
    }
}
