#include "schema/schemawriter.h"

#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "schema/chenrecords.h"
#include "schema/propertyrecords.h"
#include "schema/schemaencoding.h"
#include "schema/schemaformat.h"

#include <QSaveFile>

namespace {

// The slots' texts joined by the separator; an unset slot gives "".
QString joinedSlots(const QGraphicsItem *item, std::initializer_list<int> slotKeys,
                    const QString &separator)
{
    QStringList fields;
    for (int slot : slotKeys)
        fields << slotText(item, slot);
    return fields.join(separator);
}

QString attributeRecord(const QGraphicsItem *attribute)
{
    return SchemaTag::AttributeOpen +
           joinedSlots(attribute,
                       {AttributeSlot::Name, AttributeSlot::KeyMarker, AttributeSlot::Type,
                        AttributeSlot::Length},
                       SchemaSeparator::AttributeField) +
           SchemaTag::AttributeClose + SchemaSeparator::LineEnd + columnPropertiesRecord(attribute);
}

} // namespace

QString entityRecords(const QGraphicsItem *entity)
{
    QString records = SchemaTag::EntityOpen + entityName(entity) + SchemaTag::EntityClose +
                      SchemaSeparator::LineEnd + tablePropertiesRecord(entity);
    for (const QGraphicsItem *attribute : attributesOf(entity))
        records += attributeRecord(attribute);
    return records + chenEntityLines(entity);
}

QString relationshipRecord(const QString &first, const QString &second,
                           const QGraphicsItem *relationship)
{
    return QStringList{first, second}.join(SchemaSeparator::RelationshipField) +
           SchemaSeparator::RelationshipField +
           joinedSlots(relationship, {RelationshipSlot::Degree, RelationshipSlot::Description},
                       SchemaSeparator::RelationshipField) +
           SchemaSeparator::RelationshipEnd;
}

QString relationshipSection(const QString &records)
{
    return SchemaTag::RelationshipsOpen + records + SchemaTag::RelationshipsClose;
}

QString schemaText(const QGraphicsScene &scene)
{
    QString entities;
    QString relationships;
    QList<const QGraphicsItem *> relationshipItems;
    for (const QGraphicsItem *item : diagramItems(&scene)) {
        if (isEntity(item)) {
            entities += entityRecords(item);
        } else if (isRelationship(item)) {
            relationships += relationshipRecord(slotText(item, RelationshipSlot::FirstName),
                                                slotText(item, RelationshipSlot::SecondName), item);
            relationshipItems.append(item);
        }
    }
    return entities + chenRelationshipLines(relationshipItems) + relationshipSection(relationships);
}

QByteArray schemaBytes(const QGraphicsScene &scene)
{
    return encodeSchemaText(schemaText(scene));
}

bool writeSchemaFile(const QGraphicsScene &scene, const QString &fileName)
{
    return writeFileAtomically(fileName, schemaBytes(scene));
}

bool writeFileAtomically(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile::commit() does not notice a flush that wrote only part of the
    // buffer (a full disk), so the flush is checked here.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
