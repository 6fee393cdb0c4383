// Deleting entities, attributes and relationships.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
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
bool userConfirmsDeletion(QWidget *parent)
{
    return QMessageBox::question(
               parent, QCoreApplication::translate("MainWindow", "Удаление"),
               QCoreApplication::translate("MainWindow", "Вы действительно хотите удалить?"),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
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

// Items held through QPointer or ItemRef clear themselves once deleted; the name
// text of the attribute built last is such a QPointer. It is let go before the
// deletion as well, so that it never points into a subtree being torn down.
void destroyItem(MainWindow &window, QGraphicsItem *doomed)
{
    if (window.newAtrText && holdsText(doomed, window.newAtrText))
        window.newAtrText = nullptr;
    delete doomed;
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

bool isMainOfSome(const QGraphicsItem *entity)
{
    const QStringList entries = listEntries(entity, EntitySlot::RelationshipList);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const QString &entry) { return entry.contains(QLatin1Char('f')); });
}

// The relationships in which the entity is secondary go with it; one in which
// it is the main entity keeps it on the sheet.
void deleteEntity(MainWindow &window, QGraphicsItem *entity)
{
    const bool isMain = isMainOfSome(entity);
    if (isMain) {
        window.msgBox->setText(
            QCoreApplication::translate("MainWindow", "Вы хотите удалить главную сущность"));
        window.msgBox->show();
    }
    for (QGraphicsItem *relationship : relationshipsOfEntity(window.scene, entity, false))
        removeRelationship(window, relationship);
    if (isMain)
        return;

    if (window.dbImported) {
        queueStatement(window.pendingSqlEdit,
                       QStringLiteral("DROP TABLE ") + bracketedTableName(entityName(entity)));
    } else {
        window.freeSuzhNumber = slotInt(entity, EntitySlot::Number);
        window.atrButton->setEnabled(false);
    }
    destroyItem(window, entity);
    --window.suzhCount;
}

void deleteAttribute(MainWindow &window, QGraphicsItem *attribute)
{
    QGraphicsItem *entity = attribute->parentItem();
    if (window.dbImported) {
        queueStatement(window.pendingSqlEdit,
                       QStringLiteral("ALTER TABLE ") + bracketedTableName(entityName(entity)) +
                           QStringLiteral(" DROP COLUMN ") +
                           bracketedName(plainText(attributeNameText(attribute))));
    }
    if (isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker)))
        addToSlot(entity, EntitySlot::KeyCount, -1);
    addToSlot(entity, EntitySlot::AttributeCount, -1);
    destroyItem(window, attribute);
}
} // namespace

// The item is the one current when the question was asked.
void MainWindow::delS()
{
    const ItemRef doomed = currentItem;
    if (!userConfirmsDeletion(this))
        return;
    QGraphicsItem *item = doomed;
    if (isEntity(item))
        deleteEntity(*this, item);
    else if (isAttribute(item))
        deleteAttribute(*this, item);
    else if (isRelationship(item) && !dbImported)
        delSvyaz(item);
}

void MainWindow::delSvyaz(QGraphicsItem *relationship)
{
    if (isRelationship(relationship))
        removeRelationship(*this, relationship);
}
