#include "app/mainwindow.h"
#include "app/myscene.h"
#include "app/translations.h"
#include "db/comparedialog.h"
#include "dbdriver.h"
#include "dialogs/login.h"
#include "drawdriver.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "standinsession.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

namespace {
bool hasCyrillic(const QString &text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

// Every text a user can see on a widget and on what it holds.
void collectTexts(QWidget *widget, QStringList &texts)
{
    texts << widget->windowTitle() << widget->toolTip() << widget->statusTip()
          << widget->whatsThis();
    for (QAction *action : widget->actions()) {
        texts << action->text() << action->toolTip() << action->statusTip();
        if (action->menu() && action->menu() != widget)
            collectTexts(action->menu(), texts);
    }
    if (auto *label = qobject_cast<QLabel *>(widget))
        texts << label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        texts << button->text();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        texts << line->text() << line->placeholderText();
    if (auto *edit = qobject_cast<QTextEdit *>(widget))
        texts << edit->toPlainText();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
        texts << edit->toPlainText();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        texts << group->title();
    if (auto *menu = qobject_cast<QMenu *>(widget))
        texts << menu->title();
    if (auto *box = qobject_cast<QComboBox *>(widget)) {
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    }
    if (auto *list = qobject_cast<QListWidget *>(widget)) {
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    }
    if (auto *tree = qobject_cast<QTreeWidget *>(widget)) {
        for (int column = 0; column < tree->columnCount(); ++column)
            texts << tree->headerItem()->text(column);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            for (int column = 0; column < tree->columnCount(); ++column)
                texts << (*it)->text(column) << (*it)->toolTip(column);
        }
    }
    if (auto *box = qobject_cast<QMessageBox *>(widget))
        texts << box->text() << box->informativeText() << box->detailedText();
    for (QObject *child : widget->children()) {
        if (auto *childWidget = qobject_cast<QWidget *>(child))
            collectTexts(childWidget, texts);
    }
}

// Notes the texts of every window as it opens: dialogs, message boxes,
// context menus and progress dialogs alike.
class ShownWindows : public QObject
{
public:
    QStringList texts;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow() &&
            (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            collectTexts(widget, texts);
        return false;
    }
};

void collectSheetTexts(QGraphicsScene *scene, QStringList &texts)
{
    for (QGraphicsItem *item : scene->items()) {
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
            texts << text->toPlainText();
        else if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            texts << simple->text();
    }
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString ru(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}
} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void languageOfLocale_data();
    void languageOfLocale();
    void wholeRunInOneLanguage();

private:
    bool m_english = false;
    bool m_installed = false;
    StandInSession session;
};

// As the editor starts: the translation from beside the executable.
void TestLanguage::initTestCase()
{
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
    m_english = wantsEnglishInterface();
    m_installed =
        installTranslations(*QCoreApplication::instance(),
                            translationFolders(QStringLiteral(VELTRIN_TEST_BINARY_DIR "/src")));
    QCOMPARE(m_installed, m_english);
    qInfo("LANG=%s: %s interface", qgetenv("LANG").constData(), m_english ? "English" : "Russian");
}

void TestLanguage::cleanup()
{
    session.end();
}

void TestLanguage::languageOfLocale_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<bool>("english");
    QTest::newRow("English") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << true;
    QTest::newRow("German") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << true;
    QTest::newRow("French, no charset")
        << QByteArray() << QByteArray() << QByteArray("fr_FR") << true;
    QTest::newRow("Russian") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << false;
    QTest::newRow("Russian, KOI8")
        << QByteArray() << QByteArray() << QByteArray("ru_RU.KOI8-R") << false;
    QTest::newRow("C") << QByteArray() << QByteArray() << QByteArray("C") << false;
    QTest::newRow("C.UTF-8") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << false;
    QTest::newRow("POSIX") << QByteArray() << QByteArray() << QByteArray("POSIX") << false;
    QTest::newRow("unset") << QByteArray() << QByteArray() << QByteArray() << false;
    QTest::newRow("LC_ALL before LANG")
        << QByteArray("ru_RU.UTF-8") << QByteArray() << QByteArray("en_US.UTF-8") << false;
    QTest::newRow("LC_MESSAGES before LANG")
        << QByteArray() << QByteArray("en_GB.UTF-8") << QByteArray("ru_RU.UTF-8") << true;
    QTest::newRow("LC_ALL=C over an English LANG")
        << QByteArray("C") << QByteArray() << QByteArray("en_US.UTF-8") << false;
}

void TestLanguage::languageOfLocale()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(bool, english);
    QCOMPARE(wantsEnglishInterface(lcAll, lcMessages, lang), english);
}

// Drawing, scripting, saving and the database, through every menu and
// dialog: in English no Cyrillic letter shows anywhere; in Russian the
// program's own texts show as they always have.
void TestLanguage::wholeRunInOneLanguage()
{
    ShownWindows shown;
    qApp->installEventFilter(&shown);
    QStringList texts;
    QTemporaryDir dir;

    StandIn &server = session.start();
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    MainWindow *window = session.openWindow();
    // Every menu opened once.
    for (QAction *action : window->menuBar()->actions()) {
        if (QMenu *menu = action->menu()) {
            menu->popup(window->mapToGlobal(QPoint(10, 10)));
            for (QAction *entry : menu->actions()) {
                if (entry->menu()) {
                    entry->menu()->popup(window->mapToGlobal(QPoint(40, 40)));
                    entry->menu()->hide();
                }
            }
            menu->hide();
        }
    }

    // A failed login, then the right one.
    login *form = DbDriver::connectThroughForm(*window, server.serverAddress(),
                                               StandIn::defaultUser(), QStringLiteral("wrong"));
    QVERIFY(form && form->statusBox->isVisible());
    form->statusBox->hide();
    session.connect(*window);
    QCOMPARE(window->connIndicator->styleSheet(), QStringLiteral("background-color:#00ff00"));

    // Drawing: entities from the menu and named in their dialog, keys and a
    // column through the attribute dialog, a relationship through its dialog.
    suzhnost *first = DrawDriver::addEntity(*window);
    collectSheetTexts(window->scene, texts);
    DrawDriver::addKey(*window, first, QStringLiteral("code"), QStringLiteral("int"));
    suzhnost *customer = DrawDriver::drawEntity(*window, QStringLiteral("Customer"));
    DrawDriver::addKey(*window, customer, QStringLiteral("id"), QStringLiteral("int"));
    DrawDriver::drawAttribute(*window, customer, {QStringLiteral("name"), "varchar", 40, false});
    suzhnost *order = DrawDriver::drawEntity(*window, QStringLiteral("Orders"));
    DrawDriver::addKey(*window, order, QStringLiteral("num"), QStringLiteral("int"));
    svyaz *relationship =
        DrawDriver::drawRelationship(*window, customer, order, QStringLiteral("1:N"));
    QVERIFY(relationship);
    // The relationship's own dialog, from its context menu on the diamond's
    // outline, clear of its texts.
    const QPointer<QAction> edit = DrawDriver::contextMenuEntry(
        *window, relationship->mapToScene(60, -25), ru("MainWindow", "Изменить связь..."));
    QVERIFY(edit);
    edit->trigger();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->inherits("setSvyaz")) {
            collectTexts(top, texts);
            top->close();
        }
    }
    // A refusal: the relationship to an entity without a key.
    suzhnost *note = DrawDriver::drawEntity(*window, QStringLiteral("Note"));
    DrawDriver::drawRelationship(*window, note, customer, QStringLiteral("1:N"));
    window->msgBox->hide();
    // The context menus of the sheet, an entity, an attribute.
    DrawDriver::contextMenuEntry(*window, QPointF(-400, -400), QString());
    DrawDriver::contextMenuEntry(*window, UiDriver::freePointOf(customer), QString());
    DrawDriver::contextMenuEntry(*window, UiDriver::centreOf(attributesOf(customer).first()),
                                 QString());
    collectSheetTexts(window->scene, texts);

    // The script without a key, then deleted and generated and run.
    window->ui->action_2->trigger();
    QVERIFY(window->scriptWindow);
    collectTexts(window->scriptWindow, texts);
    window->msgBox->hide();
    QVERIFY(DrawDriver::deleteItem(*window, note));
    const QString result = DrawDriver::generateAndRun(*window);
    texts << result;
    QVERIFY2(!result.startsWith('<'), qPrintable(result));
    QVERIFY(DrawDriver::saveScript(*window, dir.filePath(QStringLiteral("script.sql"))));
    texts << readAll(dir.filePath(QStringLiteral("script.sql")));

    // Saving and loading, the picture and the dictionary, with a refused suffix each.
    DrawDriver::saveScheme(*window, dir.filePath(QStringLiteral("shop.ermdb")));
    window->ui->action_6->trigger();
    DrawDriver::loadScheme(*window, dir.filePath(QStringLiteral("shop.ermdb")));
    QCOMPARE(itemsOfKind(window->scene, Kind::Entity).size(), 3);
    QCOMPARE(result, ru("ScriptExecution", "Таблица успешно добавлена. ").repeated(3));
    window->exportImageFileName = [&] { return dir.filePath(QStringLiteral("shop.bmp")); };
    window->ui->action_ExportImage->trigger();
    QVERIFY(window->msgBox->isVisible());
    collectTexts(window->msgBox, texts);
    for (const QString name : {"shop.html", "shop.md", "shop.txt"}) {
        window->exportDictionaryFileName = [&] { return dir.filePath(name); };
        window->ui->action_ExportDictionary->trigger();
        texts << readAll(dir.filePath(name));
    }
    QVERIFY(window->msgBox->isVisible());
    collectTexts(window->msgBox, texts);

    // The rest of the menus: arranging, finding, printing, about, the import.
    window->ui->action_Arrange->trigger();
    window->ui->action_Find->trigger();
    QVERIFY(window->findDialog);
    collectTexts(window->findDialog, texts);
    window->findDialog->close();
    window->ui->action_3->trigger();
    QTimer::singleShot(0, [&] {
        if (window->printPreview) {
            collectTexts(window->printPreview, texts);
            window->printPreview->close();
        }
    });
    window->ui->action_Print->trigger();
    QCoreApplication::processEvents();
    window->ui->action_5->trigger();
    // The comparison with the database, its change script, and the update.
    window->ui->action_CompareDb->trigger();
    QVERIFY(window->compareDialog);
    collectTexts(window->compareDialog, texts);
    QTest::mouseClick(window->compareDialog->scriptButton(), Qt::LeftButton);
    if (window->scriptWindow)
        collectTexts(window->scriptWindow, texts);
    window->compareDialog->close();
    window->ui->action_UpdateFromDb->trigger();
    collectSheetTexts(window->scene, texts);
    collectTexts(window, texts);
    collectTexts(window->msgBox, texts);
    window->ui->action_MS_SQL_Server->trigger();
    collectTexts(window, texts);
    for (QWidget *top : QApplication::topLevelWidgets())
        collectTexts(top, texts);
    qApp->removeEventFilter(&shown);
    texts += shown.texts;
    texts.removeAll(QString());
    texts.removeDuplicates();
    qInfo("%lld texts seen", static_cast<long long>(texts.size()));
    if (qEnvironmentVariableIsSet("VELTRIN_SHOW_TEXTS"))
        qInfo("%s", qPrintable(texts.join(QStringLiteral("\n----\n"))));

    if (m_english) {
        QStringList russian;
        for (const QString &text : texts) {
            if (hasCyrillic(text))
                russian.append(text.left(200));
        }
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join(QStringLiteral("\n"))));
        QVERIFY(texts.contains(QStringLiteral("File")));
        QVERIFY(texts.contains(QStringLiteral("Connect")));
        QVERIFY(texts.contains(QStringLiteral("Edit relationship")));
        QVERIFY(texts.contains(QStringLiteral("Comparison with the database")));
        QVERIFY(texts.contains(QStringLiteral("Table created. ").repeated(3)));
    } else {
        // The Parts' texts, unchanged.
        for (const QString &expected :
             {ru("MainWindow", "Файл"), QStringLiteral("Файл"), QStringLiteral("Операции с БД"),
              QStringLiteral("ВЕЛТРИН"), QStringLiteral("Подключение к БД"),
              QStringLiteral("Соединиться"), QStringLiteral("Статус подключения"),
              QStringLiteral("Сформировать таблицы в БД"), QStringLiteral("Сущность1"),
              QStringLiteral("Таблица успешно добавлена. ").repeated(3),
              QStringLiteral("Подключение к базе данных не установлено"),
              QStringLiteral("Изменение связи"), QStringLiteral("Сравнение с базой данных")})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
    }
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
