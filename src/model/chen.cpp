/*
 * Answers questions about weak entities, participation and many-to-many relationships from the
 * data slots of the sheet's items, and sets weakness and participation. What follows from those
 * slots, such as whether a relationship is identifying or drawn total, is worked out on each call
 * and stored nowhere. A changed slot therefore shows only after a redraw, which both setters
 * request once they have written it.
 */
#include "model/chen.h"

#include "model/attributes.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sqlnames.h"
#include "model/svyaz.h"

#include <QGraphicsScene>

bool isManyToMany(const QGraphicsItem *relationship)
{
    return isRelationship(relationship) &&
           slotText(relationship, RelationshipSlot::Degree) == Degree::ManyToMany;
}

bool carriesAttributes(const QGraphicsItem *item)
{
    return isEntity(item) || isManyToMany(item);
}

int attributeCountSlot(const QGraphicsItem *owner)
{
    // An owner that is not a relationship is taken for an entity, so callers make sure beforehand
    // that the item carries attributes.
    return isRelationship(owner) ? RelationshipSlot::AttributeCount : EntitySlot::AttributeCount;
}

bool isWeakEntity(const QGraphicsItem *entity)
{
    return isEntity(entity) && entity->data(EntitySlot::Weak).toBool();
}

void setWeakEntity(QGraphicsItem *entity, bool weak)
{
    if (isWeakEntity(entity) == weak)
        return;
    // A strong entity leaves the slot unset, as every entity had it before.
    setSlot(entity, EntitySlot::Weak, weak ? QVariant(true) : QVariant());
    // The weakness must already be stored here: underlineAttributeName asks isPartialKey, which
    // reads it from the parent entity to choose between a dashed and a solid underline.
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        if (isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker)))
            underlineAttributeName(attribute);
    }
    entity->update();
    updateRelationshipsOf(entity);
}

bool isPartialKey(const QGraphicsItem *attribute)
{
    return isAttribute(attribute) && isWeakEntity(attribute->parentItem()) &&
           isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker));
}

QGraphicsItem *secondaryEntityOf(const QGraphicsItem *relationship)
{
    if (!relationship || !relationship->scene())
        return nullptr;
    // The relationship holds its entities by number, so the lookup needs a scene; off the sheet
    // the answer is null.
    return entityByNumber(relationship->scene(),
                          slotInt(relationship, RelationshipSlot::SecondEntity));
}

bool isIdentifying(const QGraphicsItem *relationship)
{
    if (!isRelationship(relationship) || isManyToMany(relationship))
        return false;
    // Equal numbers mean a relationship of an entity with itself, which has no separate owner
    // through which a weak entity's rows could be told apart.
    if (slotInt(relationship, RelationshipSlot::FirstEntity) ==
        slotInt(relationship, RelationshipSlot::SecondEntity))
        return false;
    return isWeakEntity(secondaryEntityOf(relationship));
}

bool isTotalParticipation(const QGraphicsItem *relationship, bool mainEnd)
{
    const int slot =
        mainEnd ? RelationshipSlot::MainParticipation : RelationshipSlot::SecondaryParticipation;
    return slotText(relationship, slot) == Participation::Total;
}

bool drawnTotal(const QGraphicsItem *relationship, bool mainEnd)
{
    return isTotalParticipation(relationship, mainEnd) || (!mainEnd && isIdentifying(relationship));
}

void setParticipation(QGraphicsItem *relationship, const QString &main, const QString &secondary)
{
    // Partial participation leaves the slots unset, as every relationship had them.
    auto store = [relationship](int slot, const QString &value) {
        // Text other than Total, an empty one included, counts as partial and clears the slot.
        setSlot(relationship, slot,
                value == Participation::Total ? QVariant(Participation::Total) : QVariant());
    };
    store(RelationshipSlot::MainParticipation, main);
    store(RelationshipSlot::SecondaryParticipation, secondary);
    relationship->update();
    // Updating the relationship repaints only its own area, and its children may lie outside it.
    for (QGraphicsItem *child : relationship->childItems())
        child->update();
}

QString endCardinality(const QGraphicsItem *relationship, bool mainEnd)
{
    // An identifying "1:N" with nothing chosen gives "(0,N)" at the main end and "(1,1)" at the
    // secondary one, because drawnTotal makes the weak end total.
    const QString degree = slotText(relationship, RelationshipSlot::Degree);
    // A main row may have many secondary rows in "1:N"; a secondary row one main row.
    const bool many = degree == Degree::ManyToMany || (degree == Degree::OneToMany && mainEnd);
    return QStringLiteral("(%1,%2)").arg(drawnTotal(relationship, mainEnd) ? QStringLiteral("1")
                                                                           : QStringLiteral("0"),
                                         many ? QStringLiteral("N") : QStringLiteral("1"));
}

bool showsChenMarks(const QGraphicsItem *relationship)
{
    return isManyToMany(relationship) || isTotalParticipation(relationship, true) ||
           isTotalParticipation(relationship, false) || isIdentifying(relationship);
}

QString junctionTableName(const QGraphicsItem *relationship)
{
    // Trimming serves only the test: a description of blanks falls back to the joined names, while
    // any other is returned with its spaces.
    const QString description = slotText(relationship, RelationshipSlot::Description);
    if (!description.trimmed().isEmpty())
        return description;
    return tableNameOfEntity(slotText(relationship, RelationshipSlot::FirstName)).table +
           QLatin1Char('_') +
           tableNameOfEntity(slotText(relationship, RelationshipSlot::SecondName)).table;
}

void updateRelationshipsOf(QGraphicsItem *entity)
{
    if (!entity->scene())
        return;
    for (QGraphicsItem *relationship : relationshipsOfEntity(entity->scene(), entity, true)) {
        if (auto *diamond = dynamic_cast<svyaz *>(relationship))
            diamond->refreshChenLook();
    }
}
