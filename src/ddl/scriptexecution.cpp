#include "ddl/scriptexecution.h"

#include "model/sqlnames.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QVector>

namespace {
const QString ForeignKeyConstraintMark = QStringLiteral("CONSTRAINT FK");
const QString ForeignKeyMark = QStringLiteral("FOREIGN KEY");
const QString ConstraintMark = QStringLiteral("CONSTRAINT");
QString successPhrase()
{
    return QCoreApplication::translate("ScriptExecution", "Таблица успешно добавлена. ");
}

QString failurePhrase()
{
    return QCoreApplication::translate("ScriptExecution",
                                       "Произошла ошибка, таблица не была добавлена. ");
}

// The end of a region closed by `close` that starts after `from`, where a
// doubled `close` stands for the character itself.
int closedBy(const QString &text, int from, QChar close)
{
    for (int j = from; j < text.size(); ++j) {
        if (text.at(j) != close)
            continue;
        if (j + 1 < text.size() && text.at(j + 1) == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return text.size();
}

// Block comments nest in T-SQL.
int blockCommentEnd(const QString &text, int start)
{
    int depth = 0;
    for (int j = start; j + 1 < text.size(); ++j) {
        const QStringRef pair = text.midRef(j, 2);
        if (pair == QLatin1String("/*")) {
            ++depth;
            ++j;
        } else if (pair == QLatin1String("*/")) {
            ++j;
            if (--depth == 0)
                return j + 1;
        }
    }
    return text.size();
}

// Where a bracketed or double-quoted name, a string literal or a comment that
// starts at `i` ends; -1 where none starts there.
int quotedRegionEnd(const QString &text, int i)
{
    const QChar c = text.at(i);
    const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
    if (c == QLatin1Char('['))
        return closedBy(text, i + 1, QLatin1Char(']'));
    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
        return closedBy(text, i + 1, c);
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        const int lineEnd = text.indexOf(QLatin1Char('\n'), i);
        return lineEnd < 0 ? text.size() : lineEnd;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*'))
        return blockCommentEnd(text, i);
    return -1;
}

// The text with every quoted name, string literal and comment blanked out,
// character for character: what is left are the statement's own words, at the
// places they have in the text.
QString codeOnly(const QString &text)
{
    QString code = text;
    int i = 0;
    while (i < text.size()) {
        const int end = quotedRegionEnd(text, i);
        if (end < 0) {
            ++i;
            continue;
        }
        for (; i < end; ++i)
            code[i] = QLatin1Char(' ');
    }
    return code;
}

// One name of a multi-part name starting at `i`, unquoted; `i` moves past it.
QString namePart(const QString &text, int &i)
{
    const QChar open = text.at(i);
    if (open == QLatin1Char('[') || open == QLatin1Char('"')) {
        const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
        const int end = closedBy(text, i + 1, close);
        QString name = text.mid(i + 1, end - i - 2);
        i = end;
        return name.replace(QString(2, close), QString(close));
    }
    const int start = i;
    while (i < text.size() && !text.at(i).isSpace() && !QStringLiteral("(.;").contains(text.at(i)))
        ++i;
    return text.mid(start, i - start);
}

struct Statement
{
    QString text;
    QString code;
    bool foreignKey;
    bool description; // needs its table, which may come in a later round
    bool phrased;     // the result says how it went; preparations it needs not
};

bool createsType(const QString &code)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*IF\\s+TYPE_ID\\s*\\(.*\\bCREATE\\s+TYPE\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return form.match(code).hasMatch();
}

bool describes(const QString &code)
{
    return code.contains(QLatin1String("sp_addextendedproperty"), Qt::CaseInsensitive);
}

QVector<Statement> classified(const QStringList &texts)
{
    QVector<Statement> statements;
    statements.reserve(texts.size());
    for (const QString &text : texts) {
        const QString code = codeOnly(text);
        const bool description = describes(code);
        const bool preparation = !schemaCreatedBy(text).isEmpty() || createsType(code);
        statements.append({text, code,
                           code.contains(ForeignKeyConstraintMark) || code.contains(ForeignKeyMark),
                           description, !description && !preparation});
    }
    return statements;
}

// Returns whether the round created anything.
bool constraintRound(const QVector<Statement> &statements, QVector<StatementRun> &runs,
                     const StatementRunner &execute)
{
    bool created = false;
    for (int i = 0; i < statements.size(); ++i) {
        if (runs[i].succeeded || !statements[i].code.contains(ConstraintMark))
            continue;
        runs[i] = execute(statements[i].text);
        created = created || runs[i].succeeded;
    }
    return created;
}

// What the message calls a statement that failed.
QString subjectOf(const QString &statement)
{
    const QString schema = schemaCreatedBy(statement);
    if (!schema.isEmpty())
        return QCoreApplication::translate("ScriptExecution", "Схема %1").arg(schema);
    const QString table = tableOfStatement(statement);
    if (!table.isEmpty())
        return QCoreApplication::translate("ScriptExecution", "Таблица %1").arg(table);
    return QCoreApplication::translate("ScriptExecution", "Инструкция %1")
        .arg(statement.simplified().left(60));
}

// The phrases of one group, in script order, with the lines of its failures.
void report(const QVector<Statement> &statements, const QVector<StatementRun> &runs,
            bool foreignKeys, QString &phrases, QStringList &failures)
{
    for (int i = 0; i < statements.size(); ++i) {
        if (statements[i].foreignKey != foreignKeys)
            continue;
        if (statements[i].phrased)
            phrases += runs[i].succeeded ? successPhrase() : failurePhrase();
        if (!runs[i].succeeded)
            failures.append(subjectOf(statements[i].text) + QStringLiteral(": ") + runs[i].error);
    }
}
} // namespace

QStringList scriptStatements(const QString &script)
{
    const QString code = codeOnly(script);
    QStringList parts;
    int start = 0;
    for (int i = code.indexOf(QLatin1Char(';')); i >= 0;
         i = code.indexOf(QLatin1Char(';'), i + 1)) {
        parts.append(script.mid(start, i - start));
        start = i + 1;
    }
    return parts;
}

QString executeScript(const QStringList &texts, const StatementRunner &execute)
{
    const QVector<Statement> statements = classified(texts);
    QVector<StatementRun> runs(statements.size());
    for (int i = 0; i < statements.size(); ++i) {
        if (!statements[i].foreignKey && !statements[i].description)
            runs[i] = execute(statements[i].text);
    }
    while (constraintRound(statements, runs, execute)) {
    }
    // Descriptions once every table that could be made exists.
    for (int i = 0; i < statements.size(); ++i) {
        if (statements[i].description && !statements[i].foreignKey)
            runs[i] = execute(statements[i].text);
    }
    QString phrases;
    QStringList failures;
    report(statements, runs, false, phrases, failures);
    report(statements, runs, true, phrases, failures);
    if (failures.isEmpty())
        return phrases;
    return phrases + QLatin1Char('\n') + failures.join(QLatin1Char('\n'));
}

namespace {
bool isTransactionStatement(const QString &text, const QString &verb)
{
    const QRegularExpression form(QStringLiteral("^(?:\\s*--[^\\n]*\\n)*\\s*") + verb +
                                      QStringLiteral("\\s+TRAN(?:SACTION)?\\b"),
                                  QRegularExpression::CaseInsensitiveOption);
    return form.match(text).hasMatch();
}
} // namespace

QString executeChangeScript(const QStringList &texts, const StatementRunner &execute)
{
    const QString NotRun = QCoreApplication::translate(
        "ScriptExecution", "не выполнено: транзакция отменена, таблица осталась прежней");
    QStringList done;
    QStringList failures;
    // Once a statement of a transaction fails, the rest of it is not sent and
    // the transaction is rolled back, so that a rebuilt table is never
    // dropped before its rows are copied.
    // What a transaction did counts once it is committed.
    bool inTransaction = false;
    bool transactionFailed = false;
    QStringList doneInTransaction;
    for (const QString &text : texts) {
        if (isTransactionStatement(text, QStringLiteral("BEGIN"))) {
            inTransaction = true;
            transactionFailed = false;
            doneInTransaction.clear();
        } else if (inTransaction && isTransactionStatement(text, QStringLiteral("COMMIT"))) {
            inTransaction = false;
            if (transactionFailed) {
                execute(QStringLiteral("ROLLBACK TRANSACTION"));
                continue;
            }
            done += doneInTransaction;
        } else if (inTransaction && transactionFailed) {
            failures.append(subjectOf(text) + QStringLiteral(": ") + NotRun);
            continue;
        }
        const StatementRun run = execute(text);
        if (!run.succeeded) {
            transactionFailed = inTransaction;
            failures.append(subjectOf(text) + QStringLiteral(": ") + run.error);
            continue;
        }
        const QString outcome = statementOutcome(text);
        if (!outcome.isEmpty())
            (inTransaction ? doneInTransaction : done).append(outcome);
    }
    if (failures.isEmpty())
        return done.join(QLatin1Char('\n'));
    return (done + QStringList{QString()} + failures).join(QLatin1Char('\n'));
}

QString statementOutcome(const QString &statement)
{
    // A name as the script writes it: bracketed, double-quoted or regular,
    // with its schema (and table) before it.
    static const QString part =
        QStringLiteral("(?:\\[(?:[^\\]]|\\]\\])*\\]|\"(?:[^\"]|\"\")*\"|[^\\s.,;()\\[\"]+)");
    static const QString name =
        part + QStringLiteral("(?:\\s*\\.\\s*") + part + QStringLiteral(")*");
    // The phrases are translated when told: the translation is installed after
    // the table is built.
    struct Form
    {
        QRegularExpression pattern;
        const char *phrase;
    };
    const auto form = [](const QString &pattern, const char *phrase) {
        return Form{QRegularExpression(QStringLiteral("^\\s*") + pattern,
                                       QRegularExpression::CaseInsensitiveOption),
                    phrase};
    };
    static const QVector<Form> forms{
        form(QStringLiteral("CREATE\\s+TABLE\\b"),
             QT_TRANSLATE_NOOP("ScriptExecution", "Таблица успешно добавлена.")),
        form(QStringLiteral("DROP\\s+TABLE\\s+(") + name + QLatin1Char(')'),
             QT_TRANSLATE_NOOP("ScriptExecution", "Таблица удалена: %1")),
        form(QStringLiteral("ALTER\\s+TABLE\\s+(") + name +
                 QStringLiteral(")\\s+ADD\\s+CONSTRAINT\\s+(") + name + QLatin1Char(')'),
             QT_TRANSLATE_NOOP("ScriptExecution", "Ограничение добавлено: %1.%2")),
        form(QStringLiteral("ALTER\\s+TABLE\\s+(") + name +
                 QStringLiteral(")\\s+DROP\\s+CONSTRAINT\\s+(") + name + QLatin1Char(')'),
             QT_TRANSLATE_NOOP("ScriptExecution", "Ограничение удалено: %1.%2")),
        form(QStringLiteral("ALTER\\s+TABLE\\s+(") + name +
                 QStringLiteral(")\\s+DROP\\s+COLUMN\\s+(") + name + QLatin1Char(')'),
             QT_TRANSLATE_NOOP("ScriptExecution", "Столбец удалён: %1.%2")),
        form(QStringLiteral("ALTER\\s+TABLE\\s+(") + name +
                 QStringLiteral(")\\s+ALTER\\s+COLUMN\\s+(") + name + QLatin1Char(')'),
             QT_TRANSLATE_NOOP("ScriptExecution", "Столбец изменён: %1.%2")),
        form(QStringLiteral("ALTER\\s+TABLE\\s+(") + name + QStringLiteral(")\\s+ADD\\s+(") + name +
                 QLatin1Char(')'),
             QT_TRANSLATE_NOOP("ScriptExecution", "Столбец добавлен: %1.%2")),
        form(QStringLiteral("DROP\\s+INDEX\\s+(") + name + QStringLiteral(")\\s+ON\\s+(") + name +
                 QLatin1Char(')'),
             QT_TRANSLATE_NOOP("ScriptExecution", "Индекс удалён: %2.%1")),
        form(QStringLiteral("ALTER\\s+SCHEMA\\s+(") + name + QStringLiteral(")\\s+TRANSFER\\s+(") +
                 name + QLatin1Char(')'),
             QT_TRANSLATE_NOOP("ScriptExecution", "Таблица перенесена в схему %1: %2")),
        form(QStringLiteral("EXEC(?:UTE)?\\s+(?:sys\\.)?sp_rename\\s+N?'((?:[^']|'')*)'\\s*,\\s*N?'"
                            "((?:[^']|'')*)'"),
             QT_TRANSLATE_NOOP("ScriptExecution", "Переименовано: %1 → %2")),
        form(QStringLiteral("EXEC(?:UTE)?\\s+(?:sys\\.)?sp_addextendedproperty\\b"),
             QT_TRANSLATE_NOOP("ScriptExecution", "Описание добавлено")),
        form(QStringLiteral("EXEC(?:UTE)?\\s+(?:sys\\.)?sp_updateextendedproperty\\b"),
             QT_TRANSLATE_NOOP("ScriptExecution", "Описание изменено")),
        form(QStringLiteral("EXEC(?:UTE)?\\s+(?:sys\\.)?sp_dropextendedproperty\\b"),
             QT_TRANSLATE_NOOP("ScriptExecution", "Описание удалено")),
        form(QStringLiteral("INSERT\\s+(?:INTO\\s+)?(") + name + QLatin1Char(')'),
             QT_TRANSLATE_NOOP("ScriptExecution", "Строки перенесены: %1")),
    };
    static const QRegularExpression leadingComments(QStringLiteral("^(?:\\s*--[^\\n]*\\n)*"));
    const QString text = QString(statement).remove(leadingComments);
    for (const Form &candidate : forms) {
        const QRegularExpressionMatch match = candidate.pattern.match(text);
        if (!match.hasMatch())
            continue;
        const auto captured = [&match](int i) {
            return match.captured(i).replace(QStringLiteral("''"), QStringLiteral("'"));
        };
        const QString phrase = QCoreApplication::translate("ScriptExecution", candidate.phrase);
        switch (match.lastCapturedIndex()) {
        case 0:
            return phrase;
        case 1:
            return phrase.arg(captured(1));
        default:
            return phrase.arg(captured(1), captured(2));
        }
    }
    return QString();
}

QString executeScript(const QStringList &statements,
                      const std::function<bool(const QString &)> &execute)
{
    return executeScript(statements, [&execute](const QString &statement) {
        return StatementRun{execute(statement), QString()};
    });
}

namespace {
// The multi-part name that follows position `i` of the statement, its parts
// unquoted and joined by "."; empty where none follows.
QString nameAfter(const QString &statement, int i)
{
    while (i < statement.size() && statement.at(i).isSpace())
        ++i;
    if (i == statement.size())
        return QString();
    QStringList parts{namePart(statement, i)};
    while (i + 1 < statement.size() && statement.at(i) == QLatin1Char('.') &&
           !statement.at(i + 1).isSpace()) {
        ++i;
        parts.append(namePart(statement, i));
    }
    return parts.join(QLatin1Char('.'));
}
} // namespace

QString tableOfStatement(const QString &statement)
{
    static const QRegularExpression verb(QStringLiteral("\\b(?:CREATE|DROP|ALTER)\\s+TABLE\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = verb.match(codeOnly(statement));
    return match.hasMatch() ? nameAfter(statement, match.capturedEnd()) : QString();
}

QStringList tablesReferencedBy(const QString &statement)
{
    static const QRegularExpression references(QStringLiteral("\\bREFERENCES\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    QRegularExpressionMatchIterator matches = references.globalMatch(codeOnly(statement));
    while (matches.hasNext()) {
        const QString table = nameAfter(statement, matches.next().capturedEnd());
        if (!table.isEmpty())
            tables.append(table);
    }
    return tables;
}

QString serverMessage(const QString &driverText)
{
    static const QRegularExpression marks(QStringLiteral("(?:^|(?<=\\s))(?:\\[[^\\[\\]]*\\]){2,}"));
    QString text = driverText;
    return text.remove(marks).trimmed();
}
