/*
 * Carries chosen entities and the relationships between them as one text, and can rename the
 * entities in that text. fragmentText gathers schema records and layout lines in a single walk
 * over the sheet; fragmentFromText cuts such a text apart at the layout header.
 * DiagramFragment::renamed rewrites both halves with the same names, entities by their order and
 * relationships by a table from old to new names, so that schema and layout go on agreeing.
 */
#include "schema/fragment.h"

#include "model/diagramindex.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "schema/chenrecords.h"
#include "schema/layoutfile.h"
#include "schema/schemaformat.h"
#include "schema/schemawriter.h"

#include <QGraphicsScene>
#include <QHash>
#include <QSet>

namespace {
// Where the layout's lines begin.
QString layoutStart()
{
    return QLatin1Char('\n') + QString::fromLatin1(layoutHeader()) + QLatin1Char('\n');
}

// "<suzhnost>name</suzhnost>" as the writer gives it.
bool entityRecordName(const QString &line, QString *name)
{
    if (!line.startsWith(SchemaTag::EntityOpen) || !line.endsWith(SchemaTag::EntityClose) ||
        line.size() < SchemaTag::EntityOpen.size() + SchemaTag::EntityClose.size())
        return false;
    *name = line.mid(SchemaTag::EntityOpen.size()).chopped(SchemaTag::EntityClose.size());
    return true;
}

// In "first-second-degree-description;" records the first two fields are names.
QString renamedRelationships(const QString &line, const QHash<QString, QString> &references)
{
    if (!line.startsWith(SchemaTag::RelationshipsOpen) ||
        !line.endsWith(SchemaTag::RelationshipsClose))
        return line;
    QStringList records = line.mid(SchemaTag::RelationshipsOpen.size())
                              .chopped(SchemaTag::RelationshipsClose.size())
                              .split(SchemaSeparator::RelationshipEnd);
    for (QString &record : records) {
        QStringList fields = record.split(SchemaSeparator::RelationshipField);
        // The ";" after the last record leaves an empty piece at the end, which has one field; it
        // is kept, so that joining puts the ";" back.
        if (fields.size() < 4)
            continue;
        // Each name is looked up once in the table of old names, so a swap works: with A to B and
        // B to A, "A-B" becomes "B-A".
        fields[0] = references.value(fields.at(0), fields.at(0));
        fields[1] = references.value(fields.at(1), fields.at(1));
        record = fields.join(SchemaSeparator::RelationshipField);
    }
    return relationshipSection(records.join(SchemaSeparator::RelationshipEnd));
}
} // namespace

QStringList DiagramFragment::entityNames() const
{
    QStringList names;
    QString name;
    for (const QString &line : schema.split(SchemaSeparator::LineEnd)) {
        if (entityRecordName(line, &name))
            names.append(name);
    }
    return names;
}

// Where the fragment holds two entities of one name, a relationship names the
// later one, as the schema reader resolves names.
DiagramFragment DiagramFragment::renamed(const QStringList &names) const
{
    const QStringList old = entityNames();
    QHash<QString, QString> references;
    // A repeated name overwrites its earlier entry: A, A renamed to B, C leaves A leading to C.
    for (int i = 0; i < old.size() && i < names.size(); ++i)
        references.insert(old.at(i), names.at(i));
    QStringList lines = schema.split(SchemaSeparator::LineEnd);
    int entity = 0;
    QString name;
    for (QString &line : lines) {
        if (entityRecordName(line, &name) && entity < names.size())
            line = SchemaTag::EntityOpen + names.at(entity++) + SchemaTag::EntityClose;
        else
            line = renamedRelationships(line, references);
    }
    return DiagramFragment{lines.join(SchemaSeparator::LineEnd),
                           renamedLayout(layout, names, references)};
}

QString fragmentText(const QGraphicsScene *scene, const QList<QGraphicsItem *> &entities)
{
    const QSet<const QGraphicsItem *> chosen(entities.cbegin(), entities.cend());
    QSet<int> numbers;
    for (const QGraphicsItem *entity : entities)
        numbers.insert(slotInt(entity, EntitySlot::Number));
    QString records;
    QString relationships;
    QList<const QGraphicsItem *> relationshipItems;
    QByteArray layout = layoutHeader() + '\n';
    QByteArray relationshipPlaces;
    // Records and places go to separate strings, since an entity may follow a relationship on the
    // sheet while the text needs the entities first.
    for (const QGraphicsItem *item : diagramItems(scene)) {
        if (isEntity(item) && chosen.contains(item)) {
            records += entityRecords(item);
            layout += entityLayoutLines(item);
        } else if (isRelationship(item) &&
                   numbers.contains(slotInt(item, RelationshipSlot::FirstEntity)) &&
                   numbers.contains(slotInt(item, RelationshipSlot::SecondEntity))) {
            // The ends as they are named now: a rename after drawing the
            // relationship leaves its recorded names behind.
            const QString first =
                entityName(entityByNumber(scene, slotInt(item, RelationshipSlot::FirstEntity)));
            const QString second =
                entityName(entityByNumber(scene, slotInt(item, RelationshipSlot::SecondEntity)));
            relationships += relationshipRecord(first, second, item);
            relationshipItems.append(item);
            relationshipPlaces += relationshipLayoutLine(first, second, item);
        }
    }
    // The Chen lines count relationships by their place in relationshipItems, which grew in step
    // with the records of the section.
    return records + chenRelationshipLines(relationshipItems) + relationshipSection(relationships) +
           QLatin1Char('\n') + QString::fromUtf8(layout + relationshipPlaces);
}

std::optional<DiagramFragment> fragmentFromText(const QString &text)
{
    // Searching from the end finds the layout even if the header text also occurs in the schema
    // part; within the layout, names are percent-encoded and cannot form that line.
    const int layoutAt = text.lastIndexOf(layoutStart());
    if (layoutAt < 0 || !text.startsWith(SchemaTag::EntityOpen))
        return std::nullopt;
    // The line feed before the header belongs to neither half, so the layout starts with the
    // header, as the parser demands.
    return DiagramFragment{text.left(layoutAt), text.mid(layoutAt + 1).toUtf8()};
}
