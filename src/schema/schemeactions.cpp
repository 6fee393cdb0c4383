// "Сохранить схему" and "Загрузить схему".
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "schema/schemareader.h"
#include "schema/schemawriter.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace {
const QString SchemaFilter = QStringLiteral("*.ermdb");
const QString StartDirectory = QStringLiteral("/");
} // namespace

void MainWindow::on_action_SaveScheme_triggered()
{
    const QString fileName =
        saveSchemeFileName
            ? saveSchemeFileName()
            : QFileDialog::getSaveFileName(nullptr, QString(), StartDirectory, SchemaFilter);
    if (fileName.isEmpty())
        return;
    if (!writeSchemaFile(*scene, fileName)) {
        msgBox->setText(QStringLiteral("Ошибка записи файла"));
        msgBox->show();
    }
}

// Whatever was read before a read error stays on the sheet.
void MainWindow::on_action_LoadScheme_triggered()
{
    const QString fileName =
        loadSchemeFileName
            ? loadSchemeFileName()
            : QFileDialog::getOpenFileName(nullptr, QString(), StartDirectory, SchemaFilter);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    readSchema(*this, bytes);
    if (readFailed) {
        msgBox->setText(QStringLiteral("Файл невозможно прочитать"));
        msgBox->show();
    }
}
