/*
 * Turns the text of a script into the bytes of a file that runs in one pass, and writes them to
 * disk. The text is split into statements, CREATE TABLE statements are held back until the tables
 * they need are placed, and each statement is then written with its ";" while a flag tracks
 * whether a batch is still open and needs "GO". What follows the last ";" is recovered by counting
 * characters, so the split must keep every statement untrimmed, empty ones included.
 */
#include "ddl/scriptfile.h"

#include "ddl/scriptexecution.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QVector>

namespace {
const QByteArray ByteOrderMark("\xEF\xBB\xBF");
const QString LineEnd = QStringLiteral("\r\n");
const QString BatchEnd = QStringLiteral("GO");

// Names compare as the server compares them under a case-insensitive
// collation, with the default schema written or not.
QString tableKey(QString table)
{
    // Folding comes first so that "DBO." loses its prefix too: "DBO.Orders" and "orders" both give
    // "orders".
    table = table.toCaseFolded();
    if (table.startsWith(QLatin1String("dbo.")))
        table.remove(0, 4);
    return table;
}

// The statement's own first words, past comments and blanks.
bool startsWith(const QString &statement, const QRegularExpression &words)
{
    // The pattern in `words` must be anchored with "^"; otherwise it would match in the middle of
    // a statement.
    static const QRegularExpression leadingComments(QStringLiteral("^(?:\\s+|--[^\\n]*)*"));
    QString text = statement;
    text.remove(leadingComments);
    return words.match(text).hasMatch();
}

// SQL Server refuses these anywhere but first in a batch.
bool mustStandAlone(const QString &statement)
{
    static const QRegularExpression words(
        QStringLiteral("^(?:CREATE|ALTER|CREATE\\s+OR\\s+ALTER)\\s+"
                       "(?:SCHEMA|VIEW|PROC|PROCEDURE|FUNCTION|TRIGGER|RULE|DEFAULT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return startsWith(statement, words);
}

bool createsTable(const QString &statement)
{
    static const QRegularExpression words(QStringLiteral("^CREATE\\s+TABLE\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return startsWith(statement, words);
}

bool changesTable(const QString &statement)
{
    static const QRegularExpression words(QStringLiteral("^ALTER\\s+TABLE\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return startsWith(statement, words);
}

// The statement alone, its lines ended as the file ends them.
QString fileLines(const QString &statement)
{
    // The split dropped the ";", so it is put back here.
    QString text = statement.trimmed() + QLatin1Char(';');
    // Existing CRLFs become LF first; otherwise the next replacement would turn "\r\n" into
    // "\r\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QLatin1Char('\n'), LineEnd) + LineEnd;
}

// The text after the last ";" of the shown script.
QString remarksOf(const QString &shownScript, const QStringList &statements)
{
    // Each statement takes its own length plus one for its ";". In "A;\nB;\n-- x" the statements
    // "A" and "\nB" consume 2 + 3 characters, which leaves "-- x" after trimming.
    int consumed = 0;
    for (const QString &statement : statements)
        consumed += statement.size() + 1;
    return shownScript.mid(consumed).trimmed();
}
} // namespace

QStringList statementsInRunOrder(const QStringList &statements)
{
    // Only tables the script itself creates can hold another back; a reference to any other table
    // is taken as already met.
    QSet<QString> created;
    for (const QString &statement : statements) {
        if (createsTable(statement))
            created.insert(tableKey(tableOfStatement(statement)));
    }
    QSet<QString> done;
    QVector<int> waiting;
    QStringList order;
    const auto ready = [&](const QString &statement) {
        for (const QString &table : tablesReferencedBy(statement)) {
            const QString key = tableKey(table);
            // A table's reference to itself does not count, or it would wait forever.
            if (created.contains(key) && !done.contains(key) &&
                key != tableKey(tableOfStatement(statement)))
                return false;
        }
        return true;
    };
    const auto place = [&](const QString &statement) {
        order.append(statement);
        if (createsTable(statement))
            done.insert(tableKey(tableOfStatement(statement)));
    };
    // Each table created lets the tables waiting for it go, in script order.
    const auto releaseWaiting = [&] {
        // The search starts again from the front after each placement, since a new table may free
        // one that stands earlier. With A waiting for B and B for C, placing C frees B, and only
        // the next round frees A: C, B, A.
        for (bool released = true; released;) {
            released = false;
            for (int i = 0; i < waiting.size(); ++i) {
                if (!ready(statements[waiting[i]]))
                    continue;
                place(statements[waiting.takeAt(i)]);
                released = true;
                break;
            }
        }
    };
    for (int i = 0; i < statements.size(); ++i) {
        if (createsTable(statements[i]) && !ready(statements[i])) {
            waiting.append(i);
            continue;
        }
        place(statements[i]);
        releaseWaiting();
    }
    // What still waits is part of a circle or depends on one, so it is added in script order
    // rather than lost.
    for (int i : waiting)
        order.append(statements[i]);
    return order;
}

QByteArray scriptFileContents(const QString &shownScript)
{
    const QStringList statements = scriptStatements(shownScript);
    QString text;
    bool batchOpen = false;
    for (const QString &statement : statementsInRunOrder(statements)) {
        if (statement.trimmed().isEmpty())
            continue;
        const bool alone = mustStandAlone(statement);
        // "GO" comes first only if something is pending, so two stand-alone statements in a row
        // get a single "GO" between them.
        if (alone && batchOpen)
            text += BatchEnd + LineEnd;
        text += fileLines(statement);
        batchOpen = true;
        if (alone || changesTable(statement)) {
            text += BatchEnd + LineEnd;
            batchOpen = false;
        }
    }
    if (batchOpen)
        text += BatchEnd + LineEnd;
    QString remarks = remarksOf(shownScript, statements);
    if (!remarks.isEmpty()) {
        remarks.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text += remarks.replace(QLatin1Char('\n'), LineEnd) + LineEnd;
    }
    return ByteOrderMark + text.toUtf8();
}

bool writeScriptFile(const QString &fileName, const QString &shownScript)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an early
    // return leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray contents = scriptFileContents(shownScript);
    if (file.write(contents) != contents.size())
        return false;
    return file.commit();
}
