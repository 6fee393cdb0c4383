#pragma once

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

// Statements run forward-only and their results are read whole at once: the
// driver then sends plain batches instead of fetching row by row through server
// cursors, and the connection is free for the next statement while the rows
// are being used.
using Rows = QVector<QStringList>;

// How a result is fetched. Scrollable is the driver's default: FreeTDS serves it
// through a server cursor, one round trip per row.
enum class Fetch { ForwardOnly, Scrollable };

// Runs `statement` directly on `query`; no value when it fails.
std::optional<Rows> runStatement(QSqlQuery &query, const QString &statement,
                                 Fetch fetch = Fetch::ForwardOnly);

// Prepares `statement` on `query`, binds `value` to `placeholder` and runs it.
std::optional<Rows> runPrepared(QSqlQuery &query, const QString &statement,
                                const QString &placeholder, const QVariant &value,
                                Fetch fetch = Fetch::ForwardOnly);

// Every row of the active result, each value as text.
Rows readRows(QSqlQuery &query);
