#include "ddl/ddlgenerator.h"

#include "ddl/statementorder.h"
#include "model/attributes.h"
#include "model/chen.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sqlnames.h"

#include <QGraphicsItem>

#include <QCoreApplication>
#include <algorithm>

namespace {
const QString &OneToOne = Degree::OneToOne;
const QString &OneToMany = Degree::OneToMany;
const QString NotNull = QStringLiteral(" NOT NULL");
const QString DefaultSchema = QStringLiteral("dbo");
const QString ForeignKeySuffix = QStringLiteral("_FK");
QString missingEnd()
{
    return QCoreApplication::translate("DdlGenerator", "одной из её сущностей нет на листе");
}

// An entity joins relationships when its list holds at least one entry.
bool hasRelationshipEntries(const QGraphicsItem *entity)
{
    return slotText(entity, EntitySlot::RelationshipList).contains(QLatin1Char(';'));
}

void appendToStatement(QGraphicsItem *entity, const QString &text)
{
    setSlot(entity, EntitySlot::Statement, slotText(entity, EntitySlot::Statement) + text);
}

// Names of columns and constraints compare as the server's default collation
// does: without regard to letter case.
QString folded(const QString &name)
{
    return name.toLower();
}

// `base`, or `base` with "_2", "_3", ... where `taken` has it; the name given
// is taken from then on.
QString takeUniqueName(const QString &base, QSet<QString> &taken)
{
    QString name = base;
    for (int copy = 2; taken.contains(folded(name)); ++copy)
        name = base + QLatin1Char('_') + QString::number(copy);
    taken.insert(folded(name));
    return name;
}

// The attributes that are columns: an unanswered record would leave an empty
// name in the column list and the key.
QList<QGraphicsItem *> columnsOf(const QGraphicsItem *entity)
{
    QList<QGraphicsItem *> columns = attributesOf(entity);
    columns.erase(std::remove_if(columns.begin(), columns.end(), isUnansweredRecord),
                  columns.end());
    return columns;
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
    QSet<const QGraphicsItem *> taking;
    for (QGraphicsItem *entity : qAsConst(m_entities))
        takeOwnerKeys(entity, taking);
    for (const QGraphicsItem *entity : qAsConst(m_entities)) {
        const TableColumns &columns = m_columns[entity];
        m_script.primaryKeys.insert(entity, {columns.keyNames, columns.keyTypes});
    }
    nameKeyConstraints();
    for (QGraphicsItem *relationship : qAsConst(m_relationships))
        relateEntities(relationship);
    leaveOutRelationshipsWithoutEnds();
    for (QGraphicsItem *entity : qAsConst(m_entities))
        buildTable(entity);
    for (const QGraphicsItem *relationship : qAsConst(m_relationships)) {
        if (isManyToMany(relationship) && !m_leftOut.contains(relationship))
            buildJunctionTable(relationship);
    }
    if (m_script.entitiesWithoutKey.isEmpty()) {
        m_script.statements =
            schemaStatements() + aliasTypeStatements(attributeOwners()) + closedStatements();
        for (const QGraphicsItem *entity : qAsConst(m_entities))
            m_script.statements += descriptionStatements(entity);
    }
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

// Key collection: the entity's key and non-key columns, in child order. The
// working slots keep the names as the diagram has them; the statements take
// them quoted.
void DdlGenerator::collectKeys(QGraphicsItem *entity)
{
    QString keyDefinitions, nonKeyDefinitions, keyNamesJoined, lastKeyForeignKey;
    TableColumns &columns = m_columns[entity];
    const QString table = tableNameOfEntity(entityName(entity)).table;
    for (const QGraphicsItem *attribute : columnsOf(entity)) {
        const QString definition = slotText(attribute, AttributeSlot::ColumnDef);
        const QString name = slotText(attribute, AttributeSlot::Name);
        // Only "nokey" leaves the key: an attribute whose dialog was never
        // confirmed has no marker and counts as a key.
        const bool key = slotText(attribute, AttributeSlot::KeyMarker) != KeyMarker::NoKey;
        const QString quoted = columnDeclaration(
            attribute, quotedColumnDefinition(definition, name), table, key, m_constraintNames);
        columns.takenNames.insert(folded(name));
        columns.declarations.append(quoted);
        if (!key) {
            nonKeyDefinitions += definition + QLatin1Char(',');
            columns.nonKeyDefinitions += quoted + QLatin1Char(',');
            continue;
        }
        if (columns.keyNames.isEmpty()) {
            keyDefinitions = definition;
            columns.keyDefinitions = quoted;
            keyNamesJoined = name;
        } else if (keyDefinitions.isEmpty()) {
            keyDefinitions = definition + QStringLiteral(" NOT NULL CONSTRAINT");
            columns.keyDefinitions = quoted + QStringLiteral(" NOT NULL CONSTRAINT");
            keyNamesJoined += QLatin1Char('_') + name;
        } else {
            keyDefinitions += QLatin1Char(',') + definition;
            columns.keyDefinitions += QLatin1Char(',') + quoted;
            keyNamesJoined += QLatin1Char('_') + name;
        }
        lastKeyForeignKey = slotText(attribute, AttributeSlot::FkColumnDef);
        columns.keyNames.append(name);
        columns.keyTypes.append(definition.mid(name.size() + 1));
        columns.keyForeignKeyDefinitions.append(lastKeyForeignKey);
    }
    setSlot(entity, EntitySlot::KeyColumnDefs, keyDefinitions);
    setSlot(entity, EntitySlot::NonKeyColumnDefs, nonKeyDefinitions);
    setSlot(entity, EntitySlot::KeyNames, columns.keyNames.join(QLatin1Char(',')));
    setSlot(entity, EntitySlot::LastKeyFkColumnDef, lastKeyForeignKey);
    setSlot(entity, EntitySlot::Statement, QString());
    setSlot(entity, EntitySlot::KeyCount, columns.keyNames.size());
    setSlot(entity, EntitySlot::KeyNamesJoined, keyNamesJoined);
}

// Constraint names must be unique within a database, and every table in a
// relationship names its key constraint after its key columns. The first table
// in script order keeps PK_<columns>; a later one with the same columns takes
// PK_<table>_<columns>. Names differing only in letter case are the same name
// to the server.
void DdlGenerator::nameKeyConstraints()
{
    QSet<QString> relatedNumbers;
    for (const QGraphicsItem *relationship : qAsConst(m_relationships)) {
        relatedNumbers.insert(slotText(relationship, RelationshipSlot::FirstEntity));
        relatedNumbers.insert(slotText(relationship, RelationshipSlot::SecondEntity));
    }
    QSet<QString> &used = m_keyConstraintNamesTaken;
    for (const QGraphicsItem *entity : qAsConst(m_entities)) {
        if (!relatedNumbers.contains(slotText(entity, EntitySlot::Number)) ||
            !hasRelationshipEntries(entity))
            continue;
        const QString columns = slotText(entity, EntitySlot::KeyNamesJoined);
        const QString plain = QStringLiteral("PK_") + columns;
        // Two tables of the same name take numbers: their statements clash anyway.
        const QString qualified =
            QStringLiteral("PK_") + entityName(entity) + QLatin1Char('_') + columns;
        m_keyConstraintNames.insert(
            entity, takeUniqueName(used.contains(folded(plain)) ? qualified : plain, used));
    }
}

QString DdlGenerator::primaryKeyClause(const QGraphicsItem *entity) const
{
    const QString name = m_keyConstraintNames.value(
        entity, QStringLiteral("PK_") + slotText(entity, EntitySlot::KeyNamesJoined));
    const TableColumns &columns = *m_columns.find(entity);
    return columns.keyDefinitions + QStringLiteral(" NOT NULL CONSTRAINT ") + quotedName(name) +
           QStringLiteral(" PRIMARY KEY(") + quotedNameList(columns.keyNames) + QLatin1Char(')');
}

// Relationship pass: both ends of the relationship, in walk order, start their
// statements with their key clause and non-key columns. An entity that
// references itself is both ends at once.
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
        const QString number = slotText(end.entity, EntitySlot::Number);
        if (number == first)
            relateFirstEntity(relationship, end.entity);
        if (number == second)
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
    setSlot(relationship, end.nonKeyColumns, slotText(entity, EntitySlot::NonKeyColumnDefs));
    // A table read from a database without a primary key references others as it is.
    const bool heap = !hasKey && &end == &SecondEnd && tableProperties(entity).heap;
    if (heap) {
        setSlot(entity, EntitySlot::Statement,
                QStringLiteral("CREATE TABLE ") + quotedTableName(entityName(entity)) +
                    QLatin1Char('(') + m_columns.value(entity).nonKeyDefinitions);
        setSlot(relationship, end.name, entityName(entity));
        setSlot(relationship, end.keyNames, QString());
        return;
    }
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
            QStringLiteral("CREATE TABLE ") + quotedTableName(name) + QLatin1Char('(') +
                slotText(relationship, end.keyClause) + QLatin1Char(',') +
                m_columns.value(entity).nonKeyDefinitions);
}

// A relationship whose main or secondary entity is not on the sheet has no key
// to reference or no table to hold its columns.
void DdlGenerator::leaveOutRelationshipsWithoutEnds()
{
    for (const QGraphicsItem *relationship : qAsConst(m_relationships)) {
        const QString degree = slotText(relationship, RelationshipSlot::Degree);
        if (degree != OneToOne && degree != OneToMany && degree != Degree::ManyToMany)
            continue;
        if (m_entitiesByNumber.contains(slotText(relationship, RelationshipSlot::FirstEntity)) &&
            m_entitiesByNumber.contains(slotText(relationship, RelationshipSlot::SecondEntity)))
            continue;
        m_script.keyMissingInRelationship = true;
        leaveOut(relationship, missingEnd());
    }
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
    QString statement = QStringLiteral("CREATE TABLE ") + quotedTableName(name) + QLatin1Char('(');
    const TableColumns &columns = *m_columns.find(entity);
    for (const QString &declaration : columns.declarations)
        statement += declaration + QLatin1Char(',');
    // A table read from a database without a primary key stays a heap.
    const bool heap = columns.keyNames.isEmpty() && tableProperties(entity).heap;
    if (slotInt(entity, EntitySlot::KeyCount) == 0 && !heap)
        m_script.entitiesWithoutKey.append(name);
    if (!heap)
        statement +=
            QStringLiteral(" PRIMARY KEY(") + quotedNameList(columns.keyNames) + QLatin1Char(')');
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
    if ((degree != OneToOne && degree != OneToMany) || m_leftOut.contains(relationship))
        return;
    const QString second = slotText(relationship, RelationshipSlot::SecondEntity);
    for (const EntityAt &end : m_entitiesByNumber.value(second)) {
        ForeignKeyClause clause;
        if (!foreignKeyOf(relationship, end.entity, clause))
            return;
        appendToStatement(end.entity, foreignKeyClauseText(clause));
        m_appendedKeys[end.entity].append({clause, m_firstEntityOf.value(relationship)});
        m_script.foreignKeys.append(
            {relationship, end.entity, m_firstEntityOf.value(relationship), clause});
    }
}

// The columns of the foreign key: those a foreign key read from the database
// had, else for "1:1" the second entity's own key, else columns added for it.
// They reference the first entity's key column for column.
bool DdlGenerator::foreignKeyOf(const QGraphicsItem *relationship, const QGraphicsItem *second,
                                ForeignKeyClause &clause)
{
    const QGraphicsItem *first = m_firstEntityOf.value(relationship);
    if (!first) {
        leaveOut(relationship, missingEnd());
        return false;
    }
    const TableColumns firstColumns = m_columns.value(first);
    clause.referencedEntity = slotText(relationship, RelationshipSlot::FirstName);
    clause.referencedColumns = firstColumns.keyNames;
    // An identifying relationship's columns are the owner's part of the weak
    // entity's key.
    clause.columns = m_ownerKeyColumns.value(relationship);
    if (clause.columns.isEmpty())
        clause.columns = importedColumns(relationship);
    if (clause.columns.isEmpty()) {
        if (slotText(relationship, RelationshipSlot::Degree) == OneToOne)
            clause.columns = m_columns.value(second).keyNames;
        else
            clause.addedColumns = addColumnsFor(second, firstColumns, clause.columns,
                                                isTotalParticipation(relationship, false));
    }
    // An end without a key is listed instead of the script.
    if (clause.columns.isEmpty() || clause.referencedColumns.isEmpty())
        return false;
    if (clause.columns.size() != clause.referencedColumns.size()) {
        leaveOut(relationship,
                 QCoreApplication::translate("DdlGenerator",
                                             "столбцов внешнего ключа %1, а в первичном ключе "
                                             "сущности «%2» %3")
                     .arg(clause.columns.size())
                     .arg(clause.referencedEntity)
                     .arg(clause.referencedColumns.size()));
        return false;
    }
    clause.constraintName = uniqueForeignKeyName(relationship);
    return true;
}

// A relationship read from a database names the columns of its foreign key,
// which the second table already has; they serve every generation.
QStringList DdlGenerator::importedColumns(const QGraphicsItem *relationship)
{
    const QString columns = slotText(relationship, RelationshipSlot::ImportedFkColumn);
    if (columns.isEmpty())
        return {};
    m_importPending = false;
    return columns.split(QLatin1Char(','));
}

// One column per key column of the first entity, named after it with "_FK"
// and of its type; a name the table has already gets a number, so that two
// relationships between the same entities each have their own columns.
// Every row of a secondary entity that takes part totally has its main row:
// the columns are then NOT NULL.
QString DdlGenerator::addColumnsFor(const QGraphicsItem *second, const TableColumns &firstColumns,
                                    QStringList &columns, bool notNull)
{
    QSet<QString> &taken = m_columns[second].takenNames;
    QStringList definitions;
    for (int i = 0; i < firstColumns.keyNames.size(); ++i) {
        const QString base = firstColumns.keyNames.at(i) + ForeignKeySuffix;
        const QString name = takeUniqueName(base, taken);
        QString definition = firstColumns.keyForeignKeyDefinitions.at(i);
        if (definition.startsWith(base))
            definition = name + definition.mid(base.size());
        columns.append(name);
        definitions.append(quotedColumnDefinition(definition, name) +
                           (notNull ? NotNull : QString()));
    }
    return definitions.join(QLatin1Char(','));
}

// FK_<second entity>_<first entity>; a later foreign key that would take the
// same name gets a number.
QString DdlGenerator::uniqueForeignKeyName(const QGraphicsItem *relationship)
{
    return takeUniqueName(
        QStringLiteral("FK_") + slotText(relationship, RelationshipSlot::SecondName) +
            QLatin1Char('_') + slotText(relationship, RelationshipSlot::FirstName),
        m_foreignKeyNames);
}

void DdlGenerator::leaveOut(const QGraphicsItem *relationship, const QString &reason)
{
    if (m_leftOut.contains(relationship))
        return;
    m_leftOut.insert(relationship);
    m_script.leftOut.append(QCoreApplication::translate("DdlGenerator", "%1 не вошла в скрипт: %2.")
                                .arg(relationshipTitle(relationship), reason));
}

// "Связь «Dept — Emp» (1:N)": its main and secondary entity as the sheet names
// them, or as the relationship last knew them, "?" where neither tells.
QString DdlGenerator::relationshipTitle(const QGraphicsItem *relationship) const
{
    const auto endName = [this, relationship](int numberSlot, int nameSlot) {
        const QList<EntityAt> ends = m_entitiesByNumber.value(slotText(relationship, numberSlot));
        QString name =
            ends.isEmpty() ? slotText(relationship, nameSlot) : entityName(ends.constLast().entity);
        return name.isEmpty() ? QStringLiteral("?") : name;
    };
    return QCoreApplication::translate("DdlGenerator", "Связь «%1 — %2» (%3)")
        .arg(endName(RelationshipSlot::FirstEntity, RelationshipSlot::FirstName),
             endName(RelationshipSlot::SecondEntity, RelationshipSlot::SecondName),
             slotText(relationship, RelationshipSlot::Degree));
}

// The entities, then the "M:N" diamonds, whose attributes are columns.
QList<const QGraphicsItem *> DdlGenerator::attributeOwners() const
{
    QList<const QGraphicsItem *> owners(m_entities.cbegin(), m_entities.cend());
    for (const QGraphicsItem *relationship : m_relationships) {
        if (isManyToMany(relationship))
            owners.append(relationship);
    }
    return owners;
}

// Every schema other than the default one that a table of the script lives
// in, created before the tables, once each, in the order of its first table.
QStringList DdlGenerator::schemaStatements() const
{
    QStringList statements;
    QSet<QString> seen{folded(DefaultSchema)};
    const auto need = [&statements, &seen](const QString &schema) {
        if (schema.isEmpty() || seen.contains(folded(schema)))
            return;
        seen.insert(folded(schema));
        statements.append(createSchemaStatement(schema) + QLatin1Char(';'));
    };
    for (const QGraphicsItem *entity : m_entities)
        need(tableNameOfEntity(entityName(entity)).schema);
    for (const QString &table : m_junctionTables)
        need(tableNameOfEntity(table).schema);
    // The alias types the script creates live in schemas too.
    for (const QGraphicsItem *owner : attributeOwners()) {
        for (const QGraphicsItem *attribute : attributesOf(owner)) {
            if (!slotText(attribute, AttributeSlot::AliasBase).isEmpty())
                need(tableNameOfEntity(slotText(attribute, AttributeSlot::Type)).schema);
        }
    }
    return statements;
}

// Emission: every statement closed, without the commas its last clause left,
// the table constraints last. A table comes after the tables it references;
// where references go round in a circle, the foreign keys that close it are
// added by ALTER TABLE once all the tables exist. The junction tables of
// "M:N" relationships follow the entities' tables.
QStringList DdlGenerator::closedStatements()
{
    QVector<QVector<int>> references(m_entities.size());
    QHash<const QGraphicsItem *, int> place;
    for (int i = 0; i < m_entities.size(); ++i)
        place.insert(m_entities.at(i), i);
    for (int i = 0; i < m_entities.size(); ++i) {
        for (const AppendedKey &key : m_appendedKeys.value(m_entities.at(i)))
            references[i].append(place.value(key.referenced, i));
    }
    const StatementOrder order = referencedFirst(references);
    QStringList statements;
    statements.reserve(m_entities.size());
    QStringList laterKeys;
    for (const int i : order.order) {
        QGraphicsItem *entity = m_entities.at(i);
        for (const AppendedKey &key : m_appendedKeys.value(entity)) {
            if (!order.deferred.value(i).contains(place.value(key.referenced, i)))
                continue;
            const QString inlineClause = foreignKeyClauseText(key.clause);
            const QString kept = key.clause.addedColumns.isEmpty()
                                     ? QString()
                                     : key.clause.addedColumns + QLatin1Char(',');
            QString statement = slotText(entity, EntitySlot::Statement);
            const int at = statement.lastIndexOf(inlineClause);
            if (at < 0)
                continue;
            statement.replace(at, inlineClause.size(), kept);
            setSlot(entity, EntitySlot::Statement, statement);
            ForeignKeyClause added = key.clause;
            added.addedColumns.clear();
            QString constraint = foreignKeyClauseText(added);
            constraint.chop(1);
            laterKeys.append(QStringLiteral("ALTER TABLE ") + quotedTableName(entityName(entity)) +
                             QStringLiteral(" ADD") + constraint + QLatin1Char(';'));
        }
        statements.append(closedStatement(entity));
    }
    return statements + m_junctionStatements + laterKeys;
}

QString DdlGenerator::closedStatement(const QGraphicsItem *entity)
{
    QString statement = slotText(entity, EntitySlot::Statement);
    while (statement.endsWith(QLatin1Char(',')))
        statement.chop(1);
    const QString table = tableNameOfEntity(entityName(entity)).table;
    return statement + tableConstraintClauses(entity, table, m_constraintNames) +
           QStringLiteral(");");
}

// The relationship through which a weak entity is told apart: the first one
// in walk order of which it is the secondary entity and that identifies it.
const QGraphicsItem *DdlGenerator::identifyingRelationshipOf(const QGraphicsItem *weak) const
{
    if (!isWeakEntity(weak))
        return nullptr;
    const QString number = slotText(weak, EntitySlot::Number);
    for (const QGraphicsItem *relationship : m_relationships) {
        if (slotText(relationship, RelationshipSlot::SecondEntity) == number &&
            isIdentifying(relationship) &&
            m_entitiesByNumber.contains(slotText(relationship, RelationshipSlot::FirstEntity)))
            return relationship;
    }
    return nullptr;
}

// A weak entity's key is its owner's whole key (itself perhaps an owner's key
// and a partial key) followed by its own partial key. The owner's columns keep
// the names a database gave them, else the owner's key names, with
// "_<owner>" where the weak entity has the name already. A ring of weak
// entities owning each other takes no keys around the ring.
void DdlGenerator::takeOwnerKeys(QGraphicsItem *entity, QSet<const QGraphicsItem *> &taking)
{
    const QGraphicsItem *relationship = identifyingRelationshipOf(entity);
    if (!relationship || m_ownerKeyColumns.contains(relationship) || taking.contains(entity))
        return;
    taking.insert(entity);
    QGraphicsItem *owner =
        m_entitiesByNumber.value(slotText(relationship, RelationshipSlot::FirstEntity))
            .constLast()
            .entity;
    takeOwnerKeys(owner, taking);
    const TableColumns ownerColumns = m_columns.value(owner);
    TableColumns &columns = m_columns[entity];
    const QString kept = slotText(relationship, RelationshipSlot::MainKeyColumns);
    QStringList names = kept.isEmpty() ? QStringList() : kept.split(QLatin1Char(','));
    if (names.size() != ownerColumns.keyNames.size() || names.contains(QString())) {
        names.clear();
        const QString ownerTable = tableNameOfEntity(entityName(owner)).table;
        for (const QString &key : ownerColumns.keyNames) {
            const QString base = columns.takenNames.contains(folded(key))
                                     ? key + QLatin1Char('_') + ownerTable
                                     : key;
            names.append(takeUniqueName(base, columns.takenNames));
        }
    } else {
        for (const QString &name : qAsConst(names))
            columns.takenNames.insert(folded(name));
    }
    QStringList definitions;
    QStringList foreignKeyDefinitions;
    for (int i = 0; i < names.size(); ++i) {
        const QString &type = ownerColumns.keyTypes.at(i);
        definitions.append(quotedName(names.at(i)) + QLatin1Char(' ') + type);
        foreignKeyDefinitions.append(fkColumnDefinition(names.at(i), type));
    }
    if (!columns.keyDefinitions.isEmpty())
        definitions.append(columns.keyDefinitions);
    columns.keyDefinitions = definitions.join(QLatin1Char(','));
    columns.keyNames = names + columns.keyNames;
    columns.keyTypes = ownerColumns.keyTypes + columns.keyTypes;
    columns.keyForeignKeyDefinitions = foreignKeyDefinitions + columns.keyForeignKeyDefinitions;
    setSlot(entity, EntitySlot::KeyNames, columns.keyNames.join(QLatin1Char(',')));
    setSlot(entity, EntitySlot::KeyNamesJoined, columns.keyNames.join(QLatin1Char('_')));
    setSlot(entity, EntitySlot::LastKeyFkColumnDef, columns.keyForeignKeyDefinitions.constLast());
    m_ownerKeyColumns.insert(relationship, names);
    taking.remove(entity);
}

// An "M:N" relationship becomes a table of its own: both entities' keys, which
// together are its primary key and each a foreign key, then its attributes.
void DdlGenerator::buildJunctionTable(const QGraphicsItem *relationship)
{
    const QList<EntityAt> mains =
        m_entitiesByNumber.value(slotText(relationship, RelationshipSlot::FirstEntity));
    const QList<EntityAt> secondaries =
        m_entitiesByNumber.value(slotText(relationship, RelationshipSlot::SecondEntity));
    if (mains.isEmpty() || secondaries.isEmpty())
        return;
    const QGraphicsItem *main = mains.constLast().entity;
    const QGraphicsItem *secondary = secondaries.constLast().entity;
    const TableColumns mainColumns = m_columns.value(main);
    const TableColumns secondaryColumns = m_columns.value(secondary);
    if (mainColumns.keyNames.isEmpty() || secondaryColumns.keyNames.isEmpty())
        return;
    const QString table = junctionTableName(relationship);
    const QList<QGraphicsItem *> attributes = attributesOf(relationship);

    // A key name that both entities have, or that an attribute of the
    // relationship has, is told apart by its entity's name.
    QSet<QString> taken;
    QSet<QString> mainClashes, secondaryClashes;
    for (const QGraphicsItem *attribute : attributes)
        taken.insert(folded(slotText(attribute, AttributeSlot::Name)));
    for (const QString &key : secondaryColumns.keyNames)
        mainClashes.insert(folded(key));
    for (const QString &key : mainColumns.keyNames)
        secondaryClashes.insert(folded(key));
    mainClashes += taken;
    secondaryClashes += taken;
    const QStringList mainKeys = junctionKeyColumns(
        relationship, main, RelationshipSlot::MainKeyColumns, mainClashes, taken);
    const QStringList secondaryKeys = junctionKeyColumns(
        relationship, secondary, RelationshipSlot::SecondaryKeyColumns, secondaryClashes, taken);

    QStringList definitions;
    for (int i = 0; i < mainKeys.size(); ++i)
        definitions.append(quotedName(mainKeys.at(i)) + QLatin1Char(' ') +
                           mainColumns.keyTypes.at(i) + NotNull);
    for (int i = 0; i < secondaryKeys.size(); ++i)
        definitions.append(quotedName(secondaryKeys.at(i)) + QLatin1Char(' ') +
                           secondaryColumns.keyTypes.at(i) + NotNull);
    QStringList keyNames = mainKeys + secondaryKeys;
    const QString tableName = tableNameOfEntity(table).table;
    for (const QGraphicsItem *attribute : attributes) {
        const QString name = slotText(attribute, AttributeSlot::Name);
        const bool key = slotText(attribute, AttributeSlot::KeyMarker) != KeyMarker::NoKey;
        definitions.append(columnDeclaration(
            attribute, quotedColumnDefinition(slotText(attribute, AttributeSlot::ColumnDef), name),
            tableName, key, m_constraintNames));
        if (key)
            keyNames.append(name);
    }
    const QString keyName = takeUniqueName(QStringLiteral("PK_") + tableNameOfEntity(table).table,
                                           m_keyConstraintNamesTaken);
    definitions.append(QStringLiteral("CONSTRAINT ") + quotedName(keyName) +
                       QStringLiteral(" PRIMARY KEY(") + quotedNameList(keyNames) +
                       QLatin1Char(')'));
    ScriptJunctionTable junction{relationship,
                                 table,
                                 mainKeys + secondaryKeys,
                                 mainColumns.keyTypes.mid(0, mainKeys.size()) +
                                     secondaryColumns.keyTypes.mid(0, secondaryKeys.size()),
                                 keyNames,
                                 {}};
    for (const auto &[columns, end] :
         {std::pair{mainKeys, main}, std::pair{secondaryKeys, secondary}}) {
        ForeignKeyClause clause;
        definitions.append(junctionForeignKey(table, columns, clause, end));
        junction.foreignKeys.append({relationship, relationship, end, clause});
    }
    m_script.junctionTables.append(junction);
    m_junctionTables.append(table);
    m_junctionStatements.append(QStringLiteral("CREATE TABLE ") + quotedTableName(table) +
                                QLatin1Char('(') + definitions.join(QLatin1Char(',')) +
                                QStringLiteral(");"));
}

// The junction table's columns for one end's key: as the database named them,
// else the key's names, "<key>_<entity>" where they clash.
QStringList DdlGenerator::junctionKeyColumns(const QGraphicsItem *relationship,
                                             const QGraphicsItem *end, int keptColumnsSlot,
                                             const QSet<QString> &clashing,
                                             QSet<QString> &taken) const
{
    const QStringList keys = m_columns.value(end).keyNames;
    const QStringList kept = slotText(relationship, keptColumnsSlot).split(QLatin1Char(','));
    if (kept.size() == keys.size() && !kept.contains(QString())) {
        for (const QString &name : kept)
            taken.insert(folded(name));
        return kept;
    }
    const QString entityTable = tableNameOfEntity(entityName(end)).table;
    QStringList names;
    for (const QString &key : keys) {
        const QString base =
            clashing.contains(folded(key)) ? key + QLatin1Char('_') + entityTable : key;
        names.append(takeUniqueName(base, taken));
    }
    return names;
}

QString DdlGenerator::junctionForeignKey(const QString &table, const QStringList &columns,
                                         ForeignKeyClause &clause, const QGraphicsItem *end)
{
    const QString entity = entityName(end);
    const QString name = takeUniqueName(QStringLiteral("FK_") + tableNameOfEntity(table).table +
                                            QLatin1Char('_') + tableNameOfEntity(entity).table,
                                        m_foreignKeyNames);
    clause.constraintName = name;
    clause.columns = columns;
    clause.referencedEntity = entity;
    clause.referencedColumns = m_columns.value(end).keyNames;
    QString text = foreignKeyClauseText(clause).trimmed();
    text.chop(1); // the "," that ends a clause inside an entity's statement
    return text;
}
