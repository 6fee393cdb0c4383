#pragma once

#include <QString>

// The catalog statements of "Выгрузить структуру из БД", in the order the
// import sends them, with the placeholders each one binds.
namespace CatalogStatement {

// Every column of every user table but the diagram table, by table and column.
inline const QString TablesAndColumns =
    QStringLiteral("select o.name, c.name, t.name, c.max_length from sys.objects o "
                   "inner join sys.columns c on c.object_id = o.object_id "
                   "inner join sys.types t on c.system_type_id = t.system_type_id "
                   "where t.user_type_id = t.system_type_id and o.type = 'U' "
                   "AND o.name NOT LIKE '%sysdiagrams%' order by 1, 2");
inline const QString UserTables =
    QStringLiteral("select name from sys.objects WHERE type_desc='USER_TABLE'");
// :id2 is the table name.
inline const QString PrimaryKeyColumnsByName =
    QStringLiteral("select COLUMN_NAME from INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE "
                   "where TABLE_NAME = :id2 AND CONSTRAINT_NAME LIKE 'PK%'");
inline const QString ForeignKeyNames = QStringLiteral(
    "select o.name from sys.objects o inner join sys.foreign_keys f on f.object_id = o.object_id");
inline const QString ForeignKeyColumns =
    QStringLiteral("select c.name, f.referenced_object_id, f.parent_object_id from sys.columns c "
                   "inner join sys.foreign_key_columns f on c.column_id=f.parent_column_id "
                   "and c.object_id = f.parent_object_id");
inline const QString TableNameById =
    QStringLiteral("select name from sys.objects WHERE object_id=:id");
inline const QString PrimaryKeyColumnsById = QStringLiteral(
    "select COLUMN_NAME from INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE where TABLE_NAME = "
    "(select name from sys.objects o where o.object_id = :id2 AND CONSTRAINT_NAME LIKE 'PK%')");
inline const QString UserTableNameById =
    QStringLiteral("select name from sys.objects WHERE type_desc='USER_TABLE' and object_id=:id3");

} // namespace CatalogStatement
