// The lookups that moving, deleting and joining use answer from the diagram
// index; whatever the sheet went through, they must give what a walk over the
// scene gives, in the same order, and never an item that is gone.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "drawdriver.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "quicksetup.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QGraphicsTextItem>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <functional>

using DrawDriver::addKeyedEntity;
using QuickSetup::relate;

namespace {

// The lookups as walks over the scene, bottom-most item first.
namespace Walk {

// The result is in stacking order, so the last entry is the top-most entity. lookupsAnswerAsAWalk
// relies on that when it expects entityByNumber to give the last one.
QList<QGraphicsItem *> entitiesWithNumber(const QGraphicsScene *scene, int number)
{
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : sceneWalk(scene)) {
        if (isEntity(item) && slotInt(item, EntitySlot::Number) == number)
            found.append(item);
    }
    return found;
}

// Searches the name texts and answers with the parent of the matching one. The loop does not stop
// at a match, so of several entities with one name the top-most wins; without a match the result
// is null.
QGraphicsItem *entityByName(const QGraphicsScene *scene, const QString &name)
{
    QGraphicsItem *found = nullptr;
    for (QGraphicsItem *item : sceneWalk(scene)) {
        auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
        if (text && isKind(item, Kind::EntityText) && text->toPlainText() == name)
            found = item->parentItem();
    }
    return found;
}

// Shared by the two walks below. The slot is compared as text, and the result follows the scene's
// order, not the order in which the entity lists its entries. Wanted values without an item on the
// scene are simply absent.
QList<QGraphicsItem *> withListedSlot(const QGraphicsScene *scene, const QString &kind, int slot,
                                      const QSet<QString> &wanted)
{
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : sceneWalk(scene)) {
        if (isKind(item, kind) && wanted.contains(slotText(item, slot)))
            found.append(item);
    }
    return found;
}

// Starts from the ids the entity itself stores and looks for lines carrying them, so an id left
// behind by a deleted line finds nothing.
QList<QGraphicsItem *> linesOfEntity(const QGraphicsScene *scene, const QGraphicsItem *entity)
{
    const QStringList ids = listEntries(entity, EntitySlot::LineIds);
    return withListedSlot(scene, Kind::RelationshipLine, LineSlot::Id,
                          QSet<QString>(ids.cbegin(), ids.cend()));
}

QList<QGraphicsItem *> relationshipsOfEntity(const QGraphicsScene *scene,
                                             const QGraphicsItem *entity, bool includeMain)
{
    return withListedSlot(scene, Kind::Relationship, RelationshipSlot::Number,
                          listedRelationshipNumbers(entity, includeMain));
}

} // namespace Walk

// Five entities with keys; E1 is the main entity of three relationships, E3 is
// main of one and secondary of one, E2 and E4 share a one-to-one.
struct Sheet
{
    MainWindow window;
    // Plain pointers in drawing order, so entities[0] is E1. Deleting an entity does not take it
    // off this list; a test must read what it needs from it beforehand.
    QList<suzhnost *> entities;

    Sheet()
    {
        window.show();
        for (int i = 0; i < 5; ++i)
            entities.append(addKeyedEntity(window));
        relate(window, entities[0], entities[1]);
        relate(window, entities[0], entities[2]);
        relate(window, entities[2], entities[3]);
        relate(window, entities[1], entities[3], QStringLiteral("1:1"));
        relate(window, entities[0], entities[4]);
        // Leaves the test window as the only top-level window before a change is applied.
        UiDriver::closeOtherTopLevels(&window);
        UiDriver::releaseClosedWindows();
    }
};

// delS() works on currentItem, so that is set first. The answer has to be arranged before the
// call, because the question is asked while delS() is still running.
void deleteCurrent(MainWindow &window, QGraphicsItem *item)
{
    window.currentItem = item;
    UiDriver::answerNextQuestion(QMessageBox::Yes);
    window.delS();
}

using Change = std::function<void(Sheet &)>;

} // namespace

// Lets a Change be stored in a QVariant, which the test data table needs. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Change)

class TestSceneWalk : public QObject
{
    Q_OBJECT

private slots:
    void lookupsAnswerAsAWalk_data();
    void lookupsAnswerAsAWalk();
    void deletedItemsAreNeverFound();
    void brokenPromiseStopsTheProgram();
    void renumberedOnTheSheet();
    // Runs after every data row as well, so windows of one sheet do not reach the next.
    void cleanup() { UiDriver::closeAllWindows(); }
};

// Each row is a change applied to a freshly drawn sheet. The changes aim at what an index could
// get wrong: entries for deleted items, old names, reused numbers and a different stacking order.
void TestSceneWalk::lookupsAnswerAsAWalk_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("drawn") << Change([](Sheet &) {});
    // E5 is only the secondary entity of E1, so nothing keeps it on the sheet.
    QTest::newRow("secondary entity deleted")
        << Change([](Sheet &sheet) { deleteCurrent(sheet.window, sheet.entities[4]); });
    // E3 is secondary to E1 but main for E4. The deletion therefore takes only its relationship
    // with E1 and leaves the entity.
    QTest::newRow("main entity kept, its secondary relationship gone")
        << Change([](Sheet &sheet) { deleteCurrent(sheet.window, sheet.entities[2]); });
    // first() needs a non-empty list; E4 is secondary to E3, so there is a relationship to delete.
    QTest::newRow("relationship deleted") << Change([](Sheet &sheet) {
        sheet.window.delSvyaz(
            Walk::relationshipsOfEntity(sheet.window.scene, sheet.entities[3], false).first());
    });
    QTest::newRow("attribute deleted") << Change(
        [](Sheet &sheet) { deleteCurrent(sheet.window, attributesOf(sheet.entities[1]).first()); });
    // E4 and E1 now share a name, and the lookup has to pick the same one of the two as the walk
    // does.
    QTest::newRow("renamed to another entity's name") << Change(
        [](Sheet &sheet) { sheet.entities[3]->recNameSuzh(entityName(sheet.entities[0])); });
    // The join names its entities by text, so it works only if the new name can be found right
    // after the renaming.
    QTest::newRow("renamed, then joined by the new name") << Change([](Sheet &sheet) {
        sheet.entities[4]->recNameSuzh(QStringLiteral("Склад"));
        sheet.window.rec2Suzh(entityName(sheet.entities[1]), QStringLiteral("Склад"),
                              QStringLiteral("1:N"), QString());
    });
    QTest::newRow("number given again after a deletion") << Change([](Sheet &sheet) {
        deleteCurrent(sheet.window, sheet.entities[4]);
        deleteCurrent(sheet.window, sheet.entities[1]);
        addKeyedEntity(sheet.window);
        addKeyedEntity(sheet.window);
    });
    // Adding an item again puts it above its siblings of equal Z value. The items are the same but
    // their order is new, and the index must follow it.
    QTest::newRow("taken off the sheet and put back") << Change([](Sheet &sheet) {
        sheet.window.scene->removeItem(sheet.entities[0]);
        sheet.window.scene->addItem(sheet.entities[0]);
        QGraphicsItem *diamond = sheet.window.newSvyaz;
        sheet.window.scene->removeItem(diamond);
        sheet.window.scene->addItem(diamond);
    });
    QTest::newRow("new sheet, drawn again") << Change([](Sheet &sheet) {
        DrawDriver::newSheet(sheet.window);
        suzhnost *first = addKeyedEntity(sheet.window);
        suzhnost *second = addKeyedEntity(sheet.window);
        relate(sheet.window, first, second);
        // The old pointers belong to the sheet that was replaced, so the list is filled again with
        // the entities of the new one.
        sheet.entities = {first, second};
    });
}

void TestSceneWalk::lookupsAnswerAsAWalk()
{
    QFETCH(Change, change);
    Sheet sheet;
    change(sheet);
    const QGraphicsScene *scene = sheet.window.scene;

    // Entities and relationships together, in scene order; the comparison covers their order as
    // well as their presence.
    QList<QGraphicsItem *> walkedDiagram;
    for (QGraphicsItem *item : sceneWalk(scene)) {
        if (isEntity(item) || isRelationship(item))
            walkedDiagram.append(item);
    }
    QCOMPARE(diagramItems(scene), walkedDiagram);
    // Goes past both ends on purpose: with suzhCount at 5 it asks for 0 to 7, so numbers without
    // an entity are compared too.
    for (int number = 0; number <= sheet.window.suzhCount + 2; ++number) {
        const QList<QGraphicsItem *> walked = Walk::entitiesWithNumber(scene, number);
        QCOMPARE(entitiesWithNumber(scene, number), walked);
        QCOMPARE(entityByNumber(scene, number), walked.isEmpty() ? nullptr : walked.last());
    }
    QStringList names = entityNames(scene);
    // A name no entity has and an empty one, for which the lookup must agree with the walk as
    // well.
    names << QStringLiteral("Нет такой") << QString();
    for (const QString &name : qAsConst(names))
        QCOMPARE(entityByName(scene, name), Walk::entityByName(scene, name));
    for (QGraphicsItem *entity : itemsOfKind(scene, Kind::Entity)) {
        QCOMPARE(linesOfEntity(scene, entity), Walk::linesOfEntity(scene, entity));
        for (const bool includeMain : {false, true}) {
            QCOMPARE(relationshipsOfEntity(scene, entity, includeMain),
                     Walk::relationshipsOfEntity(scene, entity, includeMain));
        }
    }
}

// Moving an entity after its relationships went touches only living lines, and
// a relationship whose entity went no longer finds it.
void TestSceneWalk::deletedItemsAreNeverFound()
{
    Sheet sheet;
    MainWindow &window = sheet.window;
    // Read before the deletion, as the entity must not be touched afterwards.
    const int number = slotInt(sheet.entities[4], EntitySlot::Number);
    deleteCurrent(window, sheet.entities[4]);
    QCOMPARE(entityByNumber(window.scene, number), nullptr);

    QGraphicsItem *first = sheet.entities[0];
    const QList<QGraphicsItem *> lines = linesOfEntity(window.scene, first);
    // E1 began with three relationships; the one with E5 went with that entity, which leaves two
    // lines.
    QCOMPARE(lines.size(), 2);
    UiDriver::drag(window.ui->graphicsView, UiDriver::freePointOf(first),
                   UiDriver::freePointOf(first) + QPointF(40, 30));
    // The pointers were taken before the drag, so this also shows that moving the entity kept its
    // lines and did not replace them.
    for (QGraphicsItem *line : lines)
        QCOMPARE(line->scene(), window.scene);
    // The new sheet is empty, so neither the first entity's name nor its number may find anything
    // from the old one.
    DrawDriver::newSheet(window);
    QCOMPARE(entityByName(window.scene, QStringLiteral("Сущность1")), nullptr);
    QCOMPARE(entitiesWithNumber(window.scene, 1), QList<QGraphicsItem *>());
}

// Builds with assertions check the index against a walk, so that a change that
// breaks what the index relies on stops whichever test first runs into it.
void TestSceneWalk::brokenPromiseStopsTheProgram()
{
#ifdef NDEBUG
    // With NDEBUG the assertions are compiled out, so the child would not crash.
    QSKIP("only builds with assertions check the index");
#endif
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set only for the child. Without it renumberedOnTheSheet skips itself and the child ends
    // normally.
    environment.insert(QStringLiteral("VELTRIN_BREAK_INDEX"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // The assertion message goes to the error stream; merging the channels lets readAll() return
    // it with the rest.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program again. Qt Test takes the argument as the name of the single
    // test function to run.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("renumberedOnTheSheet")});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    // The assertion must abort the child. An ordinary test failure ends with a normal exit and
    // does not satisfy this.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(output.contains("Diagram index: entities numbered 99"), output.constData());
}

// Entity numbers never change on the sheet; this one does, in a child process.
void TestSceneWalk::renumberedOnTheSheet()
{
    // In an ordinary run of all tests the crash would take the whole program down, so it happens
    // only where the parent asked for it.
    if (!qEnvironmentVariableIsSet("VELTRIN_BREAK_INDEX"))
        QSKIP("run by brokenPromiseStopsTheProgram");
    Sheet sheet;
    // Changes the number of an entity that is already on the scene, which is the promise being
    // broken.
    setSlot(sheet.entities[2], EntitySlot::Number, 99);
    // Entities taken off the sheet and put back are changes enough for a check.
    for (int round = 0; round < 1000; ++round) {
        sheet.window.scene->removeItem(sheet.entities[0]);
        sheet.window.scene->addItem(sheet.entities[0]);
        // The answer is not used; the lookup is there so that the index is consulted after each
        // change.
        entityByNumber(sheet.window.scene, 99);
    }
    // Reached only if no assertion stopped the loop. The child then exits normally, and the
    // parent's check for a crash fails.
    QFAIL("the index answered without noticing the renumbered entity");
}

QTEST_MAIN(TestSceneWalk)
#include "tst_scenewalk.moc"
