#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a column and a table hold beyond name, type and key, as the attribute
// and entity forms answer it and the diagram keeps it. Every member left at
// its default means "not used", so a diagram that uses none of them keeps
// nothing more than before.

struct ColumnProperties
{
    bool notNull = false;
    bool identity = false;
    qint64 identitySeed = 1;
    qint64 identityStep = 1;
    QString defaultValue; // the DEFAULT expression as written, "(getdate())"
    bool unique = false;
    QString check;    // the CHECK expression
    QString computed; // the AS expression; a computed column has no type of its own
    bool persisted = false;
    QString description;

    bool isComputed() const { return !computed.isEmpty(); }
    bool operator==(const ColumnProperties &other) const;
    bool operator!=(const ColumnProperties &other) const { return !(*this == other); }
};

// A type of the database made FROM a system type ("Name" FROM nvarchar(50)).
struct AliasType
{
    QString name; // "Name", or "Sales.Phone" outside the default schema
    QString base; // "nvarchar(50)"
    bool notNull = false;
    bool operator==(const AliasType &other) const
    {
        return name == other.name && base == other.base && notNull == other.notNull;
    }
};

struct TableProperties
{
    QString description;
    QList<QStringList> uniqueConstraints; // each of several columns
    QStringList checks;                   // table CHECK expressions
    bool heap = false;                    // read from a database without a primary key
    bool operator==(const TableProperties &other) const
    {
        return description == other.description && uniqueConstraints == other.uniqueConstraints &&
               checks == other.checks && heap == other.heap;
    }
    bool operator!=(const TableProperties &other) const { return !(*this == other); }
};

inline bool ColumnProperties::operator==(const ColumnProperties &other) const
{
    return notNull == other.notNull && identity == other.identity &&
           (!identity ||
            (identitySeed == other.identitySeed && identityStep == other.identityStep)) &&
           defaultValue == other.defaultValue && unique == other.unique && check == other.check &&
           computed == other.computed && persisted == other.persisted &&
           description == other.description;
}
