// "Обновить диаграмму из БД": the database's side of every difference brought
// onto the sheet, everything that did not change left where it stands.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "db/catalogdrawing.h"
#include "db/catalogreader.h"
#include "db/schemacompare.h"
#include "db/sheetcatalog.h"
#include "model/atribut.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/itemref.h"
#include "model/scenewalk.h"
#include "model/sheethistory.h"

#include <QHash>
#include <QMessageBox>
#include <QSet>

namespace {
QString folded(const QString &name)
{
    return name.toLower();
}

// Null when no attribute bears the name, which is normal for a column that a relationship adds:
// sheetCatalog lists it, but it is not drawn as an attribute. Callers have to check for it.
QGraphicsItem *attributeNamed(const QGraphicsItem *entity, const QString &name)
{
    for (QGraphicsItem *attribute : attributesOf(entity)) {
        if (folded(slotText(attribute, AttributeSlot::Name)) == folded(name))
            return attribute;
    }
    return nullptr;
}

bool containsFolded(const QStringList &names, const QString &name)
{
    for (const QString &candidate : names) {
        if (folded(candidate) == folded(name))
            return true;
    }
    return false;
}

// The attribute takes the column's type and key marker as the form would
// give them, and its properties as the import gives them.
void defineAttribute(QGraphicsItem *attribute, const CatalogColumn &column, bool key)
{
    auto *editable = static_cast<atribut *>(attribute);
    // The old marker has to be read before recTip receives the new one. In that call toInt() gives
    // 0 when the length is empty or not a number.
    const bool wasKey = isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker));
    editable->recTip(column.type, key ? KeyMarker::Key : KeyMarker::NoKey, column.length.toInt(),
                     slotText(attribute, AttributeSlot::Name), wasKey);
    defineCatalogProperties(attribute, column);
}

// Places around an entity, nearest first, where a new one may stand.
const QVector<QPointF> NearbyOffsets{{450, 0},   {0, 450},    {-450, 0},   {0, -450},
                                     {450, 450}, {-450, 450}, {450, -450}, {-450, -450},
                                     {900, 0},   {0, 900},    {-900, 0},   {0, -900}};

// Carries a comparison out on the scene, towards the database. The kinds are named from the
// sheet's point of view, so they work the other way round here: what is Added exists on the sheet
// only and is taken off, what is Removed exists in the database only and is drawn. New items are
// drawn at once, while those to go are gathered and removed at the end of apply(). The comparison
// and the relationship list are held by reference and must outlive the object.
class SheetUpdate
{
public:
    SheetUpdate(MainWindow &window, const SchemaComparison &comparison,
                const QVector<QGraphicsItem *> &relationships)
        : m_window(window), m_comparison(comparison), m_relationships(relationships)
    {
        for (QGraphicsItem *entity : itemsOfKind(window.scene, Kind::Entity))
            m_entityOfNumber.insert(slotInt(entity, EntitySlot::Number), entity);
        // Junction tables have no entity of their own, so their names map to null, and
        // drawForeignKey passes over a key that touches one.
        for (const CatalogTable &table : comparison.sheet.tables)
            m_entityOfName.insert(folded(qualifiedTableName(table)),
                                  m_entityOfNumber.value(table.id));
    }

    void apply()
    {
        QList<ItemRef> doomed;
        // Missing tables are drawn before anything else because later passes look entities up by
        // name: a foreign key can be drawn only when both its tables are in m_entityOfName.
        for (const SchemaDifference &difference : m_comparison.differences) {
            if (difference.kind == DifferenceKind::TableRemoved)
                drawTable(*m_comparison.databaseTable(difference));
        }
        for (const SchemaDifference &difference : m_comparison.differences)
            applyToTable(difference, doomed);
        for (const SchemaDifference &difference : m_comparison.differences)
            applyToRelationships(difference, doomed);
        // Keys that touch a new table are drawn here whether or not a difference of their own was
        // listed for them. One already drawn by an earlier pass is skipped through m_drawnKeys.
        for (const CatalogForeignKey &key : m_comparison.database.foreignKeys) {
            if (m_newTableIds.contains(key.parentId) || m_newTableIds.contains(key.referencedId))
                drawForeignKey(key);
        }
        // Taken off last, so that no new entity takes the number of one still there.
        // An item may go with one taken before it.
        for (const ItemRef &ref : qAsConst(doomed)) {
            QGraphicsItem *item = ref;
            // A null also comes from a relationship index that has no entry. One relationship can
            // be listed twice, once for its foreign key and once for a changed unique key.
            if (!item)
                continue;
            if (isRelationship(item))
                m_window.delSvyaz(item);
            else
                m_window.removeFromSheet(item);
        }
    }

private:
    QGraphicsItem *entityOf(const CatalogTable &databaseTable) const
    {
        return m_entityOfName.value(folded(qualifiedTableName(databaseTable)));
    }

    const CatalogTable *databaseTableOfId(int id) const
    {
        for (const CatalogTable &table : m_comparison.database.tables) {
            if (table.id == id)
                return &table;
        }
        return nullptr;
    }

    void drawTable(const CatalogTable &table)
    {
        QGraphicsItem *entity = drawCatalogTable(m_window, table);
        // Placing comes before registering, so the new entity is not found as its own neighbour.
        // Once registered, it can serve as the neighbour of tables drawn after it.
        placeNearRelated(entity, table);
        m_entityOfName.insert(folded(qualifiedTableName(table)), entity);
        m_newTableIds.insert(table.id);
    }

    // Beside the first table on the sheet that it references or that references it.
    void placeNearRelated(QGraphicsItem *entity, const CatalogTable &table)
    {
        for (const CatalogForeignKey &key : m_comparison.database.foreignKeys) {
            // Here 0 means that the key does not concern this table.
            const int other = key.parentId == table.id       ? key.referencedId
                              : key.referencedId == table.id ? key.parentId
                                                             : 0;
            const CatalogTable *related = other ? databaseTableOfId(other) : nullptr;
            QGraphicsItem *near = related ? entityOf(*related) : nullptr;
            if (!near || near == entity)
                continue;
            // If all twelve places around this neighbour are occupied, the neighbour from the next
            // key is tried. When none is left, the entity stays where drawCatalogTable put it.
            for (const QPointF &offset : NearbyOffsets) {
                const QPointF place = near->pos() + offset;
                if (isFree(place, entity)) {
                    entity->setPos(place);
                    return;
                }
            }
        }
    }

    bool isFree(const QPointF &place, const QGraphicsItem *self) const
    {
        // The area reaches 200 to the left of and above the place, 320 to the right and 280 below:
        // for (450, 0) it spans x from 250 to 770 and y from -200 to 280. The entity's own child
        // items do not count, since they move with it.
        const QRectF around(place - QPointF(200, 200), QSizeF(520, 480));
        for (QGraphicsItem *item : m_window.scene->items(around)) {
            if (item != self && !self->isAncestorOf(item) &&
                (isEntity(item) || isAttribute(item) || isRelationship(item)))
                return false;
        }
        return true;
    }

    void applyToTable(const SchemaDifference &difference, QList<ItemRef> &doomed)
    {
        const CatalogTable *database = m_comparison.databaseTable(difference);
        const CatalogTable *sheet = m_comparison.sheetTable(difference);
        // The sheet table's id is the entity's number. The result is null for a table that only
        // the database has, and for a junction table.
        QGraphicsItem *entity = sheet ? m_entityOfNumber.value(sheet->id) : nullptr;
        switch (difference.kind) {
        case DifferenceKind::TableAdded:
            if (entity)
                doomed.append(entity);
            break;
        case DifferenceKind::ColumnRemoved:
            drawCatalogColumn(m_window, entity, *database,
                              database->columns.at(difference.databaseItem));
            break;
        case DifferenceKind::ColumnPropertyChanged:
            if (QGraphicsItem *attribute =
                    attributeNamed(entity, database->columns.at(difference.databaseItem).name))
                defineCatalogProperties(attribute, database->columns.at(difference.databaseItem));
            break;
        case DifferenceKind::UniqueKeyAdded:
        case DifferenceKind::UniqueKeyRemoved:
            uniqueFromDatabase(difference, entity);
            break;
        case DifferenceKind::TablePropertyChanged:
        case DifferenceKind::CheckAdded:
        case DifferenceKind::CheckRemoved:
            setTableProperties(entity, catalogTableProperties(*database));
            break;
        case DifferenceKind::ColumnAdded:
            // A column the script would add for a relationship has no
            // attribute; it goes with the relationship.
            if (QGraphicsItem *attribute =
                    attributeNamed(entity, sheet->columns.at(difference.sheetItem).name))
                doomed.append(attribute);
            break;
        case DifferenceKind::ColumnChanged: {
            const CatalogColumn &column = database->columns.at(difference.databaseItem);
            if (QGraphicsItem *attribute = attributeNamed(entity, column.name))
                defineAttribute(attribute, column,
                                containsFolded(database->primaryKey, column.name));
            break;
        }
        case DifferenceKind::PrimaryKeyChanged:
            // Only attributes whose marker disagrees are touched: when the key goes from (a) to
            // (a, b), a stays as it is and b is redefined as a key. A key column brought by a
            // relationship has no attribute and is passed over.
            for (const CatalogColumn &column : database->columns) {
                QGraphicsItem *attribute = attributeNamed(entity, column.name);
                const bool key = containsFolded(database->primaryKey, column.name);
                if (attribute && key != isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker)))
                    defineAttribute(attribute, column, key);
            }
            break;
        default:
            break;
        }
    }

    // A key of one column is that column's UNIQUE, one of several the table's.
    void uniqueFromDatabase(const SchemaDifference &difference, QGraphicsItem *entity)
    {
        const CatalogTable *database = m_comparison.databaseTable(difference);
        const CatalogTable *sheet = m_comparison.sheetTable(difference);
        // The index is valid only on the side that has the key: the sheet for Added, the database
        // for Removed. The properties written below come from the database in both cases.
        const QStringList columns = difference.kind == DifferenceKind::UniqueKeyAdded
                                        ? sheet->uniqueKeys.at(difference.sheetItem)
                                        : database->uniqueKeys.at(difference.databaseItem);
        if (columns.size() > 1) {
            setTableProperties(entity, catalogTableProperties(*database));
            return;
        }
        for (const CatalogColumn &column : database->columns) {
            QGraphicsItem *attribute = attributeNamed(entity, column.name);
            if (attribute && containsFolded(columns, column.name))
                defineCatalogProperties(attribute, column);
        }
    }

    void applyToRelationships(const SchemaDifference &difference, QList<ItemRef> &doomed)
    {
        switch (difference.kind) {
        case DifferenceKind::ForeignKeyAdded:
            // sheetItem indexes the sheet's foreign keys, and m_relationships runs parallel to
            // them. An "M:N" relationship stands at two indexes, so one unmatched key is enough to
            // take the whole diamond off.
            doomed.append(m_relationships.value(difference.sheetItem));
            break;
        case DifferenceKind::ForeignKeyRemoved:
            drawForeignKey(m_comparison.database.foreignKeys.at(difference.databaseItem));
            break;
        case DifferenceKind::UniqueKeyAdded:
        case DifferenceKind::UniqueKeyRemoved:
            redrawWithDatabaseDegree(difference, doomed);
            break;
        default:
            break;
        }
    }

    // The degree of a relationship comes from whether its columns are unique:
    // the relationship on those columns is drawn again as the import draws it.
    void redrawWithDatabaseDegree(const SchemaDifference &difference, QList<ItemRef> &doomed)
    {
        const CatalogTable *sheet = m_comparison.sheetTable(difference);
        const CatalogTable *database = m_comparison.databaseTable(difference);
        const QStringList columns = difference.kind == DifferenceKind::UniqueKeyAdded
                                        ? sheet->uniqueKeys.at(difference.sheetItem)
                                        : database->uniqueKeys.at(difference.databaseItem);
        const auto sameSet = [](const QStringList &a, const QStringList &b) {
            QSet<QString> left, right;
            for (const QString &name : a)
                left.insert(folded(name));
            for (const QString &name : b)
                right.insert(folded(name));
            return left == right;
        };
        const QVector<CatalogForeignKey> &sheetKeys = m_comparison.sheet.foreignKeys;
        // Suppose the sheet has "1:1" on passport_id, which sheetCatalog turns into a unique key
        // the database lacks. The sheet's relationship is marked to go and the database's foreign
        // key on passport_id is drawn anew. The same happens to every foreign key on that set of
        // columns.
        for (int k = 0; k < sheetKeys.size(); ++k) {
            if (sheetKeys.at(k).parentId == sheet->id && sameSet(sheetKeys.at(k).columns, columns))
                doomed.append(m_relationships.value(k));
        }
        for (const CatalogForeignKey &key : m_comparison.database.foreignKeys) {
            if (key.parentId == database->id && sameSet(key.columns, columns))
                drawForeignKey(key);
        }
    }

    void drawForeignKey(const CatalogForeignKey &key)
    {
        // Keys are told apart by address, so callers must pass the elements of
        // m_comparison.database.foreignKeys themselves, not copies. One key may be asked for by a
        // foreign key difference, a unique key difference and the pass over new tables, yet must
        // be drawn once.
        if (m_drawnKeys.contains(&key))
            return;
        m_drawnKeys.insert(&key);
        // parentId is the table that holds the foreign key columns, referencedId the one they
        // point to. If either has no entity nothing is drawn, and the key still counts as done.
        const CatalogTable *main = databaseTableOfId(key.referencedId);
        const CatalogTable *secondary = databaseTableOfId(key.parentId);
        QGraphicsItem *mainEntity = main ? entityOf(*main) : nullptr;
        QGraphicsItem *secondaryEntity = secondary ? entityOf(*secondary) : nullptr;
        if (mainEntity && secondaryEntity)
            drawCatalogForeignKey(m_window, key, *main, mainEntity, *secondary, secondaryEntity);
    }

    MainWindow &m_window;
    const SchemaComparison &m_comparison;
    const QVector<QGraphicsItem *> &m_relationships;
    QHash<int, QGraphicsItem *> m_entityOfNumber;
    QHash<QString, QGraphicsItem *> m_entityOfName;
    QSet<int> m_newTableIds;
    QSet<const CatalogForeignKey *> m_drawnKeys;
};
} // namespace

void MainWindow::on_action_UpdateFromDb_triggered()
{
    // A catalog read in part would take the rest of the sheet away.
    const Catalog database = readCatalog();
    if (!database.complete) {
        msgBox->setText(catalogUnreadMessage());
        msgBox->show();
        return;
    }
    // Filled by the same call that builds the catalog, since its indexes mean something only
    // beside that catalog's foreign keys.
    QVector<QGraphicsItem *> relationships;
    const Catalog sheet = sheetCatalog(scene, &relationships);
    // No renames are passed, so a table renamed in the database counts as one removed and one
    // added: its entity is taken off and a new one is drawn.
    const SchemaComparison comparison = compareSchemas(database, sheet);
    SheetHistory::recordWholeSheet(this->sheet(), tr("обновление диаграммы из БД"), [&] {
        SheetUpdate(*this, comparison, relationships).apply();
        dbImported = true;
    });
    longStepDone();
}
