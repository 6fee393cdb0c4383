/*
 * Checks that databases survive a trip through the program: import into a diagram, generation of a
 * script, and a run of that script on an empty database. Catalogs are read over separate
 * connections and flattened to sorted text lines, so two databases are equal when their lists are.
 * The data function supplies a fixture with its expected lines and inserts; the test function
 * seeds a server from it, compares original, copy and batch run, then imports once more and
 * compares diagram text and script. A last test draws its own circular diagram instead. The server
 * lives in a session that cleanup ends after each run, so no run sees another's databases.
 */
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dbdriver.h"
#include "drawdriver.h"
#include "model/itemdata.h"
#include "quicksetup.h"
#include "schema/schemawriter.h"
#include "standinsession.h"
#include "ui_mainwindow.h"

#include <QMap>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// What the catalog of a database says about its tables, as lines that do not
// depend on object ids, column ids or the names the server gave constraints.
struct CatalogQuery
{
    // First field of each line the query yields, and the name given in its "refused:" line. The
    // expected lines of roundTrip_data begin with it, so changing a label means changing those
    // too.
    const char *label;
    const char *statement;
};

// The selected fields follow the label in this order. "column|Contacts|Fax|Phone|20|0|0|1|0|0"
// reads: table, column, type, max_length 20, precision 0, scale 0, nullable 1, identity 0,
// computed 0. The join on user_type_id makes a column show its alias type by name, while the alias
// type query joins on system_type_id to reach the base type. The left join in the description
// query keeps descriptions of whole tables, which have no column.
const CatalogQuery CatalogQueries[] = {
    {"column", "select o.name, c.name, t.name, c.max_length, c.precision, c.scale, c.is_nullable, "
               "c.is_identity, c.is_computed from sys.objects o "
               "inner join sys.columns c on c.object_id = o.object_id "
               "inner join sys.types t on t.user_type_id = c.user_type_id where o.type = 'U'"},
    {"alias type",
     "select t.name, b.name, t.max_length, t.precision, t.scale, t.is_nullable from sys.types t "
     "inner join sys.types b on b.user_type_id = t.system_type_id where t.is_user_defined = 1"},
    {"identity", "select o.name, i.name, convert(nvarchar(40), i.seed_value), "
                 "convert(nvarchar(40), i.increment_value) from sys.identity_columns i "
                 "inner join sys.objects o on o.object_id = i.object_id where o.type = 'U'"},
    {"default", "select o.name, c.name, d.definition from sys.default_constraints d "
                "inner join sys.objects o on o.object_id = d.parent_object_id "
                "inner join sys.columns c on c.object_id = d.parent_object_id "
                "and c.column_id = d.parent_column_id"},
    {"check", "select o.name, k.definition from sys.check_constraints k "
              "inner join sys.objects o on o.object_id = k.parent_object_id"},
    {"computed", "select o.name, m.name, m.definition, m.is_persisted from sys.computed_columns m "
                 "inner join sys.objects o on o.object_id = m.object_id"},
    {"description",
     "select o.name, c.name, convert(nvarchar(4000), p.value) from sys.extended_properties p "
     "inner join sys.objects o on o.object_id = p.major_id "
     "left join sys.columns c on c.object_id = p.major_id and c.column_id = p.minor_id "
     "where p.class = 1 and p.name = N'MS_Description'"},
    {"foreign key", "select p.name, r.name, pc.name, rc.name from sys.foreign_key_columns k "
                    "inner join sys.objects p on p.object_id = k.parent_object_id "
                    "inner join sys.objects r on r.object_id = k.referenced_object_id "
                    "inner join sys.columns pc on pc.object_id = k.parent_object_id "
                    "and pc.column_id = k.parent_column_id "
                    "inner join sys.columns rc on rc.object_id = k.referenced_object_id "
                    "and rc.column_id = k.referenced_column_id"},
};

// Primary keys and unique keys, each as its table and its columns in key order.
const char *const KeyColumns =
    "select o.name, i.index_id, i.is_primary_key, c.name from sys.indexes i "
    "inner join sys.objects o on o.object_id = i.object_id "
    "inner join sys.index_columns k on k.object_id = i.object_id and k.index_id = i.index_id "
    "inner join sys.columns c on c.object_id = k.object_id and c.column_id = k.column_id "
    "where o.type = 'U' and i.is_unique = 1 order by o.name, i.index_id, k.key_ordinal";

// Needs a query that has been executed and not yet stepped, as next() moves to the first row. A
// NULL becomes an empty field, not a missing one: ContactID 1, Phone 123 and a NULL Fax give
// "1|123|".
QStringList rowsOf(QSqlQuery &query, int columns)
{
    QStringList rows;
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < columns; ++i)
            fields.append(query.value(i).toString());
        rows.append(fields.join(QLatin1Char('|')));
    }
    return rows;
}

// Lines sorted; a statement the server refuses gives a line with its error.
QStringList catalogOf(const StandIn &server, const QString &database)
{
    // Named after the database, so catalogs of the original, the copy and the batch database each
    // use their own connection name.
    const QString connection = QStringLiteral("catalog_") + database;
    QStringList lines;
    {
        const QString error = server.openConnection(connection, database);
        if (!error.isEmpty())
            return {QStringLiteral("cannot connect: ") + error};
        // Query and database handle live only inside this block. Qt wants both gone before
        // removeDatabase(), otherwise it warns that the connection is still in use and the query
        // stops working.
        QSqlQuery query(QSqlDatabase::database(connection));
        for (const CatalogQuery &catalog : CatalogQueries) {
            const QString statement = QLatin1String(catalog.statement);
            // A refused statement does not end the reading: its line goes into the result and the
            // next query runs. roundTrip looks for these lines, since two catalogs that refuse the
            // same query would otherwise compare equal.
            if (!query.exec(statement)) {
                lines.append(QStringLiteral("refused: ") + catalog.label + QStringLiteral(": ") +
                             query.lastError().text());
                continue;
            }
            for (const QString &row : rowsOf(query, query.record().count()))
                lines.append(QLatin1String(catalog.label) + QLatin1Char('|') + row);
        }
        if (!query.exec(QLatin1String(KeyColumns))) {
            lines.append(QStringLiteral("refused: keys: ") + query.lastError().text());
        } else {
            // Collects the columns of each key under "kind|table#index id". The index id keeps two
            // unique keys of one table apart, as Rooms has with Building,Number and Code.
            QMap<QString, QStringList> keys;
            while (query.next()) {
                const QString kind = query.value(2).toString() == QLatin1String("1")
                                         ? QStringLiteral("primary key")
                                         : QStringLiteral("unique");
                // Rows arrive ordered by key_ordinal, so appending preserves the column order of
                // the key. That order is part of the comparison: (Building, Number) and (Number,
                // Building) give different lines.
                keys[kind + QLatin1Char('|') + query.value(0).toString() + QLatin1Char('#') +
                     query.value(1).toString()]
                    .append(query.value(3).toString());
            }
            // Drops the index id again, because it may differ between databases that are otherwise
            // alike. With id 2, "unique|Rooms#2" and its columns become
            // "unique|Rooms|Building,Number".
            for (auto it = keys.cbegin(); it != keys.cend(); ++it)
                lines.append(it.key().section(QLatin1Char('#'), 0, 0) + QLatin1Char('|') +
                             it.value().join(QLatin1Char(',')));
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // The catalog queries have no "order by", and the lists are compared element by element, so
    // only sorting makes the result independent of the order the server answers in.
    lines.sort();
    return lines;
}
// The rows a query answers on that database, fields joined by "|".
QStringList answer(const StandIn &server, const QString &database, const QString &select)
{
    // The prefix differs from that in catalogOf, so the two functions never share a connection
    // name for the same database.
    const QString connection = QStringLiteral("answer_") + database;
    QStringList rows;
    {
        const QString error = server.openConnection(connection, database);
        if (!error.isEmpty())
            return {QStringLiteral("cannot connect: ") + error};
        QSqlQuery query(QSqlDatabase::database(connection));
        // An error comes back as a single "refused:" line in place of rows, so a failed comparison
        // shows the server's message. Rows keep the server's order; the caller sorts them.
        if (query.exec(select))
            rows = rowsOf(query, query.record().count());
        else
            rows = QStringList{QStringLiteral("refused: ") + query.lastError().text()};
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}
} // namespace

// Databases written as SQL Server's tools write them: imported, scripted, run
// on a new empty database, whose catalog then says the same, and imported
// again into the same diagram.
class TestRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void circleRunsAsWritten();

private:
    // Each test starts its server through this session and cleanup() ends it; the StandIn
    // references the tests hold must not be used beyond that.
    StandInSession session;
};

// Qt Test runs this once, before the first test. A failure here skips all the tests, so a machine
// without a working client stack reports that one reason and not a failure per row.
void TestRoundTrip::initTestCase()
{
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
}

// Qt Test calls this after every test function and every data row, also when a check failed and
// left the test early.
void TestRoundTrip::cleanup()
{
    session.end();
}

// The values of a row must follow the columns in order and type, and roundTrip fetches them by
// these names. "database" must be the name the fixture itself creates; the copies are named after
// it with "_copy" and "_batch".
void TestRoundTrip::roundTrip_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("expected"); // lines the catalog must have
    // Rows written to the original and to the copy: the same refused, the same kept.
    QTest::addColumn<QStringList>("inserts");
    // How many of the inserts must fail, not which; the select then shows which rows were kept.
    QTest::addColumn<int>("refusedInserts");
    QTest::addColumn<QString>("select");
    // Must be listed in sorted order, because the answer is sorted before it is compared.
    QTest::addColumn<QStringList>("rows");

    // The customer gets CustomerID 1 and the default country; the first order gets OrderID 1000
    // and Quantity 1, which is the row expected. The order with Quantity 0 and the one for
    // customer 2, who does not exist, are the two refused.
    QTest::newRow("identity keys, defaults and checks")
        << "identity_defaults.sql"
        << "identity_defaults"
        << QStringList{"identity|Customers|CustomerID|1|1", "identity|Orders|OrderID|1000|10",
                       "default|Customers|Country|(N'Россия')",
                       "default|Customers|CreatedAt|(getdate())", "default|Orders|Quantity|((1))"}
        << QStringList{"INSERT INTO Customers(Name) VALUES (N'Анна')",
                       "INSERT INTO Orders(CustomerID) VALUES (1)",
                       "INSERT INTO Orders(CustomerID, Quantity) VALUES (1, 0)",
                       "INSERT INTO Orders(CustomerID) VALUES (2)"}
        << 2
        << "select c.CustomerID, c.Country, o.OrderID, o.Quantity from Customers c "
           "inner join Orders o on o.CustomerID = c.CustomerID"
        << QStringList{"1|Россия|1000|1"};
    // The second insert gives a value for the computed LineTotal and is refused. In the kept row
    // Label reads 7 although no insert names it. The description with an empty column field
    // belongs to the table itself.
    QTest::newRow("computed, persisted, descriptions")
        << "computed_descriptions.sql"
        << "computed_descriptions"
        << QStringList{"computed|OrderLines|LineTotal|([Quantity]*[UnitPrice])|1",
                       "description|OrderLines||Строки заказов",
                       "description|OrderLines|Quantity|Количество, шт."}
        << QStringList{"INSERT INTO OrderLines(LineID, Quantity, UnitPrice) VALUES (7, 3, 2)",
                       "INSERT INTO OrderLines(LineID, Quantity, UnitPrice, LineTotal) "
                       "VALUES (8, 1, 1, 1)"}
        << 1 << "select LineID, Quantity, Label from OrderLines" << QStringList{"7|3|7"};
    // Both columns use the alias type Phone but differ in nullability, 0 for Phone and 1 for Fax,
    // so the insert with a NULL Phone is refused while the kept contact has an empty Fax.
    QTest::newRow("alias types and heaps")
        << "alias_heaps.sql"
        << "alias_heaps"
        << QStringList{"column|Contacts|Phone|Phone|20|0|0|0|0|0",
                       "column|Contacts|Fax|Phone|20|0|0|1|0|0"}
        << QStringList{"INSERT INTO Contacts(ContactID, Phone) VALUES (1, NULL)",
                       "INSERT INTO Contacts(ContactID, Phone) VALUES (1, '123')",
                       "INSERT INTO ContactHistory(ContactID, ChangedAt) VALUES (2, '2027-01-03')",
                       "INSERT INTO CallLog(At, Phone) VALUES ('2027-01-03', '123')",
                       "INSERT INTO CallLog(At, Phone) VALUES ('2027-01-03', '123')"}
        << 2 << "select ContactID, Phone, Fax from Contacts" << QStringList{"1|123|"};
    // Room 2 repeats the pair (A, 1) and room 3 repeats the code R1, so both are refused. Room 4
    // also has number 1 but in building B, which shows that the key covers the pair and not each
    // column alone.
    QTest::newRow("unique over several columns")
        << "multi_unique.sql"
        << "multi_unique"
        << QStringList{"unique|Rooms|Building,Number", "unique|Rooms|Code",
                       "unique|Bookings|RoomID,Day,Slot"}
        << QStringList{"INSERT INTO Rooms(RoomID, Building, Number, Code) VALUES (1, N'A', 1, "
                       "'R1')",
                       "INSERT INTO Rooms(RoomID, Building, Number, Code) VALUES (2, N'A', 1, "
                       "'R2')",
                       "INSERT INTO Rooms(RoomID, Building, Number, Code) VALUES (3, N'B', 1, "
                       "'R1')",
                       "INSERT INTO Rooms(RoomID, Building, Number, Code) VALUES (4, N'B', 1, "
                       "'R4')"}
        << 2 << "select RoomID from Rooms" << QStringList{"1", "4"};
}

void TestRoundTrip::roundTrip()
{
    QFETCH(QString, fixture);
    QFETCH(QString, database);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, inserts);
    QFETCH(int, refusedInserts);
    QFETCH(QString, select);
    QFETCH(QStringList, rows);

    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA(QStringLiteral("fixtures/") + fixture)};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // Taken before any insert; every later catalog is held against this list.
    const QStringList original = catalogOf(server, database);
    const QStringList refused = original.filter(QRegularExpression("^refused: "));
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join("; ")));
    for (const QString &line : expected)
        QVERIFY2(original.contains(line), qPrintable(line + "\n" + original.join('\n')));

    const QString copy = database + QStringLiteral("_copy");
    // exec() answers with the list of errors, so an empty list means success.
    QVERIFY(server.exec("master", "CREATE DATABASE " + copy).isEmpty());
    QPointer<MainWindow> window = session.openConnectedWindow(database);
    QVERIFY(window);
    // A few statements for the whole catalog, whatever it holds.
    const int statementsBefore = server.statementCount();
    window->ui->action_5->trigger();
    QCOMPARE(server.statementCount() - statementsBefore, 8);
    const QString imported = schemaText(*window->scene);

    // The copy must be chosen before the script is generated and run, or the tables would go to
    // the database they were imported from.
    DbDriver::chooseDatabase(*window, copy);
    const QString message = DrawDriver::generateAndRun(*window);
    // One success message for each table, counted on the original: two tables give the sentence
    // twice.
    QCOMPARE(
        message,
        QStringLiteral("Таблица успешно добавлена. ").repeated(server.tables(database).size()));
    QCOMPARE(catalogOf(server, copy), original);

    // Run as written, as one batch (as SSMS runs it), on a third database.
    const QString firstScript = window->scriptText;
    const QString batch = database + QStringLiteral("_batch");
    QVERIFY(server.exec("master", "CREATE DATABASE " + batch).isEmpty());
    QCOMPARE(server.exec(batch, firstScript), QStringList());
    QCOMPARE(catalogOf(server, batch), original);

    // The copy keeps and refuses rows as the original does.
    for (const QString &database : {database, copy}) {
        int refusedHere = 0;
        for (const QString &insert : inserts)
            refusedHere += server.exec(database, insert).isEmpty() ? 0 : 1;
        QCOMPARE(refusedHere, refusedInserts);
        QStringList kept = answer(server, database, select);
        kept.sort();
        QCOMPARE(kept, rows);
    }

    // The copy was the last database chosen. After action_6 the same import action runs again, and
    // the diagram text must match that of the first import, taken from the original.
    window->ui->action_6->trigger();
    window->ui->action_5->trigger();
    QCOMPARE(schemaText(*window->scene), imported);
    // Writes the script anew from the second import; it must equal the first one character for
    // character.
    window->ui->action_2->trigger();
    QCOMPARE(window->scriptText, firstScript);
}

// Two tables that reference each other and one that references itself: the
// script, run as one batch, creates them all with every foreign key.
void TestRoundTrip::circleRunsAsWritten()
{
    // No seed files here: the tables come from a diagram drawn by the test.
    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QPointer<MainWindow> window = session.openWindow();
    QVERIFY(window);
    QGraphicsItem *a = QuickSetup::entity(*window, "Отдел");
    QuickSetup::attribute(*window, a, "id", KeyMarker::KeyInt, "int");
    QGraphicsItem *b = QuickSetup::entity(*window, "Сотрудник");
    QuickSetup::attribute(*window, b, "num", KeyMarker::KeyInt, "int");
    // The "N" side holds the foreign key, so this gives Сотрудник->Отдел and the next call
    // Отдел->Сотрудник. The third relates the entity to itself through its key "num".
    QVERIFY(QuickSetup::relate(*window, a, b, "1:N"));
    QVERIFY(QuickSetup::relate(*window, b, a, "1:N"));
    QVERIFY(QuickSetup::relateAsImported(*window, b, b, "1:N", "num"));
    window->ui->action_2->trigger();
    const QString script = window->scriptText;
    // Neither table of the circle can name the other while it is created first, so at least one
    // foreign key has to be added afterwards.
    QVERIFY2(script.contains("ALTER TABLE"), qPrintable(script));

    QVERIFY(server.exec("master", "CREATE DATABASE circle").isEmpty());
    QCOMPARE(server.exec("circle", script), QStringList());
    QStringList foreignKeys;
    // The list holds other kinds of constraint as well; only foreign keys are compared, as
    // "table->referenced table".
    for (const StandIn::ConstraintInfo &constraint : server.constraints("circle")) {
        if (constraint.type == QLatin1String("FOREIGN KEY"))
            foreignKeys.append(constraint.table + "->" + constraint.referencedTable);
    }
    foreignKeys.sort();
    QCOMPARE(foreignKeys,
             QStringList({"Отдел->Сотрудник", "Сотрудник->Отдел", "Сотрудник->Сотрудник"}));
}

QTEST_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
