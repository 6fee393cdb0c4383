#include "app/mainwindow.h"
#include "app/myscene.h"
#include "db/catalogreader.h"
#include "db/comparedialog.h"
#include "db/schemacompare.h"
#include "db/sheetcatalog.h"
#include "ddl/alterscript.h"
#include "ddl/scriptexecution.h"
#include "diagramcheck.h"
#include "dialogs/atrparam.h"
#include "dialogs/setsvyaz.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sqlnames.h"
#include "quicksetup.h"
#include "standinsession.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {
// A catalog written the short way: "Dept: id int key, name varchar(50)".
struct TableShape
{
    QString name;        // "Dept" or "Sales.Region"
    QStringList columns; // "id int", "name varchar(50)"
    QStringList key;
    QVector<QStringList> uniqueKeys = {};
};
struct KeyShape
{
    QString table;
    QStringList columns;
    QString referenced;
    QStringList referencedColumns;
    QString name = QString();
};

// "name type" and then its properties, each a word: NN (NOT NULL), ID (IDENTITY(1,1)),
// DF:expression, CK:expression, AS:expression, PS (PERSISTED), DS:description.
// DEFAULT and CHECK take the names DF_<table>_<column> and CK_<table>_<column>.
CatalogColumn columnOf(const QString &table, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    CatalogColumn column{parts.at(0), parts.at(1), QString()};
    ColumnProperties &properties = column.properties;
    for (const QString &part : parts.mid(2)) {
        const QString value = part.mid(3);
        if (part == QLatin1String("NN"))
            properties.notNull = true;
        else if (part == QLatin1String("ID"))
            properties.identity = properties.notNull = true;
        else if (part == QLatin1String("PS"))
            properties.persisted = true;
        else if (part.startsWith(QLatin1String("DF:")))
            properties.defaultValue = value;
        else if (part.startsWith(QLatin1String("CK:")))
            properties.check = value;
        else if (part.startsWith(QLatin1String("AS:")))
            properties.computed = value;
        else if (part.startsWith(QLatin1String("DS:")))
            properties.description = value;
    }
    if (!properties.defaultValue.isEmpty())
        column.defaultName = QStringLiteral("DF_") + table + QLatin1Char('_') + column.name;
    if (!properties.check.isEmpty())
        column.checkName = QStringLiteral("CK_") + table + QLatin1Char('_') + column.name;
    return column;
}

Catalog catalogOf(const QVector<TableShape> &tables, const QVector<KeyShape> &keys = {})
{
    Catalog catalog;
    int id = 0;
    QHash<QString, int> ids;
    for (const TableShape &shape : tables) {
        CatalogTable table;
        table.id = ++id;
        const int dot = shape.name.indexOf(QLatin1Char('.'));
        table.schema = dot < 0 ? QStringLiteral("dbo") : shape.name.left(dot);
        table.name = shape.name.mid(dot + 1);
        for (const QString &column : shape.columns)
            table.columns.append(columnOf(table.name, column));
        table.primaryKey = shape.key;
        table.primaryKeyName = QStringLiteral("PK_") + table.name;
        table.uniqueKeys = shape.uniqueKeys;
        for (const QStringList &unique : shape.uniqueKeys) {
            table.uniqueKeyNames.append(QStringLiteral("UQ_") + table.name + QLatin1Char('_') +
                                        unique.join(QLatin1Char('_')));
            table.uniqueKeyIsIndex.append(false);
        }
        ids.insert(shape.name, table.id);
        catalog.tables.append(table);
    }
    for (const KeyShape &shape : keys) {
        CatalogForeignKey key;
        key.name = shape.name.isEmpty()
                       ? QStringLiteral("FK_") + shape.table + QLatin1Char('_') + shape.referenced
                       : shape.name;
        key.parentId = ids.value(shape.table);
        key.referencedId = ids.value(shape.referenced);
        key.columns = shape.columns;
        key.referencedColumns = shape.referencedColumns;
        catalog.foreignKeys.append(key);
    }
    return catalog;
}

// "table | name | change | database | sheet", "!" after a change that loses data.
QStringList describe(const SchemaComparison &comparison)
{
    QStringList lines;
    for (const SchemaDifference &difference : comparison.differences)
        lines.append(QStringList{comparison.tableOf(difference), difference.name,
                                 changeText(difference.change()) +
                                     (difference.losesData ? QStringLiteral("!") : QString()),
                                 difference.databaseValue, difference.sheetValue}
                         .join(QStringLiteral(" | ")));
    return lines;
}

QVector<bool> all(const SchemaComparison &comparison)
{
    return QVector<bool>(comparison.differences.size(), true);
}

// The tree as the user reads it: "name | column 1 | column 2 | column 3", a
// child after its table with "  " before it, "[x]" or "[ ]" before a check box.
QStringList treeLines(const QTreeWidget *tree)
{
    QStringList lines;
    const std::function<void(const QTreeWidgetItem *, const QString &)> visit =
        [&](const QTreeWidgetItem *item, const QString &indent) {
            QString box;
            if (item->data(0, Qt::CheckStateRole).isValid())
                box = item->checkState(0) == Qt::Checked ? QStringLiteral("[x] ")
                                                         : QStringLiteral("[ ] ");
            lines.append(
                indent + box +
                QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(
                    QStringLiteral(" | ")));
            for (int i = 0; i < item->childCount(); ++i)
                visit(item->child(i), indent + QStringLiteral("  "));
        };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i), QString());
    return lines;
}

// SSMS's "Script Table as CREATE" form for the tables of the scenarios.
const QString SeedShop = QStringLiteral(
    "CREATE TABLE [dbo].[Dept](\n"
    "\t[id] [int] NOT NULL,\n"
    "\t[title] [varchar](40) NULL,\n"
    " CONSTRAINT [PK_Dept] PRIMARY KEY CLUSTERED \n"
    "(\n\t[id] ASC\n)WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, "
    "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]\n"
    ") ON [PRIMARY]\n"
    "GO\n"
    "CREATE TABLE [dbo].[Emp](\n"
    "\t[num] [int] NOT NULL,\n"
    "\t[fio] [varchar](60) NULL,\n"
    "\t[dept] [int] NULL,\n"
    "\t[note] [varchar](100) NULL,\n"
    "\t[boss] [int] NULL,\n"
    " CONSTRAINT [PK_Emp] PRIMARY KEY CLUSTERED \n"
    "(\n\t[num] ASC\n)WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, "
    "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]\n"
    ") ON [PRIMARY]\n"
    "GO\n"
    "ALTER TABLE [dbo].[Emp]  WITH CHECK ADD  CONSTRAINT [FK_Emp_Dept] FOREIGN KEY([dept])\n"
    "REFERENCES [dbo].[Dept] ([id])\n"
    "GO\n"
    "ALTER TABLE [dbo].[Emp] CHECK CONSTRAINT [FK_Emp_Dept]\n"
    "GO\n"
    "ALTER TABLE [dbo].[Emp]  WITH CHECK ADD  CONSTRAINT [FK_Emp_Emp] FOREIGN KEY([boss])\n"
    "REFERENCES [dbo].[Emp] ([num])\n"
    "GO\n"
    "ALTER TABLE [dbo].[Emp] CHECK CONSTRAINT [FK_Emp_Emp]\n"
    "GO\n"
    "CREATE TABLE [dbo].[Note](\n"
    "\t[id] [int] NOT NULL,\n"
    "\t[line] [int] NOT NULL,\n"
    " CONSTRAINT [PK_Note] PRIMARY KEY CLUSTERED \n"
    "(\n\t[id] ASC\n)WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, "
    "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]\n"
    ") ON [PRIMARY]\n"
    "GO\n"
    "INSERT [dbo].[Dept] ([id], [title]) VALUES (1, N'Бухгалтерия')\n"
    "INSERT [dbo].[Dept] ([id], [title]) VALUES (2, N'Склад')\n"
    "GO\n"
    "INSERT [dbo].[Emp] ([num], [fio], [dept], [note], [boss]) VALUES (10, N'Иванов', 1, NULL, "
    "NULL)\n"
    "INSERT [dbo].[Emp] ([num], [fio], [dept], [note], [boss]) VALUES (11, N'Петрова', 2, "
    "N'с 2020 года', 10)\n"
    "GO\n"
    "INSERT [dbo].[Note] ([id], [line]) VALUES (1, 1)\n"
    "INSERT [dbo].[Note] ([id], [line]) VALUES (2, 1)\n"
    "GO\n");

// Every table's rows as the server holds them: per table its columns and, per
// row, the values (NULL as "NULL").
struct TableRows
{
    QStringList columns;
    QVector<QStringList> rows;
};
using DatabaseRows = QMap<QString, TableRows>;

QString bracketed(const QString &name)
{
    return QLatin1Char('[') + QString(name).replace("]", "]]") + QLatin1Char(']');
}

TableRows rowsOf(const StandIn &server, const QString &table, const QStringList &columns)
{
    QStringList selected;
    for (const QString &column : columns)
        selected.append(bracketed(column));
    const QJsonObject answer =
        server.control({{"cmd", "exec"},
                        {"db", "Cmp"},
                        {"sql", QStringLiteral("SELECT ") + selected.join(", ") +
                                    QStringLiteral(" FROM ") + bracketedTableName(table)}});
    TableRows rows{columns, {}};
    for (const QJsonValue &result : answer.value("rows").toArray()) {
        for (const QJsonValue &row : result.toArray()) {
            QStringList values;
            for (const QJsonValue &value : row.toArray())
                values.append(value.isNull() ? QStringLiteral("NULL")
                                             : value.toVariant().toString());
            rows.rows.append(values);
        }
    }
    std::sort(rows.rows.begin(), rows.rows.end());
    return rows;
}

DatabaseRows databaseRows(const StandIn &server)
{
    DatabaseRows all;
    for (const QString &table : server.tables("Cmp")) {
        QStringList columns;
        for (const StandIn::ColumnInfo &column : server.columns("Cmp", table))
            columns.append(column.name);
        all.insert(table, rowsOf(server, table, columns));
    }
    return all;
}

// The rows of every column kept, under its name after the renames
// ("old>new" of tables as "dbo.old", of columns bare), before and after.
QStringList keptRowsDiffer(const StandIn &server, const DatabaseRows &before,
                           const QStringList &renames)
{
    QHash<QString, QString> renamed;
    for (const QString &pair : renames) {
        const QStringList names = pair.split(QLatin1Char('>'));
        renamed.insert(QString(names.at(0)).remove(QStringLiteral("dbo.")),
                       QString(names.at(1)).remove(QStringLiteral("dbo.")));
    }
    QStringList problems;
    const QStringList tablesAfter = server.tables("Cmp");
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString table = renamed.value(it.key(), it.key());
        if (!tablesAfter.contains(table))
            continue;
        QStringList columnsAfter;
        for (const StandIn::ColumnInfo &column : server.columns("Cmp", table))
            columnsAfter.append(column.name);
        QStringList keptBefore, keptAfter;
        for (const QString &column : it.value().columns) {
            if (columnsAfter.contains(renamed.value(column, column))) {
                keptBefore.append(column);
                keptAfter.append(renamed.value(column, column));
            }
        }
        QVector<QStringList> expected;
        for (const QStringList &row : it.value().rows) {
            QStringList values;
            for (const QString &column : keptBefore)
                values.append(row.at(it.value().columns.indexOf(column)));
            expected.append(values);
        }
        std::sort(expected.begin(), expected.end());
        if (rowsOf(server, table, keptAfter).rows != expected)
            problems.append(QStringLiteral("rows of ") + table + QStringLiteral(" changed"));
        if (expected.isEmpty())
            problems.append(QStringLiteral("no rows in ") + table);
    }
    return problems;
}
} // namespace

Q_DECLARE_METATYPE(Catalog)

class TestCompare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void comparison_data();
    void comparison();
    void renamesPairObjects();
    void changeScript_data();
    void changeScript();
    void narrowing_data();
    void narrowing();
    void statementOutcomes_data();
    void statementOutcomes();
    void changeScriptRunsInOrder();
    void failedTransactionRollsBack();
    void sheetAsCatalog();

    void dialogShowsDifferences();
    void dialogMarksRename();

    void actionsFollowConnection();
    void freshImportAgrees_data();
    void freshImportAgrees();
    void generatedScriptAgrees_data();
    void generatedScriptAgrees();
    void scenarios_data();
    void scenarios();
    void updateFromDatabase();
    void notNullOverNulls();
    void failedRebuildKeepsTable();
    void unreadCatalogChangesNothing_data();
    void unreadCatalogChangesNothing();

private:
    MainWindow *openImported(const QString &seed);
    CompareDialog *compare();
    QString runChangeScript(CompareDialog *dialog);

    StandInSession session;
    QPointer<MainWindow> window;
};

void TestCompare::initTestCase()
{
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
}

void TestCompare::cleanup()
{
    session.end();
    delete window;
}

void TestCompare::comparison_data()
{
    QTest::addColumn<Catalog>("database");
    QTest::addColumn<Catalog>("sheet");
    QTest::addColumn<QStringList>("expected");

    const TableShape dept{"Dept", {"id int", "title varchar(40)"}, {"id"}};
    const TableShape emp{"Emp", {"num int", "dept int"}, {"num"}};
    const KeyShape empDept{"Emp", {"dept"}, "Dept", {"id"}};
    QTest::newRow("same") << catalogOf({dept, emp}, {empDept})
                          << catalogOf({dept, emp}, {{"Emp", {"DEPT"}, "Dept", {"id"}, "other"}})
                          << QStringList();
    QTest::newRow("letter case of names")
        << catalogOf({dept}) << catalogOf({{"DEPT", {"ID int", "Title VARCHAR(40)"}, {"Id"}}})
        << QStringList();
    QTest::newRow("table added and removed")
        << catalogOf({dept, emp}) << catalogOf({dept, {"Sales.Region", {"code int"}, {"code"}}})
        << QStringList{"dbo.Emp | dbo.Emp | удалено! | dbo.Emp | ",
                       "Sales.Region | Sales.Region | добавлено |  | Sales.Region"};
    QTest::newRow("columns")
        << catalogOf({{"Emp",
                       {"num int", "fio varchar(60)", "note varchar(100)", "age smallint"},
                       {"num"}}})
        << catalogOf({{"Emp",
                       {"num int", "fio varchar(80)", "note varchar(50)", "age int", "born date"},
                       {"num"}}})
        << QStringList{"dbo.Emp | fio | изменено | varchar(60) | varchar(80)",
                       "dbo.Emp | note | изменено! | varchar(100) | varchar(50)",
                       "dbo.Emp | age | изменено | smallint | int",
                       "dbo.Emp | born | добавлено |  | date"};
    QTest::newRow("column removed") << catalogOf({{"Emp", {"num int", "fio varchar(60)"}, {"num"}}})
                                    << catalogOf({{"Emp", {"num int"}, {"num"}}})
                                    << QStringList{"dbo.Emp | fio | удалено! | varchar(60) | "};
    QTest::newRow("primary key") << catalogOf({{"Emp", {"num int", "tab int"}, {"num"}}})
                                 << catalogOf({{"Emp", {"num int", "tab int"}, {"tab", "num"}}})
                                 << QStringList{
                                        "dbo.Emp | PRIMARY KEY | изменено | (num) | (tab, num)"};
    QTest::newRow("composite key in another order")
        << catalogOf({{"Emp", {"a int", "b int"}, {"b", "a"}}})
        << catalogOf({{"Emp", {"a int", "b int"}, {"a", "b"}}}) << QStringList();
    QTest::newRow("foreign key added and removed")
        << catalogOf({dept, emp, {"Job", {"id int"}, {"id"}}}, {empDept})
        << catalogOf({dept, emp, {"Job", {"id int"}, {"id"}}},
                     {{"Emp", {"dept"}, "Job", {"id"}, "FK_Emp_Job"}})
        << QStringList{"dbo.Emp | FK_Emp_Dept | удалено | (dept) → dbo.Dept (id) | ",
                       "dbo.Emp | FK_Emp_Job | добавлено |  | (dept) → dbo.Job (id)"};
    QTest::newRow("foreign key to a removed table")
        << catalogOf({dept, emp}, {empDept})
        << catalogOf({{"Emp", {"num int", "dept int"}, {"num"}}})
        << QStringList{"dbo.Dept | dbo.Dept | удалено! | dbo.Dept | ",
                       "dbo.Emp | FK_Emp_Dept | удалено | (dept) → dbo.Dept (id) | "};
    QTest::newRow("self-reference")
        << catalogOf({{"Emp", {"num int", "boss int"}, {"num"}}})
        << catalogOf({{"Emp", {"num int", "boss int"}, {"num"}}},
                     {{"Emp", {"boss"}, "Emp", {"num"}}})
        << QStringList{"dbo.Emp | FK_Emp_Emp | добавлено |  | (boss) → dbo.Emp (num)"};
    QTest::newRow("degree: a unique key on the foreign key's columns")
        << catalogOf({dept, emp}, {empDept})
        << catalogOf({dept, {"Emp", {"num int", "dept int"}, {"num"}, {{"dept"}}}}, {empDept})
        << QStringList{"dbo.Emp | UNIQUE (dept) | добавлено |  | (dept)"};
    QTest::newRow("degree: one to many again")
        << catalogOf({dept, {"Emp", {"num int", "dept int"}, {"num"}, {{"dept"}}}}, {empDept})
        << catalogOf({dept, emp}, {empDept})
        << QStringList{"dbo.Emp | UNIQUE (dept) | удалено | (dept) | "};
    QTest::newRow("column properties")
        << catalogOf({{"Emp",
                       {"num int", "fio varchar(60)", "age int DF:((0))",
                        "code int CK:([code]>(0))", "pay money", "tax money AS:([pay]*(0.2))"},
                       {"num"}}})
        << catalogOf({{"Emp",
                       {"num int", "fio varchar(60) NN DS:ФИО", "age int DF:0",
                        "code int CK:code>10", "pay money DF:0", "tax money AS:pay*0.2 PS"},
                       {"num"}}})
        << QStringList{"dbo.Emp | fio: NOT NULL | изменено! | NULL | NOT NULL",
                       "dbo.Emp | fio: описание | изменено |  | ФИО",
                       "dbo.Emp | code: CHECK | изменено | ([code]>(0)) | code>10",
                       "dbo.Emp | pay: DEFAULT | изменено |  | 0",
                       "dbo.Emp | tax: AS | изменено | ([pay]*(0.2)) | pay*0.2 PERSISTED"};
    QTest::newRow("identity") << catalogOf({{"Emp", {"num int", "fio varchar(60)"}, {"num"}}})
                              << catalogOf({{"Emp", {"num int ID", "fio varchar(60)"}, {"num"}}})
                              << QStringList{
                                     "dbo.Emp | num: IDENTITY | изменено |  | IDENTITY(1,1)"};
    QTest::newRow("a unique key the sheet lacks")
        << catalogOf({{"Emp", {"num int", "mail varchar(50)"}, {"num"}, {{"mail"}}}})
        << catalogOf({{"Emp", {"num int", "mail varchar(50)"}, {"num"}}})
        << QStringList{"dbo.Emp | UNIQUE (mail) | удалено | (mail) | "};
}

void TestCompare::comparison()
{
    QFETCH(Catalog, database);
    QFETCH(Catalog, sheet);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(compareSchemas(database, sheet)), expected);
}

void TestCompare::renamesPairObjects()
{
    const Catalog database = catalogOf({{"Staff", {"num int", "fio varchar(60)"}, {"num"}}});
    const Catalog sheet = catalogOf({{"Emp", {"num int", "name varchar(60)"}, {"num"}}});
    QCOMPARE(describe(compareSchemas(database, sheet)),
             QStringList({"dbo.Staff | dbo.Staff | удалено! | dbo.Staff | ",
                          "dbo.Emp | dbo.Emp | добавлено |  | dbo.Emp"}));
    SchemaRenames renames;
    renames.tables.append(qMakePair(QStringLiteral("dbo.Staff"), QStringLiteral("dbo.Emp")));
    QCOMPARE(describe(compareSchemas(database, sheet, renames)),
             QStringList({"dbo.Emp | dbo.Emp | изменено | dbo.Staff | dbo.Emp",
                          "dbo.Emp | fio | удалено! | varchar(60) | ",
                          "dbo.Emp | name | добавлено |  | varchar(60)"}));
    renames.columns.append(SchemaRenames::Column{"dbo.Emp", "fio", "name"});
    const SchemaComparison renamed = compareSchemas(database, sheet, renames);
    QCOMPARE(describe(renamed), QStringList({"dbo.Emp | dbo.Emp | изменено | dbo.Staff | dbo.Emp",
                                             "dbo.Emp | name | изменено | fio | name"}));
    QCOMPARE(alterScript(renamed, all(renamed)),
             QStringList({"EXEC sp_rename N'[Staff].[fio]', N'name', N'COLUMN';",
                          "EXEC sp_rename N'[Staff]', N'Emp';"}));

    // Into another schema: moved there, then renamed.
    SchemaRenames moved;
    moved.tables.append(qMakePair(QStringLiteral("dbo.Staff"), QStringLiteral("Sales.Emp")));
    const SchemaComparison across = compareSchemas(
        database, catalogOf({{"Sales.Emp", {"num int", "fio varchar(60)"}, {"num"}}}), moved);
    QCOMPARE(describe(across),
             QStringList{"Sales.Emp | Sales.Emp | изменено | dbo.Staff | Sales.Emp"});
    QCOMPARE(alterScript(across, all(across)),
             QStringList({"IF NOT EXISTS (SELECT * FROM sys.schemas WHERE name = N'Sales') EXEC "
                          "sys.sp_executesql N'CREATE SCHEMA [Sales]';",
                          "ALTER SCHEMA [Sales] TRANSFER [Staff];",
                          "EXEC sp_rename N'[Sales].[Staff]', N'Emp';"}));
}

void TestCompare::changeScript_data()
{
    QTest::addColumn<Catalog>("database");
    QTest::addColumn<Catalog>("sheet");
    QTest::addColumn<QStringList>("expected");

    const TableShape dept{"Dept", {"id int", "title varchar(40)"}, {"id"}};
    const TableShape emp{"Emp", {"num int", "dept int"}, {"num"}};
    const KeyShape empDept{"Emp", {"dept"}, "Dept", {"id"}};
    QTest::newRow("every step in its order")
        << catalogOf({dept,
                      {"Emp", {"num int", "dept int", "note varchar(100)"}, {"num"}},
                      {"Old", {"a int"}, {"a"}}},
                     {empDept})
        << catalogOf({{"Dept", {"id int", "title varchar(80)", "city varchar(30)"}, {"id"}},
                      {"Emp", {"num int", "dept int", "note varchar(10)", "job int"}, {"num"}},
                      {"Job", {"id int"}, {"id"}},
                      {"Sales.Region", {"code int", "job int"}, {"code"}}},
                     {{"Emp", {"job"}, "Job", {"id"}, "FK_Emp_Job"},
                      {"Sales.Region", {"job"}, "Job", {"id"}, "FK_Region_Job"}})
        << QStringList{
               "ALTER TABLE [Emp] DROP CONSTRAINT [FK_Emp_Dept];",
               "ALTER TABLE [Dept] ALTER COLUMN [title] varchar(80) NULL;",
               DataLossComment,
               "DROP TABLE [Old];",
               "ALTER TABLE [Emp] ALTER COLUMN [note] varchar(10) NULL;",
               "ALTER TABLE [Dept] ADD [city] varchar(30) NULL;",
               "ALTER TABLE [Emp] ADD [job] int NULL;",
               "CREATE TABLE [Job] ([id] int NOT NULL, CONSTRAINT [PK_Job] PRIMARY KEY ([id]));",
               "IF NOT EXISTS (SELECT * FROM sys.schemas WHERE name = N'Sales') EXEC "
               "sys.sp_executesql N'CREATE SCHEMA [Sales]';",
               "CREATE TABLE [Sales].[Region] ([code] int NOT NULL, [job] int NULL, CONSTRAINT "
               "[PK_Region] PRIMARY KEY ([code]));",
               "ALTER TABLE [Emp] ADD CONSTRAINT [FK_Emp_Job] FOREIGN KEY ([job]) REFERENCES "
               "[Job] ([id]);",
               "ALTER TABLE [Sales].[Region] ADD CONSTRAINT [FK_Region_Job] FOREIGN KEY ([job]) "
               "REFERENCES [Job] ([id]);"};
    QTest::newRow("a key changed: its foreign keys make way and come back")
        << catalogOf({{"Dept", {"id int", "code int"}, {"id"}}, emp}, {empDept})
        << catalogOf({{"Dept", {"id int", "code int"}, {"id", "code"}}, emp}, {})
        << QStringList{"ALTER TABLE [Emp] DROP CONSTRAINT [FK_Emp_Dept];",
                       "ALTER TABLE [Dept] DROP CONSTRAINT [PK_Dept];",
                       "ALTER TABLE [Dept] ALTER COLUMN [code] int NOT NULL;",
                       "ALTER TABLE [Dept] ADD CONSTRAINT [PK_Dept] PRIMARY KEY ([id], [code]);"};
    QTest::newRow("a referenced key column widened")
        << catalogOf(
               {{"Dept", {"id smallint"}, {"id"}}, {"Emp", {"num int", "dept smallint"}, {"num"}}},
               {empDept})
        << catalogOf({{"Dept", {"id int"}, {"id"}}, {"Emp", {"num int", "dept int"}, {"num"}}},
                     {empDept})
        << QStringList{"ALTER TABLE [Emp] DROP CONSTRAINT [FK_Emp_Dept];",
                       "ALTER TABLE [Dept] DROP CONSTRAINT [PK_Dept];",
                       "ALTER TABLE [Dept] ALTER COLUMN [id] int NOT NULL;",
                       "ALTER TABLE [Emp] ALTER COLUMN [dept] int NULL;",
                       "ALTER TABLE [Dept] ADD CONSTRAINT [PK_Dept] PRIMARY KEY ([id]);",
                       "ALTER TABLE [Emp] ADD CONSTRAINT [FK_Emp_Dept] FOREIGN KEY ([dept]) "
                       "REFERENCES [Dept] ([id]);"};
    QTest::newRow("a column of a foreign key dropped")
        << catalogOf({dept, emp}, {empDept}) << catalogOf({dept, {"Emp", {"num int"}, {"num"}}})
        << QStringList{"ALTER TABLE [Emp] DROP CONSTRAINT [FK_Emp_Dept];", DataLossComment,
                       "ALTER TABLE [Emp] DROP COLUMN [dept];"};
    QTest::newRow("degree one to one")
        << catalogOf({dept, emp}, {empDept})
        << catalogOf({dept, {"Emp", {"num int", "dept int"}, {"num"}, {{"dept"}}}}, {empDept})
        << QStringList{"ALTER TABLE [Emp] ADD CONSTRAINT [UQ_Emp_dept] UNIQUE ([dept]);"};
    QTest::newRow("new tables, the referenced one first")
        << catalogOf({})
        << catalogOf({{"Emp", {"num int", "boss int", "dept int"}, {"num"}},
                      {"Dept", {"id int"}, {"id"}}},
                     {{"Emp", {"dept"}, "Dept", {"id"}, "FK_Emp_Dept"},
                      {"Emp", {"boss"}, "Emp", {"num"}, "FK_Emp_Emp"}})
        << QStringList{
               "CREATE TABLE [Dept] ([id] int NOT NULL, CONSTRAINT [PK_Dept] PRIMARY KEY ([id]));",
               "CREATE TABLE [Emp] ([num] int NOT NULL, [boss] int NULL, [dept] int NULL, "
               "CONSTRAINT [PK_Emp] PRIMARY KEY ([num]));",
               "ALTER TABLE [Emp] ADD CONSTRAINT [FK_Emp_Dept] FOREIGN KEY ([dept]) REFERENCES "
               "[Dept] ([id]);",
               "ALTER TABLE [Emp] ADD CONSTRAINT [FK_Emp_Emp] FOREIGN KEY ([boss]) REFERENCES "
               "[Emp] ([num]);"};
    QTest::newRow("properties of a column")
        << catalogOf(
               {{"Emp",
                 {"num int", "fio varchar(60) DF:('?')", "code int CK:([code]>(0))", "pay money"},
                 {"num"}}})
        << catalogOf({{"Emp",
                       {"num int", "fio varchar(80) NN DF:('?')", "code int CK:code>10",
                        "pay money DF:0 DS:Оклад"},
                       {"num"}}})
        << QStringList{"ALTER TABLE [Emp] DROP CONSTRAINT [DF_Emp_fio];",
                       "ALTER TABLE [Emp] DROP CONSTRAINT [CK_Emp_code];",
                       DataLossComment,
                       "ALTER TABLE [Emp] ALTER COLUMN [fio] varchar(80) NOT NULL;",
                       "ALTER TABLE [Emp] ADD CONSTRAINT [DF_Emp_fio] DEFAULT ('?') FOR [fio];",
                       "ALTER TABLE [Emp] ADD CONSTRAINT [CK_Emp_code] CHECK (code>10);",
                       "ALTER TABLE [Emp] ADD CONSTRAINT [DF_Emp_pay] DEFAULT (0) FOR [pay];",
                       "EXEC sys.sp_addextendedproperty @name=N'MS_Description', @value=N'Оклад', "
                       "@level0type=N'SCHEMA', @level0name=N'dbo', @level1type=N'TABLE', "
                       "@level1name=N'Emp', @level2type=N'COLUMN', @level2name=N'pay';"};
    QTest::newRow("identity: the table rebuilt with its rows")
        << catalogOf({{"Dept", {"id int", "title varchar(40)", "old int"}, {"id"}}, emp}, {empDept})
        << catalogOf({{"Dept", {"id int ID", "title varchar(40) NN"}, {"id"}}, emp}, {empDept})
        << QStringList{
               "ALTER TABLE [Emp] DROP CONSTRAINT [FK_Emp_Dept];",
               "BEGIN TRANSACTION;",
               "CREATE TABLE [tmp_Dept] ([id] int NOT NULL IDENTITY(1,1), [title] varchar(40) "
               "NOT NULL, CONSTRAINT [PK_Dept_2] PRIMARY KEY ([id]));",
               "SET IDENTITY_INSERT [tmp_Dept] ON;",
               "INSERT INTO [tmp_Dept] ([id], [title]) SELECT [id], [title] FROM [Dept];",
               "SET IDENTITY_INSERT [tmp_Dept] OFF;",
               "DROP TABLE [Dept];",
               "EXEC sp_rename N'[tmp_Dept]', N'Dept';",
               "COMMIT TRANSACTION;",
               "ALTER TABLE [Emp] ADD CONSTRAINT [FK_Emp_Dept] FOREIGN KEY ([dept]) REFERENCES "
               "[Dept] ([id]);"};
    QTest::newRow("a new table with its properties")
        << catalogOf({})
        << catalogOf({{"Job",
                       {"id int ID", "name nvarchar(40) NN CK:len(name)>0", "at date DF:getdate()"},
                       {"id"}}})
        << QStringList{"CREATE TABLE [Job] ([id] int NOT NULL IDENTITY(1,1), [name] nvarchar(40) "
                       "NOT NULL CONSTRAINT CK_Job_name CHECK (len(name)>0), [at] date NULL "
                       "CONSTRAINT DF_Job_at DEFAULT (getdate()), CONSTRAINT [PK_Job] PRIMARY KEY "
                       "([id]));"};
    QTest::newRow("an alias type the new column needs")
        << catalogOf({{"Emp", {"num int"}, {"num"}}}) <<
        []() {
            Catalog sheet = catalogOf({{"Emp", {"num int", "phone Phone"}, {"num"}}});
            sheet.tables[0].columns[1].alias = AliasType{"Phone", "varchar(20)", true};
            return sheet;
        }()
        << QStringList{"IF TYPE_ID(N'[dbo].[Phone]') IS NULL CREATE TYPE [dbo].[Phone] FROM "
                       "varchar(20) NOT NULL;",
                       "ALTER TABLE [Emp] ADD phone Phone NULL;"};
    QTest::newRow("a dropped table takes the foreign keys to it")
        << catalogOf({dept, emp}, {empDept})
        << catalogOf({{"Emp", {"num int", "dept int"}, {"num"}}})
        << QStringList{"ALTER TABLE [Emp] DROP CONSTRAINT [FK_Emp_Dept];", DataLossComment,
                       "DROP TABLE [Dept];"};
}

void TestCompare::changeScript()
{
    QFETCH(Catalog, database);
    QFETCH(Catalog, sheet);
    QFETCH(QStringList, expected);
    const SchemaComparison comparison = compareSchemas(database, sheet);
    QCOMPARE(alterScript(comparison, all(comparison)), expected);
}

void TestCompare::narrowing_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("lossy");
    QTest::newRow("longer") << "varchar(10)"
                            << "varchar(20)" << false;
    QTest::newRow("shorter") << "varchar(20)"
                             << "varchar(10)" << true;
    QTest::newRow("to max") << "nvarchar(20)"
                            << "nvarchar(max)" << false;
    QTest::newRow("from max") << "varchar(max)"
                              << "varchar(8000)" << true;
    QTest::newRow("to Unicode") << "varchar(20)"
                                << "nvarchar(20)" << false;
    QTest::newRow("from Unicode") << "nvarchar(20)"
                                  << "varchar(20)" << true;
    QTest::newRow("wider integer") << "smallint"
                                   << "bigint" << false;
    QTest::newRow("narrower integer") << "int"
                                      << "tinyint" << true;
    QTest::newRow("decimal with room") << "decimal(8,2)"
                                       << "decimal(10,3)" << false;
    QTest::newRow("decimal losing scale") << "decimal(8,2)"
                                          << "decimal(8,1)" << true;
    QTest::newRow("another kind") << "varchar(20)"
                                  << "int" << true;
}

void TestCompare::narrowing()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, lossy);
    QCOMPARE(narrows(from, to), lossy);
}

void TestCompare::statementOutcomes_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("add column") << "\nALTER TABLE [T] ADD [c] int NULL"
                                << "Столбец добавлен: [T].[c]";
    QTest::newRow("after a comment") << "\n-- note;\nALTER TABLE [S].[T] DROP COLUMN [c]"
                                     << "Столбец удалён: [S].[T].[c]";
    QTest::newRow("alter column") << "ALTER TABLE [T] ALTER COLUMN [c] int NOT NULL"
                                  << "Столбец изменён: [T].[c]";
    QTest::newRow("add constraint") << "ALTER TABLE [T] ADD CONSTRAINT [FK_a] FOREIGN KEY ([a])"
                                    << "Ограничение добавлено: [T].[FK_a]";
    QTest::newRow("drop constraint") << "ALTER TABLE [T] DROP CONSTRAINT [PK_T]"
                                     << "Ограничение удалено: [T].[PK_T]";
    QTest::newRow("drop table") << "DROP TABLE [a]]b]"
                                << "Таблица удалена: [a]]b]";
    QTest::newRow("drop index") << "DROP INDEX [IX] ON [T]"
                                << "Индекс удалён: [T].[IX]";
    QTest::newRow("rename") << "EXEC sp_rename N'[T].[o''k]', N'new', N'COLUMN'"
                            << "Переименовано: [T].[o'k] → new";
    QTest::newRow("create table") << "CREATE TABLE [T] ([a] int)"
                                  << "Таблица успешно добавлена.";
    QTest::newRow("transaction") << "BEGIN TRANSACTION"
                                 << "";
}

void TestCompare::statementOutcomes()
{
    QFETCH(QString, statement);
    QFETCH(QString, outcome);
    QCOMPARE(statementOutcome(statement), outcome);
}

// Every statement runs once, in order, and failures are named with the server's words.
void TestCompare::changeScriptRunsInOrder()
{
    QStringList sent;
    const QStringList statements{"\nALTER TABLE [Emp] DROP CONSTRAINT [FK_Emp_Dept]",
                                 "\nALTER TABLE [Emp] DROP COLUMN [dept]",
                                 "\nALTER TABLE [Emp] ADD CONSTRAINT [FK_x] FOREIGN KEY ([a]) "
                                 "REFERENCES [D] ([id])",
                                 "\nALTER TABLE [Emp] ADD [b] int NULL"};
    const QString message = executeChangeScript(statements, [&](const QString &statement) {
        sent.append(statement);
        const bool fails = statement.contains(QStringLiteral("FK_x"));
        return StatementRun{!fails,
                            fails ? QStringLiteral("Could not create constraint.") : QString()};
    });
    QCOMPARE(sent, statements);
    QCOMPARE(message, QStringLiteral("Ограничение удалено: [Emp].[FK_Emp_Dept]\n"
                                     "Столбец удалён: [Emp].[dept]\n"
                                     "Столбец добавлен: [Emp].[b]\n\n"
                                     "Таблица Emp: Could not create constraint."));
}

// A rebuild whose copy fails leaves the old table: the rest of the
// transaction is not sent, and it is rolled back.
void TestCompare::failedTransactionRollsBack()
{
    QStringList sent;
    const QStringList statements{"\nBEGIN TRANSACTION",
                                 "\nCREATE TABLE [tmp_T] ([id] int NOT NULL IDENTITY(1,1))",
                                 "\nINSERT INTO [tmp_T] ([id]) SELECT [id] FROM [T]",
                                 "\nDROP TABLE [T]",
                                 "\nEXEC sp_rename N'[tmp_T]', N'T'",
                                 "\nCOMMIT TRANSACTION",
                                 "\nALTER TABLE [U] ADD [b] int NULL"};
    const QString message = executeChangeScript(statements, [&](const QString &statement) {
        sent.append(statement);
        const bool fails = statement.contains(QStringLiteral("INSERT"));
        return StatementRun{!fails, fails ? QStringLiteral("Explicit value must be specified.")
                                          : QString()};
    });
    QCOMPARE(sent, QStringList({statements.at(0), statements.at(1), statements.at(2),
                                "ROLLBACK TRANSACTION", statements.at(6)}));
    const QString notRun =
        QStringLiteral(": не выполнено: транзакция отменена, таблица осталась прежней");
    QCOMPARE(message,
             QStringLiteral("Столбец добавлен: [U].[b]\n\n"
                            "Инструкция INSERT INTO [tmp_T] ([id]) SELECT [id] FROM [T]: Explicit "
                            "value must be specified.\nТаблица T") +
                 notRun + QStringLiteral("\nИнструкция EXEC sp_rename N'[tmp_T]', N'T'") + notRun);
}

// What the script of "Сформировать код" would create, with the columns it adds
// for relationships drawn by hand.
void TestCompare::sheetAsCatalog()
{
    MainWindow sheet;
    suzhnost *dept = QuickSetup::entity(sheet, "Dept");
    QuickSetup::attribute(sheet, dept, "id", KeyMarker::KeyInt, "int");
    QuickSetup::attribute(sheet, dept, "title", KeyMarker::NoKey, "varchar", "40");
    suzhnost *emp = QuickSetup::entity(sheet, "Sales.Emp");
    QuickSetup::attribute(sheet, emp, "num", KeyMarker::KeyInt, "int");
    QuickSetup::attribute(sheet, emp, "dept", KeyMarker::NoKey, "int");
    QVERIFY(QuickSetup::relate(sheet, dept, emp, "1:N"));
    QVERIFY(QuickSetup::relateAsImported(sheet, dept, emp, "1:1", "dept"));

    const Catalog catalog = sheetCatalog(sheet.scene);
    QCOMPARE(catalog.tables.size(), 2);
    const CatalogTable &table = catalog.tables.at(1);
    QCOMPARE(table.schema, QStringLiteral("Sales"));
    QCOMPARE(table.name, QStringLiteral("Emp"));
    QStringList columns;
    for (const CatalogColumn &column : table.columns)
        columns.append(column.name + QLatin1Char(' ') + declaredType(column));
    QCOMPARE(columns, QStringList({"num int", "dept int", "id_FK int"}));
    QCOMPARE(table.primaryKey, QStringList{"num"});
    QCOMPARE(table.uniqueKeys, QVector<QStringList>{{"dept"}});
    QCOMPARE(catalog.foreignKeys.size(), 2);
    QCOMPARE(catalog.foreignKeys.at(0).columns, QStringList{"id_FK"});
    QCOMPARE(catalog.foreignKeys.at(1).columns, QStringList{"dept"});
    QCOMPARE(catalog.foreignKeys.at(1).referencedColumns, QStringList{"id"});
}

void TestCompare::dialogShowsDifferences()
{
    const SchemaComparison comparison = compareSchemas(
        catalogOf({{"Emp", {"num int", "fio varchar(60)"}, {"num"}}, {"Old", {"a int"}, {"a"}}}),
        catalogOf({{"Emp", {"num int", "age int"}, {"num"}}}));
    CompareDialog dialog(comparison);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    QCOMPARE(dialog.objectName(), QStringLiteral("CompareDialog"));
    auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("treeWidget_Differences"));
    auto *summary = dialog.findChild<QLabel *>(QStringLiteral("label_CompareSummary"));
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_CompareScript"));
    QVERIFY(tree && summary && button);
    QCOMPARE(tree->columnCount(), 4);
    QCOMPARE(summary->text(), QStringLiteral("Различий: 3"));
    const QStringList expected{"dbo.Emp |  |  | ", "  [ ] fio | удалено | varchar(60) | ",
                               "  [x] age | добавлено |  | int",
                               "[ ] dbo.Old | удалено | dbo.Old | ", "  a |  | int | "};
    QCOMPARE(treeLines(tree), expected);
    QCOMPARE(dialog.itemOf(0)->foreground(0).color(), QColor(Qt::red));
    QVERIFY(dialog.itemOf(1)->foreground(0).color() != QColor(Qt::red));
    QVERIFY(button->isEnabled());
    dialog.itemOf(1)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!button->isEnabled());
    dialog.itemOf(2)->setCheckState(0, Qt::Checked);
    QVERIFY(button->isEnabled());
    QCOMPARE(dialog.chosen(), QVector<bool>({false, false, true}));

    const SchemaComparison same =
        compareSchemas(catalogOf({{"A", {"a int"}, {"a"}}}), catalogOf({{"A", {"a int"}, {"a"}}}));
    CompareDialog agreeing(same);
    agreeing.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(agreeing.findChild<QLabel *>("label_CompareSummary")->text(),
             QStringLiteral("Различий: 0"));
    QVERIFY(!agreeing.findChild<QPushButton *>("pushButton_CompareScript")->isEnabled());
}

// The user selects the removed and the added column and marks them as one renamed.
void TestCompare::dialogMarksRename()
{
    const SchemaComparison comparison =
        compareSchemas(catalogOf({{"Emp", {"num int", "fio varchar(60)"}, {"num"}}}),
                       catalogOf({{"Emp", {"num int", "name varchar(60)"}, {"num"}}}));
    CompareDialog dialog(comparison);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    QPushButton *rename = dialog.renameButton();
    QVERIFY(!rename->isEnabled());
    dialog.itemOf(0)->setSelected(true);
    dialog.itemOf(1)->setSelected(true);
    QVERIFY(rename->isEnabled());
    QTest::mouseClick(rename, Qt::LeftButton);
    QCOMPARE(treeLines(dialog.tree()),
             QStringList({"dbo.Emp |  |  | ", "  [x] name | изменено | fio | name"}));
    QCOMPARE(dialog.findChild<QLabel *>("label_CompareSummary")->text(),
             QStringLiteral("Различий: 1"));
}

MainWindow *TestCompare::openImported(const QString &seed)
{
    StandIn &server = session.start();
    if (!server.isRunning())
        return nullptr;
    const QStringList errors =
        server.exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE Cmp"));
    if (!errors.isEmpty() || !server.exec(QStringLiteral("Cmp"), seed).isEmpty())
        return nullptr;
    window = session.openConnectedWindow(QStringLiteral("Cmp"));
    window->ui->action_5->trigger();
    return window;
}

CompareDialog *TestCompare::compare()
{
    window->ui->action_CompareDb->trigger();
    return window->compareDialog;
}

QString TestCompare::runChangeScript(CompareDialog *dialog)
{
    QTest::mouseClick(dialog->scriptButton(), Qt::LeftButton);
    if (!window->scriptWindow)
        return QStringLiteral("<no script window>");
    QPushButton *button = DrawDriver::scriptRunButton(window->scriptWindow);
    if (!button)
        return QStringLiteral("<no button>");
    window->msgBox->hide();
    QTest::mouseClick(button, Qt::LeftButton);
    return window->msgBox->isVisible() ? window->msgBox->text() : QStringLiteral("<no message>");
}

void TestCompare::actionsFollowConnection()
{
    MainWindow idle;
    QVERIFY(!idle.ui->action_CompareDb->isEnabled());
    QVERIFY(!idle.ui->action_UpdateFromDb->isEnabled());
    QVERIFY(openImported(SeedShop));
    QVERIFY(window->ui->action_CompareDb->isEnabled());
    QVERIFY(window->ui->action_UpdateFromDb->isEnabled());
    window->ui->action_MS_SQL_Server->trigger();
    QVERIFY(!window->ui->action_CompareDb->isEnabled());
    QVERIFY(!window->ui->action_UpdateFromDb->isEnabled());
}

void TestCompare::freshImportAgrees_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("database");
    QTest::newRow("northwind") << "northwind_like.sql"
                               << "northwind_like";
    QTest::newRow("pubs") << "pubs_like.sql"
                          << "pubs_like";
    QTest::newRow("two schemas") << "two_schemas.sql"
                                 << "two_schemas";
    QTest::newRow("shop") << "seeded_shop.sql"
                          << "Магазин";
    QTest::newRow("orders") << "orders_customers.sql"
                            << "Продажи";
    QTest::newRow("alias types and heaps") << "alias_heaps.sql"
                                           << "alias_heaps";
    QTest::newRow("computed, descriptions") << "computed_descriptions.sql"
                                            << "computed_descriptions";
    QTest::newRow("identity, defaults") << "identity_defaults.sql"
                                        << "identity_defaults";
    QTest::newRow("unique keys over columns") << "multi_unique.sql"
                                              << "multi_unique";
}

// A sheet just imported is the database: nothing to list, nothing to bring over.
void TestCompare::freshImportAgrees()
{
    QFETCH(QString, fixture);
    QFETCH(QString, database);
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA(QStringLiteral("fixtures/") + fixture)};
    QVERIFY(session.start(options).isRunning());
    window = session.openConnectedWindow(database);
    window->ui->action_5->trigger();
    QVERIFY(!itemsOfKind(window->scene, Kind::Entity).isEmpty());
    CompareDialog *dialog = compare();
    QVERIFY(dialog);
    QCOMPARE(treeLines(dialog->tree()), QStringList());
    QVERIFY(!dialog->scriptButton()->isEnabled());

    QList<QPointF> places;
    for (QGraphicsItem *item : sceneWalk(window->scene))
        places.append(item->scenePos());
    window->ui->action_UpdateFromDb->trigger();
    QList<QPointF> after;
    for (QGraphicsItem *item : sceneWalk(window->scene))
        after.append(item->scenePos());
    QCOMPARE(after, places);
}

void TestCompare::generatedScriptAgrees_data()
{
    QTest::addColumn<QString>("schema");
    QTest::newRow("northwind") << "northwind.ermdb";
    QTest::newRow("departments") << "departments.ermdb";
    QTest::newRow("self-reference") << "employees-self.ermdb";
}

// A diagram drawn by hand, its script run on an empty database: the sheet is
// what "Сформировать код" made of it, with the columns it adds for relationships.
void TestCompare::generatedScriptAgrees()
{
    QFETCH(QString, schema);
    QVERIFY(session.start().isRunning());
    QVERIFY(session.server().exec("master", "CREATE DATABASE Cmp").isEmpty());
    window = session.openConnectedWindow(QStringLiteral("Cmp"));
    DrawDriver::loadScheme(*window, QFINDTESTDATA(QStringLiteral("fixtures/") + schema));
    QVERIFY(!itemsOfKind(window->scene, Kind::Entity).isEmpty());
    const QString message = DrawDriver::generateAndRun(*window);
    QVERIFY2(!message.contains(QStringLiteral("ошибка")), qPrintable(message));
    CompareDialog *dialog = compare();
    QVERIFY(dialog);
    QCOMPARE(treeLines(dialog->tree()), QStringList());
}

using SheetEdit = std::function<bool(MainWindow &)>;
Q_DECLARE_METATYPE(SheetEdit)

namespace {
QGraphicsItem *entityOnSheet(MainWindow &window, const QString &name)
{
    return entityByName(window.scene, name);
}

QGraphicsItem *attributeOf(QGraphicsItem *entity, const QString &name)
{
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        if (slotText(attribute, AttributeSlot::Name) == name)
            return attribute;
    }
    return nullptr;
}

using Widgets = QVariantMap; // object name -> what the user enters there

// Boxes ticked or cleared, texts typed, as a user does in the attribute form.
bool enterInForm(QWidget *form, const Widgets &widgets)
{
    for (auto it = widgets.cbegin(); it != widgets.cend(); ++it) {
        QWidget *widget = form->findChild<QWidget *>(it.key());
        if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            if (box->isChecked() != it.value().toBool())
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            UiDriver::typeInto(line, it.value().toString());
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            spin->setValue(it.value().toInt());
        } else {
            return false;
        }
    }
    return true;
}

// The attribute form opened by a double-click on the attribute, filled, confirmed.
bool editInAttributeForm(MainWindow &window, QGraphicsItem *attribute, const Widgets &widgets)
{
    auto *editable = dynamic_cast<atribut *>(attribute);
    if (!editable)
        return false;
    UiDriver::doubleClick(window.ui->graphicsView, attribute->mapToScene(0, -10));
    atrparam *form = editable->editor;
    if (!form || !enterInForm(form, widgets))
        return false;
    DrawDriver::confirmAttributeDialog(form);
    return true;
}

// A new attribute through the tool bar's button and its form.
bool addInAttributeForm(MainWindow &window, QGraphicsItem *entity,
                        const DrawDriver::Attribute &attribute, const Widgets &widgets)
{
    atribut *added = DrawDriver::openAttributeFromButton(window, entity);
    atrparam *form = added ? added->editor.data() : nullptr;
    if (!form)
        return false;
    DrawDriver::fillAttributeDialog(form, attribute);
    if (!enterInForm(form, widgets))
        return false;
    DrawDriver::confirmAttributeDialog(form);
    return true;
}

// A point of the diamond where nothing else of the sheet lies over it.
QPointF uncoveredPointOf(MainWindow &window, QGraphicsItem *relationship)
{
    const QRectF bounds = relationship->boundingRect();
    for (qreal y = bounds.top() + 5; y < bounds.bottom(); y += 5) {
        for (qreal x = bounds.left() + 5; x < bounds.right(); x += 5) {
            const QPointF candidate = relationship->mapToScene(x, y);
            const QList<QGraphicsItem *> there = window.scene->items(candidate);
            if (!there.isEmpty() && there.first() == relationship)
                return candidate;
        }
    }
    return QPointF();
}

// An entry of the diamond's context menu, triggered; a question it asks answered yes.
bool relationshipMenuEntry(MainWindow &window, QGraphicsItem *relationship, const QString &entry)
{
    const QPointF point = relationship ? uncoveredPointOf(window, relationship) : QPointF();
    if (point.isNull())
        return false;
    const QPointer<QAction> action = DrawDriver::contextMenuEntry(window, point, entry);
    if (!action)
        return false;
    UiDriver::answerNextQuestion(QMessageBox::Yes);
    action->trigger();
    return true;
}

bool deleteRelationship(MainWindow &window, QGraphicsItem *relationship)
{
    return relationshipMenuEntry(window, relationship, QStringLiteral("Удалить связь"));
}

// "Изменить связь...", the same ends, another degree, confirmed.
bool changeDegree(MainWindow &window, QGraphicsItem *relationship, const QString &main,
                  const QString &secondary, const QString &degree)
{
    if (!relationshipMenuEntry(window, relationship, QStringLiteral("Изменить связь...")) ||
        !window.svyazDialog)
        return false;
    return DrawDriver::answerRelationshipDialog(window.svyazDialog, main, secondary, degree,
                                                QString());
}

QGraphicsItem *relationshipBetween(MainWindow &window, const QString &main,
                                   const QString &secondary)
{
    const int first = slotInt(entityOnSheet(window, main), EntitySlot::Number);
    const int second = slotInt(entityOnSheet(window, secondary), EntitySlot::Number);
    for (QGraphicsItem *relationship : itemsOfKind(window.scene, Kind::Relationship)) {
        if (slotInt(relationship, RelationshipSlot::FirstEntity) == first &&
            slotInt(relationship, RelationshipSlot::SecondEntity) == second)
            return relationship;
    }
    return nullptr;
}
} // namespace

void TestCompare::scenarios_data()
{
    QTest::addColumn<SheetEdit>("edit");
    QTest::addColumn<QStringList>("renames"); // "removed>added", marked in the dialog
    QTest::addColumn<QStringList>("differences");
    QTest::addColumn<QString>("outcome"); // the message of the script's run

    QTest::newRow("add a column") << SheetEdit([](MainWindow &w) {
        return DrawDriver::drawAttribute(w, entityOnSheet(w, "Emp"), {"phone", "varchar", 20}) !=
               nullptr;
    }) << QStringList()
                                  << QStringList{"dbo.Emp |  |  | ",
                                                 "  [x] phone | добавлено |  | varchar(20)"}
                                  << QStringLiteral("Столбец добавлен: [Emp].[phone]");
    QTest::newRow("drop a column") << SheetEdit([](MainWindow &w) {
        return DrawDriver::deleteItem(w, attributeOf(entityOnSheet(w, "Emp"), "note"));
    }) << QStringList() << QStringList{"dbo.Emp |  |  | ", "  [ ] note | удалено | varchar(100) | "}
                                   << QStringLiteral("Столбец удалён: [Emp].[note]");
    QTest::newRow("drop a foreign key")
        << SheetEdit([](MainWindow &w) {
               // The diamond lies under the self-reference's until the sheet is arranged.
               w.ui->action_Arrange->trigger();
               return deleteRelationship(w, relationshipBetween(w, "Dept", "Emp"));
           })
        << QStringList()
        << QStringList{"dbo.Emp |  |  | ",
                       "  [x] FK_Emp_Dept | удалено | (dept) → dbo.Dept (id) | "}
        << QStringLiteral("Ограничение удалено: [Emp].[FK_Emp_Dept]");
    QTest::newRow("add a foreign key")
        << SheetEdit([](MainWindow &w) {
               return DrawDriver::drawRelationship(w, entityOnSheet(w, "Emp"),
                                                   entityOnSheet(w, "Dept"), "1:N") != nullptr;
           })
        << QStringList()
        << QStringList{"dbo.Dept |  |  | ", "  [x] num_FK | добавлено |  | int",
                       "  [x] FK_Dept_Emp | добавлено |  | (num_FK) → dbo.Emp (num)"}
        << QStringLiteral(
               "Столбец добавлен: [Dept].[num_FK]\nОграничение добавлено: [Dept].[FK_Dept_Emp]");
    // The relationship dialog never joins an entity to itself; the self-reference
    // of the seed (FK_Emp_Emp) is read and compared in every scenario.
    QTest::newRow("drop a self-reference")
        << SheetEdit([](MainWindow &w) {
               return deleteRelationship(w, relationshipBetween(w, "Emp", "Emp"));
           })
        << QStringList()
        << QStringList{"dbo.Emp |  |  | ", "  [x] FK_Emp_Emp | удалено | (boss) → dbo.Emp (num) | "}
        << QStringLiteral("Ограничение удалено: [Emp].[FK_Emp_Emp]");
    QTest::newRow("add a table that references an existing one")
        << SheetEdit([](MainWindow &w) {
               suzhnost *job = DrawDriver::drawEntity(w, "Job");
               return job && DrawDriver::addKey(w, job, "code", "int") &&
                      DrawDriver::drawRelationship(w, entityOnSheet(w, "Dept"), job, "1:N");
           })
        << QStringList()
        << QStringList{"[x] dbo.Job | добавлено |  | dbo.Job", "  code |  |  | int",
                       "  id_FK |  |  | int"}
        << QStringLiteral("Таблица успешно добавлена.\nОграничение добавлено: [Job].[FK_Job_Dept]");
    QTest::newRow("change a relationship's degree")
        << SheetEdit([](MainWindow &w) {
               w.ui->action_Arrange->trigger();
               return changeDegree(w, relationshipBetween(w, "Dept", "Emp"), "Dept", "Emp", "1:1");
           })
        << QStringList()
        << QStringList{"dbo.Emp |  |  | ", "  [x] UNIQUE (dept) | добавлено |  | (dept)"}
        << QStringLiteral("Ограничение добавлено: [Emp].[UQ_Emp_dept]");
    QTest::newRow("add a unique constraint")
        << SheetEdit([](MainWindow &w) {
               return editInAttributeForm(w, attributeOf(entityOnSheet(w, "Emp"), "fio"),
                                          {{"checkBox_Unique", true}});
           })
        << QStringList()
        << QStringList{"dbo.Emp |  |  | ", "  [x] UNIQUE (fio) | добавлено |  | (fio)"}
        << QStringLiteral("Ограничение добавлено: [Emp].[UQ_Emp_fio]");
    QTest::newRow("add a column NOT NULL with a default")
        << SheetEdit([](MainWindow &w) {
               return addInAttributeForm(w, entityOnSheet(w, "Emp"), {"status", "int", 0, false},
                                         {{"checkBox_NotNull", true}, {"lineEdit_Default", "0"}});
           })
        << QStringList() << QStringList{"dbo.Emp |  |  | ", "  [x] status | добавлено |  | int"}
        << QStringLiteral("Столбец добавлен: [Emp].[status]");
    QTest::newRow("add a check constraint")
        << SheetEdit([](MainWindow &w) {
               return editInAttributeForm(w, attributeOf(entityOnSheet(w, "Emp"), "dept"),
                                          {{"lineEdit_Check", "dept > 0"}});
           })
        << QStringList()
        << QStringList{"dbo.Emp |  |  | ", "  [x] dept: CHECK | изменено |  | dept > 0"}
        << QStringLiteral("Ограничение добавлено: [Emp].[CK_Emp_dept]");
    QTest::newRow("change a primary key")
        << SheetEdit([](MainWindow &w) {
               return editInAttributeForm(w, attributeOf(entityOnSheet(w, "Note"), "line"),
                                          {{"checkBox", true}});
           })
        << QStringList()
        << QStringList{"dbo.Note |  |  | ", "  [x] PRIMARY KEY | изменено | (id) | (id, line)"}
        << QStringLiteral("Ограничение удалено: [Note].[PK_Note]\n"
                          "Ограничение добавлено: [Note].[PK_Note]");
    QTest::newRow("describe a column")
        << SheetEdit([](MainWindow &w) {
               return editInAttributeForm(w, attributeOf(entityOnSheet(w, "Dept"), "title"),
                                          {{"lineEdit_Description", "Название отдела"}});
           })
        << QStringList()
        << QStringList{"dbo.Dept |  |  | ", "  [x] title: описание | изменено |  | Название отдела"}
        << QStringLiteral("Описание добавлено");
    QTest::newRow("widen a type")
        << SheetEdit([](MainWindow &w) {
               return editInAttributeForm(w, attributeOf(entityOnSheet(w, "Emp"), "fio"),
                                          {{"spinBox", 100}});
           })
        << QStringList()
        << QStringList{"dbo.Emp |  |  | ", "  [x] fio | изменено | varchar(60) | varchar(100)"}
        << QStringLiteral("Столбец изменён: [Emp].[fio]");
    QTest::newRow("change nullability")
        << SheetEdit([](MainWindow &w) {
               return editInAttributeForm(w, attributeOf(entityOnSheet(w, "Dept"), "title"),
                                          {{"checkBox_NotNull", true}});
           })
        << QStringList()
        << QStringList{"dbo.Dept |  |  | ", "  [x] title: NOT NULL | изменено | NULL | NOT NULL"}
        << QStringLiteral("Столбец изменён: [Dept].[title]");
    QTest::newRow("rename a column")
        << SheetEdit([](MainWindow &w) {
               return editInAttributeForm(w, attributeOf(entityOnSheet(w, "Emp"), "note"),
                                          {{"lineEdit", "remark"}});
           })
        << QStringList{"note>remark"}
        << QStringList{"dbo.Emp |  |  | ", "  [x] remark | изменено | note | remark"}
        << QStringLiteral("Переименовано: [Emp].[note] → remark");
    QTest::newRow("rename a table") << SheetEdit([](MainWindow &w) {
        return DrawDriver::nameEntity(w, dynamic_cast<suzhnost *>(entityOnSheet(w, "Note")),
                                      "Memo");
    }) << QStringList{"dbo.Note>dbo.Memo"}
                                    << QStringList{"[x] dbo.Memo | изменено | dbo.Note | dbo.Memo"}
                                    << QStringLiteral("Переименовано: [Note] → Memo");
    QTest::newRow("add IDENTITY: the table rebuilt with its rows")
        << SheetEdit([](MainWindow &w) {
               return editInAttributeForm(w, attributeOf(entityOnSheet(w, "Note"), "id"),
                                          {{"checkBox_Identity", true}});
           })
        << QStringList()
        << QStringList{"dbo.Note |  |  | ", "  [x] id: IDENTITY | изменено |  | IDENTITY(1,1)"}
        << QStringLiteral("Таблица успешно добавлена.\nСтроки перенесены: [tmp_Note]\n"
                          "Таблица удалена: [Note]\nПереименовано: [tmp_Note] → Note");
    QTest::newRow("move a table into another schema")
        << SheetEdit([](MainWindow &w) {
               return DrawDriver::nameEntity(w, dynamic_cast<suzhnost *>(entityOnSheet(w, "Note")),
                                             "Sales.Memo");
           })
        << QStringList{"dbo.Note>Sales.Memo"}
        << QStringList{"[x] Sales.Memo | изменено | dbo.Note | Sales.Memo"}
        << QStringLiteral("Таблица перенесена в схему [Sales]: [Note]\n"
                          "Переименовано: [Sales].[Note] → Memo");
    QTest::newRow("a schema other than dbo")
        << SheetEdit([](MainWindow &w) {
               suzhnost *region = DrawDriver::drawEntity(w, "Sales.Region");
               return region && DrawDriver::addKey(w, region, "code", "int");
           })
        << QStringList()
        << QStringList{"[x] Sales.Region | добавлено |  | Sales.Region", "  code |  |  | int"}
        << QStringLiteral("Таблица успешно добавлена.");
}

// Import, edit as a user does, compare, run the change script, compare again.
void TestCompare::scenarios()
{
    QFETCH(SheetEdit, edit);
    QFETCH(QStringList, renames);
    QFETCH(QStringList, differences);
    QFETCH(QString, outcome);
    QVERIFY(openImported(SeedShop));
    const DatabaseRows rows = databaseRows(session.server());
    QCOMPARE(rows.value("Emp").rows.size(), 2);
    QVERIFY(edit(*window));
    CompareDialog *dialog = compare();
    QVERIFY(dialog);
    // The user selects each removed and added pair and marks it renamed.
    for (const QString &pair : renames) {
        dialog->tree()->clearSelection();
        for (const QString &name : pair.split(QLatin1Char('>'))) {
            const QList<QTreeWidgetItem *> found =
                dialog->tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            QVERIFY2(!found.isEmpty(), qPrintable(name));
            found.first()->setSelected(true);
        }
        QVERIFY(dialog->renameButton()->isEnabled());
        QTest::mouseClick(dialog->renameButton(), Qt::LeftButton);
    }
    QCOMPARE(treeLines(dialog->tree()), differences);
    // A change that loses data is made only once the user checks it.
    for (QTreeWidgetItem *item :
         dialog->tree()->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive)) {
        if (item->data(0, Qt::CheckStateRole).isValid())
            item->setCheckState(0, Qt::Checked);
    }
    const QString message = runChangeScript(dialog);
    QCOMPARE(message, outcome);
    dialog = compare();
    QCOMPARE(treeLines(dialog->tree()), QStringList());
    QCOMPARE(dialog->findChild<QLabel *>("label_CompareSummary")->text(),
             QStringLiteral("Различий: 0"));
    QCOMPARE(keptRowsDiffer(session.server(), rows, renames), QStringList());
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

namespace {
// Tables, their columns in name order, keys and foreign keys: what a fresh
// import shows, apart from where it stands.
QStringList describeCatalog(const Catalog &catalog)
{
    QHash<int, QString> names;
    QStringList lines;
    for (const CatalogTable &table : catalog.tables) {
        names.insert(table.id, qualifiedTableName(table));
        QStringList columns;
        for (const CatalogColumn &column : table.columns)
            columns.append(column.name + QLatin1Char(' ') + declaredType(column));
        columns.sort();
        QStringList key = table.primaryKey;
        key.sort();
        lines.append(qualifiedTableName(table) + QStringLiteral(": ") + columns.join(", ") +
                     QStringLiteral(" key ") + key.join(","));
    }
    for (const CatalogForeignKey &key : catalog.foreignKeys)
        lines.append(names.value(key.parentId) + QLatin1Char('(') + key.columns.join(",") +
                     QStringLiteral(") -> ") + names.value(key.referencedId));
    lines.sort();
    return lines;
}
} // namespace

// The database changed by a script; "Обновить диаграмму из БД" makes the sheet
// what a fresh import would be, and what did not change stays where it stood.
void TestCompare::updateFromDatabase()
{
    QVERIFY(openImported(SeedShop));
    QGraphicsItem *dept = entityOnSheet(*window, "Dept");
    QGraphicsItem *emp = entityOnSheet(*window, "Emp");
    dept->setPos(dept->pos() + QPointF(40, 700));
    const QPointF deptAt = dept->pos();
    const QPointF empAt = emp->pos();
    const QPointF fioAt = attributeOf(emp, "fio")->pos();
    StandIn &server = session.server();
    QCOMPARE(server.exec(QStringLiteral("Cmp"),
                         QStringLiteral("ALTER TABLE [dbo].[Emp] DROP CONSTRAINT [FK_Emp_Dept]\n"
                                        "GO\n"
                                        "ALTER TABLE [dbo].[Emp] ADD [phone] [varchar](20) NULL\n"
                                        "GO\n"
                                        "ALTER TABLE [dbo].[Emp] ADD CONSTRAINT [UQ_Emp_boss] "
                                        "UNIQUE ([boss])\n"
                                        "GO\n"
                                        "ALTER TABLE [dbo].[Emp] DROP COLUMN [note]\n"
                                        "GO\n"
                                        "DROP TABLE [dbo].[Note]\n"
                                        "GO\n"
                                        "CREATE TABLE [dbo].[Task](\n"
                                        "\t[id] [int] NOT NULL,\n"
                                        "\t[emp] [int] NULL,\n"
                                        " CONSTRAINT [PK_Task] PRIMARY KEY CLUSTERED ([id] ASC)\n"
                                        ") ON [PRIMARY]\n"
                                        "GO\n"
                                        "ALTER TABLE [dbo].[Task] WITH CHECK ADD CONSTRAINT "
                                        "[FK_Task_Emp] FOREIGN KEY([emp]) REFERENCES "
                                        "[dbo].[Emp] ([num])\n"
                                        "GO\n")),
             QStringList());
    window->ui->action_UpdateFromDb->trigger();

    QCOMPARE(DiagramCheck::problems(*window), QStringList());
    QCOMPARE(dept->pos(), deptAt);
    QCOMPARE(emp->pos(), empAt);
    QCOMPARE(attributeOf(emp, "fio")->pos(), fioAt);
    QVERIFY(attributeOf(emp, "phone"));
    QVERIFY(!attributeOf(emp, "note"));
    QVERIFY(!entityOnSheet(*window, "Note"));
    // The database lacks them already: nothing is queued for the next script.
    QCOMPARE(window->pendingSqlEdit->toPlainText(), QString());
    QVERIFY(!relationshipBetween(*window, "Dept", "Emp"));
    QVERIFY(relationshipBetween(*window, "Emp", "Task"));
    // A unique key on its columns makes the self-reference one to one.
    QCOMPARE(slotText(relationshipBetween(*window, "Emp", "Emp"), RelationshipSlot::Degree),
             QStringLiteral("1:1"));
    QGraphicsItem *task = entityOnSheet(*window, "Task");
    QVERIFY(task);
    QVERIFY(QLineF(task->pos(), emp->pos()).length() < 1000);

    window->ui->action_CompareDb->trigger();
    QCOMPARE(window->compareDialog->findChild<QLabel *>("label_CompareSummary")->text(),
             QStringLiteral("Различий: 0"));

    const QStringList updated = describeCatalog(sheetCatalog(window->scene));
    window = session.openConnectedWindow(QStringLiteral("Cmp"));
    window->ui->action_5->trigger();
    QCOMPARE(updated, describeCatalog(sheetCatalog(window->scene)));
}

// NOT NULL loses data only where the column holds NULLs: Emp.note has one.
void TestCompare::notNullOverNulls()
{
    QVERIFY(openImported(SeedShop));
    QGraphicsItem *emp = entityOnSheet(*window, "Emp");
    QVERIFY(editInAttributeForm(*window, attributeOf(emp, "note"), {{"checkBox_NotNull", true}}));
    QVERIFY(editInAttributeForm(*window, attributeOf(emp, "fio"), {{"checkBox_NotNull", true}}));
    CompareDialog *dialog = compare();
    QVERIFY(dialog);
    QCOMPARE(treeLines(dialog->tree()),
             QStringList({"dbo.Emp |  |  | ", "  [x] fio: NOT NULL | изменено | NULL | NOT NULL",
                          "  [ ] note: NOT NULL | изменено | NULL | NOT NULL"}));
    QCOMPARE(dialog->itemOf(1)->foreground(0).color(), QColor(Qt::red));
    QVERIFY(dialog->itemOf(0)->foreground(0).color() != QColor(Qt::red));
}

// A rebuild whose copy the server refuses (a new NOT NULL column without a
// default) is rolled back: the table stays, with its rows, and nothing else of
// the transaction runs.
void TestCompare::failedRebuildKeepsTable()
{
    QVERIFY(openImported(SeedShop));
    const DatabaseRows rows = databaseRows(session.server());
    QGraphicsItem *note = entityOnSheet(*window, "Note");
    QVERIFY(editInAttributeForm(*window, attributeOf(note, "id"), {{"checkBox_Identity", true}}));
    QVERIFY(addInAttributeForm(*window, note, {"extra", "int", 0, false},
                               {{"checkBox_NotNull", true}}));
    CompareDialog *dialog = compare();
    QVERIFY(dialog);
    const QString message = runChangeScript(dialog);
    QVERIFY2(message.contains(QStringLiteral("транзакция отменена")), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("Таблица удалена")));
    QCOMPARE(session.server().tables("Cmp").contains("Note"), true);
    QCOMPARE(session.server().tables("Cmp").contains("tmp_Note"), false);
    QCOMPARE(keptRowsDiffer(session.server(), rows, {}), QStringList());
}

void TestCompare::unreadCatalogChangesNothing_data()
{
    QTest::addColumn<bool>("update");
    QTest::newRow("compare") << false;
    QTest::newRow("update") << true;
}

// The server goes away while the catalog is read: nothing is listed as
// missing and nothing leaves the sheet.
void TestCompare::unreadCatalogChangesNothing()
{
    QFETCH(bool, update);
    QVERIFY(openImported(SeedShop));
    const int entities = itemsOfKind(window->scene, Kind::Entity).size();
    QVERIFY(entities > 0);
    QVERIFY(session.server().setCloseAfter(2));
    window->msgBox->hide();
    (update ? window->ui->action_UpdateFromDb : window->ui->action_CompareDb)->trigger();
    QVERIFY(window->msgBox->isVisible());
    QCOMPARE(window->msgBox->text(), CatalogUnreadMessage);
    QVERIFY(!window->compareDialog);
    QCOMPARE(itemsOfKind(window->scene, Kind::Entity).size(), entities);
    QCOMPARE(DiagramCheck::problems(*window), QStringList());
}

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
