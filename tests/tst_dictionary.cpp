#include "app/mainwindow.h"
#include "dbdriver.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/chen.h"
#include "model/columnslots.h"
#include "model/svyaz.h"
#include "quicksetup.h"
#include "standinsession.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
// Relative path, resolved with QFINDTESTDATA at the point of use, so the tests don't depend on the
// working directory.
const QString Northwind = QStringLiteral("fixtures/northwind.ermdb");
// Direction cell of a relationship row. Out stands in the table that holds the foreign key, In in
// the table it refers to, so one foreign key appears once under each of its two tables.
const QString Out = QStringLiteral("ссылается на");
const QString In = QStringLiteral("на неё ссылается");

// The diagram as the fixture file itself says it, read apart from the editor.
struct FixtureColumn
{
    // The marker is compared with "nokey" alone: a column with any other marker is expected to be
    // part of the primary key.
    QString name, marker, type;
};
struct FixtureTable
{
    QString name;
    QVector<FixtureColumn> columns;
};
struct FixtureRelationship
{
    // The main table is the one referred to; the secondary one carries the foreign key columns.
    // Both must name tables of the same fixture, since verifyDictionary() looks them up without
    // testing the result.
    QString main, secondary, degree, description;
};
struct Fixture
{
    QVector<FixtureTable> tables;
    QVector<FixtureRelationship> relationships;
};

// Reads the fixture line by line, one tag to a line. A file that can't be opened gives an empty
// fixture, which then fails the comparison with the dictionary's contents instead of stopping
// here.
Fixture readFixture(const QString &path)
{
    Fixture fixture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fixture;
    // The closing tag is optional, and the lazy body stops before it when it is there: both
    // "<atribut>a//nokey//int</atribut>" and the same line without its end give "a//nokey//int".
    static const QRegularExpression tag(QStringLiteral("^<(\\w+)>(.*?)(?:</\\1>)?$"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        // Trimming also drops the carriage return that a file with Windows line ends leaves after
        // the split.
        const QRegularExpressionMatch match = tag.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        const QString kind = match.captured(1);
        const QString body = match.captured(2);
        if (kind == QLatin1String("suzhnost")) {
            fixture.tables.append({body, {}});
        } else if (kind == QLatin1String("atribut")) {
            const QStringList fields = body.split(QStringLiteral("//"));
            // Columns belong to the latest table, so a "suzhnost" line has to come before its
            // "atribut" lines, and each of these needs at least three fields parted by "//".
            fixture.tables.last().columns.append({fields.at(0), fields.at(1), fields.at(2)});
        } else if (kind == QLatin1String("svyaz")) {
            for (const QString &entry : body.split(';', Qt::SkipEmptyParts)) {
                const QStringList fields = entry.split('-');
                // The first three fields are fixed and the rest is glued back together, so a
                // description may hold hyphens: "A-B-1:N-x-y" gives main A, secondary B, degree
                // 1:N and description "x-y". A hyphen in a table name would shift the fields.
                fixture.relationships.append(
                    {fields.at(0), fields.at(1), fields.at(2), fields.mid(3).join('-')});
            }
        }
    }
    return fixture;
}

// A dictionary as a reader finds it in either format.
struct ReadTable
{
    QString name;
    // Filled from HTML alone; parseMarkdown() leaves it empty, as it does the pictures.
    QString anchor;
    QVector<QStringList> columns; // Столбец, Тип, Ключ, NULL, По умолчанию, Проверка, Описание
    QVector<QStringList> relationships; // Направление, Связь, Таблица, Столбцы, Степень, Описание
    QString primaryKey;
    QList<QImage> pictures;
};
struct ReadDictionary
{
    QStringList contents; // the table of contents
    // Stays empty for Markdown, and verifyDictionary() takes that as the sign to skip the
    // comparison of links with anchors.
    QStringList targets;  // where its entries lead
    QVector<ReadTable> tables;
    // Also receives the XML error when the HTML can't be parsed, so a test that requires this list
    // to be empty checks well-formedness too.
    QStringList outsideReferences; // anything the file would fetch from elsewhere
};

// Leaves the reader on the element's end tag. Child elements are included because
// readElementText() would otherwise raise an error on markup nested in the text.
QString elementText(QXmlStreamReader &xml)
{
    return xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
}

// Expects the reader on the start tag of a table and leaves it on the matching end tag, so
// parseHtml() can go on from there. A cell must stand inside a row, because it is added to the
// last one.
QVector<QStringList> tableRows(QXmlStreamReader &xml)
{
    QVector<QStringList> rows;
    // The end is tested before the next token is read. atEnd() is also true after a parse error,
    // which keeps broken input from looping forever.
    while (!(xml.isEndElement() && xml.name() == QLatin1String("table")) && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("tr"))
            rows.append(QStringList());
        else if (xml.isStartElement() && xml.name() == QLatin1String("td"))
            rows.last().append(elementText(xml));
    }
    // A row of "th" cells collects no "td" text and stays empty, so this drops the header and
    // leaves the data rows.
    rows.removeAll(QStringList());
    return rows;
}

// Makes a single pass with an XML reader, so the page must be well-formed XML as well as HTML.
// Sections open tables, and the elements that follow are put into the table opened last.
ReadDictionary parseHtml(const QByteArray &html)
{
    ReadDictionary read;
    QXmlStreamReader xml(html);
    bool inNav = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // End tags are looked at for "nav" alone, and before the start tag filter below, which
        // would skip them.
        if (xml.isEndElement() && xml.name() == QLatin1String("nav"))
            inNav = false;
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringRef name = xml.name();
        if (name == QLatin1String("nav")) {
            inNav = true;
        } else if (inNav && name == QLatin1String("a")) {
            // The attribute is taken before elementText() moves the reader on. Both lists grow
            // together, so entry i of the contents leads to target i.
            read.targets.append(attributes.value("href").toString());
            read.contents.append(elementText(xml));
        } else if (name == QLatin1String("section")) {
            read.tables.append(ReadTable());
            read.tables.last().anchor = attributes.value("id").toString();
        } else if (name == QLatin1String("h2") && !read.tables.isEmpty() && !inNav) {
            read.tables.last().name = elementText(xml);
        } else if (name == QLatin1String("table") && !read.tables.isEmpty()) {
            const QString kind = attributes.value("class").toString();
            const QVector<QStringList> rows = tableRows(xml);
            // A table whose class isn't "columns" is taken to hold relationships.
            if (kind == QLatin1String("columns"))
                read.tables.last().columns = rows;
            else
                read.tables.last().relationships = rows;
        } else if (name == QLatin1String("p") &&
                   attributes.value("class") == QLatin1String("primary-key")) {
            // Keeps what follows the first ": ", so a label followed by "id, code" gives "id,
            // code", the form in which verifyDictionary() joins the key.
            read.tables.last().primaryKey = elementText(xml).section(QStringLiteral(": "), 1);
        } else if (name == QLatin1String("img")) {
            const QString source = attributes.value("src").toString();
            const QString prefix = QStringLiteral("data:image/png;base64,");
            // Pictures have to be embedded in the page. One with another source is reported, yet
            // an entry is still added below, so the number of pictures equals the number of "img"
            // elements in the section.
            if (!source.startsWith(prefix))
                read.outsideReferences.append(source);
            read.tables.last().pictures.append(
                QImage::fromData(QByteArray::fromBase64(source.mid(prefix.size()).toLatin1())));
        } else if (name == QLatin1String("link") || name == QLatin1String("script")) {
            // Style sheets and scripts brought in by these elements count against a self-contained
            // page, whatever their attributes say.
            read.outsideReferences.append(name.toString());
        }
    }
    if (xml.hasError())
        read.outsideReferences.append(QStringLiteral("not well-formed: ") + xml.errorString());
    return read;
}

// Markdown's backslash escapes undone.
QString unescaped(const QString &text)
{
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        // The character after the backslash is copied as it is, so "A\|B" gives "A|B" and a
        // doubled backslash gives one. A lone backslash at the end of the text is kept.
        if (text.at(i) == '\\' && i + 1 < text.size())
            ++i;
        plain += text.at(i);
    }
    return plain;
}

// Cells of a Markdown table row, "\|" being a bar inside a cell.
QStringList markdownCells(const QString &line)
{
    QStringList cells;
    QString cell;
    // Starts after the leading bar, and a cell is stored when its closing bar is met: "| a\|b | |"
    // gives "a|b" and an empty cell. Text after the last bar is dropped.
    for (int i = 1; i < line.size(); ++i) {
        if (line.at(i) == '\\' && i + 1 < line.size()) {
            // Escapes are undone here, so cells must not go through unescaped() again, which would
            // eat real backslashes.
            cell += line.at(++i);
        } else if (line.at(i) == '|') {
            cells.append(cell.trimmed());
            cell.clear();
        } else {
            cell += line.at(i);
        }
    }
    return cells;
}

// Reads the dictionary as a small state machine: headings switch the part, and rows go to the
// table opened last. Headings are compared as whole, untrimmed lines, so the text needs bare "\n"
// line ends.
ReadDictionary parseMarkdown(const QString &markdown)
{
    ReadDictionary read;
    enum { Start, Contents, Columns, Relationships } part = Start;
    static const QRegularExpression entry(QStringLiteral("^\\d+\\. (.*)$"));
    for (const QString &line : markdown.split('\n')) {
        // Must be tested before the general "## " branch, which would otherwise open a table with
        // the name of the contents heading.
        if (line == QStringLiteral("## Содержание")) {
            part = Contents;
        } else if (line.startsWith(QLatin1String("## "))) {
            read.tables.append(ReadTable());
            // The part isn't reset here; the "###" heading that follows decides where the rows of
            // this table go. Such headings don't match the branch above, as their third character
            // is "#" and not a space.
            read.tables.last().name = unescaped(line.mid(3));
        } else if (line == QStringLiteral("### Столбцы")) {
            part = Columns;
        } else if (line == QStringLiteral("### Связи")) {
            part = Relationships;
        } else if (line.startsWith(QStringLiteral("Первичный ключ: "))) {
            // 16 is the length of the label with its colon and space.
            read.tables.last().primaryKey = unescaped(line.mid(16));
        } else if (part == Contents && entry.match(line).hasMatch()) {
            // Drops the number, so "2. Emp" gives "Emp", ready to compare with the table names.
            read.contents.append(unescaped(entry.match(line).captured(1)));
        } else if (line.startsWith('|') && !line.startsWith(QLatin1String("| ---")) &&
                   !line.startsWith(QStringLiteral("| Столбец |")) &&
                   !line.startsWith(QStringLiteral("| Направление |"))) {
            (part == Columns ? read.tables.last().columns : read.tables.last().relationships)
                .append(markdownCells(line));
        } else if (line.contains(QLatin1String("](http"))) {
            read.outsideReferences.append(line);
        }
    }
    return read;
}

// Keeps the order of the rows, so an index found in this list is also the index of the row in
// table.columns. The tests rely on this to get from a column's name to its cells.
QStringList columnsOf(const ReadTable &table)
{
    QStringList names;
    for (const QStringList &row : table.columns)
        names.append(row.value(0));
    return names;
}

// Every table, column, key and relationship of the fixture, as the reader finds them.
void verifyDictionary(const ReadDictionary &read, const Fixture &fixture)
{
    // A failed check in this helper returns from the helper alone: the test is marked as failed,
    // but its caller goes on with the next statement.
    QVERIFY2(read.outsideReferences.isEmpty(), qPrintable(read.outsideReferences.join('\n')));
    QStringList fixtureNames;
    for (const FixtureTable &table : fixture.tables)
        fixtureNames.append(table.name);
    // Compared as lists, so the contents must keep the fixture's order of tables as well as their
    // names.
    QCOMPARE(read.contents, fixtureNames);
    QCOMPARE(read.tables.size(), fixture.tables.size());
    // Holds pointers into read.tables, which stay valid because the dictionary is const here and
    // outlives the map.
    QHash<QString, const ReadTable *> byName;
    for (int i = 0; i < read.tables.size(); ++i) {
        const ReadTable &table = read.tables.at(i);
        QCOMPARE(table.name, fixtureNames.at(i));
        if (!read.targets.isEmpty())
            QCOMPARE(read.targets.at(i), QLatin1Char('#') + table.anchor);
        byName.insert(table.name, &table);
    }

    for (const FixtureTable &table : fixture.tables) {
        const ReadTable &written = *byName.value(table.name);
        QStringList keys;
        for (int i = 0; i < table.columns.size(); ++i) {
            const FixtureColumn &column = table.columns.at(i);
            // Columns are compared position by position from the start. The dictionary may have
            // more of them than the fixture, since relationships add foreign key columns after a
            // table's own.
            QVERIFY2(i < written.columns.size(), qPrintable(table.name));
            const QStringList &row = written.columns.at(i);
            const bool key = column.marker != QLatin1String("nokey");
            QCOMPARE(row.value(0), column.name);
            QCOMPARE(row.value(1), column.type);
            // The key cell may hold more than one mark, as in "PK, FK", so it is searched and not
            // compared whole.
            QVERIFY2(row.value(2).contains(QLatin1String("PK")) == key,
                     qPrintable(table.name + '.' + column.name));
            // Key columns are expected to be NOT NULL and the others NULL, which holds for a
            // fixture that describes columns by name, marker and type alone.
            QCOMPARE(row.value(3), key ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
            if (key)
                keys.append(column.name);
        }
        QCOMPARE(written.primaryKey, keys.isEmpty() ? QStringLiteral("нет") : keys.join(", "));
    }

    QSet<QString> names;
    for (const FixtureRelationship &relationship : fixture.relationships) {
        const ReadTable &secondary = *byName.value(relationship.secondary);
        const ReadTable &main = *byName.value(relationship.main);
        // Two tables may be joined by several relationships, so rows are counted for the pair.
        // With two between the same tables, each pass expects 2 outgoing and 2 incoming rows; the
        // set keeps the two constraint names once although both passes insert them.
        int out = 0, in = 0, fixtureCount = 0;
        for (const FixtureRelationship &other : fixture.relationships)
            fixtureCount +=
                other.main == relationship.main && other.secondary == relationship.secondary;
        for (const QStringList &row : secondary.relationships) {
            if (row.value(0) != Out || row.value(2) != relationship.main)
                continue;
            ++out;
            names.insert(row.value(1));
            // A prefix is enough because a second key between the same tables gets a numbered
            // name, such as FK_Emp_Dept_2 after FK_Emp_Dept.
            QVERIFY2(
                row.value(1).startsWith("FK_" + relationship.secondary + '_' + relationship.main),
                qPrintable(row.value(1)));
            // The rows matched here are those of the whole pair, so parallel relationships in the
            // fixture need the same degree.
            QCOMPARE(row.value(4), relationship.degree);
            // The referencing columns are columns of the table, marked as foreign keys.
            const QString columns = row.value(3).section(QStringLiteral(" → "), 0, 0);
            // The part before the arrow lists the referencing columns: "a, b → T(c, d)" gives "a"
            // and "b".
            for (const QString &column : columns.split(QStringLiteral(", "))) {
                const int index = columnsOf(secondary).indexOf(column);
                QVERIFY2(index >= 0, qPrintable(secondary.name + '.' + column));
                QVERIFY(secondary.columns.at(index).value(2).contains(QLatin1String("FK")));
            }
            // The opening bracket closes off the name, so a table whose name merely begins with
            // the main table's name doesn't match.
            QVERIFY2(row.value(3).contains(QStringLiteral(" → ") + relationship.main + '('),
                     qPrintable(row.join(" | ")));
        }
        for (const QStringList &row : main.relationships)
            in += row.value(0) == In && row.value(2) == relationship.secondary;
        QCOMPARE(out, fixtureCount);
        QCOMPARE(in, fixtureCount);
    }
    // Each foreign key has its own name, as the script declares them.
    QCOMPARE(names.size(), fixture.relationships.size());
}
} // namespace

class TestDictionary : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void htmlOfNorthwind();
    void dictionaryOfImportedDatabase_data();
    void dictionaryOfImportedDatabase();
    void markdownOfNorthwind();
    void sameAsScript();
    void columnAndTableProperties();
    void manyToManyIsTableOfItsOwn();
    void weakEntityKeyStartsWithOwners();
    void namesThatMeanSomethingInTheFormat_data();
    void namesThatMeanSomethingInTheFormat();
    void unknownSuffixRefused();

private:
    QByteArray exported(MainWindow &window, const QString &fileName);
    // One directory serves the whole run and is removed with the test object. Each export uses a
    // file name of its own, because exported() would read a file left by an earlier test as if it
    // were new.
    QTemporaryDir dir;
    StandInSession session;
};

void TestDictionary::cleanup()
{
    // Qt Test calls this after each test function and each data row, even when a failed check has
    // left the test early, so a server session doesn't reach into the next one.
    session.end();
    UiDriver::closeAllWindows();
}

// "Экспорт словаря данных..." from the menu, the file dialog answering.
QByteArray TestDictionary::exported(MainWindow &window, const QString &fileName)
{
    const QString path = dir.filePath(fileName);
    // Must be set before the action runs. The path is captured by value because the function
    // object stays in the window after this method has returned.
    window.exportDictionaryFileName = [path] { return path; };
    // The file is read right after the trigger, so the export has to finish within this call. When
    // no file was written the result is empty, which unknownSuffixRefused() uses as its sign of
    // refusal.
    window.ui->action_ExportDictionary->trigger();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestDictionary::htmlOfNorthwind()
{
    MainWindow window;
    window.show();
    DrawDriver::loadScheme(window, QFINDTESTDATA(Northwind));
    const QByteArray html = exported(window, QStringLiteral("northwind.html"));
    QVERIFY(!html.isEmpty());
    // A refused export shows its reason in this box, so a hidden box confirms that the export went
    // through without a message.
    QVERIFY(!window.msgBox->isVisible());
    const ReadDictionary read = parseHtml(html);
    verifyDictionary(read, readFixture(QFINDTESTDATA(Northwind)));
    // Each section shows its table and its neighbours from the sheet.
    for (const ReadTable &table : read.tables) {
        // The size is checked first because first() needs a picture to return. A picture that
        // couldn't be decoded is null and fails the next check under its table's name.
        QCOMPARE(table.pictures.size(), 1);
        QVERIFY2(!table.pictures.first().isNull(), qPrintable(table.name));
        QVERIFY(table.pictures.first().width() > 100);
    }
}

void TestDictionary::dictionaryOfImportedDatabase_data()
{
    // The suffix picks both the format the window writes and the parser the test uses.
    QTest::addColumn<QString>("fileName");
    QTest::newRow("html") << "northwind_like.html";
    QTest::newRow("markdown") << "northwind_like.md";
}

// A database written as SSMS writes it, read from the server: the dictionary
// names every table, column, key and foreign key the server's catalog holds.
void TestDictionary::dictionaryOfImportedDatabase()
{
    QFETCH(QString, fileName);
    // Checked before the server is started, so a machine without a working client stack fails with
    // that reason and not with a connection error.
    QVERIFY2(session.clientStackReady(), qPrintable(session.clientStackError()));
    StandIn::Options options;
    options.seedFiles = QStringList{QFINDTESTDATA("fixtures/northwind_like.sql")};
    StandIn &server = session.start(options);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString database = QStringLiteral("northwind_like");
    MainWindow *window = session.openConnectedWindow(database);
    // Has to come before the export: the tables compared below must already be in the diagram.
    window->ui->action_5->trigger();
    const QByteArray bytes = exported(*window, fileName);
    const ReadDictionary read = fileName.endsWith(QLatin1String(".html"))
                                    ? parseHtml(bytes)
                                    : parseMarkdown(QString::fromUtf8(bytes));
    QVERIFY2(read.outsideReferences.isEmpty(), qPrintable(read.outsideReferences.join('\n')));

    QStringList tables = server.tables(database);
    QStringList contents = read.contents;
    // The server and the dictionary may list tables in different orders, so both lists are sorted:
    // a missing, extra or doubled name still fails, a different order doesn't.
    tables.sort();
    contents.sort();
    QCOMPARE(contents, tables);
    QHash<QString, const ReadTable *> byName;
    for (const ReadTable &table : read.tables)
        byName.insert(table.name, &table);
    for (const QString &name : tables) {
        const ReadTable &table = *byName.value(name);
        QStringList columns;
        for (const StandIn::ColumnInfo &column : server.columns(database, name))
            columns.append(column.name);
        QStringList written = columnsOf(table);
        columns.sort();
        written.sort();
        QCOMPARE(written, columns);
        for (const StandIn::ColumnInfo &column : server.columns(database, name)) {
            // The row is found by name, not by position. The comparison of sorted names above has
            // already shown that each column is there, so the index is never -1.
            const QStringList &row = table.columns.at(columnsOf(table).indexOf(column.name));
            QCOMPARE(row.value(3) == QLatin1String("NULL"), column.nullable);
        }
    }
    int foreignKeys = 0;
    for (const StandIn::ConstraintInfo &constraint : server.constraints(database)) {
        const ReadTable &table = *byName.value(constraint.table);
        if (constraint.type == QLatin1String("PRIMARY KEY")) {
            // Here the order does count: the key must list its columns as the server's constraint
            // does.
            QCOMPARE(table.primaryKey, constraint.columns.join(QStringLiteral(", ")));
            for (const QString &column : constraint.columns) {
                const int index = columnsOf(table).indexOf(column);
                QVERIFY(table.columns.at(index).value(2).contains(QLatin1String("PK")));
            }
        } else if (constraint.type == QLatin1String("FOREIGN KEY")) {
            ++foreignKeys;
            // Builds the cell as the dictionary writes it: columns a and b referring to c and d of
            // T give "a, b → T(c, d)". The match goes by this text, so the constraint's name isn't
            // compared.
            const QString columns = constraint.columns.join(QStringLiteral(", ")) +
                                    QStringLiteral(" → ") + constraint.referencedTable + '(' +
                                    constraint.referencedColumns.join(QStringLiteral(", ")) + ')';
            bool listed = false;
            for (const QStringList &row : table.relationships)
                listed = listed || (row.value(0) == Out && row.value(3) == columns);
            QVERIFY2(listed, qPrintable(constraint.table + ": " + columns));
            const ReadTable &main = *byName.value(constraint.referencedTable);
            // The opposite row is checked by direction and table alone, which is enough to show
            // that the referenced table mentions the one referring to it.
            bool back = false;
            for (const QStringList &row : main.relationships)
                back = back || (row.value(0) == In && row.value(2) == constraint.table);
            QVERIFY2(back, qPrintable(constraint.referencedTable + " <- " + constraint.table));
        }
    }
    // Without this the test would also pass on a catalog with no foreign keys, having compared
    // none.
    QVERIFY(foreignKeys > 0);
}

void TestDictionary::markdownOfNorthwind()
{
    MainWindow window;
    window.show();
    DrawDriver::loadScheme(window, QFINDTESTDATA(Northwind));
    const QByteArray markdown = exported(window, QStringLiteral("northwind.md"));
    QVERIFY(!markdown.isEmpty());
    // Compared as bytes from the very start, so a byte order mark or an empty line before the
    // title would fail. The literal must be compiled as UTF-8 to match.
    QVERIFY(markdown.startsWith("# Словарь данных: northwind\n"));
    verifyDictionary(parseMarkdown(QString::fromUtf8(markdown)),
                     readFixture(QFINDTESTDATA(Northwind)));
}

// The columns a one-to-many relationship adds, with the key's type, and the
// constraint names are those of the generated script.
void TestDictionary::sameAsScript()
{
    MainWindow window;
    window.show();
    suzhnost *dept = QuickSetup::entity(window, QStringLiteral("Dept"));
    // A key of type char(3) makes the copied type visible: the columns added to Emp must repeat
    // the length as well as the type name.
    QuickSetup::attribute(window, dept, QStringLiteral("code"), QStringLiteral("key"),
                          QStringLiteral("char"), QStringLiteral("3"));
    suzhnost *emp = QuickSetup::entity(window, QStringLiteral("Emp"));
    QuickSetup::attribute(window, emp, QStringLiteral("num"), QStringLiteral("keyInt"),
                          QStringLiteral("int"));
    QVERIFY(
        QuickSetup::relate(window, dept, emp, QStringLiteral("1:N"), QStringLiteral("работает")));
    QVERIFY(
        QuickSetup::relate(window, dept, emp, QStringLiteral("1:N"), QStringLiteral("руководит")));
    suzhnost *lone = QuickSetup::entity(window, QStringLiteral("Lone"));
    QuickSetup::attribute(window, lone, QStringLiteral("id"), QStringLiteral("keyInt"),
                          QStringLiteral("int"));
    // Remembered before the export and compared after the script is generated, to show that
    // neither of them changes this state.
    const bool pending = window.dbImportPending;

    const ReadDictionary read =
        parseMarkdown(QString::fromUtf8(exported(window, QStringLiteral("pair.md"))));
    QCOMPARE(read.tables.size(), 3);
    // Tables come in the order the entities were created: Dept is 0, Emp is 1 and Lone is 2.
    const ReadTable &empTable = read.tables.at(1);
    // Both relationships bring in Dept's "code". The first copy is named code_FK and the second,
    // finding that name taken, code_FK_2. Both allow NULL and follow the table's own column.
    QCOMPARE(empTable.columns,
             QVector<QStringList>({{"num", "int", "PK", "NOT NULL", "", "", ""},
                                   {"code_FK", "char(3)", "FK", "NULL", "", "", ""},
                                   {"code_FK_2", "char(3)", "FK", "NULL", "", "", ""}}));
    QCOMPARE(empTable.relationships,
             QVector<QStringList>(
                 {{Out, "FK_Emp_Dept", "Dept", "code_FK → Dept(code)", "1:N", "работает"},
                  {Out, "FK_Emp_Dept_2", "Dept", "code_FK_2 → Dept(code)", "1:N", "руководит"}}));
    QCOMPARE(read.tables.at(0).relationships.size(), 2);
    // Seen from the referenced table, the cell names the other table's columns first and its own
    // key after the arrow, the mirror of the outgoing "code_FK → Dept(code)".
    QCOMPARE(read.tables.at(0).relationships.at(0),
             QStringList({In, "FK_Emp_Dept", "Emp", "Emp(code_FK) → code", "1:N", "работает"}));
    QCOMPARE(read.tables.at(2).relationships, QVector<QStringList>());

    window.ui->action_2->trigger();
    const QString script = window.scriptEdit->toPlainText();
    QVERIFY2(script.contains("code_FK char(3) CONSTRAINT FK_Emp_Dept FOREIGN KEY (code_FK)"),
             qPrintable(script));
    QVERIFY(script.contains("code_FK_2 char(3) CONSTRAINT FK_Emp_Dept_2 FOREIGN KEY (code_FK_2)"));
    QCOMPARE(window.dbImportPending, pending);

    // A relationship the script leaves out: its end has no key.
    suzhnost *keyless = QuickSetup::entity(window, QStringLiteral("Keyless"));
    QuickSetup::attribute(window, keyless, QStringLiteral("memo"), QStringLiteral("nokey"),
                          QStringLiteral("int"));
    // Keyless has no key column to refer to, so the relationship yields no foreign key. The
    // dictionary still lists it, with an empty constraint name and a note in place of the columns.
    // Lone keeps index 2, as Keyless is added after it.
    QuickSetup::relateAsImported(window, keyless, lone, QStringLiteral("1:N"), QString());
    const ReadDictionary again =
        parseMarkdown(QString::fromUtf8(exported(window, QStringLiteral("again.md"))));
    QCOMPARE(again.tables.at(2).relationships,
             QVector<QStringList>({{Out, "", "Keyless", "не вошла в скрипт", "1:N", ""}}));
}

// NULL, IDENTITY, DEFAULT, UNIQUE, CHECK, computed columns and descriptions,
// as a file or an import gives them to the diagram.
void TestDictionary::columnAndTableProperties()
{
    MainWindow window;
    window.show();
    suzhnost *item = QuickSetup::entity(window, QStringLiteral("Item"));
    atribut *id = QuickSetup::attribute(window, item, QStringLiteral("id"),
                                        QStringLiteral("keyInt"), QStringLiteral("int"));
    ColumnProperties identity;
    identity.identity = true;
    // Seed and step differ from each other, so swapping them would show: the type cell must read
    // "int IDENTITY(100,5)".
    identity.identitySeed = 100;
    identity.identityStep = 5;
    setColumnProperties(id, identity);
    atribut *price = QuickSetup::attribute(window, item, QStringLiteral("price"),
                                           QStringLiteral("nokey"), QStringLiteral("money"));
    ColumnProperties priced;
    priced.notNull = true;
    priced.defaultValue = QStringLiteral("((0))");
    priced.check = QStringLiteral("([price]>=(0))");
    // The bar would end a Markdown cell if it weren't escaped; markdownCells() has to give it back
    // inside one cell.
    priced.description = QStringLiteral("Цена | за штуку");
    setColumnProperties(price, priced);
    atribut *code =
        QuickSetup::attribute(window, item, QStringLiteral("code"), QStringLiteral("nokey"),
                              QStringLiteral("varchar"), QStringLiteral("10"));
    ColumnProperties unique;
    unique.unique = true;
    setColumnProperties(code, unique);
    atribut *total = QuickSetup::attribute(window, item, QStringLiteral("total"),
                                           QStringLiteral("nokey"), QStringLiteral("money"));
    ColumnProperties computed;
    // A computed column shows its expression in place of the declared type, so "money" doesn't
    // appear in the expected row.
    computed.computed = QStringLiteral("([price]*(2))");
    computed.persisted = true;
    setColumnProperties(total, computed);
    TableProperties table;
    table.description = QStringLiteral("Товары склада");
    // A constraint over two columns belongs to the table and is written in its list of
    // constraints. It puts no UQ mark on "price"; the mark on "code" comes from that column's own
    // property.
    table.uniqueConstraints = {{QStringLiteral("code"), QStringLiteral("price")}};
    table.checks = QStringList{QStringLiteral("([price]<(1000))")};
    setTableProperties(item, table);

    const QByteArray markdown = exported(window, QStringLiteral("items.md"));
    const ReadDictionary read = parseMarkdown(QString::fromUtf8(markdown));
    QCOMPARE(read.tables.size(), 1);
    QCOMPARE(read.tables.first().columns,
             QVector<QStringList>(
                 {{"id", "int IDENTITY(100,5)", "PK", "NOT NULL", "", "", ""},
                  {"price", "money", "", "NOT NULL", "((0))", "([price]>=(0))", "Цена | за штуку"},
                  {"code", "varchar(10)", "UQ", "NULL", "", "", ""},
                  {"total", "AS ([price]*(2)) PERSISTED", "", "NULL", "", "", ""}}));
    // The empty lines on both sides make the description a paragraph of its own in Markdown.
    QVERIFY(markdown.contains("\n\nТовары склада\n\n"));
    // Markdown would read brackets as a link and "<" as markup.
    QVERIFY(markdown.contains("\n- UNIQUE (code, price)\n- CHECK (\\[price\\]\\<(1000))\n"));

    const QByteArray html = exported(window, QStringLiteral("items.html"));
    // Escaping differs between the formats, but once it is undone the cells must be equal, so the
    // HTML is measured against the rows already checked.
    QCOMPARE(parseHtml(html).tables.first().columns, read.tables.first().columns);
    QVERIFY(html.contains("<p class=\"description\">Товары склада</p>"));
    QVERIFY(html.contains("<p class=\"constraint\">CHECK ([price]&lt;(1000))</p>"));
}

// The junction table of an M:N relationship, as the script creates it.
void TestDictionary::manyToManyIsTableOfItsOwn()
{
    MainWindow window;
    window.show();
    suzhnost *student = QuickSetup::entity(window, QStringLiteral("Student"));
    QuickSetup::attribute(window, student, QStringLiteral("id"), QStringLiteral("keyInt"),
                          QStringLiteral("int"));
    suzhnost *course = QuickSetup::entity(window, QStringLiteral("Course"));
    QuickSetup::attribute(window, course, QStringLiteral("code"), QStringLiteral("key"),
                          QStringLiteral("char"), QStringLiteral("5"));
    // The relationship is returned as an object that can take attributes itself; "grade" below
    // becomes a column of the junction table.
    svyaz *enrolment = QuickSetup::relate(window, student, course, QStringLiteral("M:N"),
                                          QStringLiteral("Enrolment"));
    QVERIFY(enrolment);
    QuickSetup::attribute(window, enrolment, QStringLiteral("grade"), QStringLiteral("nokey"),
                          QStringLiteral("int"));

    const ReadDictionary read =
        parseMarkdown(QString::fromUtf8(exported(window, QStringLiteral("school.md"))));
    // The junction table follows the entities and takes the relationship's description as its
    // name.
    QCOMPARE(read.contents, QStringList({"Student", "Course", "Enrolment"}));
    const ReadTable &junction = read.tables.at(2);
    // The copied keys keep their plain names, without the _FK ending of a one-to-many
    // relationship. Together they form the primary key, so they are NOT NULL, while "grade" may be
    // NULL.
    QCOMPARE(junction.columns,
             QVector<QStringList>({{"id", "int", "PK, FK", "NOT NULL", "", "", ""},
                                   {"code", "char(5)", "PK, FK", "NOT NULL", "", "", ""},
                                   {"grade", "int", "", "NULL", "", "", ""}}));
    QCOMPARE(junction.primaryKey, QStringLiteral("id, code"));
    QCOMPARE(junction.relationships.size(), 2);
    // Takes the table, columns and degree, cells 2 to 4. The constraint name is left out here and
    // checked against the script below.
    QCOMPARE(junction.relationships.at(0).mid(2, 3),
             QStringList({"Student", "id → Student(id)", "M:N"}));
    QCOMPARE(junction.relationships.at(1).mid(2, 3),
             QStringList({"Course", "code → Course(code)", "M:N"}));
    // The expected name is read from the junction's own row, so both ends must show the same
    // constraint.
    QCOMPARE(read.tables.at(0).relationships,
             QVector<QStringList>({{In, junction.relationships.at(0).value(1), "Enrolment",
                                    "Enrolment(id) → id", "M:N", "Enrolment"}}));

    window.ui->action_2->trigger();
    const QString script = window.scriptEdit->toPlainText();
    for (const QStringList &row : junction.relationships)
        QVERIFY2(script.contains("CONSTRAINT " + row.value(1) + " FOREIGN KEY"),
                 qPrintable(script));
}

// A weak entity's table: the owner's key, then its partial key, is its
// primary key, and the owner's part is a foreign key, as the script declares.
void TestDictionary::weakEntityKeyStartsWithOwners()
{
    MainWindow window;
    window.show();
    suzhnost *order = QuickSetup::entity(window, QStringLiteral("Orders"));
    QuickSetup::attribute(window, order, QStringLiteral("num"), QStringLiteral("keyInt"),
                          QStringLiteral("int"));
    suzhnost *line = QuickSetup::entity(window, QStringLiteral("OrderLine"));
    QuickSetup::attribute(window, line, QStringLiteral("pos"), QStringLiteral("keyInt"),
                          QStringLiteral("int"));
    // This sets the table apart from an ordinary one-to-many: the owner's "num" comes first, keeps
    // its name and joins the primary key, where Emp in sameAsScript() gets a nullable code_FK
    // after its own column.
    setWeakEntity(line, true);
    QVERIFY(QuickSetup::relate(window, order, line, QStringLiteral("1:N")));

    const ReadDictionary read =
        parseMarkdown(QString::fromUtf8(exported(window, QStringLiteral("orders.md"))));
    const ReadTable &lines = read.tables.at(1);
    QCOMPARE(lines.primaryKey, QStringLiteral("num, pos"));
    QCOMPARE(lines.columns, QVector<QStringList>({{"num", "int", "PK, FK", "NOT NULL", "", "", ""},
                                                  {"pos", "int", "PK", "NOT NULL", "", "", ""}}));
    window.ui->action_2->trigger();
    const QString script = window.scriptEdit->toPlainText();
    // The script joins key columns without a space, unlike the dictionary's "num, pos".
    QVERIFY2(script.contains("PRIMARY KEY(num,pos)"), qPrintable(script));
}

void TestDictionary::namesThatMeanSomethingInTheFormat_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("html") << "odd.html";
    QTest::newRow("markdown") << "odd.md";
}

// Names are data: neither markup nor a table cell's end.
void TestDictionary::namesThatMeanSomethingInTheFormat()
{
    QFETCH(QString, fileName);
    MainWindow window;
    window.show();
    // Holds characters with a meaning in one format or the other: tags, an ampersand and quotes
    // for HTML, a bar and a hash for Markdown.
    const QString name = QStringLiteral("<b>A|B</b> & \"C\" # D");
    suzhnost *entity = QuickSetup::entity(window, name);
    QuickSetup::attribute(window, entity, QStringLiteral("x|<i>y</i>"), QStringLiteral("keyInt"),
                          QStringLiteral("int"));
    const QByteArray bytes = exported(window, fileName);
    const ReadDictionary read =
        fileName.endsWith(".html") ? parseHtml(bytes) : parseMarkdown(QString::fromUtf8(bytes));
    // For HTML this also proves that the page is still well-formed with such a name in it.
    QVERIFY2(read.outsideReferences.isEmpty(), qPrintable(read.outsideReferences.join('\n')));
    QCOMPARE(read.tables.size(), 1);
    // The name is written in more than one place, so it must come back unchanged from the contents
    // and from the table's heading.
    QCOMPARE(read.contents, QStringList{name});
    QCOMPARE(read.tables.first().name, name);
    QCOMPARE(read.tables.first().columns.first().value(0), QStringLiteral("x|<i>y</i>"));
}

void TestDictionary::unknownSuffixRefused()
{
    MainWindow window;
    window.show();
    // Gives the diagram something to export, so that the refusal is down to the suffix and not to
    // an empty diagram.
    QuickSetup::entity(window, QStringLiteral("A"));
    QVERIFY(exported(window, QStringLiteral("dictionary.txt")).isEmpty());
    // The box is still open after the trigger has returned, so the message must not block the call
    // that shows it.
    QVERIFY(window.msgBox->isVisible());
    QCOMPARE(window.msgBox->text(), QStringLiteral("Укажите файл с расширением .html или .md"));
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
