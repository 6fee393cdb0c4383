#include "ddl/foreignkeys.h"

#include "model/itemdata.h"

namespace {
QString foreignKeyConstraint(const QGraphicsItem *relationship, const QString &columns)
{
    const QString first = slotText(relationship, RelationshipSlot::FirstName);
    return QStringLiteral(" CONSTRAINT FK_") +
           slotText(relationship, RelationshipSlot::SecondName) + QLatin1Char('_') + first +
           QStringLiteral(" FOREIGN KEY (") + columns + QStringLiteral(") REFERENCES ") + first +
           QLatin1Char('(') + slotText(relationship, RelationshipSlot::FirstKeyNames) +
           QStringLiteral("),");
}
} // namespace

QString oneToOneClause(const QGraphicsItem *relationship)
{
    return foreignKeyConstraint(relationship,
                                slotText(relationship, RelationshipSlot::SecondKeyNames));
}

QString oneToManyClause(const QGraphicsItem *relationship, const KeyColumns &firstKeys)
{
    if (firstKeys.names.size() <= 1) {
        return slotText(relationship, RelationshipSlot::FirstFkColumnDef) +
               foreignKeyConstraint(relationship,
                                    slotText(relationship, RelationshipSlot::FirstKeyNames) +
                                        QStringLiteral("_FK"));
    }
    // Every key column of the first entity needs its own referencing column.
    QStringList columns;
    for (const QString &name : firstKeys.names)
        columns.append(name + QStringLiteral("_FK"));
    return firstKeys.foreignKeyDefinitions.join(QLatin1Char(',')) +
           foreignKeyConstraint(relationship, columns.join(QLatin1Char(',')));
}

QString importedOneToManyClause(const QGraphicsItem *relationship)
{
    return foreignKeyConstraint(relationship,
                                slotText(relationship, RelationshipSlot::ImportedFkColumn));
}
