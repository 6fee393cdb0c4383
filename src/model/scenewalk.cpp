#include "model/scenewalk.h"

#include "model/itemdata.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTextDocument>
#include <QVector>

#include <algorithm>

QList<QGraphicsItem *> sceneWalk(const QGraphicsScene *scene)
{
    QList<QGraphicsItem *> walk;
    if (!scene)
        return walk;
    const QList<QGraphicsItem *> items = scene->items();
    walk.reserve(items.size());
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        walk.append(*it);
    return walk;
}

QList<QGraphicsItem *> itemsOfKind(const QGraphicsScene *scene, const QString &kind)
{
    const bool topLevelKind = kind == Kind::Entity || kind == Kind::Relationship;
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : topLevelKind ? diagramItems(scene) : sceneWalk(scene)) {
        if (isKind(item, kind))
            found.append(item);
    }
    return found;
}

QList<QString> entityNames(const QGraphicsScene *scene)
{
    QList<QString> names;
    for (QGraphicsItem *text : itemsOfKind(scene, Kind::EntityText)) {
        if (auto *textItem = qgraphicsitem_cast<QGraphicsTextItem *>(text))
            names.append(textItem->toPlainText());
    }
    return names;
}

QHash<QString, QList<QGraphicsItem *>> entitiesByName(const QGraphicsScene *scene)
{
    QHash<QString, QList<QGraphicsItem *>> byName;
    for (QGraphicsItem *entity : itemsOfKind(scene, Kind::Entity))
        byName[entityName(entity)].append(entity);
    return byName;
}

namespace {

// An indexed item and its place in walk order. The guard reads null once the
// item is deleted, so a stale entry is never handed out.
struct Indexed
{
    QGraphicsItem *item = nullptr;
    QPointer<QObject> guard;
    quint64 rank = 0;

    QGraphicsItem *get() const { return guard ? item : nullptr; }
};

Indexed indexed(QGraphicsItem *item, quint64 rank)
{
    return Indexed{item, dynamic_cast<QObject *>(item), rank};
}

// Entries of one key, in walk order.
using Entries = QVector<Indexed>;

template <class Key>
bool removeEntry(QHash<Key, Entries> &table, const Key &key, const QGraphicsItem *item)
{
    const auto found = table.find(key);
    if (found == table.end())
        return false;
    const auto entry = std::find_if(found->begin(), found->end(),
                                    [item](const Indexed &e) { return e.item == item; });
    if (entry == found->end())
        return false;
    found->erase(entry);
    if (found->isEmpty())
        table.erase(found);
    return true;
}

QList<QGraphicsItem *> liveItems(const Entries &entries)
{
    QList<QGraphicsItem *> items;
    for (const Indexed &entry : entries) {
        if (QGraphicsItem *item = entry.get())
            items.append(item);
    }
    return items;
}

QList<QGraphicsItem *> inWalkOrder(Entries entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const Indexed &a, const Indexed &b) { return a.rank < b.rank; });
    return liveItems(entries);
}

// A line's rank places it after the lines of earlier diamonds and in child
// order among the lines of its own diamond.
quint64 lineRank(quint64 diamondRank, int childIndex)
{
    return (diamondRank << 16) | quint64(childIndex);
}

// The index of one scene; it lives as long as the scene (a child of it).
class DiagramIndex : public QObject
{
public:
    static DiagramIndex *of(const QGraphicsScene *scene) { return registry().value(scene); }
    static DiagramIndex *ensure(QGraphicsScene *scene)
    {
        DiagramIndex *index = of(scene);
        return index ? index : new DiagramIndex(scene);
    }

    void enter(QGraphicsItem *item)
    {
        if (m_rankOf.contains(item))
            return;
        const quint64 rank = m_nextRank++;
        m_members.insert(rank, indexed(item, rank));
        m_rankOf.insert(item, rank);
        // The newest top-level item stands on top, so appending keeps walk order.
        if (isEntity(item)) {
            if (!m_entityNumbersDirty)
                m_entitiesByNumber[slotInt(item, EntitySlot::Number)].append(indexed(item, rank));
            m_namesDirty = true;
        } else if (isRelationship(item)) {
            if (!m_relationshipNumbersDirty)
                m_relationshipsByNumber[slotText(item, RelationshipSlot::Number)].append(
                    indexed(item, rank));
            if (!m_linesDirty)
                addLinesOf(item, rank);
        }
    }

    void leave(QGraphicsItem *item)
    {
        const auto found = m_rankOf.find(item);
        if (found == m_rankOf.end())
            return;
        m_members.remove(*found);
        m_rankOf.erase(found);
        if (isEntity(item)) {
            if (!m_entityNumbersDirty &&
                !removeEntry(m_entitiesByNumber, slotInt(item, EntitySlot::Number), item))
                m_entityNumbersDirty = true;
            m_namesDirty = true;
        } else if (isRelationship(item)) {
            if (!m_relationshipNumbersDirty &&
                !removeEntry(m_relationshipsByNumber, slotText(item, RelationshipSlot::Number),
                             item))
                m_relationshipNumbersDirty = true;
            if (!m_linesDirty)
                removeLinesOf(item);
        }
    }

    void childrenChanged(const QGraphicsItem *item)
    {
        if (!m_rankOf.contains(item))
            return;
        if (isEntity(item))
            m_namesDirty = true;
        else if (isRelationship(item))
            m_linesDirty = true;
    }

    // Top-level items of one level keep the order in which they entered the
    // scene; those that stack behind their parent lie below all others.
    QList<QGraphicsItem *> members(const QGraphicsScene *scene) const
    {
        QList<QGraphicsItem *> behind;
        QList<QGraphicsItem *> others;
        for (const Indexed &member : m_members) {
            QGraphicsItem *item = member.get();
            if (!item || item->scene() != scene)
                continue;
            if (item->flags() & QGraphicsItem::ItemStacksBehindParent)
                behind.append(item);
            else
                others.append(item);
        }
        return behind + others;
    }

    const Entries &entitiesWithNumber(int number)
    {
        if (m_entityNumbersDirty)
            rebuildEntityNumbers();
        return constValue(m_entitiesByNumber, number);
    }

    const Entries &entitiesNamed(const QString &name)
    {
        if (m_namesDirty)
            rebuildNames();
        return constValue(m_entitiesByName, name);
    }

    const Entries &relationshipsNumbered(const QString &number)
    {
        if (m_relationshipNumbersDirty)
            rebuildRelationshipNumbers();
        return constValue(m_relationshipsByNumber, number);
    }

    const Entries &linesWithId(const QString &id)
    {
        if (m_linesDirty)
            rebuildLines();
        return constValue(m_linesById, id);
    }

private:
    explicit DiagramIndex(QGraphicsScene *scene) : QObject(scene), m_scene(scene)
    {
        registry().insert(scene, this);
    }
    ~DiagramIndex() override { registry().remove(m_scene); }

    static QHash<const QGraphicsScene *, DiagramIndex *> &registry()
    {
        static QHash<const QGraphicsScene *, DiagramIndex *> indexes;
        return indexes;
    }

    template <class Key>
    static const Entries &constValue(const QHash<Key, Entries> &table, const Key &key)
    {
        static const Entries none;
        const auto found = table.constFind(key);
        return found == table.cend() ? none : *found;
    }

    template <class Visit> void forEachMember(const QString &kind, Visit visit) const
    {
        for (const Indexed &member : m_members) {
            QGraphicsItem *item = member.get();
            if (item && isKind(item, kind))
                visit(item, member.rank);
        }
    }

    void rebuildEntityNumbers()
    {
        m_entitiesByNumber.clear();
        forEachMember(Kind::Entity, [this](QGraphicsItem *entity, quint64 rank) {
            m_entitiesByNumber[slotInt(entity, EntitySlot::Number)].append(indexed(entity, rank));
        });
        m_entityNumbersDirty = false;
    }

    void rebuildRelationshipNumbers()
    {
        m_relationshipsByNumber.clear();
        forEachMember(Kind::Relationship, [this](QGraphicsItem *relationship, quint64 rank) {
            m_relationshipsByNumber[slotText(relationship, RelationshipSlot::Number)].append(
                indexed(relationship, rank));
        });
        m_relationshipNumbersDirty = false;
    }

    // A rename edits the name text's document; the next name lookup reads
    // the names afresh.
    void rebuildNames()
    {
        m_entitiesByName.clear();
        forEachMember(Kind::Entity, [this](QGraphicsItem *entity, quint64 rank) {
            for (QGraphicsItem *child : childrenOfKind(entity, Kind::EntityText)) {
                auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(child);
                if (!text)
                    continue;
                connect(text->document(), &QTextDocument::contentsChanged, this,
                        &DiagramIndex::markNamesDirty, Qt::UniqueConnection);
                m_entitiesByName[text->toPlainText()].append(indexed(entity, rank));
            }
        });
        m_namesDirty = false;
    }

    void markNamesDirty() { m_namesDirty = true; }

    void rebuildLines()
    {
        m_linesById.clear();
        forEachMember(Kind::Relationship,
                      [this](QGraphicsItem *diamond, quint64 rank) { addLinesOf(diamond, rank); });
        m_linesDirty = false;
    }

    void addLinesOf(QGraphicsItem *diamond, quint64 rank)
    {
        const QList<QGraphicsItem *> children = diamond->childItems();
        for (int i = 0; i < children.size(); ++i) {
            QGraphicsItem *child = children.at(i);
            if (isKind(child, Kind::RelationshipLine))
                m_linesById[slotText(child, LineSlot::Id)].append(
                    indexed(child, lineRank(rank, i)));
        }
    }

    void removeLinesOf(const QGraphicsItem *diamond)
    {
        for (QGraphicsItem *line : childrenOfKind(diamond, Kind::RelationshipLine)) {
            if (!removeEntry(m_linesById, slotText(line, LineSlot::Id), line))
                m_linesDirty = true;
        }
    }

    const QGraphicsScene *m_scene;
    // Entities and diamonds of the scene by rank: walk order.
    QMap<quint64, Indexed> m_members;
    QHash<const QGraphicsItem *, quint64> m_rankOf;
    quint64 m_nextRank = 0;

    QHash<int, Entries> m_entitiesByNumber;
    QHash<QString, Entries> m_entitiesByName;
    QHash<QString, Entries> m_relationshipsByNumber;
    QHash<QString, Entries> m_linesById;
    bool m_entityNumbersDirty = false;
    bool m_namesDirty = false;
    bool m_relationshipNumbersDirty = false;
    bool m_linesDirty = false;
};

QGraphicsItem *lastLive(const Entries &entries)
{
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (QGraphicsItem *item = it->get())
            return item;
    }
    return nullptr;
}

} // namespace

void keepDiagramIndex(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change)
{
    QGraphicsScene *scene = item->scene();
    if (!scene)
        return;
    switch (change) {
    case QGraphicsItem::ItemSceneChange:
        diagramItemLeaving(item);
        break;
    case QGraphicsItem::ItemSceneHasChanged:
        DiagramIndex::ensure(scene)->enter(item);
        break;
    case QGraphicsItem::ItemChildAddedChange:
    case QGraphicsItem::ItemChildRemovedChange:
        if (DiagramIndex *index = DiagramIndex::of(scene))
            index->childrenChanged(item);
        break;
    default:
        break;
    }
}

void diagramItemLeaving(QGraphicsItem *item)
{
    if (DiagramIndex *index = DiagramIndex::of(item->scene()))
        index->leave(item);
}

QList<QGraphicsItem *> diagramItems(const QGraphicsScene *scene)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    return index ? index->members(scene) : QList<QGraphicsItem *>();
}

QList<QGraphicsItem *> entitiesWithNumber(const QGraphicsScene *scene, int number)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    return index ? liveItems(index->entitiesWithNumber(number)) : QList<QGraphicsItem *>();
}

QGraphicsItem *entityByNumber(const QGraphicsScene *scene, int number)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    return index ? lastLive(index->entitiesWithNumber(number)) : nullptr;
}

QGraphicsItem *entityByName(const QGraphicsScene *scene, const QString &name)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    return index ? lastLive(index->entitiesNamed(name)) : nullptr;
}

QList<QGraphicsItem *> linesOfEntity(const QGraphicsScene *scene, const QGraphicsItem *entity)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    const QStringList ids = listEntries(entity, EntitySlot::LineIds);
    if (!index || ids.isEmpty())
        return QList<QGraphicsItem *>();
    Entries found;
    for (const QString &id : QSet<QString>(ids.cbegin(), ids.cend()))
        found += index->linesWithId(id);
    return inWalkOrder(found);
}

QSet<QString> listedRelationshipNumbers(const QGraphicsItem *entity, bool includeMain)
{
    QSet<QString> numbers;
    for (const QString &entry : listEntries(entity, EntitySlot::RelationshipList)) {
        if (!entry.endsWith(QLatin1Char('f')))
            numbers.insert(entry);
        else if (includeMain)
            numbers.insert(entry.chopped(1));
    }
    return numbers;
}

QList<QGraphicsItem *> relationshipsOfEntity(const QGraphicsScene *scene,
                                             const QGraphicsItem *entity, bool includeMain)
{
    const QSet<QString> wanted = listedRelationshipNumbers(entity, includeMain);
    DiagramIndex *index = DiagramIndex::of(scene);
    if (!index || wanted.isEmpty())
        return QList<QGraphicsItem *>();
    Entries found;
    for (const QString &number : qAsConst(wanted))
        found += index->relationshipsNumbered(number);
    return inWalkOrder(found);
}
