#include "model/scenewalk.h"

#include "model/itemdata.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QSet>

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
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : sceneWalk(scene)) {
        if (isKind(item, kind))
            found.append(item);
    }
    return found;
}

QGraphicsItem *entityByNumber(const QGraphicsScene *scene, int number)
{
    QGraphicsItem *found = nullptr;
    for (QGraphicsItem *entity : itemsOfKind(scene, Kind::Entity)) {
        if (slotInt(entity, EntitySlot::Number) == number)
            found = entity;
    }
    return found;
}

QGraphicsItem *entityByName(const QGraphicsScene *scene, const QString &name)
{
    QGraphicsItem *found = nullptr;
    for (QGraphicsItem *text : itemsOfKind(scene, Kind::EntityText)) {
        auto *textItem = qgraphicsitem_cast<QGraphicsTextItem *>(text);
        if (textItem && textItem->toPlainText() == name)
            found = text->parentItem();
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

QList<QGraphicsItem *> linesOfEntity(const QGraphicsScene *scene, const QGraphicsItem *entity)
{
    QList<QGraphicsItem *> found;
    const QStringList ids = listEntries(entity, EntitySlot::LineIds);
    if (ids.isEmpty())
        return found;
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    for (QGraphicsItem *line : itemsOfKind(scene, Kind::RelationshipLine)) {
        if (wanted.contains(slotText(line, LineSlot::Id)))
            found.append(line);
    }
    return found;
}

QList<QGraphicsItem *> relationshipsOfEntity(const QGraphicsScene *scene,
                                             const QGraphicsItem *entity, bool includeMain)
{
    QSet<QString> wanted;
    for (const QString &entry : listEntries(entity, EntitySlot::RelationshipList)) {
        if (!entry.endsWith(QLatin1Char('f')))
            wanted.insert(entry);
        else if (includeMain)
            wanted.insert(entry.chopped(1));
    }
    QList<QGraphicsItem *> found;
    if (wanted.isEmpty())
        return found;
    for (QGraphicsItem *relationship : itemsOfKind(scene, Kind::Relationship)) {
        if (wanted.contains(slotText(relationship, RelationshipSlot::Number)))
            found.append(relationship);
    }
    return found;
}

QHash<QString, QList<QGraphicsItem *>> entitiesByName(const QGraphicsScene *scene)
{
    QHash<QString, QList<QGraphicsItem *>> byName;
    for (QGraphicsItem *entity : itemsOfKind(scene, Kind::Entity))
        byName[entityName(entity)].append(entity);
    return byName;
}
