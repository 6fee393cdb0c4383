/*
 * Looks through the diagram for what would make SQL Server reject its script and gathers one
 * sentence per finding in a single list. scriptObstacles fetches the entities once and passes them
 * to the name check, then entity by entity to the attribute check, which ends in the IDENTITY
 * check, and last to the comparison of foreign keys with the keys they reference. The helpers at
 * the top bring names and types into a comparable form, while the messages show them as the
 * diagram has them. The checks only read item slots and append to the list, so an empty result
 * means that nothing was found.
 */
#include "ddl/scriptcheck.h"

#include "model/attributes.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sqlnames.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {
// checkForeignKeys compares columns for these two degrees only and passes over relationships of
// another degree.
const QString OneToOne = QStringLiteral("1:1");
const QString OneToMany = QStringLiteral("1:N");

// Names compare as the server's default collation compares them: without
// regard to letter case, trailing blanks ignored.
QString folded(const QString &name)
{
    QString text = name;
    // Only blanks at the end go, leading ones still count: "Id  " and "ID" both become "id", while
    // " id" stays a different name.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text.toLower();
}

// Marks a name for the reader of a message; this is not the quoting a statement needs.
QString quoted(const QString &name)
{
    return QStringLiteral("«") + name + QStringLiteral("»");
}

// Starts a finding with the entity it is about. A blank name would leave nothing to look for, so
// the number from the entity's slot stands in for it.
QString entityTitle(const QGraphicsItem *entity)
{
    const QString name = entityName(entity);
    if (name.trimmed().isEmpty())
        return QCoreApplication::translate("ScriptCheck", "Сущность без имени (№%1)")
            .arg(slotText(entity, EntitySlot::Number));
    return QCoreApplication::translate("ScriptCheck", "Сущность %1").arg(quoted(name));
}

// The type as the column is declared, "varchar(50)".
QString declaredType(const QGraphicsItem *attribute)
{
    const QString definition = slotText(attribute, AttributeSlot::ColumnDef);
    const QString name = slotText(attribute, AttributeSlot::Name);
    // The definition is the name, one blank and the type: for the name "id" and the definition "id
    // varchar(50)" the text from position 3 on is "varchar(50)". A definition that does not start
    // this way falls back to the type slot.
    if (definition.startsWith(name + QLatin1Char(' ')))
        return definition.mid(name.size() + 1);
    return slotText(attribute, AttributeSlot::Type);
}

// An alias type compares as the type it is made from.
QString comparedType(const QGraphicsItem *attribute)
{
    const AliasType alias = aliasTypeOf(attribute);
    const QString type = alias.name.isEmpty() ? declaredType(attribute) : alias.base;
    // Case and blanks do not make types differ: "Decimal(10, 2)" and "decimal(10,2)" compare
    // equal. The result is for comparing only; messages use declaredType.
    return type.toLower().remove(QLatin1Char(' '));
}

// Tells whether a character or binary type is declared with length 0. The pattern wants nothing
// but zeros between the parentheses, so "varchar(0)" and "char( 00 )" match and "varchar(10)" does
// not.
bool hasZeroLength(const QGraphicsItem *attribute)
{
    static const QRegularExpression zero(
        QStringLiteral("^\\s*(n?char|n?varchar|binary|varbinary)\\s*\\(\\s*0+\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // A computed column is declared by its expression, without a type of its own, so a length left
    // in its slots does not matter.
    return !slotText(attribute, AttributeSlot::Computed).isEmpty()
               ? false
               : zero.match(declaredType(attribute)).hasMatch();
}

// Reports entities without a name and entities that would become the same table. It takes two
// passes, because the first finding about a name already tells how many entities share it.
void checkNames(const QList<QGraphicsItem *> &entities, QStringList &found)
{
    QHash<QString, int> tables;
    QSet<QString> reported;
    for (const QGraphicsItem *entity : entities) {
        const QString name = entityName(entity);
        if (name.trimmed().isEmpty())
            continue;
        const TableName table = tableNameOfEntity(name);
        // A table without a schema counts as one in dbo, so that "Orders" and "dbo.orders" meet
        // under the one key "dbo.orders". The second pass must build the key in the same way to
        // find the count again.
        const QString schema = table.schema.isEmpty() ? QStringLiteral("dbo") : table.schema;
        ++tables[folded(schema) + QLatin1Char('.') + folded(table.table)];
    }
    for (const QGraphicsItem *entity : entities) {
        const QString name = entityName(entity);
        if (name.trimmed().isEmpty()) {
            found.append(entityTitle(entity) +
                         QCoreApplication::translate("ScriptCheck", ": у сущности нет имени"));
            continue;
        }
        const TableName table = tableNameOfEntity(name);
        const QString schema = table.schema.isEmpty() ? QStringLiteral("dbo") : table.schema;
        const QString key = folded(schema) + QLatin1Char('.') + folded(table.table);
        // One finding per shared name, at the first entity that has it; the later ones find the
        // key in the set.
        if (tables.value(key) > 1 && !reported.contains(key)) {
            reported.insert(key);
            found.append(QCoreApplication::translate("ScriptCheck",
                                                     "Сущности с одним именем %1 в схеме %2: %3")
                             .arg(quoted(name), schema)
                             .arg(tables.value(key)));
        }
    }
}

// IDENTITY takes an integer type, or decimal and numeric without a scale.
bool takesIdentity(const QGraphicsItem *attribute)
{
    static const QRegularExpression integer(
        QStringLiteral(
            "^(tinyint|smallint|int|bigint|(decimal|numeric)(\\(\\s*\\d+\\s*(,\\s*0+\\s*)?\\))?)$"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern sees the compared type, so an alias counts as its base type and blanks are gone:
    // "int", "decimal" and "numeric(10,0)" pass, "decimal(10,2)" does not.
    return integer.match(comparedType(attribute)).hasMatch();
}

// What SQL Server refuses of IDENTITY columns: another type than an integer
// (2749), a DEFAULT beside it (1754), a second one in the table (2744).
void checkIdentities(const QGraphicsItem *entity, const QList<QGraphicsItem *> &attributes,
                     QStringList &found)
{
    QStringList identities;
    for (const QGraphicsItem *attribute : attributes) {
        if (isUnansweredRecord(attribute))
            continue;
        const ColumnProperties properties = columnProperties(attribute);
        // A computed column is skipped even if its identity flag is set.
        if (!properties.identity || properties.isComputed())
            continue;
        const QString name = quoted(slotText(attribute, AttributeSlot::Name));
        // Collected whatever its type, since the check for a second IDENTITY below counts every
        // one found here.
        identities.append(name);
        if (!takesIdentity(attribute))
            found.append(entityTitle(entity) +
                         QCoreApplication::translate(
                             "ScriptCheck", ": IDENTITY у атрибута %1 типа %2, а не целого")
                             .arg(name, declaredType(attribute)));
        if (!properties.defaultValue.isEmpty())
            found.append(entityTitle(entity) +
                         QCoreApplication::translate(
                             "ScriptCheck", ": у атрибута IDENTITY %1 задано значение по умолчанию")
                             .arg(name));
    }
    if (identities.size() > 1)
        found.append(
            entityTitle(entity) +
            QCoreApplication::translate("ScriptCheck", ": несколько атрибутов IDENTITY: ") +
            identities.join(QStringLiteral(", ")));
}

// Checks the columns of one entity for blank names, repeated names and zero lengths, then passes
// the same list on to the IDENTITY check. Names are counted before the loop so that the one
// finding per repeated name can give the total.
void checkAttributes(const QGraphicsItem *entity, QStringList &found)
{
    QHash<QString, int> names;
    const QList<QGraphicsItem *> attributes = attributesOf(entity);
    for (const QGraphicsItem *attribute : attributes)
        ++names[folded(slotText(attribute, AttributeSlot::Name))];
    QSet<QString> reported;
    for (const QGraphicsItem *attribute : attributes) {
        const QString name = slotText(attribute, AttributeSlot::Name);
        if (isUnansweredRecord(attribute))
            continue;
        if (name.trimmed().isEmpty()) {
            found.append(entityTitle(entity) +
                         QCoreApplication::translate("ScriptCheck", ": атрибут без имени"));
            // Without a name there is nothing to call the attribute by in the length finding, so
            // that check is left out for it.
            continue;
        }
        if (names.value(folded(name)) > 1 && !reported.contains(folded(name))) {
            reported.insert(folded(name));
            found.append(
                entityTitle(entity) +
                QCoreApplication::translate("ScriptCheck", ": атрибуты с одним именем %1: %2")
                    .arg(quoted(name))
                    .arg(names.value(folded(name))));
        }
        if (hasZeroLength(attribute))
            found.append(entityTitle(entity) +
                         QCoreApplication::translate("ScriptCheck", ": у атрибута %1 длина 0 (%2)")
                             .arg(quoted(name), declaredType(attribute)));
    }
    checkIdentities(entity, attributes, found);
}

// The attributes with any key marker, in the order attributesOf gives them. checkForeignKey pairs
// columns by position and relies on that order.
QList<const QGraphicsItem *> keyAttributes(const QGraphicsItem *entity)
{
    QList<const QGraphicsItem *> keys;
    for (const QGraphicsItem *attribute : attributesOf(entity)) {
        if (slotText(attribute, AttributeSlot::KeyMarker) != KeyMarker::NoKey)
            keys.append(attribute);
    }
    return keys;
}

// The first attribute whose folded name matches, or null where the entity has none.
const QGraphicsItem *attributeNamed(const QGraphicsItem *entity, const QString &name)
{
    for (const QGraphicsItem *attribute : attributesOf(entity)) {
        if (folded(slotText(attribute, AttributeSlot::Name)) == folded(name))
            return attribute;
    }
    return nullptr;
}

// The columns of a foreign key against the key they reference, pair by pair:
// those a foreign key read from a database names, or the secondary entity's
// own key for "1:1". Columns the script adds take the key's types.
void checkForeignKey(const QGraphicsItem *relationship, const QGraphicsItem *main,
                     const QGraphicsItem *secondary, QStringList &found)
{
    const QList<const QGraphicsItem *> referenced = keyAttributes(main);
    QList<const QGraphicsItem *> columns;
    const QString imported = slotText(relationship, RelationshipSlot::ImportedFkColumn);
    if (!imported.isEmpty()) {
        // A name without an attribute adds a null, which keeps the later columns at the positions
        // of their keys. With "a,b" and no attribute "a", "b" is still compared with the second
        // key column.
        for (const QString &name : imported.split(QLatin1Char(',')))
            columns.append(attributeNamed(secondary, name));
    } else if (slotText(relationship, RelationshipSlot::Degree) == OneToOne) {
        columns = keyAttributes(secondary);
    }
    // For "1:N" without imported columns the list is still empty here, so nothing is compared.
    // Lists of different length cannot be paired and give no finding either.
    if (columns.size() != referenced.size())
        return;
    for (int i = 0; i < columns.size(); ++i) {
        const QGraphicsItem *column = columns.at(i);
        const QGraphicsItem *key = referenced.at(i);
        // Compared in the folded form, but the finding below shows both types as declared.
        if (!column || comparedType(column) == comparedType(key))
            continue;
        found.append(
            QCoreApplication::translate(
                "ScriptCheck", "Связь %1 — %2: столбец %3 (%4) и ключ %5 (%6) разных типов")
                .arg(quoted(entityName(main)), quoted(entityName(secondary)),
                     quoted(slotText(column, AttributeSlot::Name)), declaredType(column),
                     quoted(slotText(key, AttributeSlot::Name)), declaredType(key)));
    }
}

// Finds the two entities of each relationship by the numbers in its slots and has their columns
// compared. A number that no entity carries gives null, and such a relationship is passed over.
void checkForeignKeys(const QGraphicsScene *scene, const QList<QGraphicsItem *> &entities,
                      QStringList &found)
{
    QHash<QString, const QGraphicsItem *> byNumber;
    for (const QGraphicsItem *entity : entities)
        byNumber.insert(slotText(entity, EntitySlot::Number), entity);
    for (const QGraphicsItem *relationship : itemsOfKind(scene, Kind::Relationship)) {
        const QString degree = slotText(relationship, RelationshipSlot::Degree);
        if (degree != OneToOne && degree != OneToMany)
            continue;
        const QGraphicsItem *main =
            byNumber.value(slotText(relationship, RelationshipSlot::FirstEntity));
        const QGraphicsItem *secondary =
            byNumber.value(slotText(relationship, RelationshipSlot::SecondEntity));
        if (main && secondary)
            checkForeignKey(relationship, main, secondary, found);
    }
}
} // namespace

QStringList scriptObstacles(const QGraphicsScene *scene)
{
    QStringList found;
    const QList<QGraphicsItem *> entities = itemsOfKind(scene, Kind::Entity);
    // The order of these calls is the order of the lines in the message.
    checkNames(entities, found);
    for (const QGraphicsItem *entity : entities)
        checkAttributes(entity, found);
    checkForeignKeys(scene, entities, found);
    return found;
}

// Puts one finding on each line below the heading. The heading is there even for an empty list, so
// the caller asks for the message only when there are obstacles.
QString scriptObstaclesMessage(const QStringList &obstacles)
{
    return QCoreApplication::translate("ScriptCheck",
                                       "Скрипт не сформирован. SQL Server не примет:\n") +
           obstacles.join(QLatin1Char('\n'));
}
