#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A script as SQL Server's tools open and run a file (SSMS, sqlcmd): UTF-8 with
// a byte-order mark and CRLF line ends, one statement a line or more, each
// table after the tables it references, and "GO" wherever the batch must end:
// around the statements that must stand alone in theirs, after a change of an
// existing table (a later statement of the batch may name its new columns) and
// at the end. Text after the last statement (remarks) follows as it is.
QByteArray scriptFileContents(const QString &shownScript);

// The statements in the order a file runs them in one pass: a CREATE TABLE
// waits until every table it references that the script creates has been
// created; every other statement keeps its place. Tables that reference each
// other in a circle keep their order.
QStringList statementsInRunOrder(const QStringList &statements);

// Writes the file; false when it cannot be written whole.
bool writeScriptFile(const QString &fileName, const QString &shownScript);
