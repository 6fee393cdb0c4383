/*
 * Turns what a relationship or a weak entity has beyond a plain one into lines of the schema text,
 * and applies such lines again on reading. Writing joins the fields of a record between its tags;
 * reading takes them apart in fieldsOf and goes by the tags and the field count. Relationship
 * lines name their diamond by its place in a list, so writer and reader have to count
 * relationships in the same order, and the diamonds have to exist before their lines are read.
 */
#include "schema/chenrecords.h"

#include "model/atribut.h"
#include "model/chen.h"
#include "model/itemdata.h"
#include "model/sheetbuilder.h"
#include "model/svyaz.h"
#include "schema/propertyrecords.h"
#include "schema/schemaformat.h"

namespace {
// The ">" belongs to the tag: without it this one would also match the start of "<chensvyaz>" and
// "<chenatribut>".
const QString EntityOpen = QStringLiteral("<chen>");
const QString EntityClose = QStringLiteral("</chen>");
const QString WeakMark = QStringLiteral("weak");
const QString RelationshipOpen = QStringLiteral("<chensvyaz>");
const QString RelationshipClose = QStringLiteral("</chensvyaz>");
const QString AttributeOpen = QStringLiteral("<chenatribut>");
const QString AttributeClose = QStringLiteral("</chenatribut>");

QString record(const QString &open, const QStringList &fields, const QString &close)
{
    return open + fields.join(SchemaSeparator::AttributeField) + close;
}

// The fields between the tags, or nothing when the line is not that record.
QStringList fieldsOf(const QString &line, const QString &open, const QString &close)
{
    if (!line.startsWith(open) || !line.endsWith(close) || line.size() < open.size() + close.size())
        return {};
    // An empty body splits into one empty field, so "<chen></chen>" does not count as a weak mark.
    return line.mid(open.size(), line.size() - open.size() - close.size())
        .split(SchemaSeparator::AttributeField);
}

bool hasRelationshipExtras(const QGraphicsItem *relationship)
{
    return isTotalParticipation(relationship, true) || isTotalParticipation(relationship, false) ||
           !slotText(relationship, RelationshipSlot::MainKeyColumns).isEmpty() ||
           !slotText(relationship, RelationshipSlot::SecondaryKeyColumns).isEmpty();
}

QString relationshipLines(const QGraphicsItem *relationship, int index)
{
    QString lines;
    const QString number = QString::number(index);
    // The index is repeated in each line, so a relationship with attributes but no extras can go
    // without this record.
    if (hasRelationshipExtras(relationship))
        lines += record(RelationshipOpen,
                        {number, slotText(relationship, RelationshipSlot::MainParticipation),
                         slotText(relationship, RelationshipSlot::SecondaryParticipation),
                         slotText(relationship, RelationshipSlot::MainKeyColumns),
                         slotText(relationship, RelationshipSlot::SecondaryKeyColumns)},
                        RelationshipClose) +
                 SchemaSeparator::LineEnd;
    for (const QGraphicsItem *attribute : attributesOf(relationship)) {
        lines += record(AttributeOpen,
                        {number, slotText(attribute, AttributeSlot::Name),
                         slotText(attribute, AttributeSlot::KeyMarker),
                         slotText(attribute, AttributeSlot::Type),
                         slotText(attribute, AttributeSlot::Length)},
                        AttributeClose) +
                 SchemaSeparator::LineEnd;
        // The column's properties follow it as they follow an entity's attribute.
        lines += columnPropertiesRecord(attribute);
    }
    return lines;
}

svyaz *relationshipAt(const QList<QPointer<svyaz>> &relationships, const QString &index)
{
    bool ok = false;
    const int at = index.toInt(&ok);
    // Null for text that is no number, for an index outside the list, and for a diamond refused or
    // deleted since, whose QPointer is empty.
    return ok && at >= 0 && at < relationships.size() ? relationships.at(at).data() : nullptr;
}
} // namespace

QString chenEntityLines(const QGraphicsItem *entity)
{
    if (!isWeakEntity(entity))
        return {};
    return EntityOpen + WeakMark + EntityClose + SchemaSeparator::LineEnd;
}

QString chenRelationshipLines(const QList<const QGraphicsItem *> &relationships)
{
    QString lines;
    // Relationships that write nothing are counted too: if the third alone has extras, its lines
    // carry index 2.
    for (int index = 0; index < relationships.size(); ++index)
        lines += relationshipLines(relationships.at(index), index);
    return lines;
}

bool isChenRecord(const QString &line)
{
    return line.startsWith(EntityOpen) || isChenRelationshipRecord(line);
}

bool isChenRelationshipRecord(const QString &line)
{
    // Goes by the opening tag alone; a line with a wrong field count still counts as a record here
    // and is then passed over by readChenRecord.
    return line.startsWith(RelationshipOpen) || line.startsWith(AttributeOpen);
}

QGraphicsItem *readChenRecord(SheetBuilder &builder, const QString &line, QGraphicsItem *lastEntity,
                              const QList<QPointer<svyaz>> &relationships)
{
    if (fieldsOf(line, EntityOpen, EntityClose) == QStringList{WeakMark}) {
        if (isEntity(lastEntity))
            setWeakEntity(lastEntity, true);
        return nullptr;
    }
    const QStringList extras = fieldsOf(line, RelationshipOpen, RelationshipClose);
    if (extras.size() == 5) {
        if (svyaz *relationship = relationshipAt(relationships, extras.at(0))) {
            setParticipation(relationship, extras.at(1), extras.at(2));
            setSlot(relationship, RelationshipSlot::MainKeyColumns, extras.at(3));
            setSlot(relationship, RelationshipSlot::SecondaryKeyColumns, extras.at(4));
            // Comes after the setters, as the marks at the ends are worked out from the
            // participation just stored.
            relationship->refreshChenLook();
        }
        return nullptr;
    }
    const QStringList attribute = fieldsOf(line, AttributeOpen, AttributeClose);
    if (attribute.size() != 5)
        return nullptr;
    svyaz *relationship = relationshipAt(relationships, attribute.at(0));
    // An attribute record for a diamond of another degree makes no item, and the null result tells
    // the caller that no attribute is there to take column properties.
    if (!isManyToMany(relationship))
        return nullptr;
    return builder.createAttribute(relationship, attribute.at(1), attribute.at(2), attribute.at(3),
                                   attribute.at(4));
}
