#include "db/queryrows.h"

#include <QSqlRecord>

Rows readRows(QSqlQuery &query)
{
    Rows rows;
    const int columns = query.record().count();
    while (query.next()) {
        QStringList row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column)
            row.append(query.value(column).toString());
        rows.append(row);
    }
    query.finish();
    return rows;
}

std::optional<Rows> runStatement(QSqlQuery &query, const QString &statement, Fetch fetch)
{
    query.setForwardOnly(fetch == Fetch::ForwardOnly);
    if (!query.exec(statement))
        return std::nullopt;
    return readRows(query);
}

std::optional<Rows> runPrepared(QSqlQuery &query, const QString &statement,
                                const QString &placeholder, const QVariant &value, Fetch fetch)
{
    query.setForwardOnly(fetch == Fetch::ForwardOnly);
    if (!query.prepare(statement))
        return std::nullopt;
    query.bindValue(placeholder, value);
    if (!query.exec())
        return std::nullopt;
    return readRows(query);
}
