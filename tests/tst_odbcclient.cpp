// What the process needs before its first connection through FreeTDS: the TDS
// protocol version of SQL Server unless the user chose one, and a UTF-8
// character set whatever the locale it was started in.
#include "db/odbcclient.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include <clocale>
#include <langinfo.h>
#endif

class TestOdbcClient : public QObject
{
    Q_OBJECT
private slots:
    void preparedForFreeTds();
};

void TestOdbcClient::preparedForFreeTds()
{
#ifdef Q_OS_UNIX
    const QByteArray chosenVersion = qgetenv("TDSVER");
    QVERIFY(std::setlocale(LC_CTYPE, "C"));
    QVERIFY(QByteArray(nl_langinfo(CODESET)) != "UTF-8");

    prepareOdbcClient();
    QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
    QCOMPARE(qgetenv("TDSVER"), chosenVersion.isEmpty() ? QByteArray("7.4") : chosenVersion);
#else
    QSKIP("Windows' own driver needs no process set-up");
#endif
}

QTEST_MAIN(TestOdbcClient)
#include "tst_odbcclient.moc"
