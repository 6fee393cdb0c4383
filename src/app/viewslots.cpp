// The "Вид" menu (layout, zoom, search), "Экспорт изображения...", "Печать..."
// and the positions kept beside schema files.
#include "app/datadictionary.h"
#include "app/exportprint.h"
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "app/zoomableview.h"
#include "dialogs/longwork.h"
#include "model/diagramlayout.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sheethistory.h"
#include "schema/layoutfile.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Where an export writes: the name set up in place of the dialog, else the
// dialog's answer; a name typed without suffix takes the chosen type's, the
// "*.png" of its filter.
QString exportFileName(const std::function<QString()> &givenName, const QString &title,
                       const QString &filters)
{
    if (givenName)
        return givenName();
    QString type;
    QString fileName = QFileDialog::getSaveFileName(nullptr, title, QString(), filters, &type);
    static const QRegularExpression pattern(QStringLiteral("\\(\\*(\\.\\w+)\\)"));
    const QRegularExpressionMatch suffix = pattern.match(type);
    if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty() && suffix.hasMatch())
        fileName += suffix.captured(1);
    return fileName;
}

void showProblem(QMessageBox *box, const QString &problem)
{
    if (problem.isEmpty())
        return;
    box->setText(problem);
    box->show();
}

// How long a note stays in the status bar.
constexpr int NoteMilliseconds = 10000;

// Exact name first, then a name that begins with the text, then any name
// that contains it; among equals the earliest in walk order.
QGraphicsItem *bestMatch(const QGraphicsScene *scene, const QString &text)
{
    QGraphicsItem *best = nullptr;
    int bestRank = 0;
    for (QGraphicsItem *entity : itemsOfKind(scene, Kind::Entity)) {
        const QString name = entityName(entity);
        int rank = 0;
        if (name.compare(text, Qt::CaseInsensitive) == 0)
            rank = 3;
        else if (name.startsWith(text, Qt::CaseInsensitive))
            rank = 2;
        else if (name.contains(text, Qt::CaseInsensitive))
            rank = 1;
        if (rank > bestRank) {
            best = entity;
            bestRank = rank;
        }
    }
    return best;
}

QDialog *newFindDialog(QWidget *parent, const QStringList &names)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(MainWindow::tr("Найти сущность"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(MainWindow::tr("Имя сущности (или его часть):"), dialog));
    auto *nameEdit = new QLineEdit(dialog);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    auto *completer = new QCompleter(names, nameEdit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    nameEdit->setCompleter(completer);
    layout->addWidget(nameEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}
} // namespace

void MainWindow::on_action_Arrange_triggered()
{
    bool arranged = false;
    SheetHistory::recordWholeSheet(scene, tr("упорядочение диаграммы"), [&] {
        LongWork work(this, tr("Упорядочение диаграммы"));
        arranged = arrangeDiagram(scene, &work);
    });
    longStepDone();
    if (!arranged) {
        statusBar()->showMessage(tr("Упорядочение отменено: диаграмма осталась как была"),
                                 NoteMilliseconds);
        return;
    }
    // The new layout rarely overlaps the part of the sheet the view showed
    // before: the whole arranged sheet is shown at once.
    ui->graphicsView->zoomToFit();
}

void MainWindow::on_action_ZoomIn_triggered()
{
    ui->graphicsView->zoomIn();
}

void MainWindow::on_action_ZoomOut_triggered()
{
    ui->graphicsView->zoomOut();
}

void MainWindow::on_action_ZoomFit_triggered()
{
    ui->graphicsView->zoomToFit();
}

void MainWindow::on_action_ZoomReset_triggered()
{
    ui->graphicsView->resetZoom();
}

void MainWindow::on_action_Find_triggered()
{
    delete findDialog;
    QStringList names = entityNames(scene);
    names.removeDuplicates();
    QDialog *dialog = newFindDialog(this, names);
    findDialog = dialog;
    auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    connect(dialog, &QDialog::accepted, this, [this, nameEdit] { findEntity(nameEdit->text()); });
    dialog->show();
}

bool MainWindow::findEntity(const QString &text)
{
    QGraphicsItem *entity = text.isEmpty() ? nullptr : bestMatch(scene, text);
    if (!entity) {
        statusBar()->showMessage(tr("Сущность «%1» не найдена").arg(text), NoteMilliseconds);
        return false;
    }
    scene->sceneRect(); // the view may scroll to items moved since the last repaint
    ui->graphicsView->centerOn(entity->sceneBoundingRect().center());
    scene->clearSelection();
    entity->setSelected(true);
    // As a press on it would: the next command applies to it.
    recivePosSuzh(entity);
    return true;
}

void MainWindow::on_action_ExportImage_triggered()
{
    const QString fileName =
        exportFileName(exportImageFileName, tr("Экспорт изображения"),
                       QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"));
    if (!fileName.isEmpty())
        showProblem(msgBox, exportDiagram(*scene, fileName));
}

void MainWindow::on_action_ExportDictionary_triggered()
{
    const QString fileName = exportFileName(exportDictionaryFileName, tr("Экспорт словаря данных"),
                                            tr("HTML (*.html);;Markdown (*.md)"));
    if (!fileName.isEmpty())
        showProblem(msgBox, exportDataDictionary(*scene, fileName));
}

void MainWindow::on_action_Print_triggered()
{
    delete printPreview;
    auto *preview = new QPrintPreviewDialog(this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    printPreview = preview;
    auto *tiled = new QAction(tr("По листам в натуральную величину"), preview);
    tiled->setObjectName(QStringLiteral("tiledPrint"));
    tiled->setCheckable(true);
    if (auto *bar = preview->findChild<QToolBar *>())
        bar->addAction(tiled);
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [this, tiled](QPrinter *printer) {
        printDiagram(*scene, printer, tiled->isChecked());
    });
    if (auto *pages = preview->findChild<QPrintPreviewWidget *>())
        connect(tiled, &QAction::toggled, pages, &QPrintPreviewWidget::updatePreview);
    preview->show();
}

// An older layout left beside the schema would put the next load's items in
// places they no longer had.
void MainWindow::saveLayoutBeside(const QString &schemaFileName)
{
    const QString fileName = layoutFileName(schemaFileName);
    if (writeLayoutFile(*scene, fileName))
        return;
    QFile::remove(fileName);
    statusBar()->showMessage(tr("Схема сохранена, расположение элементов — нет"), NoteMilliseconds);
}

// Recorded places are places on a sheet of its own: loaded beside other
// items, the diagram keeps the row the load gives it, clear of them.
void MainWindow::applyLayoutBeside(const QString &schemaFileName,
                                   const QList<QGraphicsItem *> &before)
{
    if (!before.isEmpty())
        return;
    if (applyLayoutFile(layoutFileName(schemaFileName), diagramItems(scene)) ==
        LayoutOutcome::Damaged)
        statusBar()->showMessage(tr("Файл расположения повреждён: элементы расставлены заново"),
                                 NoteMilliseconds);
}
