#include "db/sheetcatalog.h"

#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sqlnames.h"

#include <QHash>
#include <QSet>

namespace {
const QString DefaultSchema = QStringLiteral("dbo");
const QString OneToOne = QStringLiteral("1:1");
const QString OneToMany = QStringLiteral("1:N");
const QString ForeignKeySuffix = QStringLiteral("_FK");

// The type part of a definition "name type".
QString definedType(const QString &definition, const QString &name)
{
    return definition.mid(name.size() + 1);
}

struct SheetTable
{
    CatalogTable table;
    QStringList keyForeignKeyTypes; // per key column, the type its "_FK" column takes
    QSet<QString> takenNames;       // folded
};

SheetTable tableOf(const QGraphicsItem *entity)
{
    SheetTable sheet;
    const TableName name = tableNameOfEntity(entityName(entity));
    sheet.table.id = slotInt(entity, EntitySlot::Number);
    sheet.table.schema = name.schema.isEmpty() ? DefaultSchema : name.schema;
    sheet.table.name = name.table;
    const TableProperties properties = tableProperties(entity);
    sheet.table.description = properties.description;
    sheet.table.checks = properties.checks;
    for (const QStringList &unique : properties.uniqueConstraints)
        sheet.table.uniqueKeys.append(unique);
    for (const QGraphicsItem *attribute : attributesOf(entity)) {
        const QString column = slotText(attribute, AttributeSlot::Name);
        const QString type = definedType(slotText(attribute, AttributeSlot::ColumnDef), column);
        CatalogColumn catalogColumn{column, type, QString()};
        catalogColumn.properties = columnProperties(attribute);
        catalogColumn.alias = aliasTypeOf(attribute);
        sheet.table.columns.append(catalogColumn);
        sheet.takenNames.insert(column.toLower());
        if (columnProperties(attribute).unique)
            sheet.table.uniqueKeys.append(QStringList{column});
        // Only "nokey" leaves the key, as in the script.
        if (slotText(attribute, AttributeSlot::KeyMarker) == KeyMarker::NoKey)
            continue;
        sheet.table.primaryKey.append(column);
        sheet.keyForeignKeyTypes.append(definedType(slotText(attribute, AttributeSlot::FkColumnDef),
                                                    column + ForeignKeySuffix));
    }
    return sheet;
}

QString uniqueName(const QString &base, QSet<QString> &taken)
{
    QString name = base;
    for (int copy = 2; taken.contains(name.toLower()); ++copy)
        name = base + QLatin1Char('_') + QString::number(copy);
    taken.insert(name.toLower());
    return name;
}

// The "_FK" columns the script adds to the secondary table for the main key.
QStringList addedColumns(const SheetTable &main, SheetTable &secondary)
{
    QStringList columns;
    for (int i = 0; i < main.table.primaryKey.size(); ++i) {
        const QString name =
            uniqueName(main.table.primaryKey.at(i) + ForeignKeySuffix, secondary.takenNames);
        secondary.table.columns.append(CatalogColumn{name, main.keyForeignKeyTypes.at(i)});
        columns.append(name);
    }
    return columns;
}

bool sameNames(const QStringList &a, const QStringList &b)
{
    QSet<QString> left, right;
    for (const QString &name : a)
        left.insert(name.toLower());
    for (const QString &name : b)
        right.insert(name.toLower());
    return left == right;
}

bool hasUniqueKey(const CatalogTable &table, const QStringList &columns)
{
    for (const QStringList &key : table.uniqueKeys) {
        if (sameNames(key, columns))
            return true;
    }
    return false;
}
} // namespace

Catalog sheetCatalog(const QGraphicsScene *scene, QVector<QGraphicsItem *> *relationships)
{
    QVector<SheetTable> tables;
    const QList<QGraphicsItem *> entities = itemsOfKind(scene, Kind::Entity);
    tables.reserve(entities.size());
    QHash<int, int> tableOfNumber;
    for (const QGraphicsItem *entity : entities) {
        tables.append(tableOf(entity));
        tableOfNumber.insert(tables.constLast().table.id, tables.size() - 1);
    }
    Catalog catalog;
    QSet<QString> foreignKeyNames;
    for (QGraphicsItem *relationship : itemsOfKind(scene, Kind::Relationship)) {
        const QString degree = slotText(relationship, RelationshipSlot::Degree);
        const int mainAt =
            tableOfNumber.value(slotInt(relationship, RelationshipSlot::FirstEntity), -1);
        const int secondaryAt =
            tableOfNumber.value(slotInt(relationship, RelationshipSlot::SecondEntity), -1);
        if ((degree != OneToOne && degree != OneToMany) || mainAt < 0 || secondaryAt < 0)
            continue;
        const SheetTable &main = tables.at(mainAt);
        SheetTable &secondary = tables[secondaryAt];
        if (main.table.primaryKey.isEmpty())
            continue;
        CatalogForeignKey foreignKey;
        foreignKey.parentId = secondary.table.id;
        foreignKey.referencedId = main.table.id;
        foreignKey.referencedColumns = main.table.primaryKey;
        const QString imported = slotText(relationship, RelationshipSlot::ImportedFkColumn);
        if (!imported.isEmpty())
            foreignKey.columns = imported.split(QLatin1Char(','));
        else if (degree == OneToOne)
            foreignKey.columns = secondary.table.primaryKey;
        else
            foreignKey.columns = addedColumns(main, secondary);
        if (foreignKey.columns.size() != foreignKey.referencedColumns.size())
            continue;
        foreignKey.name = uniqueName(QStringLiteral("FK_") + secondary.table.name +
                                         QLatin1Char('_') + main.table.name,
                                     foreignKeyNames);
        if (degree == OneToOne && !sameNames(foreignKey.columns, secondary.table.primaryKey) &&
            !hasUniqueKey(secondary.table, foreignKey.columns))
            secondary.table.uniqueKeys.append(foreignKey.columns);
        catalog.foreignKeys.append(foreignKey);
        if (relationships)
            relationships->append(relationship);
    }
    catalog.tables.reserve(tables.size());
    for (const SheetTable &table : qAsConst(tables))
        catalog.tables.append(table.table);
    return catalog;
}
