// The stand-in must answer as SQL Server does: checked through FreeTDS's own tools
// and through QODBC with the statements the editor sends.
#include "standin.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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
const QString kUserTables = QStringLiteral(
    "select name from sys.objects WHERE type_desc='USER_TABLE'");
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
const QString kUserTableById = QStringLiteral(
    "select name from sys.objects WHERE type_desc='USER_TABLE' and object_id=:id3");

// A deployed script as the editor generates it: both constraint forms, a composite
// key, every character type, Cyrillic names and a table the import leaves out.
const QStringList kScript {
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

private:
    QSqlDatabase connect(const QString &database);
    std::unique_ptr<StandIn> m_server;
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
    m_server.reset();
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
    QTest::newRow("tsql")
        << "tsql"
        << QStringList {"-H", "127.0.0.1", "-p", port, "-U", StandIn::defaultUser(), "-P",
                        StandIn::defaultPassword(), "-D", "tempdb"}
        << QByteArray("SELECT name FROM sys.databases\ngo\nexit\n");
    // isql finds the driver by the name "SQL Server" through the test's odbcinst.ini.
    QTest::newRow("isql")
        << "isql"
        << QStringList {"-v", "-b", "-k",
                        m_server->connectionString("tempdb") + "UID=" + StandIn::defaultUser()
                            + ";PWD=" + StandIn::defaultPassword() + ";"}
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
    QVERIFY2(names == (QStringList {"master", "tempdb", "model", "msdb"}), qPrintable(output));
}

void TestStandIn::login_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("serverText");   // empty: the login succeeds

    QTest::newRow("tempdb") << "tempdb" << "sa" << StandIn::defaultPassword() << "";
    QTest::newRow("user names ignore case") << "master" << "SA" << StandIn::defaultPassword()
                                            << "";
    QTest::newRow("wrong password") << "tempdb" << "sa" << "wrong"
                                    << "Login failed for user 'sa'.";
    QTest::newRow("passwords keep case") << "tempdb" << "sa" << StandIn::defaultPassword().toUpper()
                                         << "Login failed for user 'sa'.";
    QTest::newRow("unknown user") << "tempdb" << "nobody" << "x"
                                  << "Login failed for user 'nobody'.";
    QTest::newRow("unknown database")
        << "nowhere" << "sa" << StandIn::defaultPassword()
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
    QCOMPARE(names, (QList<QStringList> {{"master"}, {"tempdb"}, {"model"}, {"msdb"},
                                         {"zeta"}, {"alpha"}}));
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
    QCOMPARE(readAll(q1), (QList<QStringList> {
                              {"Badge", "num", "int", "4"},
                              {"Dept", "id", "int", "4"},
                              {"Dept", "title", "varchar", "50"},
                              {"Emp", "id_FK", "int", "4"},
                              {"Emp", "memo", "varchar", "-1"},
                              {"Emp", "num", "int", "4"},
                              {"Отдел", "код", "int", "4"},
                              {"Отдел", "название", "nvarchar", "80"},
                              {"Отдел", "шифр", "char", "3"}}));

    QVERIFY(q1.exec(kUserTables));
    QCOMPARE(readAll(q1), (QList<QStringList> {{"Dept"}, {"Emp"}, {"Badge"}, {"Отдел"},
                                               {"sysdiagrams"}}));

    // Primary keys by table name: named, unnamed and composite.
    QSqlQuery q2(db);
    q2.setForwardOnly(forwardOnly);
    const QList<QPair<QString, QStringList>> keys {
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
    QCOMPARE(readAll(q1), (QList<QStringList> {{"FK_Emp_Dept"}, {"FK_Badge_Emp"}}));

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
        seen << QStringLiteral("%1.%2->%3 pk %4").arg(referencing, row.at(0), referenced,
                                                      pk.join(','));
    }
    QCOMPARE(seen, (QStringList {"Emp.id_FK->Dept pk num", "Badge.num->Emp pk num"}));

    // Unnamed keys get SQL Server's generated names.
    const QVector<StandIn::ConstraintInfo> constraints = m_server->constraints(dbName, "Отдел");
    QCOMPARE(constraints.size(), 1);
    QVERIFY2(QRegularExpression("^PK__Отдел__[0-9A-F]{16}$").match(constraints[0].name).hasMatch(),
             qPrintable(constraints[0].name));
    QCOMPARE(constraints[0].columns, (QStringList {"код", "шифр"}));

    // Deletions the editor queues after an import.
    QVERIFY(ddl.exec("ALTER TABLE [Dept] DROP COLUMN [title];"));
    QVERIFY(ddl.exec("DROP TABLE [Badge];"));
    QCOMPARE(m_server->tables(dbName), (QStringList {"Dept", "Emp", "Отдел", "sysdiagrams"}));
    QCOMPARE(m_server->columns(dbName, "dept").size(), 1);
}

void TestStandIn::serverErrors_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("number");    // of the last message: 1750 follows key errors
    QTest::addColumn<QString>("message");

    QTest::newRow("constraint name taken") << "CREATE TABLE B(id int NOT NULL CONSTRAINT PK_id "
                                              "PRIMARY KEY(id))"
                                           << "1750"
                                           << "There is already an object named 'PK_id' in the "
                                              "database.";
    QTest::newRow("table name taken") << "CREATE TABLE a(x int)" << "2714"
                                      << "There is already an object named 'a' in the database.";
    QTest::newRow("missing referenced table")
        << "CREATE TABLE C(n int, CONSTRAINT FK_C_Nope FOREIGN KEY (n) REFERENCES Nope(id))"
        << "1750" << "Foreign key 'FK_C_Nope' references invalid table 'Nope'.";
    QTest::newRow("missing referencing column")
        << "CREATE TABLE C(n int, CONSTRAINT FK_C_A FOREIGN KEY (id) REFERENCES A(id))"
        << "1750" << "Foreign key 'FK_C_A' references invalid column 'id' in referencing table 'C'.";
    QTest::newRow("no matching key")
        << "CREATE TABLE C(n int, CONSTRAINT FK_C_A FOREIGN KEY (n) REFERENCES A(v))"
        << "1750" << "There are no primary or candidate keys in the referenced table 'A' that "
                     "match the referencing column list in the foreign key 'FK_C_A'.";
    QTest::newRow("type mismatch")
        << "CREATE TABLE C(n char(3) CONSTRAINT FK_C_A FOREIGN KEY (n) REFERENCES A(id))"
        << "1750" << "Column 'A.id' is not the same data type as referencing column 'C.n' in "
                     "foreign key 'FK_C_A'.";
    QTest::newRow("duplicate column") << "CREATE TABLE C(n int, N int)" << "2705"
                                      << "Column names in each table must be unique. Column "
                                         "name 'N' in table 'C' is specified more than once.";
    QTest::newRow("drop referenced table") << "DROP TABLE [A];" << "3726"
                                           << "Could not drop object 'A' because it is "
                                              "referenced by a FOREIGN KEY constraint.";
    QTest::newRow("drop missing table") << "DROP TABLE [Nope];" << "3701"
                                        << "Cannot drop the table 'Nope', because it does not "
                                           "exist or you do not have permission.";
    QTest::newRow("drop key column") << "ALTER TABLE [A] DROP COLUMN [id];" << "4922"
                                     << "The object 'PK_id' is dependent on column 'id'.";
    QTest::newRow("empty key list")
        << "CREATE TABLE C(n int, CONSTRAINT FK_C_A FOREIGN KEY () REFERENCES A(id))"
        << "102" << "Incorrect syntax near ')'.";
    QTest::newRow("unknown view") << "select name from sys.nothing" << "208"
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
    QTest::newRow("Cyrillic_General_CI_AS") << "Cyrillic_General_CI_AS" << "Сотрудник";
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
    query.bindValue(":id2", table.toLower());   // names compare case-insensitively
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

QTEST_MAIN(TestStandIn)
#include "tst_standin.moc"
