// The "Вид" menu, picture export, printing and the positions kept beside a
// schema file, driven through the window's menus, shortcuts and mouse.
#include "app/exportprint.h"
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "app/zoomableview.h"
#include "diagramcheck.h"
#include "dialogs/longwork.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sheettext.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "quicksetup.h"
#include "schema/schemawriter.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

// A relative path: each load resolves it through QFINDTESTDATA, so the tests do not depend on the
// directory they are started from.
const QString Northwind = QStringLiteral("fixtures/northwind.ermdb");

ZoomableView *viewOf(MainWindow &window)
{
    return window.ui->graphicsView;
}

// Separators appear as "--", so comparing the list checks how the entries are grouped as well as
// their names and order.
QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

// The entry as the user finds it: a menu of the menu bar by its title, then
// the entry by its text.
QAction *menuEntry(MainWindow &window, const QString &menuTitle, const QString &entry)
{
    for (QAction *menuAction : window.ui->menuBar->actions()) {
        // An entry of the bar without a menu is passed over here, before its menu is asked for its
        // actions.
        if (menuAction->text() != menuTitle || !menuAction->menu())
            continue;
        for (QAction *action : menuAction->menu()->actions()) {
            if (action->text() == entry)
                return action;
        }
    }
    return nullptr;
}

// Triggering a disabled action does nothing and says nothing, so a missing or disabled entry is
// reported as false and the caller's QVERIFY stops there. True means only that the entry was
// triggered, not that the command succeeded.
bool chooseEntry(MainWindow &window, const QString &menuTitle, const QString &entry)
{
    QAction *action = menuEntry(window, menuTitle, entry);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    // As after any command, the event loop catches up before the user acts.
    QCoreApplication::processEvents();
    return true;
}

// Gives no sign of whether anything took the keys, so callers have to check the effect. The window
// must be active, which init() waits for.
void pressShortcut(MainWindow &window, const QKeySequence &keys)
{
    QTest::keySequence(&window, keys);
}

QList<QGraphicsItem *> entitiesOf(MainWindow &window)
{
    return itemsOfKind(window.scene, Kind::Entity);
}

QList<QGraphicsItem *> relationshipsOf(MainWindow &window)
{
    return itemsOfKind(window.scene, Kind::Relationship);
}

// The rectangle is the item's own, without its children, so the centre of an entity does not shift
// when its attributes are moved.
QPointF centreOf(const QGraphicsItem *item)
{
    return item->sceneBoundingRect().center();
}

// Employees.ReportsTo: a relationship whose both ends are one entity, built
// through the same member the import uses.
void addSelfReference(MainWindow &window, const QString &entityName)
{
    // The same item is passed for both ends, so the two entity slots of the diamond hold the same
    // number. That is how the tests below recognise a self-reference. The description for
    // Employees becomes "FK_Employees_Employees".
    QGraphicsItem *entity = entityByName(window.scene, entityName);
    QuickSetup::relate(window, entity, entity, QStringLiteral("1:N"),
                       QStringLiteral("FK_") + entityName + QStringLiteral("_") + entityName);
}

// The northwind-shaped diagram: 14 tables, one of 23 columns, composite keys,
// two foreign keys from Invoices to Customers, and Employees referring to itself.
void loadNorthwind(MainWindow &window)
{
    DrawDriver::loadScheme(window, QFINDTESTDATA(Northwind));
    // Comes after the load because the entity has to be there to be found. This is one of the 16
    // relationships the arrange test counts; the other 15 come from the file.
    addSelfReference(window, QStringLiteral("Employees"));
}

// What a user sees of one entity: its box, its name and each attribute's
// ellipse and name, as outlines on the sheet.
QVector<QPainterPath> outlinesOf(const QGraphicsItem *entity)
{
    // Shapes are used, not bounding rectangles: the corners of an ellipse's rectangle are empty,
    // and two ellipses may come close there without touching.
    QVector<QPainterPath> outlines{entity->mapToScene(entity->shape())};
    // An entity or attribute without a text, or with a hidden one, adds no outline, since there is
    // nothing to overlap.
    auto addText = [&outlines](const QGraphicsItem *text) {
        if (text && text->isVisible())
            outlines.append(text->mapToScene(text->shape()));
    };
    addText(entityNameText(entity));
    for (const QGraphicsItem *attribute : attributesOf(entity)) {
        outlines.append(attribute->mapToScene(attribute->shape()));
        addText(attributeNameText(attribute));
    }
    return outlines;
}

// Each pair of entities is looked at once, as b starts after a, and an entity is not compared with
// itself. For 14 entities that makes 91 pairs. A pair is listed once for each two outlines that
// meet, so its names may repeat; callers only ask whether the list is empty, and a failed
// comparison prints who overlaps whom.
QStringList overlapsBetweenEntities(MainWindow &window)
{
    QStringList overlaps;
    const QList<QGraphicsItem *> entities = entitiesOf(window);
    QVector<QVector<QPainterPath>> outlines;
    for (const QGraphicsItem *entity : entities)
        outlines.append(outlinesOf(entity));
    for (int a = 0; a < entities.size(); ++a) {
        for (int b = a + 1; b < entities.size(); ++b) {
            for (const QPainterPath &one : outlines.at(a)) {
                for (const QPainterPath &other : outlines.at(b)) {
                    if (one.intersects(other))
                        overlaps << entityName(entities.at(a)) + " / " + entityName(entities.at(b));
                }
            }
        }
    }
    return overlaps;
}

// Unlike overlapsBetweenEntities(), this also compares ellipses of the same entity, which is what
// shows whether its rings are wide enough. Texts are left out. The names are kept beside the paths
// so that a failure reads as "Entity.Attribute / Entity.Attribute".
QStringList overlappingEllipses(MainWindow &window)
{
    QVector<QPair<QString, QPainterPath>> ellipses;
    for (const QGraphicsItem *entity : entitiesOf(window)) {
        for (const QGraphicsItem *attribute : attributesOf(entity))
            ellipses.append({entityName(entity) + "." + slotText(attribute, AttributeSlot::Name),
                             attribute->mapToScene(attribute->shape())});
    }
    QStringList overlaps;
    for (int a = 0; a < ellipses.size(); ++a) {
        for (int b = a + 1; b < ellipses.size(); ++b) {
            if (ellipses.at(a).second.intersects(ellipses.at(b).second))
                overlaps << ellipses.at(a).first + " / " + ellipses.at(b).first;
        }
    }
    return overlaps;
}

// Each relationship line ends where the position rules put it for the entity
// as it now stands, each attribute line at its entity's point (30, 0).
QStringList detachedLines(MainWindow &window)
{
    QStringList detached;
    for (QGraphicsItem *diamond : relationshipsOf(window)) {
        const QList<QGraphicsItem *> lines = childrenOfKind(diamond, Kind::RelationshipLine);
        const int ends[] = {RelationshipSlot::FirstEntity, RelationshipSlot::SecondEntity};
        for (int i = 0; i < 2 && i < lines.size(); ++i) {
            const QGraphicsItem *entity = entityByNumber(window.scene, slotInt(diamond, ends[i]));
            auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(lines.at(i));
            const QRectF rect = entity->sceneBoundingRect();
            // The expected end is worked out afresh from where entity and diamond stand now. It is
            // a point in whole units, so a distance of up to 1.5 is put down to rounding.
            const QPoint expected =
                connectorLineEnd(rect.x(), rect.y(), diamond->sceneBoundingRect());
            // The end of a relationship line is compared in the line's own coordinates, whereas
            // the attribute lines further down are mapped to the sheet first.
            if (QLineF(line->line().p2(), expected).length() > 1.5)
                detached << slotText(diamond, RelationshipSlot::Description);
        }
    }
    for (QGraphicsItem *entity : entitiesOf(window)) {
        for (QGraphicsItem *attribute : attributesOf(entity)) {
            // Only the far end p2 is checked; it has to meet the entity's point wherever the
            // attribute itself has been put.
            auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(attributeLine(attribute));
            const QPointF end = line->mapToScene(line->line().p2());
            if (QLineF(end, entity->mapToScene(QPointF(30, 0))).length() > 1.5)
                detached << slotText(attribute, AttributeSlot::Name);
        }
    }
    return detached;
}

// Every data slot of every item, in walk order; but where a diamond last
// heard its entity stand, which every move of a diamond renews.
QStringList allSlots(MainWindow &window)
{
    QStringList values;
    for (const QGraphicsItem *item : sceneWalk(window.scene)) {
        QStringList ofItem;
        for (int slot = 0; slot < 20; ++slot) {
            // A left-out value is replaced by an empty string rather than dropped, so the
            // remaining slots keep their places in the joined text and two lists can be compared
            // item by item.
            const bool positionAnswer =
                isRelationship(item) &&
                (slot == RelationshipSlot::EntityLeft || slot == RelationshipSlot::EntityTop);
            ofItem << (positionAnswer ? QString() : item->data(slot).toString());
        }
        values << ofItem.join('|');
    }
    return values;
}

// Every connector line of every diamond, in walk order.
QVector<QLineF> connectorLines(MainWindow &window)
{
    QVector<QLineF> lines;
    for (QGraphicsItem *diamond : relationshipsOf(window)) {
        // The lines are taken in their own coordinates, so the list changes when a line's geometry
        // is rewritten, not when its diamond merely stands elsewhere. Together with positionsOf()
        // it describes the drawing completely enough to tell whether a cancelled arrange was
        // undone.
        for (QGraphicsItem *line : childrenOfKind(diamond, Kind::RelationshipLine))
            lines.append(qgraphicsitem_cast<QGraphicsLineItem *>(line)->line());
    }
    return lines;
}

// Where every entity, attribute and diamond stands.
QVector<QPointF> positionsOf(MainWindow &window)
{
    QVector<QPointF> positions;
    for (QGraphicsItem *item : diagramItems(window.scene)) {
        positions.append(item->pos());
        // An attribute is placed relative to its entity, so its pos() stays the same when the
        // entity is moved and changes only if the attribute is moved within it.
        for (const QGraphicsItem *attribute : attributesOf(item))
            positions.append(attribute->pos());
    }
    return positions;
}

// A file that cannot be opened reads as empty, so a missing file shows up in the caller's
// comparison and not as an error here.
QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "/MediaBox [0 0 w h]" of the first page, in points.
QSizeF pdfPageSize(const QByteArray &pdf)
{
    // The pattern expects the page to start at the origin and takes the first match, hence the
    // first page. Without a match the result is an invalid size of -1 by -1, which no diagram's
    // measure fits.
    const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    // Compressed streams hold zero bytes: the whole array, not up to the first.
    const QRegularExpressionMatch match =
        box.match(QString::fromLatin1(pdf.constData(), pdf.size()));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

// The line break in the pattern keeps the page tree's "/Type /Pages" from being counted with the
// pages. It also ties the count to a writer that ends the line right after the type.
int pdfPageCount(const QByteArray &pdf)
{
    return pdf.count("/Type /Page\n");
}

// A relationship line as it runs on the sheet, with the entity it ends at.
struct SheetLine
{
    // Both ends are in sheet coordinates; p2 is the end at the entity.
    QLineF line;
    // Points to an item of the scene and is not owned, so the list must not outlive a change that
    // removes items.
    const QGraphicsItem *entity;
};

// Gives one record per connector, two for an ordinary diamond. A self-reference gives two records
// with the same entity. Pairing of lines and ends follows the slots, as in detachedLines().
QVector<SheetLine> relationshipLinesOf(MainWindow &window)
{
    QVector<SheetLine> lines;
    for (QGraphicsItem *diamond : relationshipsOf(window)) {
        const QList<QGraphicsItem *> connectors = childrenOfKind(diamond, Kind::RelationshipLine);
        const int ends[] = {RelationshipSlot::FirstEntity, RelationshipSlot::SecondEntity};
        for (int i = 0; i < 2 && i < connectors.size(); ++i) {
            auto *item = qgraphicsitem_cast<QGraphicsLineItem *>(connectors.at(i));
            lines.append(
                {QLineF(item->mapToScene(item->line().p1()), item->mapToScene(item->line().p2())),
                 entityByNumber(window.scene, slotInt(diamond, ends[i]))});
        }
    }
    return lines;
}

// Whether the segment passes through the ellipse inscribed in `rect`: the
// nearest point of the segment to the centre, on the sheet stretched so that
// the ellipse is a unit circle, lies inside it.
bool crossesEllipse(const QLineF &line, const QRectF &rect)
{
    // Example with a rectangle from (0, 0), 100 by 40, so rx is 50 and ry is 20: the line from (0,
    // 0) to (100, 0) becomes a = (-1, -1), b = (1, -1). Then d = (2, 0), t = 2 / 4 = 0.5 and the
    // nearest point is (0, -1), at distance 1. That is a touch and counts as no crossing. The
    // rectangle must have a width and a height, as both are divided by.
    const QPointF centre = rect.center();
    const qreal rx = rect.width() / 2;
    const qreal ry = rect.height() / 2;
    const QPointF a((line.p1().x() - centre.x()) / rx, (line.p1().y() - centre.y()) / ry);
    const QPointF b((line.p2().x() - centre.x()) / rx, (line.p2().y() - centre.y()) / ry);
    const QPointF d = b - a;
    const qreal lengthSquared = QPointF::dotProduct(d, d);
    // Bounding t to 0..1 keeps the nearest point on the segment instead of on the endless line
    // through it. A segment of no length has no direction to divide by, so its single point is
    // taken with t = 0.
    const qreal t =
        lengthSquared > 0 ? qBound<qreal>(0, -QPointF::dotProduct(a, d) / lengthSquared, 1) : 0;
    const QPointF nearest = a + t * d;
    return QPointF::dotProduct(nearest, nearest) < 1;
}

bool crossesRect(const QLineF &line, const QRectF &rect)
{
    // An end inside settles it, including a segment that lies wholly within and meets no edge.
    // Ends exactly on the border count as inside, so touching is a crossing here, unlike in
    // crossesEllipse().
    if (rect.contains(line.p1()) || rect.contains(line.p2()))
        return true;
    // What is left are segments with both ends outside. For the rectangle from (0, 0), 100 by 40,
    // the line from (-10, 20) to (110, 20) has no end inside but meets the right and the left
    // edge.
    const QLineF edges[] = {{rect.topLeft(), rect.topRight()},
                            {rect.topRight(), rect.bottomRight()},
                            {rect.bottomRight(), rect.bottomLeft()},
                            {rect.bottomLeft(), rect.topLeft()}};
    for (const QLineF &edge : edges) {
        // Only a bounded intersection counts: the two lines must meet within both segments, not
        // where their extensions would.
        if (line.intersects(edge, nullptr) == QLineF::BoundedIntersection)
            return true;
    }
    return false;
}

// How a reader finds the lines of an arranged sheet: attribute ellipses that a
// line of another entity's relationship runs through, and entity boxes that a
// line not ending there runs through.
struct Crossings
{
    int ellipses = 0;
    // Each ellipse is counted once, however many lines run through it, so this stays within the
    // count above and their ratio is a true share.
    int crossedEllipses = 0;
    // Holds an entity's name once for each line through its box, so a name may repeat.
    QStringList crossedBoxes;
};

Crossings crossingsOf(MainWindow &window)
{
    const QVector<SheetLine> lines = relationshipLinesOf(window);
    Crossings crossings;
    for (const QGraphicsItem *entity : entitiesOf(window)) {
        for (const QGraphicsItem *attribute : attributesOf(entity)) {
            ++crossings.ellipses;
            // The ellipse's own rect() is used because boundingRect() adds the width of the pen
            // and would make the ellipse look larger.
            const QRectF ellipse = attribute->mapRectToScene(
                qgraphicsitem_cast<const QGraphicsEllipseItem *>(attribute)->rect());
            for (const SheetLine &line : lines) {
                // What exempts a line is the entity that this connector ends at. Of a relationship
                // between A and B, the half that ends at B is still counted if it runs through an
                // ellipse of A.
                if (line.entity != entity && crossesEllipse(line.line, ellipse)) {
                    ++crossings.crossedEllipses;
                    // One crossing line is enough; going on would count the same ellipse again.
                    break;
                }
            }
        }
        const QRectF box = entity->sceneBoundingRect();
        for (const SheetLine &line : lines) {
            if (line.entity != entity && crossesRect(line.line, box))
                crossings.crossedBoxes << entityName(entity);
        }
    }
    return crossings;
}

} // namespace

// Each test and each data row gets a new window from init(), while the temporary folder is shared
// by all of them for the life of the object. Tests that write the same file name in several rows
// therefore remove or truncate the file first.
class TestView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void viewMenuBetweenCodeAndHelp();
    void fileMenuHasExportAndPrint();

    void arrangeLeavesNothingOverlapping_data();
    void arrangeLeavesNothingOverlapping();
    void arrangePutsMainEntitiesAbove();
    void arrangeIsRepeatable();
    void attributeRings_data();
    void attributeRings();

    void zoomCommands_data();
    void zoomCommands();
    void zoomToFitShowsEveryItem();
    void arrangeShowsWholeSheet();
    void arrangedLinesKeepOffOthers_data();
    void arrangedLinesKeepOffOthers();
    void viewStaysWhenItemsAddedOrDragged();
    void namesBreakBetweenWords_data();
    void namesBreakBetweenWords();
    void ctrlWheelZoomsAboutPointer();
    void middleDragPansEmptySheet();
    void draggedLinesAsBefore_data();
    void draggedLinesAsBefore();
    void dragOverPictureLeavesNoTrail_data();
    void dragOverPictureLeavesNoTrail();
    void farZoomSkipsTexts();
    void wholeSheetOfManyTablesShowsBoxes();
    void wholeSheetOfThirtyThousandEntities();
    void wholeSheetShowsRelationshipLines();
    void farSheetFollowsEveryChange_data();
    void farSheetFollowsEveryChange();
    void wholeSheetTakesInEveryChange_data();
    void wholeSheetTakesInEveryChange();

    void findEntity_data();
    void findEntity();
    void findCompletesFromNames();
    void findUnknownNameSaysSo();

    void saveNewSheetLoadRestoresPositions();
    void layoutMatchesByNameAndOrder();
    void loadBesideOtherItemsKeepsTheRow();
    void damagedLayoutStillLoads_data();
    void damagedLayoutStillLoads();
    void failedSaveWritesNoLayout();
    void unwritableLayoutKeepsSchema();

    void exportWritesReadablePicture_data();
    void exportWritesReadablePicture();
    void exportLeavesOutHandlesAndSelection();
    void exportRefusesUnknownSuffix();
    void printPreviewFitsOrTiles();

    void cancelledArrangePutsEverythingBack_data();
    void cancelledArrangePutsEverythingBack();
    void cancelledLoadKeepsWholeRecords_data();
    void cancelledLoadKeepsWholeRecords();

    // Saves the arranged northwind-shaped sheet for the README when
    // VELTRIN_ARRANGED_SCREENSHOT names a file.
    void arrangedScreenshotForReadme();

private:
    std::unique_ptr<MainWindow> window;
    // Deleted with its contents when the test object is destroyed.
    QTemporaryDir dir;
};

// The window has to be exposed before pixels can be compared and active before shortcuts reach it,
// so both are waited for. If either wait fails, Qt Test does not go on to run the test function.
void TestView::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// Also runs after a failed check, since QVERIFY and QCOMPARE merely return from the test function.
// Dialogs that a test leaves open belong to the window that ends here.
void TestView::cleanup()
{
    UiDriver::closeTestWindow(window);
}

void TestView::viewMenuBetweenCodeAndHelp()
{
    QStringList bar;
    for (const QAction *action : window->ui->menuBar->actions())
        bar << action->text();
    // The whole bar is compared, so a menu that is added, renamed or moved fails the test, not
    // just a misplaced "Вид".
    QCOMPARE(bar, QStringList({"Файл", "Правка", "Сущность", "Код", "Вид", "Справка"}));
    QCOMPARE(entryTexts(window->ui->menu_View),
             QStringList({"Упорядочить диаграмму", "--", "Увеличить", "Уменьшить", "Весь лист",
                          "Масштаб 100%", "--", "Найти сущность..."}));
    QCOMPARE(window->ui->action_Arrange->shortcut(), QKeySequence("Ctrl+L"));
    // In "Ctrl++" the first plus joins the keys and the second is the key itself; "Ctrl+-" is read
    // the same way.
    QCOMPARE(window->ui->action_ZoomIn->shortcut(), QKeySequence("Ctrl++"));
    QCOMPARE(window->ui->action_ZoomOut->shortcut(), QKeySequence("Ctrl+-"));
    QCOMPARE(window->ui->action_Find->shortcut(), QKeySequence("Ctrl+F"));
}

void TestView::fileMenuHasExportAndPrint()
{
    // The full list in its order; only the first entry is set apart by a separator.
    QCOMPARE(entryTexts(window->ui->menu),
             QStringList({"Новый лист", "--", "Операции с БД", "Сохранить", "Сохранить схему",
                          "Загрузить схему", "Открыть схему...", "Экспорт изображения...",
                          "Экспорт словаря данных...", "Печать...", "Выход"}));
}

void TestView::arrangeLeavesNothingOverlapping_data()
{
    // Both rows must end in the same arranged sheet, which shows that the shortcut and the menu
    // entry lead to one command.
    QTest::addColumn<bool>("byShortcut");
    QTest::newRow("menu") << false;
    QTest::newRow("Ctrl+L") << true;
}

void TestView::arrangeLeavesNothingOverlapping()
{
    QFETCH(bool, byShortcut);
    loadNorthwind(*window);
    // These counts guard the rest: on a sheet that failed to load, every check for overlaps would
    // pass with nothing to compare.
    QCOMPARE(entitiesOf(*window).size(), 14);
    QCOMPARE(relationshipsOf(*window).size(), 16);
    QVERIFY(!overlapsBetweenEntities(*window).isEmpty()); // the loaded row is crowded
    // Taken before the arrange, which may move items but must not alter what they say. The
    // comparison further down covers the names, types and numbers that a saved schema is made
    // from.
    const QStringList slotsBefore = allSlots(*window);

    if (byShortcut)
        pressShortcut(*window, QKeySequence("Ctrl+L"));
    else
        QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));

    QCOMPARE(overlapsBetweenEntities(*window), QStringList());
    QCOMPARE(overlappingEllipses(*window), QStringList());
    QCOMPARE(detachedLines(*window), QStringList());
    QCOMPARE(allSlots(*window), slotsBefore);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());

    for (QGraphicsItem *diamond : relationshipsOf(*window)) {
        const QRectF outline = diamond->sceneBoundingRect();
        const QGraphicsItem *first =
            entityByNumber(window->scene, slotInt(diamond, RelationshipSlot::FirstEntity));
        const QGraphicsItem *second =
            entityByNumber(window->scene, slotInt(diamond, RelationshipSlot::SecondEntity));
        const QString name = slotText(diamond, RelationshipSlot::Description);
        // For a self-reference both centres coincide and the box between them would be empty, so
        // it is judged by its distance from the entity instead.
        if (first == second) {
            // Beside its entity: clear of the box and of every attribute, yet close.
            for (const QPainterPath &own : outlinesOf(first))
                QVERIFY2(!own.intersects(diamond->mapToScene(diamond->shape())), qPrintable(name));
            QVERIFY2(QLineF(centreOf(first), outline.center()).length() < 1000, qPrintable(name));
            continue;
        }
        // The diamond has to lie between its two entities, give or take its own size. With centres
        // at (0, 0) and (300, 400) and a diamond 100 by 60 the box runs from (-100, -60) to (400,
        // 460). normalized() is needed because the second entity may stand to the left of the
        // first, which would give a negative width.
        const QRectF box =
            QRectF(centreOf(first), centreOf(second))
                .normalized()
                .adjusted(-outline.width(), -outline.height(), outline.width(), outline.height());
        QVERIFY2(box.contains(outline), qPrintable(name));
    }
    // The two foreign keys between the same pair do not share a place.
    QList<QPointF> invoiceDiamonds;
    for (QGraphicsItem *diamond : relationshipsOf(*window)) {
        // Two descriptions contain this text, both from the pair Invoices and Customers. Laid out
        // by the pair alone, their diamonds would get the same point between the two entities;
        // they have to be at least 80 units apart.
        if (slotText(diamond, RelationshipSlot::Description).contains("ToCustomers"))
            invoiceDiamonds << diamond->pos();
    }
    QCOMPARE(invoiceDiamonds.size(), 2);
    QVERIFY(QLineF(invoiceDiamonds.at(0), invoiceDiamonds.at(1)).length() >= 80);
}

void TestView::arrangePutsMainEntitiesAbove()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    for (QGraphicsItem *diamond : relationshipsOf(*window)) {
        // The first entity of a relationship is its main one. On the sheet y grows downwards, so
        // "above" means the smaller y. A self-reference is skipped because one entity cannot stand
        // above itself.
        const QGraphicsItem *main =
            entityByNumber(window->scene, slotInt(diamond, RelationshipSlot::FirstEntity));
        const QGraphicsItem *secondary =
            entityByNumber(window->scene, slotInt(diamond, RelationshipSlot::SecondEntity));
        if (main != secondary)
            QVERIFY2(centreOf(main).y() < centreOf(secondary).y(),
                     qPrintable(slotText(diamond, RelationshipSlot::Description)));
    }
}

void TestView::arrangeIsRepeatable()
{
    loadNorthwind(*window);
    MainWindow other;
    loadNorthwind(other);
    // The other sheet's items start elsewhere: the layout does not depend on it.
    for (QGraphicsItem *entity : entitiesOf(other))
        entity->moveBy(37, -210);
    // The same command runs on both windows. Equal results show that the layout follows from the
    // diagram alone; the positions compared include those of the attributes within their entities.
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    QVERIFY(chooseEntry(other, "Вид", "Упорядочить диаграмму"));
    const QVector<QPointF> arranged = positionsOf(*window);
    QCOMPARE(positionsOf(other), arranged);
    // Arranging an arranged sheet must leave it as it is. A layout that started from the current
    // places would drift a little with each run.
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    QCOMPARE(positionsOf(*window), arranged);
}

void TestView::attributeRings_data()
{
    QTest::addColumn<int>("attributes");
    // A range is given instead of an exact number of rings, so the layout may change its spacing
    // without failing as long as it stays compact. No attributes must give no ring at all.
    QTest::addColumn<int>("fewestRings");
    QTest::addColumn<int>("mostRings");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("one") << 1 << 1 << 1;
    QTest::newRow("six") << 6 << 1 << 1;
    QTest::newRow("twenty-three") << 23 << 2 << 3;
    QTest::newRow("sixty") << 60 << 3 << 5;
}

void TestView::attributeRings()
{
    QFETCH(int, attributes);
    QFETCH(int, fewestRings);
    QFETCH(int, mostRings);
    // The schema is written as text and loaded like a user's file. With a count of 0 the loop adds
    // nothing and the entity stands alone; the empty relationship record still closes the file.
    QString text = "<suzhnost>Wide</suzhnost>\n";
    for (int i = 0; i < attributes; ++i)
        text += QString("<atribut>Column%1//nokey//nvarchar(40)//0</atribut>\n").arg(i);
    text += "<svyaz></svyaz>";
    const QString fileName = dir.filePath("wide.ermdb");
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is closed before the load so that everything written has reached the disk when the
    // program opens it. Opening it for writing also truncates what an earlier row left under this
    // name.
    file.write(text.toUtf8());
    file.close();
    DrawDriver::loadScheme(*window, fileName);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));

    QCOMPARE(overlappingEllipses(*window), QStringList());
    QGraphicsItem *entity = entitiesOf(*window).value(0);
    const QPainterPath box = entity->mapToScene(entity->shape());
    // Rings are as wide for tall as the ellipses: seen stretched upright by
    // that ratio they are circles. Ring radius -> angles of its attributes.
    QMap<int, QList<qreal>> rings;
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        // An attribute may not touch the box of its own entity, which the comparison of ellipses
        // alone would not notice.
        QVERIFY(!box.intersects(attribute->mapToScene(attribute->shape())));
        const QRectF ellipse = qgraphicsitem_cast<QGraphicsEllipseItem *>(attribute)->rect();
        const QPointF offset = centreOf(attribute) - centreOf(entity);
        // Example with ellipses 100 by 50: an attribute 100 units to the right has a spoke of
        // length 100, and one 50 units below has 50 * 100 / 50 = 100, so both belong to the same
        // ring. Rounding the length to a whole number makes it usable as a key despite small
        // differences.
        const QLineF spoke(QPointF(),
                           QPointF(offset.x(), offset.y() * ellipse.width() / ellipse.height()));
        rings[qRound(spoke.length())].append(spoke.angle());
    }
    QVERIFY2(rings.size() >= fewestRings && rings.size() <= mostRings,
             qPrintable(QString::number(rings.size())));
    // Evenly around: neighbours on a ring are equally far apart.
    for (QList<qreal> angles : rings) {
        // Each ring's list is a copy, so it may be sorted and extended freely. The angles come in
        // the order of the attributes, not around the ring, and have to be sorted before
        // neighbours can be compared.
        std::sort(angles.begin(), angles.end());
        // The first angle is repeated a full turn later to close the circle. Six attributes give
        // seven entries and six gaps of 360 / 6 = 60 degrees; a single attribute gives one gap of
        // 360, so that case needs no special treatment.
        angles.append(angles.first() + 360);
        for (int i = 1; i < angles.size(); ++i)
            QVERIFY(qAbs(angles.at(i) - angles.at(i - 1) - 360.0 / (angles.size() - 1)) < 0.5);
    }
    QCOMPARE(detachedLines(*window), QStringList());
}

void TestView::zoomCommands_data()
{
    // Resetting to 100 % goes through the menu in both rows; the column concerns only zooming in
    // and out.
    QTest::addColumn<bool>("byShortcut");
    QTest::newRow("menu") << false;
    QTest::newRow("shortcuts") << true;
}

void TestView::zoomCommands()
{
    QFETCH(bool, byShortcut);
    ZoomableView *view = viewOf(*window);
    QCOMPARE(view->zoom(), 1.0);
    if (byShortcut)
        pressShortcut(*window, QKeySequence("Ctrl++"));
    else
        QVERIFY(chooseEntry(*window, "Вид", "Увеличить"));
    // Kept so that the steps back can be measured against it, whatever factor one step has.
    const qreal zoomedIn = view->zoom();
    QVERIFY(zoomedIn > 1.1);
    if (byShortcut) {
        pressShortcut(*window, QKeySequence("Ctrl+-"));
        pressShortcut(*window, QKeySequence("Ctrl+-"));
    } else {
        QVERIFY(chooseEntry(*window, "Вид", "Уменьшить"));
        QVERIFY(chooseEntry(*window, "Вид", "Уменьшить"));
    }
    // One step in and two out leave one step below 100 %. With a factor of 1.25 the zoom goes
    // 1.25, 1, 0.8, and 0.8 * 1.25 is 1 again: a step out is the exact inverse of a step in.
    QVERIFY(view->zoom() < 0.9);
    QCOMPARE(view->zoom() * zoomedIn, 1.0);
    QVERIFY(chooseEntry(*window, "Вид", "Масштаб 100%"));
    QCOMPARE(view->zoom(), 1.0);
}

void TestView::zoomToFitShowsEveryItem()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    QVERIFY(chooseEntry(*window, "Вид", "Весь лист"));
    ZoomableView *view = viewOf(*window);
    // The viewport's corners are mapped to the sheet, which gives the part of it the user sees.
    // The items must lie within it completely.
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    QVERIFY(shown.contains(window->scene->itemsBoundingRect()));
    // Not more than needed: the diagram fills the view in one direction.
    const QRectF items = window->scene->itemsBoundingRect();
    // One direction is enough, since the zoom is the same both ways and a wide diagram leaves room
    // above and below. The 0.8 allows for a margin; without this check a view zoomed out far too
    // much would pass.
    QVERIFY(items.width() > shown.width() * 0.8 || items.height() > shown.height() * 0.8);
    QVERIFY(view->zoom() < 1);
}

// The arranged sheet rarely lies where the view looked before: it is shown whole.
void TestView::arrangeShowsWholeSheet()
{
    loadNorthwind(*window);
    ZoomableView *view = viewOf(*window);
    // Puts the view at a far corner first, so that the sheet cannot be in sight already when the
    // arrange begins.
    view->centerOn(window->scene->itemsBoundingRect().bottomRight());
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    QVERIFY(shown.contains(window->scene->itemsBoundingRect()));
    QVERIFY(view->zoom() < 1);
}

void TestView::arrangedLinesKeepOffOthers_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("northwind") << "northwind";
    QTest::newRow("pubs") << "pubs";
    QTest::newRow("adventureworks") << "adventureworks";
}

// Arranged, a relationship line runs through no entity box but its own and
// through few attribute ellipses of other entities; the figures are printed.
void TestView::arrangedLinesKeepOffOthers()
{
    QFETCH(QString, fixture);
    // Only this fixture gets the self-reference of Employees added; the other two are taken as
    // their files have them.
    if (fixture == "northwind")
        loadNorthwind(*window);
    else
        DrawDriver::loadScheme(*window,
                               QFINDTESTDATA(QStringLiteral("fixtures/%1.ermdb").arg(fixture)));
    QVERIFY(!entitiesOf(*window).isEmpty());
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    const Crossings crossings = crossingsOf(*window);
    // Printed before the checks, so the figures appear in the log for a failing run too.
    qInfo("%s: %d of %d attribute ellipses (%.1f %%) crossed by another entity's line, "
          "%d entity boxes crossed",
          qPrintable(fixture), crossings.crossedEllipses, crossings.ellipses,
          100.0 * crossings.crossedEllipses / crossings.ellipses,
          int(crossings.crossedBoxes.size()));
    // With few or no ellipses the share below would mean little, so a fixture that lost its
    // attributes fails here.
    QVERIFY(crossings.ellipses > 50);
    QCOMPARE(crossings.crossedBoxes, QStringList());
    // Twenty times the crossed ones may not exceed the whole, which is a limit of 5 %: 100
    // ellipses allow 5. Multiplying keeps the comparison in whole numbers without rounding.
    QVERIFY(crossings.crossedEllipses * 20 <= crossings.ellipses);
}

// An entity added where the user sees it, then dragged within the view: the
// items already shown stay where they were in the window.
void TestView::viewStaysWhenItemsAddedOrDragged()
{
    ZoomableView *view = viewOf(*window);
    suzhnost *first = DrawDriver::addEntity(*window);
    QVERIFY(first);
    QCoreApplication::processEvents();
    // The place is noted in pixels of the viewport, not on the sheet: scrolling or zooming would
    // change it although the item itself stayed. Pending events are handled first so that a
    // delayed scroll does not come after the measurement.
    const QPoint firstShown = view->mapFromScene(first->scenePos());
    suzhnost *second = DrawDriver::addEntity(*window);
    QVERIFY(second);
    QCoreApplication::processEvents();
    // The new entity has to be in sight as a whole without the view moving towards it, which the
    // comparison on the next line confirms.
    QVERIFY(view->viewport()->rect().contains(
        view->mapFromScene(second->sceneBoundingRect()).boundingRect()));
    QCOMPARE(view->mapFromScene(first->scenePos()), firstShown);

    const QPointF grab = UiDriver::freePointOf(second);
    UiDriver::drag(view, grab, grab + QPointF(60, 80));
    QCoreApplication::processEvents();
    // The second entity starts at (300, 100), one step of 300 to the right in the row, and must
    // have followed the pointer exactly by (60, 80).
    QCOMPARE(second->scenePos(), QPointF(300, 100) + QPointF(60, 80));
    QCOMPARE(view->mapFromScene(first->scenePos()), firstShown);
}

void TestView::namesBreakBetweenWords_data()
{
    // The names differ in what they offer as a place to break: none, spaces, underscores, or both,
    // each in two scripts.
    QTest::addColumn<QString>("name");
    QTest::newRow("Latin, one word") << "IsPermittedToLogonRemotely";
    QTest::newRow("Latin, words") << "Date of the last successful logon";
    QTest::newRow("Latin, underscores") << "is_permitted_to_logon_remotely";
    QTest::newRow("Latin, words with underscores") << "last_logon date_of_the_record";
    QTest::newRow("Cyrillic, one word") << "НомерАбонементаЧитателя";
    QTest::newRow("Cyrillic, words") << "Дата поступления товара на склад";
    QTest::newRow("Cyrillic, underscores") << "Номер_абонемента_читателя";
    QTest::newRow("Cyrillic, words with underscores") << "Номер_абонемента читателя_библиотеки";
}

// Where a name is wider than its text it breaks between words only: a word
// wider than the text is shown whole on its own line, never split.
void TestView::namesBreakBetweenWords()
{
    QFETCH(QString, name);
    suzhnost *entity = QuickSetup::entity(*window, name);
    // The same name goes on the entity and on the attribute, since their texts have different
    // widths and may break it at different places.
    atribut *attribute = QuickSetup::attribute(*window, entity, name, QString(), "int");
    for (QGraphicsItem *item : {entityNameText(entity), attributeNameText(attribute)}) {
        // Must be read before readyToRead() is called, as that call is what brings the real text
        // item into being. A different rectangle afterwards would shift whatever was laid out with
        // the first one.
        const QRectF kept = item->boundingRect();
        auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(readyToRead(item));
        QVERIFY(text);
        // The outline measured before the text was made is the one it has.
        QCOMPARE(text->boundingRect(), kept);
        const QTextBlock block = text->document()->firstBlock();
        // Checks that the document holds the name unchanged, so that the line breaks found below
        // come from the layout and not from characters put into the text.
        QCOMPARE(block.text(), name);
        QStringList lines;
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength());
        }
        const QString shown = lines.join(QStringLiteral(" | "));
        // At each break the last character of one line and the first of the next are looked at,
        // and one of them must be neither a letter nor a digit. "Date of " followed by "the"
        // passes because of the space; "is_permitted_" followed by "to" passes because the
        // underscore counts as such a character. A name on one line has no break to check.
        for (int i = 1; i < lines.size(); ++i) {
            const QChar before = lines.at(i - 1).back();
            const QChar after = lines.at(i).front();
            QVERIFY2(!before.isLetterOrNumber() || !after.isLetterOrNumber(), qPrintable(shown));
        }
    }
}

void TestView::ctrlWheelZoomsAboutPointer()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    // Arranging zooms out to show everything, so the view is brought back to 100 % for a known
    // start with room to scroll.
    QVERIFY(chooseEntry(*window, "Вид", "Масштаб 100%"));
    ZoomableView *view = viewOf(*window);
    const QPoint pointer(200, 150);
    const QPointF under = view->mapToScene(pointer);
    // An angle of 120 is one notch of an ordinary wheel, and a positive one means away from the
    // user, which zooms in. The event goes to the viewport because that is the widget under the
    // pointer.
    QWheelEvent wheel(pointer, view->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(view->zoom() > 1.1);
    // Scroll bars move by whole pixels, so the point may land up to 2 pixels off. Zooming about
    // the centre of the view would move it much further.
    QVERIFY(QLineF(view->mapFromScene(under), pointer).length() <= 2);

    // Without Ctrl the wheel scrolls as before.
    const qreal zoom = view->zoom();
    // The delta is negative here: turned towards the user, the wheel moves the view down and the
    // scroll bar's value up.
    QWheelEvent plain(pointer, view->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const int scrolled = view->verticalScrollBar()->value();
    QApplication::sendEvent(view->viewport(), &plain);
    QCOMPARE(view->zoom(), zoom);
    QVERIFY(view->verticalScrollBar()->value() > scrolled);
}

void TestView::middleDragPansEmptySheet()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    QVERIFY(chooseEntry(*window, "Вид", "Масштаб 100%"));
    ZoomableView *view = viewOf(*window);
    view->centerOn(window->scene->itemsBoundingRect().center());
    QPoint start(view->viewport()->width() / 2, view->viewport()->height() / 2);
    for (int x = 10; x < view->viewport()->width() && view->itemAt(start); x += 10)
        start = QPoint(x, 30);
    QVERIFY(!view->itemAt(start));
    // Taken so that a pan can be told from a drag: the view may scroll but no item may move.
    const QVector<QPointF> positions = positionsOf(*window);
    const QPointF before = view->mapToScene(start);
    QWidget *viewport = view->viewport();
    const QPoint end = start + QPoint(-60, -40);
    QTest::mousePress(viewport, Qt::MiddleButton, Qt::NoModifier, start);
    // Built by hand so that it states the middle button as held. A move has no button as its
    // cause, hence NoButton before it.
    QMouseEvent move(QEvent::MouseMove, end, viewport->mapToGlobal(end), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::MiddleButton, Qt::NoModifier, end);
    // The sheet point that was under the pointer went with it.
    QVERIFY(QLineF(view->mapFromScene(before), end).length() <= 2);
    QCOMPARE(positionsOf(*window), positions);
}

// Far out, a picture of the sheet is the same whether the texts are there or
// not; at 100% they show.
void TestView::farZoomSkipsTexts()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    // Measured once, while the texts are visible, so that all the pictures have the same size and
    // show the same part of the sheet.
    const QRectF area = window->scene->itemsBoundingRect();
    auto picture = [this, &area](qreal scale) {
        // The scene is rendered directly, without a view, at the scale asked for. The extra 2
        // pixels each way keep the edge from being cut when the size is rounded.
        QImage image((area.size() * scale).toSize() + QSize(2, 2), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.translate(-area.topLeft());
        window->scene->render(&painter, area, area);
        return image;
    };
    QList<QGraphicsItem *> texts;
    for (QGraphicsItem *item : sceneWalk(window->scene)) {
        const QString kind = kindOf(item);
        // The three kinds of text on a sheet: names of entities, names of attributes and the
        // degrees on diamonds. They are collected first and hidden later, after the pictures with
        // texts are taken.
        if (kind == Kind::EntityText || kind == Kind::AttributeText || kind == Kind::DegreeText)
            texts << item;
    }
    const QImage farWithTexts = picture(0.1);
    const QImage nearWithTexts = picture(1);
    for (QGraphicsItem *text : texts)
        text->setVisible(false);
    QCOMPARE(picture(0.1), farWithTexts);
    // Shows that hiding the texts does make a difference where they are drawn; without it the
    // comparison at 0.1 would also pass for texts that are not drawn at any zoom.
    QVERIFY(picture(1) != nearWithTexts);
}

// So far out that attributes would be dots, the view draws the entity boxes
// and the relationships alone: hiding every attribute changes nothing there,
// while near the attributes show.
void TestView::wholeSheetOfManyTablesShowsBoxes()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    ZoomableView *view = viewOf(*window);
    // Events are handled before the picture is taken so that scrolling and repaints asked for
    // earlier are done.
    auto shot = [view] {
        QCoreApplication::processEvents();
        return view->viewport()->grab().toImage();
    };
    auto darkPixels = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        }
        return dark;
    };
    // Fixed while the attributes are visible. Hiding them could change the items' rectangle, and
    // the second far picture would then look at another part of the sheet.
    const QPointF middle = window->scene->itemsBoundingRect().center();
    auto farShot = [&] {
        // The transform is set directly instead of by steps or by fitting, so the scale is 0.03
        // whatever the size of the window.
        view->setTransform(QTransform::fromScale(0.03, 0.03));
        view->centerOn(middle);
        return shot();
    };
    const QImage far = farShot();
    view->resetZoom();
    view->centerOn(centreOf(entityByName(window->scene, "Orders")));
    const QImage near = shot();

    QList<QGraphicsItem *> attributes;
    for (QGraphicsItem *entity : entitiesOf(*window))
        attributes += attributesOf(entity);
    for (QGraphicsItem *attribute : attributes)
        attribute->setVisible(false);
    // Has to come before the next far picture: it relies on the view still standing at 100 % over
    // Orders, where it was left.
    QVERIFY(shot() != near);
    const QImage farWithoutAttributes = farShot();
    // More than 56 dark pixels, four for each of the 14 tables on average. An empty picture would
    // otherwise equal another empty one in the comparison below.
    QVERIFY(darkPixels(far) > 14 * 4); // every table's box shows
    QCOMPARE(farWithoutAttributes, far);
}

// Thirty thousand tables in the row a load without a layout gives them:
// «Весь лист» shows every one, each drawn where it stands.
void TestView::wholeSheetOfThirtyThousandEntities()
{
    constexpr int Tables = 30000;
    for (int table = 1; table <= Tables; ++table)
        QuickSetup::entity(*window, QStringLiteral("Таблица%1").arg(table));
    // Lets the view take in the new items before it is asked to show them all.
    QCoreApplication::processEvents();
    QVERIFY(chooseEntry(*window, "Вид", "Весь лист"));
    ZoomableView *view = viewOf(*window);
    const QRect viewport = view->viewport()->rect();
    const QList<QGraphicsItem *> entities = entitiesOf(*window);
    QCOMPARE(entities.size(), Tables);
    // The entities outside are counted, so a failure gives one number instead of stopping at the
    // first of thousands.
    int outside = 0;
    for (const QGraphicsItem *entity : entities)
        outside +=
            !viewport.contains(view->mapFromScene(entity->sceneBoundingRect()).boundingRect());
    QCOMPARE(outside, 0);
    const QImage shot = view->viewport()->grab().toImage();
    // At this zoom a box is about as small as a pixel and its place is rounded, so the eight
    // neighbouring pixels are accepted as well. Points beyond the picture are passed over, because
    // reading a pixel there is not valid.
    auto drawnNear = [&shot](const QPoint &at) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint pixel = at + QPoint(dx, dy);
                if (shot.rect().contains(pixel) && qGray(shot.pixel(pixel)) < 128)
                    return true;
            }
        }
        return false;
    };
    // The first, the middle and the last entity stand for the whole row: if positions were rounded
    // or clipped along its great length, the far ones would be drawn elsewhere.
    for (const QGraphicsItem *entity : {entities.first(), entities.at(Tables / 2), entities.last()})
        QVERIFY(drawnNear(view->mapFromScene(entity->sceneBoundingRect().center())));
}

void TestView::draggedLinesAsBefore_data()
{
    QTest::addColumn<bool>("diamond");
    QTest::addColumn<qreal>("zoom");
    // Zooms in once while the button is held, so a drag that began with the lines out of the index
    // has to put them back midway.
    QTest::addColumn<bool>("zoomedMidway");
    // Says what is expected: whether the lines leave the index and the rest of the sheet is drawn
    // from a picture. It is true for the two rows that stay at 100 % and false as soon as another
    // zoom is involved.
    QTest::addColumn<bool>("outOfIndex");
    QTest::newRow("entity at 100 %") << false << 1.0 << false << true;
    QTest::newRow("entity at 150 %") << false << 1.5 << false << false;
    QTest::newRow("entity zoomed while dragged") << false << 1.0 << true << false;
    QTest::newRow("diamond at 100 %") << true << 1.0 << false << true;
}

// Dragged at 100 %, the relationship lines of an entity or of a diamond leave
// the scene's index for the drag: they ignore the view's transformations, which at 100 % draws and
// hits them exactly as before. Zoomed, they stay. Either way the sheet shows
// what it shows once the button is let go, a press finds the lines, and then
// every line is back as it was.
void TestView::draggedLinesAsBefore()
{
    QFETCH(bool, diamond);
    QFETCH(qreal, zoom);
    QFETCH(bool, zoomedMidway);
    QFETCH(bool, outOfIndex);
    loadNorthwind(*window);
    ZoomableView *view = viewOf(*window);
    view->setTransform(QTransform::fromScale(zoom, zoom));
    QGraphicsItem *dragged = entityByName(window->scene, "Orders");
    if (diamond) {
        // Out of the stack of diamonds at the origin, as a user leaves it.
        QGraphicsItem *entity = dragged;
        dragged = relationshipsOfEntity(window->scene, entity, true).value(0);
        QVERIFY(dragged);
        dragged->setPos(window->scene->itemsBoundingRect().bottomLeft() + QPointF(200, 200));
    }
    // For a diamond these are its own connectors; for an entity they are the lines ending at it,
    // which belong to the diamonds around it.
    const QList<QGraphicsItem *> lines = diamond ? childrenOfKind(dragged, Kind::RelationshipLine)
                                                 : linesOfEntity(window->scene, dragged);
    QVERIFY(lines.size() >= 2);
    // Counts the lines that carry the flag, so one number tells whether all of them, none or just
    // some were changed.
    auto ignoringTransformations = [&lines] {
        int count = 0;
        for (const QGraphicsItem *line : lines)
            count += bool(line->flags() & QGraphicsItem::ItemIgnoresTransformations);
        return count;
    };
    auto shot = [view] {
        QCoreApplication::processEvents();
        return view->viewport()->grab().toImage();
    };

    // A diamond is pressed inside its lower corner, below its degree text.
    const QPointF from =
        diamond ? dragged->mapToScene(QPointF(60, 30)) : UiDriver::freePointOf(dragged);
    // Makes sure the press will take hold of the intended item. Another item on top would be
    // dragged instead and the test would follow the wrong lines.
    QCOMPARE(window->scene->itemAt(from, QTransform()), dragged);
    const QPointF to = from + QPointF(60, 40);
    const QPointF before = dragged->scenePos();
    UiDriver::press(view, from);
    // The drag is made in two moves, with a pause between them in which the zoom can change.
    UiDriver::moveHeld(view, from + QPointF(30, 20));
    if (zoomedMidway) {
        view->zoomIn();
        // No events are handled between zooming and this check, so the lines must be restored by
        // the zoom itself. Drawn once at the new zoom with the flag still set, they would keep
        // their old size and miss their ends.
        QCOMPARE(ignoringTransformations(), 0); // before the view draws again
    }
    UiDriver::moveHeld(view, to);
    // The item's travel less the pointer's. A remainder below one unit is allowed, as the pointer
    // moves in whole pixels and these are not whole units once the view is zoomed.
    const QPointF moved = dragged->scenePos() - before - (to - from);
    QVERIFY2(qAbs(moved.x()) < 1 && qAbs(moved.y()) < 1, "the item follows the pointer");
    QCOMPARE(ignoringTransformations(), outOfIndex ? lines.size() : 0);
    QCOMPARE(view->dragPicture().isUp(), outOfIndex);
    // Taken with the button still down; the picture after the release has to equal it.
    const QImage during = shot();
    for (QGraphicsItem *item : lines) {
        auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item);
        // The middle of the line is a point certain to lie on it. The scene must find the line
        // there although the index no longer holds it in the usual way.
        const QPointF onLine = line->mapToScene(line->line().pointAt(0.5));
        QVERIFY(window->scene->items(onLine).contains(line));
    }

    UiDriver::release(view, to);
    QCOMPARE(ignoringTransformations(), 0);
    QCOMPARE(view->dragPicture().isUp(), false);
    // The same pixels as during the drag, so nothing jumps when the lines return to the index and
    // the picture is dropped.
    QCOMPARE(shot(), during);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

namespace {
// What the window shows of the view: its pixels in the window's backing store,
// as the repaints of each move left them.
QImage onScreen(QGraphicsView *view)
{
    // The whole window is asked for its pixels, cut down to where the viewport lies in it.
    // Grabbing the viewport itself would draw it anew and hide what the partial repaints left
    // behind. The fixed format makes pixels of two grabs comparable.
    QWidget *top = view->window();
    const QRect area(view->viewport()->mapTo(top, QPoint()), view->viewport()->size());
    return top->windowHandle()
        ->screen()
        ->grabWindow(top->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels where the window shows other than a repaint of the whole view draws,
// outside the items' own rectangles: Qt's dashed selection frame starts its
// dashes elsewhere when only part of it is repainted.
int strayPixels(QGraphicsView *view, const QList<QGraphicsItem *> &items)
{
    // Has to be read first, as the repaint on the next line overwrites what the moves left on the
    // screen.
    const QImage shown = onScreen(view);
    // repaint() draws at once, where update() would only ask for it later and the second grab
    // might come too early.
    view->viewport()->repaint();
    const QImage whole = onScreen(view);
    // The rectangles of the given items, widened by 2 pixels for pens and rounding. A difference
    // within them is not counted.
    QRegion own;
    for (const QGraphicsItem *item : items)
        own += view->mapFromScene(item->sceneBoundingRect()).boundingRect().adjusted(-2, -2, 2, 2);
    int stray = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x)
            stray += shown.pixel(x, y) != whole.pixel(x, y) && !own.contains(QPoint(x, y));
    }
    return stray;
}
} // namespace

void TestView::dragOverPictureLeavesNoTrail_data()
{
    QTest::addColumn<QString>("dragged");
    // What happens after the third of six moves: nothing, a key or a scroll.
    QTest::addColumn<QString>("midway");
    QTest::newRow("entity") << "entity"
                            << "";
    QTest::newRow("diamond") << "diamond"
                             << "";
    QTest::newRow("two selected entities") << "two entities"
                                           << "";
    QTest::newRow("key pressed midway") << "entity"
                                        << "key";
    QTest::newRow("view scrolled midway") << "entity"
                                          << "scroll";
}

// During a drag the view draws the rest of the sheet from a picture and the
// dragged items over it, repainting only where they were and are: after every
// move the window shows what a repaint of the whole view draws, and once the
// button is let go, the sheet as it is. A key pressed during the drag may
// change the sheet, and a scrolled view no longer fits the picture: it is
// given up, and the next move takes a new one.
void TestView::dragOverPictureLeavesNoTrail()
{
    QFETCH(QString, dragged);
    QFETCH(QString, midway);
    loadNorthwind(*window);
    ZoomableView *view = viewOf(*window);
    QGraphicsItem *entity = entityByName(window->scene, "Products");
    QGraphicsItem *grabbed = entity;
    QList<QGraphicsItem *> moving = {entity};
    if (dragged == "diamond") {
        grabbed = relationshipsOfEntity(window->scene, entity, true).value(0);
        QVERIFY(grabbed);
        // Out of the stack of diamonds at the origin, as a user leaves it.
        grabbed->setPos(window->scene->itemsBoundingRect().bottomLeft() + QPointF(200, 200));
        // Only the diamond moves in this case, so its rectangle alone is excepted when stray
        // pixels are counted.
        moving = {grabbed};
    } else if (dragged == "two entities") {
        QGraphicsItem *other = entityByName(window->scene, "Suppliers");
        QVERIFY(other);
        // With both selected, pressing on one drags the two together. The one grabbed is still
        // Products.
        other->setSelected(true);
        entity->setSelected(true);
        moving.append(other);
    }
    const QPointF from =
        dragged == "diamond" ? grabbed->mapToScene(QPointF(60, 30)) : UiDriver::freePointOf(entity);
    QCoreApplication::processEvents(); // the view's scroll range takes in the moved diamond
    // Brings the grab point into the view, since a press outside the viewport would reach nothing.
    // The events handled before it matter: the view cannot scroll to where the diamond now stands
    // until its range has grown.
    view->centerOn(from);
    QCoreApplication::processEvents();
    QVERIFY(view->viewport()->rect().contains(view->mapFromScene(from)));
    QCOMPARE(window->scene->itemAt(from, QTransform()), grabbed);
    // Starting places in the order of the moving items, for the comparison at the end.
    QList<QPointF> starts;
    for (const QGraphicsItem *item : moving)
        starts.append(item->scenePos());

    UiDriver::press(view, from);
    // An uneven step, so that old and new places overlap in part and a strip left unpainted would
    // show. Each move is reckoned from the start: the sixth is at from + (138, 102).
    const QPointF step(23, 17);
    for (int move = 1; move <= 6; ++move) {
        UiDriver::moveHeld(view, from + move * step);
        // A bare Shift changes nothing on the sheet, but the view cannot know that in advance, so
        // it has to give the picture up as for any other key.
        if (move == 3 && midway == "key")
            QTest::keyClick(view->viewport(), Qt::Key_Shift);
        if (move == 3 && midway == "scroll")
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 40);
        QCoreApplication::processEvents();
        // Up after each move except the third when something happened midway. That it is up again
        // after the fourth shows a new picture was taken.
        QCOMPARE(view->dragPicture().isUp(), !(move == 3 && !midway.isEmpty()));
        QCOMPARE(strayPixels(view, moving), 0);
    }
    // All items must have moved by the full six steps, so neither the key nor the scroll broke the
    // drag or lost part of its way.
    for (int i = 0; i < moving.size(); ++i)
        QCOMPARE(moving.at(i)->scenePos(), starts.at(i) + 6 * step);

    UiDriver::release(view, from + 6 * step);
    QCoreApplication::processEvents();
    QVERIFY(!view->dragPicture().isUp());
    QCOMPARE(strayPixels(view, moving), 0);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

// Far out, each relationship line shows where no entity box covers it.
void TestView::wholeSheetShowsRelationshipLines()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    ZoomableView *view = viewOf(*window);
    view->setTransform(QTransform::fromScale(0.05, 0.05));
    view->centerOn(window->scene->itemsBoundingRect().center());
    QCoreApplication::processEvents();
    const QImage far = view->viewport()->grab().toImage();
    // Accepts a dark pixel next to the point as well: at a scale of 0.05 one pixel covers 20
    // units, and the middle of a line rarely falls on the centre of one.
    auto darkAround = [&far](const QPoint &at) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                if (far.rect().contains(p) && qGray(far.pixel(p)) < 128)
                    return true;
            }
        }
        return false;
    };
    auto underABox = [this](const QPointF &point) {
        for (QGraphicsItem *entity : entitiesOf(*window)) {
            // The margin of 40 units is 2 pixels at this scale. It keeps a box's dark border from
            // being taken for the line.
            if (entity->sceneBoundingRect().adjusted(-40, -40, 40, 40).contains(point))
                return true;
        }
        return false;
    };
    int looked = 0;
    int seen = 0;
    for (QGraphicsItem *diamond : relationshipsOf(*window)) {
        for (QGraphicsItem *item : childrenOfKind(diamond, Kind::RelationshipLine)) {
            auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item);
            const QPointF middle = line->mapToScene(line->line().center());
            // A line is left out when its middle or its starting point lies under or close to a
            // box, as it could not be told from the box there.
            if (underABox(middle) || underABox(line->mapToScene(line->line().p1())))
                continue;
            ++looked;
            seen += darkAround(view->mapFromScene(middle));
        }
    }
    // Enough lines must remain after the exceptions; with none left, the comparison below would be
    // 0 with 0.
    QVERIFY(looked >= 5);
    QCOMPARE(seen, looked);
}

namespace {
// What the view shows zoomed out to `scale` about `middle`: drawn by the
// window's view or, with `fresh`, by a view that never drew the sheet before,
// of the same size and showing the same part of it.
QImage farPicture(MainWindow &window, qreal scale, const QPointF &middle, bool fresh)
{
    ZoomableView *view = viewOf(window);
    view->setTransform(QTransform::fromScale(scale, scale));
    view->centerOn(middle);
    QCoreApplication::processEvents();
    // The window's view is positioned in both cases, since the second view copies its settings
    // from it.
    if (!fresh)
        return view->viewport()->grab().toImage();
    ZoomableView other;
    other.setScene(window.scene);
    other.resize(view->size());
    // The part of the sheet and the transform are set before the scroll bars, whose ranges follow
    // from them. Values set earlier would be cut to the old range and the two views would show
    // different places.
    other.setSceneRect(view->sceneRect());
    other.setTransform(view->transform());
    other.horizontalScrollBar()->setValue(view->horizontalScrollBar()->value());
    other.verticalScrollBar()->setValue(view->verticalScrollBar()->value());
    return other.viewport()->grab().toImage();
}
} // namespace

void TestView::farSheetFollowsEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("entity dragged") << "drag entity";
    QTest::newRow("diamond dragged") << "drag diamond";
    QTest::newRow("entity deleted") << "delete entity";
    QTest::newRow("relationship added") << "relate";
}

// Zoomed out, the sheet is drawn from an outline kept from one repaint to the
// next. A change made at 100 % shows once the user zooms out again, exactly as
// a view that never drew the sheet shows it.
void TestView::farSheetFollowsEveryChange()
{
    QFETCH(QString, change);
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    const qreal far = 0.05;
    const QPointF middle = window->scene->itemsBoundingRect().center();
    // Taken before the change for two reasons: it makes the view build what it keeps between
    // repaints, and it is what the later picture must differ from.
    const QImage before = farPicture(*window, far, middle, false);

    ZoomableView *view = viewOf(*window);
    // Back to 100 % for the change itself, as a user would do it. Each branch that uses the mouse
    // then centres on its item so that the events land in the view.
    view->resetZoom();
    QGraphicsItem *orders = entityByName(window->scene, "Orders");
    if (change == "drag diamond") {
        QGraphicsItem *diamond = relationshipsOfEntity(window->scene, orders, true).value(0);
        QVERIFY(diamond);
        view->centerOn(diamond);
        const QPointF grab = diamond->mapToScene(60, -25);
        UiDriver::drag(view, grab, grab + QPointF(300, -250));
    } else if (change == "drag entity") {
        view->centerOn(orders);
        const QPointF grab = UiDriver::freePointOf(orders);
        UiDriver::drag(view, grab, grab + QPointF(-300, 250));
    } else if (change == "delete entity") {
        // Nothing refers to it: deleting it asks no more than the question.
        QGraphicsItem *details = entityByName(window->scene, "Order Details");
        view->centerOn(details);
        // Goes through the user's way of deleting, question included; the line below makes sure
        // the entity is really gone.
        QVERIFY(DrawDriver::deleteItem(*window, details));
        QVERIFY(!entityByName(window->scene, "Order Details"));
    } else {
        QuickSetup::relate(*window, orders, entityByName(window->scene, "Region"),
                           QStringLiteral("1:N"), QStringLiteral("FK_Orders_Region"));
    }
    QCoreApplication::processEvents();

    const QImage after = farPicture(*window, far, middle, false);
    // First the change must be visible at all, otherwise equality with the fresh view could come
    // from a change too small to draw. Both pictures use the same scale and the middle measured at
    // the start.
    QVERIFY(after != before);
    QCOMPARE(after, farPicture(*window, far, middle, true));
}

void TestView::wholeSheetTakesInEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("attribute moved out") << "attribute";
    QTest::newRow("text given new HTML") << "html";
    QTest::newRow("text edited in its document") << "document";
    // The only row that adds an item to the scene; the other three alter one already there.
    QTest::newRow("entity drawn far off") << "entity";
}

// "Весь лист" measures the diagram once until it changes: after any change
// that widens the diagram, even one to an attribute or a text, it shows every
// item again.
void TestView::wholeSheetTakesInEveryChange()
{
    QFETCH(QString, change);
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    // The first fit makes the view measure the diagram. A view that went on using that measure
    // would fail at the second fit below.
    QVERIFY(chooseEntry(*window, "Вид", "Весь лист"));
    ZoomableView *view = viewOf(*window);
    const QRectF shownBefore = view->mapToScene(view->viewport()->rect()).boundingRect();
    const QRectF items = window->scene->itemsBoundingRect();

    // The lowest entity: what grows downwards from it leaves the diagram.
    QGraphicsItem *lowest = entitiesOf(*window).value(0);
    // The greatest bottom is the lowest on the sheet. The search starts from the first entity, so
    // it also works for a single one.
    for (QGraphicsItem *entity : entitiesOf(*window)) {
        if (entity->sceneBoundingRect().bottom() > lowest->sceneBoundingRect().bottom())
            lowest = entity;
    }
    // Four hundred lines make the text far taller than the diagram's margin, so it reaches out of
    // what was shown.
    const QString manyLines = QStringLiteral("name<br>").repeated(400);
    QGraphicsItem *name = childrenOfKind(lowest, Kind::EntityText).value(0);
    QVERIFY(name);
    if (change == "attribute") {
        QGraphicsItem *attribute = attributesOf(lowest).value(0);
        QVERIFY(attribute);
        // The target is a sheet point, 2000 units beyond the lower right corner, but an
        // attribute's position is relative to its entity, hence the mapping.
        attribute->setPos(lowest->mapFromScene(items.bottomRight() + QPointF(2000, 2000)));
    } else if (change == "html") {
        setHtmlOf(name, manyLines);
    } else if (change == "document") {
        auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(readyToRead(name));
        QVERIFY(text);
        // Writes into the document behind the item's back: no function of the item is called, so
        // the change can be noticed only through the document. The cursor goes to the end so that
        // the name is kept and the lines are added after it.
        QTextCursor cursor(text->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertHtml(manyLines);
    } else {
        suzhnost *entity = DrawDriver::drawEntity(*window, QStringLiteral("FarOff"));
        QVERIFY(entity);
        entity->setPos(items.topLeft() - QPointF(3000, 3000));
    }
    QCoreApplication::processEvents();
    // Checks that the change did leave the part shown before; otherwise the second fit would have
    // nothing to do.
    QVERIFY(!shownBefore.contains(window->scene->itemsBoundingRect()));

    QVERIFY(chooseEntry(*window, "Вид", "Весь лист"));
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    QVERIFY(shown.contains(window->scene->itemsBoundingRect()));
}

void TestView::findEntity_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::newRow("exact") << "Orders"
                           << "Orders";
    // The rows cover three ways to match: the same text, the same text in another case, and a part
    // of the name.
    QTest::newRow("other case") << "region"
                                << "Region";
    QTest::newRow("inside the name") << "DETAIL"
                                     << "Order Details";
    QTest::newRow("exact before longer") << "customers"
                                         << "Customers";
}

void TestView::findEntity()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    pressShortcut(*window, QKeySequence("Ctrl+F"));
    QDialog *dialog = window->findDialog;
    QVERIFY(dialog && dialog->isVisible());
    auto *nameEdit = dialog->findChild<QLineEdit *>("nameEdit");
    // Typed key by key as a user would, which lets the completer react and open its list.
    QTest::keyClicks(nameEdit, typed);
    // The list is a window of its own above the dialog and would take the click meant for the
    // button.
    if (nameEdit->completer()->popup()->isVisible())
        nameEdit->completer()->popup()->hide();
    nameEdit->setText(typed); // the popup may have completed the text already
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();

    QGraphicsItem *current = window->currentItem;
    // The found entity becomes both the current item and a selected one, so commands for either
    // work on it next.
    QVERIFY(isEntity(current));
    QCOMPARE(entityName(current), found);
    QVERIFY(current->isSelected());
    // Centred, as far as the sheet lets the view scroll.
    ZoomableView *view = viewOf(*window);
    const QPoint shownAt = view->mapFromScene(centreOf(current));
    const QPoint middle = view->viewport()->rect().center();
    // A view cannot scroll beyond the sheet, so an entity near its edge may stay off centre. Off
    // by more than 2 pixels is accepted only in a direction whose bar stands at one of its ends.
    auto atLimit = [](const QScrollBar *bar) {
        return bar->value() == bar->minimum() || bar->value() == bar->maximum();
    };
    QVERIFY(view->viewport()->rect().contains(
        view->mapFromScene(current->sceneBoundingRect()).boundingRect()));
    QVERIFY(qAbs(shownAt.x() - middle.x()) <= 2 || atLimit(view->horizontalScrollBar()));
    QVERIFY(qAbs(shownAt.y() - middle.y()) <= 2 || atLimit(view->verticalScrollBar()));
}

void TestView::findCompletesFromNames()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Найти сущность..."));
    QDialog *dialog = window->findDialog;
    QVERIFY(dialog);
    QCompleter *completer = dialog->findChild<QLineEdit *>("nameEdit")->completer();
    QVERIFY(completer);
    // The prefix is in capitals while the names are not, so this also checks that case is ignored.
    // It is set directly, without opening the list.
    completer->setCompletionPrefix("ORD");
    QStringList offered;
    for (int row = 0; row < completer->completionCount(); ++row) {
        // A completer gives the text of its current row only, so each row is made current in turn.
        completer->setCurrentRow(row);
        offered << completer->currentCompletion();
    }
    // The order of the offers is not part of the check.
    offered.sort();
    QCOMPARE(offered, QStringList({"Order Details", "Orders"}));
}

void TestView::findUnknownNameSaysSo()
{
    loadNorthwind(*window);
    QGraphicsItem *before = window->currentItem;
    // Asked through the window's member, without the dialog. A miss must return false, leave the
    // current item alone and name the text in the status bar, where the user can see what was not
    // found.
    QVERIFY(!window->findEntity("Warehouses"));
    QCOMPARE(window->currentItem.get(), before);
    QVERIFY(window->statusBar()->currentMessage().contains("Warehouses"));
}

void TestView::saveNewSheetLoadRestoresPositions()
{
    DrawDriver::loadScheme(*window, QFINDTESTDATA(Northwind));
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    // The user moves an entity and one of its attributes by hand.
    QGraphicsItem *orders = entityByName(window->scene, "Orders");
    // Both points are worked out before the press, so the target is the free point plus (33, 17)
    // even though the entity moves along.
    UiDriver::drag(viewOf(*window), UiDriver::freePointOf(orders),
                   UiDriver::freePointOf(orders) + QPointF(33, 17));
    // The eighth attribute, counted from zero. Moving it apart from its entity makes a layout that
    // recorded only entities fail.
    QGraphicsItem *freight = attributesOf(orders).value(7);
    UiDriver::drag(viewOf(*window), UiDriver::freePointOf(freight),
                   UiDriver::freePointOf(freight) + QPointF(-21, 40));
    const QVector<QPointF> positions = positionsOf(*window);
    // Taken from the scene before saving, to be compared with the file: the positions go into the
    // file beside it and must leave the schema itself untouched.
    const QByteArray schema = schemaBytes(*window->scene);

    const QString fileName = dir.filePath("northwind.ermdb");
    DrawDriver::saveScheme(*window, fileName);
    QCOMPARE(fileBytes(fileName), schema);
    QVERIFY(QFile::exists(fileName + ".layout"));

    QVERIFY(chooseEntry(*window, "Файл", "Новый лист"));
    // The sheet has to be empty before the load; otherwise the recorded places would not be used,
    // as loadBesideOtherItemsKeepsTheRow() shows.
    QVERIFY(window->scene->items().isEmpty());
    DrawDriver::loadScheme(*window, fileName);
    QCOMPARE(positionsOf(*window), positions);
    QCOMPARE(detachedLines(*window), QStringList());
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

// Entities without a record keep the place the load gives them; the rest,
// matched by name and order, take theirs.
void TestView::layoutMatchesByNameAndOrder()
{
    DrawDriver::loadScheme(*window, QFINDTESTDATA(Northwind));
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    const QString fileName = dir.filePath("edited.ermdb");
    DrawDriver::saveScheme(*window, fileName);
    // Noted before the file is edited, as the sheet is emptied further down.
    const QPointF productsAt = entityByName(window->scene, "Products")->pos();

    // The schema file gets a new first table, and Region is gone.
    QString text = QString::fromUtf8(fileBytes(fileName));
    // Placed first, so that every other entity moves down by one. Matching by order alone would
    // then give each entity its neighbour's place.
    text.prepend(
        "<suzhnost>Warehouses</suzhnost>\n<atribut>WarehouseID//keyInt//int//0</atribut>\n");
    // Removes the entity's record and the attribute lines that follow it. The relationship that
    // names Region has to go as well, since its main entity no longer exists.
    text.replace(QRegularExpression("<suzhnost>Region</suzhnost>\n(<atribut>[^\n]*\n)*"), "");
    text.replace("Region-Territories-1:N-FK_Territories_Region;", "");
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();

    QVERIFY(chooseEntry(*window, "Файл", "Новый лист"));
    DrawDriver::loadScheme(*window, fileName);
    // One entity was added to the 14 and one removed.
    QCOMPARE(entitiesOf(*window).size(), 14);
    // The new entity has no recorded place and gets the one for the first in the row, (0, 100).
    QCOMPARE(entityByName(window->scene, "Warehouses")->pos(), QPointF(0, 100));
    QCOMPARE(entityByName(window->scene, "Products")->pos(), productsAt);
    QCOMPARE(detachedLines(*window), QStringList());
}

// Recorded places would put the diagram over what the sheet already holds.
void TestView::loadBesideOtherItemsKeepsTheRow()
{
    DrawDriver::loadScheme(*window, QFINDTESTDATA(Northwind));
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    const QString fileName = dir.filePath("beside.ermdb");
    DrawDriver::saveScheme(*window, fileName);
    QVERIFY(chooseEntry(*window, "Файл", "Новый лист"));
    // A single entity is enough to make the sheet count as occupied.
    QVERIFY(chooseEntry(*window, "Сущность", "Добавить сущность"));
    DrawDriver::loadScheme(*window, fileName);
    const QList<QGraphicsItem *> entities = entitiesOf(*window);
    // The 14 loaded entities and the one that was there. The latter stands first, at (0, 100), and
    // the loaded ones continue the row in steps of 300: entity 1 at (300, 100), entity 14 at
    // (4200, 100).
    QCOMPARE(entities.size(), 15);
    for (int i = 0; i < entities.size(); ++i)
        QCOMPARE(entities.at(i)->pos(), QPointF(i * 300, 100));
}

void TestView::damagedLayoutStillLoads_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::newRow("not a layout") << QByteArray("\x89PNG\r\n\x1a\n garbage");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("number is text")
        << QByteArray("veltrin-layout 1\nentity\tCategories\tleft\t100\t0\n");
    // The record announces 4 attributes and one follows, so the file ends before the record is
    // complete.
    QTest::newRow("attributes missing")
        << QByteArray("veltrin-layout 1\nentity\tCategories\t0\t100\t4\nattribute\t1\t2\n");
    // The text reads as a floating-point number but is no place on a sheet, so being able to parse
    // it is not enough.
    QTest::newRow("infinite") << QByteArray("veltrin-layout 1\nentity\tRegion\tinf\t100\t0\n");
    // The first line is in order here; the trouble is a kind of record that the reader does not
    // know.
    QTest::newRow("unknown record") << QByteArray("veltrin-layout 1\nview\t2\n");
}

void TestView::damagedLayoutStillLoads()
{
    QFETCH(QByteArray, layout);
    const QString fileName = dir.filePath("damaged.ermdb");
    // QFile::copy does not overwrite, and all rows use the same name in the shared folder, so the
    // copy of the previous row has to go first.
    QFile::remove(fileName);
    QVERIFY(QFile::copy(QFINDTESTDATA(Northwind), fileName));
    QFile layoutFile(fileName + ".layout");
    QVERIFY(layoutFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    layoutFile.write(layout);
    layoutFile.close();

    QVERIFY(chooseEntry(*window, "Файл", "Новый лист"));
    DrawDriver::loadScheme(*window, fileName);
    const QList<QGraphicsItem *> entities = entitiesOf(*window);
    QCOMPARE(entities.size(), 14);
    // A faulty layout is dropped as a whole: each entity stands where a load without a layout puts
    // it, and none takes a place from the part that could be read.
    for (int i = 0; i < entities.size(); ++i)
        QCOMPARE(entities.at(i)->pos(), QPointF(i * 300, 100));
    // The user is told in the status bar only. The message box stays closed because the schema
    // itself was loaded.
    QVERIFY(window->statusBar()->currentMessage().contains("расположения"));
    QVERIFY(!window->msgBox->isVisible());
}

void TestView::failedSaveWritesNoLayout()
{
    DrawDriver::loadScheme(*window, QFINDTESTDATA(Northwind));
    // The folder does not exist, so the file cannot be created and the save fails at its first
    // step.
    const QString fileName = dir.filePath("missing-folder/northwind.ermdb");
    DrawDriver::saveScheme(*window, fileName);
    QVERIFY(window->msgBox->isVisible());
    // A layout without its schema would be a stray file, and beside an older schema it could
    // describe another diagram.
    QVERIFY(!QFile::exists(fileName + ".layout"));
}

// The schema is saved all the same; the status bar says the positions were not.
void TestView::unwritableLayoutKeepsSchema()
{
    DrawDriver::loadScheme(*window, QFINDTESTDATA(Northwind));
    const QString fileName = dir.filePath("blocked.ermdb");
    // A folder holding the layout's name cannot be opened as a file for writing, whatever rights
    // the user running the test has.
    QVERIFY(QDir(dir.path()).mkpath("blocked.ermdb.layout")); // a folder in its place
    DrawDriver::saveScheme(*window, fileName);
    QCOMPARE(fileBytes(fileName), schemaBytes(*window->scene));
    QVERIFY(!window->msgBox->isVisible());
    QVERIFY(window->statusBar()->currentMessage().contains("расположение"));
}

void TestView::exportWritesReadablePicture_data()
{
    QTest::addColumn<QString>("suffix");
    // The loaded row is very wide and low, the arranged sheet more even, so each format is tried
    // on two quite different proportions.
    QTest::addColumn<bool>("arranged");
    QTest::newRow("png, loaded row") << "png" << false;
    QTest::newRow("png, arranged") << "png" << true;
    QTest::newRow("svg, loaded row") << "svg" << false;
    QTest::newRow("svg, arranged") << "svg" << true;
    QTest::newRow("pdf, loaded row") << "pdf" << false;
    QTest::newRow("pdf, arranged") << "pdf" << true;
}

void TestView::exportWritesReadablePicture()
{
    QFETCH(QString, suffix);
    QFETCH(bool, arranged);
    loadNorthwind(*window);
    if (arranged)
        QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    const QRectF items = window->scene->itemsBoundingRect();
    // The picture shows the diagram with a narrow margin.
    const QRectF area = diagramArea(*window->scene);
    QVERIFY(area.contains(items));
    // Less than 100 units in total for each direction, so under 50 a side if the margin is even.
    QVERIFY(area.width() < items.width() + 100 && area.height() < items.height() + 100);
    const QString fileName = dir.filePath("picture." + suffix);
    // Two rows write the same name. Without the removal, an export that wrote nothing would be
    // judged by the earlier row's file.
    QFile::remove(fileName);
    // The window asks this function for the name, so the test can answer without a file dialog.
    // The name is captured by value, as the function stays with the window after the local
    // variable is gone.
    window->exportImageFileName = [fileName] { return fileName; };
    QVERIFY(chooseEntry(*window, "Файл", "Экспорт изображения..."));
    QVERIFY(!window->msgBox->isVisible());
    // Turns the picture's size back into sheet units and compares it with the diagram's area,
    // leaving 2 units for rounding.
    auto followsDiagram = [&area](const QSizeF &size, qreal unitsPerPixel) {
        return qAbs(size.width() * unitsPerPixel - area.width()) <= 2 &&
               qAbs(size.height() * unitsPerPixel - area.height()) <= 2;
    };

    if (suffix == "png") {
        QImageReader reader(fileName);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QVERIFY(!image.isNull());
        // Twice the screen size, unless that would not fit in memory; never
        // smaller than the screen for a diagram of this size.
        QCOMPARE(image.size(), pngPictureSize(area));
        QVERIFY(image.width() >= area.width());
        // The scale is derived from the width, so the width agrees by construction and it is the
        // height that shows whether the proportions were kept. With an area 1000 wide and a
        // picture of 2000 pixels it is 0.5 units per pixel.
        QVERIFY(followsDiagram(image.size(), area.width() / image.width()));
        // Two opposite corners lie in the margin and must be painted white; a picture that was
        // never filled would show black or transparent there.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white));
    } else if (suffix == "svg") {
        QSvgRenderer svg(fileName);
        QVERIFY(svg.isValid());
        QVERIFY(followsDiagram(svg.viewBoxF().size(), 1));
        const QSizeF shown = svg.defaultSize();
        // The size at which a viewer shows the picture may differ from its view box, but not its
        // proportions, or the diagram would appear stretched.
        QVERIFY(qAbs(shown.width() / shown.height() - area.width() / area.height()) < 0.01);
    } else {
        const QByteArray pdf = fileBytes(fileName);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        QCOMPARE(pdfPageCount(pdf), 1);
        // PDF sizes are in points, 72 to the inch, while the sheet reckons 96 units to the inch. A
        // page 750 points wide therefore stands for 750 * 96 / 72 = 1000 units.
        QVERIFY(followsDiagram(pdfPageSize(pdf), 96.0 / 72));
        QVERIFY(pdf.contains("/Font")); // names are there as text
    }
}

// Hover handles and selection marks belong to the screen, not to the picture.
void TestView::exportLeavesOutHandlesAndSelection()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    // Reads the file back as an image, so two exports are compared by their pixels and not by
    // their bytes. A failed export gives a null image.
    auto exported = [this](const QString &name) {
        const QString fileName = dir.filePath(name);
        window->exportImageFileName = [fileName] { return fileName; };
        window->ui->action_ExportImage->trigger();
        return QImage(fileName);
    };
    const QImage plain = exported("plain.png");
    QGraphicsItem *orders = entityByName(window->scene, "Orders");
    UiDriver::hover(viewOf(*window), UiDriver::freePointOf(orders));
    orders->setSelected(true);
    const QList<QGraphicsItem *> handles = childrenOfKind(orders, Kind::AddAttributeHandle);
    // The handles have to be visible before the export, or leaving them out would prove nothing.
    QVERIFY(!handles.isEmpty() && handles.first()->isVisible());
    QCOMPARE(exported("hovered.png"), plain);
    // The export has to put back what it hid: afterwards the handle is visible and the entity
    // selected as before.
    QVERIFY(handles.first()->isVisible());
    QVERIFY(orders->isSelected());
}

void TestView::exportRefusesUnknownSuffix()
{
    loadNorthwind(*window);
    const QString fileName = dir.filePath("picture.bmpx");
    window->exportImageFileName = [fileName] { return fileName; };
    QVERIFY(chooseEntry(*window, "Файл", "Экспорт изображения..."));
    QVERIFY(window->msgBox->isVisible());
    // The message names a format that can be written, so the user learns what to type instead.
    QVERIFY(window->msgBox->text().contains(".png"));
    QVERIFY(!QFile::exists(fileName));
}

void TestView::printPreviewFitsOrTiles()
{
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    QVERIFY(chooseEntry(*window, "Файл", "Печать..."));
    QPrintPreviewDialog *preview = window->printPreview;
    QVERIFY(preview && preview->isVisible());
    auto *pages = preview->findChild<QPrintPreviewWidget *>();
    QVERIFY(pages);
    // By default the whole diagram is fitted on one page.
    QCOMPARE(pages->pageCount(), 1);

    auto *tiled = preview->findChild<QAction *>("tiledPrint");
    QVERIFY(tiled);
    tiled->trigger();
    // The number of tiles is computed for the preview's own printer, because it depends on the
    // paper size and margins set there. At least two are needed to tell tiling from fitting.
    const QSize tiles = printTiles(diagramArea(*window->scene), *preview->printer());
    QVERIFY(tiles.width() * tiles.height() > 1);
    QCOMPARE(pages->pageCount(), tiles.width() * tiles.height());

    const QString fileName = dir.filePath("printed.pdf");
    // The same printer is turned to a file, and the pages are then printed through the preview, so
    // the count in the PDF covers the path a real print takes.
    preview->printer()->setOutputFormat(QPrinter::PdfFormat);
    preview->printer()->setOutputFileName(fileName);
    pages->print();
    const QByteArray pdf = fileBytes(fileName);
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pdfPageCount(pdf), tiles.width() * tiles.height());
}

// Long work shows its progress at once here, as if the sheet were large.
class ProgressAtOnce
{
public:
    // The old delay is saved in the initialiser list, which runs before the body sets the new one.
    ProgressAtOnce() : m_showAfter(LongWork::showAfterMs()) { LongWork::setShowAfterMs(0); }
    // Restores the delay on every way out of the block, including the return that a failed check
    // makes, so later tests run with the usual delay.
    ~ProgressAtOnce() { LongWork::setShowAfterMs(m_showAfter); }

private:
    int m_showAfter;
};

// Units of an arrange: each entity placed, each diamond placed, each entity moved.
void TestView::cancelledArrangePutsEverythingBack_data()
{
    // A negative number counts back from the last unit, since the total is known only once the
    // sheet is loaded.
    QTest::addColumn<int>("cancelAfter");
    QTest::addColumn<bool>("whileMoving");
    QTest::newRow("while placing entities") << 1 << false;
    QTest::newRow("while moving entities") << -3 << true;
}

void TestView::cancelledArrangePutsEverythingBack()
{
    QFETCH(int, cancelAfter);
    QFETCH(bool, whileMoving);
    loadNorthwind(*window);
    const int entities = entitiesOf(*window).size();
    // Entities count twice because they are placed first and moved later. With 14 entities and 16
    // relationships that makes 44 units: 1 to 14 place entities, 15 to 30 place diamonds and 31 to
    // 44 move entities. A value of -3 becomes 41, well within the moving.
    const int units = 2 * entities + relationshipsOf(*window).size();
    if (cancelAfter < 0)
        cancelAfter += units;
    // Positions, slots and connector lines are all noted, as moving an entity changes more than
    // its own place.
    const QVector<QPointF> positions = positionsOf(*window);
    const QStringList slotsBefore = allSlots(*window);
    const QVector<QLineF> lines = connectorLines(*window);

    UiDriver::ProgressSeen seen;
    {
        // The block limits the changed delay to this one command.
        ProgressAtOnce atOnce;
        UiDriver::cancelProgressAfter(cancelAfter, &seen);
        // The entry counts as chosen although the work is cancelled; what the cancellation did is
        // read from the sheet afterwards.
        QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    }

    QCOMPARE(seen.title, QStringLiteral("Упорядочение диаграммы"));
    QCOMPARE(seen.maximum, units);
    // More than 44 - 14 = 30 units done means some entities had been moved already and had to be
    // put back. The check makes sure each row stops in the phase it is named after.
    QCOMPARE(seen.cancelledAt > units - entities, whileMoving);
    QVERIFY(seen.cancelledAt < units);
    QCOMPARE(positionsOf(*window), positions);
    QCOMPARE(allSlots(*window), slotsBefore);
    QCOMPARE(connectorLines(*window), lines);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
    // The progress dialog must not stay behind, where it would block the window.
    QVERIFY(!qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()));
    QVERIFY(window->statusBar()->currentMessage().contains("осталась как была"));
}

void TestView::cancelledLoadKeepsWholeRecords_data()
{
    QTest::addColumn<int>("cancelAfter");
    QTest::newRow("among entities") << 5;
    QTest::newRow("among relationships") << -2;
}

// Every entity a cancelled load brings has all its attributes; the message
// says how many records came over.
void TestView::cancelledLoadKeepsWholeRecords()
{
    QFETCH(int, cancelAfter);
    // A second window loads the same file without interruption and serves as the measure for what
    // a complete load brings.
    MainWindow whole;
    DrawDriver::loadScheme(whole, QFINDTESTDATA(Northwind));
    const QList<QGraphicsItem *> allEntities = entitiesOf(whole);
    const int relationshipsInFile = relationshipsOf(whole).size();
    // One unit for each entity and each relationship in the file: 14 and 15 give 29, so -2 becomes
    // 27, which is among the relationships.
    const int units = allEntities.size() + relationshipsInFile;
    if (cancelAfter < 0)
        cancelAfter += units;

    UiDriver::ProgressSeen seen;
    {
        ProgressAtOnce atOnce;
        UiDriver::cancelProgressAfter(cancelAfter, &seen);
        DrawDriver::loadScheme(*window, QFINDTESTDATA(Northwind));
    }

    QCOMPARE(seen.title, QStringLiteral("Загрузка схемы"));
    QCOMPARE(seen.maximum, units);
    // The work may go on a little before it notices the cancellation, so the check allows a later
    // unit than the one asked for but not the last, which would be a complete load.
    QVERIFY(seen.cancelledAt >= cancelAfter && seen.cancelledAt < units);
    const QList<QGraphicsItem *> entities = entitiesOf(*window);
    // Entities are read first, so the units done are split in that order. Stopped at 27, all 14
    // entities were read and 13 relationships; stopped at 5, it was 5 entities and no
    // relationship.
    const int entitiesRead = qMin(seen.cancelledAt, allEntities.size());
    const int relationshipsRead = seen.cancelledAt - entitiesRead;
    QCOMPARE(entities.size(), entitiesRead);
    for (int i = 0; i < entities.size(); ++i) {
        // The entities that came over are the first ones of the file, in its order.
        QCOMPARE(entityName(entities.at(i)), entityName(allEntities.at(i)));
        QCOMPARE(attributesOf(entities.at(i)).size(), attributesOf(allEntities.at(i)).size());
    }
    QCOMPARE(relationshipsOf(*window).size(), relationshipsRead);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
    QVERIFY(!qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()));
    QVERIFY(window->msgBox->isVisible());
    // The whole text is compared, so all four numbers have to agree with what is on the sheet and
    // in the file.
    QCOMPARE(window->msgBox->text(),
             QStringLiteral("Загрузка схемы прервана: прочитано сущностей %1 из %2, связей %3 из "
                            "%4.")
                 .arg(entitiesRead)
                 .arg(allEntities.size())
                 .arg(relationshipsRead)
                 .arg(relationshipsInFile));
    window->msgBox->hide();
}

void TestView::arrangedScreenshotForReadme()
{
    // Without the variable the test is skipped rather than passed, so an ordinary run writes no
    // picture outside its temporary folder.
    const QString path = qEnvironmentVariable("VELTRIN_ARRANGED_SCREENSHOT");
    if (path.isEmpty())
        QSKIP("set VELTRIN_ARRANGED_SCREENSHOT to a file name to save the picture");
    // The size is set before the arrange, because fitting and centring go by the size of the view.
    window->resize(1600, 1000);
    loadNorthwind(*window);
    QVERIFY(chooseEntry(*window, "Вид", "Упорядочить диаграмму"));
    QCoreApplication::processEvents();
    // Two steps out from 100%: the names still read, and Orders shows with
    // the tables around it.
    QVERIFY(chooseEntry(*window, "Вид", "Масштаб 100%"));
    QVERIFY(chooseEntry(*window, "Вид", "Уменьшить"));
    QVERIFY(chooseEntry(*window, "Вид", "Уменьшить"));
    // Finding an entity centres the view on it but also selects it; the selection is cleared next
    // so that its frame is not in the picture. The grab takes in the whole window with its menus.
    QVERIFY(window->findEntity("Orders"));
    window->scene->clearSelection();
    QCoreApplication::processEvents();
    QVERIFY(window->grab().save(path));
}

// A QApplication is created here, as the tests need real widgets. The moc output follows because
// TestView is declared in this .cpp file.
QTEST_MAIN(TestView)
#include "tst_view.moc"
