/*
 * Compares the counts, lists and pointers the editor keeps about a diagram with the items really
 * on the sheet, and returns a text for each mismatch. One call builds a Checker, whose constructor
 * takes a snapshot of the scene, and runs it once. The passes then go from the sheet to entities
 * and their attributes, to relationships, to the window's own pointers and to open dialogs. The
 * entity pass also gathers which entities list which relationship, and the relationship pass
 * depends on that. An empty result means no check failed; the checks only read the window.
 */
#include "diagramcheck.h"

#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/atrparam.h"
#include "dialogs/suzhparam.h"
#include "model/atribut.h"
#include "model/chen.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "model/textinell.h"

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QWidget>

namespace DiagramCheck {

namespace {

// Names an item for a message. An attribute is described through its parent, so the call recurses
// once more and gives, for example, attribute "id" of entity 2 "Client".
QString describe(const QGraphicsItem *item)
{
    if (isEntity(item))
        return QStringLiteral("entity %1 \"%2\"")
            .arg(slotInt(item, EntitySlot::Number))
            .arg(entityName(item));
    if (isRelationship(item))
        return QStringLiteral("relationship %1").arg(slotInt(item, RelationshipSlot::Number));
    if (isAttribute(item))
        return QStringLiteral("attribute \"%1\" of %2")
            .arg(slotText(item, AttributeSlot::Name), describe(item->parentItem()));
    return QStringLiteral("item of kind \"%1\"").arg(kindOf(item));
}

class Checker
{
public:
    // The snapshot holds bare pointers, so the scene must not lose items between construction and
    // the end of run().
    explicit Checker(const MainWindow &window) : m_window(window)
    {
        // QGraphicsScene::items() returns child items too, so the set covers attributes, texts and
        // lines as well as top-level shapes. Membership in it is what "on the sheet" means in the
        // later checks.
        const QList<QGraphicsItem *> all = m_window.scene->items();
        m_live = QSet<const QGraphicsItem *>(all.cbegin(), all.cend());
        for (QGraphicsItem *item : sceneWalk(m_window.scene)) {
            // A relationship is keyed by its number as text, the form in which entities list it.
            // If two share a number, the later insert replaces the earlier one;
            // checkRelationships() notices that from the totals.
            if (isEntity(item))
                m_entities.append(item);
            else if (isRelationship(item))
                m_relationships.insert(slotText(item, RelationshipSlot::Number), item);
        }
    }

    // Entities must come before relationships, because checkEntity() fills m_listings. Meant for a
    // single call: a second one would append every listing again and make correct relationships
    // look listed twice.
    QStringList run()
    {
        checkTopLevel();
        for (const QGraphicsItem *entity : qAsConst(m_entities))
            checkEntity(entity);
        checkRelationships();
        checkWindowReferences();
        checkDialogs();
        return m_problems;
    }

private:
    void problem(const QString &text) { m_problems.append(text); }

    // Looks up the address without reading the item, so it may be asked about a pointer whose item
    // is already deleted.
    bool isLive(const QGraphicsItem *item) const { return m_live.contains(item); }

    void checkTopLevel()
    {
        // Children are skipped, since only an entity or a relationship may stand without a parent.
        // The set is unordered, so the order of these messages is not fixed.
        for (const QGraphicsItem *item : m_live) {
            if (!item->parentItem() && !isEntity(item) && !isRelationship(item))
                problem(QStringLiteral("loose %1 on the sheet").arg(describe(item)));
        }
        if (m_window.suzhCount != m_entities.size())
            problem(QStringLiteral("suzhCount %1 with %2 entities on the sheet")
                        .arg(m_window.suzhCount)
                        .arg(m_entities.size()));
    }

    void checkEntity(const QGraphicsItem *entity)
    {
        const QList<QGraphicsItem *> attributes = attributesOf(entity);
        const int count = slotInt(entity, EntitySlot::AttributeCount);
        if (count != attributes.size())
            problem(QStringLiteral("%1 counts %2 attributes but has %3")
                        .arg(describe(entity))
                        .arg(count)
                        .arg(attributes.size()));
        // The name text must sit right after the attributes: with 3 attributes it is child 3. The
        // stored count is used as the index, so the range is tested first and a wrong count
        // becomes a message instead of an out-of-range access.
        const QList<QGraphicsItem *> children = entity->childItems();
        if (count < 0 || count >= children.size() || !isKind(children.at(count), Kind::EntityText))
            problem(
                QStringLiteral("%1: no name text at child %2").arg(describe(entity)).arg(count));
        int keys = 0;
        for (const QGraphicsItem *attribute : attributes) {
            checkAttribute(attribute);
            keys += isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker)) ? 1 : 0;
        }
        // Script generation recounts keys as the attributes not marked "nokey",
        // so an unconfirmed attribute counts as a key from then on; the count
        // may be higher than the key attributes, never lower.
        const int keyCount = slotInt(entity, EntitySlot::KeyCount);
        // With 2 key attributes, a stored count of 2 or 3 passes and 1 is reported.
        if (keyCount < keys)
            problem(QStringLiteral("%1 counts %2 keys but has %3 key attributes")
                        .arg(describe(entity))
                        .arg(keyCount)
                        .arg(keys));
        checkRelationshipList(entity);
    }

    void checkAttribute(const QGraphicsItem *attribute)
    {
        // Exactly one child of each kind is required; a duplicate is reported with the same text
        // as a missing one.
        for (const QString &kind :
             {Kind::AttributeLine, Kind::AttributeText, Kind::DeleteAttributeHandle}) {
            if (childrenOfKind(attribute, kind).size() != 1)
                problem(QStringLiteral("%1 lacks its child %2").arg(describe(attribute), kind));
        }
        checkSigns(attribute);
    }

    // The sheet shows what the column's properties are.
    void checkSigns(const QGraphicsItem *attribute)
    {
        const auto *shown = dynamic_cast<const atribut *>(attribute);
        if (!shown)
            return;
        const ColumnProperties properties = columnProperties(attribute);
        if (shown->signs() != columnSigns(properties))
            problem(QStringLiteral("%1 shows \"%2\" for \"%3\"")
                        .arg(describe(attribute), shown->signs(), columnSigns(properties)));
        // The outline must be dashed exactly when the column is computed, so both a missing and a
        // leftover dash are reported.
        const bool dashed = shown->pen().style() == Qt::DashLine;
        if (dashed != properties.isComputed())
            problem(QStringLiteral("%1: outline %2 dashed, computed %3")
                        .arg(describe(attribute), dashed ? "is" : "is not",
                             properties.isComputed() ? "yes" : "no"));
    }

    // An entry is a relationship number, with a final "f" when this entity is the first end. For
    // entity 2, "5f" requires relationship 5 to name 2 as FirstEntity, while "5" requires 2 as
    // SecondEntity.
    void checkRelationshipList(const QGraphicsItem *entity)
    {
        const int number = slotInt(entity, EntitySlot::Number);
        for (const QString &entry : listEntries(entity, EntitySlot::RelationshipList)) {
            const bool main = entry.endsWith(QLatin1Char('f'));
            const QString relationshipNumber = main ? entry.chopped(1) : entry;
            const QGraphicsItem *relationship = m_relationships.value(relationshipNumber);
            const int end = main ? RelationshipSlot::FirstEntity : RelationshipSlot::SecondEntity;
            if (!relationship)
                problem(QStringLiteral("%1 lists \"%2\", which names no relationship")
                            .arg(describe(entity), entry));
            else if (slotInt(relationship, end) != number)
                problem(QStringLiteral("%1 lists \"%2\" but %3 names entity %4 at that end")
                            .arg(describe(entity), entry, describe(relationship))
                            .arg(slotInt(relationship, end)));
            // Recorded even when the entry was just reported, under the full text with its "f", so
            // the two ends are counted apart. An entity that repeats an entry is counted twice.
            m_listings[entry].append(entity);
        }
    }

    void checkRelationships()
    {
        for (auto it = m_relationships.cbegin(); it != m_relationships.cend(); ++it) {
            // Checks the opposite direction: each end that names an entity must be listed exactly
            // once, and an unset end not at all. If relationship 5 has FirstEntity 2 and
            // SecondEntity 0, one "5f" and no "5" are expected.
            const int mains = m_listings.value(it.key() + QLatin1Char('f')).size();
            const int secondaries = m_listings.value(it.key()).size();
            if (mains != endsNamed(it.value(), RelationshipSlot::FirstEntity) ||
                secondaries != endsNamed(it.value(), RelationshipSlot::SecondEntity))
                problem(QStringLiteral("%1 is listed by %2 main and %3 secondary entities")
                            .arg(describe(it.value()))
                            .arg(mains)
                            .arg(secondaries));
            if (childrenOfKind(it.value(), Kind::RelationshipLine).size() != 2)
                problem(QStringLiteral("%1 has not two lines").arg(describe(it.value())));
            checkRelationshipAttributes(it.value());
        }
        // The hash keeps one item per number, so it is smaller than the number of relationship
        // items when a number repeats.
        if (m_relationships.size() != itemsOfKind(m_window.scene, Kind::Relationship).size())
            problem(QStringLiteral("two relationships share a number"));
    }

    // Only an "M:N" diamond carries attributes, and counts them.
    void checkRelationshipAttributes(const QGraphicsItem *relationship)
    {
        const QList<QGraphicsItem *> attributes = attributesOf(relationship);
        const int count = slotInt(relationship, RelationshipSlot::AttributeCount);
        if (count != attributes.size())
            problem(QStringLiteral("%1 counts %2 attributes but has %3")
                        .arg(describe(relationship))
                        .arg(count)
                        .arg(attributes.size()));
        if (!attributes.isEmpty() && !isManyToMany(relationship))
            problem(QStringLiteral("%1 is not M:N but has attributes").arg(describe(relationship)));
        for (const QGraphicsItem *attribute : attributes)
            checkAttribute(attribute);
    }

    // An end without an entity number is listed by no entity.
    static int endsNamed(const QGraphicsItem *relationship, int end)
    {
        return slotInt(relationship, end) != 0 ? 1 : 0;
    }

    // A null pointer is accepted as "nothing selected or pending"; any other must be in the
    // snapshot.
    void checkReference(const char *name, const QGraphicsItem *item)
    {
        if (item && !isLive(item))
            problem(QStringLiteral("%1 points to an item that is not on the sheet")
                        .arg(QLatin1String(name)));
    }

    void checkWindowReferences()
    {
        checkReference("currentItem", m_window.currentItem);
        checkReference("suzhA", m_window.suzhA);
        checkReference("suzhB", m_window.suzhB);
        checkReference("newAtr", m_window.newAtr.data());
        checkReference("newSvyaz", m_window.newSvyaz.data());
        // Compared as an address only: it must not be read if it dangles.
        const textinell *text = m_window.newAtrText;
        // Starts true for a null pointer, which needs no match. Otherwise each live item is cast
        // and compared, so only items known to exist are read; items of other types cast to null
        // and cannot match.
        bool found = !text;
        for (const QGraphicsItem *item : m_live)
            found = found || dynamic_cast<const textinell *>(item) == text;
        if (!found)
            problem(QStringLiteral("newAtrText points to an item that is not on the sheet"));
    }

    void checkDialogs()
    {
        // Collects the editors that live items point to, so that a visible dialog outside this set
        // is one whose item has gone or no longer refers to it.
        QSet<const QWidget *> editors;
        for (const QGraphicsItem *item : m_live) {
            if (auto *entity = dynamic_cast<const suzhnost *>(item); entity && entity->editor)
                editors.insert(entity->editor);
            if (auto *attribute = dynamic_cast<const atribut *>(item);
                attribute && attribute->editor)
                editors.insert(attribute->editor);
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            const bool itemDialog =
                qobject_cast<suzhparam *>(widget) || qobject_cast<atrparam *>(widget);
            // Hidden dialogs are ignored, as are top-level widgets of other types.
            if (itemDialog && widget->isVisible() && !editors.contains(widget))
                problem(QStringLiteral("an open %1 belongs to no item on the sheet")
                            .arg(QLatin1String(widget->metaObject()->className())));
        }
    }

    const MainWindow &m_window;
    QSet<const QGraphicsItem *> m_live;
    QList<const QGraphicsItem *> m_entities;
    QHash<QString, const QGraphicsItem *> m_relationships;
    // Entities by list entry, "5f" and "5" being separate keys; filled by checkRelationshipList()
    // and read by checkRelationships().
    QHash<QString, QList<const QGraphicsItem *>> m_listings;
    QStringList m_problems;
};

} // namespace

QStringList problems(const MainWindow &window)
{
    return Checker(window).run();
}

} // namespace DiagramCheck
