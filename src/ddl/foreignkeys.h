#pragma once

#include <QString>
#include <QStringList>

// One foreign key of a relationship, appended to the CREATE TABLE statement of
// its second entity. Names are kept as the diagram has them; the clause text
// quotes them where the server needs it.
struct ForeignKeyClause
{
    // Column definitions the clause adds to the table, already written out
    // ("id_FK int"), joined by ","; empty where the columns exist.
    QString addedColumns;
    QString constraintName;
    QStringList columns;
    QString referencedEntity;
    QStringList referencedColumns;
};

// "<added columns> CONSTRAINT <name> FOREIGN KEY (<columns>) REFERENCES
// <table>(<key columns>),": without added columns it starts with a blank and
// forms a table constraint; after added columns it belongs to the last of them.
QString foreignKeyClauseText(const ForeignKeyClause &clause);

// The name of a column as a definition "name type" carries it, quoted where
// needed, the type left as it is.
QString quotedColumnDefinition(const QString &definition, const QString &name);
// The names quoted where needed and joined by ",".
QString quotedNameList(const QStringList &names);
