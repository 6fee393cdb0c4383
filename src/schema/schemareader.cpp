#include "schema/schemareader.h"

#include "app/mainwindow.h"
#include "app/myscene.h"
#include "model/atribut.h"
#include "model/attributes.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "schema/schemaencoding.h"
#include "schema/schemaformat.h"

namespace {

// Entities stand in one row in the order of their records.
constexpr int EntitySpacing = 300;
constexpr int EntityRowY = 100;

// A line may be entity, attribute and relationship record at once: each tag is
// tested on its own, because nothing in a name is escaped.
class SchemaReader
{
public:
    explicit SchemaReader(MainWindow &window) : m_window(window) {}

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
        ++m_window.suzhCount;
        auto *entity = new suzhnost();
        setSlot(entity, EntitySlot::Number, m_window.suzhCount);
        m_window.setSuzh(entity, name);
        entity->setPos((slotInt(entity, EntitySlot::Number) - 1) * EntitySpacing, EntityRowY);
        m_entity = entity;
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

        auto *attribute = new atribut();
        QObject::connect(attribute, &atribut::sendTekuzhAtr, &m_window,
                         &MainWindow::reciveTekuzhSuzh);
        m_window.setAtr(entity, attribute, name, marker, parts.at(2), length);
        if (isKeyMarker(marker)) {
            addToSlot(entity, EntitySlot::KeyCount, 1);
            underlineAttributeName(attribute);
        }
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
        const QHash<QString, QList<QGraphicsItem *>> byName = entitiesByName(m_window.scene);
        for (const QString &record : qAsConst(records)) {
            const QStringList fields = record.split(SchemaSeparator::RelationshipField);
            if (fields.size() >= 4)
                joinNamed(byName, fields.at(0), fields.at(1), fields.at(2), fields.at(3));
        }
    }

    // As rec2Suzh resolves the names of the relationship dialog: where several
    // entities share a name the topmost wins, and an entity is never both ends.
    void joinNamed(const QHash<QString, QList<QGraphicsItem *>> &byName, const QString &first,
                   const QString &second, const QString &degree, const QString &description)
    {
        auto topmost = [&byName](const QString &name) -> QGraphicsItem * {
            const QList<QGraphicsItem *> named = byName.value(name);
            return named.isEmpty() ? nullptr : named.last();
        };
        QGraphicsItem *secondEntity = first == second ? nullptr : topmost(second);
        m_window.joinEntities(topmost(first), secondEntity, degree, description);
    }

    MainWindow &m_window;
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

void readSchema(MainWindow &window, const QByteArray &bytes)
{
    SchemaReader reader(window);
    for (const QString &line : schemaLines(decodeSchemaBytes(bytes)))
        reader.readLine(line);
}
