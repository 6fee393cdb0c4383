#pragma once

#include "dialogs/columnproperties.h"

#include <QString>
#include <QStringList>
#include <QVector>

class MainWindow;

// The shape every benchmark diagram and database has: N tables named
// "Таблица0001" ... with 10 columns each, keys of one column (odd numbers) or
// two columns (even numbers), and about 1.5 foreign keys per table:
//   - every table i > 1 references table i / 2, one-to-many;
//   - every even table i > 4 references table i - 2 (same key), one-to-one.
// The first entity of a relationship is the referenced table.
namespace DiagramShape {

struct Column
{
    QString name;
    QString type;
    QString length; // as the schema file and setAtr carry it: "50", "-1", "0"
    bool key = false;
    // Some plain columns carry what a real database has: the int ones NOT NULL
    // with a DEFAULT, the money ones a CHECK, the datetime ones a DEFAULT and a
    // description.
    ColumnProperties properties;
};

struct Relationship
{
    int first = 0;  // referenced (main) table
    int second = 0; // referencing (secondary) table
    QString degree; // "1:N" or "1:1"
};

constexpr int ColumnsPerTable = 10;

QString tableName(int table);
// The diagram's attributes of a table: its key columns, then plain columns.
QVector<Column> attributes(int table);
QVector<Relationship> relationships(int tables);

// Builds the diagram on `window`'s sheet through the editor's own creation
// slots, as the schema reader does: setSuzh, setAtr (with the key bookkeeping
// the reader adds) and rec2Suzh.
void build(MainWindow &window, int tables);
// Adds `count` extra one-to-many relationships in which table `hub` is the
// main entity, each to a new table of its own.
void addHub(MainWindow &window, int hub, int count);

// T-SQL for a database of the same shape, properties and descriptions included; the referencing
// columns of the one-to-many keys are ordinary columns there (named key + "_FK"), counted among the
// table's 10 columns. One text per chunk of tables, so that the stand-in takes it in several
// requests.
QStringList databaseScript(int tables, int tablesPerChunk);

} // namespace DiagramShape
