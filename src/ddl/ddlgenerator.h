#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "ddl/foreignkeys.h"

class QGraphicsItem;
class QGraphicsScene;

// What one generation produced: the closed CREATE TABLE statements in script
// order, or, when some entity has no primary key, the names to list instead.
struct DdlScript
{
    QStringList statements;
    // One name per finding, in the order found; an entity may appear once per
    // relationship end and once more as a table of its own.
    QStringList entitiesWithoutKey;
    // A relationship joins an entity without a primary key.
    bool keyMissingInRelationship = false;
};

// Turns the diagram into a T-SQL script. The diagram is read from item data
// slots only, and the intermediate results are left in the working slots of
// the entities and relationships. Every pass goes over lists taken from one
// scene walk, in walk order, so results follow the order in which items were
// added; lookups by number use hashes built from that walk.
class DdlGenerator
{
public:
    // `importPending` is the one-shot switch of an import: the first one-to-many
    // clause written for an imported relationship names its existing column and
    // clears it.
    DdlGenerator(const QGraphicsScene *scene, bool &importPending);

    DdlScript generate();

private:
    struct EntityAt
    {
        int position; // in the walk
        QGraphicsItem *entity;
    };
    // The working slots a relationship keeps for one of its two entities.
    struct RelationshipEnd
    {
        int nonKeyColumns;
        int keyClause;
        int name;
        int keyNames;
    };
    static const RelationshipEnd FirstEnd;
    static const RelationshipEnd SecondEnd;

    void indexScene();
    void collectKeys(QGraphicsItem *entity);
    void nameKeyConstraints();
    void relateEntities(QGraphicsItem *relationship);
    void relateFirstEntity(QGraphicsItem *relationship, QGraphicsItem *entity);
    void relateSecondEntity(QGraphicsItem *relationship, QGraphicsItem *entity);
    void relateEnd(QGraphicsItem *relationship, QGraphicsItem *entity, const RelationshipEnd &end,
                   bool hasKey);
    void buildTable(QGraphicsItem *entity);
    void buildStandaloneTable(QGraphicsItem *entity);
    void appendForeignKeys(const QStringList &listParts);
    void appendClause(QGraphicsItem *relationship);
    bool takesImportedColumn(const QGraphicsItem *relationship);
    KeyColumns firstKeys(const QGraphicsItem *relationship) const;
    QString primaryKeyClause(const QGraphicsItem *entity) const;
    QStringList closedStatements() const;

    const QGraphicsScene *m_scene;
    bool &m_importPending;
    DdlScript m_script;

    QList<QGraphicsItem *> m_entities;      // walk order
    QList<QGraphicsItem *> m_relationships; // walk order
    QHash<QString, QList<EntityAt>> m_entitiesByNumber;
    QHash<QString, QList<QGraphicsItem *>> m_relationshipsByNumber;
    QHash<const QGraphicsItem *, KeyColumns> m_keyColumns;
    QHash<const QGraphicsItem *, QString> m_keyConstraintNames;
    // The entity whose keys a relationship's working slots were last taken from.
    QHash<const QGraphicsItem *, const QGraphicsItem *> m_firstEntityOf;
};
