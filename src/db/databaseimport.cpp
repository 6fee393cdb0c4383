#include "db/databaseimport.h"

#include "app/mainwindow.h"
#include "app/myscene.h"
#include "db/catalogstatements.h"
#include "db/collationcodepage.h"
#include "model/atribut.h"
#include "model/attributes.h"
#include "model/itemdata.h"
#include "model/lines.h"
#include "model/relationshipitems.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/svyaz.h"
#include "model/textinbox.h"

#include <QTextCodec>

#include <algorithm>

namespace {
using namespace CatalogStatement;

const QString DatabaseCollation =
    QStringLiteral("select collation_name from sys.databases where name = db_name()");

const QString DiagramTable = QStringLiteral("sysdiagrams");
const QString OneToOne = QStringLiteral("1:1");
const QString OneToMany = QStringLiteral("1:N");

QGraphicsItem *lastOf(const QHash<QString, QList<QGraphicsItem *>> &byName, const QString &name)
{
    const auto found = byName.constFind(name);
    return found == byName.cend() ? nullptr : found->constLast();
}

using EndNames = QPair<QString, QString>; // referenced (first) and referencing (second) table

// Relationships by the table names the import wrote on them, in walk order.
QHash<EndNames, QList<QGraphicsItem *>> relationshipsByEnds(const QGraphicsScene *scene)
{
    QHash<EndNames, QList<QGraphicsItem *>> byEnds;
    for (QGraphicsItem *relationship : itemsOfKind(scene, Kind::Relationship)) {
        byEnds[EndNames(slotText(relationship, RelationshipSlot::FirstWorking),
                        slotText(relationship, RelationshipSlot::SecondWorking))]
            .append(relationship);
    }
    return byEnds;
}
} // namespace

DatabaseImport::DatabaseImport(MainWindow &window) : w(window) {}

DatabaseImport::~DatabaseImport() = default;

void DatabaseImport::run()
{
    importTables();
    markPrimaryKeys();
    importForeignKeys();
    importDegrees();
}

void DatabaseImport::importTables()
{
    const Rows rows = runStatement(q1, TablesAndColumns).value_or(Rows());
    QString previousTable;
    suzhnost *entity = nullptr;
    for (const QStringList &row : rows) {
        if (row.value(0) != previousTable) {
            previousTable = row.value(0);
            entity = addEntity(previousTable);
        }
        auto *attribute = new atribut();
        QObject::connect(attribute, &atribut::sendTekuzhAtr, &w, &MainWindow::reciveTekuzhSuzh);
        w.setAtr(entity, attribute, row.value(1), KeyMarker::NoKey, row.value(2), row.value(3));
    }
}

suzhnost *DatabaseImport::addEntity(const QString &name)
{
    auto *entity = new suzhnost();
    ++w.suzhCount;
    setSlot(entity, EntitySlot::Number, w.suzhCount);
    w.setSuzh(entity, name);
    entity->setPos((w.suzhCount - 1) * 300, 100);
    return entity;
}

void DatabaseImport::markPrimaryKeys()
{
    const Rows tables = runStatement(q1, UserTables).value_or(Rows());
    const QHash<QString, QList<QGraphicsItem *>> entities = entitiesByName(w.scene);
    for (const QStringList &table : tables) {
        const QString name = table.value(0);
        if (name == DiagramTable)
            continue;
        const Rows keys =
            runPrepared(q2, PrimaryKeyColumnsByName, QStringLiteral(":id2"), nameParameter(name))
                .value_or(Rows());
        const QList<QGraphicsItem *> named = entities.value(name);
        for (const QStringList &key : keys) {
            for (QGraphicsItem *entity : named)
                markKeyColumn(entity, key.value(0));
        }
    }
    q2.clear();
}

void DatabaseImport::markKeyColumn(QGraphicsItem *entity, const QString &column)
{
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        auto *nameText = dynamic_cast<QGraphicsTextItem *>(attributeNameText(attribute));
        if (!nameText || nameText->toPlainText() != column)
            continue;
        setSlot(attribute, AttributeSlot::KeyMarker, KeyMarker::Key);
        setSlot(attribute, AttributeSlot::Name, column);
        underlineAttributeName(attribute);
        addToSlot(entity, EntitySlot::KeyCount, 1);
    }
}

// Foreign keys are named "FK_" + referencing table + "_" + referenced table;
// the name is all that tells the two ends apart.
void DatabaseImport::importForeignKeys()
{
    const Rows constraints = runStatement(q1, ForeignKeyNames).value_or(Rows());
    const QHash<QString, QList<QGraphicsItem *>> entities = entitiesByName(w.scene);
    for (const QStringList &constraint : constraints) {
        const QStringList parts = constraint.value(0).mid(3).split(QLatin1Char('_'));
        const QString referencing = parts.value(0);
        const QString referenced = parts.value(1);
        QGraphicsItem *second = lastOf(entities, referencing);
        // A table referencing itself is only ever taken for the second end.
        QGraphicsItem *first = referenced == referencing ? nullptr : lastOf(entities, referenced);
        addRelationship(referencing, referenced, second, first);
    }
}

void DatabaseImport::addRelationship(const QString &referencing, const QString &referenced,
                                     QGraphicsItem *second, QGraphicsItem *first)
{
    auto *diamond = new svyaz();
    w.newSvyaz = diamond;
    setSlot(diamond, Slot::Kind, Kind::Relationship);
    if (second) {
        setSlot(diamond, RelationshipSlot::SecondEntity, slotInt(second, EntitySlot::Number));
        setSlot(diamond, RelationshipSlot::SecondWorking, referencing);
        setSlot(diamond, RelationshipSlot::SecondName, referencing);
    }
    if (first) {
        setSlot(diamond, RelationshipSlot::FirstEntity, slotInt(first, EntitySlot::Number));
        setSlot(diamond, RelationshipSlot::FirstWorking, referenced);
        setSlot(diamond, RelationshipSlot::FirstName, referenced);
    }
    const int number = ++w.svyazCounter;
    setSlot(diamond, RelationshipSlot::Number, number);
    setSlot(diamond, RelationshipSlot::Degree, OneToOne);
    w.scene->addItem(diamond);

    textinbox *description = relationshipText(Kind::DescriptionText, QPointF(0, 50),
                                              QStringLiteral("<center></center>"));
    connectPositionProtocol(&w, diamond);
    const QString entry = QString::number(number);
    lineS *firstLine =
        connectorLine(first ? first : placeholder(), ++w.lineCounter, entry + QLatin1Char('f'));
    lineS *secondLine = connectorLine(second ? second : placeholder(), ++w.lineCounter, entry);
    firstLine->setParentItem(diamond);
    secondLine->setParentItem(diamond);
    description->setParentItem(diamond);
}

QGraphicsItem *DatabaseImport::placeholder()
{
    placeholders.push_back(std::make_unique<suzhnost>());
    return placeholders.back().get();
}

// One row per column of a foreign key. The relationship is one-to-one when
// that column is a primary-key column of the referencing table; a degree text
// is added for every pair of the column and a primary-key column.
void DatabaseImport::importDegrees()
{
    const Rows columns = runStatement(q1, ForeignKeyColumns).value_or(Rows());
    q3.emplace();
    q4.emplace();
    const QHash<EndNames, QList<QGraphicsItem *>> relationships = relationshipsByEnds(w.scene);
    for (const QStringList &column : columns) {
        const QString foreignKeyColumn = column.value(0);
        const std::optional<QString> referenced =
            lookUpName(q2, TableNameById, QStringLiteral(":id"), column.value(1), referencedNames);
        const Rows &keys = primaryKeyColumns(column.value(2));
        for (const QStringList &key : keys) {
            const std::optional<QString> referencing = lookUpName(
                *q4, UserTableNameById, QStringLiteral(":id3"), column.value(2), referencingNames);
            if (!referenced || !referencing)
                continue;
            const QString degree = foreignKeyColumn == key.value(0) ? OneToOne : OneToMany;
            for (QGraphicsItem *relationship :
                 relationships.value(EndNames(*referenced, *referencing)))
                addDegree(relationship, degree, foreignKeyColumn);
        }
    }
}

void DatabaseImport::addDegree(QGraphicsItem *relationship, const QString &degree,
                               const QString &foreignKeyColumn)
{
    relationshipText(Kind::DegreeText, QPointF(0, -10), degreeHtml(degree))
        ->setParentItem(relationship);
    setSlot(relationship, RelationshipSlot::Degree, degree);
    if (degree == OneToMany) {
        setSlot(relationship, RelationshipSlot::ImportedFkColumn, foreignKeyColumn);
        w.dbImportPending = true;
    }
}

// The name in the first row; no value when the statement fails or finds nothing.
std::optional<QString> DatabaseImport::lookUpName(QSqlQuery &query, const QString &statement,
                                                  const QString &placeholder, const QString &id,
                                                  QHash<QString, std::optional<QString>> &known)
{
    const auto found = known.constFind(id);
    if (found != known.cend())
        return *found;
    const Rows rows = runPrepared(query, statement, placeholder, id).value_or(Rows());
    std::optional<QString> name;
    if (!rows.isEmpty())
        name = rows.first().value(0);
    known.insert(id, name);
    return name;
}

const Rows &DatabaseImport::primaryKeyColumns(const QString &tableId)
{
    auto found = keyColumnsByTable.find(tableId);
    if (found == keyColumnsByTable.end()) {
        found = keyColumnsByTable.insert(
            tableId, runPrepared(*q3, PrimaryKeyColumnsById, QStringLiteral(":id2"), tableId)
                         .value_or(Rows()));
    }
    return *found;
}

// The driver converts bound text into the code page of the database's
// collation and fails on a character the code page lacks, which also leaves the
// connection unable to run anything more. Such a name goes as its UTF-16 bytes,
// which the server compares with a name as the same Unicode text.
QVariant DatabaseImport::nameParameter(const QString &name)
{
    const bool ascii = std::all_of(name.cbegin(), name.cend(),
                                   [](QChar character) { return character.unicode() < 0x80; });
    if (ascii)
        return name;
    if (!codePage) {
        QSqlQuery query;
        const Rows rows = runStatement(query, DatabaseCollation).value_or(Rows());
        codePage = rows.isEmpty() ? nullptr : codecOfCollation(rows.first().value(0));
    }
    if (*codePage && (*codePage)->canEncode(name))
        return name;
    return QTextCodec::codecForName("UTF-16LE")->fromUnicode(name);
}
