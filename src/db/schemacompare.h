#pragma once

#include "db/catalog.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

// Compares the tables of a sheet (sheetCatalog) with those of a database
// (readCatalog), with no window involved. Tables are matched by schema and
// name, columns by name, both without regard to letter case; keys by their
// set of columns; a foreign key by its columns and referenced table. Constraint
// names are not compared: a script gives new constraints its own names.

// Which side has what: "добавлено" on the sheet only, "удалено" in the
// database only, "изменено" on both sides but different.
enum class Change { Added, Removed, Changed };

enum class DifferenceKind {
    TableAdded,
    TableRemoved,
    TableRenamed,
    ColumnAdded,
    ColumnRemoved,
    ColumnChanged,
    ColumnRenamed,
    ColumnPropertyChanged, // NOT NULL, IDENTITY, DEFAULT, CHECK, AS, description
    TablePropertyChanged,  // the table's description
    CheckAdded,            // a CHECK of the table, not of one column
    CheckRemoved,
    PrimaryKeyChanged,
    UniqueKeyAdded,
    UniqueKeyRemoved,
    ForeignKeyAdded,
    ForeignKeyRemoved,
};

// The column property a ColumnPropertyChanged is about.
enum class ColumnProperty { None, NotNull, Identity, Default, Check, Computed, Description };

struct SchemaDifference
{
    DifferenceKind kind;
    ColumnProperty property = ColumnProperty::None;
    // Indexes into the comparison's two catalogs; -1 where that side has none.
    int databaseTable = -1;
    int sheetTable = -1;
    // The column, unique key or foreign key on each side (index into the
    // table's columns or uniqueKeys, or the catalog's foreignKeys).
    int databaseItem = -1;
    int sheetItem = -1;
    QString name;          // what the difference is about, as the dialog shows it
    QString databaseValue; // as the database has it; empty where it has none
    QString sheetValue;
    // Applying the sheet's side to the database may lose rows or values.
    bool losesData = false;

    Change change() const;
    // A table the sheet has alone or the database has alone; its columns and
    // foreign keys go with it.
    bool isWholeTable() const;
};

// Pairs the user marked as one object renamed rather than one dropped and one
// added: tables by "schema.name" on each side, columns of a table (named by
// its sheet side) by name.
struct SchemaRenames
{
    struct Column
    {
        QString sheetTable; // "schema.name"
        QString databaseName;
        QString sheetName;
    };
    QVector<QPair<QString, QString>> tables; // database "schema.name", sheet "schema.name"
    QVector<Column> columns;
};

struct SchemaComparison
{
    Catalog database;
    Catalog sheet;
    SchemaRenames renames;
    // Grouped by table: tables of both sides in the database's order, then the
    // tables the sheet has alone in its order.
    QVector<SchemaDifference> differences;

    // The table a difference belongs to, as "schema.name" (the sheet's where it has it).
    QString tableOf(const SchemaDifference &difference) const;
    const CatalogTable *databaseTable(const SchemaDifference &difference) const;
    const CatalogTable *sheetTable(const SchemaDifference &difference) const;
};

SchemaComparison compareSchemas(const Catalog &database, const Catalog &sheet,
                                const SchemaRenames &renames = SchemaRenames());

// NOT NULL loses data only on a column that holds NULLs: each such difference
// asks `holdsNulls` about its column in the database, and one whose column
// holds none no longer counts as losing data.
void weighNotNull(
    SchemaComparison &comparison,
    const std::function<bool(const CatalogTable &, const CatalogColumn &)> &holdsNulls);

// "schema.name" of a table, as renames and tableOf name it.
QString qualifiedTableName(const CatalogTable &table);

// A column's declared type from the catalog: "varchar(50)", "int", "nvarchar(40)".
QString declaredType(const CatalogColumn &column);

// Whether values of type `from` may not fit in type `to`: any change other
// than a longer string or binary of the same or a wider kind, a wider integer
// or a decimal with room for every value.
bool narrows(const QString &from, const QString &to);

// An expression (DEFAULT, CHECK, AS) as it compares: SQL Server keeps a
// definition in its own form, "([n]>(0))" for "n > 0", so brackets,
// parentheses, blanks and letter case do not count.
QString comparableExpression(const QString &expression);

// Whether a column of that table refuses NULL: its own NOT NULL, or being part of the key.
bool refusesNull(const CatalogTable &table, const CatalogColumn &column);
