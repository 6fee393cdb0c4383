#include "schema/layoutfile.h"

#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "schema/schemawriter.h"

#include <QFile>
#include <QHash>
#include <QPointF>
#include <QUrl>
#include <QVector>

#include <optional>

namespace {

const QByteArray Header = QByteArrayLiteral("veltrin-layout 1");
const QByteArray EntityTag = QByteArrayLiteral("entity");
const QByteArray AttributeTag = QByteArrayLiteral("attribute");
const QByteArray RelationshipTag = QByteArrayLiteral("relationship");
constexpr char Separator = '\t';
// Far beyond any sheet; a larger number is taken for damage.
constexpr double FarthestCoordinate = 1e9;
// A layout this large is not one the editor wrote.
constexpr qint64 LargestFile = 256 * 1024 * 1024;

// An entity's or a diamond's place and those of its attributes.
struct EntityPlace
{
    QPointF pos;
    QVector<QPointF> attributes;
};

struct Layout
{
    QHash<QString, QVector<EntityPlace>> entities;      // by name, in file order
    QHash<QString, QVector<EntityPlace>> relationships; // by pair of names
};

QString pairKey(const QString &first, const QString &second)
{
    return first + QLatin1Char('\n') + second;
}

// 17 significant digits give back the very same double.
QByteArray number(qreal value)
{
    return QByteArray::number(value, 'g', 17);
}

QByteArray pointFields(const QPointF &point)
{
    return number(point.x()) + Separator + number(point.y());
}

QByteArray encodedName(const QString &name)
{
    return QUrl::toPercentEncoding(name);
}

QByteArray attributeLines(const QList<QGraphicsItem *> &attributes)
{
    QByteArray lines;
    for (const QGraphicsItem *attribute : attributes)
        lines += AttributeTag + Separator + pointFields(attribute->pos()) + '\n';
    return lines;
}

} // namespace

QByteArray entityLayoutLines(const QGraphicsItem *entity)
{
    const QList<QGraphicsItem *> attributes = attributesOf(entity);
    return EntityTag + Separator + encodedName(entityName(entity)) + Separator +
           pointFields(entity->pos()) + Separator + QByteArray::number(attributes.size()) + '\n' +
           attributeLines(attributes);
}

// A diamond with attributes (an "M:N" one) counts them after its place, and
// their places follow; a diamond without keeps the line of five fields.
QByteArray relationshipLayoutLine(const QString &first, const QString &second,
                                  const QGraphicsItem *diamond)
{
    const QList<QGraphicsItem *> attributes = attributesOf(diamond);
    const QByteArray line = RelationshipTag + Separator + encodedName(first) + Separator +
                            encodedName(second) + Separator + pointFields(diamond->pos());
    if (attributes.isEmpty())
        return line + '\n';
    return line + Separator + QByteArray::number(attributes.size()) + '\n' +
           attributeLines(attributes);
}

QByteArray layoutHeader()
{
    return Header;
}

namespace {

std::optional<qreal> coordinate(const QByteArray &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok);
    if (!ok || !qIsFinite(value) || qAbs(value) > FarthestCoordinate)
        return std::nullopt;
    return value;
}

std::optional<QPointF> point(const QList<QByteArray> &fields, int at)
{
    const std::optional<qreal> x = coordinate(fields.value(at));
    const std::optional<qreal> y = coordinate(fields.value(at + 1));
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

QString decodedName(const QByteArray &field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

// Reads the records in order; any line out of place makes the whole file damaged.
class LayoutParser
{
public:
    std::optional<Layout> parse(const QByteArray &bytes)
    {
        QList<QByteArray> lines = bytes.split('\n');
        if (lines.isEmpty() || lines.takeFirst() != Header)
            return std::nullopt;
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (const QByteArray &line : qAsConst(lines)) {
            if (!readLine(line.split(Separator)))
                return std::nullopt;
        }
        if (m_attributesDue != 0)
            return std::nullopt;
        return m_layout;
    }

private:
    bool readLine(const QList<QByteArray> &fields)
    {
        const QByteArray &tag = fields.first();
        if (tag == AttributeTag)
            return readAttribute(fields);
        if (m_attributesDue != 0)
            return false;
        if (tag == EntityTag)
            return readEntity(fields);
        if (tag == RelationshipTag)
            return readRelationship(fields);
        return false;
    }

    bool readEntity(const QList<QByteArray> &fields)
    {
        bool ok = false;
        const int attributes = fields.value(4).toInt(&ok);
        const std::optional<QPointF> pos = point(fields, 2);
        if (fields.size() != 5 || !pos || !ok || attributes < 0)
            return false;
        QVector<EntityPlace> &named = m_layout.entities[decodedName(fields.at(1))];
        named.append(EntityPlace{*pos, {}});
        m_current = &named.last();
        m_attributesDue = attributes;
        return true;
    }

    bool readAttribute(const QList<QByteArray> &fields)
    {
        const std::optional<QPointF> pos = point(fields, 1);
        if (fields.size() != 3 || !pos || m_attributesDue <= 0)
            return false;
        m_current->attributes.append(*pos);
        --m_attributesDue;
        return true;
    }

    bool readRelationship(const QList<QByteArray> &fields)
    {
        const std::optional<QPointF> pos = point(fields, 3);
        bool ok = fields.size() == 5;
        const int attributes = fields.size() == 6 ? fields.at(5).toInt(&ok) : 0;
        if (!pos || !ok || attributes < 0)
            return false;
        QVector<EntityPlace> &paired =
            m_layout.relationships[pairKey(decodedName(fields.at(1)), decodedName(fields.at(2)))];
        paired.append(EntityPlace{*pos, {}});
        m_current = &paired.last();
        m_attributesDue = attributes;
        return true;
    }

    Layout m_layout;
    EntityPlace *m_current = nullptr;
    int m_attributesDue = 0;
};

// An entity or a diamond, with its attributes.
void placeEntity(QGraphicsItem *entity, const EntityPlace &place)
{
    const QList<QGraphicsItem *> attributes = attributesOf(entity);
    if (attributes.size() == place.attributes.size()) {
        for (int i = 0; i < attributes.size(); ++i)
            attributes.at(i)->setPos(place.attributes.at(i));
    }
    entity->setPos(place.pos);
}

// The k-th item of a key takes the k-th recorded place of that key.
template <class Place> class PlaceQueue
{
public:
    explicit PlaceQueue(const QHash<QString, QVector<Place>> &places) : m_places(places) {}

    const Place *next(const QString &key)
    {
        const int taken = m_taken[key]++;
        const auto found = m_places.constFind(key);
        if (found == m_places.cend() || taken >= found->size())
            return nullptr;
        return &found->at(taken);
    }

private:
    const QHash<QString, QVector<Place>> &m_places;
    QHash<QString, int> m_taken;
};

void applyPlaces(const Layout &layout, const QList<QGraphicsItem *> &loaded)
{
    // The sheet's index stays on, as for arranging: switching it off and on
    // sorts every item of the sheet twice, which at 3000 tables cost a third
    // more than filing each moved item and line again.
    PlaceQueue<EntityPlace> entities(layout.entities);
    for (QGraphicsItem *item : loaded) {
        if (!isEntity(item))
            continue;
        if (const EntityPlace *place = entities.next(entityName(item)))
            placeEntity(item, *place);
    }
    // Diamonds last: their lines are drawn to where the entities now stand.
    PlaceQueue<EntityPlace> relationships(layout.relationships);
    for (QGraphicsItem *item : loaded) {
        if (!isRelationship(item))
            continue;
        const QString key = pairKey(slotText(item, RelationshipSlot::FirstName),
                                    slotText(item, RelationshipSlot::SecondName));
        if (const EntityPlace *place = relationships.next(key))
            placeEntity(item, *place);
    }
}

} // namespace

QString layoutFileName(const QString &schemaFileName)
{
    return schemaFileName + QStringLiteral(".layout");
}

QByteArray layoutBytes(const QGraphicsScene &scene)
{
    QByteArray entities;
    QByteArray relationships;
    for (const QGraphicsItem *item : diagramItems(&scene)) {
        if (isEntity(item))
            entities += entityLayoutLines(item);
        else if (isRelationship(item))
            relationships +=
                relationshipLayoutLine(slotText(item, RelationshipSlot::FirstName),
                                       slotText(item, RelationshipSlot::SecondName), item);
    }
    return Header + '\n' + entities + relationships;
}

bool writeLayoutFile(const QGraphicsScene &scene, const QString &fileName)
{
    return writeFileAtomically(fileName, layoutBytes(scene));
}

LayoutOutcome applyLayout(const QByteArray &bytes, const QList<QGraphicsItem *> &loaded)
{
    const std::optional<Layout> layout = LayoutParser().parse(bytes);
    if (!layout)
        return LayoutOutcome::Damaged;
    applyPlaces(*layout, loaded);
    return LayoutOutcome::Applied;
}

LayoutOutcome applyLayoutFile(const QString &fileName, const QList<QGraphicsItem *> &loaded)
{
    QFile file(fileName);
    if (!file.exists())
        return LayoutOutcome::Missing;
    if (!file.open(QIODevice::ReadOnly) || file.size() > LargestFile)
        return LayoutOutcome::Damaged;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return LayoutOutcome::Damaged;
    return applyLayout(bytes, loaded);
}

QByteArray renamedLayout(const QByteArray &bytes, const QStringList &entityNames,
                         const QHash<QString, QString> &references)
{
    const auto reference = [&references](const QByteArray &field) {
        const QString name = decodedName(field);
        return encodedName(references.value(name, name));
    };
    QList<QByteArray> lines = bytes.split('\n');
    int entity = 0;
    for (QByteArray &line : lines) {
        QList<QByteArray> fields = line.split(Separator);
        if (fields.first() == EntityTag && fields.size() > 1 && entity < entityNames.size())
            fields[1] = encodedName(entityNames.at(entity++));
        else if (fields.first() == RelationshipTag && fields.size() > 2) {
            fields[1] = reference(fields.at(1));
            fields[2] = reference(fields.at(2));
        }
        line = fields.join(Separator);
    }
    return lines.join('\n');
}
