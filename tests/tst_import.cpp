#include "app/mainwindow.h"
#include "app/myscene.h"
#include "db/collationcodepage.h"
#include "dbdriver.h"
#include "dialogs/login.h"
#include "drawdriver.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "standin.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QComboBox>
#include <QGraphicsTextItem>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTextCodec>
#include <QtTest>

namespace {
const QString ShopDatabase = QStringLiteral("Магазин");

QString plainText(const QGraphicsItem *item)
{
    auto *text = dynamic_cast<const QGraphicsTextItem *>(item);
    return text ? text->toPlainText() : QString();
}

QGraphicsItem *attributeNamed(const QGraphicsItem *entity, const QString &name)
{
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        if (plainText(attributeNameText(attribute)) == name)
            return attribute;
    }
    return nullptr;
}

QStringList attributeNames(const QGraphicsItem *entity)
{
    QStringList names;
    for (QGraphicsItem *attribute : attributesOf(entity))
        names.append(plainText(attributeNameText(attribute)));
    return names;
}

QStringList degreeTexts(const QGraphicsItem *relationship)
{
    QStringList degrees;
    for (QGraphicsItem *text : childrenOfKind(relationship, Kind::DegreeText))
        degrees.append(plainText(text));
    return degrees;
}

bool isUnderlined(const QGraphicsItem *attribute)
{
    auto *text = dynamic_cast<QGraphicsTextItem *>(attributeNameText(attribute));
    return text && text->toHtml().contains(QStringLiteral("text-decoration: underline"));
}

// How the stand-in records a bound value that is not text: Python's bytes literal.
QString pythonBytesRepr(const QByteArray &bytes)
{
    QString repr = QStringLiteral("b'");
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        switch (value) {
        case '\\':
        case '\'':
            repr += QStringLiteral("\\") + QLatin1Char(byte);
            break;
        case '\t':
            repr += QStringLiteral("\\t");
            break;
        case '\n':
            repr += QStringLiteral("\\n");
            break;
        case '\r':
            repr += QStringLiteral("\\r");
            break;
        default:
            repr += value >= 0x20 && value < 0x7f
                        ? QString(QLatin1Char(byte))
                        : QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
        }
    }
    return repr + QLatin1Char('\'');
}

// Every value bound to a statement the stand-in received, as it records them.
QStringList boundValues(const StandIn &server)
{
    QStringList values;
    const QJsonArray statements =
        server.control(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("statements")}})
            .value(QStringLiteral("statements"))
            .toArray();
    for (const QJsonValue &statement : statements) {
        for (const QJsonValue &param :
             statement.toObject().value(QStringLiteral("params")).toArray())
            values.append(param.toString());
    }
    return values;
}

// Names of what a script creates: tables, and constraints of the given prefix.
QStringList scriptNames(const QString &script, const QRegularExpression &pattern)
{
    QStringList names;
    QRegularExpression unicodePattern(pattern);
    unicodePattern.setPatternOptions(QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatchIterator match = unicodePattern.globalMatch(script);
    while (match.hasNext())
        names.append(match.next().captured(1));
    names.sort();
    return names;
}

QStringList createdTables(const QString &script)
{
    return scriptNames(script, QRegularExpression(QStringLiteral("CREATE TABLE (\\w+)\\(")));
}

QStringList constraintNames(const QString &script)
{
    return scriptNames(script, QRegularExpression(QStringLiteral("CONSTRAINT (\\w+) ")));
}

// "Сформировать код", then the script window's button.
QString generateAndRun(MainWindow &window)
{
    window.ui->action_2->trigger();
    if (!window.scriptWindow)
        return QString();
    const QList<QPushButton *> buttons = window.scriptWindow->findChildren<QPushButton *>();
    if (buttons.size() != 1 || !buttons.first()->isEnabled())
        return QString();
    window.msgBox->hide();
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    return window.msgBox->isVisible() ? window.msgBox->text() : QString();
}

// The relationship that the import made for a constraint: found by its second
// entity's name and, where given, its first entity's name.
QGraphicsItem *relationshipBetween(const QGraphicsScene *scene, const QString &second,
                                   const QString &first)
{
    for (QGraphicsItem *relationship : itemsOfKind(scene, Kind::Relationship)) {
        if (slotText(relationship, RelationshipSlot::SecondName) == second &&
            slotText(relationship, RelationshipSlot::FirstName) == first)
            return relationship;
    }
    return nullptr;
}
} // namespace

class TestImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void collationCodePage_data();
    void collationCodePage();
    void seededDatabase();
    void secondImportAddsAndCountsKeysAgain();
    void cyrillicNames_data();
    void cyrillicNames();
    void droppedConnectionMidImport();
    void roundTrip();
    void entityNamesKeepEveryCharacter();

private:
    void connectTo(const StandIn &server, const QString &database);
    MainWindow *window = nullptr;
};

void TestImport::initTestCase()
{
    QString error;
    QVERIFY2(StandIn::prepareClientStack(&error), qPrintable(error));
}

void TestImport::cleanup()
{
    DbDriver::closeWindow(window);
}

void TestImport::connectTo(const StandIn &server, const QString &database)
{
    window = DbDriver::openConnectedWindow(server);
    DbDriver::chooseDatabase(*window, database);
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Подключение к базе данных ") + database +
                                              QStringLiteral(" установлено"));
}

void TestImport::collationCodePage_data()
{
    QTest::addColumn<QString>("collation");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("holdsCyrillic");
    QTest::newRow("Cyrillic") << "Cyrillic_General_CI_AS" << QByteArray("windows-1251") << true;
    QTest::newRow("SQL Latin1") << "SQL_Latin1_General_CP1_CI_AS" << QByteArray("windows-1252")
                                << false;
    QTest::newRow("SQL Cp1251") << "SQL_Ukrainian_Cp1251_CI_AS" << QByteArray("windows-1251")
                                << true;
    QTest::newRow("Windows Latin1")
        << "Latin1_General_100_CI_AS" << QByteArray("windows-1252") << false;
    QTest::newRow("UTF-8") << "Latin1_General_100_CI_AS_SC_UTF8" << QByteArray("UTF-8") << true;
    QTest::newRow("unknown") << "Klingon_CI_AS" << QByteArray() << false;
}

// Which names the driver can send as text depends on the database's code page.
void TestImport::collationCodePage()
{
    QFETCH(QString, collation);
    QFETCH(QByteArray, codec);
    QFETCH(bool, holdsCyrillic);
    QTextCodec *found = codecOfCollation(collation);
    QCOMPARE(found ? found->name() : QByteArray(), codec);
    QCOMPARE(found && found->canEncode(QStringLiteral("Отдел")), holdsCyrillic);
}

void TestImport::seededDatabase()
{
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/seeded_shop.sql")};
    StandIn server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    connectTo(server, ShopDatabase);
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
        const char *name, *type, *definition, *length;
    };
    const QVector<Column> columns{{"Notes", "varchar", "Notes varchar(max)", "-1"},
                                  {"Email", "varchar", "Email varchar(100)", "100"},
                                  {"Contact", "varchar", "Contact varchar(20)", "20"},
                                  {"Name", "nvarchar", "Name nvarchar", ""},
                                  {"CustomerID", "int", "CustomerID int", ""}};
    for (const Column &column : columns) {
        QGraphicsItem *attribute = attributeNamed(customers, QLatin1String(column.name));
        QVERIFY2(attribute, column.name);
        QCOMPARE(slotText(attribute, AttributeSlot::Type), QLatin1String(column.type));
        QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), QLatin1String(column.definition));
        if (*column.length)
            QCOMPARE(slotText(attribute, AttributeSlot::Length), QLatin1String(column.length));
        else
            QCOMPARE(slotInt(attribute, AttributeSlot::Length), 0);
    }
    QGraphicsItem *employee = entityByName(window->scene, QStringLiteral("Employee"));
    QCOMPARE(
        slotText(attributeNamed(employee, QStringLiteral("FullName")), AttributeSlot::ColumnDef),
        QStringLiteral("FullName nvarchar"));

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

    // A two-column key with a one-column foreign key: one degree text per key column.
    QGraphicsItem *linesToProducts = relationshipBetween(
        window->scene, QStringLiteral("OrderLines"), QStringLiteral("Products"));
    QVERIFY(linesToProducts);
    QStringList degrees = degreeTexts(linesToProducts);
    QCOMPARE(degrees.size(), 2);
    QCOMPARE(slotText(linesToProducts, RelationshipSlot::Degree), degrees.last());
    std::sort(degrees.begin(), degrees.end());
    QCOMPARE(degrees, QStringList({"1:1", "1:N"}));

    // The self-reference finds only its second end; the first stays a placeholder.
    QGraphicsItem *selfReference =
        relationshipBetween(window->scene, QStringLiteral("Employee"), QString());
    QVERIFY(selfReference);
    QCOMPARE(slotInt(selfReference, RelationshipSlot::SecondEntity),
             slotInt(employee, EntitySlot::Number));
    QVERIFY(!selfReference->data(RelationshipSlot::FirstEntity).isValid());
    QVERIFY(degreeTexts(selfReference).isEmpty());
    QCOMPARE(slotText(selfReference, RelationshipSlot::Degree), QStringLiteral("1:1"));
    QCOMPARE(listEntries(employee, EntitySlot::RelationshipList),
             QStringList({slotText(selfReference, RelationshipSlot::Number)}));
    QCOMPARE(listEntries(employee, EntitySlot::LineIds).size(), 1);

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
        if (listEntries(orders, EntitySlot::LineIds).contains(slotText(line, LineSlot::Id)))
            orderLine = line;
    }
    QVERIFY(orderLine);
    const QLineF before = static_cast<QGraphicsLineItem *>(orderLine)->line();
    orders->setPos(orders->pos() + QPointF(40, 60));
    QVERIFY(static_cast<QGraphicsLineItem *>(orderLine)->line() != before);
}

// The import adds to the sheet; the second pass over the keys marks the keys of
// every equally named entity again.
void TestImport::secondImportAddsAndCountsKeysAgain()
{
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/seeded_shop.sql")};
    StandIn server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    connectTo(server, ShopDatabase);
    window->ui->action_5->trigger();
    window->ui->action_5->trigger();
    const QList<QGraphicsItem *> entities = itemsOfKind(window->scene, Kind::Entity);
    QCOMPARE(entities.size(), 22);
    QCOMPARE(slotInt(entities[11], EntitySlot::Number), 12);
    QCOMPARE(entities[11]->pos(), QPointF(11 * 300, 100));
    QCOMPARE(entityName(entities[3]), QStringLiteral("OrderLines"));
    QCOMPARE(entityName(entities[14]), QStringLiteral("OrderLines"));
    QCOMPARE(slotInt(entities[3], EntitySlot::KeyCount), 4);
    QCOMPARE(slotInt(entities[14], EntitySlot::KeyCount), 2);
    QCOMPARE(entityName(entities[15]), QStringLiteral("Orders"));
    QCOMPARE(slotInt(entities[4], EntitySlot::KeyCount), 2);
    QCOMPARE(slotInt(entities[15], EntitySlot::KeyCount), 1);
    QCOMPARE(itemsOfKind(window->scene, Kind::Relationship).size(), 8);
}

void TestImport::cyrillicNames_data()
{
    QTest::addColumn<QString>("collation");
    QTest::newRow("Cyrillic_General_CI_AS") << "Cyrillic_General_CI_AS";
    QTest::newRow("SQL_Latin1_General_CP1_CI_AS") << "SQL_Latin1_General_CP1_CI_AS";
}

// The driver turns bound text into the code page of the database's collation. A
// name that code page cannot hold goes as its Unicode bytes: the import finishes,
// and the connection stays usable.
void TestImport::cyrillicNames()
{
    QFETCH(QString, collation);
    StandIn::Options options;
    options.collation = collation;
    StandIn server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString script = QStringLiteral(
        "CREATE TABLE Отдел(Код int NOT NULL CONSTRAINT PK_Код PRIMARY KEY(Код),Имя varchar(50));"
        "CREATE TABLE Staff(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),"
        "Код int CONSTRAINT FK_Staff_Отдел FOREIGN KEY (Код) REFERENCES Отдел(Код));"
        "CREATE TABLE Zeta(z int NOT NULL CONSTRAINT PK_z PRIMARY KEY(z));");
    QVERIFY(server.exec(QStringLiteral("tempdb"), script).isEmpty());
    connectTo(server, QStringLiteral("tempdb"));
    window->ui->action_5->trigger();

    QCOMPARE(entityNames(window->scene).size(), 3);
    QGraphicsItem *staff = entityByName(window->scene, QStringLiteral("Staff"));
    QGraphicsItem *zeta = entityByName(window->scene, QStringLiteral("Zeta"));
    QGraphicsItem *department = entityByName(window->scene, QStringLiteral("Отдел"));
    QVERIFY(staff && zeta && department);
    QCOMPARE(slotInt(staff, EntitySlot::KeyCount), 1);
    QCOMPARE(slotInt(zeta, EntitySlot::KeyCount), 1);
    QCOMPARE(attributeNames(department), QStringList({"Имя", "Код"}));
    QGraphicsItem *relationship =
        relationshipBetween(window->scene, QStringLiteral("Staff"), QStringLiteral("Отдел"));
    QVERIFY(relationship);
    QCOMPARE(degreeTexts(relationship), QStringList({"1:N"}));

    // The name reached the server whole, as text or as its UTF-16 bytes.
    const QByteArray utf16 =
        QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral("Отдел"));
    const QStringList sentForms{QStringLiteral("Отдел"), pythonBytesRepr(utf16)};
    bool sent = false;
    for (const QString &param : boundValues(server))
        sent = sent || sentForms.contains(param);
    QVERIFY(sent);
    if (collation.startsWith(QLatin1String("Cyrillic")))
        QCOMPARE(slotInt(department, EntitySlot::KeyCount), 1);

    // The connection still answers: a second import finds everything again.
    window->ui->action_5->trigger();
    const QList<QGraphicsItem *> entities = itemsOfKind(window->scene, Kind::Entity);
    QCOMPARE(entities.size(), 6);
    QCOMPARE(entityName(entities.at(3)), QStringLiteral("Staff"));
    QCOMPARE(slotInt(entities.at(3), EntitySlot::KeyCount), 1);
}

// The server drops the connection while the keys are read: what was built stays,
// nothing hangs, and after reconnecting the import runs whole.
void TestImport::droppedConnectionMidImport()
{
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/seeded_shop.sql")};
    StandIn server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    connectTo(server, ShopDatabase);
    // Tables and columns, the table list, then a few key look-ups get through.
    QVERIFY(server.setCloseAfter(6));
    window->ui->action_5->trigger();
    QVERIFY(window->dbImported);
    QCOMPARE(itemsOfKind(window->scene, Kind::Entity).size(), 11);
    int keys = 0;
    for (QGraphicsItem *entity : itemsOfKind(window->scene, Kind::Entity))
        keys += slotInt(entity, EntitySlot::KeyCount);
    QVERIFY(keys < 12);

    QVERIFY(server.clearFaults());
    QTest::mouseClick(window->dbButton, Qt::LeftButton);
    QCOMPARE(window->connIndicator->styleSheet(), QStringLiteral("background-color:#00ff00"));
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
    DrawDriver::drawAttribute(window, goods, {"Город", "varchar", 30, false});
    DrawDriver::drawAttribute(window, goods, {"Цена", "money", 0, false});
    QVERIFY(DrawDriver::drawRelationship(window, department, employee, QStringLiteral("1:N")));
    QVERIFY(DrawDriver::drawRelationship(window, employee, pass, QStringLiteral("1:1")));
    QVERIFY(DrawDriver::drawRelationship(window, store, goods, QStringLiteral("1:N")));
}

// Per entity, each column definition and whether the column is a key.
ColumnsByTable columnsOnSheet(const QGraphicsScene *scene)
{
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
    QCOMPARE(attributeNames(entity), catalogColumns);
    int keys = 0;
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        const QString name = slotText(attribute, AttributeSlot::Name);
        const QString marker = slotText(attribute, AttributeSlot::KeyMarker);
        keys += marker == KeyMarker::Key ? 1 : 0;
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
void TestImport::roundTrip()
{
    StandIn server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString database = QStringLiteral("Круг");
    QVERIFY(
        server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Круг")).isEmpty());
    connectTo(server, database);
    drawStaffDiagram(*window);
    const ColumnsByTable drawn = columnsOnSheet(window->scene);

    QCOMPARE(generateAndRun(*window), QStringLiteral("Таблица успешно добавлена. ").repeated(5));
    const QString firstScript = window->scriptText;
    QStringList tables = server.tables(database);
    tables.sort();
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
    QCOMPARE(createdTables(secondScript), createdTables(firstScript));
    QCOMPARE(constraintNames(secondScript), constraintNames(firstScript));
}

// Table names holding markup characters name their entities exactly, through
// the file and into the script.
void TestImport::entityNamesKeepEveryCharacter()
{
    StandIn server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QStringList tables{QStringLiteral("A<B>C"), QStringLiteral("x&amp;y"),
                             QStringLiteral("\"Цена\" <руб>")};
    for (const QString &table : tables) {
        const QString quoted = QLatin1Char('[') + table + QLatin1Char(']');
        const QString script = QStringLiteral("CREATE TABLE %1(id int NOT NULL CONSTRAINT "
                                              "[PK_%2] PRIMARY KEY(id), note varchar(20))")
                                   .arg(quoted, table);
        QVERIFY(server.exec(QStringLiteral("tempdb"), script).isEmpty());
    }
    connectTo(server, QStringLiteral("tempdb"));
    window->ui->action_5->trigger();

    QStringList expected = tables;
    expected.sort();
    QStringList names = entityNames(window->scene);
    names.sort();
    QCOMPARE(names, expected);
    for (const QString &table : tables) {
        QGraphicsItem *entity = entityByName(window->scene, table);
        QVERIFY2(entity, qPrintable(table));
        QCOMPARE(slotInt(entity, EntitySlot::KeyCount), 1);
    }

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString file = directory.filePath(QStringLiteral("imported.ermdb"));
    window->saveSchemeFileName = [file] { return file; };
    window->ui->action_SaveScheme->trigger();
    window->ui->action_6->trigger();
    window->loadSchemeFileName = [file] { return file; };
    window->ui->action_LoadScheme->trigger();
    names = entityNames(window->scene);
    names.sort();
    QCOMPARE(names, expected);

    window->ui->action_2->trigger();
    for (const QString &table : tables)
        QVERIFY2(window->scriptText.contains(QStringLiteral("TABLE ") + table) ||
                     window->scriptText.contains(QStringLiteral("TABLE [") + table),
                 qPrintable(window->scriptText));
}

QTEST_MAIN(TestImport)
#include "tst_import.moc"
