/*
 * Drives a MainWindow with simulated mouse input and direct calls, then reads the scene back to
 * check how relationships between entities are drawn, recorded, moved and refused. The helpers at
 * the top reduce graphics items to comparable values: a line's far end, a set of inked pixels, a
 * list of rectangles. Expected line ends are computed from the items' rectangles with the same
 * truncation to whole numbers as the program, so they can be compared exactly. Tests that need a
 * diagram build their own window, which is why ids and names such as 1 or "1f;" can be written out
 * literally. The connector line itself is compared with a plain Qt line item, without a window.
 */
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/setsvyaz.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/lines.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "quicksetup.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

using DrawDriver::addEntity;
using DrawDriver::addKey;
using DrawDriver::addKeyedEntity;
using QuickSetup::relate;

namespace {
// The order of the result matters: the tests take index 0 as the line to the main entity and index
// 1 as the line to the secondary one. That order follows from the child order checked in
// firstRelationshipThroughDialog.
QList<QGraphicsItem *> linesOf(const QGraphicsItem *diamond)
{
    return childrenOfKind(diamond, Kind::RelationshipLine);
}

QLineF lineOf(const QGraphicsItem *item)
{
    auto *line = qgraphicsitem_cast<const QGraphicsLineItem *>(item);
    // An item of another type gives the null line from (0, 0) to (0, 0), so a wrong item shows up
    // as a failed comparison instead of a crash.
    return line ? line->line() : QLineF();
}

QPointF farEndInScene(const QGraphicsItem *line)
{
    // The end point is stored in the line's own coordinates. Mapping it takes in the position of
    // the diamond, the line's parent, so the result can be set against an entity elsewhere in the
    // scene.
    return line->mapToScene(lineOf(line).p2());
}

// Where a line ends after its diamond moved: the entity's left and top reach
// the diamond as whole numbers.
QPointF endAfterDiamondMove(const QGraphicsItem *entity, const QGraphicsItem *diamond)
{
    const QRectF e = entity->sceneBoundingRect();
    const QRectF d = diamond->sceneBoundingRect();
    // The entity's coordinate is cut to a whole number first and the sum is cut again, which can
    // differ by one from the formula for a moved entity. With the entity's left at 10.6 and the
    // diamond's at 3.2, this gives int(10 - 3.2 + 55) = int(61.8) = 61.
    return QPointF(int(int(e.x()) - d.x() + 55), int(int(e.y()) - d.y()));
}

// Where a line ends after its entity moved.
QPointF endAfterEntityMove(const QGraphicsItem *entity, const QGraphicsItem *diamond)
{
    const QRectF e = entity->sceneBoundingRect();
    const QRectF d = diamond->sceneBoundingRect();
    // Here the fractions survive until the single cut at the end: an entity left of 10.6 and a
    // diamond left of 3.2 give int(10.6 + 55 - 3.2) = int(62.4) = 62, where the diamond's formula
    // gives 61. The two functions are therefore not interchangeable in exact comparisons.
    return QPointF(int(e.x() + 55 - d.x()), int(e.y() - d.y()));
}

// The far end lies 25 px right of and 10 px below the entity's position, up
// to the truncation of the coordinates to whole numbers.
bool endsAtEntity(const QGraphicsItem *line, const QGraphicsItem *entity)
{
    // Works from scene coordinates and the entity's position instead of the bounding rectangles,
    // so it confirms the attachment independently of the two end formulas above.
    const QPointF offset = farEndInScene(line) - (entity->pos() + QPointF(25, 10));
    return qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1;
}

// Returns the visible words without markup, whatever the name suggests. An item that is not a text
// item gives a null string, which compares equal to an empty one.
QString htmlBody(const QGraphicsItem *item)
{
    auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(item);
    return text ? text->toPlainText() : QString();
}

// Opens the dialog the way a user does, by pressing the entity's relationship handle. The result
// is null both when the press fails and when no dialog appears, so callers check it before going
// on.
setSvyaz *openRelationshipDialog(MainWindow &window, QGraphicsItem *entity)
{
    if (!DrawDriver::pressHandleOf(window, entity, Kind::RelationshipHandle))
        return nullptr;
    return UiDriver::newestTopLevel<setSvyaz>();
}

QListWidgetItem *rowNamed(QListWidget *list, const QString &name)
{
    // MatchExactly compares the whole text, so "Сущность1" does not also find "Сущность10".
    // Callers use the result without a null check and must ask for a name the list holds.
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// A failing QVERIFY leaves just the function it stands in. The test is marked as failed, but the
// calling test function carries on after this helper returns; the same holds for chooseAndConfirm.
void clickRow(QListWidget *list, const QString &name)
{
    QVERIFY(DrawDriver::clickListRow(list, name));
}

void chooseAndConfirm(setSvyaz *dialog, const QString &main, const QString &secondary,
                      const QString &degree, const QString &description)
{
    QVERIFY(DrawDriver::answerRelationshipDialog(dialog, main, secondary, degree, description));
}

// A point of the diamond that neither its texts nor its lines cover.
QPointF grabPointOf(const QGraphicsItem *diamond)
{
    // The point is fixed in the diamond's coordinates and mapped at the time of the call, so it
    // has to be asked for again after the diamond has moved.
    return diamond->mapToScene(60, -25);
}

// The sheet painted into an image, white where nothing is drawn.
QImage painted(QGraphicsScene &scene, const QRectF &source, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents; without the fill, leftover memory would count as ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    // With the aspect ratio ignored, the source is stretched to fill the image on both axes. A
    // source of 120000 by 400 on 600 by 200 pixels is scaled by 1/200 across and by 1/2 down.
    scene.render(&painter, QRectF(QPointF(), size), source, Qt::IgnoreAspectRatio);
    return image;
}

bool inked(const QImage &image, const QPoint &at)
{
    // The bounds test comes first because strays asks for neighbours of border pixels, which may
    // lie outside the image; those count as blank. A pixel that differs from pure white in the
    // least counts as ink.
    return image.rect().contains(at) && image.pixel(at) != QColor(Qt::white).rgb();
}

QList<QPoint> inkedPixels(const QImage &image)
{
    QList<QPoint> dark;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (inked(image, QPoint(x, y)))
                dark.append(QPoint(x, y));
        }
    }
    return dark;
}

// How many of `pixels` have no dark pixel of `image` at or next to them.
int strays(const QList<QPoint> &pixels, const QImage &image)
{
    int count = 0;
    // Looks at the 3 by 3 block around each pixel and stops at the first match: ink at (10, 10) is
    // matched by ink anywhere from (9, 9) to (11, 11). The check works in one direction, so
    // comparing two images takes two calls with the roles exchanged.
    for (const QPoint &pixel : pixels) {
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy) {
            for (int dx = -1; dx <= 1 && !near; ++dx) {
                near = inked(image, pixel + QPoint(dx, dy));
            }
        }
        count += near ? 0 : 1;
    }
    return count;
}
// What a reader of the sheet needs to see of a diamond: its shape and its two texts.
QVector<QRectF> readableParts(const QGraphicsItem *diamond)
{
    // The shape has to stay first in the list: drawnDiamondsStandApart takes the first rectangle
    // as the diamond itself. The connector lines are left out, since they must reach the entities
    // and may cross other items.
    QVector<QRectF> parts{diamond->sceneBoundingRect()};
    for (const QString &kind : {Kind::DegreeText, Kind::DescriptionText}) {
        for (const QGraphicsItem *text : childrenOfKind(diamond, kind))
            parts.append(text->sceneBoundingRect());
    }
    return parts;
}

// An entity's box with everything it shows but its lines: its name, its
// attributes and their names.
QVector<QRectF> entityParts(const QGraphicsItem *entity)
{
    QVector<QRectF> parts{entity->sceneBoundingRect()};
    QList<QGraphicsItem *> children = entity->childItems();
    // The list serves as a queue: each round takes one item off the front and appends its
    // children, so nested items such as an attribute's name are reached too, and the loop ends
    // when the tree is used up.
    while (!children.isEmpty()) {
        const QGraphicsItem *child = children.takeFirst();
        // Skipping an item here also skips its children, because they are appended further down.
        // That suits hidden items, as Qt does not show the children of a hidden parent.
        if (!child->isVisible() || qgraphicsitem_cast<const QGraphicsLineItem *>(child))
            continue;
        parts.append(child->sceneBoundingRect());
        children += child->childItems();
    }
    return parts;
}

bool anyIntersect(const QVector<QRectF> &some, const QVector<QRectF> &others)
{
    for (const QRectF &one : some) {
        for (const QRectF &other : others) {
            // QRectF::intersects needs a shared area; rectangles that merely touch do not count.
            // One spanning x from 0 to 10 and another from 10 to 20 are accepted as standing
            // apart.
            if (one.intersects(other))
                return true;
        }
    }
    return false;
}
} // namespace

// QtTest runs the private slots as tests in the order they are declared. A slot whose name ends in
// _data fills the table for the slot of the same name without the suffix, so the two have to be
// renamed together.
class TestRelationships : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void firstRelationshipThroughDialog();
    void drawnDiamondsStandApart();
    void secondRelationshipSamePair();
    void mainInOneSecondaryInAnother();
    void emptyDescription();

    void dragKeepsLinesAttached_data();
    void dragKeepsLinesAttached();
    void missingEntityLeavesLine();
    void lineOutlineFollowsItsLine();
    void lineShapeFollowsItsLine();
    void linePaintedAsQtPaintsIt_data();
    void linePaintedAsQtPaintsIt();
    void selfReferenceKeepsBothLines();
    void positionAnswers();

    void addSvyazRefusals_data();
    void addSvyazRefusals();
    void keyChecks_data();
    void keyChecks();
    void staleChoicesRefused_data();
    void staleChoicesRefused();
    void namesFromFile();

    void dialogForm();
    void choosingHidesNameInOtherList();
    void confirmWithoutChoice();
};

// QtTest calls this after each test function and each data row, also after a failure. Dialogs and
// message boxes are separate top-level windows; one left open could be taken by newestTopLevel for
// the result of the next test.
void TestRelationships::cleanup()
{
    UiDriver::closeAllWindows();
}

// Follows one relationship from the handle press to the stored result: the window's pointers, the
// diamond's slots, its child items, the lists kept on both entities and the counters. Other tests
// lean on the numbering and the child order established here.
void TestRelationships::firstRelationshipThroughDialog()
{
    MainWindow window;
    window.show();
    suzhnost *a = addKeyedEntity(window);
    suzhnost *b = addKeyedEntity(window);

    setSvyaz *dialog = openRelationshipDialog(window, a);
    QVERIFY(dialog);
    QCOMPARE(window.svyazDialog.data(), dialog);
    chooseAndConfirm(dialog, QStringLiteral("Сущность1"), QStringLiteral("Сущность2"),
                     QStringLiteral("1:N"), QStringLiteral("владеет"));
    QVERIFY(!dialog->isVisible());

    const QList<QGraphicsItem *> relationships = itemsOfKind(window.scene, Kind::Relationship);
    QCOMPARE(relationships.size(), 1);
    QGraphicsItem *diamond = relationships.first();
    QCOMPARE(window.newSvyaz.data(), diamond);
    QCOMPARE(window.suzhA.get(), a);
    QCOMPARE(window.suzhB.get(), b);
    // Drawn by hand, the diamond stands between its two entities.
    const QPointF centre = diamond->sceneBoundingRect().center();
    // Compared with the facing edges of the two entities, not with their centres, so a diamond
    // that overlaps a box halfway does not pass. This relies on the first entity standing to the
    // left of the second.
    QVERIFY(centre.x() > a->sceneBoundingRect().right());
    QVERIFY(centre.x() < b->sceneBoundingRect().left());
    // The diamond belongs to neither entity, so moving an entity does not carry it along. The
    // lines are the diamond's children instead and move with it, which is why their far ends must
    // be worked out again after a move.
    QCOMPARE(diamond->parentItem(), nullptr);
    QCOMPARE(slotInt(diamond, RelationshipSlot::FirstEntity), 1);
    QCOMPARE(slotInt(diamond, RelationshipSlot::SecondEntity), 2);
    QCOMPARE(slotInt(diamond, RelationshipSlot::Number), 1);
    QCOMPARE(slotText(diamond, RelationshipSlot::Degree), QStringLiteral("1:N"));
    QCOMPARE(slotText(diamond, RelationshipSlot::FirstName), QStringLiteral("Сущность1"));
    QCOMPARE(slotText(diamond, RelationshipSlot::SecondName), QStringLiteral("Сущность2"));
    QCOMPARE(slotText(diamond, RelationshipSlot::Description), QStringLiteral("владеет"));

    // The child order is part of what is checked: the main entity's line, the secondary entity's
    // line, the degree, the description. Code that picks lines by index depends on it.
    const QList<QGraphicsItem *> children = diamond->childItems();
    QCOMPARE(children.size(), 4);
    QCOMPARE(kindOf(children.at(0)), Kind::RelationshipLine);
    QCOMPARE(kindOf(children.at(1)), Kind::RelationshipLine);
    QCOMPARE(kindOf(children.at(2)), Kind::DegreeText);
    QCOMPARE(kindOf(children.at(3)), Kind::DescriptionText);
    QCOMPARE(slotInt(children.at(0), LineSlot::Id), 1);
    QCOMPARE(slotInt(children.at(1), LineSlot::Id), 2);
    QCOMPARE(htmlBody(children.at(2)), QStringLiteral("1:N"));
    QCOMPARE(children.at(2)->pos(), QPointF(0, -10));
    QCOMPARE(htmlBody(children.at(3)), QStringLiteral("владеет"));
    QCOMPARE(children.at(3)->pos(), QPointF(0, 50));

    // Entities at (0, 100) and (300, 100); the lines end at them from where
    // the diamond stands.
    QCOMPARE(lineOf(children.at(0)).p1(), QPointF(60, 0));
    // The near end is the constant (60, 0) in the diamond's coordinates; the far end depends on
    // where the diamond was placed, so it is computed from the current rectangles.
    QCOMPARE(lineOf(children.at(0)).p2(), endAfterDiamondMove(a, diamond));
    QCOMPARE(lineOf(children.at(1)).p1(), QPointF(60, 0));
    QCOMPARE(lineOf(children.at(1)).p2(), endAfterDiamondMove(b, diamond));

    QCOMPARE(slotText(a, EntitySlot::LineIds), QStringLiteral("1;"));
    // Entries end with a semicolon. The letter f marks a relationship in which the entity is the
    // main one; the bare number in the other entity's list marks the secondary side.
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QStringLiteral("1f;"));
    QCOMPARE(slotText(b, EntitySlot::LineIds), QStringLiteral("2;"));
    QCOMPARE(slotText(b, EntitySlot::RelationshipList), QStringLiteral("1;"));
    QCOMPARE(window.svyazCounter, 1);
    // One relationship uses up two line ids, one per entity.
    QCOMPARE(window.lineCounter, 2);
}

// Relationships drawn one after another, several between the same pair: each
// diamond stands between its two entities, where its texts and shape cover no
// other diamond's, no entity and no attribute.
void TestRelationships::drawnDiamondsStandApart()
{
    MainWindow window;
    window.show();
    suzhnost *a = addKeyedEntity(window);
    suzhnost *b = addKeyedEntity(window);
    suzhnost *c = addKeyedEntity(window);
    // The pair a and b comes up three times, the last time after the other pairs, so placement has
    // to cope both with a diamond already between the same two entities and with neighbours drawn
    // in the meantime.
    const QVector<QPair<suzhnost *, suzhnost *>> pairs = {{a, b}, {a, b}, {a, c}, {b, c}, {a, b}};
    QList<svyaz *> drawn;
    for (const auto &pair : pairs) {
        svyaz *diamond = DrawDriver::drawRelationship(
            window, pair.first, pair.second, QStringLiteral("1:N"),
            QStringLiteral("связь номер ") + QString::number(drawn.size() + 1));
        QVERIFY(diamond);
        drawn.append(diamond);
    }
    // The checks start once the last diamond is drawn, so they judge the finished sheet, including
    // what later relationships did to earlier ones.
    for (int i = 0; i < drawn.size(); ++i) {
        const QString name = QStringLiteral("relationship %1").arg(i + 1);
        const QVector<QRectF> parts = readableParts(drawn.at(i));
        // Across the stretch between the two entities' centres, nearer to it
        // than the entities are to each other.
        const QLineF between(pairs.at(i).first->sceneBoundingRect().center(),
                             pairs.at(i).second->sceneBoundingRect().center());
        const QPointF centre = parts.first().center();
        // A vector of length one from the first entity towards the second. The division needs the
        // two centres to be different points, which holds as no pair here joins an entity to
        // itself.
        const QPointF along = (between.p2() - between.p1()) / between.length();
        const QPointF offset = centre - between.p1();
        // The dot product gives how far along the connecting line the diamond lies, and the cross
        // product below gives its distance from that line. For entity centres at (0, 0) and (300,
        // 0) and a diamond centre at (150, 80), they are 150 and 80, and both checks pass against
        // the length of 300.
        const qreal alongLine = QPointF::dotProduct(offset, along);
        const qreal acrossLine = qAbs(offset.x() * along.y() - offset.y() * along.x());
        QVERIFY2(alongLine >= 0 && alongLine <= between.length(), qPrintable(name));
        QVERIFY2(acrossLine < between.length(), qPrintable(name));
        // Starting at i + 1 compares each pair of diamonds once and keeps a diamond from being
        // compared with itself.
        for (int j = i + 1; j < drawn.size(); ++j)
            QVERIFY2(!anyIntersect(parts, readableParts(drawn.at(j))),
                     qPrintable(name + QStringLiteral(" / %1").arg(j + 1)));
        // Includes the entity that the relationship does not join: a diamond between a and c must
        // also stay clear of b.
        for (const suzhnost *entity : {a, b, c})
            QVERIFY2(!anyIntersect(parts, entityParts(entity)),
                     qPrintable(name + QStringLiteral(" / ") + entityName(entity)));
        // Its lines end at its entities from where it stands.
        const QList<QGraphicsItem *> lines = linesOf(drawn.at(i));
        QCOMPARE(lineOf(lines.at(0)).p2(), endAfterDiamondMove(pairs.at(i).first, drawn.at(i)));
        QCOMPARE(lineOf(lines.at(1)).p2(), endAfterDiamondMove(pairs.at(i).second, drawn.at(i)));
    }
}

void TestRelationships::secondRelationshipSamePair()
{
    MainWindow window;
    suzhnost *a = addKeyedEntity(window);
    suzhnost *b = addKeyedEntity(window);
    QVERIFY(relate(window, a, b));
    svyaz *second = relate(window, a, b, QStringLiteral("1:1"));
    QVERIFY(second);

    QCOMPARE(slotInt(second, RelationshipSlot::Number), 2);
    QCOMPARE(slotText(second, RelationshipSlot::Degree), QStringLiteral("1:1"));
    const QList<QGraphicsItem *> lines = linesOf(second);
    QCOMPARE(lines.size(), 2);
    // Line ids run on across relationships, two at a time: the first relationship took 1 and 2, so
    // this one gets 3 for the main entity and 4 for the secondary. The entities' lists grow at the
    // end in the same order.
    QCOMPARE(slotInt(lines.at(0), LineSlot::Id), 3);
    QCOMPARE(slotInt(lines.at(1), LineSlot::Id), 4);
    QCOMPARE(slotText(a, EntitySlot::LineIds), QStringLiteral("1;3;"));
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QStringLiteral("1f;2f;"));
    QCOMPARE(slotText(b, EntitySlot::LineIds), QStringLiteral("2;4;"));
    QCOMPARE(slotText(b, EntitySlot::RelationshipList), QStringLiteral("1;2;"));
}

void TestRelationships::mainInOneSecondaryInAnother()
{
    MainWindow window;
    suzhnost *a = addKeyedEntity(window);
    suzhnost *b = addKeyedEntity(window);
    suzhnost *c = addKeyedEntity(window);
    svyaz *first = relate(window, a, b);
    svyaz *second = relate(window, c, a);
    QVERIFY(first && second);

    // The same entity is main in relationship 1 and secondary in relationship 2, so just the first
    // entry carries the f. Its line ids are 1 and 4 because it owns the first line of one
    // relationship and the second line of the other.
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QStringLiteral("1f;2;"));
    QCOMPARE(slotText(a, EntitySlot::LineIds), QStringLiteral("1;4;"));
    QCOMPARE(slotText(c, EntitySlot::RelationshipList), QStringLiteral("2f;"));
    QCOMPARE(slotInt(second, RelationshipSlot::FirstEntity), 3);
    QCOMPARE(slotInt(second, RelationshipSlot::SecondEntity), 1);
}

void TestRelationships::emptyDescription()
{
    MainWindow window;
    const auto [a, b, diamond] = QuickSetup::relatedPair(window);
    QVERIFY(diamond);
    QCOMPARE(slotText(diamond, RelationshipSlot::Description), QString());
    const QList<QGraphicsItem *> texts = childrenOfKind(diamond, Kind::DescriptionText);
    // An empty description still gets its text item, so a diamond without one has the same
    // children as a diamond with one.
    QCOMPARE(texts.size(), 1);
    QCOMPARE(htmlBody(texts.first()), QString());
}

void TestRelationships::dragKeepsLinesAttached_data()
{
    // The number of mouse moves a drag is split into.
    QTest::addColumn<int>("steps");
    QTest::newRow("many small moves") << 6;
    // A single long move would leave a line where the entity stood if the
    // lines were computed before the move took effect.
    QTest::newRow("one long move") << 1;
}

// Drags the diamond, then each entity, then the diamond again. A diamond's move must renew both
// lines; an entity's move must renew its own line and leave the other exactly as it was. The
// expected end uses the formula that belongs to the item moved last.
void TestRelationships::dragKeepsLinesAttached()
{
    QFETCH(int, steps);
    MainWindow window;
    window.show();
    QGraphicsView *view = window.ui->graphicsView;
    const auto [a, b, diamond] = QuickSetup::relatedPair(window);
    QVERIFY(diamond);
    const QList<QGraphicsItem *> lines = linesOf(diamond);
    QCOMPARE(lines.size(), 2);

    UiDriver::drag(view, grabPointOf(diamond), grabPointOf(diamond) + QPointF(150, -120), steps);
    // Proves that the drag took hold of the diamond. If nothing had moved, the later comparisons
    // could pass without having tested a move.
    QVERIFY(diamond->pos() != QPointF(0, 0));
    QVERIFY(window.svyazSelected);
    QCOMPARE(lineOf(lines.at(0)).p1(), QPointF(60, 0));
    QCOMPARE(lineOf(lines.at(0)).p2(), endAfterDiamondMove(a, diamond));
    QCOMPARE(lineOf(lines.at(1)).p2(), endAfterDiamondMove(b, diamond));
    QVERIFY(endsAtEntity(lines.at(0), a));
    QVERIFY(endsAtEntity(lines.at(1), b));

    const QPointF aBefore = a->pos();
    // A copy taken before the entity moves, to show afterwards that the line to the other entity
    // was not touched.
    const QLineF toB = lineOf(lines.at(1));
    const QPointF aGrab = UiDriver::freePointOf(a);
    UiDriver::drag(view, aGrab, aGrab + QPointF(-140, 170), steps);
    QVERIFY(a->pos() != aBefore);
    QCOMPARE(lineOf(lines.at(0)).p2(), endAfterEntityMove(a, diamond));
    QVERIFY(endsAtEntity(lines.at(0), a));
    QCOMPARE(lineOf(lines.at(1)), toB);

    const QPointF bBefore = b->pos();
    const QLineF toA = lineOf(lines.at(0));
    const QPointF bGrab = UiDriver::freePointOf(b);
    UiDriver::drag(view, bGrab, bGrab + QPointF(130, 90), steps);
    QVERIFY(b->pos() != bBefore);
    QCOMPARE(lineOf(lines.at(1)).p2(), endAfterEntityMove(b, diamond));
    QVERIFY(endsAtEntity(lines.at(1), b));
    QCOMPARE(lineOf(lines.at(0)), toA);

    // The last drag comes after both entities have left their first places, so the ends can be
    // right only if the entities' present positions are used, not those from when the relationship
    // was drawn.
    const QPointF diamondBefore = diamond->pos();
    UiDriver::drag(view, grabPointOf(diamond), grabPointOf(diamond) + QPointF(-60, 200), steps);
    QVERIFY(diamond->pos() != diamondBefore);
    QCOMPARE(lineOf(lines.at(0)).p2(), endAfterDiamondMove(a, diamond));
    QCOMPARE(lineOf(lines.at(1)).p2(), endAfterDiamondMove(b, diamond));
    QVERIFY(endsAtEntity(lines.at(0), a));
    QVERIFY(endsAtEntity(lines.at(1), b));
}

// A table that refers to itself: both lines end at the one entity, follow it
// and the diamond, and both of its list entries go with the relationship.
void TestRelationships::selfReferenceKeepsBothLines()
{
    MainWindow window;
    window.show();
    QGraphicsView *view = window.ui->graphicsView;
    suzhnost *entity = addKeyedEntity(window);
    // Created directly because the route by names does not allow it: rec2Suzh turns down an entity
    // paired with itself, as namesFromFile shows.
    svyaz *diamond = window.createRelationship(entity, entity, QStringLiteral("1:N"), QString());
    const QList<QGraphicsItem *> lines = linesOf(diamond);
    QCOMPARE(lines.size(), 2);
    const QString number = slotText(diamond, RelationshipSlot::Number);
    // One entity holds both roles, so its list gets two entries for one relationship: for number 1
    // these are "1f" and "1", main side first.
    QCOMPARE(listEntries(entity, EntitySlot::RelationshipList),
             QStringList({number + "f", number}));
    QCOMPARE(
        listEntries(entity, EntitySlot::LineIds),
        QStringList({slotText(lines.at(0), LineSlot::Id), slotText(lines.at(1), LineSlot::Id)}));

    UiDriver::drag(view, grabPointOf(diamond), grabPointOf(diamond) + QPointF(150, -120), 3);
    QVERIFY(diamond->pos() != QPointF(0, 0));
    for (QGraphicsItem *line : lines) {
        QCOMPARE(lineOf(line).p2(), endAfterDiamondMove(entity, diamond));
        QVERIFY(endsAtEntity(line, entity));
    }
    const QPointF grab = UiDriver::freePointOf(entity);
    UiDriver::drag(view, grab, grab + QPointF(-140, 170), 3);
    for (QGraphicsItem *line : lines) {
        QCOMPARE(lineOf(line).p2(), endAfterEntityMove(entity, diamond));
        QVERIFY(endsAtEntity(line, entity));
    }

    // After this call just the scene and the entity are read. The pointers to the diamond and its
    // lines belong to the removed relationship and must not be used again.
    window.delSvyaz(diamond);
    QVERIFY(itemsOfKind(window.scene, Kind::Relationship).isEmpty());
    QVERIFY(listEntries(entity, EntitySlot::RelationshipList).isEmpty());
}

// A connector line keeps its outline rectangle between calls; it must still be
// the one Qt computes for the line and pen it has now.
void TestRelationships::lineOutlineFollowsItsLine()
{
    lineS line;
    QGraphicsLineItem plain;
    // The two items need the same pen, since the pen's width adds to the rectangle Qt computes for
    // a line.
    plain.setPen(line.pen());
    // The first line is set twice in a row to cover a call that changes nothing. After it come a
    // line with a far different extent, a null line and a vertical one, so a rectangle kept from
    // the step before would not match.
    const QList<QLineF> moves = {QLineF(25, 10, 300, 110), QLineF(25, 10, 300, 110),
                                 QLineF(25, 10, -40, 900), QLineF(), QLineF(0, 0, 0, 50)};
    for (const QLineF &move : moves) {
        line.setLine(move);
        plain.setLine(move);
        QCOMPARE(line.boundingRect(), plain.boundingRect());
    }
    // Changes the pen while the line stays the same. The kept rectangle has to be renewed for this
    // as well, not just when setLine is called.
    QPen wide = line.pen();
    wide.setWidth(7);
    line.setPen(wide);
    plain.setPen(wide);
    QCOMPARE(line.boundingRect(), plain.boundingRect());
}

// The same for the outline a press is tested against.
void TestRelationships::lineShapeFollowsItsLine()
{
    lineS line;
    QGraphicsLineItem plain;
    plain.setPen(line.pen());
    const QList<QLineF> moves = {QLineF(25, 10, 300, 110), QLineF(25, 10, 300, 110),
                                 QLineF(25, 10, -40, 900), QLineF(), QLineF(0, 0, 0, 50)};
    for (const QLineF &move : moves) {
        line.setLine(move);
        plain.setLine(move);
        QCOMPARE(line.shape(), plain.shape());
        // The shape may be equal while the hit test goes its own way, so the middle of the line is
        // also tested as a point. For the null line that middle is (0, 0), and both items have to
        // give the same answer there.
        QCOMPARE(line.contains(move.center()), plain.contains(move.center()));
    }
    QPen wide = line.pen();
    wide.setWidth(7);
    line.setPen(wide);
    plain.setPen(wide);
    QCOMPARE(line.shape(), plain.shape());
    // The line last set runs from (0, 0) to (0, 50), and a pen of width 7 covers 3.5 to either
    // side, so a point 2 to the right is on it.
    QVERIFY(line.contains(QPointF(2, 25)));
}

void TestRelationships::linePaintedAsQtPaintsIt_data()
{
    // The line and the source rectangle are in scene coordinates; the size is in image pixels.
    // Where source and image differ in size, the painting is scaled.
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<QRectF>("source");
    QTest::addColumn<QSize>("size");
    const QSize image(300, 200);
    // From a diamond at the origin to an entity far along the row: only a
    // short piece crosses the picture.
    QTest::newRow("long flat line")
        << QLineF(60, 0, 450055, 145) << QRectF(225000, 0, 300, 200) << image;
    QTest::newRow("flat, leftwards") << QLineF(290, 150, 5, 120) << QRectF(0, 0, 300, 200) << image;
    QTest::newRow("steep") << QLineF(30, 15, 95, 190) << QRectF(0, 0, 300, 200) << image;
    QTest::newRow("steep, upwards")
        << QLineF(200.4, 190.7, 180.2, 3.1) << QRectF(0, 0, 300, 200) << image;
    QTest::newRow("diagonal") << QLineF(10, 10, 190, 190) << QRectF(0, 0, 300, 200) << image;
    // Scaled by 1/200 across and 1/2 down, the line ends near pixel (450, 72), so the picture
    // shows its real end and not just a piece of it.
    QTest::newRow("zoomed out") << QLineF(60, 0, 90055, 145) << QRectF(0, 0, 120000, 400)
                                << QSize(600, 200);
    // A source of 75 by 50 on 300 by 200 pixels enlarges by 4 on both axes.
    QTest::newRow("zoomed in") << QLineF(60, 0, 355, 145) << QRectF(100, 20, 75, 50) << image;
}

// A connector line is drawn the way Qt draws a line item of the same pen:
// within a pixel of it everywhere, with no piece missing.
void TestRelationships::linePaintedAsQtPaintsIt()
{
    QFETCH(QLineF, line);
    QFETCH(QRectF, source);
    QFETCH(QSize, size);
    QGraphicsScene ours;
    auto *connector = new lineS();
    connector->setLine(line);
    ours.addItem(connector);
    QGraphicsScene qts;
    auto *plain = new QGraphicsLineItem(line);
    // Copied from the connector, so a change to its default pen does not upset the comparison.
    plain->setPen(connector->pen());
    qts.addItem(plain);

    const QImage mine = painted(ours, source, size);
    const QImage theirs = painted(qts, source, size);
    const QList<QPoint> myPixels = inkedPixels(mine);
    const QList<QPoint> theirPixels = inkedPixels(theirs);
    // With a blank reference the checks below could pass on two empty pictures; this makes sure
    // that the chosen source really shows part of the line.
    QVERIFY(!theirPixels.isEmpty());
    // Bounds the total as well, because the neighbour check alone is too forgiving: a line drawn
    // twice as thick, or with single pixels left out, would still have ink next to each pixel.
    QVERIFY2(
        qAbs(myPixels.size() - theirPixels.size()) <= 2,
        qPrintable(
            QStringLiteral("%1 pixels against %2").arg(myPixels.size()).arg(theirPixels.size())));
    // This direction finds ink that Qt does not draw, the next one finds pieces of Qt's line that
    // the connector lacks.
    QCOMPARE(strays(myPixels, theirs), 0);
    QCOMPARE(strays(theirPixels, mine), 0);
}

void TestRelationships::missingEntityLeavesLine()
{
    MainWindow window;
    window.show();
    const auto [a, b, diamond] = QuickSetup::relatedPair(window);
    QVERIFY(diamond);
    // A secondary entity number that no entity carries any more.
    setSlot(diamond, RelationshipSlot::SecondEntity, 42);
    const QList<QGraphicsItem *> lines = linesOf(diamond);
    // Kept for comparison: with no entity to aim at, the line must hold the end it had before the
    // drag, in its own coordinates. In the scene it still moves along with its parent, the
    // diamond.
    const QLineF toMissing = lineOf(lines.at(1));

    UiDriver::drag(window.ui->graphicsView, grabPointOf(diamond),
                   grabPointOf(diamond) + QPointF(100, -100));
    QVERIFY(diamond->pos() != QPointF(0, 0));
    QCOMPARE(lineOf(lines.at(1)), toMissing);
    // The entity that cannot be found must not stop the other line from being brought up to date.
    QCOMPARE(lineOf(lines.at(0)).p2(), endAfterDiamondMove(a, diamond));
    QVERIFY(window.svyazSelected);
}

// A moving diamond's question is answered to it alone; a question from
// elsewhere reaches every relationship.
void TestRelationships::positionAnswers()
{
    MainWindow window;
    window.show();
    suzhnost *a = addKeyedEntity(window);
    suzhnost *b = addKeyedEntity(window);
    svyaz *first = relate(window, a, b);
    svyaz *second = relate(window, a, b);
    QVERIFY(first && second);
    // The newer diamond lies on top at the origin.
    UiDriver::drag(window.ui->graphicsView, grabPointOf(second),
                   grabPointOf(second) + QPointF(200, -150));
    QVERIFY(second->pos() != QPointF(0, 0));
    QCOMPARE(first->pos(), QPointF(0, 0));
    // An invalid value means that the slot has not been filled. Both diamonds share the same two
    // entities, so an answer sent to more than the moving one would have left its mark here.
    QVERIFY(!first->data(RelationshipSlot::EntityLeft).isValid());
    QVERIFY(!first->data(RelationshipSlot::EntityTop).isValid());

    // The drag left the flag set, and a set flag goes with a diamond in motion. Clearing it makes
    // the next call count as a question from elsewhere, and shows later that the call sets it
    // again.
    window.svyazSelected = false;
    // 2 is the number of b, the second entity added. Both relationships refer to it, so both are
    // expected to receive its left and top, cut to whole numbers.
    window.recPosSuzhSvyaz(2);
    const QRectF bRect = b->sceneBoundingRect();
    for (const svyaz *diamond : {first, second}) {
        QCOMPARE(slotInt(diamond, RelationshipSlot::EntityLeft), int(bRect.x()));
        QCOMPARE(slotInt(diamond, RelationshipSlot::EntityTop), int(bRect.y()));
    }
    QVERIFY(window.svyazSelected);
}

void TestRelationships::addSvyazRefusals_data()
{
    QTest::addColumn<QStringList>("keys"); // per entity: "int" or "" for keyless
    QTest::addColumn<QString>("message");
    const QString oneEntity = QStringLiteral("Связь невозможно установить для одной сущности");
    const QString noKey = QStringLiteral(
        "Связь невозможно установить так как у одной из сущностей нет первичного ключа");
    QTest::newRow("one keyed entity") << QStringList{"int"} << oneEntity;
    // A lone entity without a key meets both reasons for refusal; the message about the missing
    // key is the one expected.
    QTest::newRow("one keyless entity") << QStringList{""} << noKey;
    QTest::newRow("two entities, one keyless") << QStringList{"int", ""} << noKey;
}

void TestRelationships::addSvyazRefusals()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, message);
    MainWindow window;
    window.show();
    QList<suzhnost *> entities;
    for (const QString &key : keys) {
        entities.append(addEntity(window));
        // An empty string in the row leaves the entity without a key attribute.
        if (!key.isEmpty())
            addKey(window, entities.last(), QStringLiteral("id"), key);
    }

    // The press is on the first entity. In the row with two entities that one has a key and the
    // other does not, so the refusal shows that the key check looks beyond the entity pressed.
    QVERIFY(DrawDriver::pressHandleOf(window, entities.first(), Kind::RelationshipHandle));
    QCOMPARE(window.msgBox->text(), message);
    QVERIFY(window.msgBox->isVisible());
    QVERIFY(!UiDriver::newestTopLevel<setSvyaz>());
    // A refused press must leave nothing half done: no dialog on the screen, none remembered by
    // the window, no relationship in the scene.
    QVERIFY(window.svyazDialog.isNull());
    QVERIFY(itemsOfKind(window.scene, Kind::Relationship).isEmpty());
}

void TestRelationships::keyChecks_data()
{
    // One string per key attribute, the type followed by a colon and a length where it has one.
    QTest::addColumn<QStringList>("mainKeys");
    QTest::addColumn<QStringList>("secondaryKeys");
    QTest::addColumn<QString>("degree");
    QTest::addColumn<QString>("message"); // empty: the relationship is drawn
    const QString counts =
        QStringLiteral("У соединяемых сущностей разное количество ключевых полей");
    const QString types =
        QStringLiteral("Вы пытаетесь объединить ключевые атрибуты с разными типами данных");
    const QStringList twoInts{"int", "int"};
    // The rows come in contrasts: the same keys that are refused for 1:1, because of their number
    // or type, are accepted for 1:N. The length counts as part of the type, so char:10 and char:12
    // do not match.
    QTest::newRow("1:1, two keys and one") << twoInts << QStringList{"int"} << "1:1" << counts;
    QTest::newRow("1:N, two keys and one") << twoInts << QStringList{"int"} << "1:N"
                                           << "";
    QTest::newRow("1:1, int and varchar")
        << QStringList{"int"} << QStringList{"varchar:50"} << "1:1" << types;
    QTest::newRow("1:1, char lengths 10 and 12")
        << QStringList{"char:10"} << QStringList{"char:12"} << "1:1" << types;
    QTest::newRow("1:1, int and int") << QStringList{"int"} << QStringList{"int"} << "1:1"
                                      << "";
    QTest::newRow("1:N, int and varchar")
        << QStringList{"int"} << QStringList{"varchar:50"} << "1:N"
        << "";
}

void TestRelationships::keyChecks()
{
    QFETCH(QStringList, mainKeys);
    QFETCH(QStringList, secondaryKeys);
    QFETCH(QString, degree);
    QFETCH(QString, message);
    MainWindow window;
    window.show();
    suzhnost *main = addEntity(window);
    for (int i = 0; i < mainKeys.size(); ++i)
        addKey(window, main, QStringLiteral("k") + QString::number(i), mainKeys.at(i));
    suzhnost *secondary = addEntity(window);
    for (const QString &key : secondaryKeys)
        addKey(window, secondary, QStringLiteral("k"), key);

    setSvyaz *dialog = openRelationshipDialog(window, main);
    QVERIFY(dialog);
    chooseAndConfirm(dialog, entityName(main), entityName(secondary), degree, QString());

    const QList<QGraphicsItem *> relationships = itemsOfKind(window.scene, Kind::Relationship);
    // An accepted relationship must also leave the window's message box hidden, so that a drawn
    // diamond accompanied by a complaint does not pass.
    if (message.isEmpty()) {
        QCOMPARE(relationships.size(), 1);
        QCOMPARE(slotText(relationships.first(), RelationshipSlot::Degree), degree);
        QVERIFY(!window.msgBox->isVisible());
    } else {
        QVERIFY(relationships.isEmpty());
        QCOMPARE(window.msgBox->text(), message);
        QVERIFY(window.msgBox->isVisible());
        // A refusal must come before anything is recorded: the main entity's list stays empty and
        // the counter stays at 0, so no number is used up.
        QCOMPARE(slotText(main, EntitySlot::RelationshipList), QString());
        QCOMPARE(window.svyazCounter, 0);
    }
}

// The dialog keeps the names of the moment it opened; the diagram may change
// before it is confirmed.
void TestRelationships::staleChoicesRefused_data()
{
    QTest::addColumn<QString>("change");
    // The strings are compared in staleChoicesRefused, where the last branch takes whatever the
    // first two do not. A new row therefore needs a branch of its own, or it would delete the
    // entity.
    QTest::newRow("secondary entity's key deleted") << "deleteKey";
    QTest::newRow("secondary entity renamed") << "rename";
    QTest::newRow("secondary entity deleted") << "deleteEntity";
}

void TestRelationships::staleChoicesRefused()
{
    QFETCH(QString, change);
    MainWindow window;
    window.show();
    suzhnost *a = addKeyedEntity(window);
    suzhnost *b = addKeyedEntity(window);
    suzhnost *c = addKeyedEntity(window);
    QVERIFY(relate(window, a, c)); // leaves a and c found by name
    // Makes sure the trap is set: the window still remembers c as secondary entity. If a failed
    // search left that pointer alone, confirming below would join a to c instead of being refused.
    QCOMPARE(window.suzhB.get(), c);

    setSvyaz *dialog = openRelationshipDialog(window, a);
    QVERIFY(dialog);
    if (change == QLatin1String("deleteKey")) {
        // delS works on the window's current item, so that is set first. The answer is arranged
        // before the call because the confirmation is asked while delS runs.
        window.currentItem = attributesOf(b).first();
        UiDriver::answerNextQuestion(QMessageBox::Yes);
        window.delS();
        QCOMPARE(slotInt(b, EntitySlot::KeyCount), 0);
    } else if (change == QLatin1String("rename")) {
        b->recNameSuzh(QStringLiteral("Другое"));
    } else {
        window.currentItem = b;
        UiDriver::answerNextQuestion(QMessageBox::Yes);
        window.delS();
    }
    // Changing the diagram may have shown the box; hiding it makes the visibility check below
    // speak for the refusal alone.
    window.msgBox->hide();
    chooseAndConfirm(dialog, QStringLiteral("Сущность1"), QStringLiteral("Сущность2"),
                     QStringLiteral("1:N"), QString());

    QCOMPARE(window.msgBox->text(), QStringLiteral("У одной (или) обеих сущностей нет ключа"));
    QVERIFY(window.msgBox->isVisible());
    // The one relationship left is the one between a and c from the preparation. Its entry in c's
    // list must also remain the only one.
    QCOMPARE(itemsOfKind(window.scene, Kind::Relationship).size(), 1);
    QCOMPARE(window.svyazCounter, 1);
    QCOMPARE(slotText(c, EntitySlot::RelationshipList), QStringLiteral("1;"));
    QVERIFY(window.suzhB.get() != c);
}

// The schema reader hands over names and degrees as the file holds them.
void TestRelationships::namesFromFile()
{
    MainWindow window;
    suzhnost *a = addKeyedEntity(window);
    suzhnost *b = addKeyedEntity(window);

    // The degree comes in as "1:M" and has to be stored as "1:N", the spelling the dialog offers.
    window.rec2Suzh(entityName(a), entityName(b), QStringLiteral("1:M"), QStringLiteral("x"));
    QGraphicsItem *diamond = window.newSvyaz;
    QVERIFY(diamond);
    QCOMPARE(slotText(diamond, RelationshipSlot::Degree), QStringLiteral("1:N"));

    const QString noKey = QStringLiteral("У одной (или) обеих сущностей нет ключа");
    window.rec2Suzh(entityName(a), QStringLiteral("Нет такой"), QStringLiteral("1:N"), QString());
    QCOMPARE(window.msgBox->text(), noKey);
    // The unknown name must clear the pointer left by the call before, which had found b.
    QVERIFY(window.suzhB.get() == nullptr);
    // Both refusals give the same text. Emptying the box in between keeps the second check from
    // passing on the first one's message.
    window.msgBox->setText(QString());
    window.rec2Suzh(entityName(a), entityName(a), QStringLiteral("1:N"), QString());
    QCOMPARE(window.msgBox->text(), noKey);
    QCOMPARE(itemsOfKind(window.scene, Kind::Relationship).size(), 1);
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QStringLiteral("1f;"));
}

void TestRelationships::dialogForm()
{
    setSvyaz dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Установление связи между сущностями"));
    QCOMPARE(dialog.size(), QSize(547, 342));
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("1:1"));
    QCOMPARE(combo->itemText(1), QStringLiteral("1:N"));
    QCOMPARE(combo->itemText(2), QStringLiteral("M:N"));
    // Read before the list is touched: the degree has to match the entry shown from the start,
    // because a user who accepts it causes no change signal.
    QCOMPARE(dialog.degree, QStringLiteral("1:1"));
    combo->setCurrentIndex(1);
    QCOMPARE(dialog.degree, QStringLiteral("1:N"));

    auto *grid = dialog.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    // Expected place of one widget in the grid, found by object name. A null text marks a widget
    // without fixed wording, for which just the position is checked.
    struct Place
    {
        const char *name;
        int row, column, columnSpan;
        const char *text;
    };
    const Place places[] = {
        {"label_3", 0, 0, 2, "Необходимо выбрать две сущности для организации связи"},
        {"label_4", 1, 0, 1, "Главная сущность"},
        {"label_5", 1, 1, 1, "Второстепенная сущность"},
        {"listWidget", 2, 0, 1, nullptr},
        {"listWidget_2", 2, 1, 1, nullptr},
        {"label", 3, 0, 1, "Степень соединения"},
        {"label_2", 3, 1, 1, "Описание соединения"},
        {"comboBox", 4, 0, 1, nullptr},
        {"lineEdit", 4, 1, 1, nullptr},
        {"label_MainParticipation", 5, 0, 1, "Участие главной сущности"},
        {"label_SecondaryParticipation", 5, 1, 1, "Участие второстепенной сущности"},
        {"comboBox_MainParticipation", 6, 0, 1, nullptr},
        {"comboBox_SecondaryParticipation", 6, 1, 1, nullptr},
        {"pushButton", 7, 0, 2, "Установить соединение"},
    };
    for (const Place &place : places) {
        auto *widget = dialog.findChild<QWidget *>(QLatin1String(place.name));
        QVERIFY2(widget, place.name);
        // Starting values that no row of the table contains, so a position that was not filled in
        // cannot pass for a correct one.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, place.row);
        QCOMPARE(column, place.column);
        QCOMPARE(columnSpan, place.columnSpan);
        if (!place.text)
            continue;
        // Text is read from a label or else from a push button. A table row with a text must name
        // one of these two types, as the second cast is used without a check.
        const QString text = qobject_cast<QLabel *>(widget)
                                 ? qobject_cast<QLabel *>(widget)->text()
                                 : qobject_cast<QPushButton *>(widget)->text();
        QCOMPARE(text, QString::fromUtf8(place.text));
    }
    auto *title = dialog.findChild<QLabel *>(QStringLiteral("label_3"));
    QCOMPARE(title->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(title->font().pointSize(), 12);
    QVERIFY(title->font().bold());
    QCOMPARE(combo->sizeAdjustPolicy(), QComboBox::AdjustToContents);
}

void TestRelationships::choosingHidesNameInOtherList()
{
    MainWindow window;
    window.show();
    suzhnost *a = addKeyedEntity(window);
    addKeyedEntity(window);
    addKeyedEntity(window);
    setSvyaz *dialog = openRelationshipDialog(window, a);
    QVERIFY(dialog);
    auto *mainList = dialog->findChild<QListWidget *>(QStringLiteral("listWidget"));
    auto *secondaryList = dialog->findChild<QListWidget *>(QStringLiteral("listWidget_2"));
    const QStringList names{"Сущность1", "Сущность2", "Сущность3"};
    for (QListWidget *list : {mainList, secondaryList}) {
        // The count includes hidden rows. Choosing a name hides its row in the other list without
        // removing it, so the row numbers stay the same in both lists.
        QCOMPARE(list->count(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(list->item(row)->text(), names.at(row));
    }

    clickRow(mainList, names.at(0));
    QCOMPARE(dialog->mainName, names.at(0));
    QVERIFY(rowNamed(secondaryList, names.at(0))->isHidden());
    QVERIFY(!rowNamed(secondaryList, names.at(1))->isHidden());
    // Changing the choice must bring back the name hidden before as well as hide the new one;
    // otherwise names would vanish from the other list one by one.
    clickRow(mainList, names.at(1));
    QVERIFY(!rowNamed(secondaryList, names.at(0))->isHidden());
    QVERIFY(rowNamed(secondaryList, names.at(1))->isHidden());

    clickRow(secondaryList, names.at(2));
    QCOMPARE(dialog->secondaryName, names.at(2));
    // The same rule in the other direction: a choice in the secondary list hides the name in the
    // main list and leaves the others there visible.
    QVERIFY(rowNamed(mainList, names.at(2))->isHidden());
    QVERIFY(!rowNamed(mainList, names.at(0))->isHidden());
    QVERIFY(!rowNamed(mainList, names.at(1))->isHidden());
}

void TestRelationships::confirmWithoutChoice()
{
    MainWindow window;
    window.show();
    suzhnost *a = addKeyedEntity(window);
    addKeyedEntity(window);
    // The "S" handle chooses its entity as the main one; a dialog opened
    // without an entity chooses nothing.
    QCOMPARE(openRelationshipDialog(window, a)->mainName, entityName(a));
    auto *dialog = new setSvyaz();
    // Created on the heap without an owner, the dialog deletes itself when it is closed, which
    // cleanup takes care of.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Opened by hand, the dialog does not get its names from the window, so they are passed in
    // here.
    dialog->recVec(entityNames(window.scene).toVector());
    dialog->show();

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")),
                      Qt::LeftButton);
    QMessageBox *box = UiDriver::newestTopLevel<QMessageBox>();
    QVERIFY(box);
    // The warning must be a box of its own; the window's message box would mean that the request
    // had got as far as the main window.
    QVERIFY(box != window.msgBox);
    // With nothing chosen on either side, the two names count as equal, which is the reason given.
    // The dialog stays open so that the choice can still be made.
    QCOMPARE(box->text(), QStringLiteral("Сущности имеют одинаковые имена - исправьте!"));
    QVERIFY(dialog->isVisible());
    QVERIFY(itemsOfKind(window.scene, Kind::Relationship).isEmpty());
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestRelationships)
#include "tst_relationships.moc"
