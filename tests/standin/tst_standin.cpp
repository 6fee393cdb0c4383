// The stand-in must answer as SQL Server does: checked through FreeTDS's own tools
// and through QODBC with the statements the editor sends.
#include "standin.h"

#include <QJsonArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace {

const QString kConnection = QStringLiteral("standin-test");

// Statements of the import, character for character as the editor sends them.
const QString kColumnsOfTables = QStringLiteral(
    "select o.name, c.name, t.name, c.max_length from sys.objects o inner join sys.columns c "
    "on c.object_id = o.object_id inner join sys.types t on c.system_type_id = "
    "t.system_type_id where t.user_type_id = t.system_type_id and o.type = 'U' AND o.name NOT "
    "LIKE '%sysdiagrams%' order by 1, 2");
const QString kUserTables =
    QStringLiteral("select name from sys.objects WHERE type_desc='USER_TABLE'");
const QString kForeignKeyNames = QStringLiteral(
    "select o.name from sys.objects o inner join sys.foreign_keys f on f.object_id = "
    "o.object_id");
const QString kForeignKeyColumns = QStringLiteral(
    "select c.name, f.referenced_object_id, f.parent_object_id from sys.columns c inner join "
    "sys.foreign_key_columns f on c.column_id=f.parent_column_id and c.object_id = "
    "f.parent_object_id");
const QString kKeyColumnsByName = QStringLiteral(
    "select COLUMN_NAME from INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE where TABLE_NAME = "
    ":id2 AND CONSTRAINT_NAME LIKE 'PK%'");
const QString kNameById = QStringLiteral("select name from sys.objects WHERE object_id=:id");
const QString kKeyColumnsById = QStringLiteral(
    "select COLUMN_NAME from INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE where TABLE_NAME = "
    "(select name from sys.objects o where o.object_id = :id2 AND CONSTRAINT_NAME LIKE 'PK%')");
const QString kUserTableById =
    QStringLiteral("select name from sys.objects WHERE type_desc='USER_TABLE' and object_id=:id3");

// A deployed script as the editor generates it: both constraint forms, a composite
// key, every character type, Cyrillic names and a table the import leaves out.
const QStringList kScript{
    QStringLiteral("CREATE TABLE Dept(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),"
                   "title varchar(50));"),
    QStringLiteral("CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_num PRIMARY KEY(num),"
                   "memo varchar(max),id_FK int CONSTRAINT FK_Emp_Dept FOREIGN KEY (id_FK) "
                   "REFERENCES Dept(id));"),
    QStringLiteral("CREATE TABLE Badge(num int NOT NULL CONSTRAINT PK_badge PRIMARY KEY(num), "
                   "CONSTRAINT FK_Badge_Emp FOREIGN KEY (num) REFERENCES Emp(num));"),
    QStringLiteral("CREATE TABLE Отдел(код int,название nvarchar(40),шифр char(3), "
                   "PRIMARY KEY(код,шифр));"),
    QStringLiteral("CREATE TABLE sysdiagrams(name nvarchar(128), PRIMARY KEY(name));"),
};

QList<QStringList> readAll(QSqlQuery &query)
{
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i).toString();
        rows << row;
    }
    return rows;
}

QString runTool(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return QStringLiteral("cannot start ") + program;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAll());
}

} // namespace

class TestStandIn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void independentClient_data();
    void independentClient();
    void login_data();
    void login();
    void databasesInCreationOrder();
    void importStatements_data();
    void importStatements();
    void serverErrors_data();
    void serverErrors();
    void cyrillicParameter_data();
    void cyrillicParameter();
    void unreadRowsThenNextStatement();
    void faults_data();
    void faults();
    void refusals_data();
    void refusals();
    void refusalsThroughTools_data();
    void refusalsThroughTools();
    void accepted_data();
    void accepted();
    void schemaCreation_data();
    void schemaCreation();
    void samplesLoad();
    void sampleCatalogs_data();
    void sampleCatalogs();
    void sampleColumnsBySchema();
    void scriptBatches();
    void utf16Parameter_data();
    void utf16Parameter();
    void collationOrder_data();
    void collationOrder();
    void tableCatalog_data();
    void tableCatalog();
    void tableRefusals_data();
    void tableRefusals();
    void forcedEncryption();
    void tableRows_data();
    void tableRows();
    void boundRows();
    void rolledBack();
    void rowRefusals_data();
    void rowRefusals();

private:
    QSqlDatabase connect(const QString &database);
    QSqlDatabase openDatabase(const QString &database, const QString &setup = QString());
    void statementsThenCheck(const QString &database);
    void prepareRefusals();
    StandIn &samples();
    std::unique_ptr<StandIn> m_server;
    std::unique_ptr<StandIn> m_samples;
    QStringList m_sampleErrors;
};

void TestStandIn::initTestCase()
{
    QString error;
    QVERIFY2(StandIn::prepareClientStack(&error), qPrintable(error));
    StandIn::Options options;
    options.users << QStringLiteral("veltrin");
    options.passwords << QStringLiteral("Пароль;}1");
    m_server = std::make_unique<StandIn>(options);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
}

void TestStandIn::cleanup()
{
    QSqlDatabase::removeDatabase(kConnection);
}

void TestStandIn::cleanupTestCase()
{
    m_samples.reset();
    m_server.reset();
}

// A database of the shared stand-in, made on first use, and a connection to it.
QSqlDatabase TestStandIn::openDatabase(const QString &database, const QString &setup)
{
    if (!m_server->databases().contains(database)) {
        QStringList errors = m_server->exec("master", "CREATE DATABASE " + database);
        if (!setup.isEmpty())
            errors += m_server->exec(database, setup);
        if (!errors.isEmpty())
            qWarning("%s", qPrintable(errors.join('\n')));
    }
    return connect(database);
}

QSqlDatabase TestStandIn::connect(const QString &database)
{
    const QString error = m_server->openConnection(kConnection, database);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return QSqlDatabase::database(kConnection, false);
}

void TestStandIn::independentClient_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");

    const QString port = QString::number(m_server->port());
    QTest::newRow("tsql") << "tsql" << QStringList{"-H", "127.0.0.1",
                                                   "-p", port,
                                                   "-U", StandIn::defaultUser(),
                                                   "-P", StandIn::defaultPassword(),
                                                   "-D", "tempdb"}
                          << QByteArray("SELECT name FROM sys.databases\ngo\nexit\n");
    // isql finds the driver by the name "SQL Server" through the test's odbcinst.ini.
    QTest::newRow("isql") << "isql"
                          << QStringList{"-v", "-b", "-k",
                                         m_server->connectionString("tempdb") +
                                             "UID=" + StandIn::defaultUser() +
                                             ";PWD=" + StandIn::defaultPassword() + ";"}
                          << QByteArray("SELECT name FROM sys.databases\n");
}

void TestStandIn::independentClient()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);

    const QString output = runTool(program, arguments, input);
    QStringList names;
    const QRegularExpression name("^[|\\s]*(master|tempdb|model|msdb)[|\\s]*$");
    for (const QString &line : output.split('\n')) {
        const QRegularExpressionMatch match = name.match(line);
        if (match.hasMatch())
            names << match.captured(1);
    }
    QVERIFY2(names == (QStringList{"master", "tempdb", "model", "msdb"}), qPrintable(output));
}

void TestStandIn::login_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("serverText"); // empty: the login succeeds

    QTest::newRow("tempdb") << "tempdb"
                            << "sa" << StandIn::defaultPassword() << "";
    QTest::newRow("user names ignore case") << "master"
                                            << "SA" << StandIn::defaultPassword() << "";
    QTest::newRow("wrong password") << "tempdb"
                                    << "sa"
                                    << "wrong"
                                    << "Login failed for user 'sa'.";
    QTest::newRow("passwords keep case")
        << "tempdb"
        << "sa" << StandIn::defaultPassword().toUpper() << "Login failed for user 'sa'.";
    QTest::newRow("unknown user") << "tempdb"
                                  << "nobody"
                                  << "x"
                                  << "Login failed for user 'nobody'.";
    QTest::newRow("unknown database")
        << "nowhere"
        << "sa" << StandIn::defaultPassword()
        << "Cannot open database \"nowhere\" requested by the login. The login failed.";
}

void TestStandIn::login()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, serverText);

    const QString error = m_server->openConnection(kConnection, database, user, password);
    if (serverText.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QSqlQuery query(QSqlDatabase::database(kConnection));
        QVERIFY(query.exec("SELECT DB_NAME()"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), database);
    } else {
        QVERIFY2(error.contains(serverText), qPrintable(error));
        QVERIFY(!error.contains(password));
    }
}

void TestStandIn::databasesInCreationOrder()
{
    QVERIFY(m_server->exec("master", "CREATE DATABASE zeta").isEmpty());
    QVERIFY(m_server->exec("master", "CREATE DATABASE [alpha]").isEmpty());
    QSqlDatabase db = connect("tempdb");
    QSqlQuery query(db);
    QVERIFY(query.exec("SELECT name FROM sys.databases"));
    QList<QStringList> names = readAll(query);
    QCOMPARE(names, (QList<QStringList>{
                        {"master"}, {"tempdb"}, {"model"}, {"msdb"}, {"zeta"}, {"alpha"}}));
    QVERIFY(query.exec("USE alpha"));
    QVERIFY(query.exec("SELECT DB_NAME()"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QString("alpha"));
}

void TestStandIn::importStatements_data()
{
    QTest::addColumn<bool>("forwardOnly");
    QTest::newRow("server cursors") << false;
    QTest::newRow("forward-only") << true;
}

void TestStandIn::importStatements()
{
    QFETCH(bool, forwardOnly);
    const QString dbName = forwardOnly ? "import_fo" : "import_cursor";
    QVERIFY(m_server->exec("master", "CREATE DATABASE " + dbName).isEmpty());
    QSqlDatabase db = connect(dbName);
    QVERIFY(db.isOpen());

    QSqlQuery ddl(db);
    ddl.setForwardOnly(forwardOnly);
    for (const QString &statement : kScript)
        QVERIFY2(ddl.exec(statement), qPrintable(statement + ddl.lastError().text()));

    QSqlQuery q1(db);
    q1.setForwardOnly(forwardOnly);
    QVERIFY(q1.exec(kColumnsOfTables));
    QCOMPARE(readAll(q1), (QList<QStringList>{{"Badge", "num", "int", "4"},
                                              {"Dept", "id", "int", "4"},
                                              {"Dept", "title", "varchar", "50"},
                                              {"Emp", "id_FK", "int", "4"},
                                              {"Emp", "memo", "varchar", "-1"},
                                              {"Emp", "num", "int", "4"},
                                              {"Отдел", "код", "int", "4"},
                                              {"Отдел", "название", "nvarchar", "80"},
                                              {"Отдел", "шифр", "char", "3"}}));

    QVERIFY(q1.exec(kUserTables));
    QCOMPARE(readAll(q1),
             (QList<QStringList>{{"Dept"}, {"Emp"}, {"Badge"}, {"Отдел"}, {"sysdiagrams"}}));

    // Primary keys by table name: named, unnamed and composite.
    QSqlQuery q2(db);
    q2.setForwardOnly(forwardOnly);
    const QList<QPair<QString, QStringList>> keys{
        {"Dept", {"id"}}, {"emp", {"num"}}, {"Отдел", {"код", "шифр"}}};
    for (const auto &key : keys) {
        QVERIFY(q2.prepare(kKeyColumnsByName));
        q2.bindValue(":id2", key.first);
        QVERIFY2(q2.exec(), qPrintable(q2.lastError().text()));
        QStringList columns;
        while (q2.next())
            columns << q2.value(0).toString();
        QCOMPARE(columns, key.second);
    }

    QVERIFY(q1.exec(kForeignKeyNames));
    QCOMPARE(readAll(q1), (QList<QStringList>{{"FK_Emp_Dept"}, {"FK_Badge_Emp"}}));

    // Foreign-key columns, then the names behind the ids bound as text.
    // Without server cursors a result left open blocks the next statement on the
    // connection ("Invalid cursor state"), so every result is read whole.
    QVERIFY(q1.exec(kForeignKeyColumns));
    QSqlQuery q3(db), q4(db);
    q3.setForwardOnly(forwardOnly);
    q4.setForwardOnly(forwardOnly);
    QStringList seen;
    for (const QStringList &row : readAll(q1)) {
        QVERIFY(q2.prepare(kNameById));
        q2.bindValue(":id", row.at(1));
        QVERIFY(q2.exec());
        const QString referenced = readAll(q2).value(0).value(0);
        QVERIFY(q4.prepare(kUserTableById));
        q4.bindValue(":id3", row.at(2));
        QVERIFY(q4.exec());
        const QString referencing = readAll(q4).value(0).value(0);
        QVERIFY(q3.prepare(kKeyColumnsById));
        q3.bindValue(":id2", row.at(2));
        QVERIFY(q3.exec());
        QStringList pk;
        for (const QStringList &key : readAll(q3))
            pk << key.value(0);
        seen << QStringLiteral("%1.%2->%3 pk %4")
                    .arg(referencing, row.at(0), referenced, pk.join(','));
    }
    QCOMPARE(seen, (QStringList{"Emp.id_FK->Dept pk num", "Badge.num->Emp pk num"}));

    // Unnamed keys get SQL Server's generated names.
    const QVector<StandIn::ConstraintInfo> constraints = m_server->constraints(dbName, "Отдел");
    QCOMPARE(constraints.size(), 1);
    QVERIFY2(QRegularExpression("^PK__Отдел__[0-9A-F]{16}$").match(constraints[0].name).hasMatch(),
             qPrintable(constraints[0].name));
    QCOMPARE(constraints[0].columns, (QStringList{"код", "шифр"}));

    // Deletions the editor queues after an import.
    QVERIFY(ddl.exec("ALTER TABLE [Dept] DROP COLUMN [title];"));
    QVERIFY(ddl.exec("DROP TABLE [Badge];"));
    QCOMPARE(m_server->tables(dbName), (QStringList{"Dept", "Emp", "Отдел", "sysdiagrams"}));
    QCOMPARE(m_server->columns(dbName, "dept").size(), 1);
}

void TestStandIn::serverErrors_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("number"); // of the last message: 1750 follows key errors
    QTest::addColumn<QString>("message");

    QTest::newRow("constraint name taken") << "CREATE TABLE B(id int NOT NULL CONSTRAINT PK_id "
                                              "PRIMARY KEY(id))"
                                           << "1750"
                                           << "There is already an object named 'PK_id' in the "
                                              "database.";
    QTest::newRow("table name taken") << "CREATE TABLE a(x int)"
                                      << "2714"
                                      << "There is already an object named 'a' in the database.";
    QTest::newRow("missing referenced table")
        << "CREATE TABLE C(n int, CONSTRAINT FK_C_Nope FOREIGN KEY (n) REFERENCES Nope(id))"
        << "1750"
        << "Foreign key 'FK_C_Nope' references invalid table 'Nope'.";
    QTest::newRow("missing referencing column")
        << "CREATE TABLE C(n int, CONSTRAINT FK_C_A FOREIGN KEY (id) REFERENCES A(id))"
        << "1750"
        << "Foreign key 'FK_C_A' references invalid column 'id' in referencing table 'C'.";
    QTest::newRow("no matching key")
        << "CREATE TABLE C(n int, CONSTRAINT FK_C_A FOREIGN KEY (n) REFERENCES A(v))"
        << "1750"
        << "There are no primary or candidate keys in the referenced table 'A' that "
           "match the referencing column list in the foreign key 'FK_C_A'.";
    QTest::newRow("type mismatch")
        << "CREATE TABLE C(n char(3) CONSTRAINT FK_C_A FOREIGN KEY (n) REFERENCES A(id))"
        << "1750"
        << "Column 'A.id' is not the same data type as referencing column 'C.n' in "
           "foreign key 'FK_C_A'.";
    QTest::newRow("duplicate column") << "CREATE TABLE C(n int, N int)"
                                      << "2705"
                                      << "Column names in each table must be unique. Column "
                                         "name 'N' in table 'C' is specified more than once.";
    QTest::newRow("drop referenced table") << "DROP TABLE [A];"
                                           << "3726"
                                           << "Could not drop object 'A' because it is "
                                              "referenced by a FOREIGN KEY constraint.";
    QTest::newRow("drop missing table") << "DROP TABLE [Nope];"
                                        << "3701"
                                        << "Cannot drop the table 'Nope', because it does not "
                                           "exist or you do not have permission.";
    QTest::newRow("drop key column") << "ALTER TABLE [A] DROP COLUMN [id];"
                                     << "4922"
                                     << "The object 'PK_id' is dependent on column 'id'.";
    QTest::newRow("empty key list")
        << "CREATE TABLE C(n int, CONSTRAINT FK_C_A FOREIGN KEY () REFERENCES A(id))"
        << "102"
        << "Incorrect syntax near ')'.";
    QTest::newRow("unknown view") << "select name from sys.nothing"
                                  << "208"
                                  << "Invalid object name 'sys.nothing'.";
}

void TestStandIn::serverErrors()
{
    QFETCH(QString, statement);
    QFETCH(QString, number);
    QFETCH(QString, message);

    if (m_server->tables("tempdb").isEmpty()) {
        QCOMPARE(m_server->exec("tempdb",
                                "CREATE TABLE A(id int NOT NULL CONSTRAINT PK_id PRIMARY KEY(id),"
                                "v int);CREATE TABLE B2(id int, CONSTRAINT FK_B2_A FOREIGN KEY "
                                "(id) REFERENCES A(id));"),
                 QStringList());
    }
    QSqlDatabase db = connect("tempdb");
    QSqlQuery query(db);
    QVERIFY(!query.exec(statement));
    QVERIFY2(query.lastError().databaseText().contains(message),
             qPrintable(query.lastError().databaseText()));
    QVERIFY2(query.lastError().nativeErrorCode().contains(number),
             qPrintable(query.lastError().nativeErrorCode()));
    // The connection stays usable after a failed statement.
    QVERIFY(query.exec("SELECT name FROM sys.databases"));
    QVERIFY(query.next());
}

void TestStandIn::cyrillicParameter_data()
{
    QTest::addColumn<QString>("collation");
    QTest::addColumn<QString>("table");
    QTest::newRow("Cyrillic_General_CI_AS") << "Cyrillic_General_CI_AS"
                                            << "Сотрудник";
    QTest::newRow("SQL_Latin1_General_CP1_CI_AS") << "SQL_Latin1_General_CP1_CI_AS"
                                                  << "Employé";
}

void TestStandIn::cyrillicParameter()
{
    QFETCH(QString, collation);
    QFETCH(QString, table);

    StandIn::Options options;
    options.collation = collation;
    StandIn server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QVERIFY(server.exec("tempdb", "CREATE TABLE " + table + "(id int PRIMARY KEY)").isEmpty());
    QVERIFY(server.openConnection(kConnection, "tempdb").isEmpty());
    QSqlQuery query(QSqlDatabase::database(kConnection));
    QVERIFY(query.prepare(kKeyColumnsByName));
    query.bindValue(":id2", table.toLower()); // names compare case-insensitively
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QString("id"));
    QVERIFY(query.exec(kUserTables));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), table);
}

void TestStandIn::unreadRowsThenNextStatement()
{
    // Re-executing a forward-only query with rows left unread cancels the rest.
    QSqlDatabase db = connect("master");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QVERIFY(query.exec("select name from sys.types"));
    QVERIFY(query.next());
    QVERIFY(query.exec("SELECT name FROM sys.databases"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QString("master"));
}

void TestStandIn::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("duringLogin");
    QTest::newRow("connection dropped") << "close" << false;
    QTest::newRow("connection dropped at login") << "close" << true;
    QTest::newRow("server stalls, connection dies") << "stall" << false;
    QTest::newRow("server stalls at login") << "stall" << true;
    QTest::newRow("logins refused") << "refuse" << true;
}

void TestStandIn::faults()
{
    QFETCH(QString, fault);
    QFETCH(bool, duringLogin);

    QSqlDatabase db = connect("tempdb");
    QVERIFY(db.isOpen());
    if (duringLogin)
        db.close();
    if (fault == "close")
        QVERIFY(m_server->setCloseAfter(0));
    else if (fault == "stall")
        QVERIFY(m_server->setStallAfter(0, 0.5));
    else
        QVERIFY(m_server->setRefuseLogins(true));

    if (duringLogin) {
        QVERIFY(!db.open());
    } else {
        QSqlQuery query(db);
        QVERIFY(!query.exec("SELECT name FROM sys.databases"));
    }
    QVERIFY(m_server->clearFaults());
    db.close();
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery query(db);
    QVERIFY(query.exec("SELECT name FROM sys.databases"));
    QVERIFY(query.next());
}

namespace {

using Rows = QList<QStringList>;

// A refusal of SQL Server: the statement, the number of its first message and its text.
struct Refusal
{
    const char *tag;
    QString statement;
    QString number;
    QString message;
};

QString longName(int length)
{
    return QString(length, QLatin1Char('n'));
}

const QString kRefusalDatabase = QStringLiteral("refusals");

// Keys of a fixed length, precision and type that the refused foreign keys point at.
const QString kRefusalTables = QStringLiteral(
    "CREATE TABLE Region(code char(2) NOT NULL CONSTRAINT PK_Region PRIMARY KEY);"
    "CREATE TABLE Unit(name nvarchar(20) NOT NULL CONSTRAINT PK_Unit PRIMARY KEY);"
    "CREATE TABLE Rate(amount decimal(9,2) NOT NULL CONSTRAINT PK_Rate PRIMARY KEY);");

const QString kLengthMessage = QStringLiteral(
    "Column '%1' is not the same length or scale as referencing column '%2' in foreign key "
    "'%3'. Columns participating in a foreign key relationship must be defined with the same "
    "length and scale.");

QVector<Refusal> refusalCases()
{
    return {
        {"table named by a reserved word", "CREATE TABLE Order(id int)", "156",
         "Incorrect syntax near the keyword 'Order'."},
        {"column named Key", "CREATE TABLE Lock(Key int)", "156",
         "Incorrect syntax near the keyword 'Key'."},
        {"column named Percent", "CREATE TABLE Share(id int, Percent int)", "156",
         "Incorrect syntax near the keyword 'Percent'."},
        {"schema named by a reserved word", "CREATE TABLE User.Account(id int)", "156",
         "Incorrect syntax near the keyword 'User'."},
        {"char(5) referencing char(2)",
         "CREATE TABLE Office(region char(5) CONSTRAINT FK_Office_Region FOREIGN KEY "
         "REFERENCES Region(code))",
         "1753", kLengthMessage.arg("Region.code", "Office.region", "FK_Office_Region")},
        {"nvarchar(10) referencing nvarchar(20)",
         "CREATE TABLE Stock(unit nvarchar(10), CONSTRAINT FK_Stock_Unit FOREIGN KEY (unit) "
         "REFERENCES Unit(name))",
         "1753", kLengthMessage.arg("Unit.name", "Stock.unit", "FK_Stock_Unit")},
        {"decimal(8,2) referencing decimal(9,2)",
         "CREATE TABLE Fee(amount decimal(8,2) CONSTRAINT FK_Fee_Rate REFERENCES Rate(amount))",
         "1753", kLengthMessage.arg("Rate.amount", "Fee.amount", "FK_Fee_Rate")},
        {"table name of 129 characters", "CREATE TABLE " + longName(129) + "(id int)", "103",
         "The identifier that starts with '" + longName(128) +
             "' is too long. Maximum length is 128."},
        {"bracketed column name of 129 characters",
         "CREATE TABLE Wide([" + longName(129) + "] int)", "103",
         "The identifier that starts with '" + longName(128) +
             "' is too long. Maximum length is 128."},
        {"unknown schema", "CREATE TABLE Kadry.Otdel(id int)", "2760",
         "The specified schema name \"Kadry\" either does not exist or you do not have "
         "permission to use it."},
        {"reference into an unknown schema",
         "CREATE TABLE Staff(region char(2) CONSTRAINT FK_Staff_Region REFERENCES "
         "Kadry.Region(code))",
         "1767", "Foreign key 'FK_Staff_Region' references invalid table 'Kadry.Region'."},
        {"view after another statement of its batch",
         "SET NOCOUNT ON CREATE VIEW Regions AS SELECT code FROM Region", "111",
         "'CREATE VIEW' must be the first statement in a query batch."},
        {"schema that exists", "CREATE SCHEMA dbo", "2714",
         "There is already an object named 'dbo' in the database."},
    };
}

QString toolOutput(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return QStringLiteral("cannot start ") + program;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAll());
}

// Rows as text, NULL shown as such (QODBC gives a null int as 0).
Rows rowsOf(QSqlQuery &query)
{
    Rows rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
        rows << row;
    }
    return rows;
}

// Rows as text for a failure message: QCOMPARE cannot print them.
QString shown(const Rows &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines << '{' + row.join(" | ") + '}';
    return lines.join(' ');
}

} // namespace

void TestStandIn::prepareRefusals()
{
    if (m_server->databases().contains(kRefusalDatabase))
        return;
    QCOMPARE(m_server->exec("master", "CREATE DATABASE " + kRefusalDatabase), QStringList());
    QCOMPARE(m_server->exec(kRefusalDatabase, kRefusalTables), QStringList());
}

void TestStandIn::refusals_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    for (const Refusal &r : refusalCases())
        QTest::newRow(r.tag) << r.statement << r.number << r.message;
}

void TestStandIn::refusals()
{
    QFETCH(QString, statement);
    QFETCH(QString, number);
    QFETCH(QString, message);

    prepareRefusals();
    const QStringList tablesBefore = m_server->tables(kRefusalDatabase);
    QSqlDatabase db = connect(kRefusalDatabase);
    QSqlQuery query(db);
    QVERIFY(!query.exec(statement));
    QVERIFY2(query.lastError().databaseText().contains(message),
             qPrintable(query.lastError().databaseText()));
    // Key errors are followed by 1750; the number of the first message is in the text
    // only through the independent clients.
    QVERIFY2(query.lastError().nativeErrorCode() == number ||
                 query.lastError().nativeErrorCode() == "1750",
             qPrintable(query.lastError().nativeErrorCode()));
    QCOMPARE(m_server->tables(kRefusalDatabase), tablesBefore);
}

void TestStandIn::refusalsThroughTools_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    for (const Refusal &r : refusalCases()) {
        for (const char *program : {"tsql", "isql"}) {
            QTest::addRow("%s: %s", program, r.tag)
                << program << r.statement << r.number << r.message;
        }
    }
}

void TestStandIn::refusalsThroughTools()
{
    QFETCH(QString, program);
    QFETCH(QString, statement);
    QFETCH(QString, number);
    QFETCH(QString, message);

    prepareRefusals();
    QString output;
    if (program == "tsql") {
        output = toolOutput(program,
                            {"-H", "127.0.0.1", "-p", QString::number(m_server->port()), "-U",
                             StandIn::defaultUser(), "-P", StandIn::defaultPassword(), "-D",
                             kRefusalDatabase},
                            (statement + "\ngo\nexit\n").toUtf8());
        // tsql shows the server's number with each message.
        QVERIFY2(output.contains("Msg " + number + " "), qPrintable(output));
    } else {
        output = toolOutput(program,
                            {"-v", "-b", "-k",
                             m_server->connectionString(kRefusalDatabase) +
                                 "UID=" + StandIn::defaultUser() +
                                 ";PWD=" + StandIn::defaultPassword() + ";"},
                            (statement + "\n").toUtf8());
        QVERIFY2(output.contains("[SQL Server]" + message), qPrintable(output));
    }
    QVERIFY2(output.contains(message), qPrintable(output));
}

void TestStandIn::accepted_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("check");
    QTest::addColumn<Rows>("expected");

    QTest::newRow("reserved words in brackets")
        << QStringList{"CREATE TABLE [Order]([Key] int, [Percent] int, [Order Details] "
                       "nvarchar(10))"}
        << "select name from sys.columns where object_id = OBJECT_ID(N'[Order]') order by "
           "column_id"
        << Rows{{"Key"}, {"Percent"}, {"Order Details"}};
    QTest::newRow("doubled closing bracket")
        << QStringList{"CREATE TABLE [a]]b]([x]]y] int)"}
        << "select name from sys.columns where object_id = OBJECT_ID(N'[a]]b]')" << Rows{{"x]y"}};
    QTest::newRow("name of 128 characters")
        << QStringList{"CREATE TABLE " + longName(128) + "(id int)"}
        << "select len(name) from sys.tables where name like 'nnnn%'" << Rows{{"128"}};
    QTest::newRow("identity, computed column, trailing comma")
        << QStringList{"CREATE TABLE Ledger(id int IDENTITY(1,1) NOT FOR REPLICATION NOT "
                       "NULL, qty int, price money, total AS (CONVERT([money],[qty]*[price])) "
                       "PERSISTED, )"}
        << "select c.name, t.name, c.is_identity, c.is_computed, c.is_nullable from "
           "sys.columns c join sys.types t on t.user_type_id = c.system_type_id where "
           "c.object_id = OBJECT_ID(N'dbo.Ledger') order by c.column_id"
        << Rows{{"id", "int", "1", "0", "0"},
                {"qty", "int", "0", "0", "1"},
                {"price", "money", "0", "0", "1"},
                {"total", "money", "0", "1", "1"}};
    QTest::newRow("keys, defaults and checks as SSMS writes them")
        << QStringList{"CREATE TABLE [dbo].[Stock]([id] [int] NOT NULL, [qty] [int] NOT NULL "
                       "CONSTRAINT [DF_Stock_qty] DEFAULT ((0)), CONSTRAINT [PK_Stock] PRIMARY "
                       "KEY CLUSTERED ([id] ASC) WITH (PAD_INDEX = OFF, IGNORE_DUP_KEY = OFF) "
                       "ON [PRIMARY]) ON [PRIMARY]",
                       "ALTER TABLE [dbo].[Stock]  WITH NOCHECK ADD  CONSTRAINT [CK_Stock_qty] "
                       "CHECK  (([qty]>=(0)))",
                       "ALTER TABLE [dbo].[Stock] CHECK CONSTRAINT [CK_Stock_qty]"}
        << "select o.name, o.type_desc from sys.objects o where o.parent_object_id = "
           "OBJECT_ID(N'Stock') order by o.name"
        << Rows{{"CK_Stock_qty", "CHECK_CONSTRAINT"},
                {"DF_Stock_qty", "DEFAULT_CONSTRAINT"},
                {"PK_Stock", "PRIMARY_KEY_CONSTRAINT"}};
    QTest::newRow("cascading foreign key")
        << QStringList{"CREATE TABLE Parcel(id int PRIMARY KEY)",
                       "CREATE TABLE Item(parcel int CONSTRAINT FK_Item_Parcel REFERENCES "
                       "Parcel(id) ON DELETE CASCADE ON UPDATE NO ACTION)"}
        << "select name, delete_referential_action_desc, update_referential_action_desc from "
           "sys.foreign_keys where parent_object_id = OBJECT_ID(N'Item')"
        << Rows{{"FK_Item_Parcel", "CASCADE", "NO_ACTION"}};
    QTest::newRow("unnamed keys named by the server")
        << QStringList{"CREATE TABLE Shelf(id int PRIMARY KEY, code char(4) UNIQUE, bin int "
                       "REFERENCES Shelf(id), CHECK (bin <> id))"}
        << "select o.type from sys.objects o where o.parent_object_id = OBJECT_ID(N'Shelf') "
           "and o.name like '__[_][_]Shelf[_][_]%' order by o.type"
        << Rows{{"C "}, {"F "}, {"PK"}, {"UQ"}};
    QTest::newRow("index of its own on a heap")
        << QStringList{"CREATE TABLE Bin(id int NOT NULL, code nvarchar(10) NOT NULL)",
                       "CREATE UNIQUE NONCLUSTERED INDEX IX_Bin_code ON dbo.Bin(code DESC)"}
        << "select i.name, i.index_id, i.type_desc, i.is_unique, ic.key_ordinal, "
           "ic.is_descending_key, c.name from sys.indexes i left join sys.index_columns ic on "
           "ic.object_id = i.object_id and ic.index_id = i.index_id left join sys.columns c on "
           "c.object_id = ic.object_id and c.column_id = ic.column_id where i.object_id = "
           "OBJECT_ID(N'Bin') order by i.index_id"
        << Rows{{"NULL", "0", "HEAP", "0", "NULL", "NULL", "NULL"},
                {"IX_Bin_code", "2", "NONCLUSTERED", "1", "1", "1", "code"}};
    QTest::newRow("modules kept, their bodies not run")
        << QStringList{"CREATE TABLE Crate(id int)",
                       "CREATE VIEW vCrates AS SELECT id FROM Nowhere",
                       "CREATE PROCEDURE pCrates AS SELECT 1",
                       "CREATE FUNCTION dbo.fCrates() RETURNS int AS BEGIN RETURN 1 END",
                       "CREATE TRIGGER tCrates ON Crate AFTER INSERT AS SELECT 1"}
        << "select o.name, o.type from sys.objects o where o.name like '_Crates' order by 1"
        << Rows{{"fCrates", "FN"}, {"pCrates", "P "}, {"tCrates", "TR"}, {"vCrates", "V "}};
    QTest::newRow("alias types")
        << QStringList{"CREATE TYPE dbo.Code FROM char(6) NOT NULL",
                       "EXEC sp_addtype N'Phone', N'varchar(20)', N'NULL'"}
        << "select t.name, b.name, t.max_length, t.is_nullable from sys.types t join sys.types "
           "b on b.user_type_id = t.system_type_id where t.is_user_defined = 1 order by 1"
        << Rows{{"Code", "char", "6", "0"}, {"Phone", "varchar", "20", "1"}};
    const QString guarded =
        "IF OBJECT_ID(N'dbo.Guarded', N'U') IS NULL CREATE TABLE dbo.Guarded(id int)";
    QTest::newRow("guard against a second creation")
        << QStringList{guarded, guarded} << "select count(*) from sys.tables where name = 'Guarded'"
        << Rows{{"1"}};
}

void TestStandIn::accepted()
{
    statementsThenCheck("accepted");
}

void TestStandIn::schemaCreation_data()
{
    QTest::addColumn<QString>("creation");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("sp_executesql as SSMS writes it")
        << "IF NOT EXISTS (SELECT * FROM sys.schemas WHERE name = N'Kadry') EXEC "
           "sys.sp_executesql N'CREATE SCHEMA [Kadry]'"
        << "Kadry"
        << "[Kadry]";
    QTest::newRow("quote and bracket doubled")
        << "IF NOT EXISTS (SELECT * FROM sys.schemas WHERE name = N'It''s]') EXEC "
           "sys.sp_executesql N'CREATE SCHEMA [It''s]]]'"
        << "It's]"
        << "[It's]]]";
    QTest::newRow("EXEC of a string")
        << "IF SCHEMA_ID(N'Sklad') IS NULL EXEC(N'CREATE SCHEMA Sklad')"
        << "Sklad"
        << "Sklad";
    QTest::newRow("Cyrillic schema")
        << "IF SCHEMA_ID(N'Кадры') IS NULL EXEC(N'CREATE SCHEMA [Кадры]')"
        << "Кадры"
        << "[Кадры]";
}

void TestStandIn::schemaCreation()
{
    QFETCH(QString, creation);
    QFETCH(QString, schema);
    QFETCH(QString, quoted);

    if (!m_server->databases().contains("schemas"))
        QCOMPARE(m_server->exec("master", "CREATE DATABASE schemas"), QStringList());
    QSqlDatabase db = connect("schemas");
    QSqlQuery query(db);
    // The guard makes the statement safe to run again.
    QVERIFY2(query.exec(creation), qPrintable(query.lastError().text()));
    QVERIFY2(query.exec(creation), qPrintable(query.lastError().text()));
    QVERIFY2(query.exec("CREATE TABLE " + quoted + ".Otdel(id int PRIMARY KEY)"),
             qPrintable(query.lastError().text()));

    QVERIFY(m_server->tables("schemas").contains(schema + ".Otdel"));
    QVERIFY(!m_server->tables("schemas").contains("Otdel"));
    QVERIFY(query.prepare("select s.schema_id, t.name from sys.schemas s join sys.tables t on "
                          "t.schema_id = s.schema_id where s.name = ?"));
    query.addBindValue(schema);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    const Rows rows = rowsOf(query);
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows[0][0].toInt() > 4, qPrintable(rows[0][0])); // 1 to 4 are SQL Server's own
    QCOMPARE(rows[0][1], QString("Otdel"));
}

StandIn &TestStandIn::samples()
{
    if (!m_samples) {
        m_samples = std::make_unique<StandIn>();
        for (const char *name : {"northwind_like", "pubs_like", "two_schemas"}) {
            QFile file(QFINDTESTDATA(QString("../fixtures/%1.sql").arg(name)));
            if (!file.open(QIODevice::ReadOnly))
                qFatal("fixture %s missing", name);
            for (const QString &error :
                 m_samples->exec("master", QString::fromUtf8(file.readAll())))
                m_sampleErrors << QString(name) + ": " + error;
        }
    }
    return *m_samples;
}

void TestStandIn::samplesLoad()
{
    // The sample scripts, as SSMS and Microsoft's samples write them, run without an error.
    QVERIFY(samples().isRunning());
    QVERIFY2(m_sampleErrors.isEmpty(), qPrintable(m_sampleErrors.join('\n')));
    QCOMPARE(samples().tables("pubs_like").size(), 8);
}

void TestStandIn::sampleCatalogs_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<Rows>("expected");

    QTest::newRow("tables of two schemas")
        << "two_schemas"
        << "select s.name, t.name from sys.tables t join sys.schemas s on s.schema_id = "
           "t.schema_id order by 1, 2"
        << Rows{{"dbo", "ErrorLog"},
                {"dbo", "ProductNote"},
                {"SalesLT", "Customer"},
                {"SalesLT", "Product"},
                {"SalesLT", "ProductCategory"},
                {"SalesLT", "SalesOrderDetail"},
                {"SalesLT", "SalesOrderHeader"}};
    QTest::newRow("primary keys whatever their names")
        << "pubs_like"
        << "select t.name, c.name, ic.key_ordinal, k.is_system_named from sys.key_constraints k "
           "join sys.tables t on t.object_id = k.parent_object_id join sys.index_columns ic on "
           "ic.object_id = k.parent_object_id and ic.index_id = k.unique_index_id join "
           "sys.columns c on c.object_id = ic.object_id and c.column_id = ic.column_id where "
           "k.type = 'PK' order by 1, 3"
        << Rows{{"authors", "au_id", "1", "0"},     {"employee", "emp_id", "1", "0"},
                {"jobs", "job_id", "1", "1"},       {"publishers", "pub_id", "1", "0"},
                {"sales", "stor_id", "1", "0"},     {"sales", "ord_num", "2", "0"},
                {"sales", "title_id", "3", "0"},    {"stores", "stor_id", "1", "1"},
                {"titleauthor", "au_id", "1", "0"}, {"titleauthor", "title_id", "2", "0"},
                {"titles", "title_id", "1", "0"}};
    QTest::newRow("two foreign keys between the same tables")
        << "pubs_like"
        << "select pc.name, rt.name, rc.name, f.is_system_named from sys.foreign_keys f join "
           "sys.foreign_key_columns fc on fc.constraint_object_id = f.object_id join sys.columns "
           "pc on pc.object_id = fc.parent_object_id and pc.column_id = fc.parent_column_id join "
           "sys.tables rt on rt.object_id = f.referenced_object_id join sys.columns rc on "
           "rc.object_id = fc.referenced_object_id and rc.column_id = fc.referenced_column_id "
           "where f.parent_object_id = OBJECT_ID(N'employee') order by 1"
        << Rows{{"job_id", "jobs", "job_id", "1"},
                {"prev_pub_id", "publishers", "pub_id", "1"},
                {"pub_id", "publishers", "pub_id", "1"}};
    QTest::newRow("self-reference and composite key")
        << "northwind_like"
        << "select f.name, fc.constraint_column_id, p.name, pc.name, r.name, rc.name from "
           "sys.foreign_keys f join sys.foreign_key_columns fc on fc.constraint_object_id = "
           "f.object_id join sys.tables p on p.object_id = f.parent_object_id join sys.tables r "
           "on r.object_id = f.referenced_object_id join sys.columns pc on pc.object_id = "
           "fc.parent_object_id and pc.column_id = fc.parent_column_id join sys.columns rc on "
           "rc.object_id = fc.referenced_object_id and rc.column_id = fc.referenced_column_id "
           "where f.parent_object_id in (OBJECT_ID(N'Employees'), OBJECT_ID(N'[Order Details]')) "
           "order by 1"
        << Rows{
               {"FK_Employees_Employees", "1", "Employees", "ReportsTo", "Employees", "EmployeeID"},
               {"FK_Order_Details_Orders", "1", "Order Details", "OrderID", "Orders", "OrderID"},
               {"FK_Order_Details_Products", "1", "Order Details", "ProductID", "Products",
                "ProductID"}};
    QTest::newRow("column types with their sizes")
        << "two_schemas"
        << "select c.name, t.name, c.max_length, c.precision, c.scale from sys.columns c join "
           "sys.types t on t.user_type_id = c.system_type_id where c.object_id = "
           "OBJECT_ID(N'SalesLT.Product') order by c.column_id"
        << Rows{{"ProductID", "int", "4", "10", "0"},
                {"Name", "nvarchar", "100", "0", "0"},
                {"ProductNumber", "nvarchar", "50", "0", "0"},
                {"Color", "nvarchar", "30", "0", "0"},
                {"StandardCost", "money", "8", "19", "4"},
                {"ListPrice", "money", "8", "19", "4"},
                {"Weight", "decimal", "5", "8", "2"},
                {"ProductCategoryID", "int", "4", "10", "0"},
                {"SellStartDate", "datetime", "8", "23", "3"},
                {"DiscontinuedDate", "datetime2", "6", "19", "0"},
                {"ThumbNailPhoto", "varbinary", "-1", "0", "0"},
                {"rowguid", "uniqueidentifier", "16", "0", "0"},
                {"ModifiedDate", "datetime", "8", "23", "3"}};
    QTest::newRow("alias types under their system types")
        << "pubs_like"
        << "select t.name, b.name, t.max_length, t.is_nullable from sys.types t join sys.types "
           "b on b.user_type_id = t.system_type_id where t.is_user_defined = 1 order by 1"
        << Rows{{"empid", "char", "9", "0"},
                {"id", "varchar", "11", "0"},
                {"tid", "varchar", "6", "0"}};
    QTest::newRow("columns of alias types")
        << "pubs_like"
        << "select c.name, u.name, c.is_nullable from sys.columns c join sys.types u on "
           "u.user_type_id = c.user_type_id where c.object_id = OBJECT_ID(N'titleauthor') "
           "order by c.column_id"
        << Rows{{"au_id", "id", "0"},
                {"title_id", "tid", "0"},
                {"au_ord", "tinyint", "1"},
                {"royaltyper", "int", "1"}};
    QTest::newRow("views, procedures and triggers")
        << "pubs_like"
        << "select o.name, o.type_desc, p.name from sys.objects o left join sys.objects p on "
           "p.object_id = o.parent_object_id where o.type in ('V', 'P', 'FN', 'TR') order by 1"
        << Rows{{"byroyalty", "SQL_STORED_PROCEDURE", "NULL"},
                {"employee_insupd", "SQL_TRIGGER", "employee"},
                {"titleview", "VIEW", "NULL"}};
    QTest::newRow("functions and views of two schemas")
        << "two_schemas"
        << "select s.name, o.name, o.type from sys.objects o join sys.schemas s on s.schema_id "
           "= o.schema_id where o.type in ('V', 'FN') order by 2"
        << Rows{{"dbo", "ufnGetSalesOrderStatusText", "FN"},
                {"SalesLT", "vProductAndCategory", "V "}};
    QTest::newRow("unique keys and unique indexes")
        << "two_schemas"
        << "select t.name, i.name, i.is_unique_constraint, k.type from sys.indexes i join "
           "sys.tables t on t.object_id = i.object_id left join sys.key_constraints k on "
           "k.parent_object_id = i.object_id and k.unique_index_id = i.index_id where "
           "i.is_unique = 1 and i.is_primary_key = 0 order by 2"
        << Rows{{"Customer", "AK_Customer_rowguid", "1", "UQ"},
                {"Product", "AK_Product_ProductNumber", "0", "NULL"},
                {"ProductCategory", "AK_ProductCategory_Name", "1", "UQ"}};
    QTest::newRow("cross-schema and cascading foreign keys")
        << "two_schemas"
        << "select f.name, ps.name, p.name, rs.name, r.name, f.delete_referential_action_desc "
           "from sys.foreign_keys f join sys.tables p on p.object_id = f.parent_object_id join "
           "sys.schemas ps on ps.schema_id = p.schema_id join sys.tables r on r.object_id = "
           "f.referenced_object_id join sys.schemas rs on rs.schema_id = r.schema_id where "
           "ps.schema_id <> rs.schema_id or f.delete_referential_action <> 0 order by 1"
        << Rows{{"FK_ProductNote_Product_ProductID", "dbo", "ProductNote", "SalesLT", "Product",
                 "NO_ACTION"},
                {"FK_SalesOrderDetail_SalesOrderHeader_SalesOrderID", "SalesLT", "SalesOrderDetail",
                 "SalesLT", "SalesOrderHeader", "CASCADE"}};
    QTest::newRow("computed columns")
        << "two_schemas"
        << "select c.name, t.name, c.is_nullable from sys.columns c join sys.types t on "
           "t.user_type_id = c.system_type_id where c.is_computed = 1 order by 1"
        << Rows{{"LineTotal", "money", "1"}, {"TotalDue", "money", "0"}}; // ISNULL: NOT NULL
    QTest::newRow("defaults")
        << "northwind_like"
        << "select d.name, c.name, d.definition from sys.default_constraints d join sys.columns "
           "c on c.object_id = d.parent_object_id and c.column_id = d.parent_column_id where "
           "d.parent_object_id = OBJECT_ID(N'[dbo].[Order Details]') order by 1"
        << Rows{{"DF_Order_Details_Discount", "Discount", "((0))"},
                {"DF_Order_Details_Quantity", "Quantity", "((1))"},
                {"DF_Order_Details_UnitPrice", "UnitPrice", "((0))"}};
    QTest::newRow("checks")
        << "northwind_like"
        << "select name, definition, is_not_trusted from sys.check_constraints where "
           "parent_object_id = OBJECT_ID(N'[Order Details]') order by 1"
        // The script's extra parentheses are not kept: SSMS adds them when it scripts.
        << Rows{{"CK_Discount", "([Discount]>=(0) AND [Discount]<=(1))", "1"},
                {"CK_Quantity", "([Quantity]>(0))", "1"}};
    QTest::newRow("information schema with the real schema")
        << "two_schemas"
        << "select TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME from "
           "INFORMATION_SCHEMA.KEY_COLUMN_USAGE where CONSTRAINT_NAME = 'PK_Product_ProductID'"
        << Rows{{"SalesLT", "Product", "ProductID"}};
    QTest::newRow("extended properties")
        << "two_schemas"
        << "select o.name, p.minor_id, p.name from sys.extended_properties p join sys.objects o "
           "on o.object_id = p.major_id order by 2"
        << Rows{{"Product", "0", "MS_Description"}, {"Product", "1", "MS_Description"}};
}

void TestStandIn::sampleCatalogs()
{
    QFETCH(QString, database);
    QFETCH(QString, statement);
    QFETCH(Rows, expected);

    StandIn &server = samples();
    QVERIFY(server.openConnection(kConnection, database).isEmpty());
    QSqlQuery query(QSqlDatabase::database(kConnection));
    QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    const Rows rows = rowsOf(query);
    QVERIFY2(rows == expected, qPrintable(shown(rows)));
}

void TestStandIn::sampleColumnsBySchema()
{
    // The helpers name a table of another schema "schema.table".
    StandIn &server = samples();
    QVERIFY(server.tables("two_schemas").contains("SalesLT.Product"));
    QVERIFY(server.columns("two_schemas", "Product").isEmpty());
    const QVector<StandIn::ColumnInfo> columns = server.columns("two_schemas", "SalesLT.Product");
    QCOMPARE(columns.size(), 13);
    QCOMPARE(columns[0].name, QString("ProductID"));
    QVERIFY(columns[0].identity && !columns[0].nullable);
    QCOMPARE(columns[1].type, QString("Name"));
    QCOMPARE(columns[1].baseType, QString("nvarchar"));
    QCOMPARE(columns[6].name, QString("Weight"));
    QCOMPARE(columns[6].precision, 8);
    QCOMPARE(columns[6].scale, 2);
    const QVector<StandIn::ColumnInfo> details =
        server.columns("two_schemas", "SalesLT.SalesOrderDetail");
    QCOMPARE(details.size(), 7);
    QVERIFY(details[5].computed);
    const QVector<StandIn::ConstraintInfo> keys =
        server.constraints("two_schemas", "dbo.ProductNote");
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys[1].referencedTable, QString("SalesLT.Product"));
}

void TestStandIn::scriptBatches()
{
    // A script runs batch by batch at its GO lines, as sqlcmd and SSMS run it: a batch
    // that does not compile runs nothing, the failure names its line, the next batch runs.
    QCOMPARE(m_server->exec("master", "CREATE DATABASE batches"), QStringList());
    const QString script = QStringLiteral("CREATE TABLE First(id int)\n"
                                          "GO\n"
                                          "CREATE TABLE Second(id int)\n"
                                          "CREATE TABLE Order(id int)\n"
                                          "GO\n"
                                          "PRINT N'still running'\n"
                                          "CREATE TABLE First(id int)\n"
                                          "CREATE TABLE Third(id int)\n"
                                          "GO\n");
    const QJsonObject answer =
        m_server->control({{"cmd", "exec"}, {"db", "batches"}, {"sql", script}});
    QVERIFY(answer.value("ok").toBool());
    const QJsonArray errors = answer.value("errors").toArray();
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors[0].toObject().value("number").toInt(), 156);
    QCOMPARE(errors[0].toObject().value("line").toInt(), 4);
    // A statement that fails as it runs does not stop the rest of its batch.
    QCOMPARE(errors[1].toObject().value("number").toInt(), 2714);
    QCOMPARE(errors[1].toObject().value("line").toInt(), 7);
    QCOMPARE(answer.value("infos").toArray().first().toString(), QString("still running"));
    QCOMPARE(m_server->tables("batches"), (QStringList{"First", "Third"}));
}

void TestStandIn::utf16Parameter_data()
{
    QTest::addColumn<QByteArray>("bound");
    QTest::addColumn<Rows>("expected");
    // Qt's UTF-16LE codec starts with a byte order mark; the server's comparison gives
    // that character no weight.
    QTextCodec *codec = QTextCodec::codecForName("UTF-16LE");
    const auto bare = [](const QString &text) {
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    QTest::newRow("same name, other case") << bare("отдел") << Rows{{"Отдел"}};
    QTest::newRow("with a byte order mark") << codec->fromUnicode("отдел") << Rows{{"Отдел"}};
    QTest::newRow("other name") << codec->fromUnicode("отдел2") << Rows{};
    QTest::newRow("same bytes as varchar") << QByteArray("\xce\xf2\xe4\xe5\xeb") << Rows{};
}

void TestStandIn::utf16Parameter()
{
    QFETCH(QByteArray, bound);
    QFETCH(Rows, expected);

    // Under a Latin collation a Cyrillic name cannot travel as varchar; bound as its
    // UTF-16 bytes it is converted to nvarchar by the server and compared as text.
    StandIn::Options options;
    options.collation = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
    StandIn server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QCOMPARE(server.exec("tempdb", "CREATE TABLE Отдел(код int PRIMARY KEY)"), QStringList());
    QVERIFY(server.openConnection(kConnection, "tempdb").isEmpty());
    QSqlQuery query(QSqlDatabase::database(kConnection));
    QVERIFY(query.prepare("select name from sys.tables where name = ?"));
    query.addBindValue(bound);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    const Rows rows = rowsOf(query);
    QVERIFY2(rows == expected, qPrintable(shown(rows)));
}

void TestStandIn::collationOrder_data()
{
    QTest::addColumn<QString>("collation");
    QTest::newRow("Cyrillic_General_CI_AS") << "Cyrillic_General_CI_AS";
    QTest::newRow("SQL_Latin1_General_CP1_CI_AS") << "SQL_Latin1_General_CP1_CI_AS";
}

void TestStandIn::collationOrder()
{
    QFETCH(QString, collation);

    // Names are nvarchar: both collations sort them by the Windows rules. Punctuation
    // comes before digits, digits before letters, Latin before Cyrillic, and Ё sorts
    // with Е, not after Я.
    StandIn::Options options;
    options.collation = collation;
    StandIn server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QStringList created{"Яблоко", "ab", "Ёлка", "A2", "Ель", "a1", "Жук", "a_b", "Еда"};
    for (const QString &name : created)
        QCOMPARE(server.exec("tempdb", "CREATE TABLE [" + name + "](id int)"), QStringList());
    QVERIFY(server.openConnection(kConnection, "tempdb").isEmpty());
    QSqlQuery query(QSqlDatabase::database(kConnection));
    QVERIFY(query.exec("select name from sys.tables order by name"));
    QCOMPARE(
        rowsOf(query),
        (Rows{{"a_b"}, {"a1"}, {"A2"}, {"ab"}, {"Еда"}, {"Ёлка"}, {"Ель"}, {"Жук"}, {"Яблоко"}}));
}

void TestStandIn::tableCatalog_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("check");
    QTest::addColumn<Rows>("expected");

    QTest::newRow("identity seed and increment")
        << QStringList{"CREATE TABLE Ticket(id int IDENTITY(100,5) NOT NULL, memo nvarchar(20))",
                       "CREATE TABLE Batch(id bigint IDENTITY NOT FOR REPLICATION, memo int)"}
        << "select object_name(ic.object_id), ic.name, CONVERT(int, ic.seed_value), "
           "CAST(ic.increment_value AS int), ic.is_not_for_replication, ic.is_nullable, "
           "ic.is_identity, CASE WHEN ic.last_value IS NULL THEN 'none' END from "
           "sys.identity_columns ic where ic.object_id IN (OBJECT_ID(N'Ticket'), "
           "OBJECT_ID(N'Batch')) order by 1"
        << Rows{{"Batch", "id", "1", "1", "1", "0", "1", "none"},
                {"Ticket", "id", "100", "5", "0", "0", "1", "none"}};
    QTest::newRow("identity and column functions")
        << QStringList{"CREATE TABLE Counter(id bigint IDENTITY(5,2) NOT NULL, name "
                       "varchar(5), shown AS (name + 'x'))",
                       "INSERT INTO Counter (name) VALUES ('a'), ('b')"}
        << "SELECT IDENT_SEED(N'Counter'), IDENT_INCR(N'dbo.Counter'), IDENT_CURRENT(N'Counter'), "
           "SCOPE_IDENTITY(), COLUMNPROPERTY(OBJECT_ID(N'Counter'), N'id', 'IsIdentity'), "
           "COLUMNPROPERTY(OBJECT_ID(N'Counter'), N'shown', 'IsComputed'), "
           "COLUMNPROPERTY(OBJECT_ID(N'Counter'), N'name', 'AllowsNull')"
        << Rows{{"5", "2", "7", "7", "1", "1", "1"}};
    QTest::newRow("type, column and definition functions")
        << QStringList{"CREATE TYPE dbo.Tag FROM nchar(4) NOT NULL",
                       "CREATE TABLE Label(id int, tag Tag CONSTRAINT CK_Label_tag CHECK (tag <> "
                       "N''))"}
        << "SELECT TYPE_NAME(c.user_type_id), TYPE_NAME(c.system_type_id), COL_NAME(c.object_id, "
           "c.column_id), OBJECT_DEFINITION(OBJECT_ID(N'CK_Label_tag')) FROM sys.columns c WHERE "
           "c.object_id = OBJECT_ID(N'Label') ORDER BY c.column_id"
        << Rows{{"int", "int", "id", "([tag]<>N'')"}, {"Tag", "nchar", "tag", "([tag]<>N'')"}};
    QTest::newRow("INFORMATION_SCHEMA.COLUMNS of a table")
        << QStringList{"CREATE TYPE dbo.Ticker FROM char(4) NOT NULL",
                       "CREATE TABLE Quote(n nvarchar(10), t Ticker, d datetime2(3), f float, p "
                       "decimal(8,2) DEFAULT 0)"}
        << "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, "
           "NUMERIC_PRECISION, NUMERIC_PRECISION_RADIX, NUMERIC_SCALE, DATETIME_PRECISION, "
           "CHARACTER_SET_NAME, COLLATION_NAME, DOMAIN_NAME, COLUMN_DEFAULT, IS_NULLABLE FROM "
           "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = N'Quote' ORDER BY ORDINAL_POSITION"
        << Rows{{"n", "nvarchar", "10", "20", "NULL", "NULL", "NULL", "NULL", "UNICODE",
                 "Cyrillic_General_CI_AS", "NULL", "NULL", "YES"},
                {"t", "char", "4", "4", "NULL", "NULL", "NULL", "NULL", "cp1251",
                 "Cyrillic_General_CI_AS", "Ticker", "NULL", "NO"},
                {"d", "datetime2", "NULL", "NULL", "NULL", "NULL", "NULL", "3", "NULL", "NULL",
                 "NULL", "NULL", "YES"},
                {"f", "float", "NULL", "NULL", "53", "2", "NULL", "NULL", "NULL", "NULL", "NULL",
                 "NULL", "YES"},
                {"p", "decimal", "NULL", "NULL", "8", "10", "2", "NULL", "NULL", "NULL", "NULL",
                 "((0))", "YES"}};
    QTest::newRow("nullability as declared")
        << QStringList{"CREATE TABLE Person(id int IDENTITY(1,1), code char(4) NOT NULL, "
                       "nick nvarchar(10) NULL, note nvarchar(10), tag int NOT NULL CONSTRAINT "
                       "PK_Person PRIMARY KEY, kept AS (code + N'-') PERSISTED NOT NULL)"}
        << "select name, is_nullable, is_identity, is_computed from sys.columns where object_id "
           "= OBJECT_ID(N'dbo.Person') order by column_id"
        << Rows{{"id", "0", "1", "0"},   {"code", "0", "0", "0"}, {"nick", "1", "0", "0"},
                {"note", "1", "0", "0"}, {"tag", "0", "0", "0"},  {"kept", "0", "0", "1"}};
    QTest::newRow("defaults as SQL Server keeps them")
        << QStringList{"CREATE TABLE Setting(a int CONSTRAINT DF_Setting_a DEFAULT 0, b int "
                       "CONSTRAINT DF_Setting_b DEFAULT ((0)), c varchar(5) CONSTRAINT "
                       "DF_Setting_c DEFAULT 'x', d nvarchar(5) CONSTRAINT DF_Setting_d DEFAULT "
                       "N'да', e datetime CONSTRAINT DF_Setting_e DEFAULT GETDATE(), f int "
                       "CONSTRAINT DF_Setting_f DEFAULT -1, g decimal(5,2) CONSTRAINT "
                       "DF_Setting_g DEFAULT (0.50), h int CONSTRAINT DF_Setting_h DEFAULT "
                       "NULL, i uniqueidentifier CONSTRAINT DF_Setting_i DEFAULT (newid()))"}
        << "select d.name, d.definition, c.name from sys.default_constraints d join sys.columns c "
           "on c.object_id = d.parent_object_id and c.column_id = d.parent_column_id and "
           "c.default_object_id = d.object_id where d.parent_object_id = OBJECT_ID(N'Setting') "
           "order by d.name"
        << Rows{{"DF_Setting_a", "((0))", "a"},       {"DF_Setting_b", "((0))", "b"},
                {"DF_Setting_c", "('x')", "c"},       {"DF_Setting_d", "(N'да')", "d"},
                {"DF_Setting_e", "(getdate())", "e"}, {"DF_Setting_f", "((-1))", "f"},
                {"DF_Setting_g", "((0.50))", "g"},    {"DF_Setting_h", "(NULL)", "h"},
                {"DF_Setting_i", "(newid())", "i"}};
    QTest::newRow("checks as SQL Server keeps them")
        << QStringList{"CREATE TABLE Lease(qty int, status char(1), code varchar(8), starts "
                       "date, ends date, CONSTRAINT CK_Lease_1 CHECK (qty > 0), CONSTRAINT "
                       "CK_Lease_2 CHECK (status IN ('A', 'B', 'C')), CONSTRAINT CK_Lease_3 "
                       "CHECK (qty BETWEEN 1 AND 10), CONSTRAINT CK_Lease_4 CHECK (UPPER(code) "
                       "LIKE 'A%' OR code IS NULL), CONSTRAINT CK_Lease_5 CHECK (ends >= starts "
                       "AND (qty != 3 OR status IN ('A', 'B'))), CONSTRAINT CK_Lease_6 CHECK "
                       "(([qty]>=(0))), CONSTRAINT CK_Lease_7 CHECK (ends <= DATEADD(YEAR, -1, "
                       "GETDATE())))"}
        << "select name, definition, parent_column_id, is_disabled, is_not_trusted from "
           "sys.check_constraints where parent_object_id = OBJECT_ID(N'Lease') order by name"
        << Rows{{"CK_Lease_1", "([qty]>(0))", "0", "0", "0"},
                {"CK_Lease_2", "([status]='C' OR [status]='B' OR [status]='A')", "0", "0", "0"},
                {"CK_Lease_3", "([qty]>=(1) AND [qty]<=(10))", "0", "0", "0"},
                {"CK_Lease_4", "(upper([code]) like 'A%' OR [code] IS NULL)", "0", "0", "0"},
                {"CK_Lease_5",
                 "([ends]>=[starts] AND ([qty]<>(3) OR [status]='B' OR "
                 "[status]='A'))",
                 "0", "0", "0"},
                {"CK_Lease_6", "([qty]>=(0))", "0", "0", "0"},
                {"CK_Lease_7", "([ends]<=dateadd(year,(-1),getdate()))", "0", "0", "0"}};
    QTest::newRow("column check and its column")
        << QStringList{"CREATE TABLE Gauge(id int, level int CONSTRAINT CK_Gauge_level CHECK "
                       "(level >= 0 AND level < 100))"}
        << "select k.definition, c.name, u.COLUMN_NAME, i.CHECK_CLAUSE from "
           "sys.check_constraints k join sys.columns c on c.object_id = k.parent_object_id and "
           "c.column_id = k.parent_column_id join INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE u "
           "on u.CONSTRAINT_NAME = k.name join INFORMATION_SCHEMA.CHECK_CONSTRAINTS i on "
           "i.CONSTRAINT_NAME = k.name where k.name = 'CK_Gauge_level'"
        << Rows{{"([level]>=(0) AND [level]<(100))", "level", "level",
                 "([level]>=(0) AND [level]<(100))"}};
    QTest::newRow("computed definitions and persistence")
        << QStringList{"CREATE TABLE Line(qty int NOT NULL, price money NOT NULL, rate "
                       "decimal(4,2), total AS qty * price, net AS (ISNULL([qty] * (1.0 - rate), "
                       "0)) PERSISTED, label AS CAST(qty AS varchar(10)) + 'x')"}
        << "select name, definition, is_persisted, is_computed from sys.computed_columns where "
           "object_id = OBJECT_ID(N'Line') order by column_id"
        << Rows{{"total", "([qty]*[price])", "0", "1"},
                {"net", "(isnull([qty]*((1.0)-[rate]),(0)))", "1", "1"},
                {"label", "(CONVERT([varchar](10),[qty])+'x')", "0", "1"}};
    QTest::newRow("computed column types")
        << QStringList{"CREATE TABLE Calc(i int, s smallint, b bigint, d decimal(10,2), m money, "
                       "v varchar(10), n nvarchar(5), c char(3), dt date, c1 AS i * s, c2 AS i * "
                       "b, c3 AS i * d, c4 AS d + d, c5 AS d / i, c6 AS m * i, c7 AS v + c, c8 "
                       "AS n + v, c9 AS ISNULL(v, 'none'), c10 AS CONVERT(nvarchar(7), i), c11 AS "
                       "i * 1.5, c12 AS DATEADD(day, 1, dt), c13 AS LEN(v), c14 AS GETDATE())"}
        << "select c.name, t.name, c.max_length, c.precision, c.scale, c.is_nullable from "
           "sys.columns c join sys.types t on t.user_type_id = c.system_type_id where "
           "c.object_id = OBJECT_ID(N'Calc') and c.is_computed = 1 order by c.column_id"
        << Rows{{"c1", "int", "4", "10", "0", "1"},       {"c2", "bigint", "8", "19", "0", "1"},
                {"c3", "decimal", "13", "21", "2", "1"},  {"c4", "decimal", "9", "11", "2", "1"},
                {"c5", "decimal", "13", "21", "13", "1"}, {"c6", "money", "8", "19", "4", "1"},
                {"c7", "varchar", "13", "0", "0", "1"},   {"c8", "nvarchar", "30", "0", "0", "1"},
                {"c9", "varchar", "10", "0", "0", "0"},   {"c10", "nvarchar", "14", "0", "0", "1"},
                {"c11", "numeric", "9", "13", "1", "1"},  {"c12", "date", "3", "10", "0", "1"},
                {"c13", "int", "4", "10", "0", "1"},      {"c14", "datetime", "8", "23", "3", "1"}};
    // As AdventureWorks keeps them on SQL Server: definitions, types and nullability.
    QTest::newRow("AdventureWorks' computed columns")
        << QStringList{"CREATE TABLE Sale([SalesOrderID] int NOT NULL, [SubTotal] money NOT NULL, "
                       "[TaxAmt] money NOT NULL, [Freight] money NOT NULL, [UnitPrice] money NOT "
                       "NULL, [UnitPriceDiscount] money NOT NULL, [OrderQty] smallint NOT NULL, "
                       "[SalesOrderNumber] AS (ISNULL(N'SO' + CONVERT(nvarchar(23), "
                       "[SalesOrderID]), N'*** ERROR ***')), [TotalDue] AS (ISNULL(([SubTotal] + "
                       "[TaxAmt]) + [Freight], (0))), [LineTotal] AS (ISNULL(([UnitPrice] * (1.0 - "
                       "[UnitPriceDiscount])) * [OrderQty], 0.0)))"}
        << "SELECT c.name, c.definition, t.name, c.max_length, c.precision, c.scale, "
           "c.is_nullable FROM sys.computed_columns c JOIN sys.types t ON t.user_type_id = "
           "c.system_type_id WHERE c.object_id = OBJECT_ID(N'Sale') ORDER BY c.column_id"
        << Rows{{"SalesOrderNumber",
                 "(isnull(N'SO'+CONVERT([nvarchar](23),[SalesOrderID]),N'*** ERROR ***'))",
                 "nvarchar", "50", "0", "0", "0"},
                {"TotalDue", "(isnull(([SubTotal]+[TaxAmt])+[Freight],(0)))", "money", "8", "19",
                 "4", "0"},
                {"LineTotal",
                 "(isnull(([UnitPrice]*((1.0)-[UnitPriceDiscount]))*[OrderQty],(0.0)))", "numeric",
                 "17", "38", "6", "0"}};
    QTest::newRow("AdventureWorks' checks")
        << QStringList{"CREATE TABLE Worker([Style] nchar(2) NULL, [BirthDate] date NOT NULL, "
                       "CONSTRAINT [CK_Worker_Style] CHECK (UPPER([Style]) IN ('W', 'M', 'U') OR "
                       "[Style] IS NULL), CONSTRAINT [CK_Worker_BirthDate] CHECK ([BirthDate] "
                       "BETWEEN '1930-01-01' AND DATEADD(YEAR, -18, GETDATE())))"}
        << "SELECT name, definition FROM sys.check_constraints WHERE parent_object_id = "
           "OBJECT_ID(N'Worker') ORDER BY name"
        << Rows{{"CK_Worker_BirthDate",
                 "([BirthDate]>='1930-01-01' AND [BirthDate]<=dateadd(year,(-18),getdate()))"},
                {"CK_Worker_Style", "(upper([Style])='U' OR upper([Style])='M' OR "
                                    "upper([Style])='W' OR [Style] IS NULL)"}};
    QTest::newRow("unique constraints over several columns")
        << QStringList{"CREATE TABLE Seat(id int NOT NULL CONSTRAINT PK_Seat PRIMARY KEY, hall "
                       "int NOT NULL, row_no int NOT NULL, place int NOT NULL, code char(5) "
                       "CONSTRAINT UQ_Seat_code UNIQUE, CONSTRAINT UQ_Seat_place UNIQUE "
                       "NONCLUSTERED (hall, row_no DESC, place))"}
        << "select k.name, k.type, i.type_desc, i.is_unique_constraint, ic.key_ordinal, "
           "ic.is_descending_key, c.name from sys.key_constraints k join sys.indexes i on "
           "i.object_id = k.parent_object_id and i.index_id = k.unique_index_id join "
           "sys.index_columns ic on ic.object_id = i.object_id and ic.index_id = i.index_id join "
           "sys.columns c on c.object_id = ic.object_id and c.column_id = ic.column_id where "
           "k.parent_object_id = OBJECT_ID(N'Seat') order by k.name, ic.key_ordinal"
        << Rows{{"PK_Seat", "PK", "CLUSTERED", "0", "1", "0", "id"},
                {"UQ_Seat_code", "UQ", "NONCLUSTERED", "1", "1", "0", "code"},
                {"UQ_Seat_place", "UQ", "NONCLUSTERED", "1", "1", "0", "hall"},
                {"UQ_Seat_place", "UQ", "NONCLUSTERED", "1", "2", "1", "row_no"},
                {"UQ_Seat_place", "UQ", "NONCLUSTERED", "1", "3", "0", "place"}};
    QTest::newRow("alias type on a column")
        << QStringList{"CREATE TYPE dbo.Amount FROM decimal(12,2) NOT NULL",
                       "CREATE TABLE Invoice(id int, total Amount, extra Amount NULL)"}
        << "select c.name, t.name, t.is_user_defined, c.system_type_id, c.precision, c.scale, "
           "c.is_nullable, CASE WHEN c.user_type_id = TYPE_ID(N'dbo.Amount') THEN 'yes' END "
           "from sys.columns c join sys.types t on t.user_type_id = c.user_type_id where "
           "c.object_id = OBJECT_ID(N'Invoice') order by c.column_id"
        << Rows{{"id", "int", "0", "56", "10", "0", "1", "NULL"},
                {"total", "Amount", "1", "106", "12", "2", "0", "yes"},
                {"extra", "Amount", "1", "106", "12", "2", "1", "yes"}};
    QTest::newRow("descriptions of a table and a column")
        << QStringList{"CREATE TABLE Shop(id int, title nvarchar(40))",
                       "EXEC sys.sp_addextendedproperty @name=N'MS_Description', "
                       "@value=N'Магазины', @level0type=N'SCHEMA', @level0name=N'dbo', "
                       "@level1type=N'TABLE', @level1name=N'Shop'",
                       "EXEC sys.sp_addextendedproperty @name=N'MS_Description', "
                       "@value=N'Название', @level0type=N'SCHEMA', @level0name=N'dbo', "
                       "@level1type=N'TABLE', @level1name=N'Shop', @level2type=N'COLUMN', "
                       "@level2name=N'title'",
                       "EXEC sys.sp_updateextendedproperty @name=N'MS_Description', "
                       "@value=N'Магазин', @level0type=N'SCHEMA', @level0name=N'dbo', "
                       "@level1type=N'TABLE', @level1name=N'Shop'"}
        << "select ep.class, ep.name, ep.minor_id, CAST(ep.value AS nvarchar(100)), "
           "COALESCE(c.name, '-') from sys.extended_properties ep left join sys.columns c on "
           "c.object_id = ep.major_id and c.column_id = ep.minor_id where ep.major_id = "
           "OBJECT_ID(N'Shop') order by ep.minor_id"
        << Rows{{"1", "MS_Description", "0", "Магазин", "-"},
                {"1", "MS_Description", "2", "Название", "title"}};
    QTest::newRow("constraint, index and column renamed")
        << QStringList{"CREATE TABLE Lot(id int NOT NULL CONSTRAINT PK_Lot_old PRIMARY KEY, code "
                       "varchar(8) CONSTRAINT CK_Lot_code CHECK (code <> ''), shown AS (code + "
                       "'!'))",
                       "CREATE TABLE Bid(lot int CONSTRAINT FK_Bid_Lot REFERENCES Lot(id))",
                       "CREATE INDEX IX_Lot_code ON Lot(code)",
                       "EXEC sp_rename N'dbo.PK_Lot_old', N'PK_Lot'",
                       "EXEC sp_rename N'dbo.Lot.IX_Lot_code', N'IX_Lot_mark', N'INDEX'",
                       "EXEC sp_rename N'Lot.code', N'mark', 'COLUMN'",
                       "EXEC sp_rename N'Lot.id', N'num', 'COLUMN'"}
        << "SELECT i.name, c.name FROM sys.indexes i JOIN sys.index_columns ic ON ic.object_id = "
           "i.object_id AND ic.index_id = i.index_id JOIN sys.columns c ON c.object_id = "
           "ic.object_id AND c.column_id = ic.column_id WHERE i.object_id = OBJECT_ID(N'Lot') "
           "UNION ALL SELECT k.name, k.definition FROM sys.check_constraints k WHERE "
           "k.parent_object_id = OBJECT_ID(N'Lot') UNION ALL SELECT m.name, m.definition FROM "
           "sys.computed_columns m WHERE m.object_id = OBJECT_ID(N'Lot') UNION ALL SELECT f.name, "
           "c.name FROM sys.foreign_key_columns fc JOIN sys.foreign_keys f ON f.object_id = "
           "fc.constraint_object_id JOIN sys.columns c ON c.object_id = fc.referenced_object_id "
           "AND c.column_id = fc.referenced_column_id ORDER BY 1"
        << Rows{{"CK_Lot_code", "([mark]<>'')"},
                {"FK_Bid_Lot", "num"},
                {"IX_Lot_mark", "mark"},
                {"PK_Lot", "num"},
                {"shown", "([mark]+'!')"}};
    QTest::newRow("foreign key added by ALTER TABLE")
        << QStringList{"CREATE TABLE Author(id int IDENTITY(1,1) NOT NULL, CONSTRAINT PK_Author "
                       "PRIMARY KEY CLUSTERED (id ASC))",
                       "CREATE TABLE Book(id int NOT NULL, author int NULL)",
                       "ALTER TABLE [dbo].[Book]  WITH CHECK ADD  CONSTRAINT [FK_Book_Author] "
                       "FOREIGN KEY([author]) REFERENCES [dbo].[Author] ([id])"}
        << "select f.name, object_name(f.referenced_object_id), f.is_not_trusted from "
           "sys.foreign_keys f where f.parent_object_id = OBJECT_ID(N'Book')"
        << Rows{{"FK_Book_Author", "Author", "0"}};
}

void TestStandIn::tableCatalog()
{
    statementsThenCheck("tables");
}

void TestStandIn::tableRefusals_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("numbers"); // the native code is one of them
    QTest::addColumn<QString>("message");

    const QStringList checkFailed{"8141", "1750"};
    QTest::newRow("identity on a character column")
        << "CREATE TABLE T1(code varchar(10) IDENTITY(1,1))" << QStringList{"2749"}
        << "Identity column 'code' must be of data type int, bigint, smallint, tinyint, or "
           "decimal or numeric with a scale of 0, and constrained to be nonnullable.";
    QTest::newRow("identity on a decimal with a scale")
        << "CREATE TABLE T1(id decimal(10,2) IDENTITY)" << QStringList{"2749"}
        << "Identity column 'id' must be of data type int, bigint, smallint, tinyint, or "
           "decimal or numeric with a scale of 0, and constrained to be nonnullable.";
    QTest::newRow("second identity column")
        << "CREATE TABLE T1(a int IDENTITY, b int IDENTITY(1,1))" << QStringList{"2744"}
        << "Multiple identity columns specified for table 'T1'. Only one identity column per "
           "table is allowed.";
    QTest::newRow("identity column added to a table with one")
        << "ALTER TABLE Base ADD seq bigint IDENTITY(1,1)" << QStringList{"2744"}
        << "Multiple identity columns specified for table 'Base'. Only one identity column per "
           "table is allowed.";
    QTest::newRow("primary key on a column declared NULL")
        << "CREATE TABLE T1(id int NULL CONSTRAINT PK_T1 PRIMARY KEY)"
        << QStringList{"8111", "1750"}
        << "Cannot define PRIMARY KEY constraint on nullable column in table 'T1'.";
    QTest::newRow("second primary key added")
        << "ALTER TABLE Base ADD CONSTRAINT PK_Base_code PRIMARY KEY (code)"
        << QStringList{"1779", "1750"} << "Table 'Base' already has a primary key defined on it.";
    QTest::newRow("identity on a nullable column")
        << "CREATE TABLE T1(id int NULL IDENTITY)" << QStringList{"8147"}
        << "Could not create IDENTITY attribute on nullable column 'id', table 'T1'.";
    QTest::newRow("default on an identity column")
        << "CREATE TABLE T1(id int IDENTITY CONSTRAINT DF_T1_id DEFAULT 1)"
        << QStringList{"1754", "1750"}
        << "Defaults cannot be created on columns with an IDENTITY attribute. Table 'T1', "
           "column 'id'.";
    QTest::newRow("default added to an identity column")
        << "ALTER TABLE Base ADD CONSTRAINT DF_Base_id DEFAULT 0 FOR id"
        << QStringList{"1754", "1750"}
        << "Defaults cannot be created on columns with an IDENTITY attribute. Table 'Base', "
           "column 'id'.";
    QTest::newRow("check naming a missing column")
        << "CREATE TABLE T1(a int, CONSTRAINT CK_T1 CHECK (b > 0))" << QStringList{"207"}
        << "Invalid column name 'b'.";
    QTest::newRow("check added naming a missing column")
        << "ALTER TABLE Base ADD CONSTRAINT CK_Base_x CHECK (x <> '')" << QStringList{"207"}
        << "Invalid column name 'x'.";
    QTest::newRow("column check naming another column")
        << "CREATE TABLE T1(a int CHECK (b > a), b int)" << checkFailed
        << "Column CHECK constraint for column 'a' references another column, table 'T1'.";
    QTest::newRow("check with a subquery")
        << "CREATE TABLE T1(a int CONSTRAINT CK_T1_a CHECK (a IN (SELECT 1)))"
        << QStringList{"1046"}
        << "Subqueries are not allowed in this context. Only scalar expressions are allowed.";
    QTest::newRow("computed column naming a missing column")
        << "CREATE TABLE T1(a int, c AS a + z)" << QStringList{"207"} << "Invalid column name 'z'.";
    QTest::newRow("computed column over a computed column")
        << "CREATE TABLE T1(a int, c AS a + 1, d AS c * 2)" << QStringList{"1759"}
        << "Computed column 'd' in table 'T1' is not allowed to be used in another "
           "computed-column definition.";
    QTest::newRow("non-deterministic persisted column")
        << "CREATE TABLE T1(a int, stamp AS GETDATE() PERSISTED)" << QStringList{"4936"}
        << "Computed column 'stamp' in table 'T1' cannot be persisted because the column is "
           "non-deterministic.";
    QTest::newRow("default naming a column")
        << "CREATE TABLE T1(a int, b int DEFAULT (a + 1))" << QStringList{"128"}
        << "The name \"a\" is not permitted in this context. Valid expressions are constants, "
           "constant expressions, and (in some contexts) variables. Column names are not "
           "permitted.";
    QTest::newRow("default on a computed column")
        << "ALTER TABLE Base ADD CONSTRAINT DF_Base_label DEFAULT 'x' FOR label"
        << QStringList{"1752", "1750"}
        << "Column 'label' in table 'Base' is invalid for creating a default constraint.";
    QTest::newRow("second description")
        << "EXEC sp_addextendedproperty N'MS_Description', N'Второе', N'SCHEMA', N'dbo', "
           "N'TABLE', N'Base'"
        << QStringList{"15233"}
        << "Property cannot be added. Property 'MS_Description' already exists for 'dbo.Base'.";
    QTest::newRow("description updated that is not there")
        << "EXEC sp_updateextendedproperty N'MS_Description', N'x', N'SCHEMA', N'dbo', "
           "N'TABLE', N'Base', N'COLUMN', N'code'"
        << QStringList{"15217"}
        << "Property cannot be updated or deleted. Property 'MS_Description' does not exist "
           "for 'dbo.Base.code'.";
    QTest::newRow("transfer into a missing schema")
        << "ALTER SCHEMA Nowhere TRANSFER dbo.Base" << QStringList{"15151"}
        << "Cannot find the schema 'Nowhere', because it does not exist or you do not have "
           "permission.";
    QTest::newRow("transfer of a missing object")
        << "ALTER SCHEMA dbo TRANSFER OBJECT::dbo.Nothing" << QStringList{"15151"}
        << "Cannot find the object 'Nothing', because it does not exist or you do not have "
           "permission.";
    QTest::newRow("transfer onto a name in use")
        << "ALTER SCHEMA Kept TRANSFER dbo.Base" << QStringList{"15530"}
        << "The object with name 'Base' already exists.";
    QTest::newRow("alias type in use")
        << "DROP TYPE dbo.Code" << QStringList{"3732"}
        << "Cannot drop type 'Code' because it is being referenced by object 'Base'. There may "
           "be other objects that reference this type.";
    QTest::newRow("alias type twice")
        << "CREATE TYPE dbo.Code FROM char(6)" << QStringList{"219"}
        << "The type 'Code' already exists, or you do not have permission to create it.";
}

void TestStandIn::tableRefusals()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, numbers);
    QFETCH(QString, message);

    if (!m_server->databases().contains("tablerefusals")) {
        QCOMPARE(m_server->exec("master", "CREATE DATABASE tablerefusals"), QStringList());
        QCOMPARE(m_server->exec("tablerefusals",
                                "CREATE TYPE dbo.Code FROM char(6) NOT NULL\n"
                                "CREATE TABLE Base(id int IDENTITY(1,1) NOT NULL CONSTRAINT "
                                "PK_Base PRIMARY KEY, code Code, label AS (code + 'x'))\n"
                                "EXEC sp_addextendedproperty N'MS_Description', N'Основа', "
                                "N'SCHEMA', N'dbo', N'TABLE', N'Base'\nGO\nCREATE SCHEMA Kept\n"
                                "GO\nCREATE TABLE Kept.Base(id int)"),
                 QStringList());
    }
    const QVector<StandIn::ColumnInfo> columnsBefore = m_server->columns("tablerefusals", "Base");
    QSqlDatabase db = connect("tablerefusals");
    QSqlQuery query(db);
    QVERIFY(!query.exec(statement));
    QVERIFY2(query.lastError().databaseText().contains(message),
             qPrintable(query.lastError().databaseText()));
    QVERIFY2(numbers.contains(query.lastError().nativeErrorCode()),
             qPrintable(query.lastError().nativeErrorCode()));
    QCOMPARE(m_server->tables("tablerefusals"), (QStringList{"Base", "Kept.Base"}));
    QCOMPARE(m_server->columns("tablerefusals", "Base").size(), columnsBefore.size());
}

void TestStandIn::forcedEncryption()
{
    // A server with Force Encryption demands TLS at pre-login; the stand-in speaks none,
    // so the client's handshake ends the connection, and the login never happens.
    const int before = m_server->statementCount();
    QVERIFY(m_server->control({{"cmd", "fault"}, {"force_encryption", true}}).value("ok").toBool());
    const QString error = m_server->openConnection(kConnection, "tempdb");
    QVERIFY2(!error.isEmpty(), "connected although the server demands encryption");
    QCOMPARE(m_server->statementCount(), before);
    QSqlDatabase::removeDatabase(kConnection);
    QVERIFY(
        m_server->control({{"cmd", "fault"}, {"force_encryption", false}}).value("ok").toBool());
    QVERIFY2(m_server->openConnection(kConnection, "tempdb").isEmpty(), "no connection after");
}

void TestStandIn::tableRows_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("check");
    QTest::addColumn<Rows>("expected");

    QTest::newRow("values, NULLs, defaults and identity")
        << QStringList{"CREATE TABLE Store(id int IDENTITY(10,5) NOT NULL CONSTRAINT PK_Store "
                       "PRIMARY KEY, name nvarchar(20) NOT NULL, city nvarchar(20) NULL, "
                       "rating int CONSTRAINT DF_Store_rating DEFAULT (3), price decimal(8,2), "
                       "code char(4), label AS (name + N'/' + code))",
                       "INSERT INTO Store (name, city, price, code) VALUES (N'Полка', NULL, "
                       "12.5, 'A1'), (N'Склад', N'Тверь', NULL, NULL)",
                       "INSERT [dbo].[Store] ([name], [rating]) VALUES (N'Бар', DEFAULT)",
                       "INSERT INTO Store (name, rating) VALUES (N'Дом', NULL)"}
        << "SELECT id, name, city, rating, price, code, label FROM dbo.Store ORDER BY id"
        << Rows{{"10", "Полка", "NULL", "3", "12.5", "A1  ", "Полка/A1  "},
                {"15", "Склад", "Тверь", "3", "NULL", "NULL", "NULL"},
                {"20", "Бар", "NULL", "3", "NULL", "NULL", "NULL"},
                {"25", "Дом", "NULL", "NULL", "NULL", "NULL", "NULL"}};
    QTest::newRow("update and delete by their WHERE")
        << QStringList{"CREATE TABLE Stock(id int NOT NULL PRIMARY KEY, qty int, note "
                       "varchar(10))",
                       "INSERT INTO Stock VALUES (1, 5, 'a'), (2, NULL, 'b'), (3, 7, NULL), "
                       "(4, 1, 'd')",
                       "UPDATE Stock SET qty = qty * 2, note = UPPER(note) WHERE qty > 4 OR "
                       "note IS NULL",
                       "UPDATE Stock SET note = NULL WHERE id IN (4)",
                       "DELETE FROM Stock WHERE qty IS NULL"}
        << "SELECT id, qty, note FROM Stock ORDER BY id"
        << Rows{{"1", "10", "A"}, {"3", "14", "NULL"}, {"4", "1", "NULL"}};
    QTest::newRow("integers of every width and bits")
        << QStringList{"CREATE TABLE Gauge2(b bit, t tinyint, s smallint, i int, g bigint)",
                       "INSERT INTO Gauge2 VALUES (1, 200, -5, -2147483648, 9223372036854775807), "
                       "(0, 0, 0, 0, 0), (NULL, NULL, NULL, NULL, NULL)"}
        << "SELECT b, t, s, i, g FROM Gauge2 ORDER BY t DESC"
        << Rows{{"1", "200", "-5", "-2147483648", "9223372036854775807"},
                {"0", "0", "0", "0", "0"},
                {"NULL", "NULL", "NULL", "NULL", "NULL"}};
    QTest::newRow("dates and times")
        << QStringList{"CREATE TABLE Visit(id int NOT NULL PRIMARY KEY, day date, stamp datetime, "
                       "guest uniqueidentifier)",
                       "INSERT INTO Visit VALUES (1, '2024-02-29', '2024-02-29 10:11:12.347', "
                       "'6F9619FF-8B86-D011-B42D-00C04FC964FF'), (2, '20240301', '2024-03-01', "
                       "NULL), (3, NULL, NULL, NULL)"}
        << "SELECT id, day, stamp, guest FROM Visit WHERE day >= '2024-02-01' OR day IS NULL "
           "ORDER BY id"
        << Rows{{"1", "2024-02-29", "2024-02-29T10:11:12.347",
                 "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
                {"2", "2024-03-01", "2024-03-01T00:00:00.000", "NULL"},
                {"3", "NULL", "NULL", "NULL"}};
    QTest::newRow("a table that references itself")
        << QStringList{"CREATE TABLE Staff(id int NOT NULL PRIMARY KEY, boss int CONSTRAINT "
                       "FK_Staff_boss REFERENCES Staff(id))",
                       "INSERT INTO Staff VALUES (1, 1), (2, 1), (3, 2), (4, 3)",
                       "DELETE FROM Staff WHERE id >= 3", "INSERT INTO Staff VALUES (5, 5)",
                       "DELETE FROM Staff WHERE id = 5"}
        << "SELECT id, boss FROM Staff ORDER BY id" << Rows{{"1", "1"}, {"2", "1"}};
    QTest::newRow("WHERE with subqueries")
        << QStringList{"CREATE TABLE Owner(id int NOT NULL PRIMARY KEY)",
                       "CREATE TABLE Pet(id int NOT NULL PRIMARY KEY, owner int, note varchar(5))",
                       "INSERT INTO Owner VALUES (1), (2)",
                       "INSERT INTO Pet VALUES (10, 1, 'a'), (11, 3, 'b'), (12, NULL, 'c'), (13, "
                       "2, 'd')",
                       "UPDATE Pet SET note = 'lost' WHERE owner NOT IN (SELECT id FROM Owner)",
                       "DELETE FROM Pet WHERE NOT EXISTS (SELECT 1 FROM Owner o WHERE o.id = "
                       "Pet.owner) AND owner IS NULL"}
        << "SELECT id, owner, note FROM Pet ORDER BY id"
        << Rows{{"10", "1", "a"}, {"11", "3", "lost"}, {"13", "2", "d"}};
    QTest::newRow("rows through ALTER TABLE and sp_rename")
        << QStringList{"CREATE TABLE Client(id int NOT NULL CONSTRAINT PK_Client PRIMARY KEY, "
                       "name varchar(10) NULL, phone varchar(12), old int)",
                       "INSERT INTO Client VALUES (1, 'Ann', '123', 7), (2, NULL, NULL, 8)",
                       "ALTER TABLE Client ADD email nvarchar(40) NULL",
                       "ALTER TABLE Client ADD active bit NOT NULL CONSTRAINT DF_Client_active "
                       "DEFAULT ((1))",
                       "ALTER TABLE Client ADD memo varchar(5) CONSTRAINT DF_Client_memo "
                       "DEFAULT 'x' WITH VALUES",
                       "ALTER TABLE Client ALTER COLUMN name nvarchar(50) NULL",
                       "UPDATE Client SET phone = '000' WHERE phone IS NULL",
                       "ALTER TABLE Client ALTER COLUMN phone varchar(20) NOT NULL",
                       "ALTER TABLE Client DROP COLUMN old",
                       "EXEC sp_rename N'dbo.Client.phone', N'tel', N'COLUMN'",
                       "EXEC sp_rename N'dbo.Client', N'Customer'"}
        << "SELECT c.*, (SELECT is_nullable FROM sys.columns WHERE object_id = "
           "OBJECT_ID(N'Customer') AND name = 'tel') FROM Customer c ORDER BY c.id"
        << Rows{{"1", "Ann", "123", "NULL", "1", "x", "0"},
                {"2", "NULL", "000", "NULL", "1", "x", "0"}};
    QTest::newRow("a table rebuilt keeps its rows and identity")
        << QStringList{"CREATE TABLE Tag(id int NOT NULL CONSTRAINT PK_Tag PRIMARY KEY, name "
                       "nvarchar(10))",
                       "INSERT INTO Tag VALUES (3, N'три'), (7, N'семь')",
                       "CREATE TABLE Tmp_Tag(id int IDENTITY(1,1) NOT NULL, name nvarchar(20))",
                       "SET IDENTITY_INSERT dbo.Tmp_Tag ON",
                       "INSERT INTO dbo.Tmp_Tag (id, name) SELECT id, name FROM dbo.Tag",
                       "SET IDENTITY_INSERT dbo.Tmp_Tag OFF",
                       "DROP TABLE dbo.Tag",
                       "EXECUTE sp_rename N'dbo.Tmp_Tag', N'Tag', 'OBJECT'",
                       "ALTER TABLE dbo.Tag ADD CONSTRAINT PK_Tag PRIMARY KEY CLUSTERED (id)",
                       "INSERT INTO Tag (name) VALUES (N'новый')"}
        << "SELECT t.id, t.name, CONVERT(int, ic.last_value) FROM Tag t CROSS JOIN "
           "sys.identity_columns ic WHERE ic.object_id = OBJECT_ID(N'Tag') ORDER BY t.id"
        << Rows{{"3", "три", "8"}, {"7", "семь", "8"}, {"8", "новый", "8"}};
    QTest::newRow("a table rebuilt as SSMS's table designer scripts it")
        << QStringList{"CREATE TABLE dbo.Unit(id int NOT NULL, name varchar(10) NULL)",
                       "INSERT INTO dbo.Unit VALUES (4, 'kg'), (9, NULL)",
                       "BEGIN TRANSACTION\nSET QUOTED_IDENTIFIER ON\nSET ARITHABORT ON\nSET "
                       "NUMERIC_ROUNDABORT OFF\nSET CONCAT_NULL_YIELDS_NULL ON\nSET ANSI_NULLS "
                       "ON\nSET ANSI_PADDING ON\nSET ANSI_WARNINGS ON\nCOMMIT",
                       "BEGIN TRANSACTION",
                       "CREATE TABLE dbo.Tmp_Unit\n\t(\n\tid int NOT NULL IDENTITY (1, 1),\n\t"
                       "name varchar(10) NULL\n\t)  ON [PRIMARY]",
                       "ALTER TABLE dbo.Tmp_Unit SET (LOCK_ESCALATION = TABLE)",
                       "SET IDENTITY_INSERT dbo.Tmp_Unit ON",
                       "IF EXISTS(SELECT * FROM dbo.Unit)\n\t EXEC('INSERT INTO dbo.Tmp_Unit (id, "
                       "name)\n\t\tSELECT id, name FROM dbo.Unit WITH (HOLDLOCK TABLOCKX)')",
                       "SET IDENTITY_INSERT dbo.Tmp_Unit OFF",
                       "DROP TABLE dbo.Unit",
                       "EXECUTE sp_rename N'dbo.Tmp_Unit', N'Unit', 'OBJECT' ",
                       "ALTER TABLE dbo.Unit ADD CONSTRAINT\n\tPK_Unit PRIMARY KEY CLUSTERED \n\t"
                       "(\n\tid\n\t) WITH( STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, "
                       "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]",
                       "COMMIT",
                       "INSERT INTO dbo.Unit (name) VALUES ('t')"}
        << "SELECT u.id, u.name, c.is_identity FROM Unit u JOIN sys.columns c ON c.object_id = "
           "OBJECT_ID(N'Unit') AND c.name = 'id' ORDER BY u.id"
        << Rows{{"4", "kg", "1"}, {"9", "NULL", "1"}, {"10", "t", "1"}};
    QTest::newRow("cascading delete and SET NULL")
        << QStringList{"CREATE TABLE Folder(id int NOT NULL PRIMARY KEY)",
                       "CREATE TABLE Note(id int NOT NULL PRIMARY KEY, folder int CONSTRAINT "
                       "FK_Note_Folder REFERENCES Folder(id) ON DELETE CASCADE, moved int "
                       "CONSTRAINT FK_Note_Moved REFERENCES Folder(id) ON DELETE SET NULL)",
                       "INSERT INTO Folder VALUES (1), (2)",
                       "INSERT INTO Note VALUES (10, 1, 2), (11, 2, 1), (12, 2, 2)",
                       "DELETE FROM Folder WHERE id = 1"}
        << "SELECT n.id, n.folder, n.moved FROM Note n ORDER BY n.id"
        << Rows{{"11", "2", "NULL"}, {"12", "2", "2"}};
    QTest::newRow("key change carried to referencing rows")
        << QStringList{"CREATE TABLE Shelf(code char(2) NOT NULL PRIMARY KEY)",
                       "CREATE TABLE Book(id int NOT NULL PRIMARY KEY, shelf char(2) CONSTRAINT "
                       "FK_Book_Shelf REFERENCES Shelf(code) ON UPDATE CASCADE, spare char(2) "
                       "CONSTRAINT FK_Book_Spare REFERENCES Shelf(code) ON UPDATE SET NULL)",
                       "INSERT INTO Shelf VALUES ('A1'), ('B2')",
                       "INSERT INTO Book VALUES (1, 'A1', 'A1'), (2, 'B2', 'A1')",
                       "UPDATE Shelf SET code = 'C3' WHERE code = 'A1'"}
        << "SELECT b.id, b.shelf, b.spare FROM Book b ORDER BY b.id"
        << Rows{{"1", "C3", "NULL"}, {"2", "B2", "NULL"}};
    QTest::newRow("Cyrillic names in another case")
        << QStringList{"CREATE TABLE Книга(Код int NOT NULL PRIMARY KEY, Название nvarchar(20))",
                       "INSERT INTO КНИГА (код, название) VALUES (1, N'Азбука'), (2, N'Букварь')",
                       "UPDATE книга SET НАЗВАНИЕ = N'Ёлка' WHERE КОД = 2"}
        << "SELECT к.код, к.НАЗВАНИЕ FROM [книга] к ORDER BY к.Название"
        << Rows{{"1", "Азбука"}, {"2", "Ёлка"}};
    QTest::newRow("a table moved into another schema")
        << QStringList{"CREATE SCHEMA Archive",
                       "CREATE TABLE Memo(id int NOT NULL CONSTRAINT PK_Memo PRIMARY KEY, text "
                       "nvarchar(20) CONSTRAINT DF_Memo_text DEFAULT N'-')",
                       "CREATE TABLE Reply(memo int CONSTRAINT FK_Reply_Memo REFERENCES Memo(id))",
                       "INSERT INTO Memo VALUES (1, N'да')",
                       "INSERT INTO Reply VALUES (1)",
                       "ALTER SCHEMA [Archive] TRANSFER [Memo]",
                       "ALTER SCHEMA dbo TRANSFER OBJECT::[Archive].[Memo]",
                       "ALTER SCHEMA Archive TRANSFER [dbo].[Memo]"}
        << "SELECT o.name, SCHEMA_NAME(o.schema_id), (SELECT COUNT(*) FROM Archive.Memo), "
           "(SELECT OBJECT_SCHEMA_NAME(referenced_object_id) FROM sys.foreign_keys WHERE name = "
           "'FK_Reply_Memo') FROM sys.objects o WHERE o.name IN ('Memo', 'PK_Memo', "
           "'DF_Memo_text') ORDER BY o.name"
        << Rows{{"DF_Memo_text", "Archive", "1", "Archive"},
                {"Memo", "Archive", "1", "Archive"},
                {"PK_Memo", "Archive", "1", "Archive"}};
    QTest::newRow("another schema, joined")
        << QStringList{"CREATE SCHEMA Sales",
                       "CREATE TABLE Region(code char(2) NOT NULL "
                       "PRIMARY KEY, title nvarchar(20))",
                       "CREATE TABLE Sales.Orders(id int NOT NULL PRIMARY KEY, region char(2) "
                       "REFERENCES dbo.Region(code), amount money)",
                       "INSERT INTO Region VALUES ('MO', N'Москва'), ('SP', N'Питер')",
                       "INSERT INTO Sales.Orders VALUES (1, 'SP', 10), (2, 'MO', 2.5), (3, "
                       "NULL, NULL)"}
        << "SELECT o.id, r.title, o.amount FROM [Sales].[Orders] o LEFT JOIN dbo.Region r ON "
           "r.code = o.region ORDER BY r.title, o.id"
        << Rows{{"3", "NULL", "NULL"}, {"2", "Москва", "2.5"}, {"1", "Питер", "10"}};
}

void TestStandIn::tableRows()
{
    statementsThenCheck("rows");
}

// The rows of a _data table of statements, a check and its expected answer: the
// statements run in order through the client stack, then the check.
void TestStandIn::statementsThenCheck(const QString &database)
{
    QFETCH(QStringList, statements);
    QFETCH(QString, check);
    QFETCH(Rows, expected);

    QSqlQuery query(openDatabase(database));
    for (const QString &statement : statements)
        QVERIFY2(query.exec(statement), qPrintable(statement + ": " + query.lastError().text()));
    QVERIFY2(query.exec(check), qPrintable(query.lastError().text()));
    const Rows rows = rowsOf(query);
    QVERIFY2(rows == expected, qPrintable(shown(rows)));
}

void TestStandIn::boundRows()
{
    // Decimals come as decimals: QODBC hands them over as double unless told otherwise.
    // Values bound to parameters, as a program sends them, and the counts it reads back.
    QSqlDatabase db = openDatabase("boundrows");
    QSqlQuery query(db);
    query.setForwardOnly(true); // no server cursor: the counts come with the statements
    QVERIFY(query.exec("CREATE TABLE Item(id int NOT NULL PRIMARY KEY, name nvarchar(20), "
                       "weight decimal(6,3))"));
    QVERIFY(query.prepare("INSERT INTO Item (id, name, weight) VALUES (?, ?, ?)"));
    const QList<QVariantList> values{{1, QStringLiteral("Ёж"), 1.25},
                                     {2, QVariant(QVariant::String), QVariant()},
                                     {3, QStringLiteral("ящик"), 10}};
    for (const QVariantList &row : values) {
        for (const QVariant &v : row)
            query.addBindValue(v);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        QCOMPARE(query.numRowsAffected(), 1);
    }
    QVERIFY(query.exec("UPDATE Item SET weight = weight + 1 WHERE weight IS NOT NULL"));
    QCOMPARE(query.numRowsAffected(), 2);
    QVERIFY(query.prepare("SELECT id, name, weight FROM Item WHERE id >= ? ORDER BY name"));
    query.addBindValue(2);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    const Rows rows = rowsOf(query);
    QVERIFY2(rows == (Rows{{"2", "NULL", "NULL"}, {"3", "ящик", "11"}}), qPrintable(shown(rows)));
    QVERIFY(query.exec("DELETE FROM Item"));
    QCOMPARE(query.numRowsAffected(), 3);
}

void TestStandIn::rolledBack()
{
    // ROLLBACK undoes rows and definitions alike, whether written as T-SQL or asked of the
    // driver.
    QSqlDatabase db = openDatabase("rolledback");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QVERIFY(query.exec("CREATE TABLE Acct(id int NOT NULL PRIMARY KEY, sum money)"));
    QVERIFY(query.exec("INSERT INTO Acct VALUES (1, 10)"));
    QVERIFY(query.exec("BEGIN TRANSACTION"));
    QVERIFY(query.exec("INSERT INTO Acct VALUES (2, 20)"));
    QVERIFY(query.exec("ALTER TABLE Acct ADD note nvarchar(10) NULL"));
    QVERIFY(query.exec("CREATE TABLE Tmp_Acct(id int)"));
    QVERIFY(query.exec("SELECT @@TRANCOUNT"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QVERIFY(query.exec("ROLLBACK TRANSACTION"));
    QVERIFY(!query.exec("COMMIT"));
    QCOMPARE(query.lastError().nativeErrorCode(), QString("3902"));

    QVERIFY(db.transaction());
    QVERIFY(query.exec("UPDATE Acct SET sum = 0"));
    QVERIFY(db.rollback());
    QVERIFY(db.transaction());
    QVERIFY(query.exec("INSERT INTO Acct VALUES (3, 30)"));
    QVERIFY(db.commit());

    // XACT_ABORT: an error ends the transaction, rolled back, and the rest of its batch.
    // The batch's first statement succeeds, so the driver reports success at first.
    query.exec("SET XACT_ABORT ON\nBEGIN TRANSACTION\nINSERT INTO Acct VALUES (4, 40)\n"
               "INSERT INTO Acct VALUES (1, 1)\nINSERT INTO Acct VALUES (5, 50)\nCOMMIT");
    QVERIFY(query.exec("SELECT @@TRANCOUNT, @@ERROR"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    QCOMPARE(query.value(1).toInt(), 2627); // the error of the last statement run
    QVERIFY(query.exec("SET XACT_ABORT OFF"));

    QVERIFY(query.exec("SELECT a.*, (SELECT COUNT(*) FROM sys.tables) FROM Acct a ORDER BY id"));
    const Rows rows = rowsOf(query);
    QVERIFY2(rows == (Rows{{"1", "10", "1"}, {"3", "30", "1"}}), qPrintable(shown(rows)));
}

void TestStandIn::rowRefusals_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("numbers"); // the native code is one of them
    QTest::addColumn<QString>("message");

    QTest::newRow("NULL into a NOT NULL column")
        << "INSERT INTO Dept (title) VALUES (NULL)" << QStringList{"515", "3621"}
        << "Cannot insert the value NULL into column 'title', table 'rowrefusals.dbo.Dept'; "
           "column does not allow nulls. INSERT fails.";
    QTest::newRow("duplicate primary key")
        << "INSERT INTO Emp (num, dept, name) VALUES (1, NULL, 'x')" << QStringList{"2627", "3621"}
        << "Violation of PRIMARY KEY constraint 'PK_Emp'. Cannot insert duplicate key in object "
           "'dbo.Emp'. The duplicate key value is (1).";
    QTest::newRow("duplicate unique key in another case")
        << "INSERT INTO Dept (title) VALUES (N'КАДРЫ')" << QStringList{"2627", "3621"}
        << "Violation of UNIQUE KEY constraint 'UQ_Dept_title'. Cannot insert duplicate key in "
           "object 'dbo.Dept'. The duplicate key value is (КАДРЫ).";
    QTest::newRow("update to a duplicate key")
        << "UPDATE Emp SET num = 2 WHERE num = 1" << QStringList{"2627", "3621"}
        << "Violation of PRIMARY KEY constraint 'PK_Emp'. Cannot insert duplicate key in object "
           "'dbo.Emp'. The duplicate key value is (2).";
    QTest::newRow("missing referenced row")
        << "INSERT INTO Emp (num, dept) VALUES (9, 99)" << QStringList{"547", "3621"}
        << "The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_Emp_Dept\". The "
           "conflict occurred in database \"rowrefusals\", table \"dbo.Dept\", column 'id'.";
    QTest::newRow("referenced row deleted")
        << "DELETE FROM Dept WHERE id = 1" << QStringList{"547", "3621"}
        << "The DELETE statement conflicted with the REFERENCE constraint \"FK_Emp_Dept\". The "
           "conflict occurred in database \"rowrefusals\", table \"dbo.Emp\", column 'dept'.";
    QTest::newRow("check violated")
        << "UPDATE Dept SET budget = -1" << QStringList{"547", "3621"}
        << "The UPDATE statement conflicted with the CHECK constraint \"CK_Dept_budget\". The "
           "conflict occurred in database \"rowrefusals\", table \"dbo.Dept\", column 'budget'.";
    QTest::newRow("explicit identity value")
        << "INSERT INTO Dept (id, title) VALUES (5, N'x')" << QStringList{"544"}
        << "Cannot insert explicit value for identity column in table 'Dept' when "
           "IDENTITY_INSERT is set to OFF.";
    QTest::newRow("identity updated")
        << "UPDATE Dept SET id = 5" << QStringList{"8102"} << "Cannot update identity column 'id'.";
    QTest::newRow("computed column written")
        << "INSERT INTO Dept (title, shown) VALUES (N'x', N'y')" << QStringList{"271"}
        << "The column \"shown\" cannot be modified because it is either a computed column or is "
           "the result of a UNION operator.";
    QTest::newRow("string too long")
        << "INSERT INTO Emp (num, name) VALUES (9, 'abcdefghijk')" << QStringList{"2628", "3621"}
        << "String or binary data would be truncated in table 'rowrefusals.dbo.Emp', column "
           "'name'. Truncated value: 'abcdefghij'.";
    QTest::newRow("decimal overflow")
        << "UPDATE Dept SET budget = 12345.5" << QStringList{"8115", "3621"}
        << "Arithmetic overflow error converting numeric to data type numeric.";
    QTest::newRow("text into a number")
        << "INSERT INTO Emp (num) VALUES ('abc')" << QStringList{"245", "3621"}
        << "Conversion failed when converting the varchar value 'abc' to data type int.";
    QTest::newRow("fewer values than columns")
        << "INSERT INTO Emp (num, dept) VALUES (9)" << QStringList{"109"}
        << "There are more columns in the INSERT statement than values specified in the VALUES "
           "clause.";
    QTest::newRow("values without a column list")
        << "INSERT INTO Emp VALUES (9, 1)" << QStringList{"213"}
        << "Column name or number of supplied values does not match table definition.";
    QTest::newRow("NOT NULL column added to a table with rows")
        << "ALTER TABLE Emp ADD grade int NOT NULL" << QStringList{"4901"}
        << "ALTER TABLE only allows columns to be added that can contain nulls, or have a "
           "DEFAULT definition specified, or the column being added is an identity or timestamp "
           "column, or alternatively if none of the previous conditions are satisfied the table "
           "must be empty to allow addition of this column. Column 'grade' cannot be added to "
           "non-empty table 'Emp' because it does not satisfy these conditions.";
    QTest::newRow("column a constraint uses dropped")
        << "ALTER TABLE Dept DROP COLUMN budget" << QStringList{"5074", "4922"}
        << "The object 'CK_Dept_budget' is dependent on column 'budget'.";
    QTest::newRow("column a computed column uses dropped")
        << "ALTER TABLE Dept DROP COLUMN title" << QStringList{"5074", "4922"}
        << "ALTER TABLE DROP COLUMN title failed because one or more objects access this column.";
    QTest::newRow("narrowed under its data")
        << "ALTER TABLE Emp ALTER COLUMN name varchar(2)" << QStringList{"8152", "3621"}
        << "String or binary data would be truncated.";
    QTest::newRow("NOT NULL over NULLs")
        << "ALTER TABLE Emp ALTER COLUMN dept int NOT NULL" << QStringList{"5074", "4922"}
        << "The object 'FK_Emp_Dept' is dependent on column 'dept'.";
    QTest::newRow("NOT NULL over NULLs of a free column")
        << "ALTER TABLE Emp ALTER COLUMN name varchar(10) NOT NULL" << QStringList{"515", "3621"}
        << "Cannot insert the value NULL into column 'name', table 'rowrefusals.dbo.Emp'; column "
           "does not allow nulls. UPDATE fails.";
    QTest::newRow("key column altered")
        << "ALTER TABLE Emp ALTER COLUMN num bigint NOT NULL" << QStringList{"5074", "4922"}
        << "The object 'PK_Emp' is dependent on column 'num'.";
    QTest::newRow("check the rows break")
        << "ALTER TABLE Emp ADD CONSTRAINT CK_Emp_name CHECK (name LIKE 'A%')" << QStringList{"547"}
        << "The ALTER TABLE statement conflicted with the CHECK constraint \"CK_Emp_name\". The "
           "conflict occurred in database \"rowrefusals\", table \"dbo.Emp\", column 'name'.";
    QTest::newRow("unique key over duplicates")
        << "ALTER TABLE Emp ADD CONSTRAINT UQ_Emp_dept UNIQUE (dept)"
        << QStringList{"1505", "1750", "3621"}
        << "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for "
           "the object name 'dbo.Emp' and the index name 'UQ_Emp_dept'. The duplicate key value "
           "is (1).";
    QTest::newRow("referenced table truncated")
        << "TRUNCATE TABLE Dept" << QStringList{"4712"}
        << "Cannot truncate table 'Dept' because it is being referenced by a FOREIGN KEY "
           "constraint.";
    QTest::newRow("renamed to a name in use")
        << "EXEC sp_rename 'Emp', 'Dept'" << QStringList{"15335"}
        << "Error: The new name 'Dept' is already in use as a object name and would cause a "
           "duplicate that is not permitted.";
    QTest::newRow("column renamed to a name in use")
        << "EXEC sp_rename 'Emp.name', 'dept', 'COLUMN'" << QStringList{"15335"}
        << "Error: The new name 'dept' is already in use as a COLUMN name and would cause a "
           "duplicate that is not permitted.";
    QTest::newRow("missing column renamed")
        << "EXEC sp_rename 'Emp.nobody', 'x', 'COLUMN'" << QStringList{"15248"}
        << "Either the parameter @objname is ambiguous or the claimed @objtype (COLUMN) is "
           "wrong.";
}

void TestStandIn::rowRefusals()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, numbers);
    QFETCH(QString, message);

    if (!m_server->databases().contains("rowrefusals")) {
        QCOMPARE(m_server->exec("master", "CREATE DATABASE rowrefusals"), QStringList());
        QCOMPARE(m_server->exec(
                     "rowrefusals",
                     "CREATE TABLE Dept(id int IDENTITY(1,1) NOT NULL CONSTRAINT PK_Dept PRIMARY "
                     "KEY, title nvarchar(20) NOT NULL CONSTRAINT UQ_Dept_title UNIQUE, budget "
                     "decimal(6,2) CONSTRAINT CK_Dept_budget CHECK (budget >= 0), shown AS "
                     "(title + N'!'))\n"
                     "CREATE TABLE Emp(num int NOT NULL CONSTRAINT PK_Emp PRIMARY KEY, dept int "
                     "CONSTRAINT FK_Emp_Dept REFERENCES Dept(id), name varchar(10))\n"
                     "INSERT INTO Dept (title, budget) VALUES (N'Кадры', 10), (N'Склад', NULL)\n"
                     "INSERT INTO Emp VALUES (1, 1, 'Ann'), (2, 1, NULL), (3, NULL, 'Bob')"),
                 QStringList());
    }
    const QString snapshot =
        "SELECT 'Dept', id, title, CONVERT(nvarchar(20), budget), shown FROM Dept UNION ALL "
        "SELECT 'Emp', num, CONVERT(nvarchar(20), dept), name, NULL FROM Emp";
    QSqlDatabase db = connect("rowrefusals");
    QSqlQuery query(db);
    QVERIFY2(query.exec(snapshot), qPrintable(query.lastError().text()));
    const Rows before = rowsOf(query);
    const QVector<StandIn::ColumnInfo> columnsBefore = m_server->columns("rowrefusals", "Emp");
    QVERIFY(!query.exec(statement));
    QVERIFY2(query.lastError().databaseText().contains(message),
             qPrintable(query.lastError().databaseText()));
    QVERIFY2(numbers.contains(query.lastError().nativeErrorCode()),
             qPrintable(query.lastError().nativeErrorCode()));
    // A refused statement changes nothing.
    QVERIFY2(query.exec(snapshot), qPrintable(query.lastError().text()));
    QVERIFY2(rowsOf(query) == before, qPrintable(shown(before)));
    QCOMPARE(m_server->tables("rowrefusals"), (QStringList{"Dept", "Emp"}));
    QCOMPARE(m_server->columns("rowrefusals", "Emp").size(), columnsBefore.size());
}

QTEST_MAIN(TestStandIn)
#include "tst_standin.moc"
