// The sheet as a document: its undo history and the "Правка" entries that walk
// it, the file it was saved to or opened from, the window title, the question
// before unsaved changes are left, "Сохранить" and "Открыть схему...".
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "app/recovery.h"
#include "model/scenewalk.h"
#include "schema/schemawriter.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QUndoStack>

void MainWindow::setUpHistory()
{
    undoStack = new QUndoStack();
    history = new SheetHistory(scene, this, undoStack);
    ui->action_Redo->setShortcuts(
        {QKeySequence(Qt::CTRL + Qt::Key_Y), QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z)});
    connect(undoStack, &QUndoStack::indexChanged, this, &MainWindow::updateUndoActions);
    connect(undoStack, &QUndoStack::cleanChanged, this, &MainWindow::updateTitle);
    recovery = new RecoveryCopy(this);
    connect(undoStack, &QUndoStack::cleanChanged, recovery, [this](bool clean) {
        if (clean)
            recovery->remove();
    });
    updateUndoActions();
}

void MainWindow::updateUndoActions()
{
    const QString undoStep = undoStack->canUndo() ? undoStack->undoText() : QString();
    const QString redoStep = undoStack->canRedo() ? undoStack->redoText() : QString();
    ui->action_Undo->setText(undoStep.isEmpty() ? tr("Отменить") : tr("Отменить: ") + undoStep);
    ui->action_Redo->setText(redoStep.isEmpty() ? tr("Повторить") : tr("Повторить: ") + redoStep);
    ui->action_Undo->setEnabled(undoStack->canUndo());
    ui->action_Redo->setEnabled(undoStack->canRedo());
}

void MainWindow::updateTitle()
{
    QString title = tr("ВЕЛТРИН");
    if (!schemeFile.isEmpty())
        title += QStringLiteral(" — ") + QFileInfo(schemeFile).fileName();
    if (!undoStack->isClean())
        title += QLatin1Char('*');
    setWindowTitle(title);
}

// A drag still under way ends as a step of its own first.
void MainWindow::on_action_Undo_triggered()
{
    history->finish();
    if (!history->isOpen())
        undoStack->undo();
}

void MainWindow::on_action_Redo_triggered()
{
    history->finish();
    if (!history->isOpen())
        undoStack->redo();
}

bool MainWindow::mayLeaveSheet()
{
    if (undoStack->isClean())
        return true;
    QMessageBox box(QMessageBox::Question, tr("ВЕЛТРИН"), tr("Сохранить изменения в схеме?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.button(QMessageBox::Save)->setText(tr("Сохранить"));
    box.button(QMessageBox::Discard)->setText(tr("Не сохранять"));
    box.button(QMessageBox::Cancel)->setText(tr("Отмена"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        on_action_Save_triggered();
        return undoStack->isClean();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool MainWindow::saveSchemeFile(const QString &fileName)
{
    if (!writeSchemaFile(*scene, fileName)) {
        msgBox->setText(tr("Ошибка записи файла"));
        msgBox->show();
        return false;
    }
    saveLayoutBeside(fileName);
    schemeFile = fileName;
    undoStack->setClean();
    updateTitle();
    return true;
}

void MainWindow::on_action_Save_triggered()
{
    if (schemeFile.isEmpty())
        on_action_SaveScheme_triggered();
    else
        saveSchemeFile(schemeFile);
}

// A new document: the sheet, its history and its file go, and the chosen file
// is loaded into the empty sheet.
void MainWindow::on_action_Open_triggered()
{
    if (!mayLeaveSheet())
        return;
    const QString fileName =
        openSchemeFileName
            ? openSchemeFileName()
            : QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.ermdb"));
    if (fileName.isEmpty())
        return;
    clearSheet();
    // An opened file starts a history of its own; a load that stopped short
    // stays a change to be undone or saved.
    if (loadSchemeFile(fileName)) {
        undoStack->clear();
        updateTitle();
    }
}

void MainWindow::longStepDone()
{
    recovery->update();
}

void MainWindow::clearSheet()
{
    undoStack->clear();
    for (QGraphicsItem *item : diagramItems(scene)) {
        itemsLeaving(item);
        delete item;
    }
    atrButton->setEnabled(false);
    setSheetCounters(SheetCounters());
    schemeFile.clear();
    undoStack->setClean();
    updateTitle();
}

// Closing the window ends its script windows too: none runs SQL after it.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!mayLeaveSheet()) {
        event->ignore();
        return;
    }
    for (const QPointer<QWidget> &window : qAsConst(scriptWindows)) {
        if (window)
            window->close();
    }
    QMainWindow::closeEvent(event);
}
