#include "model/scenewalk.h"

#include "model/itemdata.h"
#include "model/sheettext.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>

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
        if (isTextItem(text))
            names.append(plainTextOf(text));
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

QGraphicsItem *entityByNumber(const QGraphicsScene *scene, int number)
{
    const QList<QGraphicsItem *> found = entitiesWithNumber(scene, number);
    return found.isEmpty() ? nullptr : found.last();
}

QGraphicsItem *entityByName(const QGraphicsScene *scene, const QString &name)
{
    const QList<QGraphicsItem *> found = entitiesNamed(scene, name);
    return found.isEmpty() ? nullptr : found.last();
}

QList<QGraphicsItem *> linesOfEntity(const QGraphicsScene *scene, const QGraphicsItem *entity)
{
    const QStringList ids = listEntries(entity, EntitySlot::LineIds);
    return linesWithIds(scene, QSet<QString>(ids.cbegin(), ids.cend()));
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
    return relationshipsNumbered(scene, listedRelationshipNumbers(entity, includeMain));
}

QString relationshipTitle(const QGraphicsScene *scene, const QGraphicsItem *relationship)
{
    const auto endName = [scene, relationship](int numberSlot) {
        return entityName(entityByNumber(scene, slotInt(relationship, numberSlot)));
    };
    return QStringLiteral("«") + endName(RelationshipSlot::FirstEntity) + QStringLiteral(" — ") +
           endName(RelationshipSlot::SecondEntity) + QStringLiteral("» (") +
           slotText(relationship, RelationshipSlot::Degree) + QLatin1Char(')');
}
