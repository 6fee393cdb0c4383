#include "ddl/ddlgenerator.h"

#include "model/itemdata.h"
#include "model/scenewalk.h"

#include <QGraphicsItem>
#include <QSet>

#include <algorithm>

namespace {
const QString OneToOne = QStringLiteral("1:1");
const QString OneToMany = QStringLiteral("1:N");

// An entity joins relationships when its list holds at least one entry.
bool hasRelationshipEntries(const QGraphicsItem *entity)
{
    return slotText(entity, EntitySlot::RelationshipList).contains(QLatin1Char(';'));
}

void appendToStatement(QGraphicsItem *entity, const QString &text)
{
    setSlot(entity, EntitySlot::Statement, slotText(entity, EntitySlot::Statement) + text);
}
} // namespace

const DdlGenerator::RelationshipEnd DdlGenerator::FirstEnd{
    RelationshipSlot::FirstWorking,
    RelationshipSlot::FirstPkClause,
    RelationshipSlot::FirstName,
    RelationshipSlot::FirstKeyNames,
};
const DdlGenerator::RelationshipEnd DdlGenerator::SecondEnd{
    RelationshipSlot::SecondWorking,
    RelationshipSlot::SecondPkClause,
    RelationshipSlot::SecondName,
    RelationshipSlot::SecondKeyNames,
};

DdlGenerator::DdlGenerator(const QGraphicsScene *scene, bool &importPending)
    : m_scene(scene), m_importPending(importPending)
{
}

DdlScript DdlGenerator::generate()
{
    indexScene();
    for (QGraphicsItem *entity : qAsConst(m_entities))
        collectKeys(entity);
    nameKeyConstraints();
    for (QGraphicsItem *relationship : qAsConst(m_relationships))
        relateEntities(relationship);
    for (QGraphicsItem *entity : qAsConst(m_entities))
        buildTable(entity);
    if (m_script.entitiesWithoutKey.isEmpty())
        m_script.statements = closedStatements();
    return m_script;
}

void DdlGenerator::indexScene()
{
    const QList<QGraphicsItem *> walk = diagramItems(m_scene);
    for (int position = 0; position < walk.size(); ++position) {
        QGraphicsItem *item = walk.at(position);
        if (isEntity(item)) {
            m_entities.append(item);
            m_entitiesByNumber[slotText(item, EntitySlot::Number)].append({position, item});
        } else if (isRelationship(item)) {
            m_relationships.append(item);
            m_relationshipsByNumber[slotText(item, RelationshipSlot::Number)].append(item);
        }
    }
}

// Key collection: the entity's key and non-key columns, in child order.
void DdlGenerator::collectKeys(QGraphicsItem *entity)
{
    QString keyDefinitions, nonKeyDefinitions, keyNames, keyNamesJoined, lastKeyForeignKey;
    KeyColumns &keys = m_keyColumns[entity];
    for (const QGraphicsItem *attribute : attributesOf(entity)) {
        const QString definition = slotText(attribute, AttributeSlot::ColumnDef);
        // Only "nokey" leaves the key: an attribute whose dialog was never
        // confirmed has no marker and counts as a key.
        if (slotText(attribute, AttributeSlot::KeyMarker) == KeyMarker::NoKey) {
            nonKeyDefinitions += definition + QLatin1Char(',');
            continue;
        }
        const QString name = slotText(attribute, AttributeSlot::Name);
        if (keys.names.isEmpty()) {
            keyDefinitions = definition;
            keyNames = name;
            keyNamesJoined = name;
        } else {
            keyDefinitions = keyDefinitions.isEmpty()
                                 ? definition + QStringLiteral(" NOT NULL CONSTRAINT")
                                 : keyDefinitions + QLatin1Char(',') + definition;
            keyNames += QLatin1Char(',') + name;
            keyNamesJoined += QLatin1Char('_') + name;
        }
        lastKeyForeignKey = slotText(attribute, AttributeSlot::FkColumnDef);
        keys.names.append(name);
        keys.foreignKeyDefinitions.append(lastKeyForeignKey);
    }
    setSlot(entity, EntitySlot::KeyColumnDefs, keyDefinitions);
    setSlot(entity, EntitySlot::NonKeyColumnDefs, nonKeyDefinitions);
    setSlot(entity, EntitySlot::KeyNames, keyNames);
    setSlot(entity, EntitySlot::LastKeyFkColumnDef, lastKeyForeignKey);
    setSlot(entity, EntitySlot::Statement, QString());
    setSlot(entity, EntitySlot::KeyCount, keys.names.size());
    setSlot(entity, EntitySlot::KeyNamesJoined, keyNamesJoined);
}

// Constraint names must be unique within a database, and every table in a
// relationship names its key constraint after its key columns. The first table
// in script order keeps PK_<columns>; a later one with the same columns takes
// PK_<table>_<columns>.
void DdlGenerator::nameKeyConstraints()
{
    QSet<QString> relatedNumbers;
    for (const QGraphicsItem *relationship : qAsConst(m_relationships)) {
        relatedNumbers.insert(slotText(relationship, RelationshipSlot::FirstEntity));
        relatedNumbers.insert(slotText(relationship, RelationshipSlot::SecondEntity));
    }
    QSet<QString> used;
    for (const QGraphicsItem *entity : qAsConst(m_entities)) {
        if (!relatedNumbers.contains(slotText(entity, EntitySlot::Number)) ||
            !hasRelationshipEntries(entity))
            continue;
        const QString columns = slotText(entity, EntitySlot::KeyNamesJoined);
        QString name = QStringLiteral("PK_") + columns;
        if (used.contains(name)) {
            const QString qualified =
                QStringLiteral("PK_") + entityName(entity) + QLatin1Char('_') + columns;
            name = qualified;
            // Two tables of the same name: their statements clash anyway.
            for (int copy = 2; used.contains(name); ++copy)
                name = qualified + QLatin1Char('_') + QString::number(copy);
        }
        used.insert(name);
        m_keyConstraintNames.insert(entity, name);
    }
}

QString DdlGenerator::primaryKeyClause(const QGraphicsItem *entity) const
{
    const QString name = m_keyConstraintNames.value(
        entity, QStringLiteral("PK_") + slotText(entity, EntitySlot::KeyNamesJoined));
    return slotText(entity, EntitySlot::KeyColumnDefs) + QStringLiteral(" NOT NULL CONSTRAINT ") +
           name + QStringLiteral(" PRIMARY KEY(") + slotText(entity, EntitySlot::KeyNames) +
           QLatin1Char(')');
}

// Relationship pass: both ends of the relationship, in walk order, start their
// statements with their key clause and non-key columns.
void DdlGenerator::relateEntities(QGraphicsItem *relationship)
{
    const QString first = slotText(relationship, RelationshipSlot::FirstEntity);
    const QString second = slotText(relationship, RelationshipSlot::SecondEntity);
    QList<EntityAt> ends = m_entitiesByNumber.value(first);
    if (second != first)
        ends += m_entitiesByNumber.value(second);
    std::sort(ends.begin(), ends.end(),
              [](const EntityAt &a, const EntityAt &b) { return a.position < b.position; });
    for (const EntityAt &end : qAsConst(ends)) {
        if (slotText(end.entity, EntitySlot::Number) == first)
            relateFirstEntity(relationship, end.entity);
        else
            relateSecondEntity(relationship, end.entity);
    }
}

void DdlGenerator::relateFirstEntity(QGraphicsItem *relationship, QGraphicsItem *entity)
{
    const QString foreignKey = slotText(entity, EntitySlot::LastKeyFkColumnDef);
    setSlot(relationship, RelationshipSlot::FirstFkColumnDef, foreignKey);
    relateEnd(relationship, entity, FirstEnd, !foreignKey.isEmpty());
    m_firstEntityOf.insert(relationship, entity);
}

void DdlGenerator::relateSecondEntity(QGraphicsItem *relationship, QGraphicsItem *entity)
{
    const bool hasKey = !slotText(entity, EntitySlot::KeyNames).isEmpty();
    relateEnd(relationship, entity, SecondEnd, hasKey);
}

void DdlGenerator::relateEnd(QGraphicsItem *relationship, QGraphicsItem *entity,
                             const RelationshipEnd &end, bool hasKey)
{
    const QString nonKeyColumns = slotText(entity, EntitySlot::NonKeyColumnDefs);
    setSlot(relationship, end.nonKeyColumns, nonKeyColumns);
    if (hasKey) {
        setSlot(relationship, end.keyClause, primaryKeyClause(entity));
    } else {
        m_script.keyMissingInRelationship = true;
        m_script.entitiesWithoutKey.append(entityName(entity));
    }
    const QString name = entityName(entity);
    setSlot(relationship, end.name, name);
    setSlot(relationship, end.keyNames, slotText(entity, EntitySlot::KeyNames));
    setSlot(entity, EntitySlot::Statement,
            QStringLiteral("CREATE TABLE ") + name + QLatin1Char('(') +
                slotText(relationship, end.keyClause) + QLatin1Char(',') + nonKeyColumns);
}

// Table pass: a table in no relationship gets its plain statement; the
// relationships in which a table is the second entity add its foreign keys.
void DdlGenerator::buildTable(QGraphicsItem *entity)
{
    // No relationship on the sheet named this entity (its list only names
    // relationships that are gone): it stands alone.
    const bool related = !slotText(entity, EntitySlot::Statement).isEmpty();
    QStringList parts = slotText(entity, EntitySlot::RelationshipList).split(QLatin1Char(';'));
    if (parts.size() == 1 || !related) {
        buildStandaloneTable(entity);
        return;
    }
    parts.removeLast();
    appendForeignKeys(parts);
}

void DdlGenerator::buildStandaloneTable(QGraphicsItem *entity)
{
    const QString name = entityName(entity);
    QString statement = QStringLiteral("CREATE TABLE ") + name + QLatin1Char('(');
    QStringList keyNames;
    for (const QGraphicsItem *attribute : attributesOf(entity)) {
        statement += slotText(attribute, AttributeSlot::ColumnDef) + QLatin1Char(',');
        if (slotText(attribute, AttributeSlot::KeyMarker) != KeyMarker::NoKey)
            keyNames.append(slotText(attribute, AttributeSlot::Name));
    }
    if (slotInt(entity, EntitySlot::KeyCount) == 0)
        m_script.entitiesWithoutKey.append(name);
    statement +=
        QStringLiteral(" PRIMARY KEY(") + keyNames.join(QLatin1Char(',')) + QLatin1Char(')');
    setSlot(entity, EntitySlot::Statement, statement);
}

// Entries carrying "f" are relationships in which the entity is the first
// entity; those add nothing to its own table.
void DdlGenerator::appendForeignKeys(const QStringList &listParts)
{
    for (const QString &part : listParts) {
        if (part.contains(QLatin1Char('f')))
            continue;
        for (QGraphicsItem *relationship : m_relationshipsByNumber.value(part))
            appendClause(relationship);
    }
}

void DdlGenerator::appendClause(QGraphicsItem *relationship)
{
    const QString degree = slotText(relationship, RelationshipSlot::Degree);
    if (degree != OneToOne && degree != OneToMany)
        return;
    const QString second = slotText(relationship, RelationshipSlot::SecondEntity);
    for (const EntityAt &end : m_entitiesByNumber.value(second)) {
        if (degree == OneToOne)
            appendToStatement(end.entity, oneToOneClause(relationship));
        else if (takesImportedColumn(relationship))
            appendToStatement(end.entity, importedOneToManyClause(relationship));
        else
            appendToStatement(end.entity, oneToManyClause(relationship, firstKeys(relationship)));
    }
}

// The first one-to-many clause after an import names the column the import
// found; a relationship drawn by hand has none and leaves the switch set.
bool DdlGenerator::takesImportedColumn(const QGraphicsItem *relationship)
{
    if (!m_importPending || slotText(relationship, RelationshipSlot::ImportedFkColumn).isEmpty())
        return false;
    m_importPending = false;
    return true;
}

KeyColumns DdlGenerator::firstKeys(const QGraphicsItem *relationship) const
{
    return m_keyColumns.value(m_firstEntityOf.value(relationship));
}

// Emission: every statement closed, without the commas its last clause left.
QStringList DdlGenerator::closedStatements() const
{
    QStringList statements;
    statements.reserve(m_entities.size());
    for (const QGraphicsItem *entity : m_entities) {
        QString statement = slotText(entity, EntitySlot::Statement);
        while (statement.endsWith(QLatin1Char(',')))
            statement.chop(1);
        statements.append(statement + QStringLiteral(");"));
    }
    return statements;
}
