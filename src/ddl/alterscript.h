#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

struct SchemaComparison;

// The script that brings a database to the sheet's side of the chosen
// differences (`chosen[i]` for comparison.differences[i]), one statement or
// comment a line, in an order SQL Server accepts: foreign keys and keys that
// change are dropped, then columns are dropped or altered, objects renamed,
// columns added, new tables created (referenced ones first), keys added, and
// foreign keys added last. Within each step the changes that may lose data
// come last, after a comment saying so. A foreign key or key that a change
// needs out of the way is dropped and added again.
QStringList alterScript(const SchemaComparison &comparison, const QVector<bool> &chosen);

// The comment before the changes of a step that may lose data.
extern const QString DataLossComment;
