#include "schema/schemareader.h"

#include "dialogs/longwork.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/itemref.h"
#include "model/scenewalk.h"
#include "model/sheetbuilder.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "schema/chenrecords.h"
#include "schema/propertyrecords.h"
#include "schema/schemaencoding.h"
#include "schema/schemaformat.h"

namespace {

// The name of an entity record; the tags are taken off by length, wherever
// they stand in the line.
bool entityRecordName(const QString &line, QString *name)
{
    const int tags = SchemaTag::EntityOpen.size() + SchemaTag::EntityClose.size();
    if (!line.contains(SchemaTag::EntityOpen) || line.size() < tags)
        return false;
    *name = line.mid(SchemaTag::EntityOpen.size()).chopped(SchemaTag::EntityClose.size());
    return true;
}

// first-second-degree-description; each record ends with ";". Text after the
// last ";" and fields after the fourth are not part of any record.
QList<QStringList> relationshipRecords(const QString &line)
{
    const int tags = SchemaTag::RelationshipsOpen.size() + SchemaTag::RelationshipsClose.size();
    if (!line.contains(SchemaTag::RelationshipsOpen) || line.size() < tags)
        return {};
    QStringList records = line.mid(SchemaTag::RelationshipsOpen.size())
                              .chopped(SchemaTag::RelationshipsClose.size())
                              .split(SchemaSeparator::RelationshipEnd);
    records.removeLast();
    QList<QStringList> complete;
    for (const QString &record : qAsConst(records)) {
        const QStringList fields = record.split(SchemaSeparator::RelationshipField);
        if (fields.size() >= 4)
            complete.append(fields);
    }
    return complete;
}

// A line may be entity, attribute and relationship record at once: each tag is
// tested on its own, because nothing in a name is escaped.
class SchemaReader
{
public:
    SchemaReader(SheetBuilder &builder, LongWork *work) : m_builder(builder), m_work(work) {}

    // False once the user has cancelled.
    bool readLine(const QString &line)
    {
        // A relationship's lines stand before the section that draws it, and
        // the column properties of its attributes with them.
        if (isChenRelationshipRecord(line) ||
            (!m_chenLines.isEmpty() && line.startsWith(PropertyTag::ColumnOpen))) {
            m_chenLines.append(line);
            return true;
        }
        if (isChenRecord(line)) {
            m_attribute = readChenRecord(m_builder, line, m_entity, m_relationships);
            return true;
        }
        QString name;
        if (entityRecordName(line, &name)) {
            if (!goOn())
                return false;
            m_entity = m_builder.createEntity(name, m_builder.entitiesNumbered() + 1);
            m_attribute = nullptr;
            ++m_read.entities;
        }
        if (line.contains(SchemaTag::AttributeOpen))
            readAttribute(line);
        readTablePropertiesRecord(line, m_entity);
        readColumnPropertiesRecord(line, m_attribute);
        if (!readRelationships(relationshipRecords(line)))
            return false;
        if (line.contains(SchemaTag::RelationshipsOpen))
            readChenLines();
        return true;
    }

    SchemaRead finish()
    {
        goOn();
        return m_read;
    }

private:
    void readChenLines()
    {
        for (const QString &chenLine : qAsConst(m_chenLines)) {
            if (isChenRecord(chenLine))
                m_attribute = readChenRecord(m_builder, chenLine, m_entity, m_relationships);
            else
                readColumnPropertiesRecord(chenLine, m_attribute);
        }
        m_chenLines.clear();
    }

    // Reports the records read so far; the work stops between two records.
    bool goOn()
    {
        if (m_work && !m_read.cancelled)
            m_read.cancelled = !m_work->advance(m_read.entities + m_read.relationships);
        return !m_read.cancelled;
    }

    // name//marker//type//length; attaches to the entity read last.
    void readAttribute(const QString &line)
    {
        m_attribute = nullptr;
        const QStringList parts = line.split(SchemaSeparator::AttributeField);
        QGraphicsItem *entity = m_entity;
        if (!entity || parts.size() < 4 || parts.at(0).size() < SchemaTag::AttributeOpen.size() ||
            parts.at(3).size() < SchemaTag::AttributeClose.size())
            return;
        const QString name = parts.at(0).mid(SchemaTag::AttributeOpen.size());
        const QString &marker = parts.at(1);
        const QString length = parts.at(3).chopped(SchemaTag::AttributeClose.size());

        m_attribute = m_builder.createAttribute(entity, name, marker, parts.at(2), length);
    }

    bool readRelationships(const QList<QStringList> &records)
    {
        if (records.isEmpty())
            return true;
        // Drawing relationships adds no entity and renames none, so one walk
        // serves the whole section.
        const QHash<QString, QList<QGraphicsItem *>> byName = entitiesByName(m_builder.sheet());
        for (const QStringList &fields : records) {
            if (!goOn())
                return false;
            joinNamed(byName, fields.at(0), fields.at(1), fields.at(2), fields.at(3));
            ++m_read.relationships;
        }
        return true;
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
        m_relationships.append(
            m_builder.joinEntities(topmost(first), topmost(second), degree, description));
    }

    SheetBuilder &m_builder;
    LongWork *m_work;
    ItemRef m_entity;
    // Per record of the relationship section, what it drew.
    QList<QPointer<svyaz>> m_relationships;
    // The relationships' Chen lines, kept until the section has drawn them.
    QStringList m_chenLines;
    ItemRef m_attribute; // the properties' line that follows belongs to it
    SchemaRead m_read;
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

SchemaRead countRecords(const QStringList &lines)
{
    SchemaRead inFile;
    QString name;
    for (const QString &line : lines) {
        if (entityRecordName(line, &name))
            ++inFile.entitiesInFile;
        inFile.relationshipsInFile += relationshipRecords(line).size();
    }
    return inFile;
}

} // namespace

SchemaRead readSchema(SheetBuilder &builder, const QByteArray &bytes, LongWork *work)
{
    const QStringList lines = schemaLines(decodeSchemaBytes(bytes));
    const SchemaRead inFile = countRecords(lines);
    if (work)
        work->setTotal(inFile.entitiesInFile + inFile.relationshipsInFile);
    SchemaReader reader(builder, work);
    for (const QString &line : lines) {
        if (!reader.readLine(line))
            break;
    }
    SchemaRead read = reader.finish();
    read.entitiesInFile = inFile.entitiesInFile;
    read.relationshipsInFile = inFile.relationshipsInFile;
    return read;
}
