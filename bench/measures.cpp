#include "measures.h"

#include "benchenv.h"
#include "diagramshape.h"
#include "standin.h"
#include "uidriver.h"

#include "app/mainwindow.h"
#include "app/myscene.h"
#include "app/recovery.h"
#include "db/catalogreader.h"
#include "db/comparedialog.h"
#include "db/queryrows.h"
#include "ddl/alterscript.h"
#include "ddl/scriptexecution.h"
#include "model/itemdata.h"
#include "model/itemref.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "schema/schemawriter.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHash>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWidget>
#include <cstdio>

#include <malloc.h>
#include <sys/resource.h>

#include <memory>
#include <optional>

namespace {

constexpr int DragMoves = 100;
constexpr int HubRelationships = 20;
constexpr int DeletedEntities = 20;

struct PaintCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

Sample failed(const QString &problem)
{
    Sample sample;
    sample.problem = problem;
    return sample;
}

int relationshipCount(int tables)
{
    return DiagramShape::relationships(tables).size();
}

QString checkDiagram(const MainWindow &window, int tables)
{
    if (window.suzhCount != tables)
        return QStringLiteral("%1 entities instead of %2").arg(window.suzhCount).arg(tables);
    if (window.svyazCounter != relationshipCount(tables))
        return QStringLiteral("%1 relationships instead of %2")
            .arg(window.svyazCounter)
            .arg(relationshipCount(tables));
    return QString();
}

// A diagram built, and the event loop caught up with it as it does after any
// command, before the user can act on it.
void buildSettled(MainWindow &window, int tables)
{
    DiagramShape::build(window, tables);
    QApplication::processEvents();
}

// A command on a new window, timed as its user waits for it: the window's event
// loop has run before the user picks the command, and the command is over once
// the events it leaves are handled (the scene taking in the items it added).
double commandMs(const std::function<void()> &command)
{
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    command();
    QApplication::processEvents();
    return elapsedMs(timer);
}

// --- building, files, generation -------------------------------------------------

Sample build(int tables)
{
    MainWindow window;
    QElapsedTimer timer;
    timer.start();
    DiagramShape::build(window, tables);
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    sample.problem = checkDiagram(window, tables);
    // Untimed, as the editor's event loop always does before a window can
    // close: the scene polishes its new items. An item still waiting for it
    // is looked up in the list of every such item as it goes, so a sheet torn
    // down unpolished takes minutes at 30 000 tables.
    QApplication::processEvents();
    return sample;
}

Sample generate(int tables)
{
    MainWindow &window = BenchEnv::instance().diagram(tables);
    QElapsedTimer timer;
    timer.start();
    window.on_action_2_triggered();
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    // One CREATE TABLE per table and one description of its datetime column.
    const int statements = window.scriptText.count(QLatin1Char(';'));
    if (statements != 2 * tables)
        sample.problem =
            QStringLiteral("%1 statements instead of %2").arg(statements).arg(2 * tables);
    delete window.scriptWindow.data();
    return sample;
}

Sample save(int tables)
{
    MainWindow &window = BenchEnv::instance().diagram(tables);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("saved.ermdb"));
    window.saveSchemeFileName = [fileName] { return fileName; };
    QElapsedTimer timer;
    timer.start();
    window.on_action_SaveScheme_triggered();
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    window.saveSchemeFileName = nullptr;
    if (QFileInfo(fileName).size() == 0)
        sample.problem = QStringLiteral("nothing written");
    return sample;
}

Sample load(int tables)
{
    const QString fileName = BenchEnv::instance().schemaFile(tables);
    if (fileName.isEmpty())
        return failed(QStringLiteral("no schema file"));
    MainWindow window;
    window.loadSchemeFileName = [fileName] { return fileName; };
    Sample sample;
    sample.milliseconds = commandMs([&window] { window.on_action_LoadScheme_triggered(); });
    sample.problem = checkDiagram(window, tables);
    return sample;
}

// A fresh process, as a user starts the editor to open a large diagram: start,
// the window shown, «Загрузить схему», the sheet painted once, the window
// closed and the process ended, timed from outside as a whole.
Sample coldLoad(int tables)
{
    const QString fileName = BenchEnv::instance().schemaFile(tables);
    if (fileName.isEmpty())
        return failed(QStringLiteral("no schema file"));
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--cold-load=") + fileName});
    child.waitForFinished(-1);
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        sample.problem = QStringLiteral("the process failed: ") +
                         (out.trimmed().isEmpty() ? child.errorString() : out.trimmed());
    else if (!out.contains(QStringLiteral("ENTITIES %1").arg(tables)))
        sample.problem = QStringLiteral("the file did not load: ") + out.trimmed();
    return sample;
}

// The window closed on a full sheet: the window and all its items go.
Sample closeWindow(int tables)
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    buildSettled(*window, tables);
    // As after a save: the window closes without asking.
    window->undoStack->setClean();
    QElapsedTimer timer;
    timer.start();
    window->close();
    window.reset();
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    return sample;
}

// --- database ----------------------------------------------------------------------

Sample import(int tables)
{
    BenchEnv &env = BenchEnv::instance();
    const QString database = env.seededDatabase(tables);
    if (!env.connectTo(database))
        return failed(QStringLiteral("no connection to ") + database);
    MainWindow window;
    const int requestsBefore = env.requests();
    Sample sample;
    sample.milliseconds = commandMs([&window] { window.on_action_5_triggered(); });
    sample.roundTripsPerTable = double(env.requests() - requestsBefore) / tables;
    sample.problem = checkDiagram(window, tables);
    return sample;
}

// The same with "Распознавать связи M:N и слабые сущности" ticked: the
// recognition's own cost, on a database that has neither.
Sample importRecognising(int tables)
{
    BenchEnv &env = BenchEnv::instance();
    const QString database = env.seededDatabase(tables);
    if (!env.connectTo(database))
        return failed(QStringLiteral("no connection to ") + database);
    MainWindow window;
    window.ui->action_ChenImport->setChecked(true);
    Sample sample;
    sample.milliseconds = commandMs([&window] { window.on_action_5_triggered(); });
    sample.problem = checkDiagram(window, tables);
    return sample;
}

// The seeded database imported, then one table in a hundred given a column
// more on the sheet: what "Сравнить с базой данных..." finds.
struct ChangedSheet
{
    std::unique_ptr<MainWindow> window;
    int changed = 0;
};

ChangedSheet importedAndChanged(int tables)
{
    ChangedSheet sheet;
    BenchEnv &env = BenchEnv::instance();
    if (!env.connectTo(env.seededDatabase(tables)))
        return sheet;
    sheet.window = std::make_unique<MainWindow>();
    sheet.window->on_action_5_triggered();
    const QList<QGraphicsItem *> entities = itemsOfKind(sheet.window->scene, Kind::Entity);
    for (int i = 0; i < entities.size(); i += 100) {
        sheet.window->createAttribute(entities.at(i), QStringLiteral("added_column"),
                                      KeyMarker::NoKey, QStringLiteral("int"), QString());
        ++sheet.changed;
    }
    return sheet;
}

QString differencesProblem(const MainWindow &window, int changed)
{
    if (!window.compareDialog)
        return QStringLiteral("no comparison shown");
    const int found = window.compareDialog->comparison().differences.size();
    return found == changed
               ? QString()
               : QStringLiteral("%1 differences instead of %2").arg(found).arg(changed);
}

// The whole command: the catalog read, the sheet read, compared, the dialog filled.
Sample compareWithDatabase(int tables)
{
    ChangedSheet sheet = importedAndChanged(tables);
    if (!sheet.window)
        return failed(QStringLiteral("no connection"));
    Sample sample;
    sample.milliseconds = commandMs([&sheet] { sheet.window->on_action_CompareDb_triggered(); });
    sample.problem = differencesProblem(*sheet.window, sheet.changed);
    return sample;
}

// The change script of every difference of that comparison.
Sample changeScript(int tables)
{
    ChangedSheet sheet = importedAndChanged(tables);
    if (!sheet.window)
        return failed(QStringLiteral("no connection"));
    sheet.window->on_action_CompareDb_triggered();
    Sample sample;
    sample.problem = differencesProblem(*sheet.window, sheet.changed);
    if (!sample.problem.isEmpty())
        return sample;
    const CompareDialog &dialog = *sheet.window->compareDialog;
    QElapsedTimer timer;
    timer.start();
    const QStringList script = alterScript(dialog.comparison(), dialog.chosen());
    sample.milliseconds = elapsedMs(timer);
    if (script.size() != sheet.changed)
        sample.problem =
            QStringLiteral("%1 statements instead of %2").arg(script.size()).arg(sheet.changed);
    return sample;
}

// A generated script, run on a new database by `execute`.
Sample deploy(int tables, const std::function<void(MainWindow &)> &execute)
{
    BenchEnv &env = BenchEnv::instance();
    MainWindow &window = env.diagram(tables);
    window.on_action_2_triggered();
    delete window.scriptWindow.data();
    const QString database = env.emptyDatabase();
    if (!env.connectTo(database))
        return failed(QStringLiteral("no connection to ") + database);
    const int requestsBefore = env.requests();
    QElapsedTimer timer;
    timer.start();
    execute(window);
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    sample.roundTripsPerTable = double(env.requests() - requestsBefore) / tables;
    window.msgBox->hide();
    const int created = env.server()->tables(database).size();
    if (created != tables)
        sample.problem = QStringLiteral("%1 tables created of %2").arg(created).arg(tables);
    return sample;
}

Sample execute(int tables)
{
    return deploy(tables, [](MainWindow &window) { window.ReciveTextForDB(); });
}

// The script's statements alone, in the two passes of the command but without
// its message, on a forward-only query (as the command runs them) or on the
// driver's default scrollable query, which FreeTDS serves through server
// cursors. A statement that returns no rows takes one round trip either way.
Sample executeStatements(int tables, Fetch fetch)
{
    return deploy(tables, [fetch](MainWindow &window) {
        QSqlQuery query;
        query.setForwardOnly(fetch == Fetch::ForwardOnly);
        executeScript(scriptStatements(window.scriptText),
                      [&query](const QString &statement) { return query.exec(statement); });
    });
}

Sample executeForwardOnly(int tables)
{
    return executeStatements(tables, Fetch::ForwardOnly);
}

Sample executeWithCursors(int tables)
{
    return executeStatements(tables, Fetch::Scrollable);
}

// The import's own reading of the catalog, forward-only and whole (as the
// import reads it) or through the driver's default scrollable query (server
// cursors); the number of rows it carries.
int catalogRows(Fetch fetch)
{
    const Catalog catalog = readCatalog(fetch);
    int rows = 0;
    for (const CatalogTable &table : catalog.tables) {
        rows += table.columns.size() + table.primaryKey.size();
        for (const QStringList &key : table.uniqueKeys)
            rows += key.size();
    }
    for (const CatalogForeignKey &foreignKey : catalog.foreignKeys)
        rows += foreignKey.columns.size();
    return rows;
}

Sample catalogReads(int tables, Fetch fetch)
{
    BenchEnv &env = BenchEnv::instance();
    const QString database = env.seededDatabase(tables);
    if (!env.connectTo(database))
        return failed(QStringLiteral("no connection to ") + database);
    const int requestsBefore = env.requests();
    QElapsedTimer timer;
    timer.start();
    const int rows = catalogRows(fetch);
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    sample.roundTripsPerTable = double(env.requests() - requestsBefore) / tables;
    if (rows < tables * DiagramShape::ColumnsPerTable)
        sample.problem = QStringLiteral("only %1 rows read").arg(rows);
    return sample;
}

Sample catalogWithCursors(int tables)
{
    return catalogReads(tables, Fetch::Scrollable);
}

Sample catalogForwardOnly(int tables)
{
    return catalogReads(tables, Fetch::ForwardOnly);
}

// --- moving and deleting -------------------------------------------------------------

void sendMouse(QWidget *viewport, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, viewport->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Presses on the item, moves it by `DragMoves` small steps with a repaint of
// the view after each, releases it; the time of one move with its repaint.
Sample drag(MainWindow &window, QGraphicsItem *item, const QPointF &grab)
{
    QGraphicsView *view = window.ui->graphicsView;
    QWidget *viewport = view->viewport();
    const QPoint start = UiDriver::viewportPoint(view, grab);
    const QPointF before = item->pos();
    sendMouse(viewport, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    sendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    QPoint last = start;
    QElapsedTimer timer;
    timer.start();
    for (int move = 1; move <= DragMoves; ++move) {
        // Back and forth within the view, drifting to the right.
        last = start + QPoint((move % 10) * 5 + move / 5, (move / 10 % 2) * 5);
        sendMouse(viewport, QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
        viewport->repaint();
    }
    Sample sample;
    sample.milliseconds = elapsedMs(timer) / DragMoves;
    sendMouse(viewport, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    if (item->pos() == before)
        sample.problem = QStringLiteral("the item did not move");
    return sample;
}

// Two entities become the main entity of 20 more relationships each: one in
// the middle of the row, one at its end. Every diamond stands at the origin, so
// the lines of all entities to the right of the middle one cross the view there.
QGraphicsItem *hub(MainWindow &window, int tables, bool middle)
{
    const int middleHub = tables / 2;
    const int lastHub = tables - HubRelationships;
    if (BenchEnv::instance().firstUseOfHub()) {
        DiagramShape::addHub(window, middleHub, HubRelationships);
        DiagramShape::addHub(window, lastHub, HubRelationships);
    }
    return entityByName(window.scene, DiagramShape::tableName(middle ? middleHub : lastHub));
}

Sample dragEntity(int tables, bool middle)
{
    MainWindow &window = BenchEnv::instance().diagram(tables);
    QGraphicsItem *entity = hub(window, tables, middle);
    if (!entity || linesOfEntity(window.scene, entity).size() < HubRelationships)
        return failed(QStringLiteral("no entity with %1 relationships").arg(HubRelationships));
    return drag(window, entity, UiDriver::freePointOf(entity));
}

Sample dragLastEntity(int tables)
{
    return dragEntity(tables, false);
}

Sample dragMiddleEntity(int tables)
{
    return dragEntity(tables, true);
}

// The secondary entities of the last one-to-many relationships: no
// relationship has them as its main entity, so each can go.
Sample deleteEntities(int tables)
{
    MainWindow window;
    buildSettled(window, tables);
    QVector<ItemRef> doomed;
    for (int table = tables; doomed.size() < DeletedEntities && table > tables / 2; --table) {
        if (table % 2 == 1)
            doomed.append(entityByName(window.scene, DiagramShape::tableName(table)));
    }
    QElapsedTimer timer;
    timer.start();
    for (const ItemRef &entity : qAsConst(doomed)) {
        window.currentItem = entity;
        answerYesWhenAsked();
        window.delS();
    }
    Sample sample;
    sample.milliseconds = elapsedMs(timer) / doomed.size();
    // A deleted entity stays alive off the sheet while undo may bring it back.
    for (const ItemRef &entity : qAsConst(doomed)) {
        if (entity && entity->scene())
            sample.problem = QStringLiteral("an entity was not deleted");
    }
    return sample;
}

// "Выделить всё", then "Удалить" answered yes: the whole sheet in one step.
Sample deleteSelection(int tables)
{
    MainWindow window;
    buildSettled(window, tables);
    Sample sample;
    sample.milliseconds = commandMs([&window] {
        window.ui->action_SelectAll->trigger();
        answerYesWhenAsked();
        window.ui->action_Delete->trigger();
    });
    if (!diagramItems(window.scene).isEmpty())
        sample.problem = QStringLiteral("the sheet is not empty");
    return sample;
}

// "Выделить всё", "Копировать", "Вставить": every table copied once, each
// copy renamed beside its original.
Sample copyPaste(int tables)
{
    MainWindow window;
    buildSettled(window, tables);
    Sample sample;
    sample.milliseconds = commandMs([&window] {
        window.ui->action_SelectAll->trigger();
        window.ui->action_Copy->trigger();
        window.ui->action_Paste->trigger();
    });
    if (window.suzhCount != 2 * tables)
        sample.problem = QStringLiteral("%1 entities after the paste").arg(window.suzhCount);
    return sample;
}

Sample newSheet(int tables)
{
    MainWindow window;
    buildSettled(window, tables);
    // As after a save: the sheet is left without a question.
    window.undoStack->setClean();
    QElapsedTimer timer;
    timer.start();
    window.on_action_6_triggered();
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    if (!window.scene->items().isEmpty())
        sample.problem = QStringLiteral("the sheet is not empty");
    return sample;
}

// --- the view ----------------------------------------------------------------------

constexpr int Repaints = 5;

// "Упорядочить диаграмму" has spread the row of the loaded shape over rows.
QString checkArranged(MainWindow &window)
{
    QSet<int> rows;
    for (QGraphicsItem *entity : itemsOfKind(window.scene, Kind::Entity))
        rows.insert(qRound(entity->y()));
    return rows.size() < 2 ? QStringLiteral("the entities still stand in one row") : QString();
}

Sample arrange(int tables)
{
    MainWindow window;
    buildSettled(window, tables);
    QElapsedTimer timer;
    timer.start();
    window.ui->action_Arrange->trigger();
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    sample.problem = checkArranged(window);
    return sample;
}

QString rectText(const QRectF &rect)
{
    return QStringLiteral("(%1, %2; %3 × %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// "Весь лист" on the arranged sheet and the repaint that shows it, from 100%.
Sample zoomFitRepaint(int tables)
{
    MainWindow window;
    window.show();
    buildSettled(window, tables);
    window.ui->action_Arrange->trigger();
    QApplication::processEvents();
    QWidget *viewport = window.ui->graphicsView->viewport();
    double total = 0;
    for (int repaint = 0; repaint <= Repaints; ++repaint) {
        window.ui->action_ZoomReset->trigger();
        viewport->repaint();
        QElapsedTimer timer;
        timer.start();
        window.ui->action_ZoomFit->trigger();
        viewport->repaint();
        // The first one also lays out what was never shown.
        if (repaint > 0)
            total += elapsedMs(timer);
    }
    Sample sample;
    sample.milliseconds = total / Repaints;
    const QRectF shown = window.ui->graphicsView->mapToScene(viewport->rect()).boundingRect();
    const QRectF sheet = window.scene->itemsBoundingRect();
    if (!shown.contains(sheet))
        sample.problem = QStringLiteral("the view does not show the whole sheet: %1 of %2 at %3")
                             .arg(rectText(shown), rectText(sheet))
                             .arg(window.ui->graphicsView->transform().m11());
    return sample;
}

// The schema file and its layout written from an arranged sheet, then read
// into a new sheet.
struct ArrangedFiles
{
    QTemporaryDir dir;
    QString schema;
    QVector<QPointF> positions;
};

QVector<QPointF> entityPositions(MainWindow &window)
{
    QVector<QPointF> positions;
    for (QGraphicsItem *entity : itemsOfKind(window.scene, Kind::Entity))
        positions.append(entity->pos());
    return positions;
}

Sample saveArranged(int tables, ArrangedFiles *files = nullptr)
{
    MainWindow window;
    buildSettled(window, tables);
    window.ui->action_Arrange->trigger();
    QTemporaryDir ownDir;
    const QString fileName =
        (files ? files->dir : ownDir).filePath(QStringLiteral("arranged.ermdb"));
    window.saveSchemeFileName = [fileName] { return fileName; };
    QElapsedTimer timer;
    timer.start();
    window.on_action_SaveScheme_triggered();
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    if (!QFileInfo::exists(fileName + QStringLiteral(".layout")))
        sample.problem = QStringLiteral("no layout written");
    if (files) {
        files->schema = fileName;
        files->positions = entityPositions(window);
    }
    return sample;
}

Sample saveWithLayout(int tables)
{
    return saveArranged(tables);
}

Sample loadWithLayout(int tables)
{
    ArrangedFiles files;
    const Sample saved = saveArranged(tables, &files);
    if (!saved.problem.isEmpty())
        return saved;
    MainWindow window;
    window.loadSchemeFileName = [&files] { return files.schema; };
    Sample sample;
    sample.milliseconds = commandMs([&window] { window.on_action_LoadScheme_triggered(); });
    sample.problem = checkDiagram(window, tables);
    if (sample.problem.isEmpty() && entityPositions(window) != files.positions)
        sample.problem = QStringLiteral("the layout was not restored");
    return sample;
}

// --- undo, redo and the recovery copy ------------------------------------------

// Renames of entities through the name dialog's answer, with the step recorded
// and, for comparison, with the history paused as the editor ran before it
// had one: the time per rename.
Sample renameEntities(int tables, bool recorded)
{
    MainWindow &window = BenchEnv::instance().diagram(tables);
    window.history->setPaused(!recorded);
    constexpr int Renames = 20;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Renames; ++i) {
        auto *entity = dynamic_cast<suzhnost *>(
            entityByName(window.scene, DiagramShape::tableName(tables / 2 + i)));
        if (!entity) {
            window.history->setPaused(false);
            return failed(QStringLiteral("no entity to rename"));
        }
        entity->recNameSuzh(DiagramShape::tableName(tables / 2 + i));
    }
    Sample sample;
    sample.milliseconds = elapsedMs(timer) / Renames;
    window.history->setPaused(false);
    return sample;
}

Sample renameRecorded(int tables)
{
    return renameEntities(tables, true);
}

Sample renameUnrecorded(int tables)
{
    return renameEntities(tables, false);
}

// One step made on a full sheet, then undone and redone: the time of the undo
// (or the redo) alone, with the events it leaves.
Sample undoOrRedo(int tables, const std::function<void(MainWindow &)> &step, bool redo)
{
    MainWindow window;
    buildSettled(window, tables);
    const int before = window.undoStack->index();
    step(window);
    QApplication::processEvents();
    if (window.undoStack->index() != before + 1)
        return failed(QStringLiteral("the step was not recorded"));
    const QByteArray after = schemaBytes(*window.scene);
    Sample sample;
    if (redo) {
        window.undoStack->undo();
        sample.milliseconds = commandMs([&window] { window.ui->action_Redo->trigger(); });
        if (schemaBytes(*window.scene) != after)
            sample.problem = QStringLiteral("the redone sheet differs");
    } else {
        sample.milliseconds = commandMs([&window] { window.ui->action_Undo->trigger(); });
        if (window.undoStack->index() != before)
            sample.problem = QStringLiteral("the step was not undone");
    }
    window.undoStack->setClean();
    return sample;
}

// The entity in the middle of the row: undoing its deletion puts back every
// entity after it, in order.
void deleteMiddleEntity(MainWindow &window)
{
    const int tables = window.suzhCount;
    const int table = tables / 2 + (tables / 2) % 2 + 1; // odd: secondary only
    window.currentItem = entityByName(window.scene, DiagramShape::tableName(table));
    answerYesWhenAsked();
    window.delS();
}

void arrangeSheet(MainWindow &window)
{
    window.ui->action_Arrange->trigger();
}

void newSheetStep(MainWindow &window)
{
    window.undoStack->setClean();
    window.ui->action_6->trigger();
}

Sample undoDelete(int tables)
{
    return undoOrRedo(tables, deleteMiddleEntity, false);
}
Sample redoDelete(int tables)
{
    return undoOrRedo(tables, deleteMiddleEntity, true);
}
Sample undoArrange(int tables)
{
    return undoOrRedo(tables, arrangeSheet, false);
}
Sample redoArrange(int tables)
{
    return undoOrRedo(tables, arrangeSheet, true);
}
Sample undoNewSheet(int tables)
{
    return undoOrRedo(tables, newSheetStep, false);
}
Sample redoNewSheet(int tables)
{
    return undoOrRedo(tables, newSheetStep, true);
}

// What the allocator has handed out and not got back: the resident size says
// little here, since memory freed by the build is used again first.
double heapInUseMegabytes()
{
    return mallinfo2().uordblks / (1024.0 * 1024.0);
}

// A history of 100 steps on a full sheet, the memory it holds (in MB, reported
// in the time column): what clearing it gives back, the deleted items it kept
// included: renames, deletions, drags, new
// entities, and one arranging of the whole sheet.
Sample historyMemory(int tables)
{
    MainWindow window;
    window.show();
    buildSettled(window, tables);
    window.undoStack->clear();
    QApplication::processEvents();
    // Entities past the middle of the row are no relationship's main entity,
    // so each can be deleted.
    int deleted = tables / 2 + 1;
    for (int step = 0; step < 100; ++step) {
        // Renamed: tables 1 to 25; dragged: 26 to 50.
        const int table = step / 4 + 1 + (step % 4 == 2 ? 25 : 0);
        QGraphicsItem *entity = entityByName(window.scene, DiagramShape::tableName(table));
        switch (step % 4) {
        case 0:
            if (auto *named = dynamic_cast<suzhnost *>(entity))
                named->recNameSuzh(QStringLiteral("Переименована%1").arg(step));
            break;
        case 1:
            window.currentItem = entityByName(window.scene, DiagramShape::tableName(deleted));
            deleted += 2;
            answerYesWhenAsked();
            window.delS();
            break;
        case 2:
            if (entity)
                drag(window, entity, UiDriver::freePointOf(entity));
            break;
        default:
            if (step == 99)
                window.ui->action_Arrange->trigger();
            else
                window.ui->action->trigger();
            break;
        }
    }
    QApplication::processEvents();
    Sample sample;
    if (window.undoStack->count() != 100)
        sample.problem = QStringLiteral("%1 steps recorded").arg(window.undoStack->count());
    const double withHistory = heapInUseMegabytes();
    window.undoStack->clear();
    sample.milliseconds = withHistory - heapInUseMegabytes();
    window.undoStack->setClean();
    return sample;
}

// The recovery copy of a full sheet with unsaved changes: the pause it makes.
Sample writeRecovery(int tables)
{
    MainWindow &window = BenchEnv::instance().diagram(tables);
    window.undoStack->resetClean();
    QElapsedTimer timer;
    timer.start();
    window.recovery->update();
    Sample sample;
    sample.milliseconds = elapsedMs(timer);
    if (!QFile::exists(window.recovery->fileName()))
        sample.problem = QStringLiteral("no copy written");
    window.undoStack->setClean();
    return sample;
}

} // namespace

const QVector<Measure> &measures()
{
    static const QVector<Measure> all = {
        {"build", "Диаграмма через setSuzh/setAtr/rec2Suzh", "ms", build},
        {"generate", "«Сформировать код»", "ms", generate},
        {"execute", "«Сформировать таблицы в БД»", "ms", execute},
        {"execute_forward", "  только запросы, вперёд-только", "ms", executeForwardOnly},
        {"execute_cursors", "  только запросы, серверными курсорами", "ms", executeWithCursors},
        {"save", "«Сохранить схему»", "ms", save},
        {"load", "«Загрузить схему» в новый лист", "ms", load},
        {"cold_load", "  запуск, загрузка, выход (новый процесс)", "ms", coldLoad},
        {"import", "«Выгрузить структуру из БД»", "ms", import},
        {"import_chen", "  с распознаванием M:N и слабых сущностей", "ms", importRecognising},
        {"catalog_forward", "  запросы импорта вперёд-только", "ms", catalogForwardOnly},
        {"catalog_cursors", "  те же серверными курсорами (было)", "ms", catalogWithCursors},
        {"compare", "«Сравнить с базой данных...», 1 % таблиц изменён", "ms", compareWithDatabase},
        {"change_script", "  «Создать скрипт изменений» для них", "ms", changeScript},
        {"delete", "Удаление сущности (по одной)", "ms/entity", deleteEntities},
        {"delete_selection", "«Выделить всё», «Удалить»", "ms", deleteSelection},
        {"copy_paste", "«Выделить всё», «Копировать», «Вставить»", "ms", copyPaste},
        {"new_sheet", "«Новый лист»", "ms", newSheet},
        {"close", "Закрытие окна", "ms", closeWindow},
        {"drag_last", "Перетаскивание сущности с 20 связями, конец ряда", "ms/move",
         dragLastEntity},
        {"drag_middle", "  то же в середине ряда", "ms/move", dragMiddleEntity},
        {"arrange", "«Упорядочить диаграмму»", "ms", arrange},
        {"zoom_fit", "«Весь лист» с перерисовкой, упорядоченный лист", "ms", zoomFitRepaint},
        {"save_layout", "«Сохранить схему» с расположением", "ms", saveWithLayout},
        {"load_layout", "«Загрузить схему» с расположением", "ms", loadWithLayout},
        {"rename_recorded", "Переименование сущности, шаг записан", "ms", renameRecorded},
        {"rename_unrecorded", "  то же без записи (как до отмены)", "ms", renameUnrecorded},
        {"undo_delete", "«Отменить» удаление сущности в середине ряда", "ms", undoDelete},
        {"redo_delete", "  «Повторить» его", "ms", redoDelete},
        {"undo_arrange", "«Отменить» «Упорядочить диаграмму»", "ms", undoArrange},
        {"redo_arrange", "  «Повторить» его", "ms", redoArrange},
        {"undo_new_sheet", "«Отменить» «Новый лист»", "ms", undoNewSheet},
        {"redo_new_sheet", "  «Повторить» его", "ms", redoNewSheet},
        {"history_memory", "Память истории из 100 шагов", "MB", historyMemory},
        {"recovery_write", "Запись копии для восстановления", "ms", writeRecovery},
    };
    return all;
}

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void exerciseForMemory(int tables)
{
    generate(tables);
    save(tables);
    dragLastEntity(tables);
}

int loadInFreshProcess(const QString &fileName)
{
    MainWindow window;
    window.show();
    // The window comes up before its user reaches the menu.
    QApplication::processEvents();
    window.loadSchemeFileName = [fileName] { return fileName; };
    // The sheet is painted as the editor paints it: from the event loop, once
    // the events the load leaves are handled.
    PaintCounter paints;
    window.ui->graphicsView->viewport()->installEventFilter(&paints);
    window.on_action_LoadScheme_triggered();
    QApplication::processEvents();
    if (paints.count == 0) {
        std::printf("the sheet was not painted\n");
        return 1;
    }
    std::printf("ENTITIES %d\n", window.suzhCount);
    window.close();
    return 0;
}

int writeSchemaOfSize(int tables, const QString &fileName)
{
    MainWindow &window = BenchEnv::instance().diagram(tables);
    const bool written = writeSchemaFile(*window.scene, fileName);
    BenchEnv::instance().release();
    return written ? 0 : 1;
}
