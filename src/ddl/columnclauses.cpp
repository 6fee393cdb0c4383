/*
 * Builds the pieces of T-SQL that hang on columns and tables: constraint clauses, alias types and
 * MS_Description calls. columnDeclaration and tableConstraintClauses return fragments to be placed
 * inside a CREATE TABLE, while the functions for alias types and descriptions return whole
 * statements closed with a semicolon. The state shared between calls is the ConstraintNames object
 * that the caller passes in. Each constraint takes its name from it, so one object has to serve a
 * whole script, and the order of the calls decides which constraint gets a number.
 */
#include "ddl/columnclauses.h"

#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/sqlnames.h"

namespace {
const QString DefaultSchema = QStringLiteral("dbo");

// The text starts with a space so that it can be appended straight to a column's declaration; the
// table-level callers cut that space off.
QString constraintClause(const QString &name, const QString &body)
{
    return QStringLiteral(" CONSTRAINT ") + quotedName(name) + QLatin1Char(' ') + body;
}

QString quotedColumns(const QStringList &columns)
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted.append(quotedName(column));
    return quoted.join(QLatin1Char(','));
}

// "dbo" for a table of the default schema.
QString schemaOf(const QString &entityName)
{
    const QString schema = tableNameOfEntity(entityName).schema;
    return schema.isEmpty() ? DefaultSchema : schema;
}

// An empty `column` describes the table itself.
QString describe(const QString &description, const QString &entityName, const QString &column)
{
    return descriptionStatement(QStringLiteral("sp_addextendedproperty"), description, entityName,
                                column);
}
} // namespace

QString descriptionStatement(const QString &procedure, const QString &description,
                             const QString &entityName, const QString &column)
{
    const TableName table = tableNameOfEntity(entityName);
    QString statement =
        QStringLiteral("EXEC sys.") + procedure + QStringLiteral(" @name=N'MS_Description', ");
    // The drop procedure has no @value parameter, so `description` is ignored for it.
    if (procedure != QLatin1String("sp_dropextendedproperty"))
        statement += QStringLiteral("@value=") + unicodeLiteral(description) + QStringLiteral(", ");
    // The schema is always written out, since the procedure finds the table by its level 0 and
    // level 1 names; a table named without a schema goes as "dbo".
    statement += QStringLiteral("@level0type=N'SCHEMA', @level0name=") +
                 unicodeLiteral(schemaOf(entityName)) +
                 QStringLiteral(", @level1type=N'TABLE', @level1name=") +
                 unicodeLiteral(table.table);
    if (!column.isEmpty())
        statement +=
            QStringLiteral(", @level2type=N'COLUMN', @level2name=") + unicodeLiteral(column);
    return statement + QLatin1Char(';');
}

void ConstraintNames::reserve(const QString &name)
{
    // Names are kept in lower case here, and release() and take() fold theirs the same way, or a
    // lookup would miss.
    m_taken.insert(name.toLower());
}

void ConstraintNames::release(const QString &name)
{
    // From here on take() may hand out this name again; releasing a name that is not held changes
    // nothing.
    m_taken.remove(name.toLower());
}

// Tries the base, then base_2, base_3 and so on until one is free, and records the result. With
// "CK_Emp" and "ck_emp_2" held, taking "CK_Emp" gives "CK_Emp_3".
QString ConstraintNames::take(const QString &base)
{
    QString name = base;
    for (int copy = 2; m_taken.contains(name.toLower()); ++copy)
        name = base + QLatin1Char('_') + QString::number(copy);
    m_taken.insert(name.toLower());
    return name;
}

QString parenthesisedExpression(const QString &expression)
{
    const QString text = expression.trimmed();
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        // The first "(" must close at the very end; quotes inside are skipped.
        int depth = 0;
        // Holds the character that ends the current literal or bracketed name, null outside of
        // one. A doubled apostrophe closes the literal and opens it again at once, so it needs no
        // case of its own.
        QChar quote;
        // The depth first returns to 0 at the partner of the opening parenthesis. For "(a)+(b)"
        // that is index 2 of 0 to 6, so the result is "((a)+(b))"; "(a+b)" closes at its last
        // character and stays as it is.
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('['))
                quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            else if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth == 0)
                return i == text.size() - 1 ? text : QLatin1Char('(') + text + QLatin1Char(')');
        }
    }
    // Reached by text without outer parentheses, and by text whose first one never closes outside
    // quotes.
    return QLatin1Char('(') + text + QLatin1Char(')');
}

QString columnDeclaration(const QGraphicsItem *attribute, const QString &definition,
                          const QString &table, bool key, ConstraintNames &names)
{
    // Returns before any name is taken, so a plain column leaves the numbering of later
    // constraints alone.
    if (!hasColumnProperties(attribute))
        return definition;
    return columnDeclaration(columnProperties(attribute), aliasTypeOf(attribute),
                             slotText(attribute, AttributeSlot::Name), definition, table, key,
                             names);
}

QString columnDeclaration(const ColumnProperties &properties, const AliasType &alias,
                          const QString &name, const QString &definition, const QString &table,
                          bool key, ConstraintNames &names)
{
    const QString nameInConstraint = table + QLatin1Char('_') + name;
    QString text;
    // A computed column gets its type from the expression, so `definition` goes unused and
    // identity and default are skipped. SQL Server accepts NOT NULL on it only together with
    // PERSISTED.
    if (properties.isComputed()) {
        text = quotedName(name) + QStringLiteral(" AS ") +
               parenthesisedExpression(properties.computed);
        if (properties.persisted) {
            text += QStringLiteral(" PERSISTED");
            if (properties.notNull && !key)
                text += QStringLiteral(" NOT NULL");
        }
    } else {
        // An alias type is named as a table is, each part quoted where needed.
        text = alias.name.isEmpty()
                   ? definition
                   : quotedName(name) + QLatin1Char(' ') + quotedTableName(alias.name);
        if (properties.identity)
            text += QStringLiteral(" IDENTITY(") + QString::number(properties.identitySeed) +
                    QLatin1Char(',') + QString::number(properties.identityStep) + QLatin1Char(')');
        if (properties.notNull && !key)
            text += QStringLiteral(" NOT NULL");
        // A column of a NOT NULL alias type takes NULL only where it says so.
        else if (!key && alias.notNull)
            text += QStringLiteral(" NULL");
        if (!properties.defaultValue.isEmpty())
            text += constraintClause(names.take(QStringLiteral("DF_") + nameInConstraint),
                                     QStringLiteral("DEFAULT ") +
                                         parenthesisedExpression(properties.defaultValue));
    }
    // These two clauses apply to computed and ordinary columns alike.
    if (properties.unique)
        text += constraintClause(names.take(QStringLiteral("UQ_") + nameInConstraint),
                                 QStringLiteral("UNIQUE"));
    if (!properties.check.isEmpty())
        text +=
            constraintClause(names.take(QStringLiteral("CK_") + nameInConstraint),
                             QStringLiteral("CHECK ") + parenthesisedExpression(properties.check));
    return text;
}

QString tableConstraintClauses(const QGraphicsItem *entity, const QString &table,
                               ConstraintNames &names)
{
    if (!hasTableProperties(entity))
        return QString();
    const TableProperties properties = tableProperties(entity);
    QString clauses;
    for (const QStringList &columns : properties.uniqueConstraints) {
        // Columns a and b of Emp give "UQ_Emp_a_b". A single-column constraint has the same base
        // as that column's own UNIQUE clause, so the shared `names` must tell the two apart.
        const QString name = names.take(QStringLiteral("UQ_") + table + QLatin1Char('_') +
                                        columns.join(QLatin1Char('_')));
        // mid(1) drops the leading space of the clause, as the comma already separates it.
        clauses +=
            QLatin1Char(',') + constraintClause(name, QStringLiteral("UNIQUE (") +
                                                          quotedColumns(columns) + QLatin1Char(')'))
                                   .mid(1);
    }
    for (const QString &check : properties.checks) {
        // All checks of a table share one base, so the second on Emp becomes "CK_Emp_2".
        const QString name = names.take(QStringLiteral("CK_") + table);
        clauses += QLatin1Char(',') +
                   constraintClause(name, QStringLiteral("CHECK ") + parenthesisedExpression(check))
                       .mid(1);
    }
    return clauses;
}

QStringList aliasTypeStatements(const QList<const QGraphicsItem *> &entities)
{
    QStringList statements;
    QSet<QString> seen;
    for (const QGraphicsItem *entity : entities) {
        for (const QGraphicsItem *attribute : attributesOf(entity)) {
            const AliasType alias = aliasTypeOf(attribute);
            // An empty name means the attribute uses no alias type. Names are compared without
            // case, and where several attributes share a type, the first one's base and
            // nullability define it.
            if (alias.name.isEmpty() || seen.contains(alias.name.toLower()))
                continue;
            seen.insert(alias.name.toLower());
            statements.append(aliasTypeStatement(alias));
        }
    }
    return statements;
}

QString aliasTypeStatement(const AliasType &alias)
{
    // The same bracketed, schema-qualified name goes into the TYPE_ID test and into CREATE TYPE,
    // so both speak of the same type. A type that exists already is kept even if its base differs.
    const TableName name = tableNameOfEntity(alias.name);
    const QString qualified = bracketedName(name.schema.isEmpty() ? DefaultSchema : name.schema) +
                              QLatin1Char('.') + bracketedName(name.table);
    return QStringLiteral("IF TYPE_ID(") + unicodeLiteral(qualified) +
           QStringLiteral(") IS NULL CREATE TYPE ") + qualified + QStringLiteral(" FROM ") +
           alias.base + (alias.notNull ? QStringLiteral(" NOT NULL;") : QStringLiteral(" NULL;"));
}

// The table's statement comes before those of its columns. sp_addextendedproperty fails where the
// property exists already, so these suit tables that have no descriptions yet.
QStringList descriptionStatements(const QGraphicsItem *entity)
{
    QStringList statements;
    const QString name = entityName(entity);
    const QString tableDescription = slotText(entity, EntitySlot::Description);
    if (!tableDescription.isEmpty())
        statements.append(describe(tableDescription, name, QString()));
    for (const QGraphicsItem *attribute : attributesOf(entity)) {
        const QString description = slotText(attribute, AttributeSlot::Description);
        if (!description.isEmpty())
            statements.append(
                describe(description, name, slotText(attribute, AttributeSlot::Name)));
    }
    return statements;
}
