/*
 * Drives a MainWindow through its actions, dialogs and scene, and compares the schema files it
 * writes and reads with expected text. Helpers build a diagram on the sheet or write a file by
 * hand; loadScheme and saveScheme then carry it through the window, and the outcome is judged from
 * the file's bytes or from lists of names and relationships taken from the scene. The folder
 * behind path() exists only between init() and cleanup(), so files do not pass from one test row
 * to the next. Two scoped helpers change process-wide state, an application event filter and a
 * file size limit, and undo it when destroyed.
 */
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/atrparam.h"
#include "dialogs/suzhparam.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/attributes.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "quicksetup.h"
#include "schema/schemaencoding.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsTextItem>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// An open failure comes back as text holding the path, so a failed comparison prints which file
// was missing instead of an empty array that could pass for an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot open ") + path.toUtf8() + '>';
    return file.readAll();
}

// True only if the file opened and took the whole array. The QFile is closed on return, so the
// caller can hand the path to the window at once.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString fixture(const QString &name)
{
    // QFINDTESTDATA gives an empty string when the file is not found, so a missing fixture shows
    // up later as a failed load or comparison.
    return QFINDTESTDATA(QStringLiteral("fixtures/") + name);
}

using DrawDriver::loadScheme;
using DrawDriver::saveScheme;

// Tests that read a file back call this first, so that whatever they find in the scene afterwards
// comes from the file. roundTripThroughNewSheet() verifies that the scene is empty after it.
void newSheet(MainWindow &window)
{
    window.ui->action_6->trigger();
}

// The tests rely on the order of this list: the entity at index i is expected to carry the number
// i + 1, and entities read from a file follow those already on the sheet.
QList<QGraphicsItem *> entities(const MainWindow &window)
{
    return itemsOfKind(window.scene, Kind::Entity);
}

using DrawDriver::addEntity;

// Renames through the name dialog that a double-click opens.
void renameEntity(MainWindow &window, QGraphicsItem *entity, const QString &name)
{
    // The cast gives null for an item that is not a suzhnost. A failing QVERIFY marks the test as
    // failed but returns from this helper only; the calling test runs on.
    QVERIFY(DrawDriver::nameEntity(window, dynamic_cast<suzhnost *>(entity), name));
}

// What a user enters in the attribute dialog; `confirmed` false cancels it,
// which leaves the placeholder.
struct TypedAttribute
{
    QString name;
    QString type;
    // Stays 0 where the type has no separate length, as for int, or carries it in its own text, as
    // in varchar(max). For varchar with 50 the two parts are saved apart, as varchar//50.
    int length = 0;
    // The saved marker depends on the type as well: a key of type int is expected as keyInt, a key
    // of type varchar as key.
    bool key = false;
    bool confirmed = true;
};

// A press on the entity, the add-attribute button, the dialog filled.
void typeAttribute(MainWindow &window, QGraphicsItem *entity, const TypedAttribute &input)
{
    // Null when no attribute was opened. The dialog is then null too, and the check below ends the
    // helper before anything is filled in.
    atribut *placeholder = DrawDriver::openAttributeFromButton(window, entity);
    // A QPointer turns null by itself when the dialog is deleted, so it cannot be left dangling by
    // the confirm or cancel step.
    QPointer<atrparam> dialog = placeholder ? placeholder->editor : nullptr;
    QVERIFY(dialog);
    DrawDriver::fillAttributeDialog(dialog, {input.name, input.type, input.length, input.key});
    if (input.confirmed)
        DrawDriver::confirmAttributeDialog(dialog);
    else
        DrawDriver::cancelAttributeDialog(dialog);
}

// Keeps scene order and duplicates, so comparing the list checks the number, the order and the
// spelling of the entities in one step.
QStringList entityNamesOf(const MainWindow &window)
{
    QStringList names;
    for (QGraphicsItem *entity : entities(window))
        names << entityName(entity);
    return names;
}

// Walks entity by entity, so attributes are grouped by owner whatever the order they were added
// in. A placeholder adds an empty string to the list instead of being left out.
QStringList attributeNamesOf(const MainWindow &window)
{
    QStringList names;
    for (QGraphicsItem *entity : entities(window)) {
        for (QGraphicsItem *attribute : attributesOf(entity))
            names << slotText(attribute, AttributeSlot::Name);
    }
    return names;
}

// Each relationship as "first|second|degree|description".
QStringList relationshipsOf(const MainWindow &window)
{
    // Fields are joined without escaping, which stays unambiguous as long as no tested name or
    // description holds a vertical bar.
    QStringList records;
    for (QGraphicsItem *relationship : itemsOfKind(window.scene, Kind::Relationship)) {
        records << QStringList{slotText(relationship, RelationshipSlot::FirstName),
                               slotText(relationship, RelationshipSlot::SecondName),
                               slotText(relationship, RelationshipSlot::Degree),
                               slotText(relationship, RelationshipSlot::Description)}
                       .join(QLatin1Char('|'));
    }
    return records;
}

// Returns the first match in entity order, or null. An empty name is a valid search and finds a
// placeholder attribute. Where two entities share an attribute name, the later one cannot be
// reached this way.
QGraphicsItem *attributeNamed(const MainWindow &window, const QString &name)
{
    for (QGraphicsItem *entity : entities(window)) {
        for (QGraphicsItem *attribute : attributesOf(entity)) {
            if (slotText(attribute, AttributeSlot::Name) == name)
                return attribute;
        }
    }
    return nullptr;
}

bool nameUnderlined(const QGraphicsItem *attribute)
{
    auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(attributeNameText(attribute));
    // An item of another type and an empty name both count as not underlined, so the cursor below
    // has a character to step over.
    if (!text || text->toPlainText().isEmpty())
        return false;
    QTextCursor cursor(text->document());
    // charFormat() describes the character before the cursor, so the cursor moves past the first
    // one. The result speaks for that first character, not for the whole name.
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().fontUnderline();
}

// Both conditions are needed: the text alone would not prove that the box is open, and an open box
// might carry another message.
bool messageShown(const MainWindow &window, const QString &text)
{
    return window.msgBox->isVisible() && window.msgBox->text() == text;
}

// Two entities in the order 1, 2; their attributes are attached in mixed order,
// which must not change the order of the records.
void buildCustomerDiagram(MainWindow &window)
{
    QGraphicsItem *first = addEntity(window);
    QGraphicsItem *second = addEntity(window);
    // The three strings after the name are the key marker, the type and the length, in the order
    // in which the file record holds them.
    QuickSetup::attribute(window, second, QStringLiteral("Номер"), QStringLiteral("keyInt"),
                          QStringLiteral("int"), QStringLiteral("0"));
    QuickSetup::attribute(window, first, QStringLiteral("Код"), QStringLiteral("keyInt"),
                          QStringLiteral("int"), QStringLiteral("0"));
    QuickSetup::attribute(window, first, QStringLiteral("Шифр"), QStringLiteral("key"),
                          QStringLiteral("char"), QStringLiteral("10"));
    QuickSetup::attribute(window, second, QStringLiteral("Примечание"), QStringLiteral("nokey"),
                          QStringLiteral("varchar"), QStringLiteral("200"));
    // A length of -1 stands for the maximum: readMaximumLength() expects such a varchar to become
    // varchar(max) in the column definition, while the file keeps -1.
    QuickSetup::attribute(window, first, QStringLiteral("Описание"), QStringLiteral("nokey"),
                          QStringLiteral("varchar"), QStringLiteral("-1"));
    // Comes last, when both entities own a key attribute. On reading, a relationship whose first
    // entity has no key is expected to be refused.
    QuickSetup::relate(window, first, second, QStringLiteral("1:N"),
                       QStringLiteral("заказы клиента"));
}

// The text expected for buildCustomerDiagram(). An entity line is followed by its own attributes,
// in the order they were attached to it; one relationship section closes the file, with no line
// end after it. Inside that section hyphens part the fields and a semicolon ends a record. The
// entity names are the defaults of a new sheet, so the entities must be the first two added.
const QString CustomerDiagramText =
    QStringLiteral("<suzhnost>Сущность1</suzhnost>\n"
                   "<atribut>Код//keyInt//int//0</atribut>\n"
                   "<atribut>Шифр//key//char//10</atribut>\n"
                   "<atribut>Описание//nokey//varchar//-1</atribut>\n"
                   "<suzhnost>Сущность2</suzhnost>\n"
                   "<atribut>Номер//keyInt//int//0</atribut>\n"
                   "<atribut>Примечание//nokey//varchar//200</atribut>\n"
                   "<svyaz>Сущность1-Сущность2-1:N-заказы клиента;</svyaz>");

// One entity whose attributes were typed in the attribute dialog, one of them
// cancelled and left as the placeholder.
void buildTypedDiagram(MainWindow &window)
{
    QGraphicsItem *entity = addEntity(window);
    // The rows cover a key with and without a length, a type that includes its length and a type
    // that takes none. The last row is cancelled, so its char type must not reach the file.
    const QList<TypedAttribute> typed = {
        {QStringLiteral("Код"), QStringLiteral("int"), 0, true},
        {QStringLiteral("Шифр"), QStringLiteral("varchar"), 50, true},
        {QStringLiteral("Описание"), QStringLiteral("varchar(max)"), 0, false},
        {QStringLiteral("Цена"), QStringLiteral("money"), 0, false},
        {QString(), QStringLiteral("char"), 0, false, false},
    };
    for (const TypedAttribute &input : typed)
        typeAttribute(window, entity, input);
}

// Holds four attribute records for the five dialogs of buildTypedDiagram(), because the cancelled
// one is not saved. The relationship section is present although it is empty.
const QString TypedDiagramText =
    QStringLiteral("<suzhnost>Сущность1</suzhnost>\n"
                   "<atribut>Код//keyInt//int//0</atribut>\n"
                   "<atribut>Шифр//key//varchar//50</atribut>\n"
                   "<atribut>Описание//nokey//varchar(max)//0</atribut>\n"
                   "<atribut>Цена//nokey//money//0</atribut>\n"
                   "<svyaz></svyaz>");

using DiagramBuilder = void (*)(MainWindow &);

// Decodes the bytes and looks at the counters of the converter. invalidChars covers malformed
// sequences, remainingChars a sequence cut off at the end: a lone 0xD0 as last byte is caught only
// by the second counter.
bool validUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// While it lives, answers the first file dialog that opens with `path` and
// records how the dialog was set up. The answer is queued from the dialog's
// show event, so it runs in the dialog's own event loop.
class FileDialogAnswer : public QObject
{
public:
    explicit FileDialogAnswer(const QString &path) : m_path(path)
    {
        // The command creates its dialog while it runs, so a test has no pointer to it beforehand.
        // A filter on the application sees the events of the objects in the main thread and can
        // pick the dialog out by type.
        qApp->installEventFilter(this);
    }
    ~FileDialogAnswer() override { qApp->removeEventFilter(this); }

    // Tells the test that a dialog appeared, and also makes the filter ignore later show events,
    // so one object answers one dialog.
    bool opened = false;
    // Recorded while the dialog is being shown, like the directory and the filters, because the
    // dialog may no longer exist when the command returns.
    bool parentless = false;
    QString directory;
    QStringList filters;

protected:
    // Returns false on each path, so the events it looks at still reach their receivers and the
    // dialog is shown as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (!dialog || event->type() != QEvent::Show || opened)
            return false;
        opened = true;
        parentless = dialog->parentWidget() == nullptr;
        directory = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        // The lambda captures a guarded pointer and a copy of the path instead of `this`, so it
        // does not depend on the answer object still being alive when the queue is processed.
        QPointer<QFileDialog> shown = dialog;
        const QString path = m_path;
        // Accepting directly would happen in the middle of showing the dialog, before a modal loop
        // runs that the accept could end. Queued, the call waits until that loop handles events.
        QMetaObject::invokeMethod(
            dialog,
            [shown, path] {
                if (!shown)
                    return;
                shown->selectFile(path);
                // accept() is protected in QFileDialog but public in QDialog, hence the cast. The
                // call is virtual, so the override of QFileDialog still runs.
                static_cast<QDialog *>(shown.data())->accept(); // QFileDialog's own accept
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QString m_path;
};

// Triggers the action and answers its file dialog with `fileName`; checks that
// the dialog is the standard one of the schema commands.
void checkStandardDialog(QAction *action, const QString &fileName)
{
    // Must exist before the action is triggered, since the dialog opens and is answered inside
    // trigger(). If no dialog opens, `opened` stays false and the first check reports it.
    FileDialogAnswer answer(fileName);
    action->trigger();
    QVERIFY(answer.opened);
    QVERIFY(answer.parentless);
    QCOMPARE(answer.directory, QStringLiteral("/"));
    QCOMPARE(answer.filters, QStringList{QStringLiteral("*.ermdb")});
}

// Files may grow to `bytes` only, while the object lives; a write beyond fails.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, not for one file, so the object should live just
    // around the save under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an
        // error that the program can handle. It is set before the limit, so there is no moment
        // when a write could kill the test.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Lowers the soft limit only. The hard limit stays as it was, which is what lets an
        // ordinary user raise the soft limit again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the steps in reverse: the limit is lifted before the signal gets its old handler
    // back, so the limit is not in force while the signal could end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // Keeps both the soft and the hard limit as found, since setrlimit() sets the two together.
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
// fills a table, and the slot of the same name without the ending runs once for each row. init()
// and cleanup() surround each of those runs. The tests build their own window, so they do not
// depend on one another.
class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Writing, byte for byte.
    void writeEmptyDiagram();
    void writeOneEntity();
    void writeEntitiesAttributesAndRelationship();
    void writeTypedAttributes();

    // Reading back.
    void roundTripThroughNewSheet_data();
    void roundTripThroughNewSheet();
    void rewriteReadFile_data();
    void rewriteReadFile();
    void readPlacesEntitiesInRow_data();
    void readPlacesEntitiesInRow();
    void readKeysAndUnderlining();
    void readMaximumLength();
    void readRecords_data();
    void readRecords();
    void readSameFileTwice();
    void confirmedUnchangedKeepsRecord_data();
    void confirmedUnchangedKeepsRecord();
    void entityNamesKeepEveryCharacter_data();
    void entityNamesKeepEveryCharacter();

    // Encodings.
    void cyrillicNamesRoundTrip();
    void encodeForLocale_data();
    void encodeForLocale();
    void readWindows1251File();

    // Failures and the file dialogs.
    void saveFailureKeepsOldFile_data();
    void saveFailureKeepsOldFile();
    void saveCancelled();
    void loadFailures_data();
    void loadFailures();
    void standardFileDialogs();

private:
    // A pointer, because the folder must be made anew for each test row while the test object
    // lives on. It is null outside init() and cleanup().
    QTemporaryDir *m_dir = nullptr;
    // Only builds the name; the file need not exist. QTemporaryDir::filePath() rejects absolute
    // names, so these must not be passed in.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

// When this check fails, Qt Test skips the body of the test, so a test does not run without a
// usable folder.
void TestSchema::init()
{
    m_dir = new QTemporaryDir();
    QVERIFY(m_dir->isValid());
}

void TestSchema::cleanup()
{
    // Deleting the QTemporaryDir removes the folder together with the files the test left in it.
    delete m_dir;
    m_dir = nullptr;
}

void TestSchema::writeEmptyDiagram()
{
    MainWindow window;
    window.show();
    saveScheme(window, path(QStringLiteral("empty.ermdb")));
    const QByteArray bytes = fileBytes(path(QStringLiteral("empty.ermdb")));
    QCOMPARE(bytes, QByteArray("<svyaz></svyaz>"));
    // The opening tag has 7 characters and the closing one 8, which makes 15: the file has no line
    // end, not even for an empty diagram.
    QCOMPARE(bytes.size(), 15);

    // Reading the empty diagram back must be silent and add nothing, so an empty relationship
    // section is not an error.
    loadScheme(window, path(QStringLiteral("empty.ermdb")));
    QVERIFY(window.scene->items().isEmpty());
    QCOMPARE(window.suzhCount, 0);
    QVERIFY(!window.msgBox->isVisible());
}

void TestSchema::writeOneEntity()
{
    MainWindow window;
    window.show();
    QGraphicsItem *entity = addEntity(window);
    renameEntity(window, entity, QStringLiteral("A"));
    // A key of type int with length 0 must be written with the marker keyInt and an explicit 0 as
    // the last field.
    typeAttribute(window, entity, {QStringLiteral("id"), QStringLiteral("int"), 0, true});
    saveScheme(window, path(QStringLiteral("a.ermdb")));
    QCOMPARE(fileBytes(path(QStringLiteral("a.ermdb"))),
             QByteArray("<suzhnost>A</suzhnost>\n"
                        "<atribut>id//keyInt//int//0</atribut>\n"
                        "<svyaz></svyaz>"));
}

void TestSchema::writeEntitiesAttributesAndRelationship()
{
    MainWindow window;
    window.show();
    buildCustomerDiagram(window);
    // Makes sure the relationship exists in the scene, so that a mismatch below points at the
    // writer and not at the setup.
    QCOMPARE(itemsOfKind(window.scene, Kind::Relationship).size(), 1);
    saveScheme(window, path(QStringLiteral("customers.ermdb")));
    QCOMPARE(QString::fromUtf8(fileBytes(path(QStringLiteral("customers.ermdb")))),
             CustomerDiagramText);
}

// Differs from the test above in how the attributes arise: they pass through the attribute dialog,
// so the key marker and the length in the file follow from what was typed.
void TestSchema::writeTypedAttributes()
{
    MainWindow window;
    window.show();
    buildTypedDiagram(window);
    saveScheme(window, path(QStringLiteral("typed.ermdb")));
    QCOMPARE(QString::fromUtf8(fileBytes(path(QStringLiteral("typed.ermdb")))), TypedDiagramText);
}

void TestSchema::roundTripThroughNewSheet_data()
{
    // An index into the `builders` array of the test: 0 is the typed diagram, 1 the customer
    // diagram. The texts in the rows must follow the same order.
    QTest::addColumn<int>("diagram");
    QTest::addColumn<QString>("text");
    QTest::newRow("attributes typed in the dialog") << 0 << TypedDiagramText;
    QTest::newRow("every key marker and a relationship") << 1 << CustomerDiagramText;
}

void TestSchema::roundTripThroughNewSheet()
{
    QFETCH(int, diagram);
    QFETCH(QString, text);
    const DiagramBuilder builders[] = {buildTypedDiagram, buildCustomerDiagram};
    MainWindow window;
    window.show();
    builders[diagram](window);
    saveScheme(window, path(QStringLiteral("first.ermdb")));
    // The first file is compared with fixed text, because two equal files alone would also result
    // from an error made the same way twice.
    QCOMPARE(QString::fromUtf8(fileBytes(path(QStringLiteral("first.ermdb")))), text);
    newSheet(window);
    // With the sheet empty, the content of the second file can come only from reading the first
    // one.
    QVERIFY(window.scene->items().isEmpty());

    loadScheme(window, path(QStringLiteral("first.ermdb")));
    saveScheme(window, path(QStringLiteral("second.ermdb")));
    QCOMPARE(fileBytes(path(QStringLiteral("second.ermdb"))),
             fileBytes(path(QStringLiteral("first.ermdb"))));
    QVERIFY(!window.msgBox->isVisible());
}

// A file read into a new sheet and written again: the same diagram, in the
// bytes this system writes.
void TestSchema::rewriteReadFile_data()
{
    // `input` is the fixture to read, `expected` the fixture that the saved file must match. They
    // differ where the input has other line ends or another encoding, since neither is carried
    // over into the new file.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one entity") << "one-entity.ermdb"
                                << "one-entity.ermdb";
    QTest::newRow("every key marker, (max), placeholder, relationship") << "customers.ermdb"
                                                                        << "customers.ermdb";
    QTest::newRow("CRLF line ends") << "customers-crlf.ermdb"
                                    << "customers.ermdb";
    QTest::newRow("windows-1251") << "customers-cp1251.ermdb"
                                  << "customers.ermdb";
    QTest::newRow("relationship of an entity with itself") << "employees-self.ermdb"
                                                           << "employees-self.ermdb";
}

void TestSchema::rewriteReadFile()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    MainWindow window;
    window.show();
    loadScheme(window, fixture(input));
    saveScheme(window, path(QStringLiteral("again.ermdb")));
    // A missing fixture cannot pass unnoticed: the text returned by fileBytes() for it does not
    // match a schema.
    QCOMPARE(QString::fromUtf8(fileBytes(path(QStringLiteral("again.ermdb")))),
             QString::fromUtf8(fileBytes(fixture(expected))));
}

void TestSchema::readPlacesEntitiesInRow_data()
{
    // The number of entities put on the sheet before the load, which shifts both the numbers and
    // the positions of the entities read.
    QTest::addColumn<int>("entitiesBefore");
    QTest::newRow("new sheet") << 0;
    QTest::newRow("sheet with one entity") << 1;
    QTest::newRow("sheet with three entities") << 3;
}

void TestSchema::readPlacesEntitiesInRow()
{
    QFETCH(int, entitiesBefore);
    MainWindow window;
    window.show();
    for (int i = 0; i < entitiesBefore; ++i)
        addEntity(window);
    loadScheme(window, fixture(QStringLiteral("customers.ermdb")));

    const QList<QGraphicsItem *> all = entities(window);
    // The fixture holds two entities, so both the scene and the window's counter must grow by two.
    QCOMPARE(all.size(), entitiesBefore + 2);
    QCOMPARE(window.suzhCount, entitiesBefore + 2);
    for (int i = 0; i < 2; ++i) {
        QGraphicsItem *read = all.at(entitiesBefore + i);
        // Numbers start at 1 and positions at 0. With three entities on the sheet, the first one
        // read gets number 4 at (900, 100) and the second number 5 at (1200, 100).
        QCOMPARE(slotInt(read, EntitySlot::Number), entitiesBefore + i + 1);
        QCOMPARE(read->pos(), QPointF(300 * (entitiesBefore + i), 100));
    }
    QCOMPARE(entityName(all.at(entitiesBefore)), QStringLiteral("Клиент"));
}

void TestSchema::readKeysAndUnderlining()
{
    MainWindow window;
    window.show();
    loadScheme(window, fixture(QStringLiteral("customers.ermdb")));

    // The first entity has two key attributes and the second has one. The count has to be restored
    // by the load, as the file stores markers on the attributes and no total.
    QCOMPARE(slotInt(entityByName(window.scene, QStringLiteral("Клиент")), EntitySlot::KeyCount),
             2);
    QCOMPARE(slotInt(entityByName(window.scene, QStringLiteral("Заказ")), EntitySlot::KeyCount), 1);
    for (const QString &key :
         {QStringLiteral("Код"), QStringLiteral("Паспорт"), QStringLiteral("Номер")})
        QVERIFY2(nameUnderlined(attributeNamed(window, key)), qPrintable(key));
    for (const QString &plain : {QStringLiteral("Имя"), QStringLiteral("Сумма")})
        QVERIFY2(!nameUnderlined(attributeNamed(window, plain)), qPrintable(plain));

    // The placeholder comes back with an empty name, not a key.
    QGraphicsItem *placeholder = attributeNamed(window, QString());
    // Searching for an empty name finds the placeholder, which counts as one of the four
    // attributes of its entity below.
    QVERIFY(placeholder);
    QCOMPARE(slotText(placeholder, AttributeSlot::KeyMarker), QString());
    QCOMPARE(attributesOf(entityByName(window.scene, QStringLiteral("Клиент"))).size(), 4);

    // The hover of a read attribute makes it the current item.
    QGraphicsItem *attribute = attributeNamed(window, QStringLiteral("Имя"));
    // Uses a simulated mouse move over the view, so it also shows that an attribute made by the
    // reader reacts like one added by hand.
    UiDriver::hover(window.ui->graphicsView, UiDriver::centreOf(attribute));
    QCOMPARE(static_cast<QGraphicsItem *>(window.currentItem), attribute);
}

void TestSchema::readMaximumLength()
{
    MainWindow window;
    window.show();
    loadScheme(window, fixture(QStringLiteral("customers.ermdb")));
    QGraphicsItem *attribute = attributeNamed(window, QStringLiteral("Имя"));
    QVERIFY(attribute);
    QCOMPARE(slotText(attribute, AttributeSlot::Type), QStringLiteral("varchar"));
    // The stored length of -1 turns into (max) in both column definitions, while the Length slot
    // keeps -1 so that saving gives the record back unchanged.
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), QStringLiteral("Имя varchar(max)"));
    QCOMPARE(slotText(attribute, AttributeSlot::FkColumnDef),
             QStringLiteral("Имя_FK varchar(max)"));
    QCOMPARE(slotText(attribute, AttributeSlot::Length), QStringLiteral("-1"));
}

// Files as they come, including records that the writer never produces.
void TestSchema::readRecords_data()
{
    // The raw content of the file, followed by what must be found in the scene after loading it.
    // Faulty records are expected to be dropped without stopping the rest from being read.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("entityNames");
    QTest::addColumn<QStringList>("attributeNames");
    QTest::addColumn<QStringList>("relationships");

    // Two entities with a key each, so in the rows that use this text a missing relationship is
    // due to the relationship record and not to a missing key.
    const QByteArray keyedAB = "<suzhnost>A</suzhnost>\n<atribut>id//keyInt//int//0</atribut>\n"
                               "<suzhnost>B</suzhnost>\n<atribut>id//keyInt//int//0</atribut>\n";
    const QStringList ab{"A", "B"};
    const QStringList ids{"id", "id"};

    // Cut at the hyphens, the record has five fields: A, B, 1:N, one, two. The fourth is taken as
    // the description and the fifth is lost.
    QTest::newRow("hyphen in a description cuts it")
        << keyedAB + "<svyaz>A-B-1:N-one-two;</svyaz>" << ab << ids << QStringList{"A|B|1:N|one"};
    // The record yields A, B, C, 1:N, d, so A is taken for the first entity. The sheet has only
    // A-B and C, and no relationship is made.
    QTest::newRow("hyphen in a name shifts the fields")
        << QByteArray("<suzhnost>A-B</suzhnost>\n<atribut>id//keyInt//int//0</atribut>\n"
                      "<suzhnost>C</suzhnost>\n<atribut>id//keyInt//int//0</atribut>\n"
                      "<svyaz>A-B-C-1:N-d;</svyaz>")
        << QStringList{"A-B", "C"} << ids << QStringList{};
    // The semicolon ends a record after the lone A, which has too few fields. What remains,
    // B-C-1:N-d, is complete and joins the entities B and C.
    QTest::newRow("semicolon in a name splits the record")
        << QByteArray("<suzhnost>A;B</suzhnost>\n<atribut>id//keyInt//int//0</atribut>\n"
                      "<suzhnost>B</suzhnost>\n<atribut>id//keyInt//int//0</atribut>\n"
                      "<suzhnost>C</suzhnost>\n<atribut>id//keyInt//int//0</atribut>\n"
                      "<svyaz>A;B-C-1:N-d;</svyaz>")
        << QStringList{"A;B", "B", "C"} << QStringList{"id", "id", "id"}
        << QStringList{"B|C|1:N|d"};
    // An entity's name keeps the tags it holds.
    QTest::newRow("line holding entity and attribute tags")
        << QByteArray("<suzhnost>E<atribut>a//key//int//0</atribut></suzhnost>\n<svyaz></svyaz>")
        << QStringList{"E<atribut>a//key//int//0</atribut>"} << QStringList{">E<atribut>a"}
        << QStringList{};
    // The line contains the attribute tag, but its content does not split into four parts, so no
    // attribute appears.
    QTest::newRow("entity named as an attribute tag")
        << QByteArray("<suzhnost><atribut></suzhnost>\n<svyaz></svyaz>") << QStringList{"<atribut>"}
        << QStringList{} << QStringList{};
    // The six slashes are three separators, which split the content into three empty parts and a
    // 0. That makes the required four, and the attribute is kept with an empty name.
    QTest::newRow("placeholder attribute")
        << QByteArray("<suzhnost>A</suzhnost>\n<atribut>//////0</atribut>\n<svyaz></svyaz>")
        << QStringList{"A"} << QStringList{""} << QStringList{};
    // The keys are an int and a char(10), and the 1:1 relationship is still restored as recorded.
    QTest::newRow("one-to-one although key types are not set")
        << QByteArray("<suzhnost>A</suzhnost>\n<atribut>id//keyInt//int//0</atribut>\n"
                      "<suzhnost>B</suzhnost>\n<atribut>code//key//char//10</atribut>\n"
                      "<svyaz>A-B-1:1-d;</svyaz>")
        << ab << QStringList{"id", "code"} << QStringList{"A|B|1:1|d"};
    // A semicolon closes a record, so the two before the last semicolon count and the rest is
    // dropped.
    QTest::newRow("two relationships, text after the last one ignored")
        << keyedAB + "<svyaz>A-B-1:N-x;B-A-1:1-y;junk</svyaz>" << ab << ids
        << QStringList{"A|B|1:N|x", "B|A|1:1|y"};
    QTest::newRow("relationship of an entity with itself")
        << keyedAB + "<svyaz>A-A-1:N-d;</svyaz>" << ab << ids << QStringList{"A|A|1:N|d"};
    // The same record as in other rows but without its closing semicolon, so it counts as trailing
    // text and is ignored.
    QTest::newRow("relationship section without a semicolon")
        << keyedAB + "<svyaz>A-B-1:N-d</svyaz>" << ab << ids << QStringList{};
    // The only attribute follows B and belongs to it. A has no key, so the record is dropped while
    // both entities stay.
    QTest::newRow("relationship without a key is refused")
        << QByteArray("<suzhnost>A</suzhnost>\n<suzhnost>B</suzhnost>\n"
                      "<atribut>id//keyInt//int//0</atribut>\n<svyaz>A-B-1:N-d;</svyaz>")
        << ab << QStringList{"id"} << QStringList{};
    // An attribute belongs to the entity read before it. Here there is none yet, and the attribute
    // must not be given to the entity that follows.
    QTest::newRow("attribute before any entity")
        << QByteArray("<atribut>id//keyInt//int//0</atribut>\n<suzhnost>A</suzhnost>\n"
                      "<svyaz></svyaz>")
        << QStringList{"A"} << QStringList{} << QStringList{};
    // Without the length part there are three parts where four are needed. The file also lacks the
    // relationship section, which must not matter.
    QTest::newRow("attribute with three parts")
        << QByteArray("<suzhnost>A</suzhnost>\n<atribut>id//keyInt//int</atribut>\n")
        << QStringList{"A"} << QStringList{} << QStringList{};
    QTest::newRow("relationship with three fields")
        << keyedAB + "<svyaz>A-B-1:N;</svyaz>" << ab << ids << QStringList{};
    // Unclosed or cut-off tags must neither add items nor cause a read past the end of a line. The
    // one complete entity is still read.
    QTest::newRow("lines shorter than their tags")
        << QByteArray("<suzhnost>A</suzhnost>\n<suzhnost>\n<suzhnost></suzhnos\n"
                      "<atribut>//////\n<atribut>\n<svyaz>\n<svyaz></svyaz")
        << QStringList{"A"} << QStringList{} << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{} << QStringList{} << QStringList{};
    // The three bytes of the mark must not count as part of the first line, or its tag would not
    // be recognised. The two bytes that follow the tag are the letter Я in UTF-8.
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF<suzhnost>\xD0\xAF</suzhnost>\n<svyaz></svyaz>")
        << QStringList{QStringLiteral("Я")} << QStringList{} << QStringList{};
}

void TestSchema::readRecords()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, entityNames);
    QFETCH(QStringList, attributeNames);
    QFETCH(QStringList, relationships);
    QVERIFY(writeBytes(path(QStringLiteral("in.ermdb")), file));
    MainWindow window;
    window.show();
    loadScheme(window, path(QStringLiteral("in.ermdb")));
    QCOMPARE(entityNamesOf(window), entityNames);
    // The window is new, so its counter must equal the number of entities read, including after
    // dropped records.
    QCOMPARE(window.suzhCount, entityNames.size());
    QCOMPARE(attributeNamesOf(window), attributeNames);
    QCOMPARE(relationshipsOf(window), relationships);
}

// Equal names: a relationship record joins the entities read last.
void TestSchema::readSameFileTwice()
{
    MainWindow window;
    window.show();
    loadScheme(window, fixture(QStringLiteral("customers.ermdb")));
    loadScheme(window, fixture(QStringLiteral("customers.ermdb")));
    QCOMPARE(entityNamesOf(window),
             (QStringList{QStringLiteral("Клиент"), QStringLiteral("Заказ"),
                          QStringLiteral("Клиент"), QStringLiteral("Заказ")}));
    QList<QPair<int, int>> joined;
    for (QGraphicsItem *relationship : itemsOfKind(window.scene, Kind::Relationship))
        joined << qMakePair(slotInt(relationship, RelationshipSlot::FirstEntity),
                            slotInt(relationship, RelationshipSlot::SecondEntity));
    // The second load adds entities 3 and 4 under the names of 1 and 2. A lookup by name that took
    // the first match would join 1 and 2 a second time.
    QCOMPARE(joined, (QList<QPair<int, int>>{{1, 2}, {3, 4}}));
}

void TestSchema::confirmedUnchangedKeepsRecord_data()
{
    // One attribute record without its tags. In the first two rows the size stands in the length
    // field; in the others the type text carries it or needs none, and the length is 0.
    QTest::addColumn<QString>("record");
    QTest::newRow("char of 255") << "Шифр//key//char//255";
    QTest::newRow("varchar of 8000") << "Текст//nokey//varchar//8000";
    QTest::newRow("nvarchar(40)") << "Имя//nokey//nvarchar(40)//0";
    QTest::newRow("nvarchar(max)") << "Заметки//nokey//nvarchar(max)//0";
    QTest::newRow("decimal(8,2) key") << "Цена//key//decimal(8,2)//0";
    QTest::newRow("uniqueidentifier key") << "Код//key//uniqueidentifier//0";
    QTest::newRow("datetime2(0)") << "Когда//nokey//datetime2(0)//0";
}

// An attribute read from a file, opened in its dialog and confirmed as it is
// shown, is written back as it was read.
void TestSchema::confirmedUnchangedKeepsRecord()
{
    QFETCH(QString, record);
    const QString text = QStringLiteral("<suzhnost>Товар</suzhnost>\n<atribut>") + record +
                         QStringLiteral("</atribut>\n<svyaz></svyaz>");
    QVERIFY(writeBytes(path(QStringLiteral("in.ermdb")), text.toUtf8()));
    MainWindow window;
    window.show();
    loadScheme(window, path(QStringLiteral("in.ermdb")));
    // Takes the part before the first double slash, so Шифр//key//char//255 gives Шифр.
    QGraphicsItem *attribute = attributeNamed(window, record.section(QStringLiteral("//"), 0, 0));
    QVERIFY(attribute);
    // Remembered from before the dialog opens, to tell a change made by confirming from one made
    // by saving.
    const QString columnDefinition = slotText(attribute, AttributeSlot::ColumnDef);

    // The point lies 10 units above the item's own origin, as y grows downwards, and is mapped to
    // scene coordinates for the view.
    UiDriver::doubleClick(window.ui->graphicsView, attribute->mapToScene(0, -10));
    QPointer<atrparam> dialog = static_cast<atribut *>(attribute)->editor.data();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")),
                      Qt::LeftButton);
    UiDriver::releaseClosedWindows();
    // The pointer becomes null when the dialog is deleted, not when it closes, so this check has
    // to follow the release of closed windows.
    QVERIFY(!dialog);
    QCOMPARE(slotText(attribute, AttributeSlot::ColumnDef), columnDefinition);

    saveScheme(window, path(QStringLiteral("out.ermdb")));
    QCOMPARE(QString::fromUtf8(fileBytes(path(QStringLiteral("out.ermdb")))), text);
}

void TestSchema::entityNamesKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("mainName");
    QTest::addColumn<QString>("secondName");
    // True enters the names through the name dialog, false reads them from a file. Both ways must
    // lead to the same scene and the same saved text.
    QTest::addColumn<bool>("typed");

    const QStringList brackets{QStringLiteral("A<B>C"), QStringLiteral("Цена<руб>")};
    // A ";" would end the relationship record, so the reference goes without one.
    const QStringList references{QStringLiteral("x&ampy"), QStringLiteral("Рога & копыта")};
    const QStringList quotes{QStringLiteral("\"Клиент\""), QStringLiteral("O'Brien")};
    const QStringList tag{QStringLiteral("<b>Заказ"), QStringLiteral("a<br>b")};
    // Runs the four pairs of names both ways, which makes eight rows.
    for (const bool typed : {true, false}) {
        const char *how = typed ? "typed: " : "read: ";
        QTest::addRow("%sangle brackets", how) << brackets[0] << brackets[1] << typed;
        QTest::addRow("%sentity reference", how) << references[0] << references[1] << typed;
        QTest::addRow("%squotes", how) << quotes[0] << quotes[1] << typed;
        QTest::addRow("%sa tag", how) << tag[0] << tag[1] << typed;
    }
}

// Names typed in the name dialog or read from a file: shown, looked up for the
// relationship, saved, read again and scripted exactly as given.
void TestSchema::entityNamesKeepEveryCharacter()
{
    QFETCH(QString, mainName);
    QFETCH(QString, secondName);
    QFETCH(bool, typed);
    // The two-argument arg() fills both places in one pass, so a name is not searched for
    // placeholders in its turn. %1 and %2 occur twice, in the entity lines and in the relationship
    // record.
    const QString text = QStringLiteral("<suzhnost>%1</suzhnost>\n"
                                        "<atribut>id//keyInt//int//0</atribut>\n"
                                        "<suzhnost>%2</suzhnost>\n"
                                        "<atribut>code//key//char//10</atribut>\n"
                                        "<svyaz>%1-%2-1:N-d;</svyaz>")
                             .arg(mainName, secondName);
    MainWindow window;
    window.show();
    if (typed) {
        QGraphicsItem *main = addEntity(window);
        QGraphicsItem *second = addEntity(window);
        // The renaming comes before relate(), so the relationship is made under the new names, as
        // the saved record must show them.
        renameEntity(window, main, mainName);
        renameEntity(window, second, secondName);
        QuickSetup::attribute(window, main, QStringLiteral("id"), QStringLiteral("keyInt"),
                              QStringLiteral("int"), QStringLiteral("0"));
        QuickSetup::attribute(window, second, QStringLiteral("code"), QStringLiteral("key"),
                              QStringLiteral("char"), QStringLiteral("10"));
        QuickSetup::relate(window, main, second, QStringLiteral("1:N"), QStringLiteral("d"));
    } else {
        QVERIFY(writeBytes(path(QStringLiteral("in.ermdb")), text.toUtf8()));
        loadScheme(window, path(QStringLiteral("in.ermdb")));
    }
    const QStringList names{mainName, secondName};
    const QString relationship =
        mainName + QStringLiteral("|") + secondName + QStringLiteral("|1:N|d");
    QCOMPARE(entityNamesOf(window), names);
    QCOMPARE(relationshipsOf(window), QStringList{relationship});

    saveScheme(window, path(QStringLiteral("out.ermdb")));
    QCOMPARE(QString::fromUtf8(fileBytes(path(QStringLiteral("out.ermdb")))), text);
    // Without the new sheet the entities of the second load would be added to the present ones and
    // the lists would be twice as long.
    newSheet(window);
    loadScheme(window, path(QStringLiteral("out.ermdb")));
    QCOMPARE(entityNamesOf(window), names);
    QCOMPARE(relationshipsOf(window), QStringList{relationship});

    window.ui->action_2->trigger();
    // Accepts the table name bare or in square brackets. Only the start of a bracketed name is
    // compared, without its closing bracket.
    for (const QString &name : names)
        QVERIFY2(window.scriptText.contains(QStringLiteral("TABLE ") + name) ||
                     window.scriptText.contains(QStringLiteral("TABLE [") + name),
                 qPrintable(window.scriptText));
    // The windows opened by the script command are closed and released while the main window still
    // exists, not left over for the next row.
    UiDriver::closeOtherTopLevels(&window);
    UiDriver::releaseClosedWindows();
}

// Runs in a UTF-8 locale and, as a second test, in the C locale.
void TestSchema::cyrillicNamesRoundTrip()
{
    MainWindow window;
    window.show();
    buildCustomerDiagram(window);
    saveScheme(window, path(QStringLiteral("cyrillic.ermdb")));
    const QByteArray bytes = fileBytes(path(QStringLiteral("cyrillic.ermdb")));
    // A codec replaces characters it cannot represent, usually by a question mark. The diagram
    // contains none, so one in the file would mean lost text.
    QVERIFY2(!bytes.contains('?'), bytes.constData());
    QVERIFY(validUtf8(bytes));
    QCOMPARE(QString::fromUtf8(bytes), CustomerDiagramText);

    newSheet(window);
    loadScheme(window, path(QStringLiteral("cyrillic.ermdb")));
    QCOMPARE(entityNamesOf(window),
             (QStringList{QStringLiteral("Сущность1"), QStringLiteral("Сущность2")}));
    QCOMPARE(attributeNamesOf(window),
             (QStringList{QStringLiteral("Код"), QStringLiteral("Шифр"), QStringLiteral("Описание"),
                          QStringLiteral("Номер"), QStringLiteral("Примечание")}));
    QCOMPARE(relationshipsOf(window),
             QStringList{QStringLiteral("Сущность1|Сущность2|1:N|заказы клиента")});
}

// The locale's code page is written only where reading gives the same text back.
void TestSchema::encodeForLocale_data()
{
    // The codec of the supposed locale, the text to save, and the codec whose bytes are expected.
    // The last two rows expect UTF-8 although their code pages can hold the Cyrillic text: the
    // reader gets bytes without a locale and would not recognise those pages.
    QTest::addColumn<QByteArray>("localeCodec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytesCodec");
    const QString cyrillic = QStringLiteral("<suzhnost>Сущность1</suzhnost>\n<svyaz></svyaz>");
    const QString latin = QStringLiteral("<suzhnost>Café</suzhnost>\n<svyaz></svyaz>");
    QTest::newRow("UTF-8 locale") << QByteArray("UTF-8") << cyrillic << QByteArray("UTF-8");
    QTest::newRow("Russian Windows locale")
        << QByteArray("windows-1251") << cyrillic << QByteArray("windows-1251");
    QTest::newRow("Latin-1 locale, Cyrillic names")
        << QByteArray("ISO-8859-1") << cyrillic << QByteArray("UTF-8");
    // Latin-1 could store é as the single byte 0xE9, but in windows-1251 that byte is й. Since the
    // text might come back changed, UTF-8 is expected.
    QTest::newRow("Latin-1 locale, Latin names")
        << QByteArray("ISO-8859-1") << latin << QByteArray("UTF-8");
    QTest::newRow("KOI8-R locale") << QByteArray("KOI8-R") << cyrillic << QByteArray("UTF-8");
    QTest::newRow("ISO-8859-5 locale")
        << QByteArray("ISO-8859-5") << cyrillic << QByteArray("UTF-8");
}

void TestSchema::encodeForLocale()
{
    QFETCH(QByteArray, localeCodec);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytesCodec);
    QTextCodec *locale = QTextCodec::codecForName(localeCodec);
    QVERIFY(locale);
    const QByteArray bytes = encodeSchemaText(text, locale);
    QCOMPARE(bytes, QTextCodec::codecForName(bytesCodec)->fromUnicode(text));
    // Decoding takes no locale, so a file must be readable on a system whose locale differs from
    // the writer's.
    QCOMPARE(decodeSchemaBytes(bytes), text);
}

void TestSchema::readWindows1251File()
{
    const QByteArray bytes = fileBytes(fixture(QStringLiteral("customers-cp1251.ermdb")));
    // Proves that the fixture needs the other encoding. If it were valid UTF-8, the test would
    // pass without touching that part of the reader.
    QVERIFY(!validUtf8(bytes));
    MainWindow window;
    window.show();
    loadScheme(window, fixture(QStringLiteral("customers-cp1251.ermdb")));
    QCOMPARE(entityNamesOf(window),
             (QStringList{QStringLiteral("Клиент"), QStringLiteral("Заказ")}));
    QCOMPARE(attributeNamesOf(window),
             (QStringList{QStringLiteral("Код"), QStringLiteral("Паспорт"), QStringLiteral("Имя"),
                          QString(), QStringLiteral("Номер"), QStringLiteral("Сумма")}));
    QCOMPARE(relationshipsOf(window),
             QStringList{QStringLiteral("Клиент|Заказ|1:N|заказы клиента")});
}

// The file to replace is `target` in the test's folder (or an absolute path);
// `obstacle` is what makes the save fail.
void TestSchema::saveFailureKeepsOldFile_data()
{
    // An empty obstacle means that the target's location alone makes the save fail, and that there
    // is no old file to keep.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("disk full half-way") << "kept.ermdb"
                                        << "file size limit";
    QTest::newRow("directory that cannot be written") << "locked/kept.ermdb"
                                                      << "read-only directory";
    QTest::newRow("directory that does not exist") << "missing/kept.ermdb" << QString();
    QTest::newRow("directory on a read-only file system") << "/proc/kept.ermdb" << QString();
}

void TestSchema::saveFailureKeepsOldFile()
{
    QFETCH(QString, target);
    QFETCH(QString, obstacle);
    const QString fileName = QDir::isAbsolutePath(target) ? target : path(target);
    // Taken from the full name, because the target may lie in a subfolder or outside the test's
    // folder.
    const QString folder = QFileInfo(fileName).absolutePath();
    const QByteArray oldBytes("<suzhnost>old</suzhnost>\n<svyaz></svyaz>");
    if (obstacle == QLatin1String("read-only directory")) {
        // Permissions do not stop the superuser, so the save would succeed and the test would fail
        // for the wrong reason.
        if (geteuid() == 0)
            QSKIP("the superuser writes into read-only directories");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeBytes(fileName, oldBytes));
        // The order matters: the folder and the old file must exist before the write permission
        // goes, as nothing can be created in the folder afterwards.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    // For the read-only folder the file was already written and verified above. With the size
    // limit it is written here. With an empty obstacle the && stops before writeBytes(), so
    // nothing is written to the missing folder or to /proc.
    const bool hadOldFile = obstacle == QLatin1String("read-only directory") ||
                            (!obstacle.isEmpty() && writeBytes(fileName, oldBytes));

    MainWindow window;
    window.show();
    buildCustomerDiagram(window);
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (obstacle == QLatin1String("file size limit"))
            limit = std::make_unique<FileSizeLimit>(oldBytes.size() + 20);
        saveScheme(window, fileName);
    }
    QVERIFY(messageShown(window, QStringLiteral("Ошибка записи файла")));
    // The file must be neither lost where there was one nor left behind, empty or partial, where
    // there was none.
    QCOMPARE(QFile::exists(fileName), hadOldFile);
    if (hadOldFile) {
        QCOMPARE(fileBytes(fileName), oldBytes);
        // No half-written temporary file is left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(fileName).fileName()});
        // Gives the owner write permission again, so that cleanup() can remove the file and the
        // folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

void TestSchema::saveCancelled()
{
    MainWindow window;
    window.show();
    addEntity(window);
    // An empty name stands for a cancelled dialog. Cancelling is not a failure, so neither a
    // message nor a file may result.
    saveScheme(window, QString());
    QVERIFY(!window.msgBox->isVisible());
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestSchema::loadFailures_data()
{
    QTest::addColumn<QString>("fileName");
    // Empty where the load must end without a message, as when the dialog is cancelled or the file
    // cannot be opened.
    QTest::addColumn<QString>("message");
    QTest::newRow("dialog cancelled") << QString() << QString();
    QTest::newRow("file that does not exist") << "/nonexistent/x.ermdb" << QString();
    QTest::newRow("directory") << "/" << QString();
    // On Linux this file can be opened, but reading from its start fails because address 0 is not
    // mapped. That separates an error while reading from a failure to open.
    QTest::newRow("read error") << "/proc/self/mem"
                                << "Файл невозможно прочитать";
}

void TestSchema::loadFailures()
{
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    MainWindow window;
    window.show();
    addEntity(window);
    loadScheme(window, fileName);
    // The entity added before the load must still be there: a failed load leaves the sheet as it
    // was.
    QCOMPARE(entities(window).size(), 1);
    if (message.isEmpty())
        QVERIFY(!window.msgBox->isVisible());
    else
        QVERIFY(messageShown(window, message));
}

// Without a name given, the commands ask with the standard dialogs: no parent,
// start directory "/", filter "*.ermdb"; the name is used as returned.
void TestSchema::standardFileDialogs()
{
    MainWindow window;
    window.show();
    addEntity(window);
    // Has no extension on purpose, to show that the save command does not add one to the name the
    // dialog returns.
    const QString fileName = path(QStringLiteral("without-extension"));

    checkStandardDialog(window.ui->action_SaveScheme, fileName);
    // A failed check inside the helper returns from the helper only, so the test has to stop
    // itself before it looks for a file that may not exist.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fileBytes(fileName),
             QStringLiteral("<suzhnost>Сущность1</suzhnost>\n<svyaz></svyaz>").toUtf8());
    QVERIFY(!QFile::exists(fileName + QStringLiteral(".ermdb")));

    newSheet(window);
    // The same name is used for loading, so the file is also found without an extension. The sheet
    // was cleared before, which means the entity below was read from it.
    checkStandardDialog(window.ui->action_LoadScheme, fileName);
    QCOMPARE(entityNamesOf(window), QStringList{QStringLiteral("Сущность1")});
}

// Provides the application object that the windows, and the event filter on qApp, depend on. The
// class is declared in a source file instead of a header, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
