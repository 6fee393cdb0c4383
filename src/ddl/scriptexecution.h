#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The statements of a script: the parts between ";" (empty ones kept), each
// with the line break before it; the text after the last ";" is never sent. A
// ";" inside a bracketed name, a string literal or a comment belongs to its
// statement.
QStringList scriptStatements(const QString &script);

// What the server answered to one statement.
struct StatementRun
{
    bool succeeded = false;
    QString error; // the server's message where it failed
};
using StatementRunner = std::function<StatementRun(const QString &)>;

// Runs a script's statements in two passes and returns the message for the
// message box. The plain pass runs every statement without a foreign-key
// constraint, in order. The constraint pass then runs the statements with
// constraints that have not succeeded yet, in script order, round after round
// while a round still creates a table: a table may reference one that only a
// later statement creates. The message gives one phrase per table statement
// with its final outcome, first those of the plain pass, then those with
// foreign keys; then, a line each, every statement that failed at last with
// its table (or schema) and what the server said.
QString executeScript(const QStringList &statements, const StatementRunner &execute);
// The same where only success or failure is known.
QString executeScript(const QStringList &statements,
                      const std::function<bool(const QString &)> &execute);

// Runs a script of changes to a database's tables (alterScript): every
// statement once, in script order, since each step relies on the one before.
// The message gives a line per statement that succeeded with what it did
// (statementOutcome), then the failures as executeScript gives them.
QString executeChangeScript(const QStringList &statements, const StatementRunner &execute);

// What a statement did, as the message of a change script tells it:
// "Таблица успешно добавлена.", "Столбец добавлен: [T].[c]", "Ограничение
// удалено: [S].[T].[FK_x]", "Переименовано: [T].[a] → b"; empty for one that
// changes no table (a transaction's bounds, a schema guard).
QString statementOutcome(const QString &statement);

// The table a statement creates, drops or alters, as the diagram names it
// ("Order Details", "Sales.Product"); empty for any other statement.
QString tableOfStatement(const QString &statement);

// The tables a statement's foreign keys reference, named as tableOfStatement
// names them, in the order they appear.
QStringList tablesReferencedBy(const QString &statement);

// The server's own words in a message of the ODBC stack, without the
// "[vendor][component]" marks the driver puts before them.
QString serverMessage(const QString &driverText);
