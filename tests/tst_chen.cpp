// Chen's constructs beyond "1:1" and "1:N": many-to-many relationships with
// attributes, weak entities with identifying relationships, participation;
// drawn, scripted, run on the server, saved, and recognised in a database.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "db/catalogreader.h"
#include "db/schemacompare.h"
#include "db/sheetcatalog.h"
#include "dbdriver.h"
#include "diagramcheck.h"
#include "dialogs/atrparam.h"
#include "dialogs/setsvyaz.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/chen.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/lines.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "quicksetup.h"
#include "schema/fragment.h"
#include "schema/layoutfile.h"
#include "schema/schemawriter.h"
#include "standinsession.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsView>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {
// The trailing space belongs to the text. Tests compare a whole run's message with
// Success.repeated(n), so two created tables must yield exactly two copies run together, and any
// other text in the message makes the comparison fail.
const QString Success = QStringLiteral("Таблица успешно добавлена. ");
// These two are the texts of the dialog's combo box items, partial first, and are what
// drawRelationship is given. Participation::Partial and Participation::Total are what relate and
// setParticipation take; keep the two pairs apart.
const QString Partial = QStringLiteral("необязательное");
const QString Total = QStringLiteral("обязательное");

using Stage = std::function<void(MainWindow &)>;

// Builds an entity straight through QuickSetup, without dialogs. Each column is a pair of name and
// "type" or "type:size". The keys are added before the other columns, and that order shows up in
// the expected file text and script of plainRelationshipsUnchanged.
QGraphicsItem *keyed(MainWindow &window, const QString &name,
                     const QList<QPair<QString, QString>> &keys,
                     const QList<QPair<QString, QString>> &others = {})
{
    suzhnost *entity = QuickSetup::entity(window, name);
    auto add = [&](const QPair<QString, QString> &column, const QString &marker) {
        // "char:13" splits into the type "char" and the size "13". "int" has no second section, so
        // its size is passed as an empty string.
        const QString type = column.second.section(':', 0, 0);
        QuickSetup::attribute(window, entity, column.first, marker, type,
                              column.second.section(':', 1, 1));
    };
    for (const auto &key : keys)
        add(key, KeyMarker::Key);
    for (const auto &other : others)
        add(other, KeyMarker::NoKey);
    return entity;
}

// The order of the two entities matters: in a "1:N" the first is the "1" side, and the table of
// the second gets the foreign key. Participation defaults to partial at both ends, so a call
// without the last two arguments gives a relationship with no total end.
svyaz *relate(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
              const QString &degree, const QString &description = QString(),
              const QString &mainParticipation = Participation::Partial,
              const QString &secondaryParticipation = Participation::Partial)
{
    svyaz *relationship = QuickSetup::relate(window, main, secondary, degree, description);
    // A null result is passed on to the caller instead of being touched here.
    if (relationship) {
        setParticipation(relationship, mainParticipation, secondaryParticipation);
        // The look is refreshed after the participation is stored, so that it can pick up the new
        // values. chenMarksDrawn keeps the same order when it changes a relationship by hand.
        relationship->refreshChenLook();
    }
    return relationship;
}

// Returns the entity it was given, so that weak(keyed(...)) can stand in one expression. Used that
// way, the entity is already weak by the time a relationship is attached to it.
QGraphicsItem *weak(QGraphicsItem *entity)
{
    setWeakEntity(entity, true);
    return entity;
}

// Every table of the database as its catalog tells it: each column with its
// type and nullability, the primary key, unique keys and foreign keys, sorted.
QStringList describeCatalog(const StandIn &server, const QString &database)
{
    QStringList lines;
    for (const QString &table : server.tables(database)) {
        // The base type comes without its size: a "char:13" key is expected as "Книга.isbn char
        // NOT NULL". A wrong length would therefore not show in this list.
        for (const StandIn::ColumnInfo &column : server.columns(database, table))
            lines.append(QStringLiteral("%1.%2 %3%4")
                             .arg(table, column.name, column.baseType,
                                  column.nullable ? QString() : QStringLiteral(" NOT NULL")));
        for (const StandIn::ConstraintInfo &constraint : server.constraints(database, table)) {
            QStringList columns = constraint.columns;
            // Foreign key columns keep the order of the catalog, because each one is paired by
            // position with a referenced column: "Место FK(код,дата)->Рейс(код,дата)" says that
            // код refers to код and дата to дата. Sorting one side alone would break the pairs.
            if (constraint.type == QLatin1String("FOREIGN KEY")) {
                lines.append(QStringLiteral("%1 FK(%2)->%3(%4)")
                                 .arg(table, columns.join(','), constraint.referencedTable,
                                      constraint.referencedColumns.join(',')));
                continue;
            }
            // For primary and unique keys the set of columns is compared, not their order. The key
            // of Место, made of код, дата and ряд, is therefore written "Место PK(дата,код,ряд)"
            // in the expected rows. Constraint names are left out of every line.
            columns.sort();
            const QString kind = constraint.type == QLatin1String("PRIMARY KEY")
                                     ? QStringLiteral("PK")
                                     : constraint.type;
            lines.append(QStringLiteral("%1 %2(%3)").arg(table, kind, columns.join(',')));
        }
    }
    // With the lines sorted, neither the order of tables nor that of columns affects a comparison.
    // Expected lists have to go through sorted() to match.
    lines.sort();
    return lines;
}

// What "Сравнить с базой данных" finds between the sheet and the database of
// the default connection.
QStringList differencesFromDatabase(const QGraphicsScene *scene)
{
    // The database goes in first and the sheet second, which is what makes databaseValue and
    // sheetValue below mean what they say. An empty result means that the two agree.
    const SchemaComparison comparison = compareSchemas(readCatalog(), sheetCatalog(scene));
    QStringList differences;
    for (const SchemaDifference &difference : comparison.differences)
        differences.append(comparison.tableOf(difference) + ": " + difference.name + " " +
                           difference.databaseValue + " / " + difference.sheetValue);
    return differences;
}

// Lets the expected rows be written table by table, in reading order, and still equal the sorted
// result of describeCatalog. The list is taken by value, so the caller's own is left as it was.
QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// Sorted, so that tests do not depend on the order in which the attributes were added: "Роль"
// drawn before "Доля" still gives {"Доля", "Роль"}.
QStringList attributeNamesOf(const QGraphicsItem *owner)
{
    QStringList names;
    for (const QGraphicsItem *attribute : attributesOf(owner))
        names.append(slotText(attribute, AttributeSlot::Name));
    names.sort();
    return names;
}

QList<QGraphicsItem *> relationshipsOfDegree(const QGraphicsScene *scene, const QString &degree)
{
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *relationship : itemsOfKind(scene, Kind::Relationship)) {
        if (slotText(relationship, RelationshipSlot::Degree) == degree)
            found.append(relationship);
    }
    return found;
}

// Заказ, its weak Строка (both ends total) and Товар, with the M:N "Состав"
// of Заказ and Товар.
struct OrderSheet
{
    // In the order Заказ, Строка, Товар. Neither these pointers nor contents are owned here: the
    // items live in the window's scene, so the struct must not be used after the window is gone.
    QList<QGraphicsItem *> entities;
    svyaz *contents = nullptr;
};

// Both relationships start from Заказ. The one to Строка is made first and "Состав" second, an
// order that fileRecordsOfTheConstructs relies on, since the file refers to relationships by
// number.
OrderSheet orderSheet(MainWindow &w)
{
    QGraphicsItem *order = keyed(w, "Заказ", {{"номер", "int"}});
    QGraphicsItem *line = weak(keyed(w, "Строка", {{"позиция", "int"}}));
    QGraphicsItem *product = keyed(w, "Товар", {{"код", "int"}});
    relate(w, order, line, Degree::OneToMany, QString(), Participation::Total,
           Participation::Total);
    return {{order, line, product}, relate(w, order, product, Degree::ManyToMany, "Состав")};
}
} // namespace
// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after it. Without it, Stage could not be a column
// of a data-driven test.
Q_DECLARE_METATYPE(Stage)
namespace {

// Paints one item off screen by calling its paint() directly. Child items such as labels and
// handles are not painted this way, so two differing images mean that the item's own drawing
// changed.
QImage rendered(QGraphicsItem *item)
{
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Moves the item's origin to (20, 60), so local x from -20 to 140 and y from -60 to 60 fall
    // inside the image. A diamond's centre, local (60, 0), lands on (80, 60), the middle of the
    // 160 by 120 canvas.
    painter.translate(20, 60);
    // A default option carries no state such as selected or hovered, so the images do not depend
    // on what the mouse did before.
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    return image;
}
} // namespace

// Qt Test runs the private slots in the order declared, with cleanup() after each test and each
// data row. Tests that need a server get their window from openWindow() or from the session; the
// others make a MainWindow, or just a dialog, on the stack. Slots ending in "_data" supply the
// rows of the test that has the same name without the ending.
class TestChen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void relationshipDialogOffersManyToManyAndParticipation();
    void drawnManyToManyTakesAttributes();
    void weakEntityFromNameDialog();
    void undoneWeaknessRedrawsTheDiamond();
    void totalParticipationFromDialogMakesForeignKeyNotNull();
    void chenMarksDrawn();
    void editedRelationshipKeepsAndChangesTheConstructs();
    void plainRelationshipsUnchanged();
    void exportDrawsTheConstructs();

    void drawnDiagramsDeploy_data();
    void drawnDiagramsDeploy();

    void fileRecordsOfTheConstructs();
    void layoutKeepsDiamondAttributes();
    void copiedIntoAnotherWindowWithTheConstructs();
    void arrangingRingsDiamondAttributes();

    void importRecognises_data();
    void importRecognises();
    void importWithoutRecognitionAsBefore();
    void deletedDiamondAttributeDropsJunctionColumn();
    void screenshotForReadme();

private:
    MainWindow *openWindow(const QString &database = QStringLiteral("tempdb"));
    StandInSession session;
    // A QPointer becomes null when the window is deleted, so no dangling pointer is carried from
    // one test into the next.
    QPointer<MainWindow> window;
};

void TestChen::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions, so a missing client library is
    // reported once, with its reason, and not by every test.
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
}

// Also runs when a test left early through a failed QVERIFY or a QSKIP, so tests need no tidying
// of their own before such an exit.
void TestChen::cleanup()
{
    session.end();
    UiDriver::releaseClosedWindows();
}

// Returns null when the server did not start. The check macros of Qt Test return without a value
// and cannot be used in a function that returns a pointer, so each caller has to follow up with
// QVERIFY(w).
MainWindow *TestChen::openWindow(const QString &database)
{
    StandIn &server = session.start();
    if (!server.isRunning())
        return nullptr;
    window = session.openConnectedWindow(database);
    return window;
}

void TestChen::relationshipDialogOffersManyToManyAndParticipation()
{
    setSvyaz dialog;
    auto *degrees = dialog.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QVERIFY(degrees);
    QCOMPARE(degrees->itemText(2), QStringLiteral("M:N"));
    // The boxes are looked up by object name, so renaming them in the form breaks this test. The
    // name is also the failure message, which tells which of the two is missing.
    for (const char *name : {"comboBox_MainParticipation", "comboBox_SecondaryParticipation"}) {
        auto *box = dialog.findChild<QComboBox *>(QLatin1String(name));
        QVERIFY2(box, name);
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), Partial);
        QCOMPARE(box->itemText(1), Total);
        // Partial is preselected: a user who leaves the boxes alone gets a relationship without
        // total participation.
        QCOMPARE(box->currentIndex(), 0);
    }
}

// Drawn with the dialog: "M:N", then attributes through the diamond's "A"
// handle and through its context menu; they ring the diamond and move with it.
void TestChen::drawnManyToManyTakesAttributes()
{
    MainWindow *w = openWindow();
    QVERIFY(w);
    suzhnost *book = DrawDriver::drawEntity(*w, QStringLiteral("Книга"));
    DrawDriver::addKey(*w, book, QStringLiteral("isbn"), QStringLiteral("char:13"));
    suzhnost *author = DrawDriver::drawEntity(*w, QStringLiteral("Автор"));
    DrawDriver::addKey(*w, author, QStringLiteral("id"), QStringLiteral("int"));
    author->setPos(600, 100);
    svyaz *diamond = DrawDriver::drawRelationship(*w, book, author, QStringLiteral("M:N"),
                                                  QStringLiteral("Авторство"), Total, Partial);
    QVERIFY(diamond);
    QCOMPARE(slotText(diamond, RelationshipSlot::Degree), QStringLiteral("M:N"));
    QVERIFY(isTotalParticipation(diamond, true));
    QVERIFY(!isTotalParticipation(diamond, false));
    // The position is the starting point for the drag below: (300, 300) moved by (80, 40) has to
    // end at (380, 340).
    diamond->setPos(300, 300);

    atribut *role = DrawDriver::drawAttribute(
        *w, diamond, {QStringLiteral("Роль"), QStringLiteral("varchar"), 20, false});
    QVERIFY(role);
    QCOMPARE(role->parentItem(), diamond);
    QCOMPARE(slotInt(diamond, RelationshipSlot::AttributeCount), 1);

    // Local (60, 25) lies 25 below the centre of the diamond at (60, 0) and still hits it; the
    // drag below grabs the same point. The QPointer turns null should the menu take its action
    // away, so the check that follows cannot pass on a dead one.
    const QPointer<QAction> entry = DrawDriver::contextMenuEntry(
        *w, diamond->mapToScene(60, 25), QStringLiteral("Добавить атрибут"));
    QVERIFY(entry);
    // The trigger has to return with the dialog still open, since the dialog is found and filled
    // afterwards. A dialog run in its own modal loop would block the test here.
    entry->trigger();
    atrparam *dialog = UiDriver::newestTopLevel<atrparam>();
    QVERIFY(dialog);
    DrawDriver::fillAttributeDialog(dialog,
                                    {QStringLiteral("Доля"), QStringLiteral("int"), 0, false});
    DrawDriver::confirmAttributeDialog(dialog);
    QCOMPARE(attributeNamesOf(diamond), QStringList({"Доля", "Роль"}));
    QCOMPARE(slotInt(diamond, RelationshipSlot::AttributeCount), 2);
    // The entities' counts are untouched.
    QCOMPARE(slotInt(book, EntitySlot::AttributeCount), 1);
    // Each entity has one key and nothing else. The book's AttributeCount of 1 shows that a key
    // counts there too, and the unchanged numbers show that attributes added to the diamond are
    // not also credited to an entity at its end.
    QCOMPARE(slotInt(author, EntitySlot::KeyCount), 1);

    // The line of an attribute ends at the diamond's centre, before and after a move.
    const auto lineEnd = [](const QGraphicsItem *attribute) {
        // The line is in the attribute's coordinates, so its end is mapped through the attribute.
        // An attribute without a line gives (0, 0), which fails against the diamond's centre:
        // (360, 300) before the move and (440, 340) after it.
        auto *line = dynamic_cast<lineS *>(attributeLine(attribute));
        return line ? attribute->mapToScene(line->line().p2()) : QPointF();
    };
    QCOMPARE(lineEnd(role), diamond->mapToScene(60, 0));
    UiDriver::drag(w->ui->graphicsView, diamond->mapToScene(60, 25),
                   diamond->mapToScene(60, 25) + QPointF(80, 40));
    QCOMPARE(diamond->pos(), QPointF(380, 340));
    QCOMPARE(lineEnd(role), diamond->mapToScene(60, 0));
    QCOMPARE(DiagramCheck::problems(*w), QStringList());
}

void TestChen::weakEntityFromNameDialog()
{
    MainWindow *w = openWindow();
    QVERIFY(w);
    suzhnost *order = DrawDriver::drawEntity(*w, QStringLiteral("Заказ"));
    DrawDriver::addKey(*w, order, QStringLiteral("номер"), QStringLiteral("int"));
    suzhnost *line = DrawDriver::drawEntity(*w, QStringLiteral("Строка"));
    atribut *position =
        DrawDriver::addKey(*w, line, QStringLiteral("позиция"), QStringLiteral("int"));
    line->setPos(600, 100);
    svyaz *identifying = DrawDriver::drawRelationship(*w, order, line, QStringLiteral("1:N"));
    QVERIFY(identifying);
    QVERIFY(!isIdentifying(identifying));
    // Both pictures are taken while the entity is still strong. They serve as the baseline for the
    // changes below, and the diamond's is used once more at the end to check that it returns to
    // exactly this look.
    const QImage plainDiamond = rendered(identifying);
    const QImage plainEntity = rendered(line);

    QVERIFY(DrawDriver::markEntityWeak(*w, line, true));
    QVERIFY(isWeakEntity(line));
    QCOMPARE(entityName(line), QStringLiteral("Строка"));
    QVERIFY(isPartialKey(position));
    QVERIFY(isIdentifying(identifying));
    // The weak entity takes part totally whatever was chosen.
    QVERIFY(!isTotalParticipation(identifying, false));
    // The weak end is still stored as partial, as checked just above, yet its minimum is 1: it
    // comes from the weakness and not from the stored choice. The owner's end stays partial and
    // keeps its minimum of 0.
    QCOMPARE(endCardinality(identifying, false), QStringLiteral("(1,1)"));
    QCOMPARE(endCardinality(identifying, true), QStringLiteral("(0,N)"));
    // Double border, double diamond; the partial key is no longer underlined
    // by its text but dashed beneath it.
    QVERIFY(rendered(line) != plainEntity);
    QVERIFY(rendered(identifying) != plainDiamond);
    // The key marker stays in its slot, so the attribute remains a key for everything that reads
    // the slot. What changes is how its name is drawn.
    QVERIFY(!slotText(position, AttributeSlot::KeyMarker).isEmpty());
    QVERIFY(!attributeNameText(position)->data(0).isNull());
    auto *nameText = dynamic_cast<QGraphicsTextItem *>(attributeNameText(position));
    QVERIFY(nameText);
    // The underline is part of the character format, and Qt writes it out as this style in the
    // HTML of the text item. That makes it testable without comparing pixels.
    QVERIFY(!nameText->toHtml().contains(QStringLiteral("text-decoration: underline")));

    // Opened again, the dialog shows the box ticked; clearing it makes the entity strong.
    QVERIFY(DrawDriver::markEntityWeak(*w, line, false));
    QVERIFY(!isWeakEntity(line));
    QVERIFY(!isIdentifying(identifying));
    QVERIFY(nameText->toHtml().contains(QStringLiteral("text-decoration: underline")));
    QCOMPARE(rendered(identifying), plainDiamond);
}

// The double diamond and its (min,max) follow the weakness back and forth.
void TestChen::undoneWeaknessRedrawsTheDiamond()
{
    MainWindow *w = openWindow();
    QVERIFY(w);
    suzhnost *order = DrawDriver::drawEntity(*w, QStringLiteral("Заказ"));
    DrawDriver::addKey(*w, order, QStringLiteral("номер"), QStringLiteral("int"));
    suzhnost *line = DrawDriver::drawEntity(*w, QStringLiteral("Строка"));
    DrawDriver::addKey(*w, line, QStringLiteral("позиция"), QStringLiteral("int"));
    line->setPos(600, 100);
    svyaz *identifying = DrawDriver::drawRelationship(*w, order, line, QStringLiteral("1:N"));
    QVERIFY(identifying);
    const QImage plainDiamond = rendered(identifying);
    QVERIFY(DrawDriver::markEntityWeak(*w, line, true));
    // The check that follows makes sure the two pictures differ; otherwise the comparisons after
    // undo and redo would prove nothing.
    const QImage doubleDiamond = rendered(identifying);
    QVERIFY(doubleDiamond != plainDiamond);

    // One undo has to take back the marking alone. The relationship drawn before it must survive,
    // since the same diamond is rendered again right after.
    w->ui->action_Undo->trigger();
    QVERIFY(!isWeakEntity(line));
    QCOMPARE(rendered(identifying), plainDiamond);
    w->ui->action_Redo->trigger();
    QVERIFY(isWeakEntity(line));
    QCOMPARE(rendered(identifying), doubleDiamond);
    QCOMPARE(DiagramCheck::problems(*w), QStringList());
}

// Chosen in the dialog, total participation of the secondary end makes the
// columns that refer to the main entity NOT NULL; of the main end, nothing.
void TestChen::totalParticipationFromDialogMakesForeignKeyNotNull()
{
    MainWindow *w = openWindow();
    QVERIFY(w);
    suzhnost *dept = DrawDriver::drawEntity(*w, QStringLiteral("Dept"));
    DrawDriver::addKey(*w, dept, QStringLiteral("id"), QStringLiteral("int"));
    suzhnost *emp = DrawDriver::drawEntity(*w, QStringLiteral("Emp"));
    DrawDriver::addKey(*w, emp, QStringLiteral("num"), QStringLiteral("int"));
    svyaz *works =
        DrawDriver::drawRelationship(*w, dept, emp, QStringLiteral("1:N"), QString(), Total, Total);
    QVERIFY(works);
    QVERIFY(isTotalParticipation(works, true));
    QVERIFY(isTotalParticipation(works, false));
    // The first number is the minimum and comes from the participation: total gives 1, partial
    // gives 0. The second comes from the degree, here N at the main end and 1 at the secondary
    // end.
    QCOMPARE(endCardinality(works, true), QStringLiteral("(1,N)"));
    QCOMPARE(endCardinality(works, false), QStringLiteral("(1,1)"));
    QCOMPARE(DrawDriver::generateAndRun(*w), Success.repeated(2));
    // The column takes the name of the key it refers to plus "_FK". Searching for the whole phrase
    // also pins the place of NOT NULL, after the type and before the constraint.
    QVERIFY2(w->scriptText.contains(QStringLiteral("id_FK int NOT NULL CONSTRAINT FK_Emp_Dept")),
             qPrintable(w->scriptText));
    QStringList notNull;
    for (const StandIn::ColumnInfo &column :
         session.server().columns(QStringLiteral("tempdb"), QStringLiteral("Emp"))) {
        if (!column.nullable)
            notNull.append(column.name);
    }
    // Compared unsorted, so this also checks that the added column follows the entity's own. Both
    // names are expected: num as the primary key, id_FK through the total participation.
    QCOMPARE(notNull, QStringList({"num", "id_FK"}));
}

// "Изменить связь..." shows the participation chosen; an answer changes it and
// may make a relationship M:N, but an M:N with attributes keeps its degree.
void TestChen::editedRelationshipKeepsAndChangesTheConstructs()
{
    MainWindow w;
    w.show();
    QGraphicsItem *dept = keyed(w, "Dept", {{"id", "int"}});
    QGraphicsItem *emp = keyed(w, "Emp", {{"num", "int"}});
    // The ends start out different, main total and secondary partial, and the dialog swaps them.
    // Each end thus changes in the opposite direction, and a mix-up of the two boxes cannot go
    // unnoticed.
    svyaz *works = relate(w, dept, emp, Degree::OneToMany, QString(), Participation::Total,
                          Participation::Partial);
    w.editSvyaz(works);
    setSvyaz *dialog = UiDriver::newestTopLevel<setSvyaz>();
    QVERIFY(dialog);
    auto *mainEnd = dialog->findChild<QComboBox *>(QStringLiteral("comboBox_MainParticipation"));
    auto *secondaryEnd =
        dialog->findChild<QComboBox *>(QStringLiteral("comboBox_SecondaryParticipation"));
    QCOMPARE(mainEnd->currentText(), Total);
    QCOMPARE(secondaryEnd->currentText(), Partial);
    mainEnd->setCurrentIndex(0);
    secondaryEnd->setCurrentIndex(1);
    auto *degree = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
    degree->setCurrentIndex(degree->findText(QStringLiteral("M:N")));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")),
                      Qt::LeftButton);
    // The first dialog and the boxes found in it must not be used past this point. That is why the
    // second round looks up both the dialog and the degree box again.
    UiDriver::releaseClosedWindows();
    QVERIFY(works);
    QVERIFY(isManyToMany(works));
    QVERIFY(!isTotalParticipation(works, true));
    QVERIFY(isTotalParticipation(works, false));
    // The handle for adding attributes has to appear as soon as the degree becomes "M:N".
    // plainRelationshipsUnchanged checks the other side: a "1:N" has none.
    QVERIFY(!childrenOfKind(works, Kind::AddAttributeHandle).isEmpty());

    // From here on the diamond holds an attribute, and a "1:N" has no junction table where its
    // column could go. The second edit therefore has to be refused.
    QuickSetup::attribute(w, works, "since", KeyMarker::NoKey, "date");
    w.editSvyaz(works);
    dialog = UiDriver::newestTopLevel<setSvyaz>();
    QVERIFY(dialog);
    degree = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
    QCOMPARE(degree->currentText(), QStringLiteral("M:N"));
    degree->setCurrentIndex(degree->findText(QStringLiteral("1:N")));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")),
                      Qt::LeftButton);
    UiDriver::releaseClosedWindows();
    // A refusal leaves three things to check: the degree is still "M:N", a visible message
    // mentions the attributes, and "since" has not been lost.
    QVERIFY(isManyToMany(works));
    QVERIFY(w.msgBox->isVisible());
    QVERIFY(w.msgBox->text().contains(QStringLiteral("атрибуты")));
    QCOMPARE(attributeNamesOf(works), QStringList({"since"}));
    QCOMPARE(DiagramCheck::problems(w), QStringList());
}

// (min,max) at each end and a double line for total participation, on the
// relationships that use Chen's constructs.
void TestChen::chenMarksDrawn()
{
    MainWindow w;
    QGraphicsItem *dept = keyed(w, "Dept", {{"id", "int"}});
    QGraphicsItem *emp = keyed(w, "Emp", {{"num", "int"}});
    svyaz *relationship = relate(w, dept, emp, Degree::OneToMany, QString(), Participation::Partial,
                                 Participation::Total);
    QVERIFY(showsChenMarks(relationship));
    QCOMPARE(endCardinality(relationship, true), QStringLiteral("(0,N)"));
    QCOMPARE(endCardinality(relationship, false), QStringLiteral("(1,1)"));
    // A second relationship between the same two entities, with both ends partial. Here both
    // maxima are N, where the "1:N" above has 1 at its secondary end.
    svyaz *many = relate(w, dept, emp, Degree::ManyToMany);
    QCOMPARE(endCardinality(many, true), QStringLiteral("(0,N)"));
    QCOMPARE(endCardinality(many, false), QStringLiteral("(0,N)"));

    const QList<lineS *> lines = connectorLinesOf(relationship);
    // There is one connector line per end, the main end's first, so at(1) belongs to the secondary
    // end. The rectangle of a bare line would be about as wide as its dx; more than 40 extra
    // leaves room for the label. An item has to cover all it paints with its bounding rectangle,
    // or Qt leaves traces when it moves.
    QCOMPARE(lines.size(), 2);
    // The secondary end's line is doubled and reaches out for its label.
    QVERIFY(lines.at(1)->boundingRect().width() > QLineF(lines.at(1)->line()).dx() + 40);
    // With both ends partial again, nothing in this "1:N" goes beyond the plain form, and the
    // marks must vanish once the look is refreshed.
    setParticipation(relationship, Participation::Partial, Participation::Partial);
    relationship->refreshChenLook();
    QVERIFY(!showsChenMarks(relationship));
}

// A plain "1:1" or "1:N" keeps today's file, script, look and handles.
void TestChen::plainRelationshipsUnchanged()
{
    MainWindow w;
    QGraphicsItem *dept = keyed(w, "Dept", {{"id", "int"}}, {{"title", "varchar:50"}});
    QGraphicsItem *emp = keyed(w, "Emp", {{"num", "int"}});
    svyaz *relationship = relate(w, dept, emp, Degree::OneToMany);
    QVERIFY(!showsChenMarks(relationship));
    QVERIFY(childrenOfKind(relationship, Kind::AddAttributeHandle).isEmpty());
    QVERIFY(!relationship->acceptHoverEvents());
    // An attribute is written as name, key marker, type and size, with 0 for no size:
    // "id//key//int//0" beside "title//nokey//varchar//50". The relationship is main, secondary,
    // degree and description, and the empty description leaves "-;" at its end. No record starting
    // with "chen" may appear.
    QCOMPARE(schemaText(*w.scene),
             QStringLiteral("<suzhnost>Dept</suzhnost>\n<atribut>id//key//int//0</atribut>\n"
                            "<atribut>title//nokey//varchar//50</atribut>\n"
                            "<suzhnost>Emp</suzhnost>\n<atribut>num//key//int//0</atribut>\n"
                            "<svyaz>Dept-Emp-1:N-;</svyaz>"));
    w.ui->action_2->trigger();
    // id_FK has neither NULL nor NOT NULL, because the secondary end is partial.
    // totalParticipationFromDialogMakesForeignKeyNotNull is the counterpart with NOT NULL.
    // Generating the script needs no server.
    QCOMPARE(w.scriptText,
             QStringLiteral("CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),"
                            "title varchar(50));\nCREATE TABLE Emp(num int NOT NULL CONSTRAINT "
                            "PK_num PRIMARY KEY(num),id_FK int CONSTRAINT FK_Emp_Dept FOREIGN KEY "
                            "(id_FK) REFERENCES Dept(id));\n"));
}

// "Экспорт изображения..." draws the double border and diamond and the marks
// of the ends: the picture of a weak entity differs from that of a strong one.
void TestChen::exportDrawsTheConstructs()
{
    MainWindow w;
    QGraphicsItem *order = keyed(w, "Заказ", {{"номер", "int"}});
    QGraphicsItem *line = weak(keyed(w, "Строка", {{"позиция", "int"}}));
    relate(w, order, line, Degree::OneToMany);
    QTemporaryDir dir;
    auto exported = [&w, &dir](const QString &name) {
        const QString path = dir.filePath(name);
        // Replacing the function that asks for a file name lets the export run without a file
        // dialog. The path is captured by value, because the stored function outlives this local
        // variable.
        w.exportImageFileName = [path] { return path; };
        w.ui->action_ExportImage->trigger();
        return QImage(path);
    };
    const QImage weakPicture = exported(QStringLiteral("weak.png"));
    QVERIFY(!weakPicture.isNull());
    // Clearing the weakness on the same sheet leaves everything else in place, so any difference
    // between the two pictures comes from this one change.
    setWeakEntity(line, false);
    const QImage strongPicture = exported(QStringLiteral("strong.png"));
    QVERIFY(strongPicture != weakPicture);
}

// Each row pairs a function that draws a diagram with the complete expected catalog. The function
// is stored here and called later by drawnDiagramsDeploy, on that row's own window. Extra tables
// or columns fail as much as missing ones do.
void TestChen::drawnDiagramsDeploy_data()
{
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<QStringList>("catalog");

    // Without a description the junction table is named after both entities, Студент_Курс. Both
    // keys are called id and would clash in it, so each gets its entity's name: id_Студент and
    // id_Курс. Together they form the primary key, and each is a foreign key.
    QTest::newRow("M:N without attributes") << Stage([](MainWindow &w) {
        QGraphicsItem *student = keyed(w, "Студент", {{"id", "int"}}, {{"ФИО", "varchar:50"}});
        QGraphicsItem *course = keyed(w, "Курс", {{"id", "int"}});
        relate(w, student, course, Degree::ManyToMany);
    })
                                            << sorted({"Студент.id int NOT NULL",
                                                       "Студент.ФИО varchar", "Студент PK(id)",
                                                       "Курс.id int NOT NULL", "Курс PK(id)",
                                                       "Студент_Курс.id_Студент int NOT NULL",
                                                       "Студент_Курс.id_Курс int NOT NULL",
                                                       "Студент_Курс PK(id_Курс,id_Студент)",
                                                       "Студент_Курс FK(id_Студент)->Студент(id)",
                                                       "Студент_Курс FK(id_Курс)->Курс(id)"});

    // The description names the table, in place of Книга_Автор. The keys isbn and код differ, so
    // they keep their names in the junction table. The two attributes become nullable columns
    // outside the primary key.
    QTest::newRow("M:N with attributes, named by its description")
        << Stage([](MainWindow &w) {
               QGraphicsItem *book = keyed(w, "Книга", {{"isbn", "char:13"}});
               QGraphicsItem *author = keyed(w, "Автор", {{"код", "int"}});
               svyaz *authorship = relate(w, book, author, Degree::ManyToMany, "Авторство");
               QuickSetup::attribute(w, authorship, "Роль", KeyMarker::NoKey, "varchar", "20");
               QuickSetup::attribute(w, authorship, "Доля", KeyMarker::NoKey, "int");
           })
        << sorted({"Книга.isbn char NOT NULL", "Книга PK(isbn)", "Автор.код int NOT NULL",
                   "Автор PK(код)", "Авторство.isbn char NOT NULL", "Авторство.код int NOT NULL",
                   "Авторство.Роль varchar", "Авторство.Доля int", "Авторство PK(isbn,код)",
                   "Авторство FK(isbn)->Книга(isbn)", "Авторство FK(код)->Автор(код)"});

    QTest::newRow("M:N whose attribute is NOT NULL and UNIQUE")
        << Stage([](MainWindow &w) {
               QGraphicsItem *book = keyed(w, "Книга", {{"isbn", "char:13"}});
               QGraphicsItem *author = keyed(w, "Автор", {{"код", "int"}});
               svyaz *authorship = relate(w, book, author, Degree::ManyToMany, "Авторство");
               atribut *number =
                   QuickSetup::attribute(w, authorship, "Номер", KeyMarker::NoKey, "int");
               // The properties set on the diamond's attribute have to reach the column of the
               // junction table. NOT NULL and UNIQUE do not make it part of the primary key, which
               // remains (isbn,код).
               ColumnProperties properties;
               properties.notNull = true;
               properties.unique = true;
               setColumnProperties(number, properties);
           })
        << sorted({"Книга.isbn char NOT NULL", "Книга PK(isbn)", "Автор.код int NOT NULL",
                   "Автор PK(код)", "Авторство.isbn char NOT NULL", "Авторство.код int NOT NULL",
                   "Авторство.Номер int NOT NULL", "Авторство UNIQUE(Номер)",
                   "Авторство PK(isbn,код)", "Авторство FK(isbn)->Книга(isbn)",
                   "Авторство FK(код)->Автор(код)"});

    // Both ends supply the same key of the same entity, so the entity's name alone does not tell
    // the columns apart: the second becomes id_Человек_2. There must be two foreign keys to
    // Человек, one for each column.
    QTest::newRow("M:N of an entity with itself")
        << Stage([](MainWindow &w) {
               QGraphicsItem *person = keyed(w, "Человек", {{"id", "int"}});
               relate(w, person, person, Degree::ManyToMany, "Дружба");
           })
        << sorted({"Человек.id int NOT NULL", "Человек PK(id)", "Дружба.id_Человек int NOT NULL",
                   "Дружба.id_Человек_2 int NOT NULL", "Дружба PK(id_Человек,id_Человек_2)",
                   "Дружба FK(id_Человек)->Человек(id)", "Дружба FK(id_Человек_2)->Человек(id)"});

    // The owner's key comes into the weak table under its own name, without the "_FK" of an
    // ordinary "1:N", and joins the partial key: номер and позиция form the primary key. It is NOT
    // NULL although no participation was given.
    QTest::newRow("weak entity") << Stage([](MainWindow &w) {
        QGraphicsItem *order = keyed(w, "Заказ", {{"номер", "int"}}, {{"дата", "date"}});
        QGraphicsItem *line =
            weak(keyed(w, "Строка", {{"позиция", "int"}}, {{"количество", "int"}}));
        relate(w, order, line, Degree::OneToMany);
    })
                                 << sorted({"Заказ.номер int NOT NULL", "Заказ.дата date",
                                            "Заказ PK(номер)", "Строка.номер int NOT NULL",
                                            "Строка.позиция int NOT NULL", "Строка.количество int",
                                            "Строка PK(номер,позиция)",
                                            "Строка FK(номер)->Заказ(номер)"});

    // Both key columns of Рейс move into Место and make one foreign key of two columns, not two
    // separate ones. With ряд the primary key has three columns.
    QTest::newRow("weak entity under a composite owner key")
        << Stage([](MainWindow &w) {
               QGraphicsItem *flight = keyed(w, "Рейс", {{"код", "char:6"}, {"дата", "date"}});
               QGraphicsItem *seat = weak(keyed(w, "Место", {{"ряд", "int"}}));
               relate(w, flight, seat, Degree::OneToMany, QString(), Participation::Partial,
                      Participation::Total);
           })
        << sorted({"Рейс.код char NOT NULL", "Рейс.дата date NOT NULL", "Рейс PK(дата,код)",
                   "Место.код char NOT NULL", "Место.дата date NOT NULL", "Место.ряд int NOT NULL",
                   "Место PK(дата,код,ряд)", "Место FK(код,дата)->Рейс(код,дата)"});

    // The lower relationship is drawn first on purpose. Отгрузка needs the full key of Строка,
    // which is complete only with номер from Заказ, so keys have to be resolved from the top owner
    // down and not in the order of drawing: номер, then номер and позиция, then these two with
    // партия.
    QTest::newRow("chain of weak entities")
        << Stage([](MainWindow &w) {
               QGraphicsItem *order = keyed(w, "Заказ", {{"номер", "int"}});
               QGraphicsItem *line = weak(keyed(w, "Строка", {{"позиция", "int"}}));
               QGraphicsItem *shipment = weak(keyed(w, "Отгрузка", {{"партия", "int"}}));
               relate(w, line, shipment, Degree::OneToMany);
               relate(w, order, line, Degree::OneToMany);
           })
        << sorted({"Заказ.номер int NOT NULL", "Заказ PK(номер)", "Строка.номер int NOT NULL",
                   "Строка.позиция int NOT NULL", "Строка PK(номер,позиция)",
                   "Строка FK(номер)->Заказ(номер)", "Отгрузка.номер int NOT NULL",
                   "Отгрузка.позиция int NOT NULL", "Отгрузка.партия int NOT NULL",
                   "Отгрузка PK(номер,партия,позиция)",
                   "Отгрузка FK(номер,позиция)->Строка(номер,позиция)"});

    // The weak entity already has its own id, so the owner's copy is renamed to id_Заказ. The
    // foreign key then joins columns of different names, id_Заказ to id.
    QTest::newRow("partial key named as the owner's key")
        << Stage([](MainWindow &w) {
               QGraphicsItem *order = keyed(w, "Заказ", {{"id", "int"}});
               QGraphicsItem *line = weak(keyed(w, "Строка", {{"id", "int"}}));
               relate(w, order, line, Degree::OneToMany);
           })
        << sorted({"Заказ.id int NOT NULL", "Заказ PK(id)", "Строка.id_Заказ int NOT NULL",
                   "Строка.id int NOT NULL", "Строка PK(id,id_Заказ)",
                   "Строка FK(id_Заказ)->Заказ(id)"});

    // The lines that all four participation rows share. The id_FK column is missing from them
    // because its nullability is what varies; each row adds it below.
    const QStringList deptEmp{"Dept.id int NOT NULL", "Dept PK(id)", "Emp.num int NOT NULL",
                              "Emp PK(num)", "Emp FK(id_FK)->Dept(id)"};
    // All four combinations of the two ends. notNull follows the secondary end alone: a total main
    // end would mean that each Dept has some Emp, which a column of Emp cannot express.
    const struct
    {
        const char *row;
        QString main, secondary;
        bool notNull;
    } participations[] = {
        {"1:N, both partial", Participation::Partial, Participation::Partial, false},
        {"1:N, main total", Participation::Total, Participation::Partial, false},
        {"1:N, secondary total", Participation::Partial, Participation::Total, true},
        {"1:N, both total", Participation::Total, Participation::Total, true},
    };
    for (const auto &p : participations) {
        // The stage runs long after this loop and its array are gone, so it captures copies of the
        // two strings. Capturing p by reference would leave it dangling.
        const QString main = p.main, secondary = p.secondary;
        QTest::newRow(p.row) << Stage([main, secondary](MainWindow &w) {
            QGraphicsItem *dept = keyed(w, "Dept", {{"id", "int"}});
            QGraphicsItem *emp = keyed(w, "Emp", {{"num", "int"}});
            relate(w, dept, emp, Degree::OneToMany, QString(), main, secondary);
        }) << sorted(deptEmp + QStringList{p.notNull ? "Emp.id_FK int NOT NULL" : "Emp.id_FK int"});
    }
    // A "1:1" adds no column: the key pid of Passport is itself the foreign key to Person. Being a
    // primary key, it is NOT NULL in any case.
    QTest::newRow("1:1, both total")
        << Stage([](MainWindow &w) {
               QGraphicsItem *person = keyed(w, "Person", {{"id", "int"}});
               QGraphicsItem *passport = keyed(w, "Passport", {{"pid", "int"}});
               relate(w, person, passport, Degree::OneToOne, QString(), Participation::Total,
                      Participation::Total);
           })
        << sorted({"Person.id int NOT NULL", "Person PK(id)", "Passport.pid int NOT NULL",
                   "Passport PK(pid)", "Passport FK(pid)->Person(id)"});
    // Total participation leaves no trace in a junction table. The tables follow the same pattern
    // as for partial ends, with both columns NOT NULL as parts of the primary key.
    QTest::newRow("M:N, both total")
        << Stage([](MainWindow &w) {
               QGraphicsItem *a = keyed(w, "A", {{"id", "int"}});
               QGraphicsItem *b = keyed(w, "B", {{"code", "char:3"}});
               relate(w, a, b, Degree::ManyToMany, QString(), Participation::Total,
                      Participation::Total);
           })
        << sorted({"A.id int NOT NULL", "A PK(id)", "B.code char NOT NULL", "B PK(code)",
                   "A_B.id int NOT NULL", "A_B.code char NOT NULL", "A_B PK(code,id)",
                   "A_B FK(id)->A(id)", "A_B FK(code)->B(code)"});
}

// Drawn → script → run on the server with no failed statement → the catalog
// holds exactly the expected tables; saved and loaded back, the diagram is the
// same file and the same script.
void TestChen::drawnDiagramsDeploy()
{
    QFETCH(Stage, stage);
    QFETCH(QStringList, catalog);
    MainWindow *w = openWindow();
    QVERIFY(w);
    stage(*w);
    QCOMPARE(DiagramCheck::problems(*w), QStringList());
    const QString message = DrawDriver::generateAndRun(*w);
    // The number of tables is counted in the script itself, so one check serves every row: a
    // script with three CREATE TABLE statements must bring three success messages and nothing
    // else.
    const int tables = w->scriptText.count(QStringLiteral("CREATE TABLE"));
    QVERIFY2(message == Success.repeated(tables), qPrintable(w->scriptText + message));
    QCOMPARE(describeCatalog(session.server(), QStringLiteral("tempdb")), catalog);
    // A second, independent check by the application's own comparison. The catalog was held
    // against a list written by hand above; here it is held against the sheet.
    QCOMPARE(differencesFromDatabase(w->scene), QStringList());

    // The bytes and the script are kept before the sheet is emptied and loaded again, as both are
    // compared afterwards.
    const QByteArray saved = schemaBytes(*w->scene);
    const QString script = w->scriptText;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chen.ermdb"));
    DrawDriver::saveScheme(*w, path);
    // The sheet is cleared first, so that what is compared later can come only from the file.
    DrawDriver::newSheet(*w);
    DrawDriver::loadScheme(*w, path);
    QCOMPARE(schemaBytes(*w->scene), saved);
    w->ui->action_2->trigger();
    QCOMPARE(w->scriptText, script);
    QCOMPARE(DiagramCheck::problems(*w), QStringList());
}

// The records a file gets for the constructs, among the records every file has.
void TestChen::fileRecordsOfTheConstructs()
{
    MainWindow w;
    const OrderSheet sheet = orderSheet(w);
    QuickSetup::attribute(w, sheet.contents, "Цена", KeyMarker::NoKey, "money");
    // A "chen" record follows the attributes of the entity it marks, here Строка. The leading
    // number of the other two counts the relationships of the last record from 0: 0 is
    // Заказ-Строка with both ends total, 1 is "Состав", which owns Цена. "Состав" has two partial
    // ends and gets no "chensvyaz" record. After its number, "chenatribut" has the fields of an
    // ordinary attribute.
    QCOMPARE(schemaText(*w.scene),
             QStringLiteral("<suzhnost>Заказ</suzhnost>\n<atribut>номер//key//int//0</atribut>\n"
                            "<suzhnost>Строка</suzhnost>\n<atribut>позиция//key//int//0</atribut>\n"
                            "<chen>weak</chen>\n"
                            "<suzhnost>Товар</suzhnost>\n<atribut>код//key//int//0</atribut>\n"
                            "<chensvyaz>0//total//total////</chensvyaz>\n"
                            "<chenatribut>1//Цена//nokey//money//0</chenatribut>\n"
                            "<svyaz>Заказ-Строка-1:N-;Заказ-Товар-M:N-Состав;</svyaz>"));
}

void TestChen::layoutKeepsDiamondAttributes()
{
    MainWindow w;
    QGraphicsItem *a = keyed(w, "A", {{"id", "int"}});
    QGraphicsItem *b = keyed(w, "B", {{"id", "int"}});
    svyaz *many = relate(w, a, b, Degree::ManyToMany);
    atribut *price = QuickSetup::attribute(w, many, "price", KeyMarker::NoKey, "money");
    many->setPos(150, 400);
    price->setPos(-170, 35);
    const QByteArray layout = layoutBytes(*w.scene);
    // The position of the attribute is relative to its diamond, (-170, 35), while the diamond's is
    // its place on the sheet. The 1 that ends the relationship's line matches the single attribute
    // line after it.
    QVERIFY(layout.contains("relationship\tA\tB\t150\t400\t1\nattribute\t-170\t35\n"));

    // A layout holds positions but not the diagram, so the same items have to be drawn again
    // before it can be applied. Here they start at their default places, which shows that the
    // positions really come from the layout.
    MainWindow loaded;
    QGraphicsItem *a2 = keyed(loaded, "A", {{"id", "int"}});
    QGraphicsItem *b2 = keyed(loaded, "B", {{"id", "int"}});
    svyaz *many2 = relate(loaded, a2, b2, Degree::ManyToMany);
    atribut *price2 = QuickSetup::attribute(loaded, many2, "price", KeyMarker::NoKey, "money");
    QCOMPARE(applyLayout(layout, sceneWalk(loaded.scene)), LayoutOutcome::Applied);
    QCOMPARE(many2->pos(), QPointF(150, 400));
    QCOMPARE(price2->pos(), QPointF(-170, 35));
    QCOMPARE(layoutBytes(*loaded.scene), layout);
}

// Copied and pasted into another window, a diagram keeps its weak entity, its
// participation and its M:N with the attribute in its place.
void TestChen::copiedIntoAnotherWindowWithTheConstructs()
{
    MainWindow w;
    const OrderSheet sheet = orderSheet(w);
    atribut *price = QuickSetup::attribute(w, sheet.contents, "Цена", KeyMarker::NoKey, "money");
    price->setPos(40, -190);
    // Just the three entities are handed over. The relationships between them, with the diamond's
    // attribute, have to come along by themselves.
    const QString text = fragmentText(w.scene, sheet.entities);

    MainWindow other;
    // Five items are three entities and two relationships. Attributes are not counted, or the
    // three keys and Цена would bring the number to nine.
    QCOMPARE(other.pasteFragment(text).size(), 5);
    QCOMPARE(schemaText(*other.scene), schemaText(*w.scene));
    svyaz *pasted =
        dynamic_cast<svyaz *>(relationshipsOfDegree(other.scene, Degree::ManyToMany).value(0));
    QVERIFY(pasted);
    // The schema text compared above holds no positions, so the place of the attribute, relative
    // to its diamond, needs a check of its own.
    QCOMPARE(attributesOf(pasted).value(0)->pos(), QPointF(40, -190));
    QCOMPARE(DiagramCheck::problems(other), QStringList());
}

void TestChen::arrangingRingsDiamondAttributes()
{
    MainWindow w;
    QGraphicsItem *a = keyed(w, "A", {{"id", "int"}});
    QGraphicsItem *b = keyed(w, "B", {{"id", "int"}});
    svyaz *many = relate(w, a, b, Degree::ManyToMany);
    QList<atribut *> attributes;
    for (const char *name : {"x", "y", "z"})
        attributes.append(QuickSetup::attribute(w, many, name, KeyMarker::NoKey, "int"));
    // All three attributes are piled on one spot at the diamond's origin, so the checks below can
    // pass only if arranging really moves them.
    for (atribut *attribute : attributes)
        attribute->setPos(0, 0);
    w.ui->action_Arrange->trigger();
    // Around the diamond, apart from each other and off the diamond.
    const QRectF diamond = many->sceneBoundingRect();
    for (int i = 0; i < attributes.size(); ++i) {
        const QRectF ellipse = attributes.at(i)->sceneBoundingRect();
        QVERIFY(!ellipse.intersects(diamond));
        // The upper limit keeps the attributes near their diamond. Without it, scattering them far
        // over the sheet would satisfy the checks for overlap.
        QVERIFY(QLineF(ellipse.center(), diamond.center()).length() < 400);
        // Comparing with the earlier ones alone covers each pair once: for three attributes the
        // pairs are (1,0), (2,0) and (2,1).
        for (int j = 0; j < i; ++j)
            QVERIFY(!ellipse.intersects(attributes.at(j)->sceneBoundingRect()));
    }
    QCOMPARE(DiagramCheck::problems(w), QStringList());
}

void TestChen::importRecognises_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("entities");   // sorted; "*" after a weak one
    QTest::addColumn<QStringList>("manyToMany"); // main|secondary|table|attributes
    QTest::addColumn<QStringList>("otherRelationships");

    // Seven tables turn into five entities and two diamonds. EmployeeTerritories has no columns
    // besides its keys, so the part after the last bar is empty; Order Details brings three
    // attributes. Lists have to be written sorted, attribute names included, because the test
    // sorts what it finds.
    QTest::newRow("Northwind's junction tables")
        << "chen_northwind.sql"
        << "chen_northwind"
        << QStringList{"Customers", "Employees", "Orders", "Products", "Territories"}
        << QStringList{"Employees|Territories|EmployeeTerritories|",
                       "Orders|Products|Order Details|Discount,Quantity,UnitPrice"}
        << QStringList{"Customers|Orders|1:N|необязательное", "Employees|Orders|1:N|обязательное"};
    // Each weak entity depends on the one before it, and both relationships are expected with a
    // total secondary end. No table here counts as a junction, so the "M:N" list is empty.
    QTest::newRow("chain of weak entities")
        << "chen_weak.sql"
        << "chen_weak" << QStringList{"Заказ", "Отгрузка строки*", "Строка заказа*"}
        << QStringList{}
        << QStringList{"Заказ|Строка заказа|1:N|обязательное",
                       "Строка заказа|Отгрузка строки|1:N|обязательное"};
    // Both ends are the same entity, and the junction table lies in another schema than the
    // default one. Its name with the schema, "Social.Acquaintance", has to be kept in the
    // description for the script to recreate it in the right place.
    QTest::newRow("one table twice, in a schema of its own")
        << "chen_self.sql"
        << "chen_self" << QStringList{"Person"}
        << QStringList{"Person|Person|Social.Acquaintance|Since"} << QStringList{};
}

// With recognition on: junction tables come as "M:N" diamonds with their
// other columns as attributes, weak tables as weak entities without their
// owner's key; their script recreates the database.
void TestChen::importRecognises()
{
    QFETCH(QString, fixture);
    QFETCH(QString, database);
    QFETCH(QStringList, entities);
    QFETCH(QStringList, manyToMany);
    QFETCH(QStringList, otherRelationships);
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA(QStringLiteral("fixtures/") + fixture)};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // The script is run in an empty second database on the same server. The original stays as it
    // was and can be compared with the copy at the end.
    const QString copy = database + QStringLiteral("_copy");
    QVERIFY(server.exec(QStringLiteral("master"), "CREATE DATABASE " + copy).isEmpty());
    window = session.openConnectedWindow(database);
    // The action is a toggle, so its starting state is checked first: were it already on, the
    // trigger would switch recognition off. It has to be set before action_5 starts the import.
    QVERIFY(!window->ui->action_ChenImport->isChecked());
    window->ui->action_ChenImport->trigger();
    QVERIFY(window->ui->action_ChenImport->isChecked());
    window->ui->action_5->trigger();

    QStringList drawn;
    for (QGraphicsItem *entity : itemsOfKind(window->scene, Kind::Entity))
        drawn.append(entityName(entity) + (isWeakEntity(entity) ? "*" : ""));
    drawn.sort();
    QCOMPARE(drawn, entities);
    QStringList many;
    QStringList others;
    for (QGraphicsItem *relationship : itemsOfKind(window->scene, Kind::Relationship)) {
        const QString ends = slotText(relationship, RelationshipSlot::FirstName) + '|' +
                             slotText(relationship, RelationshipSlot::SecondName) + '|';
        // Diamonds and ordinary relationships are collected apart, since different things matter:
        // for an "M:N" the table name and its attributes, for the rest the degree and the
        // participation of the secondary end, which stands for the NOT NULL of the foreign key.
        if (isManyToMany(relationship))
            many.append(ends + slotText(relationship, RelationshipSlot::Description) + '|' +
                        attributeNamesOf(relationship).join(','));
        else
            others.append(ends + slotText(relationship, RelationshipSlot::Degree) + '|' +
                          (isTotalParticipation(relationship, false) ? Total : Partial));
        // Holds for every relationship that leads to a weak entity, so it also covers the rows
        // where no weak entity is expected, by having nothing to check there.
        if (isWeakEntity(secondaryEntityOf(relationship)))
            QVERIFY(isIdentifying(relationship));
    }
    many.sort();
    others.sort();
    QCOMPARE(many, manyToMany);
    QCOMPARE(others, otherRelationships);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
    // "Сравнить с базой данных" finds the sheet as the database is.
    QCOMPARE(differencesFromDatabase(window->scene), QStringList());

    // The import came from the original database, so the window has to be switched before the
    // script runs; otherwise its tables would already exist there.
    DbDriver::chooseDatabase(*window, copy);
    // One success message is expected per table of the original, junction tables included: seven
    // for Northwind, although the sheet shows five entities.
    QCOMPARE(DrawDriver::generateAndRun(*window), Success.repeated(server.tables(database).size()));
    // Constraint names aside, the copy is the database, NOT NULL included.
    QCOMPARE(describeCatalog(server, copy), describeCatalog(server, database));
}

// Unchecked, the import draws every table as an entity and every foreign key
// as a relationship, as it always did.
void TestChen::importWithoutRecognitionAsBefore()
{
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/chen_northwind.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openConnectedWindow(QStringLiteral("chen_northwind"));
    window->ui->action_5->trigger();
    // The same database that gives five entities and four relationships with recognition on. Each
    // of the two junction tables is now an entity with two foreign keys of its own: 5 + 2 = 7
    // entities and 2 + 2 * 2 = 6 relationships.
    QCOMPARE(entityNames(window->scene).size(), 7);
    QCOMPARE(itemsOfKind(window->scene, Kind::Relationship).size(), 6);
    QVERIFY(relationshipsOfDegree(window->scene, Degree::ManyToMany).isEmpty());
    for (QGraphicsItem *entity : itemsOfKind(window->scene, Kind::Entity))
        QVERIFY(!isWeakEntity(entity));
    for (QGraphicsItem *relationship : itemsOfKind(window->scene, Kind::Relationship))
        QVERIFY(!showsChenMarks(relationship));
    const QString text = schemaText(*window->scene);
    QVERIFY(text.contains(QStringLiteral("<suzhnost>Order Details</suzhnost>")));
    // The open tag without its closing bracket matches all three kinds of record: "chen",
    // "chensvyaz" and "chenatribut".
    QVERIFY(!text.contains(QStringLiteral("<chen")));
}

// On an imported sheet, deleting an attribute of an "M:N" diamond queues the
// removal of that column from its junction table.
void TestChen::deletedDiamondAttributeDropsJunctionColumn()
{
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/chen_northwind.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openConnectedWindow(QStringLiteral("chen_northwind"));
    window->ui->action_ChenImport->trigger();
    window->ui->action_5->trigger();
    QGraphicsItem *details = nullptr;
    // The diamond is found by its description, where the import puts the name of the junction
    // table.
    for (QGraphicsItem *relationship : relationshipsOfDegree(window->scene, Degree::ManyToMany)) {
        if (slotText(relationship, RelationshipSlot::Description) == "Order Details")
            details = relationship;
    }
    QVERIFY(details);
    // Moves the diamond, and its attributes with it, away from the rest of the sheet. Together
    // with centring the view on the attribute this leaves it visible and not covered by another
    // item when it is deleted.
    details->setPos(0, 900);
    QGraphicsItem *discount = nullptr;
    for (QGraphicsItem *attribute : attributesOf(details)) {
        if (slotText(attribute, AttributeSlot::Name) == "Discount")
            discount = attribute;
    }
    QVERIFY(discount);
    window->ui->graphicsView->centerOn(discount);
    QVERIFY(DrawDriver::deleteItem(*window, discount));
    QCOMPARE(attributeNamesOf(details), QStringList({"Quantity", "UnitPrice"}));
    QCOMPARE(slotInt(details, RelationshipSlot::AttributeCount), 2);
    // Exactly one statement may be waiting, aimed at the junction table and not at Orders or
    // Products. The brackets are needed because the table's name contains a space.
    QCOMPARE(window->pendingSqlEdit->toPlainText().trimmed(),
             QStringLiteral("ALTER TABLE [Order Details] DROP COLUMN [Discount];"));
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

// Saved only when VELTRIN_CHEN_SCREENSHOT names a file: an imported database
// with its M:N relationships and weak entities, arranged.
void TestChen::screenshotForReadme()
{
    const QString path = qEnvironmentVariable("VELTRIN_CHEN_SCREENSHOT");
    // Without the variable the test counts as skipped, not failed, so ordinary runs do not write a
    // picture.
    if (path.isEmpty())
        QSKIP("VELTRIN_CHEN_SCREENSHOT names no file");
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/chen_northwind.sql"),
                                    QFINDTESTDATA("fixtures/chen_weak.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    window = session.openConnectedWindow(QStringLiteral("chen_northwind"));
    window->ui->action_ChenImport->trigger();
    window->ui->action_5->trigger();
    DbDriver::chooseDatabase(*window, QStringLiteral("chen_weak"));
    window->ui->action_5->trigger();
    // The order matters: fitting the zoom depends on both the size of the window and the arranged
    // positions, so it comes last.
    window->resize(1280, 800);
    window->ui->action_Arrange->trigger();
    window->ui->action_ZoomFit->trigger();
    // Runs the event loop for a moment, so that pending layout and painting are done before the
    // window is grabbed.
    QTest::qWait(200);
    QVERIFY(window->grab().save(path));
}

// Supplies main() with an application object for the widgets. Because a class with Q_OBJECT is
// defined in a source file and not in a header, the generated .moc file has to be included after
// it.
QTEST_MAIN(TestChen)
#include "tst_chen.moc"
