#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The statements of a script: the parts between ";" (empty ones kept), each
// with the line break before it; the text after the last ";" is never sent.
QStringList scriptStatements(const QString &script);

// Runs a script's statements in two passes and returns one phrase per statement
// for the message box. The plain pass runs every statement without a
// foreign-key constraint, in order. The constraint pass then runs the
// statements with constraints that have not succeeded yet, in script order,
// round after round while a round still creates a table: a table may reference
// one that only a later statement creates. The phrases give each statement's
// final outcome: first those of the plain pass, then those of the statements
// with foreign keys.
QString executeScript(const QStringList &statements,
                      const std::function<bool(const QString &)> &execute);
