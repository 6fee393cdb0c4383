// The sheet as a document: the window title, the question before unsaved
// changes are left, "Сохранить", "Открыть схему...", script windows that go
// with the window, and the recovery copy that outlives a crash.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "app/recovery.h"
#include "diagramcheck.h"
#include "drawdriver.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "quicksetup.h"
#include "schema/schemawriter.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
// unsavedQuestion compares this text whole, so any rewording of the window's question has to be
// repeated here.
const QString Question = QStringLiteral("Сохранить изменения в схеме?");

// A file that can't be opened gives an empty array, the same as an empty file, so comparing a
// missing file with non-empty bytes fails as a mismatch.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parts of a sheet a recovery copy brings back: the files it would be
// saved as and what the window keeps beside them.
QStringList recoverable(const MainWindow &window)
{
    // Takes the first two and the last two entries of the state and puts freeSuzhNumber between
    // them, so entries in the middle don't count as recoverable. The child and its parent both
    // build their text here, which keeps the two comparable.
    const QStringList state = DiagramCheck::sheetState(window);
    return {state.at(0), state.at(1), QString::number(window.freeSuzhNumber),
            state.at(state.size() - 2), state.last()};
}

// Two entities, each with an int key, joined by a 1:N relationship. The tests use it to get a
// sheet that is not empty and has unsaved changes.
void drawLibrary(MainWindow &window)
{
    // Both pointers are kept because the relationship is drawn between them, so the entities have
    // to come first.
    suzhnost *book = DrawDriver::drawEntity(window, QStringLiteral("Книга"));
    DrawDriver::addKey(window, book, QStringLiteral("Код"), QStringLiteral("int"));
    suzhnost *author = DrawDriver::drawEntity(window, QStringLiteral("Автор"));
    DrawDriver::addKey(window, author, QStringLiteral("Код"), QStringLiteral("int"));
    DrawDriver::drawRelationship(window, author, book, QStringLiteral("1:N"),
                                 QStringLiteral("пишет"));
}

// The child editor of the recovery test: draws, lets a long step write the
// copy, notes what it drew and waits to be killed.
int recoveryChild(const QString &stateFile)
{
    MainWindow window;
    window.show();
    drawLibrary(window);
    DrawDriver::addEntity(window);
    // This is the long step that writes the copy. It comes after the last entity is drawn, so the
    // copy holds everything that is noted below.
    window.ui->action_Arrange->trigger();
    QFile file(stateFile);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    // The parent joins its own state with the same separator and compares the two texts. The file
    // is closed before READY is printed, so the kill can't catch it half written.
    file.write(recoverable(window).join(QStringLiteral("\n--\n")).toUtf8());
    file.close();
    std::printf("READY\n");
    // Output to a pipe is buffered. Without the flush READY would stay in the child and the parent
    // would wait until its timeout.
    std::fflush(stdout);
    // Longer than the 60 seconds the parent waits for READY, so the child is still alive when it
    // is killed. A child nobody kills ends by itself with code 3.
    QTest::qWait(120000);
    return 3;
}

// Notes the text of a question that opens within the next moment and answers
// it "Отмена"; a question that never comes leaves `asked` empty.
void noteAnyQuestion(QString *asked)
{
    // Must be called before the step that may ask: a modal question runs its own event loop, and
    // the timer fires inside it. The pointer is used 50 ms later, so callers wait 100 ms before
    // `asked` goes out of scope.
    QTimer::singleShot(50, [asked] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *asked = box->text();
            // A box without a Cancel button is rejected instead, so an unexpected question ends
            // and doesn't block the test.
            box->button(QMessageBox::Cancel) ? box->button(QMessageBox::Cancel)->click()
                                             : box->reject();
        }
    });
}

// The ways of leaving a sheet that the data-driven tests go through; TestDocument::trigger turns
// each into the real action.
enum class Trigger { NewSheet, Exit, CloseWindow, Open };
} // namespace

// Lets the type be a test data column. The macro has to stand at global scope, hence after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestDocument : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void titleFollowsFileAndChanges();
    void unsavedQuestion_data();
    void unsavedQuestion();
    void unchangedSheetAsksNothing_data();
    void unchangedSheetAsksNothing();
    void saveWritesOpenFile();
    void openStartsNewDocument();
    void loadIntoNonEmptySheetIsChange();
    void scriptWindowsCloseWithWindow();

    void recoveryAfterKill();
    void recoveryDeclinedRemovesCopy();
    void damagedRecoveryReported();
    void savedSheetLeavesNoCopy();

private:
    // Not a slot, so QtTest doesn't run it as a test.
    void trigger(MainWindow &window, Trigger which);

    std::unique_ptr<QTemporaryDir> m_dir;
    // The value of XDG_DATA_HOME from before the test, put back by cleanup.
    QByteArray m_dataHome;
};

// QtTest runs this before each test function and each data row, so every row starts with an empty
// folder. The variable is set before a window is made, and the child process of recoveryAfterKill
// inherits it, so both editors use the same data folder.
void TestDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
}

void TestDocument::cleanup()
{
    // Windows go first, while the folder they may still use exists; resetting m_dir deletes it
    // with its contents.
    UiDriver::closeAllWindows();
    qputenv("XDG_DATA_HOME", m_dataHome);
    m_dir.reset();
}

void TestDocument::trigger(MainWindow &window, Trigger which)
{
    switch (which) {
    case Trigger::NewSheet:
        window.ui->action_6->trigger();
        break;
    case Trigger::Exit:
        window.ui->action_4->trigger();
        break;
    case Trigger::CloseWindow:
        window.close();
        break;
    case Trigger::Open:
        // Answers in place of the file dialog, which would otherwise wait for a user.
        window.openSchemeFileName = [] { return QFINDTESTDATA("fixtures/customers.ermdb"); };
        window.ui->action_Open->trigger();
        break;
    }
}

void TestDocument::titleFollowsFileAndChanges()
{
    MainWindow window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН"));
    DrawDriver::addEntity(window);
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН*"));
    const QString path = m_dir->filePath(QStringLiteral("Библиотека.ermdb"));
    window.saveSchemeFileName = [path] { return path; };
    window.ui->action_Save->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — Библиотека.ermdb"));
    DrawDriver::addEntity(window);
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — Библиотека.ermdb*"));
    // The star follows the distance from the saved step, not the number of edits. This undo
    // returns to the saved step and clears it; the next one goes behind the save, so the sheet
    // differs from the file again; the redo comes back.
    window.ui->action_Undo->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — Библиотека.ermdb"));
    window.ui->action_Undo->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — Библиотека.ermdb*"));
    window.ui->action_Redo->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — Библиотека.ermdb"));
    // The sheet matches its file here, so no question opens and the file name simply leaves the
    // title.
    window.ui->action_6->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН"));
}

// Crosses four triggers with three answers into twelve rows, named like "Выход, Отмена".
void TestDocument::unsavedQuestion_data()
{
    QTest::addColumn<Trigger>("which");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    const QList<QPair<const char *, Trigger>> triggers{{"Новый лист", Trigger::NewSheet},
                                                       {"Выход", Trigger::Exit},
                                                       {"closing", Trigger::CloseWindow},
                                                       {"Открыть схему", Trigger::Open}};
    const QList<QPair<const char *, QMessageBox::StandardButton>> answers{
        {"Сохранить", QMessageBox::Save},
        {"Не сохранять", QMessageBox::Discard},
        {"Отмена", QMessageBox::Cancel}};
    for (const auto &trigger : triggers) {
        for (const auto &answer : answers)
            QTest::addRow("%s, %s", trigger.first, answer.first) << trigger.second << answer.second;
    }
}

// "Сохранить" writes the file and goes on, "Не сохранять" goes on, "Отмена"
// changes nothing.
void TestDocument::unsavedQuestion()
{
    QFETCH(Trigger, which);
    QFETCH(QMessageBox::StandardButton, answer);
    MainWindow window;
    window.show();
    drawLibrary(window);
    const QString path = m_dir->filePath(QStringLiteral("Библиотека.ermdb"));
    // The sheet has no file yet, so the answer "Сохранить" needs a name, and this supplies it
    // without a dialog.
    window.saveSchemeFileName = [path] { return path; };
    // The state and the bytes are taken before the trigger, because afterwards the sheet may be
    // empty or hold another file.
    const QStringList before = DiagramCheck::sheetState(window);
    const QByteArray drawn = schemaBytes(*window.scene);

    QString asked;
    // Set up before the trigger, which stays inside the modal question until it is answered.
    UiDriver::answerNextQuestion(answer, &asked);
    trigger(window, which);
    QCOMPARE(asked, Question);
    // The folder is new for each row, so a file at this path can only come from this row's answer.
    QCOMPARE(QFile::exists(path), answer == QMessageBox::Save);
    if (answer == QMessageBox::Save)
        QCOMPARE(fileBytes(path), drawn);
    // Cancelling has the same result for all four triggers, so it is checked once and the switch
    // below deals only with sheets that were left.
    if (answer == QMessageBox::Cancel) {
        QVERIFY(window.isVisible());
        QCOMPARE(DiagramCheck::sheetState(window), before);
        QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН*"));
        return;
    }
    switch (which) {
    case Trigger::NewSheet:
        QVERIFY(itemsOfKind(window.scene, Kind::Entity).isEmpty());
        QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН"));
        break;
    case Trigger::Exit:
    case Trigger::CloseWindow:
        QVERIFY(!window.isVisible());
        break;
    case Trigger::Open:
        // What the sheet writes must equal the fixture byte for byte, so the fixture has to stay
        // in the exact form the writer produces.
        QCOMPARE(schemaBytes(*window.scene), fileBytes(QFINDTESTDATA("fixtures/customers.ermdb")));
        QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — customers.ermdb"));
        break;
    }
}

// With `saved` false the window is untouched and empty; with true the library is drawn and saved
// first. Both count as unchanged.
void TestDocument::unchangedSheetAsksNothing_data()
{
    QTest::addColumn<Trigger>("which");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Новый лист, empty") << Trigger::NewSheet << false;
    QTest::newRow("Новый лист, saved") << Trigger::NewSheet << true;
    QTest::newRow("Выход, empty") << Trigger::Exit << false;
    QTest::newRow("closing, saved") << Trigger::CloseWindow << true;
    QTest::newRow("Открыть схему, saved") << Trigger::Open << true;
}

void TestDocument::unchangedSheetAsksNothing()
{
    QFETCH(Trigger, which);
    QFETCH(bool, saved);
    MainWindow window;
    window.show();
    if (saved) {
        drawLibrary(window);
        DrawDriver::saveScheme(window, m_dir->filePath(QStringLiteral("a.ermdb")));
    }
    QString asked;
    noteAnyQuestion(&asked);
    trigger(window, which);
    // Outlasts the 50 ms timer of noteAnyQuestion, so a question would have been noted by now and
    // the timer no longer points at `asked`.
    QTest::qWait(100);
    QCOMPARE(asked, QString());
    if (which == Trigger::NewSheet)
        QVERIFY(itemsOfKind(window.scene, Kind::Entity).isEmpty());
    if (which == Trigger::Exit || which == Trigger::CloseWindow)
        QVERIFY(!window.isVisible());
}

// Ctrl+S: to the open file without asking; with none, the file dialog asks.
void TestDocument::saveWritesOpenFile()
{
    MainWindow window;
    window.show();
    // Key presses reach a shortcut only in an active window, so the window is exposed and
    // activated first, and made active again before each Ctrl+S.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QCOMPARE(window.ui->action_Save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(window.ui->action_Open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(window.ui->action_6->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    drawLibrary(window);
    // Counts requests for a file name: 1 after the first Ctrl+S, still 1 after the second, 2 after
    // "Сохранить схему".
    int asked = 0;
    const QString path = m_dir->filePath(QStringLiteral("Библиотека.ermdb"));
    window.saveSchemeFileName = [&asked, path] {
        ++asked;
        return path;
    };
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    QCOMPARE(fileBytes(path), schemaBytes(*window.scene));
    QVERIFY(QFile::exists(path + QStringLiteral(".layout")));
    // Changes the sheet so that the second save has something new to write; otherwise the old file
    // would satisfy the comparison.
    DrawDriver::addEntity(window);
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    QCOMPARE(fileBytes(path), schemaBytes(*window.scene));
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — Библиотека.ermdb"));
    // "Сохранить схему" keeps asking.
    window.ui->action_SaveScheme->trigger();
    QCOMPARE(asked, 2);
}

void TestDocument::openStartsNewDocument()
{
    MainWindow window;
    window.show();
    window.openSchemeFileName = [] { return QFINDTESTDATA("fixtures/customers.ermdb"); };
    window.ui->action_Open->trigger();
    QCOMPARE(schemaBytes(*window.scene), fileBytes(QFINDTESTDATA("fixtures/customers.ermdb")));
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — customers.ermdb"));
    // Opening is not a step that can be undone: the new document starts with an empty history.
    QVERIFY(!window.ui->action_Undo->isEnabled());
    QCOMPARE(DiagramCheck::problems(window), QStringList());
    // Opened again, the sheet holds the file once: "Открыть" replaces.
    window.ui->action_Open->trigger();
    QCOMPARE(schemaBytes(*window.scene), fileBytes(QFINDTESTDATA("fixtures/customers.ermdb")));
}

// Into an empty sheet "Загрузить схему" opens the file; into a non-empty one
// it adds to the sheet, a change of the open one.
void TestDocument::loadIntoNonEmptySheetIsChange()
{
    MainWindow window;
    window.show();
    DrawDriver::loadScheme(window, QFINDTESTDATA("fixtures/customers.ermdb"));
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — customers.ermdb"));
    DrawDriver::loadScheme(window, QFINDTESTDATA("fixtures/departments.ermdb"));
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — customers.ermdb*"));
    // One undo takes back the whole added scheme and lands on the opened file, so the star goes
    // too.
    window.ui->action_Undo->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН — customers.ermdb"));
    QCOMPARE(schemaBytes(*window.scene), fileBytes(QFINDTESTDATA("fixtures/customers.ermdb")));
}

void TestDocument::scriptWindowsCloseWithWindow()
{
    // Held by pointer so the window can be destroyed inside the test while the script windows are
    // still being watched.
    auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QuickSetup::relatedPair(*window).relationship);
    window->ui->action_2->trigger();
    // scriptWindow holds the latest script window, so the first is noted before the action runs
    // again. A QPointer turns null when its widget is deleted.
    const QPointer<QWidget> first = window->scriptWindow;
    window->ui->action_2->trigger();
    const QPointer<QWidget> second = window->scriptWindow;
    QVERIFY(first && second && first != second);
    QVERIFY(first->isVisible() && second->isVisible());
    // Marks the drawn pair as saved, so closing asks no question.
    window->undoStack->setClean();
    window->close();
    UiDriver::releaseClosedWindows();
    // After closing, a script window may be hidden or already deleted. Once the main window is
    // destroyed, only deleted will do.
    QVERIFY(!first || !first->isVisible());
    QVERIFY(!second || !second->isVisible());
    window.reset();
    QVERIFY(!first && !second);
}

// A child editor killed after its edits; the next editor offers its sheet and
// brings it back.
void TestDocument::recoveryAfterKill()
{
    const QString stateFile = m_dir->filePath(QStringLiteral("drawn.txt"));
    QProcess child;
    // The test program starts itself again; main sees the flag and runs recoveryChild instead of
    // the tests.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--recovery-child"), stateFile});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    QVERIFY(child.waitForStarted());
    QByteArray said;
    // The condition is evaluated repeatedly, so the output is gathered in `said`: READY may arrive
    // in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("READY"), 60000);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // SIGKILL gives the child no chance to tidy up. A child that returned 2 or 3 by itself would
    // count as a normal exit and fail here.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    MainWindow window;
    window.show();
    QString asked;
    UiDriver::answerNextQuestion(QMessageBox::Yes, &asked);
    offerRecovery(window);
    QVERIFY2(asked.startsWith(QStringLiteral("Восстановить несохранённую схему от ")),
             qPrintable(asked));
    QCOMPARE(recoverable(window).join(QStringLiteral("\n--\n")),
             QString::fromUtf8(fileBytes(stateFile)));
    QCOMPARE(DiagramCheck::problems(window), QStringList());
    // The restored sheet belongs to no file and counts as unsaved.
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН*"));
    // Restored once: the next editor is offered nothing.
    MainWindow next;
    QString askedAgain;
    noteAnyQuestion(&askedAgain);
    offerRecovery(next);
    QTest::qWait(100);
    QCOMPARE(askedAgain, QString());
    window.undoStack->setClean();
}

namespace {
// A copy as an editor that ended without removing it leaves one.
QString leaveCopy(const QByteArray &bytes)
{
    // The data folder is new for each test, so the recovery folder may not exist yet.
    QDir().mkpath(RecoveryCopy::folder());
    const QString path = QDir(RecoveryCopy::folder()).filePath(QStringLiteral("999999-1.recovery"));
    // Closed when the function returns, so the bytes are written out before offerRecovery looks
    // for them.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}
} // namespace

void TestDocument::recoveryDeclinedRemovesCopy()
{
    QByteArray bytes;
    {
        MainWindow drawn;
        drawn.show();
        drawLibrary(drawn);
        bytes = recoveryBytes(drawn);
        // Done after the bytes are taken. A clean sheet keeps no copy, as savedSheetLeavesNoCopy
        // checks, so the one from leaveCopy is the only one on offer.
        drawn.undoStack->setClean();
    }
    const QString path = leaveCopy(bytes);
    MainWindow window;
    QString asked;
    UiDriver::answerNextQuestion(QMessageBox::No, &asked);
    offerRecovery(window);
    QVERIFY(asked.startsWith(QStringLiteral("Восстановить несохранённую схему от ")));
    QVERIFY(!QFile::exists(path));
    QVERIFY(itemsOfKind(window.scene, Kind::Entity).isEmpty());
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛТРИН"));
}

void TestDocument::damagedRecoveryReported()
{
    QByteArray bytes;
    {
        MainWindow drawn;
        drawn.show();
        drawLibrary(drawn);
        bytes = recoveryBytes(drawn);
        drawn.undoStack->setClean();
    }
    // Cut short, as a disk that filled up leaves it.
    const QString path = leaveCopy(bytes.left(bytes.size() / 2));
    MainWindow window;
    // No answer is prepared: damage is reported in the window's own message box, which is still
    // open when this call returns.
    offerRecovery(window);
    QVERIFY(window.msgBox->isVisible());
    QVERIFY2(window.msgBox->text().contains(QStringLiteral("повреждена")),
             qPrintable(window.msgBox->text()));
    QVERIFY(!QFile::exists(path));
    // The damaged bytes are kept unchanged under a new name, while the old name is gone.
    QCOMPARE(fileBytes(path + QStringLiteral(".damaged")), bytes.left(bytes.size() / 2));
    QVERIFY(itemsOfKind(window.scene, Kind::Entity).isEmpty());
}

// The copy exists only while there are unsaved changes.
void TestDocument::savedSheetLeavesNoCopy()
{
    MainWindow window;
    window.show();
    drawLibrary(window);
    window.ui->action_Arrange->trigger();
    QVERIFY(QFile::exists(window.recovery->fileName()));
    DrawDriver::saveScheme(window, m_dir->filePath(QStringLiteral("b.ermdb")));
    QVERIFY(!QFile::exists(window.recovery->fileName()));
    DrawDriver::addEntity(window);
    // Writes the copy at once, without a long step such as the arranging above.
    window.recovery->update();
    QVERIFY(QFile::exists(window.recovery->fileName()));
    // The name is noted before the undo, so the last check looks at the very file that was just
    // seen. The undo returns to the saved step, which removes the copy.
    const QString copy = window.recovery->fileName();
    window.ui->action_Undo->trigger();
    QVERIFY(!QFile::exists(copy));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Checked before qExec, which would take the flag for one of its own arguments. The count of
    // three is the program, the flag and the state file; the application object comes first
    // because the child opens windows too.
    if (argc == 3 && QByteArray(argv[1]) == "--recovery-child")
        return recoveryChild(QString::fromLocal8Bit(argv[2]));
    TestDocument test;
    // Gives QFINDTESTDATA the source folder, from which the fixtures are found.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_document.moc"
