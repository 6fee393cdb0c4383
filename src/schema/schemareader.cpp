#include "schema/schemareader.h"

#include "model/itemdata.h"
#include "model/itemref.h"
#include "model/scenewalk.h"
#include "model/sheetbuilder.h"
#include "model/suzhnost.h"
#include "schema/schemaencoding.h"
#include "schema/schemaformat.h"

namespace {

// A line may be entity, attribute and relationship record at once: each tag is
// tested on its own, because nothing in a name is escaped.
class SchemaReader
{
public:
    explicit SchemaReader(SheetBuilder &builder) : m_builder(builder) {}

    void readLine(const QString &line)
    {
        if (line.contains(SchemaTag::EntityOpen))
            readEntity(line);
        if (line.contains(SchemaTag::AttributeOpen))
            readAttribute(line);
        if (line.contains(SchemaTag::RelationshipsOpen))
            readRelationships(line);
    }

private:
    // The tags are taken off by length, wherever they stand in the line.
    void readEntity(const QString &line)
    {
        const int tags = SchemaTag::EntityOpen.size() + SchemaTag::EntityClose.size();
        if (line.size() < tags)
            return;
        const QString name =
            line.mid(SchemaTag::EntityOpen.size()).chopped(SchemaTag::EntityClose.size());
        m_entity = m_builder.createEntity(name, m_builder.entitiesNumbered() + 1);
    }

    // name//marker//type//length; attaches to the entity read last.
    void readAttribute(const QString &line)
    {
        const QStringList parts = line.split(SchemaSeparator::AttributeField);
        QGraphicsItem *entity = m_entity;
        if (!entity || parts.size() < 4 || parts.at(0).size() < SchemaTag::AttributeOpen.size() ||
            parts.at(3).size() < SchemaTag::AttributeClose.size())
            return;
        const QString name = parts.at(0).mid(SchemaTag::AttributeOpen.size());
        const QString &marker = parts.at(1);
        const QString length = parts.at(3).chopped(SchemaTag::AttributeClose.size());

        m_builder.createAttribute(entity, name, marker, parts.at(2), length);
    }

    // first-second-degree-description; each record ends with ";". Text after
    // the last ";" and fields after the fourth are not part of any record.
    void readRelationships(const QString &line)
    {
        const int tags = SchemaTag::RelationshipsOpen.size() + SchemaTag::RelationshipsClose.size();
        if (line.size() < tags)
            return;
        QStringList records = line.mid(SchemaTag::RelationshipsOpen.size())
                                  .chopped(SchemaTag::RelationshipsClose.size())
                                  .split(SchemaSeparator::RelationshipEnd);
        records.removeLast();
        if (records.isEmpty())
            return;
        // Drawing relationships adds no entity and renames none, so one walk
        // serves the whole section.
        const QHash<QString, QList<QGraphicsItem *>> byName = entitiesByName(m_builder.sheet());
        for (const QString &record : qAsConst(records)) {
            const QStringList fields = record.split(SchemaSeparator::RelationshipField);
            if (fields.size() >= 4)
                joinNamed(byName, fields.at(0), fields.at(1), fields.at(2), fields.at(3));
        }
    }

    // As rec2Suzh resolves the names of the relationship dialog: where several
    // entities share a name the topmost wins. Equal names join an entity to
    // itself, as a foreign key of a table on itself does.
    void joinNamed(const QHash<QString, QList<QGraphicsItem *>> &byName, const QString &first,
                   const QString &second, const QString &degree, const QString &description)
    {
        auto topmost = [&byName](const QString &name) -> QGraphicsItem * {
            const QList<QGraphicsItem *> named = byName.value(name);
            return named.isEmpty() ? nullptr : named.last();
        };
        m_builder.joinEntities(topmost(first), topmost(second), degree, description);
    }

    SheetBuilder &m_builder;
    ItemRef m_entity;
};

// Lines end in a line feed or in a carriage return and a line feed.
QStringList schemaLines(const QString &text)
{
    QStringList lines = text.split(SchemaSeparator::LineEnd);
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

} // namespace

void readSchema(SheetBuilder &builder, const QByteArray &bytes)
{
    SchemaReader reader(builder);
    for (const QString &line : schemaLines(decodeSchemaBytes(bytes)))
        reader.readLine(line);
}
