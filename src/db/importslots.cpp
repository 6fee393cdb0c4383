// "Выгрузить структуру из БД": drawing a database as a diagram.
#include "app/mainwindow.h"
#include "db/catalogdrawing.h"
#include "db/catalogreader.h"
#include "db/chenrecognition.h"
#include "dialogs/longwork.h"
#include "model/sheethistory.h"

#include "ui_mainwindow.h"

#include <QMessageBox>

void MainWindow::on_action_5_triggered()
{
    const Catalog catalog = readCatalog();
    const int tables = catalog.tables.size();
    const int foreignKeys = catalog.foreignKeys.size();
    CatalogDrawn drawn;
    bool cancelled = false;
    SheetHistory::recordWholeSheet(sheet(), tr("выгрузка структуры из БД"), [&] {
        LongWork work(this, tr("Выгрузка структуры из БД"), tables + foreignKeys);
        drawn = ui->action_ChenImport->isChecked() ? drawChenCatalog(*this, catalog, &work)
                                                   : drawCatalog(*this, catalog, &work);
        dbImported = true;
        cancelled = work.cancelled();
    });
    longStepDone();
    if (!cancelled)
        return;
    msgBox->setText(tr("Выгрузка структуры из БД прервана: перенесено таблиц %1 из "
                       "%2, внешних ключей %3 из %4.")
                        .arg(drawn.tables)
                        .arg(tables)
                        .arg(drawn.foreignKeys)
                        .arg(foreignKeys));
    msgBox->show();
}
