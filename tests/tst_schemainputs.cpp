// The schema files the fuzzer starts from and the inputs it found trouble with,
// read as "Загрузить схему" reads them, each after a sheet that held attributes
// was cleared, as the fuzzer reads one input after another.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "ddl/ddlgenerator.h"
#include "diagramcheck.h"
#include "drawdriver.h"
#include "schema/schemawriter.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QDir>
#include <QtTest>

class TestSchemaInputs : public QObject
{
    Q_OBJECT
private slots:
    void readsConsistently_data();
    void readsConsistently();
};

void TestSchemaInputs::readsConsistently_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &folder : {QStringLiteral("corpus"), QStringLiteral("regressions")}) {
        const QDir dir(QFINDTESTDATA(QStringLiteral("../fuzz/") + folder));
        QVERIFY2(dir.exists(), qPrintable(folder));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(folder + QLatin1Char('/') + name)) << dir.filePath(name);
    }
}

void TestSchemaInputs::readsConsistently()
{
    QFETCH(QString, path);
    MainWindow window;
    DrawDriver::loadScheme(window, QFINDTESTDATA("fixtures/customers.ermdb"));
    DrawDriver::newSheet(window); // "Новый лист"
    QCOMPARE(DiagramCheck::problems(window), QStringList());

    DrawDriver::loadScheme(window, path);
    const QStringList problems = DiagramCheck::problems(window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    // What a user does next with what was read.
    QVERIFY(schemaBytes(*window.scene).endsWith("</svyaz>"));
    bool importPending = window.dbImportPending;
    DdlGenerator(window.scene, importPending).generate();

    DrawDriver::newSheet(window);
    QVERIFY(window.scene->items().isEmpty());
    QCOMPARE(DiagramCheck::problems(window), QStringList());
}

QTEST_MAIN(TestSchemaInputs)
#include "tst_schemainputs.moc"
