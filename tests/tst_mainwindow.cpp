#include "app/abouttext.h"
#include "app/installedfiles.h"
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "app/startup.h"
#include "dialogs/suzhparam.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/itemstyle.h"
#include "model/lines.h"
#include "model/paramatr.h"
#include "model/paramsuzh.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "model/textinbox.h"
#include "model/textinell.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

const QString separatorText = QStringLiteral("--");

// Entries of a menu as the user reads them; a separator reads "--".
QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? separatorText : action->text());
    return texts;
}

QGraphicsView *viewOf(MainWindow &window)
{
    return window.ui->graphicsView;
}

QList<QGraphicsItem *> entitiesOf(MainWindow &window)
{
    return itemsOfKind(window.scene, Kind::Entity);
}

// A scene point where `item` is the topmost visible item, as a press there
// finds it: the pixel nearest the item's centre whose scene point hits it.
QPointF pointOn(QGraphicsView *view, const QGraphicsItem *item)
{
    const QRectF bounds = item->sceneBoundingRect();
    UiDriver::viewportPoint(view, bounds.center());
    const QPoint centre = view->mapFromScene(bounds.center());
    const QSize size = view->mapFromScene(bounds).boundingRect().size();
    const int reach = qMax(size.width(), size.height());
    for (int ring = 0; ring <= reach; ++ring) {
        for (int dy = -ring; dy <= ring; ++dy) {
            for (int dx = -ring; dx <= ring; ++dx) {
                if (qMax(qAbs(dx), qAbs(dy)) != ring)
                    continue;
                const QPointF scenePos = view->mapToScene(centre + QPoint(dx, dy));
                if (view->scene()->itemAt(scenePos, QTransform()) == item)
                    return scenePos;
            }
        }
    }
    qFatal("no visible point of the item");
    return {};
}

// A visible point of the sheet where no item stands.
QPointF emptyPoint(QGraphicsView *view)
{
    const QRect area = view->viewport()->rect().adjusted(30, 30, -30, -30);
    for (int y = area.top(); y < area.bottom(); y += 10) {
        for (int x = area.left(); x < area.right(); x += 10) {
            const QPointF scenePos = view->mapToScene(QPoint(x, y));
            if (!view->scene()->itemAt(scenePos, QTransform()))
                return scenePos;
        }
    }
    qFatal("the sheet is full");
    return {};
}

// The context menu customMenuRequested opened: the one visible menu owned by
// the window itself (the form's menus belong to the menu bar).
QMenu *openContextMenu(MainWindow &window)
{
    QMenu *open = nullptr;
    for (QMenu *menu : window.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (menu->isVisible()) {
            if (open)
                return nullptr; // more than one open: none is "the" menu
            open = menu;
        }
    }
    return open;
}

// Opens the context menu at `scenePos`, reads its entries and closes it. A
// closed menu is released when the next one is requested.
QStringList contextMenuAt(MainWindow &window, const QPointF &scenePos)
{
    const QPointer<QMenu> previous = window.contextMenu;
    UiDriver::rightClick(viewOf(window), scenePos);
    if (previous)
        return {QStringLiteral("<previous menu not released>")};
    QPointer<QMenu> menu = openContextMenu(window);
    if (!menu)
        return {QStringLiteral("<no single open menu>")};
    const QStringList texts = entryTexts(menu);
    menu->close();
    UiDriver::releaseClosedWindows();
    return texts;
}

// The dialog the double-click opened, found through the entity it is bound to;
// null unless it is on screen.
suzhparam *openNameDialog(MainWindow &window, QGraphicsItem *entity)
{
    UiDriver::doubleClick(viewOf(window), UiDriver::freePointOf(entity));
    suzhparam *dialog = dynamic_cast<suzhnost *>(entity)->editor;
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

QLineEdit *nameEdit(suzhparam *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
}

QPushButton *confirmButton(suzhparam *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("pushButton"));
}

void renameByDialog(MainWindow &window, QGraphicsItem *entity, const QString &name)
{
    QVERIFY(DrawDriver::nameEntity(window, dynamic_cast<suzhnost *>(entity), name));
}

QGraphicsTextItem *nameTextOf(QGraphicsItem *entity)
{
    return qgraphicsitem_cast<QGraphicsTextItem *>(entityNameText(entity));
}

QGraphicsItem *childOfKind(QGraphicsItem *parent, const QString &kind)
{
    const QList<QGraphicsItem *> children = childrenOfKind(parent, kind);
    return children.value(0);
}

// An attribute standing on its own on the sheet, with its line, name text and
// delete handle (shown, as while hovered).
atribut *placeAttribute(QGraphicsScene *scene, const QPointF &pos)
{
    auto *attribute = new atribut();
    attribute->setPos(pos);
    auto *line = new lineS(attribute);
    setSlot(line, Slot::Kind, Kind::AttributeLine);
    line->setLine(100, 10, 170, 10); // out to the right, clear of the ellipse
    auto *text = new textinell(attribute);
    setSlot(text, Slot::Kind, Kind::AttributeText);
    text->setPos(-30, 0);
    text->setTextWidth(120);
    text->setHtml(QStringLiteral("<center>title</center>"));
    auto *handle = new paramatr(attribute);
    styleHandle(handle, Kind::DeleteAttributeHandle, QStringLiteral("D"), QPointF(20, -30));
    handle->setVisible(true);
    scene->addItem(attribute);
    return attribute;
}

// A relationship diamond with one line leading up, its degree and description.
svyaz *placeRelationship(QGraphicsScene *scene, const QPointF &pos)
{
    auto *diamond = new svyaz();
    setSlot(diamond, Slot::Kind, Kind::Relationship);
    diamond->setPos(pos);
    auto *line = new lineS(diamond);
    setSlot(line, Slot::Kind, Kind::RelationshipLine);
    line->setLine(60, 0, 60, -110);
    auto *degree = new textinbox(diamond);
    setSlot(degree, Slot::Kind, Kind::DegreeText);
    degree->setPos(0, -10);
    degree->setTextWidth(120);
    degree->setHtml(QStringLiteral("<center><font size=4><b>1:N</b></font></center>"));
    auto *description = new textinbox(diamond);
    setSlot(description, Slot::Kind, Kind::DescriptionText);
    description->setPos(0, 50);
    description->setTextWidth(120);
    description->setHtml(QStringLiteral("<center>заказывает</center>"));
    scene->addItem(diamond);
    return diamond;
}

// One entity (from the menu), one attribute and one relationship, apart.
struct Diagram
{
    QGraphicsItem *entity = nullptr;
    atribut *attribute = nullptr;
    svyaz *relationship = nullptr;
};

Diagram buildDiagram(MainWindow &window)
{
    Diagram diagram;
    window.ui->action->trigger();
    diagram.entity = entitiesOf(window).value(0);
    diagram.attribute = placeAttribute(window.scene, QPointF(0, 300));
    diagram.relationship = placeRelationship(window.scene, QPointF(250, 300));
    return diagram;
}

// The item of `diagram` that carries the kind tag; null for the empty sheet.
QGraphicsItem *itemOfKind(const Diagram &diagram, const QString &kind)
{
    if (kind.isEmpty())
        return nullptr;
    for (QGraphicsItem *top : {diagram.entity, static_cast<QGraphicsItem *>(diagram.attribute),
                               static_cast<QGraphicsItem *>(diagram.relationship)}) {
        if (isKind(top, kind))
            return top;
        if (QGraphicsItem *child = childOfKind(top, kind))
            return child;
    }
    return nullptr;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // The window at start.
    void startState();
    void menusInOrder();
    void toolBarInOrder();
    void exitClosesWindow();
    void iconFilesLoad_data();
    void iconFilesLoad();
    void iconsFromWorkingDirectory();
    void iconsWhereInstalled_data();
    void iconsWhereInstalled();
    void commandLine_data();
    void commandLine();
    void commandLineSaveAs();
    void missingIconsLeaveButtonsBlank();

    // Entities.
    void threeNewEntities();
    void entityChildrenInOrder();
    void newSheetRestartsNumbering();
    void newSheetOnEmptySheetChangesNothing();
    void newSheetAfterDeletionReusesFreeNumber();
    void commandsWithoutCurrentItemDoNothing();
    void hoverShowsAndHidesHandles();
    void handleKeepsItsOutlineWhenFirstShown();

    // Entity name dialog.
    void doubleClickOpensNameDialog();
    void closedNameDialogIsReleased();
    void nameCheck_data();
    void nameCheck();
    void nameWithSpecialCharacterStartsRefused();
    void renameWritesNameHtml_data();
    void renameWritesNameHtml();
    void closingNameDialogSendsNothing();

    // Presses on the sheet and the context menu.
    void pressDispatch_data();
    void pressDispatch();
    void pressWhereHiddenHandleLies();
    void pressUpdatesSelection_data();
    void pressUpdatesSelection();
    void contextMenu_data();
    void contextMenu();
    void sheetMenuAddsEntity();

    // Help.
    void aboutTwiceGivesTwoDialogs();
    void versionHistory();

    // Not a check: saves the picture of the window shown in the README when
    // VELTRIN_SCREENSHOT names a file.
    void screenshotForReadme();

private:
    std::unique_ptr<MainWindow> window;
};

void TestMainWindow::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestMainWindow::cleanup()
{
    UiDriver::closeTestWindow(window);
}

void TestMainWindow::startState()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("ВЕЛТРИН"));
    QCOMPARE(window->size(), QSize(904, 480));
    QVERIFY(!window->atrButton->isEnabled());
    QVERIFY(window->suzhButton->isEnabled());
    QVERIFY(!window->dbButton->isEnabled());
    QVERIFY(!window->ui->action_5->isEnabled());
    QVERIFY(!window->ui->action_MS_SQL_Server->isEnabled());
    QCOMPARE(window->connIndicator->styleSheet(), QStringLiteral("background-color:#ff0000"));
    QCOMPARE(window->statusLabel->text(),
             QStringLiteral("Подключение к базе данных не установлено"));
    QCOMPARE(window->dbButton->text(), QStringLiteral("Выбрать базу данных"));
    QCOMPARE(window->dbName, QStringLiteral("tempdb"));
    QCOMPARE(window->dbCombo->count(), 0);
    QVERIFY(window->scene->items().isEmpty());
    QCOMPARE(viewOf(*window)->scene(), window->scene);
    QVERIFY(!window->currentItem);
    QCOMPARE(window->suzhCount, 0);
    QCOMPARE(window->freeSuzhNumber, -1);
    QVERIFY(!window->suzhSelected && !window->atrSelected && !window->svyazSelected);
    QVERIFY(!window->pendingSqlEdit->isVisible() && !window->pendingSqlEdit->parent());
    QVERIFY(!window->msgBox->isVisible() && !window->msgBox->parent());
}

void TestMainWindow::menusInOrder()
{
    QStringList bar;
    for (const QAction *action : window->ui->menuBar->actions())
        bar << action->text();
    QCOMPARE(bar, QStringList({"Файл", "Правка", "Сущность", "Код", "Вид", "Справка"}));

    QCOMPARE(
        entryTexts(window->ui->menu),
        QStringList({"Новый лист", separatorText, "Операции с БД", "Сохранить", "Сохранить схему",
                     "Загрузить схему", "Открыть схему...", "Экспорт изображения...",
                     "Экспорт словаря данных...", "Печать...", "Выход"}));
    QCOMPARE(window->ui->menu->actions().at(2)->menu(), window->ui->menu_5);
    QCOMPARE(entryTexts(window->ui->menu_5),
             QStringList({"Соединиться с MS SQL Server", "Выгрузить структуру из БД",
                          "Распознавать связи M:N и слабые сущности", "Сравнить с базой данных...",
                          "Обновить диаграмму из БД", "Отключиться от MS SQL Server"}));
    QCOMPARE(entryTexts(window->ui->menu_Edit),
             QStringList({"Отменить", "Повторить", separatorText, "Копировать", "Вставить",
                          "Удалить", "Выделить всё"}));
    QCOMPARE(entryTexts(window->ui->menu_3), QStringList({"Добавить сущность"}));
    QCOMPARE(entryTexts(window->ui->menu_4), QStringList({"Сформировать код"}));
    QCOMPARE(entryTexts(window->ui->menu_2), QStringList({"О программе..."}));
    QCOMPARE(window->ui->menu->font().family(), QStringLiteral("Tahoma"));

    QStringList disabled;
    for (QAction *action : window->findChildren<QAction *>(QRegularExpression("^action"))) {
        if (!action->isEnabled())
            disabled << action->objectName();
    }
    disabled.sort();
    QCOMPARE(disabled, QStringList({"action_5", "action_CompareDb", "action_MS_SQL_Server",
                                    "action_Redo", "action_Undo", "action_UpdateFromDb"}));
}

void TestMainWindow::toolBarInOrder()
{
    QToolBar *bar = window->ui->mainToolBar;
    QCOMPARE(window->toolBarArea(bar), Qt::TopToolBarArea);
    QList<QWidget *> widgets;
    for (QAction *action : bar->actions())
        widgets << (action->isSeparator() ? nullptr : bar->widgetForAction(action));
    const QList<QWidget *> expected{
        window->statusLabel, nullptr,          window->connIndicator, nullptr,
        window->dbCombo,     nullptr,          window->dbButton,      nullptr,
        window->suzhButton,  window->atrButton};
    QCOMPARE(widgets, expected);
    QCOMPARE(window->suzhButton->toolTip(), QStringLiteral("Добавить сущность"));
    QCOMPARE(window->atrButton->toolTip(), QStringLiteral("Добавить атрибут"));
    QVERIFY(window->suzhButton->text().isEmpty());
    QVERIFY(window->atrButton->text().isEmpty());
}

void TestMainWindow::exitClosesWindow()
{
    window->ui->action_4->trigger();
    QVERIFY(!window->isVisible());
}

void TestMainWindow::iconFilesLoad_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("entity") << "suzh.ico";
    QTest::newRow("attribute") << "atr.ico";
}

void TestMainWindow::iconFilesLoad()
{
    QFETCH(QString, fileName);
    const QString path = QFINDTESTDATA("../resources/" + fileName);
    QVERIFY2(!path.isEmpty(), qPrintable(fileName));
    const QIcon icon(path);
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    const QImage image(path);
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);                   // transparent corner
    QCOMPARE(image.pixel(16, 16), qRgba(255, 255, 255, 255)); // white inside
}

void TestMainWindow::iconsFromWorkingDirectory()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString name : {QStringLiteral("suzh.ico"), QStringLiteral("atr.ico")})
        QVERIFY(QFile::copy(QFINDTESTDATA("../resources/" + name), folder.filePath(name)));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    MainWindow started;
    QDir::setCurrent(previous);
    QVERIFY(!started.suzhButton->icon().isNull());
    QVERIFY(!started.atrButton->icon().isNull());
}

void TestMainWindow::iconsWhereInstalled_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("found");
    QTest::newRow("installed") << QStringList{"share/veltrin/suzh.ico"} << "share/veltrin/suzh.ico";
    QTest::newRow("beside the executable first")
        << QStringList{"bin/suzh.ico", "share/veltrin/suzh.ico"} << "bin/suzh.ico";
    QTest::newRow("nowhere") << QStringList{"share/other/suzh.ico"} << "";
}

// An executable in <prefix>/bin finds them in <prefix>/share/veltrin.
void TestMainWindow::iconsWhereInstalled()
{
    QFETCH(QStringList, present);
    QFETCH(QString, found);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    for (const QString &path : present) {
        QDir(prefix.path()).mkpath(QFileInfo(path).path());
        QVERIFY(QFile::copy(QFINDTESTDATA("../resources/suzh.ico"), prefix.filePath(path)));
    }
    // Started from a folder without icons.
    QTemporaryDir elsewhere;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const QString path = iconFilePath(QStringLiteral("suzh.ico"), prefix.filePath("bin"));
    QDir::setCurrent(previous);
    QCOMPARE(path, found.isEmpty() ? QString() : prefix.filePath(found));
    if (!found.isEmpty())
        QVERIFY(!QIcon(path).isNull());
}

void TestMainWindow::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("entities");
    const QString northwind = QFINDTESTDATA("fixtures/northwind.ermdb");
    QTest::newRow("no file") << QStringList{"veltrin"} << -1 << 0;
    QTest::newRow("a diagram") << QStringList{"veltrin", northwind} << -1 << 14;
    QTest::newRow("a file that is not there")
        << QStringList{"veltrin", "/nonexistent/x.ermdb"} << -1 << 0;
    QTest::newRow("two files") << QStringList{"veltrin", northwind, northwind} << 2 << 0;
    QTest::newRow("unknown option") << QStringList{"veltrin", "--frobnicate"} << 2 << 0;
    QTest::newRow("save-as without a diagram")
        << QStringList{"veltrin", "--save-as", "/tmp/x.ermdb"} << 2 << 0;
}

// "veltrin FILE.ermdb", as the file manager starts it for a double-clicked diagram.
void TestMainWindow::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, entities);
    MainWindow window;
    QCOMPARE(carryOut(window, parseStartArguments(arguments)), exitCode);
    QCOMPARE(itemsOfKind(window.scene, Kind::Entity).size(), entities);
}

void TestMainWindow::commandLineSaveAs()
{
    QTemporaryDir folder;
    const QString source = QFINDTESTDATA("fixtures/northwind.ermdb");
    const QString target = folder.filePath(QStringLiteral("copy.ermdb"));
    MainWindow window;
    QCOMPARE(carryOut(window, parseStartArguments({"veltrin", "--save-as", target, source})), 0);
    QFile original(source), copy(target);
    QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), original.readAll());
    QVERIFY(!window.isVisible());

    MainWindow second;
    QCOMPARE(carryOut(second, parseStartArguments({"veltrin", "--save-as",
                                                   folder.filePath("none/x.ermdb"), source})),
             1);
}

void TestMainWindow::missingIconsLeaveButtonsBlank()
{
    const QDir besideExecutable(QCoreApplication::applicationDirPath());
    if (besideExecutable.exists(QStringLiteral("suzh.ico")))
        QSKIP("icons lie beside the test program");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    MainWindow started;
    started.show();
    QDir::setCurrent(previous);
    QVERIFY(started.suzhButton->icon().isNull());
    QVERIFY(started.atrButton->icon().isNull());
    QVERIFY(started.suzhButton->text().isEmpty());
    QVERIFY(UiDriver::visibleTopLevels<QMessageBox>().isEmpty());
}

void TestMainWindow::threeNewEntities()
{
    // The three ways to add one: menu, tool-bar button, context menu of the sheet.
    window->ui->action->trigger();
    QTest::mouseClick(window->suzhButton, Qt::LeftButton);
    UiDriver::rightClick(viewOf(*window), emptyPoint(viewOf(*window)));
    QMenu *menu = openContextMenu(*window);
    QVERIFY(menu);
    QCOMPARE(entryTexts(menu), QStringList({"Добавить сущность"}));
    menu->actions().first()->trigger();

    const QList<QGraphicsItem *> entities = entitiesOf(*window);
    QCOMPARE(entities.size(), 3);
    QCOMPARE(window->suzhCount, 3);
    for (int i = 0; i < 3; ++i) {
        QGraphicsItem *entity = entities.at(i);
        const int number = i + 1;
        QCOMPARE(slotInt(entity, EntitySlot::Number), number);
        QCOMPARE(entityName(entity), QStringLiteral("Сущность") + QString::number(number));
        QCOMPARE(entity->pos(), QPointF(i * 300, 100));
    }
    QCOMPARE(window->currentItem.get(), entities.last());

    auto *entity = dynamic_cast<suzhnost *>(entities.first());
    QVERIFY(entity);
    QCOMPARE(entity->rect(), QRectF(-30, -30, 120, 80));
    QCOMPARE(entity->pen(), outlinePen());
    QCOMPARE(entity->brush(), fillBrush());
    QVERIFY(entity->acceptHoverEvents());
    QCOMPARE(entity->flags(), QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable |
                                  QGraphicsItem::ItemSendsGeometryChanges);
}

// The name text first (no attributes yet), then the handles A, D, S.
void TestMainWindow::entityChildrenInOrder()
{
    window->ui->action->trigger();
    QGraphicsItem *entity = entitiesOf(*window).first();
    const QList<QGraphicsItem *> children = entity->childItems();
    QCOMPARE(children.size(), 4);

    auto *name = qgraphicsitem_cast<QGraphicsTextItem *>(children.at(0));
    QVERIFY(name && dynamic_cast<textinbox *>(name));
    QCOMPARE(kindOf(name), Kind::EntityText);
    QCOMPARE(entityNameText(entity), name);
    QCOMPARE(name->pos(), QPointF(-30, 0));
    QCOMPARE(name->textWidth(), 120.0);
    QCOMPARE(name->font().family(), QStringLiteral("Times"));
    QCOMPARE(name->font().pointSize(), 10);
    QCOMPARE(name->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);

    const QStringList kinds{Kind::AddAttributeHandle, Kind::DeleteEntityHandle,
                            Kind::RelationshipHandle};
    const QStringList labels{"A", "D", "S"};
    const QList<QPointF> places{{-25, -30}, {75, -30}, {25, -30}};
    for (int i = 0; i < 3; ++i) {
        auto *handle = dynamic_cast<paramsuzh *>(children.at(i + 1));
        QVERIFY(handle);
        QCOMPARE(kindOf(handle), kinds.at(i));
        QCOMPARE(handle->toPlainText(), labels.at(i));
        QCOMPARE(handle->pos(), places.at(i));
        QCOMPARE(handle->opacity(), 0.4);
        QCOMPARE(handle->flags(), QGraphicsItem::ItemIsSelectable);
        QVERIFY(!handle->isVisible());
    }
}

void TestMainWindow::newSheetRestartsNumbering()
{
    window->ui->action->trigger();
    window->ui->action->trigger();
    QGraphicsItem *second = entitiesOf(*window).last();
    UiDriver::click(viewOf(*window), UiDriver::freePointOf(second));
    QVERIFY(window->atrButton->isEnabled());
    window->pendingSqlEdit->setPlainText(QStringLiteral("DROP TABLE Сущность1"));
    window->lineCounter = 4;
    window->svyazCounter = 2;
    window->dbImported = true;
    window->dbImportPending = true;

    DrawDriver::newSheet(*window);

    QVERIFY(window->scene->items().isEmpty());
    QVERIFY(window->pendingSqlEdit->toPlainText().isEmpty());
    QCOMPARE(window->suzhCount, 0);
    QCOMPARE(window->lineCounter, 0);
    QCOMPARE(window->svyazCounter, 0);
    QVERIFY(!window->dbImported && !window->dbImportPending);
    QVERIFY(!window->currentItem); // the entity went with the sheet
    QVERIFY(!window->atrButton->isEnabled());

    window->ui->action->trigger();
    QGraphicsItem *entity = entitiesOf(*window).value(0);
    QVERIFY(entity);
    QCOMPARE(slotInt(entity, EntitySlot::Number), 1);
    QCOMPARE(entityName(entity), QStringLiteral("Сущность1"));
    QCOMPARE(entity->pos(), QPointF(0, 100));
}

void TestMainWindow::newSheetOnEmptySheetChangesNothing()
{
    DrawDriver::newSheet(*window);
    QVERIFY(window->scene->items().isEmpty());
    QCOMPARE(window->suzhCount, 0);
    QCOMPARE(window->freeSuzhNumber, -1);
    QVERIFY(!window->atrButton->isEnabled());
    QVERIFY(window->suzhButton->isEnabled());
    QVERIFY(window->isVisible());
}

// The number of an entity deleted before the sheet was cleared still names and
// places the next new one; its number restarts at 1.
void TestMainWindow::newSheetAfterDeletionReusesFreeNumber()
{
    window->freeSuzhNumber = 2;
    DrawDriver::newSheet(*window);
    window->ui->action->trigger();
    QGraphicsItem *entity = entitiesOf(*window).value(0);
    QCOMPARE(slotInt(entity, EntitySlot::Number), 1);
    QCOMPARE(entityName(entity), QStringLiteral("Сущность2"));
    QCOMPARE(entity->pos(), QPointF(300, 100));
    QCOMPARE(window->freeSuzhNumber, -1);
}

void TestMainWindow::commandsWithoutCurrentItemDoNothing()
{
    window->ui->action->trigger();
    UiDriver::click(viewOf(*window), UiDriver::freePointOf(entitiesOf(*window).first()));
    QVERIFY(window->suzhSelected);
    DrawDriver::newSheet(*window);
    QVERIFY(!window->currentItem);

    window->SetAtrBut_clicked();
    window->addAtr();
    QVERIFY(window->scene->items().isEmpty());
    QCOMPARE(UiDriver::visibleTopLevels<QWidget>(), QList<QWidget *>({window.get()}));

    // The flag of the last press outlived its entity; the menu must not offer
    // commands on it.
    QVERIFY(window->suzhSelected);
    window->customMenuRequested(QPoint(10, 10));
    QMenu *menu = openContextMenu(*window);
    QVERIFY(menu);
    QCOMPARE(entryTexts(menu), QStringList({"Добавить сущность"}));
}

void TestMainWindow::hoverShowsAndHidesHandles()
{
    window->ui->action->trigger();
    window->ui->action->trigger();
    QGraphicsItem *first = entitiesOf(*window).first();
    const QList<QGraphicsItem *> handles = childrenOfKind(first, Kind::AddAttributeHandle) +
                                           childrenOfKind(first, Kind::DeleteEntityHandle) +
                                           childrenOfKind(first, Kind::RelationshipHandle);
    QCOMPARE(handles.size(), 3);
    auto allVisible = [&handles](bool visible) {
        return std::all_of(handles.cbegin(), handles.cend(),
                           [visible](QGraphicsItem *h) { return h->isVisible() == visible; });
    };
    QVERIFY(allVisible(false));
    QCOMPARE(window->currentItem.get(), entitiesOf(*window).last());

    QGraphicsView *view = viewOf(*window);
    UiDriver::hover(view, UiDriver::freePointOf(first));
    QVERIFY(allVisible(true));
    QCOMPARE(window->currentItem.get(), first);
    QVERIFY(!window->atrButton->isEnabled()); // hovering changes no button
    QVERIFY(!window->suzhSelected);

    // Over its own handle the entity still counts as hovered.
    UiDriver::hover(view, pointOn(view, handles.first()));
    QVERIFY(allVisible(true));

    UiDriver::hover(view, emptyPoint(view));
    QVERIFY(allVisible(false));
}

// A handle's letter is laid out only when the handle first shows; before, it
// already covers the place and answers the letter it will show.
void TestMainWindow::handleKeepsItsOutlineWhenFirstShown()
{
    window->ui->action->trigger();
    QGraphicsItem *entity = entitiesOf(*window).first();
    const QStringList kinds{Kind::AddAttributeHandle, Kind::DeleteEntityHandle,
                            Kind::RelationshipHandle};
    QList<QRectF> waiting;
    for (const QString &kind : kinds) {
        auto *handle = dynamic_cast<paramsuzh *>(childOfKind(entity, kind));
        QVERIFY(handle && !handle->isVisible());
        waiting << handle->sceneBoundingRect();
        QVERIFY(!waiting.last().isEmpty());
    }

    UiDriver::hover(viewOf(*window), UiDriver::freePointOf(entity));
    const QStringList labels{"A", "D", "S"};
    for (int i = 0; i < kinds.size(); ++i) {
        auto *shown = qgraphicsitem_cast<QGraphicsTextItem *>(childOfKind(entity, kinds.at(i)));
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->sceneBoundingRect(), waiting.at(i));
        QCOMPARE(shown->shape().boundingRect(), shown->boundingRect());
        QCOMPARE(shown->toPlainText(), labels.at(i));
        QCOMPARE(shown->document()->toPlainText(), labels.at(i));
    }
}

void TestMainWindow::doubleClickOpensNameDialog()
{
    window->ui->action->trigger();
    window->ui->action->trigger();
    auto *entity = dynamic_cast<suzhnost *>(entitiesOf(*window).last());
    suzhparam *dialog = openNameDialog(*window, entity);
    QVERIFY(dialog);
    QCOMPARE(UiDriver::visibleTopLevels<suzhparam>(), QList<suzhparam *>({dialog}));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Редактор сущности"));
    QVERIFY(dialog->isModal());
    QCOMPARE(nameEdit(dialog)->text(), QStringLiteral("Сущность2"));
    QVERIFY(confirmButton(dialog)->isEnabled());
    QCOMPARE(confirmButton(dialog)->text(), QStringLiteral("Утвердить"));
    QVERIFY(!dialog->msgBox->isVisible());

    // A second double-click, on the name this time, gives a fresh dialog bound
    // to the same entity.
    UiDriver::doubleClick(viewOf(*window), pointOn(viewOf(*window), entityNameText(entity)));
    suzhparam *second = entity->editor;
    QVERIFY(second && second != dialog);
    QCOMPARE(UiDriver::visibleTopLevels<suzhparam>().size(), 2);
    QCOMPARE(nameEdit(second)->text(), QStringLiteral("Сущность2"));
}

void TestMainWindow::closedNameDialogIsReleased()
{
    window->ui->action->trigger();
    auto *entity = dynamic_cast<suzhnost *>(entitiesOf(*window).first());
    QPointer<suzhparam> dialog = openNameDialog(*window, entity);
    QVERIFY(dialog);
    dialog->close();
    UiDriver::releaseClosedWindows();
    QVERIFY(!dialog);
    QVERIFY(!entity->editor);
}

void TestMainWindow::nameCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("underscore") << "Order_1" << true;
    QTest::newRow("slash") << "Order/1" << true;
    QTest::newRow("backslash") << "Order\\1" << true;
    QTest::newRow("hyphen") << "Order-1" << true;
    QTest::newRow("blanks, digits, dot, Cyrillic") << "Заказ 2.0" << false;
}

// The button follows every change of the text: refused while a special
// character is in it, confirmable again once it is deleted.
void TestMainWindow::nameCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    window->ui->action->trigger();
    suzhparam *dialog = openNameDialog(*window, entitiesOf(*window).first());
    QVERIFY(dialog);
    UiDriver::typeInto(nameEdit(dialog), typed);

    QCOMPARE(confirmButton(dialog)->isEnabled(), !refused);
    QCOMPARE(dialog->msgBox->isVisible(), refused);
    if (!refused)
        return;
    QCOMPARE(dialog->msgBox->text(),
             QStringLiteral("В имени сущности не должно быть спецсимволов (_,/,\\,- и пр.)"));

    nameEdit(dialog)->setCursorPosition(typed.size() - 1); // after the special character
    QTest::keyClick(nameEdit(dialog), Qt::Key_Backspace);
    QCOMPARE(nameEdit(dialog)->text(), typed.left(typed.size() - 2) + typed.right(1));
    QVERIFY(confirmButton(dialog)->isEnabled());
}

void TestMainWindow::nameWithSpecialCharacterStartsRefused()
{
    // Imported tables may carry "_" in their names.
    window->setSuzh(new suzhnost(), QStringLiteral("order_lines"));
    suzhparam *dialog = openNameDialog(*window, entitiesOf(*window).first());
    QVERIFY(dialog);
    QCOMPARE(nameEdit(dialog)->text(), QStringLiteral("order_lines"));
    QVERIFY(!confirmButton(dialog)->isEnabled());
    QVERIFY(dialog->msgBox->isVisible());
}

void TestMainWindow::renameWritesNameHtml_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("bold");
    QTest::newRow("plain") << "Заказ"
                           << "Заказ" << false;
    QTest::newRow("markup characters are kept") << "<b>Заказ"
                                                << "<b>Заказ" << false;
    QTest::newRow("angle brackets") << "Цена<руб>"
                                    << "Цена<руб>" << false;
    QTest::newRow("entity reference") << "x&amp;y"
                                      << "x&amp;y" << false;
    QTest::newRow("quotes") << "\"Клиент\" 'ООО'"
                            << "\"Клиент\" 'ООО'" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
}

void TestMainWindow::renameWritesNameHtml()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, bold);
    window->ui->action->trigger();
    window->ui->action->trigger();
    QGraphicsItem *entity = entitiesOf(*window).first();
    QGraphicsItem *other = entitiesOf(*window).last();

    renameByDialog(*window, entity, typed);
    QVERIFY(UiDriver::visibleTopLevels<suzhparam>().isEmpty());

    QGraphicsTextItem *text = nameTextOf(entity);
    QCOMPARE(text->toPlainText(), shown);
    const QTextBlock block = text->document()->firstBlock();
    if (!shown.isEmpty()) { // an empty paragraph keeps no format
        QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(block.begin().fragment().charFormat().font().bold(), bold);
    }
    QCOMPARE(entityName(other), QStringLiteral("Сущность2"));
    QCOMPARE(entityNames(window->scene), QList<QString>({shown, QStringLiteral("Сущность2")}));

    // The dialog opened next starts from the new name.
    suzhparam *dialog = openNameDialog(*window, entity);
    QVERIFY(dialog);
    QCOMPARE(nameEdit(dialog)->text(), shown);
}

void TestMainWindow::closingNameDialogSendsNothing()
{
    window->ui->action->trigger();
    QGraphicsItem *entity = entitiesOf(*window).first();
    suzhparam *dialog = openNameDialog(*window, entity);
    QVERIFY(dialog);
    UiDriver::typeInto(nameEdit(dialog), QStringLiteral("Клиент"));
    dialog->close();
    QCOMPARE(entityName(entity), QStringLiteral("Сущность1"));
}

void TestMainWindow::pressDispatch_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("signal");
    const int left = Qt::LeftButton;
    const QString entityPress = QStringLiteral("sendPosSuzh");
    const QString otherPress = QStringLiteral("setFlagSuzhFalse");
    QTest::newRow("entity") << Kind::Entity << left << entityPress;
    QTest::newRow("entity, right button") << Kind::Entity << int(Qt::RightButton) << entityPress;
    QTest::newRow("relationship") << Kind::Relationship << left << entityPress;
    QTest::newRow("attribute") << Kind::Attribute << left << "sendPosAtr";
    QTest::newRow("add-attribute handle") << Kind::AddAttributeHandle << left << "sendAddAtr";
    QTest::newRow("delete-entity handle") << Kind::DeleteEntityHandle << left << "sendDelSuzhBis";
    QTest::newRow("relationship handle") << Kind::RelationshipHandle << left << "sendSvSuzhBis";
    QTest::newRow("delete-attribute handle")
        << Kind::DeleteAttributeHandle << left << "sendDelSuzhBis";
    QTest::newRow("entity name") << Kind::EntityText << left << otherPress;
    QTest::newRow("attribute name") << Kind::AttributeText << left << otherPress;
    QTest::newRow("degree") << Kind::DegreeText << left << otherPress;
    QTest::newRow("description") << Kind::DescriptionText << left << otherPress;
    QTest::newRow("attribute line") << Kind::AttributeLine << left << otherPress;
    QTest::newRow("relationship line") << Kind::RelationshipLine << left << otherPress;
    QTest::newRow("empty sheet") << QString() << left << otherPress;
}

// The scene's answer to a press, by the kind of the item under the pointer.
// The main window is unhooked, so that handle presses run no command here.
void TestMainWindow::pressDispatch()
{
    QFETCH(QString, kind);
    QFETCH(int, button);
    QFETCH(QString, signal);
    const Diagram diagram = buildDiagram(*window);
    QObject::disconnect(window->scene, nullptr, window.get(), nullptr);
    QGraphicsView *view = viewOf(*window);
    UiDriver::hover(view, UiDriver::freePointOf(diagram.entity)); // shows its handles

    QGraphicsItem *target = itemOfKind(diagram, kind);
    QVERIFY(kind.isEmpty() || target);
    const QPointF point = target ? pointOn(view, target) : emptyPoint(view);

    myscene *scene = window->scene;
    QSignalSpy posSuzh(scene, &myscene::sendPosSuzh);
    QSignalSpy posAtr(scene, &myscene::sendPosAtr);
    QSignalSpy flagSuzhFalse(scene, &myscene::setFlagSuzhFalse);
    QSignalSpy addAtr(scene, &myscene::sendAddAtr);
    QSignalSpy delSuzhBis(scene, &myscene::sendDelSuzhBis);
    QSignalSpy svSuzhBis(scene, &myscene::sendSvSuzhBis);
    const QMap<QString, QSignalSpy *> spies{{"sendPosSuzh", &posSuzh},
                                            {"sendPosAtr", &posAtr},
                                            {"setFlagSuzhFalse", &flagSuzhFalse},
                                            {"sendAddAtr", &addAtr},
                                            {"sendDelSuzhBis", &delSuzhBis},
                                            {"sendSvSuzhBis", &svSuzhBis}};

    UiDriver::click(view, point, Qt::MouseButton(button));

    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QVERIFY2(it.value()->count() == (it.key() == signal ? 1 : 0), qPrintable(it.key()));
    if (signal.startsWith("sendPos"))
        QCOMPARE(spies.value(signal)->first().first().value<QGraphicsItem *>(), target);
}

// Hidden handles take no press: the entity under them does.
void TestMainWindow::pressWhereHiddenHandleLies()
{
    window->ui->action->trigger();
    QGraphicsItem *entity = entitiesOf(*window).first();
    QGraphicsItem *handle = childOfKind(entity, Kind::AddAttributeHandle);
    QVERIFY(!handle->isVisible());
    QSignalSpy posSuzh(window->scene, &myscene::sendPosSuzh);
    QSignalSpy addAtr(window->scene, &myscene::sendAddAtr);
    UiDriver::press(viewOf(*window), UiDriver::centreOf(handle));
    QCOMPARE(posSuzh.count(), 1);
    QCOMPARE(posSuzh.first().first().value<QGraphicsItem *>(), entity);
    QCOMPARE(addAtr.count(), 0);
}

void TestMainWindow::pressUpdatesSelection_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("currentKind");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<bool>("suzhSelected");
    QTest::addColumn<bool>("atrSelected");
    // Before each click: no current item, both flags set, button enabled. The
    // release leaves the pointer hovering, so the entity under its name text
    // becomes current by hover, not by the press.
    const QString none;
    QTest::newRow("entity") << Kind::Entity << Kind::Entity << true << true << false;
    QTest::newRow("relationship") << Kind::Relationship << Kind::Relationship << true << true
                                  << false;
    QTest::newRow("attribute") << Kind::Attribute << Kind::Attribute << false << true << true;
    QTest::newRow("entity name") << Kind::EntityText << Kind::Entity << false << false << true;
    QTest::newRow("empty sheet") << none << none << false << false << true;
}

void TestMainWindow::pressUpdatesSelection()
{
    QFETCH(QString, kind);
    QFETCH(QString, currentKind);
    QFETCH(bool, buttonEnabled);
    QFETCH(bool, suzhSelected);
    QFETCH(bool, atrSelected);
    const Diagram diagram = buildDiagram(*window);
    QGraphicsView *view = viewOf(*window);
    QGraphicsItem *target = itemOfKind(diagram, kind);
    const QPointF point = target ? pointOn(view, target) : emptyPoint(view);
    window->currentItem = nullptr;
    window->suzhSelected = true;
    window->atrSelected = true;
    window->atrButton->setEnabled(true);

    UiDriver::click(view, point);

    QCOMPARE(window->currentItem.get(), itemOfKind(diagram, currentKind));
    QCOMPARE(window->atrButton->isEnabled(), buttonEnabled);
    QCOMPARE(window->suzhSelected, suzhSelected);
    QCOMPARE(window->atrSelected, atrSelected);
}

void TestMainWindow::contextMenu_data()
{
    QTest::addColumn<int>("entities");
    QTest::addColumn<bool>("relationshipMoved");
    QTest::addColumn<QString>("pressedFirst");
    QTest::addColumn<QString>("rightClicked");
    QTest::addColumn<QStringList>("entries");
    const QString none;
    const QStringList sheetMenu{"Добавить сущность"};
    QTest::newRow("entity, alone")
        << 1 << false << none << Kind::Entity << QStringList({"Добавить атрибут", "Удалить"});
    QTest::newRow("entity, two on the sheet")
        << 2 << false << none << Kind::Entity
        << QStringList({"Добавить атрибут", "Установить связь", "Удалить"});
    QTest::newRow("attribute") << 1 << false << none << Kind::Attribute
                               << QStringList({"Удалить атрибут"});
    // The press of the right click makes the diamond current, moved or not.
    const QStringList relationshipMenu{"Изменить связь...", "Удалить связь"};
    QTest::newRow("relationship, none moved")
        << 2 << false << none << Kind::Relationship << relationshipMenu;
    QTest::newRow("relationship, one moved")
        << 2 << true << none << Kind::Relationship << relationshipMenu;
    QTest::newRow("sheet") << 1 << true << none << QString() << sheetMenu;
    QTest::newRow("entity name") << 2 << false << Kind::Entity << Kind::EntityText << sheetMenu;
    QTest::newRow("sheet after an attribute")
        << 1 << false << Kind::Attribute << QString() << QStringList({"Удалить атрибут"});
}

void TestMainWindow::contextMenu()
{
    QFETCH(int, entities);
    QFETCH(bool, relationshipMoved);
    QFETCH(QString, pressedFirst);
    QFETCH(QString, rightClicked);
    QFETCH(QStringList, entries);
    const Diagram diagram = buildDiagram(*window);
    for (int i = 1; i < entities; ++i)
        window->ui->action->trigger();
    window->svyazSelected = relationshipMoved;
    QGraphicsView *view = viewOf(*window);
    if (!pressedFirst.isEmpty())
        UiDriver::click(view, pointOn(view, itemOfKind(diagram, pressedFirst)));
    QGraphicsItem *target = itemOfKind(diagram, rightClicked);
    const QPointF point = target ? pointOn(view, target) : emptyPoint(view);

    QCOMPARE(contextMenuAt(*window, point), entries);

    if (entries == QStringList({"Добавить сущность"}))
        QVERIFY(!window->atrSelected && !window->svyazSelected);
    if (rightClicked == Kind::EntityText) // a press on the name text is not one on the entity
        QVERIFY(!window->atrButton->isEnabled());
}

void TestMainWindow::sheetMenuAddsEntity()
{
    window->ui->action->trigger();
    UiDriver::rightClick(viewOf(*window), emptyPoint(viewOf(*window)));
    QMenu *menu = openContextMenu(*window);
    QVERIFY(menu);
    menu->actions().first()->trigger();
    const QList<QGraphicsItem *> entities = entitiesOf(*window);
    QCOMPARE(entities.size(), 2);
    QCOMPARE(entityName(entities.last()), QStringLiteral("Сущность2"));
    QCOMPARE(entities.last()->pos(), QPointF(300, 100));
}

void TestMainWindow::aboutTwiceGivesTwoDialogs()
{
    window->ui->action_3->trigger();
    window->ui->action_3->trigger();
    QList<QDialog *> dialogs;
    for (QDialog *dialog : UiDriver::visibleTopLevels<QDialog>()) {
        if (dialog->windowTitle() == QStringLiteral("О программе..."))
            dialogs << dialog;
    }
    QCOMPARE(dialogs.size(), 2);
    for (QDialog *dialog : dialogs) {
        QVERIFY(dialog->isModal());
        QVERIFY(!dialog->parent());
        auto *history = dialog->findChild<QTextEdit *>();
        QVERIFY(history && history->isEnabled());
        QVERIFY(history->toPlainText().startsWith(QStringLiteral("Версия 0.00000000017")));
    }
    QPointer<QDialog> first = dialogs.first();
    first->close();
    UiDriver::releaseClosedWindows();
    QVERIFY(!first);
    QVERIFY(dialogs.last()->isVisible());
}

void TestMainWindow::versionHistory()
{
    const QString html = versionHistoryHtml();
    QVERIFY(html.startsWith(QStringLiteral(
        "Версия 0.00000000017 (04-08-2016) <br>Исправлено: проверка установки связи после "
        "перехода с составного ключа на ключ по одному полю <br>")));
    const QRegularExpression entry(QStringLiteral("Версия 0\\.(\\d{11})[^<]*<br>[^<]+ <br>"));
    QList<int> versions;
    for (auto it = entry.globalMatch(html); it.hasNext();)
        versions << it.next().captured(1).toInt();
    QCOMPARE(versions.size(), 17);
    for (int i = 0; i < versions.size(); ++i)
        QCOMPARE(versions.at(i), 17 - i); // newest first, down to 0.00000000001
}

void TestMainWindow::screenshotForReadme()
{
    const QString path = qEnvironmentVariable("VELTRIN_SCREENSHOT");
    if (path.isEmpty())
        QSKIP("set VELTRIN_SCREENSHOT to a file name to save the window's picture");
    for (const QString &name : {"Клиент", "Заказ", "Товар"}) {
        window->ui->action->trigger();
        renameByDialog(*window, entitiesOf(*window).last(), name);
    }
    window->scene->clearSelection();
    QCoreApplication::processEvents(); // the view learns the scene's new extent
    viewOf(*window)->centerOn(window->scene->itemsBoundingRect().center());
    UiDriver::hover(viewOf(*window), UiDriver::freePointOf(entitiesOf(*window).at(1)));
    UiDriver::releaseClosedWindows();
    QCoreApplication::processEvents();
    QVERIFY(window->grab().save(path));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
