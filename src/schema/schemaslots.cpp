// "Сохранить схему" and "Загрузить схему".
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/longwork.h"
#include "model/scenewalk.h"
#include "schema/schemareader.h"
#include "schema/schemawriter.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUndoStack>

namespace {
using FileDialog = QString (*)(QWidget *, const QString &, const QString &, const QString &,
                               QString *, QFileDialog::Options);

// A name set up in place of the dialog answers first; otherwise the standard
// dialog asks. The name is used as returned: no extension is added.
QString askFileName(const std::function<QString()> &givenName, FileDialog dialog)
{
    if (givenName)
        return givenName();
    return dialog(nullptr, QString(), QStringLiteral("/"), QStringLiteral("*.ermdb"), nullptr,
                  QFileDialog::Options());
}
} // namespace

void MainWindow::on_action_SaveScheme_triggered()
{
    const QString fileName = askFileName(saveSchemeFileName, &QFileDialog::getSaveFileName);
    if (!fileName.isEmpty())
        saveSchemeFile(fileName);
}

void MainWindow::on_action_LoadScheme_triggered()
{
    const QString fileName = askFileName(loadSchemeFileName, &QFileDialog::getOpenFileName);
    if (!fileName.isEmpty())
        loadSchemeFile(fileName);
}

// Whatever was read before a read error stays on the sheet. Read whole into an
// empty sheet, the file becomes the sheet's own: nothing is changed yet.
bool MainWindow::loadSchemeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    const QList<QGraphicsItem *> before = diagramItems(scene);
    SchemaRead read;
    SheetHistory::recordWholeSheet(
        scene, tr("загрузка схемы «%1»").arg(QFileInfo(fileName).fileName()), [&] {
            LongWork work(this, tr("Загрузка схемы"));
            read = readSchema(*this, bytes, &work);
            applyLayoutBeside(fileName, before);
        });
    const bool opened = before.isEmpty() && !read.cancelled && !readFailed;
    longStepDone();
    if (opened) {
        schemeFile = fileName;
        undoStack->setClean();
        updateTitle();
    }
    if (read.cancelled) {
        msgBox->setText(tr("Загрузка схемы прервана: прочитано сущностей %1 из %2, "
                           "связей %3 из %4.")
                            .arg(read.entities)
                            .arg(read.entitiesInFile)
                            .arg(read.relationships)
                            .arg(read.relationshipsInFile));
        msgBox->show();
    } else if (readFailed) {
        msgBox->setText(tr("Файл невозможно прочитать"));
        msgBox->show();
    }
    return !read.cancelled && !readFailed;
}
