#pragma once

#include "dialogs/columnproperties.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QGraphicsItem;

// Constraint names are unique within a database: a name taken already gets
// "_2", "_3", ... Names differing only in letter case are the same name.
class ConstraintNames
{
public:
    QString take(const QString &base);
    // A name the database holds already, or one a script drops.
    void reserve(const QString &name);
    void release(const QString &name);

private:
    QSet<QString> m_taken;
};

// The expression in parentheses, unless one pair already holds all of it, as
// SQL Server's scripting writes a definition it read from the catalog.
QString parenthesisedExpression(const QString &expression);

// The column as CREATE TABLE declares it: `definition` ("[name] type") with
// the clauses of its properties in SQL Server's forms (IDENTITY(s,i), NOT NULL,
// CONSTRAINT DF_... DEFAULT (...), CONSTRAINT UQ_... UNIQUE, CONSTRAINT CK_...
// CHECK (...)); a computed column is "name AS (...) [PERSISTED]". A key column
// leaves NOT NULL to its key. A column without properties is `definition`.
QString columnDeclaration(const QGraphicsItem *attribute, const QString &definition,
                          const QString &table, bool key, ConstraintNames &names);
// The same for a column of that name with these properties and alias type.
QString columnDeclaration(const ColumnProperties &properties, const AliasType &alias,
                          const QString &name, const QString &definition, const QString &table,
                          bool key, ConstraintNames &names);

// ",CONSTRAINT UQ_... UNIQUE (a,b),CONSTRAINT CK_... CHECK (...)" of the
// entity's table constraints, or "".
QString tableConstraintClauses(const QGraphicsItem *entity, const QString &table,
                               ConstraintNames &names);

// CREATE TYPE for every alias type that the attributes use, unless the
// database has it, in the order of their first use.
QStringList aliasTypeStatements(const QList<const QGraphicsItem *> &entities);
// The CREATE TYPE of one alias type, unless the database has it.
QString aliasTypeStatement(const AliasType &alias);

// `procedure` (sp_addextendedproperty, sp_updateextendedproperty or
// sp_dropextendedproperty) of MS_Description for the table, or with `column`
// for that column of it.
QString descriptionStatement(const QString &procedure, const QString &description,
                             const QString &entityName, const QString &column = QString());

// sp_addextendedproperty of MS_Description for the table and each described column.
QStringList descriptionStatements(const QGraphicsItem *entity);
