#include "model/diagramindex.h"

#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sheettext.h"

#include <QGraphicsScene>
#include <QMap>
#include <QPointer>
#include <QVector>

#include <algorithm>

namespace {

QHash<const QGraphicsScene *, MembershipWatch> &membershipWatches()
{
    static QHash<const QGraphicsScene *, MembershipWatch> watches;
    return watches;
}

void tellWatch(const QGraphicsScene *scene, QGraphicsItem *item, bool entered)
{
    const auto watch = membershipWatches().constFind(scene);
    if (watch != membershipWatches().cend())
        (*watch)(item, entered);
}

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

template <class Key> const Entries &entriesOf(const QHash<Key, Entries> &table, const Key &key)
{
    static const Entries none;
    const auto found = table.constFind(key);
    return found == table.cend() ? none : *found;
}

// The entries of several keys, merged into walk order.
QList<QGraphicsItem *> entriesInWalkOrder(const QHash<QString, Entries> &table,
                                          const QSet<QString> &keys)
{
    Entries found;
    for (const QString &key : keys)
        found += entriesOf(table, key);
    return inWalkOrder(found);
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
        changed();
        const quint64 rank = m_nextRank++;
        m_members.insert(rank, indexed(item, rank));
        m_rankOf.insert(item, rank);
        tellWatch(m_scene, item, true);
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
        changed();
        m_members.remove(*found);
        m_rankOf.erase(found);
        tellWatch(m_scene, item, false);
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
        changed();
        if (isEntity(item))
            m_namesDirty = true;
        else if (isRelationship(item))
            m_linesDirty = true;
    }

    // A diamond's lines join it after it entered the scene, each with its id
    // already written: filed at once, the first lookup after drawing or
    // loading a sheet does not read every line of the sheet again.
    void childAdded(const QGraphicsItem *item, QGraphicsItem *child)
    {
        const auto rank = m_rankOf.constFind(item);
        if (rank == m_rankOf.cend() || m_linesDirty || !isRelationship(item)) {
            childrenChanged(item);
            return;
        }
        changed();
        if (!isKind(child, Kind::RelationshipLine))
            return;
        const int childIndex = item->childItems().indexOf(child);
        if (childIndex < 0) {
            m_linesDirty = true;
            return;
        }
        m_linesById[slotText(child, LineSlot::Id)].append(
            indexed(child, lineRank(*rank, childIndex)));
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

    QList<QGraphicsItem *> entitiesWithNumber(int number)
    {
        if (m_entityNumbersDirty)
            rebuildEntityNumbers();
        return liveItems(entriesOf(m_entitiesByNumber, number));
    }

    QList<QGraphicsItem *> entitiesNamed(const QString &name)
    {
        if (m_namesDirty)
            rebuildNames();
        return liveItems(entriesOf(m_entitiesByName, name));
    }

    QList<QGraphicsItem *> relationshipsNumbered(const QSet<QString> &numbers)
    {
        if (m_relationshipNumbersDirty)
            rebuildRelationshipNumbers();
        return entriesInWalkOrder(m_relationshipsByNumber, numbers);
    }

    QList<QGraphicsItem *> linesWithIds(const QSet<QString> &ids)
    {
        if (m_linesDirty)
            rebuildLines();
        return entriesInWalkOrder(m_linesById, ids);
    }

    // Checking every answer would cost each change a walk over the whole scene.
    // Each change earns a walk over WalkedItemsPerChange items instead; an answer
    // is checked once the changes since the last check have earned a walk as long
    // as that one, so checks take a fixed share of the work however large the
    // diagram grows, and on a small sheet every change is checked.
    bool checkDue() const
    {
        return m_changesSinceCheck > 0 &&
               m_changesSinceCheck * WalkedItemsPerChange >= m_lastWalkLength;
    }

    void checked(int walkLength)
    {
        m_changesSinceCheck = 0;
        m_lastWalkLength = walkLength;
    }

    // The members restacked into `walkOrder` (all of them, in their new walk
    // order): ranks are given afresh and the lookups rebuilt when next asked.
    void reorder(const QList<QGraphicsItem *> &walkOrder)
    {
        changed();
        m_members.clear();
        m_rankOf.clear();
        m_nextRank = 0;
        for (QGraphicsItem *item : walkOrder) {
            const quint64 rank = m_nextRank++;
            m_members.insert(rank, indexed(item, rank));
            m_rankOf.insert(item, rank);
        }
        m_entityNumbersDirty = true;
        m_relationshipNumbersDirty = true;
        m_linesDirty = true;
        m_namesDirty = true;
    }

    // Any change to the diagram's items or to what they carry.
    quint64 revision() const { return m_revision; }
    void revise() { m_revision = nextRevision(); }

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

    void changed() { ++m_changesSinceCheck; }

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

    // A rename changes the name text; the next name lookup reads the names
    // afresh.
    void rebuildNames()
    {
        m_entitiesByName.clear();
        forEachMember(Kind::Entity, [this](QGraphicsItem *entity, quint64 rank) {
            for (QGraphicsItem *child : entity->childItems()) {
                auto *text = dynamic_cast<SheetText *>(child);
                if (!text || !isKind(child, Kind::EntityText))
                    continue;
                connect(text, &SheetText::textChanged, this, &DiagramIndex::markNamesDirty,
                        Qt::UniqueConnection);
                m_entitiesByName[text->toPlainText()].append(indexed(entity, rank));
            }
        });
        m_namesDirty = false;
    }

    void markNamesDirty()
    {
        changed();
        m_namesDirty = true;
    }

    static quint64 nextRevision()
    {
        static quint64 last = 0;
        return ++last;
    }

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
    quint64 m_revision = nextRevision();

    QHash<int, Entries> m_entitiesByNumber;
    QHash<QString, Entries> m_entitiesByName;
    QHash<QString, Entries> m_relationshipsByNumber;
    QHash<QString, Entries> m_linesById;
    bool m_entityNumbersDirty = false;
    bool m_namesDirty = false;
    bool m_relationshipNumbersDirty = false;
    bool m_linesDirty = false;

    static constexpr qint64 WalkedItemsPerChange = 32;
    qint64 m_changesSinceCheck = 0;
    qint64 m_lastWalkLength = 0;
};

QString keyOf(const QSet<QString> &values)
{
    QStringList sorted(values.cbegin(), values.cend());
    sorted.sort();
    return sorted.join(QLatin1Char(';'));
}

bool hasNameText(const QGraphicsItem *entity, const QString &name)
{
    for (QGraphicsItem *child : entity->childItems()) {
        auto *text = dynamic_cast<const SheetText *>(child);
        if (text && isKind(child, Kind::EntityText) && text->toPlainText() == name)
            return true;
    }
    return false;
}

#ifndef NDEBUG
template <class Wanted>
QList<QGraphicsItem *> wantedItems(const QList<QGraphicsItem *> &walk, Wanted wanted)
{
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : walk) {
        if (wanted(item))
            found.append(item);
    }
    return found;
}
#endif

// A broken invariant stops the program in whatever test runs into it, not only
// where the index itself is tested. `question` names the question and its key.
template <class Question, class Wanted>
void checkAgainstWalk(const QGraphicsScene *scene, Question question,
                      const QList<QGraphicsItem *> &answer, Wanted wanted)
{
#ifndef NDEBUG
    DiagramIndex *index = DiagramIndex::of(scene);
    if (index && !index->checkDue())
        return;
    const QList<QGraphicsItem *> walk = sceneWalk(scene);
    if (index)
        index->checked(walk.size());
    const QList<QGraphicsItem *> walked = wantedItems(walk, wanted);
    if (answer != walked)
        qFatal("Diagram index: %s: %d items, a walk over the scene finds %d (or another order)",
               qPrintable(question()), int(answer.size()), int(walked.size()));
#else
    Q_UNUSED(scene)
    Q_UNUSED(question)
    Q_UNUSED(answer)
    Q_UNUSED(wanted)
#endif
}

} // namespace

void keepDiagramIndex(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change,
                      const QVariant &value)
{
    QGraphicsScene *scene = item->scene();
    if (!scene)
        return;
    diagramContentChanged(item);
    switch (change) {
    case QGraphicsItem::ItemSceneChange:
        diagramItemLeaving(item);
        break;
    case QGraphicsItem::ItemSceneHasChanged:
        DiagramIndex::ensure(scene)->enter(item);
        break;
    case QGraphicsItem::ItemChildAddedChange:
        if (DiagramIndex *index = DiagramIndex::of(scene))
            index->childAdded(item, value.value<QGraphicsItem *>());
        break;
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
    if (DiagramIndex *index = DiagramIndex::of(item->scene())) {
        index->revise();
        index->leave(item);
    }
}

void diagramContentChanged(const QGraphicsItem *item)
{
    if (DiagramIndex *index = DiagramIndex::of(item->scene()))
        index->revise();
}

void diagramRestacked(const QGraphicsScene *scene, const QList<QGraphicsItem *> &walkOrder)
{
    if (DiagramIndex *index = DiagramIndex::of(scene)) {
        index->revise();
        index->reorder(walkOrder);
    }
}

void watchDiagramMembership(const QGraphicsScene *scene, MembershipWatch watch)
{
    if (watch)
        membershipWatches().insert(scene, std::move(watch));
    else
        membershipWatches().remove(scene);
}

quint64 diagramRevision(const QGraphicsScene *scene)
{
    const DiagramIndex *index = DiagramIndex::of(scene);
    return index ? index->revision() : 0;
}

QList<QGraphicsItem *> diagramItems(const QGraphicsScene *scene)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    const QList<QGraphicsItem *> answer = index ? index->members(scene) : QList<QGraphicsItem *>();
    checkAgainstWalk(
        scene, [] { return QStringLiteral("diagram items"); }, answer,
        [](const QGraphicsItem *item) { return isEntity(item) || isRelationship(item); });
    return answer;
}

QList<QGraphicsItem *> entitiesWithNumber(const QGraphicsScene *scene, int number)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    const QList<QGraphicsItem *> answer =
        index ? index->entitiesWithNumber(number) : QList<QGraphicsItem *>();
    checkAgainstWalk(
        scene, [number] { return QStringLiteral("entities numbered %1").arg(number); }, answer,
        [number](const QGraphicsItem *item) {
            return isEntity(item) && slotInt(item, EntitySlot::Number) == number;
        });
    return answer;
}

QList<QGraphicsItem *> entitiesNamed(const QGraphicsScene *scene, const QString &name)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    const QList<QGraphicsItem *> answer =
        index ? index->entitiesNamed(name) : QList<QGraphicsItem *>();
    checkAgainstWalk(
        scene, [&name] { return QStringLiteral("entities named \"%1\"").arg(name); }, answer,
        [&name](const QGraphicsItem *item) { return isEntity(item) && hasNameText(item, name); });
    return answer;
}

QList<QGraphicsItem *> relationshipsNumbered(const QGraphicsScene *scene,
                                             const QSet<QString> &numbers)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    const QList<QGraphicsItem *> answer = index && !numbers.isEmpty()
                                              ? index->relationshipsNumbered(numbers)
                                              : QList<QGraphicsItem *>();
    checkAgainstWalk(
        scene, [&numbers] { return QStringLiteral("relationships ") + keyOf(numbers); }, answer,
        [&numbers](const QGraphicsItem *item) {
            return isRelationship(item) &&
                   numbers.contains(slotText(item, RelationshipSlot::Number));
        });
    return answer;
}

QList<QGraphicsItem *> linesWithIds(const QGraphicsScene *scene, const QSet<QString> &ids)
{
    DiagramIndex *index = DiagramIndex::of(scene);
    const QList<QGraphicsItem *> answer =
        index && !ids.isEmpty() ? index->linesWithIds(ids) : QList<QGraphicsItem *>();
    checkAgainstWalk(
        scene, [&ids] { return QStringLiteral("lines ") + keyOf(ids); }, answer,
        [&ids](const QGraphicsItem *item) {
            return isKind(item, Kind::RelationshipLine) &&
                   ids.contains(slotText(item, LineSlot::Id));
        });
    return answer;
}
