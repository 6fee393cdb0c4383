/*
 * Drives a real main window through simulated mouse and menu input to check what deleting an
 * entity, attribute or relationship does to the diagram. The tests draw a small sheet, delete
 * through the helpers, which answer the confirmation and hand back its text, and then compare the
 * scene, the slot data, the window's counters and the queued SQL. Setting dbImported on the window
 * makes deletions of entities and attributes queue statements; a relationship queues one when it
 * carries a foreign key name. Every test builds its own window, so no diagram state passes between
 * them.
 */
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "quicksetup.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QGraphicsView>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using DrawDriver::addEntity;
using DrawDriver::addKey;
using DrawDriver::addKeyedEntity;
using DrawDriver::contextMenuEntry;
using QuickSetup::relate;

namespace {
// The same question is expected for all three kinds of item, so a helper's return value can be
// compared with this one text.
const QString AskedQuestion = QStringLiteral("Вы действительно хотите удалить?");
const QString MainEntityRefusal = QStringLiteral("Вы хотите удалить главную сущность");

// A point of the entity or attribute that none of its children covers; on an
// attribute, right of its delete handle and above its name.
QPointF freePoint(const QGraphicsItem *item)
{
    // Item coordinates: 60 right of the attribute's origin and 15 above it, mapped to the scene so
    // that the point follows the attribute wherever it lies.
    return isAttribute(item) ? item->mapToScene(60, -15) : UiDriver::freePointOf(item);
}

// Deletes the entity or attribute with its "D" handle, answering the question
// with `answer`. A click first makes the item current even where the pointer
// never left it.
QString deleteWithHandle(MainWindow &window, QGraphicsItem *item,
                         QMessageBox::StandardButton answer = QMessageBox::Yes)
{
    // Returns the question that was asked, or a null string if the handle never showed. Tests
    // compare the result with AskedQuestion, so a missing handle fails there instead of passing
    // unnoticed.
    QGraphicsView *view = window.ui->graphicsView;
    UiDriver::hover(view, freePoint(item));
    UiDriver::click(view, freePoint(item));
    const QString handleKind =
        isAttribute(item) ? Kind::DeleteAttributeHandle : Kind::DeleteEntityHandle;
    const QGraphicsItem *handle = DrawDriver::shownHandle(item, handleKind);
    if (!handle)
        return QString();
    QString asked;
    // The answer has to be arranged before the press: the question comes up while pressHandle
    // runs, and the text is returned right after it.
    UiDriver::answerNextQuestion(answer, &asked);
    DrawDriver::pressHandle(window, handle);
    return asked;
}

// A diamond's context menu offers deletion once some diamond has moved. The
// diamond goes above the attributes: diamonds stack below every entity.
void moveDiamond(MainWindow &window, QGraphicsItem *diamond)
{
    // The grab point is in the diamond's own coordinates, the drag in scene units: 150 to the
    // right and 180 up. Tests use the same (60, -25) point later to open the menu, mapped again
    // because the diamond has moved.
    const QPointF grab = diamond->mapToScene(60, -25);
    UiDriver::drag(window.ui->graphicsView, grab, grab + QPointF(150, -180));
}

// Opens the context menu at the scene point and triggers the named entry, with the answer arranged
// beforehand. Like deleteWithHandle, it gives back the question's text, or a null string when the
// entry is absent.
QString deleteFromMenu(MainWindow &window, const QPointF &scenePos, const QString &entry,
                       QMessageBox::StandardButton answer = QMessageBox::Yes)
{
    const QPointer<QAction> action = contextMenuEntry(window, scenePos, entry);
    if (!action) {
        // The kind of the current item helps to tell a menu that lacks the entry from a point that
        // hit another item.
        qWarning() << "no context menu entry" << entry << "for" << kindOf(window.currentItem);
        return QString();
    }
    QString asked;
    UiDriver::answerNextQuestion(answer, &asked);
    action->trigger();
    return asked;
}

// Everything deletion could change, to compare before and after.
QStringList snapshot(const MainWindow &window)
{
    // One line per scene item, its kind followed by slots 1 to 19, then the queued SQL and the two
    // entity counters. Item positions are not read from pos(), and a change in walking order
    // counts as a difference.
    QStringList state;
    for (QGraphicsItem *item : sceneWalk(window.scene)) {
        QString line = kindOf(item);
        for (int slot = 1; slot < 20; ++slot)
            line += QLatin1Char('|') + slotText(item, slot);
        state.append(line);
    }
    state << window.pendingSqlEdit->toPlainText() << QString::number(window.suzhCount)
          << QString::number(window.freeSuzhNumber);
    return state;
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row; cleanup is a reserved name and not a test.
class TestDeletion : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void entityWithoutRelationships();
    void secondaryEntityTakesItsRelationship();
    void mainEntityIsKept();
    void mainOfOneSecondaryOfAnother();
    void relationshipLeavesBothLists();
    void attribute_data();
    void attribute();
    void answerNoChangesNothing_data();
    void answerNoChangesNothing();
    void importedDiagramQueuesStatements_data();
    void importedDiagramQueuesStatements();
    void importedDiagramDeletesRelationships_data();
    void importedDiagramDeletesRelationships();
};

// Runs after each test and each data row, also when a failed check has left the test early, so no
// window stays open to take the input of the next one.
void TestDeletion::cleanup()
{
    UiDriver::closeAllWindows();
}

void TestDeletion::entityWithoutRelationships()
{
    MainWindow window;
    window.show();
    addEntity(window);
    // QPointer becomes null when its object is destroyed, which is how the tests see that an item
    // is really gone. A raw pointer would dangle and could not be checked.
    QPointer<suzhnost> doomed = addEntity(window);
    addEntity(window);
    QPointer<atribut> key = addKey(window, doomed, QStringLiteral("id"), QStringLiteral("int"));
    QPointer<atribut> plain =
        QuickSetup::attribute(window, doomed, QStringLiteral("title"), KeyMarker::NoKey,
                              QStringLiteral("varchar"), QStringLiteral("50"));
    // Makes sure the pointer is set beforehand; otherwise the null check after the deletion would
    // prove nothing.
    QVERIFY(window.newAtrText);

    QCOMPARE(deleteWithHandle(window, doomed), AskedQuestion);
    QVERIFY(doomed.isNull());
    QVERIFY(key.isNull());
    QVERIFY(plain.isNull());
    QCOMPARE(window.newAtrText, nullptr);
    QCOMPARE(window.currentItem.get(), nullptr);
    QCOMPARE(window.suzhCount, 2);
    // The middle one of three entities went, so number 2 is kept for the next entity; -1 means
    // that no number is waiting.
    QCOMPARE(window.freeSuzhNumber, 2);
    QVERIFY(!window.atrButton->isEnabled());
    QCOMPARE(itemsOfKind(window.scene, Kind::Entity).size(), 2);
    QCOMPARE(itemsOfKind(window.scene, Kind::Attribute).size(), 0);
    // The sheet is not marked as imported, so there is no database table to drop and nothing is
    // queued.
    QCOMPARE(window.pendingSqlEdit->toPlainText(), QString());

    // The next entity takes over the deleted one's name and place.
    suzhnost *next = addEntity(window);
    QCOMPARE(entityName(next), QStringLiteral("Сущность2"));
    QCOMPARE(next->pos(), QPointF(300, 100));
    // Only the name and place are reused: the Number slot reads 3, although the name ends in 2.
    QCOMPARE(slotInt(next, EntitySlot::Number), 3);
    QCOMPARE(window.freeSuzhNumber, -1);
}

void TestDeletion::secondaryEntityTakesItsRelationship()
{
    MainWindow window;
    window.show();
    // The first entity of the pair is the main one, the second the secondary one. Deleting the
    // secondary is allowed and removes the relationship with it.
    const auto [a, b, relationship] = QuickSetup::relatedPair(window);
    QVERIFY(relationship);

    QCOMPARE(deleteWithHandle(window, b), AskedQuestion);
    QVERIFY(b.isNull());
    QVERIFY(relationship.isNull());
    QCOMPARE(window.newSvyaz.data(), nullptr);
    // The diamond is not the only thing to go: its lines and its texts are separate scene items,
    // and none may be left behind.
    for (const QString &kind :
         {Kind::Relationship, Kind::RelationshipLine, Kind::DegreeText, Kind::DescriptionText})
        QVERIFY2(itemsOfKind(window.scene, kind).isEmpty(), qPrintable(kind));
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QString());
    QCOMPARE(slotText(a, EntitySlot::LineIds), QStringLiteral("1;"));
    QCOMPARE(window.suzhCount, 1);
    QVERIFY(!window.msgBox->isVisible());

    // The id of the deleted line stays listed and matches nothing.
    const QPointF grab = UiDriver::freePointOf(a);
    UiDriver::drag(window.ui->graphicsView, grab, grab + QPointF(40, 40));
    // The drag added (40, 40), so the entity started at (0, 100). Moving it goes through the stale
    // line id, which must not disturb the move.
    QCOMPARE(a->pos(), QPointF(40, 140));
}

void TestDeletion::mainEntityIsKept()
{
    MainWindow window;
    window.show();
    const auto [a, b, relationship] = QuickSetup::relatedPair(window);
    QVERIFY(relationship);
    const QStringList before = snapshot(window);

    // The question comes first even for a main entity. The refusal follows the Yes and appears in
    // the window's own message box, which is why it is checked apart from the returned text.
    QCOMPARE(deleteWithHandle(window, a), AskedQuestion);
    QCOMPARE(window.msgBox->text(), MainEntityRefusal);
    QVERIFY(window.msgBox->isVisible());
    QVERIFY(!a.isNull());
    QVERIFY(!relationship.isNull());
    QCOMPARE(snapshot(window), before);
}

void TestDeletion::mainOfOneSecondaryOfAnother()
{
    MainWindow window;
    window.show();
    QPointer<suzhnost> a = addKeyedEntity(window);
    suzhnost *b = addKeyedEntity(window);
    suzhnost *c = addKeyedEntity(window);
    QPointer<svyaz> first = relate(window, a, b);
    QPointer<svyaz> second = relate(window, c, a);
    QVERIFY(first && second);
    // Ids are listed with a trailing ";", and an "f" marks the relationships in which this entity
    // is the first, main one. Here it is main in 1 and secondary in 2.
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QStringLiteral("1f;2;"));

    // A Yes on such an entity has a partial effect: relationship 2, where it is secondary, is
    // removed, while relationship 1 and the entity itself stay.
    QCOMPARE(deleteWithHandle(window, a), AskedQuestion);
    QCOMPARE(window.msgBox->text(), MainEntityRefusal);
    QVERIFY(!a.isNull());
    QVERIFY(!first.isNull());
    QVERIFY(second.isNull());
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QStringLiteral("1f;"));
    QCOMPARE(slotText(b, EntitySlot::RelationshipList), QStringLiteral("1;"));
    QCOMPARE(slotText(c, EntitySlot::RelationshipList), QString());
    QCOMPARE(window.suzhCount, 3);
    // No entity was removed, so the count stays at 3 and no number is released.
    QCOMPARE(window.freeSuzhNumber, -1);
}

void TestDeletion::relationshipLeavesBothLists()
{
    MainWindow window;
    window.show();
    suzhnost *a = addKeyedEntity(window);
    suzhnost *b = addKeyedEntity(window);
    suzhnost *c = addKeyedEntity(window);
    QVERIFY(relate(window, a, b));
    QPointer<svyaz> doomed = relate(window, a, c);
    QVERIFY(doomed);
    // Moving the diamond off the others also makes its menu offer deletion.
    moveDiamond(window, doomed);
    // Confirms that the drag took hold of the diamond, since the menu entry used below depends on
    // it.
    QVERIFY(doomed->pos() != QPointF(0, 0));
    QVERIFY(relate(window, b, c));
    QVERIFY(relate(window, a, b));
    // Relationships are numbered in drawing order: 1 is a-b, 2 is a-c, 3 is b-c, 4 is a-b again.
    // Removing 2 from the middle shows that the others keep their ids and that their entries are
    // not damaged.
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QStringLiteral("1f;2f;4f;"));
    QCOMPARE(slotText(c, EntitySlot::RelationshipList), QStringLiteral("2;3;"));
    QCOMPARE(deleteFromMenu(window, doomed->mapToScene(60, -25), QStringLiteral("Удалить связь")),
             AskedQuestion);
    QVERIFY(doomed.isNull());
    QCOMPARE(window.currentItem.get(), nullptr);
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QStringLiteral("1f;4f;"));
    QCOMPARE(slotText(b, EntitySlot::RelationshipList), QStringLiteral("1;3f;4;"));
    QCOMPARE(slotText(c, EntitySlot::RelationshipList), QStringLiteral("3;"));
    QCOMPARE(itemsOfKind(window.scene, Kind::Relationship).size(), 3);
    // Each relationship has two lines, one to each entity, so the three that remain have six.
    QCOMPARE(itemsOfKind(window.scene, Kind::RelationshipLine).size(), 6);
    QCOMPARE(window.suzhCount, 3);
}

void TestDeletion::attribute_data()
{
    QTest::addColumn<QString>("marker");
    // The kept attribute is a key and counts 1. A doomed Key or KeyInt raises the count to 2, a
    // NoKey leaves it at 1, and after the deletion it must be 1 in every row.
    QTest::addColumn<int>("keyCountBefore");
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("key, handle") << KeyMarker::Key << 2 << false;
    QTest::newRow("key, menu") << KeyMarker::Key << 2 << true;
    QTest::newRow("keyInt, handle") << KeyMarker::KeyInt << 2 << false;
    QTest::newRow("no key, handle") << KeyMarker::NoKey << 1 << false;
    QTest::newRow("no key, menu") << KeyMarker::NoKey << 1 << true;
}

void TestDeletion::attribute()
{
    QFETCH(QString, marker);
    QFETCH(int, keyCountBefore);
    QFETCH(bool, fromMenu);
    MainWindow window;
    window.show();
    suzhnost *entity = addEntity(window);
    atribut *kept = addKey(window, entity, QStringLiteral("a"), QStringLiteral("int"));
    QPointer<atribut> doomed = QuickSetup::attribute(window, entity, QStringLiteral("b"), marker,
                                                     QStringLiteral("char"), QStringLiteral("10"));
    QCOMPARE(slotInt(entity, EntitySlot::KeyCount), keyCountBefore);

    const QString asked =
        fromMenu ? deleteFromMenu(window, freePoint(doomed), QStringLiteral("Удалить атрибут"))
                 : deleteWithHandle(window, doomed);
    QCOMPARE(asked, AskedQuestion);
    QVERIFY(doomed.isNull());
    QCOMPARE(window.newAtrText, nullptr);
    QCOMPARE(window.currentItem.get(), nullptr);
    QCOMPARE(slotInt(entity, EntitySlot::AttributeCount), 1);
    QCOMPARE(slotInt(entity, EntitySlot::KeyCount), 1);
    QCOMPARE(attributesOf(entity), QList<QGraphicsItem *>{kept});
    QCOMPARE(entityName(entity), QStringLiteral("Сущность1"));
    // The name text is expected as the second child of the entity, so deleting an attribute must
    // not disturb the order of the children before it.
    QCOMPARE(entity->childItems().at(1), entityNameText(entity));
    QCOMPARE(window.pendingSqlEdit->toPlainText(), QString());
    QCOMPARE(window.suzhCount, 1);
}

void TestDeletion::answerNoChangesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("imported");
    // Three targets, each on a drawn and on an imported sheet, make six rows; the imported ones
    // check that a No queues no SQL either.
    for (const bool imported : {false, true}) {
        const char *suffix = imported ? ", imported" : "";
        QTest::newRow(qPrintable(QStringLiteral("entity") + suffix)) << "entity" << imported;
        QTest::newRow(qPrintable(QStringLiteral("attribute") + suffix)) << "attribute" << imported;
        QTest::newRow(qPrintable(QStringLiteral("relationship") + suffix))
            << "relationship" << imported;
    }
}

void TestDeletion::answerNoChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(bool, imported);
    MainWindow window;
    window.show();
    const auto [a, b, relationship] = QuickSetup::relatedPair(window);
    QVERIFY(relationship);
    moveDiamond(window, relationship);
    // Only the flag is set, without a real import. It is done before the snapshot, as is the
    // diamond's move, so that neither counts as a change.
    window.dbImported = imported;
    const QStringList before = snapshot(window);

    QString asked;
    if (target == QLatin1String("entity")) {
        // Uses b, the secondary entity, because a Yes would really delete it; the main entity
        // would be kept whatever the answer.
        asked = deleteWithHandle(window, b, QMessageBox::No);
    } else if (target == QLatin1String("attribute")) {
        asked = deleteFromMenu(window, freePoint(attributesOf(b).first()),
                               QStringLiteral("Удалить атрибут"), QMessageBox::No);
    } else {
        asked = deleteFromMenu(window, relationship->mapToScene(60, -25),
                               QStringLiteral("Удалить связь"), QMessageBox::No);
    }
    QCOMPARE(asked, AskedQuestion);
    QCOMPARE(snapshot(window), before);
    // A successful deletion clears the current item, so after a No it must still be set.
    QVERIFY(window.currentItem.get());
}

void TestDeletion::importedDiagramQueuesStatements_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("quotedTable");
    QTest::addColumn<QString>("quotedColumn");
    QTest::newRow("plain names") << "Заказ"
                                 << "код"
                                 << "[Заказ]"
                                 << "[код]";
    // Inside brackets each "]" is doubled: "]код]" becomes "]]код]]", and with the outer pair
    // "[]]код]]]".
    QTest::newRow("closing brackets") << "Заказ]ы"
                                      << "]код]"
                                      << "[Заказ]]ы]"
                                      << "[]]код]]]";
    // Only the "]" after t is doubled. The ";" and "--" then stay within the quoted name and do
    // not end the statement or start a comment.
    QTest::newRow("statement break attempt") << "t]; DROP DATABASE x; --"
                                             << "c"
                                             << "[t]]; DROP DATABASE x; --]"
                                             << "[c]";
    // The dot separates schema from table, and each part gets its own brackets; quoting the whole
    // as one name would address a different table.
    QTest::newRow("table of another schema") << "SalesLT.Product"
                                             << "Name"
                                             << "[SalesLT].[Product]"
                                             << "[Name]";
}

void TestDeletion::importedDiagramQueuesStatements()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, quotedTable);
    QFETCH(QString, quotedColumn);
    MainWindow window;
    window.show();
    addEntity(window);
    QPointer<suzhnost> entity = addEntity(window);
    // Renames the entity directly to the table name of the row, so the queued statements must be
    // built from the current name.
    entity->recNameSuzh(table);
    QCOMPARE(entityName(entity), table);
    QPointer<atribut> attribute =
        QuickSetup::attribute(window, entity, column, KeyMarker::NoKey, QStringLiteral("int"));
    window.dbImported = true;

    QCOMPARE(deleteFromMenu(window, freePoint(attribute), QStringLiteral("Удалить атрибут")),
             AskedQuestion);
    QVERIFY(attribute.isNull());
    const QString dropColumn =
        QStringLiteral("ALTER TABLE ") + quotedTable + " DROP COLUMN " + quotedColumn + ";\n";
    // Deletions append to the queue in the order they are made, one statement per line; the later
    // DROP TABLE must leave this line in place.
    QCOMPARE(window.pendingSqlEdit->toPlainText(), dropColumn);

    QCOMPARE(deleteWithHandle(window, entity), AskedQuestion);
    QVERIFY(entity.isNull());
    QCOMPARE(window.pendingSqlEdit->toPlainText(),
             dropColumn + QStringLiteral("DROP TABLE ") + quotedTable + ";\n");
    QCOMPARE(window.suzhCount, 1);
    // Unlike the default-named entity deleted in entityWithoutRelationships, this renamed one
    // offers no number for reuse.
    QCOMPARE(window.freeSuzhNumber, -1);
}

void TestDeletion::importedDiagramDeletesRelationships_data()
{
    QTest::addColumn<QString>("foreignKey");
    QTest::addColumn<QString>("queued");
    // Without a foreign key name there is nothing to drop in the database, so even on an imported
    // sheet the queue stays empty.
    QTest::newRow("drawn on the sheet") << QString() << QString();
    // The constraint belongs to the table that holds the foreign key, so the statement alters the
    // secondary entity, the second one drawn, and not the main one it refers to.
    QTest::newRow("read from the database")
        << "FK_Emp_Dept"
        << "ALTER TABLE [Сущность2] DROP CONSTRAINT [FK_Emp_Dept];\n";
}

// On an imported sheet a relationship goes as on any other; one read from a
// foreign key of the database queues the statement that drops that key.
void TestDeletion::importedDiagramDeletesRelationships()
{
    QFETCH(QString, foreignKey);
    QFETCH(QString, queued);
    MainWindow window;
    window.show();
    const auto [a, b, relationship] = QuickSetup::relatedPair(window);
    QVERIFY(relationship);
    // Stands in for an import by filling in the slot by hand; an empty name leaves the
    // relationship like one drawn on the sheet.
    setSlot(relationship, RelationshipSlot::ImportedFkName, foreignKey);
    window.dbImported = true;

    QCOMPARE(
        deleteFromMenu(window, relationship->mapToScene(60, -25), QStringLiteral("Удалить связь")),
        AskedQuestion);
    QVERIFY(relationship.isNull());
    QCOMPARE(slotText(a, EntitySlot::RelationshipList), QString());
    QCOMPARE(slotText(b, EntitySlot::RelationshipList), QString());
    QCOMPARE(window.pendingSqlEdit->toPlainText(), queued);
}

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// here, after the class.
QTEST_MAIN(TestDeletion)
#include "tst_deletion.moc"
