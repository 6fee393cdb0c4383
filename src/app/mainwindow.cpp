#include "app/mainwindow.h"

#include "app/abouttext.h"
#include "app/installedfiles.h"
#include "app/myscene.h"
#include "app/recovery.h"
#include "dialogs/atrparam.h"
#include "dialogs/login.h"
#include "dialogs/suzhparam.h"
#include "model/atribut.h"
#include "model/chen.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "model/textinell.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QUndoStack>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);

    scene = new myscene();
    ui->graphicsView->setScene(scene);
    // Every item sets the pen and brush it paints with and leaves no other
    // state behind, and nothing is drawn antialiased: saving the painter for
    // each of the thousands of lines crossing a large sheet, and widening every
    // exposed area for antialiasing, cost a drag more than drawing the lines.
    ui->graphicsView->setOptimizationFlags(QGraphicsView::DontSavePainterState |
                                           QGraphicsView::DontAdjustForAntialiasing);

    dbName = QStringLiteral("tempdb");

    connect(scene, &myscene::sendPosSuzh, this, &MainWindow::recivePosSuzh);
    connect(scene, &myscene::sendPosAtr, this, &MainWindow::recivePosAtr);
    connect(scene, &myscene::setFlagSuzhFalse, this, &MainWindow::reciveFlagSuzhFalse);
    connect(scene, &myscene::sendAddAtr, this, &MainWindow::addAtr);
    connect(scene, &myscene::sendDelSuzhBis, this, &MainWindow::delS);
    connect(scene, &myscene::sendSvSuzhBis, this, &MainWindow::addSvyaz);
    connect(scene, &myscene::sendHandleOwner, this, &MainWindow::reciveTekuzhSuzh);
    connect(scene, &myscene::sendEditSvyaz, this, &MainWindow::editSvyaz);

    ui->graphicsView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->graphicsView, &QWidget::customContextMenuRequested, this,
            &MainWindow::customMenuRequested);

    buildToolBar();
    setUpSelection();

    pendingSqlEdit = new QTextEdit();
    msgBox = new QMessageBox();

    setUpHistory();
    updateTitle();
}

MainWindow::~MainWindow()
{
    // Ending cleanly: no copy of the sheet is left to recover.
    undoStack->disconnect();
    delete recovery;
    // The steps go first, with the items only they still hold.
    undoStack->clear();
    delete history;
    delete undoStack;
    for (const QPointer<QWidget> &window : qAsConst(scriptWindows))
        delete window;
    delete statusLabel;
    delete connIndicator;
    delete suzhButton;
    delete atrButton;
    delete pendingSqlEdit;
    delete scene;
    delete ui;
    delete msgBox;
    // The connection form has no parent; it lives as long as the window it serves.
    delete loginForm;
}

void MainWindow::buildToolBar()
{
    statusLabel = new QLabel(tr("Подключение к базе данных не установлено"));
    connIndicator = new QLabel(QStringLiteral("        "));
    connIndicator->setStyleSheet(QStringLiteral("background-color:#ff0000"));

    dbCombo = new QComboBox();
    connect(dbCombo, &QComboBox::currentTextChanged, this,
            &MainWindow::changeDB_currentTextChanged);
    dbButton = new QPushButton(tr("Выбрать базу данных"));
    connect(dbButton, &QPushButton::clicked, this, &MainWindow::ButViborDataBase_on_clicked);
    dbButton->setEnabled(false);

    suzhButton = new QPushButton(ui->mainToolBar);
    suzhButton->setIcon(loadIcon(QStringLiteral("suzh.ico")));
    suzhButton->setToolTip(tr("Добавить сущность"));
    suzhButton->setEnabled(true);
    connect(suzhButton, &QPushButton::clicked, this, &MainWindow::SetSuzhBut_clicked);

    atrButton = new QPushButton(ui->mainToolBar);
    atrButton->setIcon(loadIcon(QStringLiteral("atr.ico")));
    atrButton->setToolTip(tr("Добавить атрибут"));
    atrButton->setEnabled(false);
    connect(atrButton, &QPushButton::clicked, this, &MainWindow::SetAtrBut_clicked);

    QToolBar *bar = ui->mainToolBar;
    bar->addWidget(statusLabel);
    bar->addSeparator();
    bar->addWidget(connIndicator);
    bar->addSeparator();
    bar->addWidget(dbCombo);
    bar->addSeparator();
    bar->addWidget(dbButton);
    bar->addSeparator();
    bar->addWidget(suzhButton);
    bar->addWidget(atrButton);
}

// A missing file leaves the button blank.
QIcon MainWindow::loadIcon(const QString &fileName) const
{
    const QString path = iconFilePath(fileName, QCoreApplication::applicationDirPath());
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QGraphicsScene *MainWindow::sheet() const
{
    return scene;
}

int MainWindow::entitiesNumbered() const
{
    return suzhCount;
}

void MainWindow::markImportPending()
{
    dbImportPending = true;
}

SheetCounters MainWindow::sheetCounters() const
{
    SheetCounters counters;
    counters.suzhCount = suzhCount;
    counters.lineCounter = lineCounter;
    counters.svyazCounter = svyazCounter;
    counters.freeSuzhNumber = freeSuzhNumber;
    counters.dbImportPending = dbImportPending;
    counters.dbImported = dbImported;
    counters.pendingSql = pendingSqlEdit->toPlainText();
    return counters;
}

void MainWindow::setSheetCounters(const SheetCounters &counters)
{
    suzhCount = counters.suzhCount;
    lineCounter = counters.lineCounter;
    svyazCounter = counters.svyazCounter;
    freeSuzhNumber = counters.freeSuzhNumber;
    dbImportPending = counters.dbImportPending;
    dbImported = counters.dbImported;
    if (pendingSqlEdit->toPlainText() != counters.pendingSql)
        pendingSqlEdit->setPlainText(counters.pendingSql);
}

namespace {
void closeEditorsIn(QGraphicsItem *item)
{
    if (auto *entity = dynamic_cast<suzhnost *>(item); entity && entity->editor)
        entity->editor->close();
    else if (auto *attribute = dynamic_cast<atribut *>(item); attribute && attribute->editor)
        attribute->editor->close();
    for (QGraphicsItem *child : item->childItems())
        closeEditorsIn(child);
}
} // namespace

// Looks drawn from slots: an entity's weakness, a diamond's degree and
// participation decide how its relationships are drawn.
void MainWindow::slotsRestored(QGraphicsItem *item)
{
    if (auto *attribute = dynamic_cast<atribut *>(item)) {
        const ColumnProperties properties = columnProperties(attribute);
        attribute->showProperties(properties.isComputed(), columnSigns(properties));
    } else if (auto *diamond = dynamic_cast<svyaz *>(item)) {
        diamond->refreshChenLook();
    } else if (isEntity(item)) {
        updateRelationshipsOf(item);
    }
}

// What is held of a tree leaving the sheet would otherwise outlive it there:
// the item stays alive for undo, so no guard would clear.
void MainWindow::itemsLeaving(QGraphicsItem *root)
{
    auto within = [root](const QGraphicsItem *item) {
        return item && (item == root || root->isAncestorOf(item));
    };
    if (within(currentItem)) {
        currentItem = nullptr;
        atrButton->setEnabled(false);
    }
    if (within(suzhA))
        suzhA = nullptr;
    if (within(suzhB))
        suzhB = nullptr;
    if (within(newAtr.data()))
        newAtr = nullptr;
    if (within(newAtrText.data()))
        newAtrText = nullptr;
    if (within(newSvyaz.data()))
        newSvyaz = nullptr;
    closeEditorsIn(root);
}

void MainWindow::on_action_4_triggered()
{
    close();
}

// A step like any other: undoing it brings the sheet back. The empty sheet it
// leaves has no file and nothing to save.
void MainWindow::on_action_6_triggered()
{
    if (!mayLeaveSheet())
        return;
    // The items only leave the sheet, unchanged: nothing of them needs capturing.
    SheetHistory::record(scene, tr("новый лист"), {}, [this] {
        for (QGraphicsItem *item : diagramItems(scene))
            SheetHistory::retire(item);
        // The current item went with the sheet; nothing is left to add an attribute to.
        atrButton->setEnabled(false);
        pendingSqlEdit->clear();
        suzhCount = 0;
        lineCounter = 0;
        svyazCounter = 0;
        dbImported = false;
        dbImportPending = false;
    });
    undoStack->setClean();
    schemeFile.clear();
    updateTitle();
}

void MainWindow::on_action_3_triggered()
{
    auto *about = new QDialog();
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowTitle(tr("О программе..."));
    about->setModal(true);
    auto *layout = new QVBoxLayout(about);
    auto *history = new QTextEdit(about);
    history->setEnabled(true);
    history->setHtml(versionHistoryHtml());
    layout->addWidget(history);
    about->show();
}

void MainWindow::recivePosSuzh(QGraphicsItem *suzhpos)
{
    currentItem = suzhpos;
    atrButton->setEnabled(true);
    suzhSelected = true;
    atrSelected = false;
}

void MainWindow::recivePosAtr(QGraphicsItem *atrpos)
{
    currentItem = atrpos;
    atrButton->setEnabled(false);
    atrSelected = true;
}

void MainWindow::reciveFlagSuzhFalse()
{
    suzhSelected = false;
    atrButton->setEnabled(false);
}

void MainWindow::reciveTekuzhSuzh(QGraphicsItem *item)
{
    currentItem = item;
}

void MainWindow::customMenuRequested(QPoint pos)
{
    // The previous menu goes only now: an entry may still be running (the
    // deletion question waits in its own event loop) when the menu closes.
    delete contextMenu;
    auto *menu = new QMenu(this);
    contextMenu = menu;
    auto addEntry = [this, menu](const QString &text, void (MainWindow::*slot)()) {
        connect(menu->addAction(text), &QAction::triggered, this, slot);
    };
    const QGraphicsItem *current = currentItem;
    if (suzhSelected && isEntity(current)) {
        addEntry(tr("Добавить атрибут"), &MainWindow::addAtr);
        if (suzhCount > 1)
            addEntry(tr("Установить связь"), &MainWindow::addSvyaz);
        addEntry(tr("Удалить"), &MainWindow::delS);
    } else if (atrSelected && isAttribute(current)) {
        addEntry(tr("Удалить атрибут"), &MainWindow::delS);
    } else if ((suzhSelected || svyazSelected) && isRelationship(current)) {
        // A press on the diamond made it current, moved or not.
        addEntry(tr("Изменить связь..."), &MainWindow::editCurrentSvyaz);
        if (isManyToMany(current))
            addEntry(tr("Добавить атрибут"), &MainWindow::addAtr);
        addEntry(tr("Удалить связь"), &MainWindow::delS);
    } else {
        atrSelected = false;
        svyazSelected = false;
        addEntry(tr("Добавить сущность"), &MainWindow::addSuzh);
    }
    menu->popup(ui->graphicsView->viewport()->mapToGlobal(pos));
}
