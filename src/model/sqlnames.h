#pragma once

#include <QString>

// Names as a T-SQL script must write them. A regular identifier that is no
// reserved keyword goes as it is; any other name goes between brackets, with
// "]" doubled, so that whatever a user or a database called a table or column,
// the server reads back exactly that name.

// A letter or "_" first, then letters, digits, "_", "@", "#" or "$"; not a
// reserved keyword. A leading "@" or "#" makes a variable or a temporary table,
// so such names are not taken as regular here.
bool isRegularIdentifier(const QString &name);
// SQL Server's reserved keywords, in any letter case.
bool isReservedKeyword(const QString &name);

QString bracketedName(const QString &name);
// The name as is where it is regular, else bracketed.
QString quotedName(const QString &name);

// An entity name with exactly one dot, neither first nor last, names table T
// in schema S: "S.T". Any other name is a table of the default schema.
struct TableName
{
    QString schema; // empty: the default schema
    QString table;
};
TableName tableNameOfEntity(const QString &entityName);
// The table as a script names it, each part quoted on its own: "S.T",
// "[Sales Data].Product"; a name without schema as quotedName gives it.
QString quotedTableName(const QString &entityName);
// The same with every part bracketed, regular or not: "[S].[T]", "[T]".
QString bracketedTableName(const QString &entityName);

// A string literal of Unicode text: N'...' with "'" doubled.
QString unicodeLiteral(const QString &text);

// Creates the schema unless the database has it, in the form SQL Server's own
// scripting tools write, which runs in a batch with other statements.
QString createSchemaStatement(const QString &schema);
// The schema a statement of createSchemaStatement creates; empty for any
// other statement.
QString schemaCreatedBy(const QString &statement);
