#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "ddl/columnclauses.h"
#include "ddl/foreignkeys.h"

class QGraphicsItem;
class QGraphicsScene;

// A foreign key the script declares: the relationship it comes from, the
// table (secondary entity) that holds it and the one (main entity) it references.
struct ScriptForeignKey
{
    const QGraphicsItem *relationship = nullptr;
    const QGraphicsItem *table = nullptr;
    const QGraphicsItem *referencedTable = nullptr;
    ForeignKeyClause clause;
};

// The junction table an "M:N" relationship becomes: its key columns are the
// two ends' keys (with their types), then the relationship's key attributes;
// its foreign keys reference the main and the secondary entity.
struct ScriptJunctionTable
{
    const QGraphicsItem *relationship = nullptr;
    QString name;
    QStringList endKeyColumns;
    QStringList endKeyTypes;
    QStringList primaryKey;
    QVector<ScriptForeignKey> foreignKeys; // table: the relationship
};

// What one generation produced: the closed statements in script order (the
// schemas the tables need, then one CREATE TABLE per entity), or, when some
// entity has no primary key, the names to list instead.
struct DdlScript
{
    QStringList statements;
    // One name per finding, in the order found; an entity may appear once per
    // relationship end and once more as a table of its own.
    QStringList entitiesWithoutKey;
    // A relationship joins an entity without a primary key, or an end that is
    // not on the sheet.
    bool keyMissingInRelationship = false;
    // Relationships the script leaves out, one sentence each, naming them and
    // telling why.
    QStringList leftOut;
    // Every foreign key of the entities' statements, in the order of their tables.
    QVector<ScriptForeignKey> foreignKeys;
    QVector<ScriptJunctionTable> junctionTables;
    // Each entity's primary key as its statement declares it: a weak entity's
    // starts with its owner's key.
    struct PrimaryKey
    {
        QStringList columns;
        QStringList types;
    };
    QHash<const QGraphicsItem *, PrimaryKey> primaryKeys;
};

// Turns the diagram into a T-SQL script. The diagram is read from item data
// slots only, and the intermediate results are left in the working slots of
// the entities and relationships. Every pass goes over lists taken from one
// scene walk, in walk order, so results follow the order in which items were
// added; lookups by number use hashes built from that walk.
class DdlGenerator
{
public:
    // `importPending` is the switch an import sets; it is cleared once a
    // clause names the columns a foreign key read from the database had.
    DdlGenerator(const QGraphicsScene *scene, bool &importPending);

    DdlScript generate();

private:
    struct EntityAt
    {
        int position; // in the walk
        QGraphicsItem *entity;
    };
    // An entity's columns as its statements write them.
    struct TableColumns
    {
        QStringList keyNames;
        QStringList keyForeignKeyDefinitions; // "id_FK int", per key column
        QStringList keyTypes;                 // "int", "varchar(50)", per key column
        QString keyDefinitions;               // quoted, joined by ","
        QString nonKeyDefinitions;            // quoted, each followed by ","
        QStringList declarations;             // every column in child order, as declared
        QSet<QString> takenNames;             // folded to lower case, added ones too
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
    void leaveOutRelationshipsWithoutEnds();
    void takeOwnerKeys(QGraphicsItem *entity, QSet<const QGraphicsItem *> &taking);
    const QGraphicsItem *identifyingRelationshipOf(const QGraphicsItem *weak) const;
    void buildJunctionTable(const QGraphicsItem *relationship);
    QStringList junctionKeyColumns(const QGraphicsItem *relationship, const QGraphicsItem *end,
                                   int keptColumnsSlot, const QSet<QString> &clashing,
                                   QSet<QString> &taken) const;
    QString junctionForeignKey(const QString &table, const QStringList &columns,
                               ForeignKeyClause &clause, const QGraphicsItem *end);
    void buildTable(QGraphicsItem *entity);
    void buildStandaloneTable(QGraphicsItem *entity);
    void appendForeignKeys(const QStringList &listParts);
    void appendClause(QGraphicsItem *relationship);
    bool foreignKeyOf(const QGraphicsItem *relationship, const QGraphicsItem *second,
                      ForeignKeyClause &clause);
    QStringList importedColumns(const QGraphicsItem *relationship);
    QString addColumnsFor(const QGraphicsItem *second, const TableColumns &firstColumns,
                          QStringList &columns, bool notNull);
    QString uniqueForeignKeyName(const QGraphicsItem *relationship);
    void leaveOut(const QGraphicsItem *relationship, const QString &reason);
    QString relationshipTitle(const QGraphicsItem *relationship) const;
    QString primaryKeyClause(const QGraphicsItem *entity) const;
    QList<const QGraphicsItem *> attributeOwners() const;
    QStringList schemaStatements() const;
    QStringList closedStatements();
    QString closedStatement(const QGraphicsItem *entity);

    // A foreign key appended to the statement of its second entity.
    struct AppendedKey
    {
        ForeignKeyClause clause;
        const QGraphicsItem *referenced;
    };

    const QGraphicsScene *m_scene;
    bool &m_importPending;
    DdlScript m_script;

    QList<QGraphicsItem *> m_entities;      // walk order
    QList<QGraphicsItem *> m_relationships; // walk order
    QHash<QString, QList<EntityAt>> m_entitiesByNumber;
    QHash<QString, QList<QGraphicsItem *>> m_relationshipsByNumber;
    QHash<const QGraphicsItem *, TableColumns> m_columns;
    QHash<const QGraphicsItem *, QString> m_keyConstraintNames;
    QSet<QString> m_foreignKeyNames; // folded to lower case
    // The entity whose keys a relationship's working slots were last taken from.
    QHash<const QGraphicsItem *, const QGraphicsItem *> m_firstEntityOf;
    QSet<const QGraphicsItem *> m_leftOut;
    QSet<QString> m_keyConstraintNamesTaken; // folded to lower case
    // A weak entity's columns that hold its owner's key, by identifying relationship.
    QHash<const QGraphicsItem *, QStringList> m_ownerKeyColumns;
    // The junction tables of "M:N" relationships, closed, in walk order.
    QStringList m_junctionStatements;
    QStringList m_junctionTables;
    QHash<const QGraphicsItem *, QList<AppendedKey>> m_appendedKeys;
    ConstraintNames m_constraintNames; // DEFAULT, UNIQUE and CHECK constraints
};
