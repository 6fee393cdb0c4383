#include "app/mainwindow.h"
#include "app/myscene.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void startState();
};

void TestMainWindow::startState()
{
    MainWindow window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН"));
    QVERIFY(!window.atrButton->isEnabled());
    QVERIFY(!window.dbButton->isEnabled());
    QVERIFY(!window.ui->action_5->isEnabled());
    QVERIFY(!window.ui->action_MS_SQL_Server->isEnabled());
    QCOMPARE(window.connIndicator->styleSheet(), QStringLiteral("background-color:#ff0000"));
    QCOMPARE(window.statusLabel->text(),
             QStringLiteral("Подключение к базе данных не установлено"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
