#pragma once

#include <QString>

// The catalog statements of "Выгрузить структуру из БД", each run once for the
// whole database. They take no values from outside, so nothing is bound.
namespace CatalogStatement {

// Every column of every user table but the diagram table, with its declared
// type and the system type under it (the same for system types, the base of
// an alias type, none for CLR types), grouped by schema and table.
// With each column: its id, whether it takes NULL, is an identity or computed
// column, and for a user type whether it is one, its schema and whether it
// takes NULL itself.
inline const QString TablesAndColumns = QStringLiteral(
    "select o.object_id, s.name, o.name, c.name, t.name, b.name, c.max_length, c.precision, "
    "c.scale, c.column_id, c.is_nullable, c.is_identity, c.is_computed, t.is_user_defined, "
    "ts.name, t.is_nullable from sys.objects o "
    "inner join sys.schemas s on s.schema_id = o.schema_id "
    "inner join sys.columns c on c.object_id = o.object_id "
    "inner join sys.types t on t.user_type_id = c.user_type_id "
    "inner join sys.schemas ts on ts.schema_id = t.schema_id "
    "left join sys.types b on b.user_type_id = c.system_type_id "
    "where o.type = 'U' AND o.name NOT LIKE '%sysdiagrams%' "
    "order by s.name, o.name, c.name");

// The seed and increment of every identity column (sql_variant in the
// catalog, read as text).
inline const QString IdentityColumns =
    QStringLiteral("select i.object_id, i.column_id, convert(nvarchar(40), i.seed_value), "
                   "convert(nvarchar(40), i.increment_value) from sys.identity_columns i");

// The definition of every computed column and whether it is stored.
inline const QString ComputedColumns = QStringLiteral(
    "select m.object_id, m.column_id, m.definition, m.is_persisted from sys.computed_columns m");

// DEFAULT constraints, each of one column, with its name.
inline const QString DefaultConstraints =
    QStringLiteral("select d.parent_object_id, d.parent_column_id, d.definition, d.name "
                   "from sys.default_constraints d");

// CHECK constraints: of one column where its column id is given, else of the
// table; with its name.
inline const QString CheckConstraints =
    QStringLiteral("select k.parent_object_id, k.parent_column_id, k.definition, k.name "
                   "from sys.check_constraints k order by k.parent_object_id, k.name");

// The descriptions of tables (column id 0) and columns.
inline const QString Descriptions = QStringLiteral(
    "select p.major_id, p.minor_id, convert(nvarchar(4000), p.value) "
    "from sys.extended_properties p where p.class = 1 and p.name = N'MS_Description'");

// The key columns of every primary key, unique constraint and unique index of
// a user table, in key order, with its name and whether it is a constraint.
inline const QString UniqueKeyColumns = QStringLiteral(
    "select i.object_id, i.index_id, i.is_primary_key, c.name, i.name, i.is_unique_constraint "
    "from sys.indexes i "
    "inner join sys.objects o on o.object_id = i.object_id "
    "inner join sys.index_columns k on k.object_id = i.object_id and k.index_id = i.index_id "
    "inner join sys.columns c on c.object_id = k.object_id and c.column_id = k.column_id "
    "where o.type = 'U' and i.is_unique = 1 and k.is_included_column = 0 "
    "order by i.object_id, i.index_id, k.key_ordinal");

// Every foreign key with its two tables and its column pairs in key order.
inline const QString ForeignKeyColumns = QStringLiteral(
    "select f.object_id, f.name, f.parent_object_id, f.referenced_object_id, p.name, r.name "
    "from sys.foreign_keys f "
    "inner join sys.foreign_key_columns k on k.constraint_object_id = f.object_id "
    "inner join sys.columns p on p.object_id = k.parent_object_id "
    "and p.column_id = k.parent_column_id "
    "inner join sys.columns r on r.object_id = k.referenced_object_id "
    "and r.column_id = k.referenced_column_id "
    "order by f.object_id, k.constraint_column_id");

} // namespace CatalogStatement
