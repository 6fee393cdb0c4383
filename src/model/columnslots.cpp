/*
 * Converts between the property structures that the dialogs exchange and the data slots of
 * attributes and entities. Reading and writing must agree on the packed forms: an identity is
 * "seed,step" in one text, and a UNIQUE constraint is its column names joined by tabs. Since a
 * default leaves its slot unset, hasColumnProperties and hasTableProperties need only look for a
 * slot that is set. Writing column properties also refreshes the look of the attribute.
 */
#include "model/columnslots.h"

#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"

#include <QSet>

#include <iterator>

namespace {
// A property at its default leaves its slot unset.
void setOrClear(QGraphicsItem *item, int slot, const QVariant &value, bool used)
{
    if (used)
        setSlot(item, slot, value);
    else if (item->data(slot).isValid())
        item->setData(slot, QVariant());
}

void setText(QGraphicsItem *item, int slot, const QString &text)
{
    setOrClear(item, slot, text, !text.isEmpty());
}

// A flag is stored as true or not at all; a stored false would be a valid value and make
// anySlotSet report a property.
void setFlag(QGraphicsItem *item, int slot, bool flag)
{
    setOrClear(item, slot, true, flag);
}

bool flagOf(const QGraphicsItem *item, int slot)
{
    return item && item->data(slot).toBool();
}

// Holds the slots written by setColumnProperties and setAliasType. A slot added there but not here
// would leave a column whose sole property it is reported as having none.
const int ColumnSlots[] = {AttributeSlot::NotNull,   AttributeSlot::Identity,
                           AttributeSlot::Default,   AttributeSlot::Unique,
                           AttributeSlot::Check,     AttributeSlot::Computed,
                           AttributeSlot::Persisted, AttributeSlot::Description,
                           AttributeSlot::AliasBase, AttributeSlot::AliasNotNull};
const int TableSlots[] = {EntitySlot::Description, EntitySlot::UniqueConstraints,
                          EntitySlot::CheckConstraints, EntitySlot::Heap};

// The count comes from the caller because an array passed as a pointer no longer knows its size.
bool anySlotSet(const QGraphicsItem *item, const int *keys, int count)
{
    for (int i = 0; i < count; ++i) {
        if (item->data(keys[i]).isValid())
            return true;
    }
    return false;
}
} // namespace

ColumnProperties columnProperties(const QGraphicsItem *attribute)
{
    ColumnProperties properties;
    properties.notNull = flagOf(attribute, AttributeSlot::NotNull);
    const QString identity = slotText(attribute, AttributeSlot::Identity);
    if (!identity.isEmpty()) {
        // "100,5" gives seed 100 and step 5. Text without a comma gives step 0, as a missing or
        // unreadable number converts to zero.
        properties.identity = true;
        properties.identitySeed = identity.section(QLatin1Char(','), 0, 0).toLongLong();
        properties.identityStep = identity.section(QLatin1Char(','), 1, 1).toLongLong();
    }
    properties.defaultValue = slotText(attribute, AttributeSlot::Default);
    properties.unique = flagOf(attribute, AttributeSlot::Unique);
    properties.check = slotText(attribute, AttributeSlot::Check);
    properties.computed = slotText(attribute, AttributeSlot::Computed);
    properties.persisted = flagOf(attribute, AttributeSlot::Persisted);
    properties.description = slotText(attribute, AttributeSlot::Description);
    return properties;
}

void setColumnProperties(QGraphicsItem *attribute, const ColumnProperties &properties)
{
    setFlag(attribute, AttributeSlot::NotNull, properties.notNull);
    setText(attribute, AttributeSlot::Identity,
            properties.identity ? QString::number(properties.identitySeed) + QLatin1Char(',') +
                                      QString::number(properties.identityStep)
                                : QString());
    setText(attribute, AttributeSlot::Default, properties.defaultValue);
    setFlag(attribute, AttributeSlot::Unique, properties.unique);
    setText(attribute, AttributeSlot::Check, properties.check);
    setText(attribute, AttributeSlot::Computed, properties.computed);
    // Persisted has meaning only for a computed column, so the flag is dropped when there is no
    // expression.
    setFlag(attribute, AttributeSlot::Persisted, properties.persisted && properties.isComputed());
    setText(attribute, AttributeSlot::Description, properties.description);
    // Slots are written for whichever item is passed; only an atribut has an outline and signs to
    // refresh.
    if (auto *shown = dynamic_cast<atribut *>(attribute))
        shown->showProperties(properties.isComputed(), columnSigns(properties));
}

// The alias name is the attribute's own Type; a filled AliasBase is what marks that type as an
// alias.
AliasType aliasTypeOf(const QGraphicsItem *attribute)
{
    const QString base = slotText(attribute, AttributeSlot::AliasBase);
    if (base.isEmpty())
        return {};
    return {slotText(attribute, AttributeSlot::Type), base,
            flagOf(attribute, AttributeSlot::AliasNotNull)};
}

void setAliasType(QGraphicsItem *attribute, const AliasType &alias)
{
    // Without a name both slots are cleared, so an ordinary type keeps no leftover base. The name
    // itself is not written here: it belongs in the Type slot, which atribut::answer fills.
    setText(attribute, AttributeSlot::AliasBase, alias.name.isEmpty() ? QString() : alias.base);
    setFlag(attribute, AttributeSlot::AliasNotNull, !alias.name.isEmpty() && alias.notNull);
}

QList<AliasType> aliasTypesOnSheet(const QGraphicsScene *scene)
{
    QList<AliasType> aliases;
    QSet<QString> seen;
    for (const QGraphicsItem *entity : itemsOfKind(scene, Kind::Entity)) {
        for (const QGraphicsItem *attribute : attributesOf(entity)) {
            const AliasType alias = aliasTypeOf(attribute);
            // Names are compared without regard to case, and the first one met wins: after
            // "Phone", a later "PHONE" is skipped along with its base.
            if (alias.name.isEmpty() || seen.contains(alias.name.toLower()))
                continue;
            seen.insert(alias.name.toLower());
            aliases.append(alias);
        }
    }
    return aliases;
}

TableProperties tableProperties(const QGraphicsItem *entity)
{
    TableProperties properties;
    properties.description = slotText(entity, EntitySlot::Description);
    const QStringList uniques = entity->data(EntitySlot::UniqueConstraints).toStringList();
    // "A\tB" becomes the columns A and B of a single constraint; the list has one such text for
    // each constraint.
    for (const QString &columns : uniques)
        properties.uniqueConstraints.append(columns.split(QLatin1Char('\t')));
    properties.checks = entity->data(EntitySlot::CheckConstraints).toStringList();
    properties.heap = flagOf(entity, EntitySlot::Heap);
    return properties;
}

void setTableProperties(QGraphicsItem *entity, const TableProperties &properties)
{
    setText(entity, EntitySlot::Description, properties.description);
    QStringList uniques;
    for (const QStringList &columns : properties.uniqueConstraints) {
        // An empty column list is left out, since its joined text would be read back as a
        // constraint on one nameless column.
        if (!columns.isEmpty())
            uniques.append(columns.join(QLatin1Char('\t')));
    }
    setOrClear(entity, EntitySlot::UniqueConstraints, uniques, !uniques.isEmpty());
    QStringList checks;
    for (const QString &check : properties.checks) {
        // Blank conditions are dropped, and the others keep their text untrimmed. If none remains,
        // the slot is cleared.
        if (!check.trimmed().isEmpty())
            checks.append(check);
    }
    setOrClear(entity, EntitySlot::CheckConstraints, checks, !checks.isEmpty());
    setFlag(entity, EntitySlot::Heap, properties.heap);
}

bool hasColumnProperties(const QGraphicsItem *attribute)
{
    return anySlotSet(attribute, ColumnSlots, int(std::size(ColumnSlots)));
}

bool hasTableProperties(const QGraphicsItem *entity)
{
    return anySlotSet(entity, TableSlots, int(std::size(TableSlots)));
}

// The order is fixed: a NOT NULL identity column gives "NN ID". With none of the three the result
// is empty, and atribut::paint then draws no signs.
QString columnSigns(const ColumnProperties &properties)
{
    QStringList signs;
    if (properties.notNull)
        signs.append(QStringLiteral("NN"));
    if (properties.unique)
        signs.append(QStringLiteral("UQ"));
    if (properties.identity)
        signs.append(QStringLiteral("ID"));
    return signs.join(QLatin1Char(' '));
}
