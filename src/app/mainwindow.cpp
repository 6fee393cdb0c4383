#include "app/mainwindow.h"

#include "app/abouttext.h"
#include "app/installedfiles.h"
#include "app/myscene.h"
#include "dialogs/login.h"
#include "model/chen.h"
#include "model/itemdata.h"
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

    setWindowTitle(tr("ВЕЛТРИН"));
}

MainWindow::~MainWindow()
{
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

void MainWindow::on_action_4_triggered()
{
    close();
}

void MainWindow::on_action_6_triggered()
{
    scene->clear();
    // The current item went with the sheet; nothing is left to add an attribute to.
    atrButton->setEnabled(false);
    pendingSqlEdit->clear();
    suzhCount = 0;
    lineCounter = 0;
    svyazCounter = 0;
    dbImported = false;
    dbImportPending = false;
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
