// Deleting entities, attributes and relationships: the current item (delS) or
// every selected item at once (deleteItems).
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "model/chen.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sheethistory.h"
#include "model/sqlnames.h"
#include "model/textinell.h"

#include <QCoreApplication>
#include <QGraphicsTextItem>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

namespace {
QString deletionQuestion()
{
    return QCoreApplication::translate("MainWindow", "Вы действительно хотите удалить?");
}

QString mainEntityRefusal()
{
    return QCoreApplication::translate("MainWindow", "Вы хотите удалить главную сущность");
}

bool userConfirmsDeletion(QWidget *parent, const QString &question)
{
    return QMessageBox::question(parent, QCoreApplication::translate("MainWindow", "Удаление"),
                                 question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString plainText(const QGraphicsItem *item)
{
    auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(item);
    return text ? text->toPlainText() : QString();
}

// Statements for the next generated script, each on a line of its own.
void queueStatement(QTextEdit *pending, const QString &statement)
{
    QTextCursor cursor(pending->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(statement + QStringLiteral(";\n"));
}

// Compares pointers only: `text` may already be gone.
bool holdsText(const QGraphicsItem *root, const textinell *text)
{
    const QList<QGraphicsItem *> children = root->childItems();
    for (QGraphicsItem *child : children) {
        if (child == text || holdsText(child, text))
            return true;
    }
    return false;
}

// The name text of the attribute built last is let go first, so that it never
// points into a subtree leaving the sheet. The item stays alive for undo.
void destroyItem(MainWindow &window, QGraphicsItem *doomed)
{
    if (window.newAtrText && holdsText(doomed, window.newAtrText))
        window.newAtrText = nullptr;
    SheetHistory::retire(doomed);
}

// Both ends forget the relationship, then it goes with its lines and texts. The
// ends keep the ids of its lines; they match no line any more.
void removeRelationship(MainWindow &window, QGraphicsItem *relationship)
{
    const QString number = slotText(relationship, RelationshipSlot::Number);
    const QStringList entries{number, number + QLatin1Char('f')};
    for (const int end : {slotInt(relationship, RelationshipSlot::FirstEntity),
                          slotInt(relationship, RelationshipSlot::SecondEntity)}) {
        for (QGraphicsItem *entity : entitiesWithNumber(window.scene, end))
            removeListEntries(entity, EntitySlot::RelationshipList, entries);
    }
    destroyItem(window, relationship);
}

// The secondary entity's table holds the foreign key a relationship was read from.
void queueDropForeignKey(MainWindow &window, const QGraphicsItem *relationship)
{
    const QString foreignKey = slotText(relationship, RelationshipSlot::ImportedFkName);
    if (!window.dbImported || foreignKey.isEmpty())
        return;
    const QGraphicsItem *secondary =
        entityByNumber(window.scene, slotInt(relationship, RelationshipSlot::SecondEntity));
    queueStatement(window.pendingSqlEdit,
                   QStringLiteral("ALTER TABLE ") + bracketedTableName(entityName(secondary)) +
                       QStringLiteral(" DROP CONSTRAINT ") + bracketedName(foreignKey));
}

// On an imported sheet the database's foreign key goes with the relationship.
// An "M:N" relationship read from a database was its junction table.
void deleteRelationship(MainWindow &window, QGraphicsItem *relationship)
{
    queueDropForeignKey(window, relationship);
    if (window.dbImported && isManyToMany(relationship))
        queueStatement(window.pendingSqlEdit,
                       QStringLiteral("DROP TABLE ") +
                           bracketedTableName(junctionTableName(relationship)));
    removeRelationship(window, relationship);
}

bool isMainOfSome(const QGraphicsItem *entity)
{
    const QStringList entries = listEntries(entity, EntitySlot::RelationshipList);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const QString &entry) { return entry.contains(QLatin1Char('f')); });
}

// The relationships in which the entity is secondary go with it; one in which
// it is the main entity keeps it on the sheet. True when the entity went.
bool deleteEntityUnlessMain(MainWindow &window, QGraphicsItem *entity)
{
    const bool isMain = isMainOfSome(entity);
    // A table that goes takes its foreign keys along; one that stays loses them.
    for (QGraphicsItem *relationship : relationshipsOfEntity(window.scene, entity, false)) {
        if (isMain)
            deleteRelationship(window, relationship);
        else
            removeRelationship(window, relationship);
    }
    if (isMain)
        return false;

    if (window.dbImported) {
        queueStatement(window.pendingSqlEdit,
                       QStringLiteral("DROP TABLE ") + bracketedTableName(entityName(entity)));
    } else {
        window.freeSuzhNumber = slotInt(entity, EntitySlot::Number);
        window.atrButton->setEnabled(false);
    }
    destroyItem(window, entity);
    --window.suzhCount;
    return true;
}

void showMessage(MainWindow &window, const QString &text)
{
    window.msgBox->setText(text);
    window.msgBox->show();
}

// The relationships whose foreign key, read from a database, takes this column.
QList<QGraphicsItem *> relationshipsUsingColumn(const QGraphicsScene *scene,
                                                const QGraphicsItem *attribute)
{
    QList<QGraphicsItem *> using_;
    const QString column = slotText(attribute, AttributeSlot::Name);
    for (QGraphicsItem *relationship :
         relationshipsOfEntity(scene, attribute->parentItem(), false)) {
        const QStringList columns =
            slotText(relationship, RelationshipSlot::ImportedFkColumn).split(QLatin1Char(','));
        if (columns.contains(column))
            using_.append(relationship);
    }
    return using_;
}

// Without the column the foreign key cannot stand: the relationship takes its
// own "<key>_FK" columns in the next script, and on an imported sheet the
// database's foreign key is dropped before the column it depends on.
void releaseForeignKeysOn(MainWindow &window, const QGraphicsItem *attribute)
{
    for (QGraphicsItem *relationship : relationshipsUsingColumn(window.scene, attribute)) {
        queueDropForeignKey(window, relationship);
        setSlot(relationship, RelationshipSlot::ImportedFkColumn, QString());
        setSlot(relationship, RelationshipSlot::ImportedFkName, QString());
    }
}

void deleteAttribute(MainWindow &window, QGraphicsItem *attribute)
{
    QGraphicsItem *entity = attribute->parentItem();
    releaseForeignKeysOn(window, attribute);
    // An attribute of an "M:N" diamond is a column of its junction table.
    const QString table = isRelationship(entity) ? junctionTableName(entity) : entityName(entity);
    if (window.dbImported) {
        queueStatement(window.pendingSqlEdit,
                       QStringLiteral("ALTER TABLE ") + bracketedTableName(table) +
                           QStringLiteral(" DROP COLUMN ") +
                           bracketedName(plainText(attributeNameText(attribute))));
    }
    if (isEntity(entity) && isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker)))
        addToSlot(entity, EntitySlot::KeyCount, -1);
    addToSlot(entity, attributeCountSlot(entity), -1);
    destroyItem(window, attribute);
}

// The question names every relationship that would lose a foreign-key column.
QString deletionQuestion(const QGraphicsScene *scene, const QList<QGraphicsItem *> &doomed)
{
    QStringList notes;
    for (const QGraphicsItem *item : doomed) {
        // An attribute whose entity goes too takes no foreign key from a table that stays.
        if (!isAttribute(item) || doomed.contains(item->parentItem()))
            continue;
        for (const QGraphicsItem *relationship : relationshipsUsingColumn(scene, item)) {
            notes.append(QCoreApplication::translate(
                             "MainWindow", "Атрибут «%1» входит во внешний ключ связи %2: связь "
                                           "получит собственный столбец внешнего ключа (_FK).")
                             .arg(slotText(item, AttributeSlot::Name),
                                  relationshipTitle(scene, relationship)));
        }
    }
    if (notes.isEmpty())
        return deletionQuestion();
    return deletionQuestion() + QStringLiteral("\n\n") + notes.join(QLatin1Char('\n'));
}

void deleteOne(MainWindow &window, QGraphicsItem *item)
{
    if (isEntity(item)) {
        if (!deleteEntityUnlessMain(window, item))
            showMessage(window, mainEntityRefusal());
    } else if (isAttribute(item)) {
        deleteAttribute(window, item);
    } else if (isRelationship(item)) {
        deleteRelationship(window, item);
    }
}

bool isDiagramElement(const QGraphicsItem *item)
{
    return isEntity(item) || isAttribute(item) || isRelationship(item);
}

QList<ItemRef> refsOfKind(const QList<QGraphicsItem *> &items,
                          bool (*ofKind)(const QGraphicsItem *))
{
    QList<ItemRef> refs;
    for (QGraphicsItem *item : items) {
        if (ofKind(item))
            refs.append(ItemRef(item));
    }
    return refs;
}

// Entities are deleted as long as one of them is no main entity any more: a
// secondary entity going takes its relationships along, which may free the
// main one. The rest are asked to go one by one, as delS asks; those that stay
// are returned.
QList<ItemRef> deleteEntities(MainWindow &window, QList<ItemRef> entities)
{
    for (bool progress = true; progress;) {
        progress = false;
        for (const ItemRef &entity : qAsConst(entities)) {
            if (entity && !isMainOfSome(entity))
                progress = deleteEntityUnlessMain(window, entity) || progress;
        }
    }
    QList<ItemRef> kept;
    for (const ItemRef &entity : qAsConst(entities)) {
        if (entity && !deleteEntityUnlessMain(window, entity))
            kept.append(entity);
    }
    return kept;
}

// What deleting the item may change: the item, the relationships that go with
// it or lose a foreign-key column, and their ends.
QList<QGraphicsItem *> touchedByDeletion(const QGraphicsScene *scene, QGraphicsItem *item)
{
    QList<QGraphicsItem *> relationships;
    if (isEntity(item))
        relationships = relationshipsOfEntity(scene, item, true);
    else if (isRelationship(item))
        relationships.append(item);
    else if (isAttribute(item) && isEntity(item->parentItem()))
        relationships = relationshipsOfEntity(scene, item->parentItem(), true);
    QList<QGraphicsItem *> touched{item};
    for (QGraphicsItem *relationship : qAsConst(relationships)) {
        touched.append(relationship);
        for (const int end : {slotInt(relationship, RelationshipSlot::FirstEntity),
                              slotInt(relationship, RelationshipSlot::SecondEntity)})
            touched += entitiesWithNumber(scene, end);
    }
    return touched;
}

QList<QGraphicsItem *> touchedByDeletion(const QGraphicsScene *scene,
                                         const QList<QGraphicsItem *> &items)
{
    QList<QGraphicsItem *> touched;
    for (QGraphicsItem *item : items)
        touched += touchedByDeletion(scene, item);
    return touched;
}

QString deletionStep(const QGraphicsScene *scene, const QList<QGraphicsItem *> &items)
{
    if (items.size() != 1)
        return QCoreApplication::translate("MainWindow", "удаление элементов (%1)")
            .arg(items.size());
    const QGraphicsItem *item = items.first();
    if (isEntity(item))
        return QCoreApplication::translate("MainWindow", "удаление сущности «%1»")
            .arg(entityName(item));
    if (isAttribute(item))
        return QCoreApplication::translate("MainWindow", "удаление атрибута «%1»")
            .arg(slotText(item, AttributeSlot::Name));
    return QCoreApplication::translate("MainWindow", "удаление связи ") +
           relationshipTitle(scene, item);
}

// "«Книга» — главная сущность связей «Книга — Выдача» (1:N), ..."
QString keptEntityNote(const QGraphicsScene *scene, const QGraphicsItem *entity)
{
    QStringList titles;
    for (const QGraphicsItem *relationship : relationshipsOfEntity(scene, entity, true)) {
        if (slotInt(relationship, RelationshipSlot::FirstEntity) ==
            slotInt(entity, EntitySlot::Number))
            titles.append(relationshipTitle(scene, relationship));
    }
    return QCoreApplication::translate("MainWindow", "«%1» — главная сущность связей %2")
        .arg(entityName(entity), titles.join(QStringLiteral(", ")));
}
} // namespace

// The item is the one current when the question was asked.
void MainWindow::delS()
{
    const ItemRef doomed = currentItem;
    if (!userConfirmsDeletion(this, deletionQuestion(scene, {doomed.get()})))
        return;
    QGraphicsItem *item = doomed;
    if (!item)
        return;
    SheetHistory::record(scene, deletionStep(scene, {item}), touchedByDeletion(scene, item),
                         [&] { deleteOne(*this, item); });
}

void MainWindow::removeFromSheet(QGraphicsItem *item)
{
    SheetHistory::record(scene, deletionStep(scene, {item}), touchedByDeletion(scene, item),
                         [&] { takeFromSheet(item); });
}

void MainWindow::takeFromSheet(QGraphicsItem *item)
{
    if (isAttribute(item)) {
        QGraphicsItem *entity = item->parentItem();
        if (isKeyMarker(slotText(item, AttributeSlot::KeyMarker)))
            addToSlot(entity, EntitySlot::KeyCount, -1);
        addToSlot(entity, EntitySlot::AttributeCount, -1);
        destroyItem(*this, item);
        return;
    }
    if (!isEntity(item))
        return;
    for (QGraphicsItem *relationship : relationshipsOfEntity(scene, item, true))
        removeRelationship(*this, relationship);
    destroyItem(*this, item);
    --suzhCount;
}

void MainWindow::delSvyaz(QGraphicsItem *relationship)
{
    if (!isRelationship(relationship))
        return;
    SheetHistory::record(scene, deletionStep(scene, {relationship}),
                         touchedByDeletion(scene, relationship),
                         [&] { removeRelationship(*this, relationship); });
}

void MainWindow::on_action_Delete_triggered()
{
    QList<QGraphicsItem *> doomed = scene->selectedItems();
    doomed.erase(std::remove_if(doomed.begin(), doomed.end(),
                                [](const QGraphicsItem *item) { return !isDiagramElement(item); }),
                 doomed.end());
    if (doomed.isEmpty() || !userConfirmsDeletion(this, deletionQuestion(scene, doomed)))
        return;
    deleteItems(doomed);
}

// Relationships first, then entities, then the attributes whose entities
// stay; each by the rules of delS.
void MainWindow::deleteItems(const QList<QGraphicsItem *> &items)
{
    SheetHistory::record(scene, deletionStep(scene, items), touchedByDeletion(scene, items),
                         [&] { deleteEach(items); });
}

void MainWindow::deleteEach(const QList<QGraphicsItem *> &items)
{
    const QList<ItemRef> relationships = refsOfKind(items, &isRelationship);
    const QList<ItemRef> entities = refsOfKind(items, &isEntity);
    const QList<ItemRef> attributes = refsOfKind(items, &isAttribute);
    for (const ItemRef &relationship : relationships) {
        if (relationship)
            deleteRelationship(*this, relationship);
    }
    const QList<ItemRef> kept = deleteEntities(*this, entities);
    for (const ItemRef &attribute : attributes) {
        if (attribute)
            deleteAttribute(*this, attribute);
    }
    if (kept.isEmpty())
        return;
    QStringList notes{mainEntityRefusal()};
    for (const ItemRef &entity : kept)
        notes.append(keptEntityNote(scene, entity));
    showMessage(*this, notes.join(QLatin1Char('\n')));
}
