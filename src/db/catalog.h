#pragma once

#include "dialogs/columnproperties.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The structure of a database as its catalog tells it, apart from any drawing.
// Tables and foreign keys are told apart by their object ids, never by names.

struct CatalogColumn
{
    QString name;
    // The type as the column would be declared again: "varchar" and "char" bare
    // with their length apart, every other type with its parameters inside,
    // "nvarchar(40)", "decimal(8,2)", "varbinary(max)".
    QString type;
    // Characters of a "char" or "varchar", "-1" for (max); for other types the
    // catalog's size in bytes, which no diagram keeps.
    QString length;
    int columnId = 0;
    ColumnProperties properties; // NOT NULL, IDENTITY, DEFAULT, UNIQUE, CHECK, AS, description
    AliasType alias;             // the column's alias type; `type` is then its name
    // The names of its DEFAULT and CHECK constraints, which a script altering
    // the column drops them by.
    QString defaultName;
    QString checkName;
};

struct CatalogTable
{
    int id = 0;
    QString schema;
    QString name;
    QVector<CatalogColumn> columns;  // in name order
    QStringList primaryKey;          // column names in key order
    QVector<QStringList> uniqueKeys; // unique constraints and indexes, each in key order
    QString description;             // MS_Description
    QStringList checks;              // CHECK constraints of the table, not of one column
    QStringList checkNames;          // their names, index for index
    // The names of the primary key and of each unique key, which a script
    // altering the table has to drop them by; a unique index (not a
    // constraint) is dropped with DROP INDEX.
    QString primaryKeyName;
    QStringList uniqueKeyNames;
    QVector<bool> uniqueKeyIsIndex;
};

struct CatalogForeignKey
{
    QString name;
    int parentId = 0;     // the referencing table
    int referencedId = 0; // the referenced table
    QStringList columns;  // referencing columns in key order
    QStringList referencedColumns;
};

struct Catalog
{
    QVector<CatalogTable> tables; // in schema and name order
    QVector<CatalogForeignKey> foreignKeys;
    // Every statement of the reading was answered; a catalog read in part
    // tells nothing of what the database lacks.
    bool complete = true;
};
