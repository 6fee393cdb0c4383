#include "app/mainwindow.h"
#include "app/myscene.h"
#include "db/catalogdrawing.h"
#include "db/catalogreader.h"
#include "db/collationcodepage.h"
#include "dbdriver.h"
#include "diagramcheck.h"
#include "dialogs/login.h"
#include "dialogs/longwork.h"
#include "drawdriver.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "standinsession.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QComboBox>
#include <QGraphicsTextItem>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QMap>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

namespace {
const QString ShopDatabase = QStringLiteral("Магазин");

// The cast yields null both for a null item and for an item that is not text, so either one reads
// as an empty string.
QString plainText(const QGraphicsItem *item)
{
    auto *text = dynamic_cast<const QGraphicsTextItem *>(item);
    return text ? text->toPlainText() : QString();
}

// Matches the text shown on the sheet, not the name slot, and gives the first match in attribute
// order. The result is null when the entity has no such attribute.
QGraphicsItem *attributeNamed(const QGraphicsItem *entity, const QString &name)
{
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        if (plainText(attributeNameText(attribute)) == name)
            return attribute;
    }
    return nullptr;
}

// Keeps the order in which the entity holds its attributes, so callers can check that order or
// sort the list first.
QStringList attributeNames(const QGraphicsItem *entity)
{
    QStringList names;
    for (QGraphicsItem *attribute : attributesOf(entity))
        names.append(plainText(attributeNameText(attribute)));
    return names;
}

// Gives one entry per label drawn. Comparing the result with a one-element list therefore also
// catches a degree drawn twice.
QStringList degreeTexts(const QGraphicsItem *relationship)
{
    QStringList degrees;
    for (QGraphicsItem *text : childrenOfKind(relationship, Kind::DegreeText))
        degrees.append(plainText(text));
    return degrees;
}

// Reads the underline from the HTML that Qt writes for the text, where the style appears with
// exactly this spelling and spacing. An attribute without a name text counts as not underlined.
bool isUnderlined(const QGraphicsItem *attribute)
{
    auto *text = dynamic_cast<QGraphicsTextItem *>(attributeNameText(attribute));
    return text && text->toHtml().contains(QStringLiteral("text-decoration: underline"));
}

// Names of what a script creates: tables, and constraints of the given prefix.
QStringList scriptNames(const QString &script, const QRegularExpression &pattern)
{
    QStringList names;
    // The option is set on a copy because the caller's pattern is const. Without it \w matches
    // ASCII letters only, and "CREATE TABLE Отдел(" would give no name. Setting the options
    // replaces those the caller's pattern had, so a pattern needing others must get them here.
    QRegularExpression unicodePattern(pattern);
    unicodePattern.setPatternOptions(QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatchIterator match = unicodePattern.globalMatch(script);
    while (match.hasNext())
        names.append(match.next().captured(1));
    // Sorting makes two scripts comparable whatever order they create things in. Repeated names
    // stay in the list, so a table created twice still shows.
    names.sort();
    return names;
}

QStringList createdTables(const QString &script)
{
    // The name must be one run of word characters directly before the parenthesis: "CREATE TABLE
    // Отдел(" gives "Отдел", while a name in square brackets gives nothing.
    return scriptNames(script, QRegularExpression(QStringLiteral("CREATE TABLE (\\w+)\\(")));
}

QStringList constraintNames(const QString &script)
{
    // The space after the group ends the name, so "CONSTRAINT PK_id PRIMARY KEY" gives "PK_id".
    // Names in brackets are passed over here too.
    return scriptNames(script, QRegularExpression(QStringLiteral("CONSTRAINT (\\w+) ")));
}

// Catalogs as the reader gives them, for the drawing rules.
CatalogTable catalogTable(int id, const QString &schema, const QString &name,
                          const QStringList &columns, const QStringList &primaryKey = {},
                          const QVector<QStringList> &uniqueKeys = {})
{
    // Each column becomes an int with the size text "4", because the drawing rules turn on names,
    // ids and keys. A test that needs another type appends its own column, as typeTexts does.
    CatalogTable table;
    table.id = id;
    table.schema = schema;
    table.name = name;
    for (const QString &column : columns)
        table.columns.append(CatalogColumn{column, QStringLiteral("int"), QStringLiteral("4")});
    table.primaryKey = primaryKey;
    table.uniqueKeys = uniqueKeys;
    return table;
}

CatalogForeignKey catalogForeignKey(const QString &name, int parentId, int referencedId,
                                    const QStringList &columns,
                                    const QStringList &referencedColumns = {})
{
    // The parent is the table that holds the foreign-key columns, and the referenced table is the
    // one they point to. With Orders as 2 and Customers as 1, the arguments 2, 1, {"CustomerID"}
    // say that Orders refers to Customers. Leaving out the last argument leaves the list of
    // referenced columns empty.
    CatalogForeignKey foreignKey;
    foreignKey.referencedColumns = referencedColumns;
    foreignKey.name = name;
    foreignKey.parentId = parentId;
    foreignKey.referencedId = referencedId;
    foreignKey.columns = columns;
    return foreignKey;
}

// "main|secondary|degree|degree texts|foreign-key columns", the ends found by
// the entity numbers the relationship carries.
QString describeRelationship(const QGraphicsScene *scene, const QGraphicsItem *relationship)
{
    // The ends are looked up by number instead of read from the name slots, so that drawingRules
    // can hold the two against each other. The degree appears twice on purpose, once from the slot
    // and once from the labels: a sound relationship gives "Customers|Orders|1:N|1:N|CustomerID",
    // and a doubled label would give "1:N,1:N" in the fourth place.
    const QString main =
        entityName(entityByNumber(scene, slotInt(relationship, RelationshipSlot::FirstEntity)));
    const QString secondary =
        entityName(entityByNumber(scene, slotInt(relationship, RelationshipSlot::SecondEntity)));
    return QStringList{main, secondary, slotText(relationship, RelationshipSlot::Degree),
                       degreeTexts(relationship).join(QLatin1Char(',')),
                       slotText(relationship, RelationshipSlot::ImportedFkColumn)}
        .join(QLatin1Char('|'));
}

// Each line of the relationship is listed by the entity at its end: the first
// by the main entity, the second by the secondary one.
bool linesListedByEnds(const QGraphicsScene *scene, const QGraphicsItem *relationship)
{
    // The order of the two child lines matters: the first must belong to the main end and the
    // second to the secondary end. Any other number of lines fails at once, which also keeps the
    // indexing below in range.
    const QList<QGraphicsItem *> lines = childrenOfKind(relationship, Kind::RelationshipLine);
    if (lines.size() != 2)
        return false;
    // The index into this array is the index into the lines. In a self-reference both numbers are
    // equal, so the one entity must list both line ids.
    const int ends[] = {slotInt(relationship, RelationshipSlot::FirstEntity),
                        slotInt(relationship, RelationshipSlot::SecondEntity)};
    for (int end = 0; end < 2; ++end) {
        const QGraphicsItem *entity = entityByNumber(scene, ends[end]);
        if (!listEntries(entity, EntitySlot::LineIds).contains(slotText(lines[end], LineSlot::Id)))
            return false;
    }
    return true;
}
} // namespace

// Lets a Catalog be stored in a test data column and fetched again. Qt's macro specialises a
// template of the global namespace, so the unnamed namespace has to close before it and open again
// after it.
Q_DECLARE_METATYPE(Catalog)

namespace {
// What the server's own catalog says the sheet must show, each list sorted.
struct ExpectedSheet
{
    QStringList entities;
    QStringList relationships; // "main|secondary|degree|columns"
};

// Works out the expected degrees from the constraints alone, independently of the drawing code. A
// foreign key is "1:1" when its columns are exactly a primary or unique key of its own table, and
// "1:N" otherwise. With the key {OrderID, ProductID}, a foreign key on ProductID alone is "1:N",
// since the two sets differ.
ExpectedSheet expectedFromServer(const StandIn &server, const QString &database)
{
    ExpectedSheet expected;
    expected.entities = server.tables(database);
    QHash<QString, QVector<QSet<QString>>> wholeKeys; // primary and unique keys by table
    const QVector<StandIn::ConstraintInfo> constraints = server.constraints(database);
    // The keys are gathered in a pass of their own, so the result does not depend on whether the
    // server lists a table's foreign keys before its keys.
    for (const StandIn::ConstraintInfo &constraint : constraints) {
        if (constraint.type == QLatin1String("PRIMARY KEY") ||
            constraint.type == QLatin1String("UNIQUE"))
            wholeKeys[constraint.table].append(
                QSet<QString>(constraint.columns.cbegin(), constraint.columns.cend()));
    }
    for (const StandIn::ConstraintInfo &constraint : constraints) {
        if (constraint.type != QLatin1String("FOREIGN KEY"))
            continue;
        // Sets are compared, so a foreign key that names the columns of a key in another order
        // still counts as covering that key.
        const QSet<QString> columns(constraint.columns.cbegin(), constraint.columns.cend());
        const bool oneToOne = wholeKeys.value(constraint.table).contains(columns);
        expected.relationships.append(
            QStringList{constraint.referencedTable, constraint.table,
                        oneToOne ? QStringLiteral("1:1") : QStringLiteral("1:N"),
                        constraint.columns.join(QLatin1Char(','))}
                .join(QLatin1Char('|')));
    }
    expected.entities.sort();
    expected.relationships.sort();
    return expected;
}

// The columns come in the constraint's own order, so callers sort them before comparing. A table
// without a primary key gives an empty list.
QStringList primaryKeyOf(const StandIn &server, const QString &database, const QString &table)
{
    for (const StandIn::ConstraintInfo &constraint : server.constraints(database, table)) {
        if (constraint.type == QLatin1String("PRIMARY KEY"))
            return constraint.columns;
    }
    return {};
}

// Every attribute as "entity|column definition|key marker" and every
// relationship as "main|secondary|degree|foreign-key columns", sorted.
QStringList describeSheet(const QGraphicsScene *scene)
{
    // Numbers and positions are left out, so two imports onto cleared sheets compare equal if they
    // hold the same content. An entity without attributes adds no line and would go unnoticed
    // here.
    QStringList lines;
    for (QGraphicsItem *entity : itemsOfKind(scene, Kind::Entity)) {
        for (QGraphicsItem *attribute : attributesOf(entity)) {
            lines.append(QStringList{entityName(entity),
                                     slotText(attribute, AttributeSlot::ColumnDef),
                                     slotText(attribute, AttributeSlot::KeyMarker)}
                             .join(QLatin1Char('|')));
        }
    }
    for (QGraphicsItem *relationship : itemsOfKind(scene, Kind::Relationship)) {
        lines.append(QStringList{slotText(relationship, RelationshipSlot::FirstName),
                                 slotText(relationship, RelationshipSlot::SecondName),
                                 slotText(relationship, RelationshipSlot::Degree),
                                 slotText(relationship, RelationshipSlot::ImportedFkColumn)}
                         .join(QLatin1Char('|')));
    }
    lines.sort();
    return lines;
}

// What a table needs to be recreated as it was: each column's name, system
// type and size, and the primary key.
QStringList describeTables(const StandIn &server, const QString &database)
{
    // The base type is what gets compared, so a column declared through an alias type matches one
    // declared with the system type beneath it.
    QStringList lines;
    for (const QString &table : server.tables(database)) {
        for (const StandIn::ColumnInfo &column : server.columns(database, table)) {
            // The three texts go in through one call, so a marker-like part of a table name is not
            // replaced by the column name. Each later arg() fills the lowest marker left: %4 with
            // the length, %5 with the precision, %6 with the scale.
            lines.append(QStringLiteral("%1|%2|%3|%4|%5|%6")
                             .arg(table, column.name, column.baseType)
                             .arg(column.maxLength)
                             .arg(column.precision)
                             .arg(column.scale));
        }
        // A table without a primary key still gets a line, ending in "|key|" with nothing after
        // it, so a key gained or lost in the copy shows up as a difference.
        QStringList key = primaryKeyOf(server, database, table);
        key.sort();
        lines.append(table + QStringLiteral("|key|") + key.join(QLatin1Char(',')));
    }
    lines.sort();
    return lines;
}

// The relationship that the import made for a constraint: found by its second
// entity's name and, where given, its first entity's name.
QGraphicsItem *relationshipBetween(const QGraphicsScene *scene, const QString &second,
                                   const QString &first)
{
    // Both names must match, and the arguments come second end first. The first match in scene
    // order is returned, so two foreign keys between the same pair of tables cannot be told apart
    // this way.
    for (QGraphicsItem *relationship : itemsOfKind(scene, Kind::Relationship)) {
        if (slotText(relationship, RelationshipSlot::SecondName) == second &&
            slotText(relationship, RelationshipSlot::FirstName) == first)
            return relationship;
    }
    return nullptr;
}
} // namespace

// Qt Test runs the private slots in the order declared, and calls those ending in _data first to
// fill the rows of their test. Each test that needs a server starts its own through the session,
// and cleanup ends it, so no database content passes from one row to the next. Tests that only
// draw use a local MainWindow and leave the session alone.
class TestImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void collationCodePage_data();
    void collationCodePage();
    void typeTexts_data();
    void typeTexts();
    void drawingRules_data();
    void drawingRules();
    void primaryKeyColumnsMarked();
    void seededDatabase();
    void sampleDatabase_data();
    void sampleDatabase();
    void sampleDatabaseRoundTrip_data();
    void sampleDatabaseRoundTrip();
    void secondImportAddsACopy();
    void cyrillicNames_data();
    void cyrillicNames();
    void droppedConnectionMidImport();
    void cancelledImportLeavesWholeSheet();
    void roundTrip();
    void entityNamesKeepEveryCharacter();

private:
    void connectTo(const QString &database);
    StandInSession session;
    // A guarded pointer: it reads as null once the window has been destroyed, so it cannot dangle
    // between tests.
    QPointer<MainWindow> window;
};

// When this check fails, Qt Test runs none of the tests, and the client stack's error text is
// reported once instead of once per test.
void TestImport::initTestCase()
{
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
}

// Qt Test calls this after each data row, also when a failed check has returned early from the
// test. That is why the tests do not end the session themselves.
void TestImport::cleanup()
{
    session.end();
}

void TestImport::connectTo(const QString &database)
{
    // The status text names the database, so this confirms which database was opened and not
    // merely that a connection exists. A failed check in this helper returns to the calling test,
    // with the failure already recorded.
    window = session.openConnectedWindow(database);
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Подключение к базе данных ") + database +
                                              QStringLiteral(" установлено"));
}

void TestImport::collationCodePage_data()
{
    QTest::addColumn<QString>("collation");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("holdsCyrillic");
    // Qt Test stores a plain string literal as a QString. The codec cells therefore spell out
    // QByteArray, as the cell's type has to match the type its column was declared with.
    QTest::newRow("Cyrillic") << "Cyrillic_General_CI_AS" << QByteArray("windows-1251") << true;
    QTest::newRow("SQL Latin1") << "SQL_Latin1_General_CP1_CI_AS" << QByteArray("windows-1252")
                                << false;
    QTest::newRow("SQL Cp1251") << "SQL_Ukrainian_Cp1251_CI_AS" << QByteArray("windows-1251")
                                << true;
    QTest::newRow("Windows Latin1")
        << "Latin1_General_100_CI_AS" << QByteArray("windows-1252") << false;
    // This name begins like the Windows Latin1 row above, yet the UTF8 ending decides, and with it
    // Cyrillic letters can be encoded.
    QTest::newRow("UTF-8") << "Latin1_General_100_CI_AS_SC_UTF8" << QByteArray("UTF-8") << true;
    // An empty codec name stands for "no codec found", which the test maps from a null pointer.
    QTest::newRow("unknown") << "Klingon_CI_AS" << QByteArray() << false;
}

// Which names the driver can send as text depends on the database's code page.
void TestImport::collationCodePage()
{
    QFETCH(QString, collation);
    QFETCH(QByteArray, codec);
    QFETCH(bool, holdsCyrillic);
    QTextCodec *found = codecOfCollation(collation);
    // An unknown collation gives a null codec. Both comparisons test the pointer before using it,
    // so that case reads as an empty name and as unable to hold Cyrillic.
    QCOMPARE(found ? found->name() : QByteArray(), codec);
    QCOMPARE(found && found->canEncode(QStringLiteral("Отдел")), holdsCyrillic);
}

// The first four columns are what the catalog reports, the last two what must come out. For
// varchar and char the type text stays bare and the length shows only in the definition: 50 gives
// "varchar" and "c varchar(50)". The other sized types carry their size in the type text itself.
void TestImport::typeTexts_data()
{
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("columnDefinition");
    QTest::newRow("varchar") << "varchar" << 50 << 0 << 0 << "varchar"
                             << "c varchar(50)";
    // A catalog length of -1 means max, and the number itself must not reach the definition.
    QTest::newRow("varchar(max)") << "varchar" << -1 << 0 << 0 << "varchar"
                                  << "c varchar(max)";
    QTest::newRow("char") << "char" << 8 << 0 << 0 << "char"
                          << "c char(8)";
    // The catalog counts bytes, and these types take two per character, so 80 becomes nvarchar(40)
    // and the 10 in the next row becomes nchar(5).
    QTest::newRow("nvarchar in characters") << "nvarchar" << 80 << 0 << 0 << "nvarchar(40)"
                                            << "c nvarchar(40)";
    QTest::newRow("nchar in characters") << "nchar" << 10 << 0 << 0 << "nchar(5)"
                                         << "c nchar(5)";
    QTest::newRow("nvarchar(max)") << "nvarchar" << -1 << 0 << 0 << "nvarchar(max)"
                                   << "c nvarchar(max)";
    QTest::newRow("varbinary(max)") << "varbinary" << -1 << 0 << 0 << "varbinary(max)"
                                    << "c varbinary(max)";
    QTest::newRow("binary") << "binary" << 16 << 0 << 0 << "binary(16)"
                            << "c binary(16)";
    // The size comes from precision and scale, 8 and 2. The length of 9 is the storage size in
    // bytes and must not appear.
    QTest::newRow("decimal") << "decimal" << 9 << 8 << 2 << "decimal(8,2)"
                             << "c decimal(8,2)";
    // A scale of zero is still written out, giving numeric(18,0).
    QTest::newRow("numeric") << "numeric" << 9 << 18 << 0 << "numeric(18,0)"
                             << "c numeric(18,0)";
    // Only the scale is used for this family, and zero must be written: in SQL Server a bare
    // datetime2 means seven fractional digits, so dropping "(0)" would change the column.
    QTest::newRow("datetime2") << "datetime2" << 6 << 19 << 0 << "datetime2(0)"
                               << "c datetime2(0)";
    QTest::newRow("time") << "time" << 5 << 16 << 7 << "time(7)"
                          << "c time(7)";
    QTest::newRow("datetimeoffset") << "datetimeoffset" << 9 << 30 << 3 << "datetimeoffset(3)"
                                    << "c datetimeoffset(3)";
    QTest::newRow("int") << "int" << 4 << 10 << 0 << "int"
                         << "c int";
    QTest::newRow("money") << "money" << 8 << 19 << 4 << "money"
                           << "c money";
    // The catalog reports precision 23 and scale 3 here too, but datetime takes no size in a
    // declaration, so none may be added. The same holds for int and money above.
    QTest::newRow("datetime") << "datetime" << 8 << 23 << 3 << "datetime"
                              << "c datetime";
    QTest::newRow("uniqueidentifier") << "uniqueidentifier" << 16 << 0 << 0 << "uniqueidentifier"
                                      << "c uniqueidentifier";
    // A length of -1 alone does not call for "(max)": xml reports it as well and takes no such
    // suffix.
    QTest::newRow("xml") << "xml" << -1 << 0 << 0 << "xml"
                         << "c xml";
    QTest::newRow("bit") << "bit" << 1 << 1 << 0 << "bit"
                         << "c bit";
}

// A column keeps what SQL Server needs to create it again, and the attribute
// drawn for it declares the column that way.
void TestImport::typeTexts()
{
    // Tests two stages in turn: the type text built from the catalog's numbers, then the slots of
    // the attribute drawn from that column. A failure in the first comparison points at the
    // conversion, a later one at the drawing.
    QFETCH(QString, typeName);
    QFETCH(int, maxLength);
    QFETCH(int, precision);
    QFETCH(int, scale);
    QFETCH(QString, type);
    QFETCH(QString, columnDefinition);
    const CatalogColumn column =
        catalogColumn(QStringLiteral("c"), typeName, maxLength, precision, scale);
    QCOMPARE(column.type, type);

    Catalog catalog;
    // The table starts without columns, because the helper would make an int of any name given to
    // it. The column under test is appended afterwards.
    catalog.tables.append(catalogTable(1, QStringLiteral("dbo"), QStringLiteral("T"), {}));
    catalog.tables[0].columns.append(column);
    MainWindow sheet;
    drawCatalog(sheet, catalog);
    QGraphicsItem *attribute =
        attributeNamed(entityByName(sheet.scene, QStringLiteral("T")), QStringLiteral("c"));
    QVERIFY(attribute);
    QCOMPARE(slotText(attribute, AttributeSlot::Type), type);
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), columnDefinition);
    // Where the type counts as a character type, its length slot must hold the catalog's number
    // unchanged, including -1 for max.
    if (isCharacterType(type))
        QCOMPARE(slotInt(attribute, AttributeSlot::Length), maxLength);
}

// Expected relationships are written as describeRelationship gives them, in the order of the
// catalog's foreign keys, and entities in the order of its tables. Neither list is sorted by the
// test, so the order is part of what a row checks.
void TestImport::drawingRules_data()
{
    QTest::addColumn<Catalog>("catalog");
    QTest::addColumn<QStringList>("entities");
    QTest::addColumn<QStringList>("relationships");
    // The rows expect true as soon as one relationship is "1:N" and false where they are all
    // "1:1". The row with one of each expects true.
    QTest::addColumn<bool>("importPending");
    const QString dbo = QStringLiteral("dbo");

    Catalog shop;
    shop.tables = {catalogTable(1, dbo, "Customers", {"CustomerID"}, {"CustomerID"}),
                   catalogTable(2, dbo, "Orders", {"CustomerID", "OrderID"}, {"OrderID"})};
    shop.foreignKeys = {catalogForeignKey("FK_Orders_Customers", 2, 1, {"CustomerID"})};
    QTest::newRow("named referencing_referenced")
        << shop << QStringList{"Customers", "Orders"}
        << QStringList{"Customers|Orders|1:N|1:N|CustomerID"} << true;

    // Only the constraint's name differs from the row above, and the expected result is the same.
    // The direction must come from the ids 2 and 1, not from the order of the names.
    Catalog misnamed = shop;
    misnamed.foreignKeys[0].name = QStringLiteral("FK_Customers_Orders");
    QTest::newRow("name giving the ends the wrong way round")
        << misnamed << QStringList{"Customers", "Orders"}
        << QStringList{"Customers|Orders|1:N|1:N|CustomerID"} << true;

    Catalog pubs;
    // The ids 10 and 11 differ from the tables' positions, so code that used an id as an index
    // would fail here. The foreign key covers au_id, one half of the key, hence "1:N".
    pubs.tables = {
        catalogTable(10, dbo, "authors", {"au_id"}, {"au_id"}),
        catalogTable(11, dbo, "titleauthor", {"au_id", "title_id"}, {"au_id", "title_id"})};
    pubs.foreignKeys = {catalogForeignKey("FK__titleauth__au_id__0519C6AF", 11, 10, {"au_id"})};
    QTest::newRow("system-named, part of a two-column key")
        << pubs << QStringList{"authors", "titleauthor"}
        << QStringList{"authors|titleauthor|1:N|1:N|au_id"} << true;

    Catalog underscores;
    underscores.tables = {catalogTable(1, dbo, "order_lines", {"id", "order_id"}, {"id"}),
                          catalogTable(2, dbo, "sales_orders", {"order_id"}, {"order_id"})};
    // The name cannot be split reliably at underscores, as both table names contain one. The ids
    // alone say that order_lines refers to sales_orders.
    underscores.foreignKeys = {
        catalogForeignKey("FK_order_lines_sales_orders", 1, 2, {"order_id"})};
    QTest::newRow("table names with underscores")
        << underscores << QStringList{"order_lines", "sales_orders"}
        << QStringList{"sales_orders|order_lines|1:N|1:N|order_id"} << true;

    Catalog employees;
    employees.tables = {
        catalogTable(5, dbo, "Employees", {"EmployeeID", "ReportsTo"}, {"EmployeeID"})};
    // Parent and referenced id are the same, so the entity stands at both ends. ReportsTo is not
    // the key, which makes the degree "1:N".
    employees.foreignKeys = {catalogForeignKey("FK_Employees_Employees", 5, 5, {"ReportsTo"})};
    QTest::newRow("self-reference") << employees << QStringList{"Employees"}
                                    << QStringList{"Employees|Employees|1:N|1:N|ReportsTo"} << true;

    Catalog flights;
    flights.tables = {
        catalogTable(1, dbo, "Airports", {"Code"}, {"Code"}),
        catalogTable(2, dbo, "Flights", {"Destination", "FlightID", "Origin"}, {"FlightID"})};
    // Both foreign keys join the same two tables and must stay two relationships, told apart by
    // their columns and kept in this order.
    flights.foreignKeys = {catalogForeignKey("FK_Flights_Airports", 2, 1, {"Origin"}),
                           catalogForeignKey("FK_Flights_Airports1", 2, 1, {"Destination"})};
    QTest::newRow("two foreign keys between one pair")
        << flights << QStringList{"Airports", "Flights"}
        << QStringList{"Airports|Flights|1:N|1:N|Origin", "Airports|Flights|1:N|1:N|Destination"}
        << true;

    Catalog details;
    details.tables = {
        catalogTable(1, dbo, "Employees", {"EmployeeID"}, {"EmployeeID"}),
        catalogTable(2, dbo, "EmployeeDetails", {"EmployeeID", "Notes"}, {"EmployeeID"})};
    // EmployeeID is the whole primary key of EmployeeDetails, so each employee can have at most
    // one details row, which is "1:1".
    details.foreignKeys = {catalogForeignKey("FK_EmployeeDetails_Employees", 2, 1, {"EmployeeID"})};
    QTest::newRow("foreign key is the primary key")
        << details << QStringList{"Employees", "EmployeeDetails"}
        << QStringList{"Employees|EmployeeDetails|1:1|1:1|EmployeeID"} << false;

    Catalog passports;
    // The last argument is a list of keys, each itself a list of columns. The primary key is
    // PassportID, so only the unique key on PersonID can make this relationship "1:1".
    passports.tables = {catalogTable(1, dbo, "People", {"PersonID"}, {"PersonID"}),
                        catalogTable(2, dbo, "Passports", {"PassportID", "PersonID"},
                                     {"PassportID"}, {{"PersonID"}})};
    passports.foreignKeys = {catalogForeignKey("FK_Passports_People", 2, 1, {"PersonID"})};
    QTest::newRow("foreign key is a unique key")
        << passports << QStringList{"People", "Passports"}
        << QStringList{"People|Passports|1:1|1:1|PersonID"} << false;

    Catalog lines;
    lines.tables = {
        catalogTable(1, dbo, "OrderLines", {"OrderID", "ProductID"}, {"OrderID", "ProductID"}),
        catalogTable(2, dbo, "LineNotes", {"Note", "OrderID", "ProductID"},
                     {"OrderID", "ProductID"}),
        catalogTable(3, dbo, "Orders", {"OrderID"}, {"OrderID"})};
    // The first foreign key lists ProductID before OrderID while the key has them the other way
    // round. It still covers the whole key, so it is "1:1". With no referenced columns given, the
    // listed order is kept. The second covers one of two key columns and is "1:N".
    lines.foreignKeys = {
        catalogForeignKey("FK_LineNotes_OrderLines", 2, 1, {"ProductID", "OrderID"}),
        catalogForeignKey("FK_OrderLines_Orders", 1, 3, {"OrderID"})};
    QTest::newRow("two-column key in key order; one column of a two-column key")
        << lines << QStringList{"OrderLines", "LineNotes", "Orders"}
        << QStringList{"OrderLines|LineNotes|1:1|1:1|ProductID,OrderID",
                       "Orders|OrderLines|1:N|1:N|OrderID"}
        << true;

    Catalog pairs = lines;
    pairs.tables[1] =
        catalogTable(2, dbo, "LineNotes", {"LineOrder", "LineProduct", "Note"}, {"Note"});
    // The pairs are LineProduct to ProductID and LineOrder to OrderID. The referenced key runs
    // OrderID, ProductID, so the expected text puts LineOrder first. Matched by position without
    // this reordering, each column would refer to the wrong one. The primary key is now Note,
    // which makes the degree "1:N".
    pairs.foreignKeys = {catalogForeignKey("FK_LineNotes_OrderLines", 2, 1,
                                           {"LineProduct", "LineOrder"}, {"ProductID", "OrderID"})};
    QTest::newRow("two-column key listed against the referenced key's order")
        << pairs << QStringList{"OrderLines", "LineNotes", "Orders"}
        << QStringList{"OrderLines|LineNotes|1:N|1:N|LineOrder,LineProduct"} << true;

    Catalog outside = shop;
    // Id 99 belongs to no table in the catalog. The foreign key must be passed over, leaving the
    // one relationship of the first row.
    outside.foreignKeys.append(catalogForeignKey("FK_Orders_Archive", 2, 99, {"OrderID"}));
    QTest::newRow("referenced table not drawn")
        << outside << QStringList{"Customers", "Orders"}
        << QStringList{"Customers|Orders|1:N|1:N|CustomerID"} << true;

    Catalog schemas;
    // Tables of dbo keep their bare name and others get their schema in front. Two tables are
    // called Product, with ids 2 and 3; the foreign key refers to 3, so its main end must be
    // SalesLT.Product and not the dbo one.
    schemas.tables = {
        catalogTable(1, dbo, "Customer", {"CustomerID"}, {"CustomerID"}),
        catalogTable(2, dbo, "Product", {"ProductID"}, {"ProductID"}),
        catalogTable(3, "SalesLT", "Product", {"ProductID"}, {"ProductID"}),
        catalogTable(4, "SalesLT", "SalesOrderDetail", {"DetailID", "ProductID"}, {"DetailID"}),
        catalogTable(5, "SalesLT", "SalesOrderHeader", {"CustomerID", "OrderID"}, {"OrderID"})};
    schemas.foreignKeys = {catalogForeignKey("FK_SalesOrderDetail_Product", 4, 3, {"ProductID"}),
                           catalogForeignKey("FK_SalesOrderHeader_Customer", 5, 1, {"CustomerID"})};
    QTest::newRow("schemas")
        << schemas
        << QStringList{"Customer", "Product", "SalesLT.Product", "SalesLT.SalesOrderDetail",
                       "SalesLT.SalesOrderHeader"}
        << QStringList{"SalesLT.Product|SalesLT.SalesOrderDetail|1:N|1:N|ProductID",
                       "Customer|SalesLT.SalesOrderHeader|1:N|1:N|CustomerID"}
        << true;
}

// Ends come from the tables' ids, one relationship per foreign key with one
// degree, whatever the constraints are called.
void TestImport::drawingRules()
{
    QFETCH(Catalog, catalog);
    QFETCH(QStringList, entities);
    QFETCH(QStringList, relationships);
    QFETCH(bool, importPending);
    MainWindow sheet;
    drawCatalog(sheet, catalog);

    QCOMPARE(entityNames(sheet.scene), entities);
    QStringList drawn;
    // The drawn list is compared unsorted, so there must be one relationship per usable foreign
    // key, in catalog order.
    for (QGraphicsItem *relationship : itemsOfKind(sheet.scene, Kind::Relationship)) {
        drawn.append(describeRelationship(sheet.scene, relationship));
        QVERIFY(linesListedByEnds(sheet.scene, relationship));
        // The names a schema file keeps are those of the two ends.
        QCOMPARE(slotText(relationship, RelationshipSlot::FirstName),
                 drawn.last().section('|', 0, 0));
        QCOMPARE(slotText(relationship, RelationshipSlot::SecondName),
                 drawn.last().section('|', 1, 1));
    }
    QCOMPARE(drawn, relationships);
    QCOMPARE(sheet.dbImportPending, importPending);
    QCOMPARE(DiagramCheck::problems(sheet), QStringList());
}

// The key columns are marked, underlined and counted however the key is
// ordered; a table without a primary key gets no key.
void TestImport::primaryKeyColumnsMarked()
{
    Catalog catalog;
    // The key is declared as title_id, au_id, while the columns run au_id, royaltyper, title_id.
    // Marks are expected in column order, so the order inside the key must not matter.
    catalog.tables = {catalogTable(1, "dbo", "titleauthor", {"au_id", "royaltyper", "title_id"},
                                   {"title_id", "au_id"}),
                      catalogTable(2, "dbo", "roysched", {"hirange", "title_id"})};
    MainWindow sheet;
    drawCatalog(sheet, catalog);
    QGraphicsItem *keyed = entityByName(sheet.scene, QStringLiteral("titleauthor"));
    QCOMPARE(slotInt(keyed, EntitySlot::KeyCount), 2);
    QStringList marked;
    for (QGraphicsItem *attribute : attributesOf(keyed)) {
        const bool key = slotText(attribute, AttributeSlot::KeyMarker) == KeyMarker::Key;
        // Works in both directions: a key column has to be underlined and any other column must
        // not be.
        QCOMPARE(isUnderlined(attribute), key);
        if (key)
            marked.append(slotText(attribute, AttributeSlot::Name));
    }
    QCOMPARE(marked, QStringList({"au_id", "title_id"}));
    QGraphicsItem *keyless = entityByName(sheet.scene, QStringLiteral("roysched"));
    QCOMPARE(slotInt(keyless, EntitySlot::KeyCount), 0);
    for (QGraphicsItem *attribute : attributesOf(keyless))
        QCOMPARE(slotText(attribute, AttributeSlot::KeyMarker), KeyMarker::NoKey);
}

void TestImport::seededDatabase()
{
    StandIn::Options options;
    // The script is run when the server starts, so the shop database exists before the window
    // connects.
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/seeded_shop.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    connectTo(ShopDatabase);
    QVERIFY(window->ui->action_5->isEnabled());
    window->ui->action_5->trigger();
    QVERIFY(window->dbImported);

    // One entity per table but the diagram table, in name order, in one row.
    const QList<QGraphicsItem *> entities = itemsOfKind(window->scene, Kind::Entity);
    const QStringList expectedTables{"Categories", "Customers", "Employee", "OrderLines",
                                     "Orders",     "Products",  "Reviews",  "Suppliers",
                                     "Warehouses", "Должности", "Отделы"};
    QStringList names;
    for (int i = 0; i < entities.size(); ++i) {
        names.append(entityName(entities[i]));
        QCOMPARE(slotInt(entities[i], EntitySlot::Number), i + 1);
        // Entities stand 300 apart on one row at height 100, in name order: the first at x 0, the
        // second at 300, the eleventh at 3000. Numbers start at 1, one ahead of the index.
        QCOMPARE(entities[i]->pos(), QPointF(i * 300, 100));
    }
    QCOMPARE(names, expectedTables);
    QCOMPARE(window->suzhCount, expectedTables.size());

    // Columns in name order; types and lengths as the catalog gives them.
    QGraphicsItem *customers = entityByName(window->scene, QStringLiteral("Customers"));
    QCOMPARE(attributeNames(customers),
             QStringList({"Contact", "CustomerID", "Email", "Name", "Notes"}));
    QCOMPARE(slotInt(customers, EntitySlot::AttributeCount), 5);
    struct Column
    {
        // An empty length means that the length slot must read as zero. Contact has an alias type,
        // which keeps its own name in the type and the definition.
        const char *name, *type, *definition, *length;
    };
    const QVector<Column> columns{{"Notes", "varchar", "Notes varchar(max)", "-1"},
                                  {"Email", "varchar", "Email varchar(100)", "100"},
                                  {"Contact", "Phone", "Contact Phone", ""},
                                  {"Name", "nvarchar(50)", "Name nvarchar(50)", ""},
                                  {"CustomerID", "int", "CustomerID int", ""}};
    for (const Column &column : columns) {
        QGraphicsItem *attribute = attributeNamed(customers, QLatin1String(column.name));
        QVERIFY2(attribute, column.name);
        QCOMPARE(slotText(attribute, AttributeSlot::Type), QLatin1String(column.type));
        QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), QLatin1String(column.definition));
        // Tests the first character: an empty string starts with its terminator, so columns
        // without a length take the numeric comparison below.
        if (*column.length)
            QCOMPARE(slotText(attribute, AttributeSlot::Length), QLatin1String(column.length));
        else
            QCOMPARE(slotInt(attribute, AttributeSlot::Length), 0);
    }
    QGraphicsItem *employee = entityByName(window->scene, QStringLiteral("Employee"));
    QCOMPARE(
        slotText(attributeNamed(employee, QStringLiteral("FullName")), AttributeSlot::ColumnDef),
        QStringLiteral("FullName nvarchar(128)"));

    // Keys: marked "key" (an int key too), underlined, counted; two for a two-column key.
    QGraphicsItem *customerId = attributeNamed(customers, QStringLiteral("CustomerID"));
    QCOMPARE(slotText(customerId, AttributeSlot::KeyMarker), KeyMarker::Key);
    QVERIFY(isUnderlined(customerId));
    QCOMPARE(slotText(attributeNamed(customers, QStringLiteral("Name")), AttributeSlot::KeyMarker),
             KeyMarker::NoKey);
    QVERIFY(!isUnderlined(attributeNamed(customers, QStringLiteral("Name"))));
    QCOMPARE(slotInt(customers, EntitySlot::KeyCount), 1);
    QGraphicsItem *lines = entityByName(window->scene, QStringLiteral("OrderLines"));
    QCOMPARE(slotInt(lines, EntitySlot::KeyCount), 2);
    for (const char *key : {"OrderID", "ProductID"}) {
        QGraphicsItem *attribute = attributeNamed(lines, QLatin1String(key));
        QCOMPARE(slotText(attribute, AttributeSlot::KeyMarker), KeyMarker::Key);
        QVERIFY(isUnderlined(attribute));
    }
    QGraphicsItem *departments = entityByName(window->scene, QStringLiteral("Отделы"));
    QCOMPARE(slotInt(departments, EntitySlot::KeyCount), 1);
    QVERIFY(isUnderlined(attributeNamed(departments, QStringLiteral("Код"))));

    // FK_Orders_Customers: Customers is the first entity, Orders the second, "1:N".
    QGraphicsItem *orders = entityByName(window->scene, QStringLiteral("Orders"));
    QGraphicsItem *ordersToCustomers =
        relationshipBetween(window->scene, QStringLiteral("Orders"), QStringLiteral("Customers"));
    QVERIFY(ordersToCustomers);
    // Each entity lists the relationships it takes part in by number. The first entity's entry has
    // an "f" appended and the second's is the bare number, which is how an entity tells which end
    // it is.
    const QString number = slotText(ordersToCustomers, RelationshipSlot::Number);
    QVERIFY(listEntries(customers, EntitySlot::RelationshipList).contains(number + "f"));
    QVERIFY(listEntries(orders, EntitySlot::RelationshipList).contains(number));
    QCOMPARE(slotInt(ordersToCustomers, RelationshipSlot::FirstEntity),
             slotInt(customers, EntitySlot::Number));
    QCOMPARE(slotInt(ordersToCustomers, RelationshipSlot::SecondEntity),
             slotInt(orders, EntitySlot::Number));
    QCOMPARE(slotText(ordersToCustomers, RelationshipSlot::Degree), QStringLiteral("1:N"));
    QCOMPARE(slotText(ordersToCustomers, RelationshipSlot::ImportedFkColumn),
             QStringLiteral("CustomerID"));
    QCOMPARE(degreeTexts(ordersToCustomers), QStringList({"1:N"}));
    QCOMPARE(ordersToCustomers->pos(), QPointF(0, 0));
    QVERIFY(window->dbImportPending);
    QCOMPARE(childrenOfKind(ordersToCustomers, Kind::RelationshipLine).size(), 2);
    QCOMPARE(childrenOfKind(ordersToCustomers, Kind::DescriptionText).size(), 1);

    // A foreign key on one column of a two-column key: one degree, one text.
    QGraphicsItem *linesToProducts = relationshipBetween(
        window->scene, QStringLiteral("OrderLines"), QStringLiteral("Products"));
    QVERIFY(linesToProducts);
    QCOMPARE(degreeTexts(linesToProducts), QStringList({"1:N"}));
    QCOMPARE(slotText(linesToProducts, RelationshipSlot::Degree), QStringLiteral("1:N"));
    QCOMPARE(slotText(linesToProducts, RelationshipSlot::ImportedFkColumn),
             QStringLiteral("ProductID"));

    // The self-reference joins the entity to itself with both lines.
    QGraphicsItem *selfReference =
        relationshipBetween(window->scene, QStringLiteral("Employee"), QStringLiteral("Employee"));
    QVERIFY(selfReference);
    QCOMPARE(slotInt(selfReference, RelationshipSlot::FirstEntity),
             slotInt(employee, EntitySlot::Number));
    QCOMPARE(slotInt(selfReference, RelationshipSlot::SecondEntity),
             slotInt(employee, EntitySlot::Number));
    QCOMPARE(degreeTexts(selfReference), QStringList({"1:N"}));
    QCOMPARE(slotText(selfReference, RelationshipSlot::ImportedFkColumn),
             QStringLiteral("ManagerID"));
    const QString selfNumber = slotText(selfReference, RelationshipSlot::Number);
    // The entity takes both roles and lists the number twice, first with the "f" and then without:
    // relationship 3 would be listed as "3f", "3".
    QCOMPARE(listEntries(employee, EntitySlot::RelationshipList),
             QStringList({selfNumber + "f", selfNumber}));
    QCOMPARE(listEntries(employee, EntitySlot::LineIds).size(), 2);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());

    // Cyrillic names throughout.
    QGraphicsItem *positions =
        relationshipBetween(window->scene, QStringLiteral("Должности"), QStringLiteral("Отделы"));
    QVERIFY(positions);
    QCOMPARE(degreeTexts(positions), QStringList({"1:N"}));
    QCOMPARE(slotText(positions, RelationshipSlot::ImportedFkColumn), QStringLiteral("Отдел"));
    QCOMPARE(itemsOfKind(window->scene, Kind::Relationship).size(), 4);
    QCOMPARE(window->svyazCounter, 4);

    // Lines follow an imported entity as they follow a drawn one.
    QGraphicsItem *orderLine = nullptr;
    for (QGraphicsItem *line : childrenOfKind(ordersToCustomers, Kind::RelationshipLine)) {
        // A relationship has two lines, one for each end. The one that belongs to Orders is the
        // one whose id Orders lists.
        if (listEntries(orders, EntitySlot::LineIds).contains(slotText(line, LineSlot::Id)))
            orderLine = line;
    }
    QVERIFY(orderLine);
    // The cast is unchecked and relies on the search above, which yields items of the line kind
    // only. The geometry is copied before the move, since the same item is read again afterwards.
    const QLineF before = static_cast<QGraphicsLineItem *>(orderLine)->line();
    orders->setPos(orders->pos() + QPointF(40, 60));
    // No events are processed between the move and this check, so the line has to be laid out
    // again during setPos itself.
    QVERIFY(static_cast<QGraphicsLineItem *>(orderLine)->line() != before);
}

void TestImport::sampleDatabase_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("database");
    // These are spot checks written by hand, next to the full comparison with the server. They pin
    // down type texts, such as "au_id id", where the column keeps the name of its alias type.
    QTest::addColumn<QStringList>("columnDefinitions"); // "entity|column definition"
    QTest::newRow("trading, scripted table by table")
        << "northwind_like.sql"
        << "northwind_like"
        << QStringList{"Products|Weight decimal(8,2)", "Customers|CompanyName nvarchar(40)",
                       "Order Details|Discount real", "Order Details|UnitPrice money"};
    QTest::newRow("publishing, server-named keys and alias types")
        << "pubs_like.sql"
        << "pubs_like"
        << QStringList{"authors|au_id id", "employee|emp_id empid", "titles|title_id tid",
                       "jobs|min_lvl tinyint"};
    QTest::newRow("two schemas") << "two_schemas.sql"
                                 << "two_schemas"
                                 << QStringList{"SalesLT.Product|ThumbNailPhoto varbinary(max)",
                                                "SalesLT.Product|DiscontinuedDate datetime2(0)",
                                                "SalesLT.Product|Name Name",
                                                "SalesLT.Customer|rowguid uniqueidentifier",
                                                "ProductNote|WrittenAt datetime2(7)",
                                                "ProductNote|Note nvarchar(max)"};
}

// Databases written the way SQL Server's tools and samples write them come out
// as their catalog has them: every table, its columns with their types, its
// primary key whatever it is called, and every foreign key with its ends and
// columns, in whichever schema.
void TestImport::sampleDatabase()
{
    QFETCH(QString, fixture);
    QFETCH(QString, database);
    QFETCH(QStringList, columnDefinitions);
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA(QStringLiteral("fixtures/") + fixture)};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    connectTo(database);
    window->ui->action_5->trigger();
    const ExpectedSheet expected = expectedFromServer(server, database);
    // If both sides were empty the later comparison would pass without testing anything, so each
    // fixture must have at least one foreign key.
    QVERIFY(!expected.relationships.isEmpty());

    QStringList entities = entityNames(window->scene);
    entities.sort();
    QCOMPARE(entities, expected.entities);
    for (QGraphicsItem *entity : itemsOfKind(window->scene, Kind::Entity)) {
        QStringList columns;
        // The entity's name is used as the server's table name. This works because the entity
        // names were just shown to equal the server's list, schema prefixes included.
        for (const StandIn::ColumnInfo &column : server.columns(database, entityName(entity)))
            columns.append(column.name);
        columns.sort();
        // The sheet has them in the collation's order.
        QStringList attributes = attributeNames(entity);
        attributes.sort();
        QCOMPARE(attributes, columns);
        QStringList keys;
        for (QGraphicsItem *attribute : attributesOf(entity)) {
            if (slotText(attribute, AttributeSlot::KeyMarker) == KeyMarker::Key)
                keys.append(slotText(attribute, AttributeSlot::Name));
        }
        keys.sort();
        QStringList primaryKey = primaryKeyOf(server, database, entityName(entity));
        primaryKey.sort();
        QCOMPARE(keys, primaryKey);
        // The count is kept in a slot apart from the markers on the attributes, so it is checked
        // separately and could be wrong while the markers are right.
        QCOMPARE(slotInt(entity, EntitySlot::KeyCount), primaryKey.size());
    }
    for (const QString &expectedColumn : columnDefinitions) {
        // "Order Details|Discount real" splits into the entity "Order Details" and the definition
        // "Discount real", whose first word names the attribute. Table names may hold spaces, but
        // a column listed in these rows may not.
        QGraphicsItem *entity = entityByName(window->scene, expectedColumn.section('|', 0, 0));
        const QString definition = expectedColumn.section('|', 1);
        QGraphicsItem *attribute = attributeNamed(entity, definition.section(' ', 0, 0));
        QVERIFY2(attribute, qPrintable(expectedColumn));
        QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), definition);
    }

    QStringList relationships;
    for (QGraphicsItem *relationship : itemsOfKind(window->scene, Kind::Relationship)) {
        const QString degree = slotText(relationship, RelationshipSlot::Degree);
        // The labels must be exactly one, with the text the slot holds. Neither a missing nor a
        // repeated label passes.
        QCOMPARE(degreeTexts(relationship), QStringList{degree});
        relationships.append(QStringList{slotText(relationship, RelationshipSlot::FirstName),
                                         slotText(relationship, RelationshipSlot::SecondName),
                                         degree,
                                         slotText(relationship, RelationshipSlot::ImportedFkColumn)}
                                 .join(QLatin1Char('|')));
        QVERIFY(linesListedByEnds(window->scene, relationship));
    }
    relationships.sort();
    QCOMPARE(relationships, expected.relationships);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

void TestImport::sampleDatabaseRoundTrip_data()
{
    // Uses the same databases as the plain import. The round trip fetches only the fixture and the
    // database, as it compares the copy with its source instead of with listed definitions.
    sampleDatabase_data();
}

// Imported, scripted, run on an empty database and imported again, a database
// as SQL Server's tools write it comes back with the same tables, columns,
// types, keys, foreign keys and degrees.
void TestImport::sampleDatabaseRoundTrip()
{
    QFETCH(QString, fixture);
    QFETCH(QString, database);
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA(QStringLiteral("fixtures/") + fixture)};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString copy = database + QStringLiteral("_copy");
    // An empty result from exec means the statement succeeded. The copy must exist before the
    // window can switch to it below.
    QVERIFY(
        server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE ") + copy).isEmpty());
    connectTo(database);
    window->ui->action_5->trigger();
    // Taken before anything is deployed, as the picture that the second import has to reproduce.
    const QStringList imported = describeSheet(window->scene);
    QVERIFY(!imported.isEmpty());

    DbDriver::chooseDatabase(*window, copy);
    const QString message = DrawDriver::generateAndRun(*window);
    const QString success = QStringLiteral("Таблица успешно добавлена. ");
    // The message holds one success sentence per table, so three tables need exactly three. A
    // failure for one table changes the text and breaks the equality.
    QCOMPARE(message, success.repeated(server.tables(database).size()));
    QCOMPARE(describeTables(server, copy), describeTables(server, database));
    QCOMPARE(expectedFromServer(server, copy).relationships,
             expectedFromServer(server, database).relationships);

    // Kept now because generating again replaces the window's script text.
    const QString firstScript = window->scriptText;
    // The sheet is cleared first, since an import adds to what is there. The window is still
    // connected to the copy, so the next import reads the deployed tables and not the source.
    window->ui->action_6->trigger();
    window->ui->action_5->trigger();
    QCOMPARE(describeSheet(window->scene), imported);
    window->ui->action_2->trigger();
    // The whole text must be the same, not just its names: a script made from the copy reproduces
    // the script that made the copy.
    QCOMPARE(window->scriptText, firstScript);
}

// The import adds to the sheet; each copy of a table counts its own keys once,
// the equally named entities already there are left as they were.
void TestImport::secondImportAddsACopy()
{
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/seeded_shop.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    connectTo(ShopDatabase);
    window->ui->action_5->trigger();
    window->ui->action_5->trigger();
    const QList<QGraphicsItem *> entities = itemsOfKind(window->scene, Kind::Entity);
    // The shop has 11 tables, so two imports give 22 entities. Index 11 is the first of the second
    // copy: number 12, at x 3300, carrying on the row of the first.
    QCOMPARE(entities.size(), 22);
    QCOMPARE(slotInt(entities[11], EntitySlot::Number), 12);
    QCOMPARE(entities[11]->pos(), QPointF(11 * 300, 100));
    QCOMPARE(entityName(entities[3]), QStringLiteral("OrderLines"));
    QCOMPARE(entityName(entities[14]), QStringLiteral("OrderLines"));
    // The same table sits at index 3 and at 3 + 11 = 14. Each copy must count 2 keys; 4 on either
    // would mean that keys were matched by name across both copies.
    QCOMPARE(slotInt(entities[3], EntitySlot::KeyCount), 2);
    QCOMPARE(slotInt(entities[14], EntitySlot::KeyCount), 2);
    QCOMPARE(entityName(entities[15]), QStringLiteral("Orders"));
    QCOMPARE(slotInt(entities[4], EntitySlot::KeyCount), 1);
    QCOMPARE(slotInt(entities[15], EntitySlot::KeyCount), 1);
    QCOMPARE(itemsOfKind(window->scene, Kind::Relationship).size(), 8);
}

void TestImport::cyrillicNames_data()
{
    QTest::addColumn<QString>("collation");
    // The first collation's code page has Cyrillic letters and the second's does not. The test
    // expects the same result from both.
    QTest::newRow("Cyrillic_General_CI_AS") << "Cyrillic_General_CI_AS";
    QTest::newRow("SQL_Latin1_General_CP1_CI_AS") << "SQL_Latin1_General_CP1_CI_AS";
}

// The driver would turn bound text into the code page of the database's
// collation, which may lack a name's letters. The import binds no name: names
// only come back in results, as Unicode, whatever the collation.
void TestImport::cyrillicNames()
{
    QFETCH(QString, collation);
    StandIn::Options options;
    options.collation = collation;
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString script = QStringLiteral(
        "CREATE TABLE Отдел(Код int NOT NULL CONSTRAINT PK_Код PRIMARY KEY(Код),Имя varchar(50));"
        "CREATE TABLE Staff(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),"
        "Код int CONSTRAINT FK_Staff_Отдел FOREIGN KEY (Код) REFERENCES Отдел(Код));"
        "CREATE TABLE Zeta(z int NOT NULL CONSTRAINT PK_z PRIMARY KEY(z));");
    QVERIFY(server.exec(QStringLiteral("tempdb"), script).isEmpty());
    connectTo(QStringLiteral("tempdb"));
    // Marks where the log stands before the import, so that only the statements sent by the import
    // are searched for the table name further down.
    const int statementsBefore = server.statementCount();
    window->ui->action_5->trigger();

    QCOMPARE(entityNames(window->scene).size(), 3);
    QGraphicsItem *staff = entityByName(window->scene, QStringLiteral("Staff"));
    QGraphicsItem *zeta = entityByName(window->scene, QStringLiteral("Zeta"));
    QGraphicsItem *department = entityByName(window->scene, QStringLiteral("Отдел"));
    QVERIFY(staff && zeta && department);
    QCOMPARE(slotInt(staff, EntitySlot::KeyCount), 1);
    QCOMPARE(slotInt(zeta, EntitySlot::KeyCount), 1);
    // The table was created with Код first; the attributes come in name order, so Имя leads.
    QCOMPARE(attributeNames(department), QStringList({"Имя", "Код"}));
    QGraphicsItem *relationship =
        relationshipBetween(window->scene, QStringLiteral("Staff"), QStringLiteral("Отдел"));
    QVERIFY(relationship);
    QCOMPARE(degreeTexts(relationship), QStringList({"1:N"}));

    // Nothing read from the catalog went back to the server.
    for (const QString &statement : server.statements(statementsBefore))
        QVERIFY2(!statement.contains(QStringLiteral("Отдел")), qPrintable(statement));
    QCOMPARE(slotInt(department, EntitySlot::KeyCount), 1);

    // The connection still answers: a second import finds everything again.
    window->ui->action_5->trigger();
    const QList<QGraphicsItem *> entities = itemsOfKind(window->scene, Kind::Entity);
    QCOMPARE(entities.size(), 6);
    // Three tables imported twice give six entities, and index 3 begins the second copy. Staff
    // comes first in name order, and its single key shows that the catalog was read completely the
    // second time too.
    QCOMPARE(entityName(entities.at(3)), QStringLiteral("Staff"));
    QCOMPARE(slotInt(entities.at(3), EntitySlot::KeyCount), 1);
}

// The server drops the connection while the keys are read: what was built stays,
// nothing hangs, and after reconnecting the import runs whole.
void TestImport::droppedConnectionMidImport()
{
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/seeded_shop.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    connectTo(ShopDatabase);
    // Tables and columns get through; the connection drops at the keys.
    QVERIFY(server.setCloseAfter(1));
    window->ui->action_5->trigger();
    QVERIFY(window->dbImported);
    QCOMPARE(itemsOfKind(window->scene, Kind::Entity).size(), 11);
    int keys = 0;
    for (QGraphicsItem *entity : itemsOfKind(window->scene, Kind::Entity))
        keys += slotInt(entity, EntitySlot::KeyCount);
    // A complete import has 12 key columns: two in OrderLines and one in each of the other ten
    // tables. Fewer than 12 shows that the connection really was lost before the keys were
    // complete.
    QVERIFY(keys < 12);
    QVERIFY(itemsOfKind(window->scene, Kind::Relationship).isEmpty());

    QVERIFY(server.clearFaults());
    QTest::mouseClick(window->dbButton, Qt::LeftButton);
    QCOMPARE(window->connIndicator->styleSheet(), QStringLiteral("background-color:#00ff00"));
    // Removes the entities left by the broken import. Without this the next import would add its
    // 11 to them and the count below would be 22.
    window->ui->action_6->trigger();
    window->ui->action_5->trigger();
    const QList<QGraphicsItem *> entities = itemsOfKind(window->scene, Kind::Entity);
    QCOMPARE(entities.size(), 11);
    keys = 0;
    for (QGraphicsItem *entity : entities)
        keys += slotInt(entity, EntitySlot::KeyCount);
    QCOMPARE(keys, 12);
    QCOMPARE(itemsOfKind(window->scene, Kind::Relationship).size(), 4);
}

namespace {
using ColumnsByTable = QHash<QString, QMap<QString, QPair<QString, bool>>>;

// Five tables with Cyrillic names: several types, a two-column key, "1:N" and "1:1".
void drawStaffDiagram(MainWindow &window)
{
    // Each attribute is given as name, type, length and whether it is a key. A length of 0 goes
    // with types that take none, and with varchar(max), whose size is part of the type text.
    suzhnost *department = DrawDriver::drawEntity(window, QStringLiteral("Отдел"));
    DrawDriver::drawAttribute(window, department, {"Код", "int", 0, true});
    DrawDriver::drawAttribute(window, department, {"Название", "varchar", 50, false});
    DrawDriver::drawAttribute(window, department, {"Описание", "varchar(max)", 0, false});
    suzhnost *employee = DrawDriver::drawEntity(window, QStringLiteral("Сотрудник"));
    DrawDriver::drawAttribute(window, employee, {"Номер", "int", 0, true});
    DrawDriver::drawAttribute(window, employee, {"ФИО", "char", 40, false});
    DrawDriver::drawAttribute(window, employee, {"Оклад", "money", 0, false});
    DrawDriver::drawAttribute(window, employee, {"Принят", "date", 0, false});
    suzhnost *pass = DrawDriver::drawEntity(window, QStringLiteral("Пропуск"));
    DrawDriver::drawAttribute(window, pass, {"КодПропуска", "int", 0, true});
    DrawDriver::drawAttribute(window, pass, {"Выдан", "date", 0, false});
    suzhnost *store = DrawDriver::drawEntity(window, QStringLiteral("Склад"));
    DrawDriver::drawAttribute(window, store, {"Город", "varchar", 30, true});
    DrawDriver::drawAttribute(window, store, {"Участок", "int", 0, true});
    DrawDriver::drawAttribute(window, store, {"Площадь", "float", 0, false});
    suzhnost *goods = DrawDriver::drawEntity(window, QStringLiteral("Товар"));
    DrawDriver::drawAttribute(window, goods, {"Артикул", "char", 10, true});
    // Shares its name with a key column of Склад, the entity that goods refers to. The deployed
    // table must keep this column as well as the foreign-key columns added for the relationship.
    DrawDriver::drawAttribute(window, goods, {"Город", "varchar", 30, false});
    DrawDriver::drawAttribute(window, goods, {"Цена", "money", 0, false});
    QVERIFY(DrawDriver::drawRelationship(window, department, employee, QStringLiteral("1:N")));
    QVERIFY(DrawDriver::drawRelationship(window, employee, pass, QStringLiteral("1:1")));
    QVERIFY(DrawDriver::drawRelationship(window, store, goods, QStringLiteral("1:N")));
}

// Per entity, each column definition and whether the column is a key.
ColumnsByTable columnsOnSheet(const QGraphicsScene *scene)
{
    // Copies the texts out of the items, so the result stays valid after the sheet is cleared.
    // Keys are recognised through isKeyMarker, because a drawn key may carry another marker than
    // the one an import sets.
    ColumnsByTable columns;
    for (QGraphicsItem *entity : itemsOfKind(scene, Kind::Entity)) {
        for (QGraphicsItem *attribute : attributesOf(entity)) {
            columns[entityName(entity)][slotText(attribute, AttributeSlot::Name)] = {
                slotText(attribute, AttributeSlot::ColumnDef),
                isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker))};
        }
    }
    return columns;
}

// The entity has the table's columns in name order: the drawn ones as drawn with
// keys marked "key", the others added foreign-key columns.
void verifyReadBack(const QGraphicsItem *entity, const QMap<QString, QPair<QString, bool>> &drawn,
                    const QStringList &catalogColumns)
{
    // The expected columns must already be sorted by the caller, as this compares order as well as
    // content.
    QCOMPARE(attributeNames(entity), catalogColumns);
    int keys = 0;
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        const QString name = slotText(attribute, AttributeSlot::Name);
        const QString marker = slotText(attribute, AttributeSlot::KeyMarker);
        keys += marker == KeyMarker::Key ? 1 : 0;
        // A column that was not drawn can only have come from generating the script for a
        // relationship. It must have the _FK ending and must not be a key; there is no drawn
        // definition to compare it with.
        if (!drawn.contains(name)) {
            QVERIFY2(name.endsWith(QLatin1String("_FK")), qPrintable(name));
            QCOMPARE(marker, KeyMarker::NoKey);
            continue;
        }
        QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), drawn[name].first);
        QCOMPARE(marker, drawn[name].second ? KeyMarker::Key : KeyMarker::NoKey);
    }
    QCOMPARE(slotInt(entity, EntitySlot::KeyCount), keys);
}
} // namespace

// Drawn, generated, deployed, read back: the same entities, attributes, keys and
// relationships with their degrees. The way back adds the foreign-key columns,
// reads "keyInt" as "key" and lengths as the catalog gives them.
// A long import shows its progress; cancelling it keeps the tables drawn so
// far, whole, and says how far it got.
void TestImport::cancelledImportLeavesWholeSheet()
{
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/seeded_shop.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    connectTo(ShopDatabase);
    // The delay is shared by the whole program, so the old value is kept and put back right after
    // the import. That happens before the first check that could return early and leave later
    // tests with a delay of 0.
    const int showAfter = LongWork::showAfterMs();
    LongWork::setShowAfterMs(0); // as if every table took long
    UiDriver::ProgressSeen seen;
    // Has to be arranged before the trigger, which returns only when the import is over. The
    // results are written through the pointer, so the variable must live until then.
    UiDriver::cancelProgressAfter(4, &seen);
    window->ui->action_5->trigger();
    LongWork::setShowAfterMs(showAfter);

    QCOMPARE(seen.title, QStringLiteral("Выгрузка структуры из БД"));
    QCOMPARE(seen.maximum, 11 + 4); // tables and foreign keys
    const QList<QGraphicsItem *> entities = itemsOfKind(window->scene, Kind::Entity);
    // The step at which the import was cancelled equals the number of entities: each finished step
    // so far drew one table, and none was left half counted.
    QCOMPARE(entities.size(), seen.cancelledAt);
    QVERIFY(entities.size() < 11);
    for (QGraphicsItem *entity : entities)
        QVERIFY(!attributesOf(entity).isEmpty());
    // Relationships take the steps after the 11 tables, so an import cancelled among the tables
    // has drawn none of them.
    QVERIFY(itemsOfKind(window->scene, Kind::Relationship).isEmpty());
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
    QVERIFY(!qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()));
    QVERIFY(window->msgBox->isVisible());
    QVERIFY2(
        window->msgBox->text().contains(QStringLiteral("таблиц %1 из 11").arg(entities.size())),
        qPrintable(window->msgBox->text()));
    window->msgBox->hide();
}

void TestImport::roundTrip()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString database = QStringLiteral("Круг");
    QVERIFY(
        server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Круг")).isEmpty());
    connectTo(database);
    drawStaffDiagram(*window);
    // Taken before the script is generated and the sheet cleared, this is the only record of the
    // drawn columns that the read-back can be held against.
    const ColumnsByTable drawn = columnsOnSheet(window->scene);

    QCOMPARE(DrawDriver::generateAndRun(*window),
             QStringLiteral("Таблица успешно добавлена. ").repeated(5));
    const QString firstScript = window->scriptText;
    QStringList tables = server.tables(database);
    tables.sort();
    // Both lists are sorted by the same string order, so the server's own ordering of names plays
    // no part.
    QCOMPARE(tables, createdTables(firstScript));

    window->ui->action_6->trigger();
    QVERIFY(itemsOfKind(window->scene, Kind::Entity).isEmpty());
    DbDriver::chooseDatabase(*window, database);
    window->ui->action_5->trigger();

    QCOMPARE(entityNames(window->scene),
             QStringList({"Отдел", "Пропуск", "Склад", "Сотрудник", "Товар"}));
    for (QGraphicsItem *entity : itemsOfKind(window->scene, Kind::Entity)) {
        const QString table = entityName(entity);
        QStringList catalogColumns;
        for (const StandIn::ColumnInfo &column : server.columns(database, table))
            catalogColumns.append(column.name);
        // Sorted here because verifyReadBack compares in order.
        catalogColumns.sort();
        verifyReadBack(entity, drawn.value(table), catalogColumns);
    }
    QGraphicsItem *department = entityByName(window->scene, QStringLiteral("Отдел"));
    QCOMPARE(
        slotText(attributeNamed(department, QStringLiteral("Описание")), AttributeSlot::ColumnDef),
        QStringLiteral("Описание varchar(max)"));
    QCOMPARE(slotInt(entityByName(window->scene, QStringLiteral("Склад")), EntitySlot::KeyCount),
             2);

    struct Relationship
    {
        // The second entity holds the foreign key and the first is the one it refers to, in the
        // argument order of relationshipBetween. Entity names are decoded as UTF-8 because they
        // are Cyrillic, while the degrees are plain Latin text.
        const char *second, *first, *degree;
    };
    const QVector<Relationship> relationships{
        {"Сотрудник", "Отдел", "1:N"}, {"Пропуск", "Сотрудник", "1:1"}, {"Товар", "Склад", "1:N"}};
    QCOMPARE(itemsOfKind(window->scene, Kind::Relationship).size(), relationships.size());
    for (const Relationship &expected : relationships) {
        QGraphicsItem *relationship = relationshipBetween(
            window->scene, QString::fromUtf8(expected.second), QString::fromUtf8(expected.first));
        QVERIFY2(relationship, expected.second);
        QCOMPARE(slotText(relationship, RelationshipSlot::Degree), QLatin1String(expected.degree));
        for (const QString &degree : degreeTexts(relationship))
            QCOMPARE(degree, QLatin1String(expected.degree));
    }

    // Generated again, the script names the same tables, keys and constraints.
    window->ui->action_2->trigger();
    const QString secondScript = window->scriptText;
    // Only the sorted names of tables and constraints are compared, so the two scripts may differ
    // in order and in the rest of their text.
    QCOMPARE(createdTables(secondScript), createdTables(firstScript));
    QCOMPARE(constraintNames(secondScript), constraintNames(firstScript));
}

// Table names holding markup characters name their entities exactly, through
// the file and into the script.
void TestImport::entityNamesKeepEveryCharacter()
{
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // The second name contains the literal characters "&amp;". Decoding it once too often would
    // give "x&y", and treating the first as markup would lose "<B>".
    const QStringList tables{QStringLiteral("A<B>C"), QStringLiteral("x&amp;y"),
                             QStringLiteral("\"Цена\" <руб>")};
    for (const QString &table : tables) {
        const QString quoted = QLatin1Char('[') + table + QLatin1Char(']');
        // The brackets are needed because these names are not regular SQL identifiers. None of the
        // names contains a closing bracket, which would have to be doubled inside them.
        const QString script = QStringLiteral("CREATE TABLE %1(id int NOT NULL CONSTRAINT "
                                              "[PK_%2] PRIMARY KEY(id), note varchar(20))")
                                   .arg(quoted, table);
        QVERIFY(server.exec(QStringLiteral("tempdb"), script).isEmpty());
    }
    connectTo(QStringLiteral("tempdb"));
    window->ui->action_5->trigger();

    QStringList expected = tables;
    expected.sort();
    QStringList names = entityNames(window->scene);
    names.sort();
    QCOMPARE(names, expected);
    for (const QString &table : tables) {
        QGraphicsItem *entity = entityByName(window->scene, table);
        QVERIFY2(entity, qPrintable(table));
        // A key count of 1 shows that the key was matched to its table in spite of the unusual
        // name.
        QCOMPARE(slotInt(entity, EntitySlot::KeyCount), 1);
    }

    // The directory and the file in it are deleted when this object goes out of scope, also after
    // a failed check.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString file = directory.filePath(QStringLiteral("imported.ermdb"));
    DrawDriver::saveScheme(*window, file);
    // Clearing the sheet before loading makes sure that the names compared next come from the file
    // and not from the import.
    window->ui->action_6->trigger();
    DrawDriver::loadScheme(*window, file);
    names = entityNames(window->scene);
    names.sort();
    QCOMPARE(names, expected);

    window->ui->action_2->trigger();
    // The script may write a name plain or in brackets, and either form passes. What counts is
    // that the characters after it are exactly those of the table's name.
    for (const QString &table : tables)
        QVERIFY2(window->scriptText.contains(QStringLiteral("TABLE ") + table) ||
                     window->scriptText.contains(QStringLiteral("TABLE [") + table),
                 qPrintable(window->scriptText));
}

// With Qt Widgets linked, the macro creates the QApplication that the windows need. The moc output
// is included after it because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
