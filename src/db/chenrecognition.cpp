#include "db/chenrecognition.h"

#include "dialogs/longwork.h"
#include "model/atribut.h"
#include "model/chen.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/sheetbuilder.h"
#include "model/svyaz.h"

#include <algorithm>

namespace {

QSet<QString> columnSet(const QStringList &columns)
{
    return QSet<QString>(columns.cbegin(), columns.cend());
}

class Recogniser
{
public:
    explicit Recogniser(const Catalog &catalog) : m_catalog(catalog)
    {
        for (const CatalogTable &table : catalog.tables)
            m_tables.insert(table.id, &table);
        for (int i = 0; i < catalog.foreignKeys.size(); ++i) {
            const CatalogForeignKey &foreignKey = catalog.foreignKeys.at(i);
            m_foreignKeysOf[foreignKey.parentId].append(i);
            m_referenced.insert(foreignKey.referencedId);
        }
    }

    ChenReading read()
    {
        for (const CatalogTable &table : m_catalog.tables)
            findJunction(table);
        for (const CatalogTable &table : m_catalog.tables) {
            if (!m_reading.junctions.contains(table.id))
                findOwner(table);
        }
        for (const CatalogTable &table : m_catalog.tables) {
            QSet<int> ordering;
            if (!m_reading.junctions.contains(table.id))
                keyOrderOf(table, ordering);
        }
        return m_reading;
    }

private:
    // The foreign key refers to the whole primary key of another table.
    bool refersToWholeKey(const CatalogForeignKey &foreignKey) const
    {
        const CatalogTable *referenced = m_tables.value(foreignKey.referencedId);
        return referenced && foreignKey.referencedId != foreignKey.parentId &&
               sameColumnSet(foreignKey.referencedColumns, referenced->primaryKey);
    }

    void findJunction(const CatalogTable &table)
    {
        const QVector<int> foreignKeys = m_foreignKeysOf.value(table.id);
        if (foreignKeys.size() != 2 || m_referenced.contains(table.id))
            return;
        const CatalogForeignKey &first = m_catalog.foreignKeys.at(foreignKeys.at(0));
        const CatalogForeignKey &second = m_catalog.foreignKeys.at(foreignKeys.at(1));
        if (!refersToWholeKey(first) || !refersToWholeKey(second) ||
            columnSet(first.columns).intersects(columnSet(second.columns)) ||
            !sameColumnSet(first.columns + second.columns, table.primaryKey))
            return;
        // The foreign key that holds the key's first column is the main end.
        const bool firstIsMain = first.columns.contains(table.primaryKey.value(0));
        ChenReading::Junction junction;
        junction.mainForeignKey = firstIsMain ? foreignKeys.at(0) : foreignKeys.at(1);
        junction.secondaryForeignKey = firstIsMain ? foreignKeys.at(1) : foreignKeys.at(0);
        m_reading.junctions.insert(table.id, junction);
    }

    // The first foreign key, in catalog order, whose columns lie inside the
    // primary key with columns to spare, refer to a whole primary key, and
    // take part in no other foreign key of the table (they leave the entity).
    void findOwner(const CatalogTable &table)
    {
        const QSet<QString> key = columnSet(table.primaryKey);
        const QVector<int> foreignKeys = m_foreignKeysOf.value(table.id);
        for (int index : foreignKeys) {
            const CatalogForeignKey &foreignKey = m_catalog.foreignKeys.at(index);
            const QSet<QString> columns = columnSet(foreignKey.columns);
            if (!refersToWholeKey(foreignKey) || !key.contains(columns) ||
                columns.size() >= key.size() ||
                m_reading.junctions.contains(foreignKey.referencedId) ||
                sharesColumns(foreignKeys, index, columns))
                continue;
            m_reading.identifyingForeignKeys.insert(table.id, index);
            return;
        }
    }

    bool sharesColumns(const QVector<int> &foreignKeys, int except,
                       const QSet<QString> &columns) const
    {
        for (int other : foreignKeys) {
            if (other != except &&
                columnSet(m_catalog.foreignKeys.at(other).columns).intersects(columns))
                return true;
        }
        return false;
    }

    // A ring of weak tables owning each other is broken where it closes.
    QStringList keyOrderOf(const CatalogTable &table, QSet<int> &ordering)
    {
        const auto known = m_reading.keyOrder.constFind(table.id);
        if (known != m_reading.keyOrder.cend())
            return *known;
        QStringList order;
        QSet<QString> ownerColumns;
        const int identifying = m_reading.identifyingForeignKeys.value(table.id, -1);
        if (identifying >= 0 && !ordering.contains(table.id)) {
            ordering.insert(table.id);
            const CatalogForeignKey &foreignKey = m_catalog.foreignKeys.at(identifying);
            const QStringList ownerOrder =
                keyOrderOf(*m_tables.value(foreignKey.referencedId), ordering);
            order = columnsPairedWithKey(foreignKey, ownerOrder);
            ownerColumns = columnSet(foreignKey.columns);
        }
        for (const CatalogColumn &column : table.columns) {
            if (table.primaryKey.contains(column.name) && !ownerColumns.contains(column.name))
                order.append(column.name);
        }
        m_reading.keyOrder.insert(table.id, order);
        return order;
    }

    const Catalog &m_catalog;
    QHash<int, const CatalogTable *> m_tables;
    QHash<int, QVector<int>> m_foreignKeysOf;
    QSet<int> m_referenced;
    ChenReading m_reading;
};

// The columns of a foreign key, in the order the referenced entity's key
// stands in the script.
QString pairedColumns(const ChenReading &reading, const CatalogForeignKey &foreignKey)
{
    return columnsPairedWithKey(foreignKey, reading.keyOrder.value(foreignKey.referencedId))
        .join(QLatin1Char(','));
}

class ChenDrawing
{
public:
    ChenDrawing(SheetBuilder &builder, const Catalog &catalog, LongWork *work)
        : m_builder(builder), m_catalog(catalog), m_reading(recogniseChen(catalog)), m_work(work)
    {
    }

    CatalogDrawn draw()
    {
        for (const CatalogTable &table : m_catalog.tables) {
            if (!goOn())
                return m_done;
            if (!m_reading.junctions.contains(table.id))
                drawEntity(table);
            ++m_done.tables;
        }
        for (int index = 0; index < m_catalog.foreignKeys.size(); ++index) {
            if (!goOn())
                return m_done;
            drawForeignKey(index);
            ++m_done.foreignKeys;
        }
        return m_done;
    }

private:
    bool goOn() { return !m_work || m_work->advance(m_done.tables + m_done.foreignKeys); }

    void drawEntity(const CatalogTable &table)
    {
        QSet<QString> ownerColumns;
        const int identifying = m_reading.identifyingForeignKeys.value(table.id, -1);
        if (identifying >= 0)
            ownerColumns = columnSet(m_catalog.foreignKeys.at(identifying).columns);
        QGraphicsItem *entity = drawCatalogTable(m_builder, table, ownerColumns);
        if (identifying >= 0)
            setWeakEntity(entity, true);
        m_entities.insert(table.id, entity);
        m_tables.insert(table.id, &table);
    }

    // A junction's two foreign keys make one relationship, drawn with the
    // second of them.
    void drawForeignKey(int index)
    {
        const CatalogForeignKey &foreignKey = m_catalog.foreignKeys.at(index);
        const auto junction = m_reading.junctions.constFind(foreignKey.parentId);
        if (junction != m_reading.junctions.cend()) {
            if (index == qMax(junction->mainForeignKey, junction->secondaryForeignKey))
                drawManyToMany(foreignKey.parentId, *junction);
            return;
        }
        QGraphicsItem *main = m_entities.value(foreignKey.referencedId);
        QGraphicsItem *secondary = m_entities.value(foreignKey.parentId);
        if (!main || !secondary)
            return;
        if (m_reading.identifyingForeignKeys.value(foreignKey.parentId, -1) == index) {
            svyaz *relationship = m_builder.createRelationship(
                main, secondary, foreignKeyDegree(foreignKey, *m_tables.value(foreignKey.parentId)),
                QString());
            setSlot(relationship, RelationshipSlot::MainKeyColumns,
                    pairedColumns(m_reading, foreignKey));
            setSlot(relationship, RelationshipSlot::ImportedFkName, foreignKey.name);
            // A weak entity's rows all have their owner.
            setParticipation(relationship, Participation::Partial, Participation::Total);
            relationship->refreshChenLook();
            return;
        }
        svyaz *relationship =
            drawCatalogForeignKey(m_builder, foreignKey, *m_tables.value(foreignKey.referencedId),
                                  main, *m_tables.value(foreignKey.parentId), secondary);
        // A weak entity's key stands in the script with its owner's key first.
        setSlot(relationship, RelationshipSlot::ImportedFkColumn,
                pairedColumns(m_reading, foreignKey));
        if (allNotNull(*m_tables.value(foreignKey.parentId), foreignKey.columns)) {
            setParticipation(relationship, Participation::Partial, Participation::Total);
            relationship->refreshChenLook();
        }
    }

    // Every row of the referencing table then has its referenced row: the
    // secondary entity takes part totally.
    static bool allNotNull(const CatalogTable &table, const QStringList &columns)
    {
        for (const CatalogColumn &column : table.columns) {
            if (columns.contains(column.name) && !column.properties.notNull)
                return false;
        }
        return !columns.isEmpty();
    }

    void drawManyToMany(int tableId, const ChenReading::Junction &junction)
    {
        const CatalogForeignKey &mainKey = m_catalog.foreignKeys.at(junction.mainForeignKey);
        const CatalogForeignKey &secondaryKey =
            m_catalog.foreignKeys.at(junction.secondaryForeignKey);
        QGraphicsItem *main = m_entities.value(mainKey.referencedId);
        QGraphicsItem *secondary = m_entities.value(secondaryKey.referencedId);
        const CatalogTable *table = tableById(tableId);
        if (!main || !secondary || !table)
            return;
        svyaz *relationship = m_builder.createRelationship(main, secondary, Degree::ManyToMany,
                                                           catalogEntityName(*table));
        setSlot(relationship, RelationshipSlot::MainKeyColumns, pairedColumns(m_reading, mainKey));
        setSlot(relationship, RelationshipSlot::SecondaryKeyColumns,
                pairedColumns(m_reading, secondaryKey));
        for (const CatalogColumn &column : table->columns) {
            if (table->primaryKey.contains(column.name))
                continue;
            drawCatalogColumn(m_builder, relationship, *table, column);
        }
    }

    const CatalogTable *tableById(int id) const
    {
        for (const CatalogTable &table : m_catalog.tables) {
            if (table.id == id)
                return &table;
        }
        return nullptr;
    }

    SheetBuilder &m_builder;
    const Catalog &m_catalog;
    const ChenReading m_reading;
    LongWork *m_work;
    CatalogDrawn m_done;
    QHash<int, QGraphicsItem *> m_entities;
    QHash<int, const CatalogTable *> m_tables;
};

} // namespace

ChenReading recogniseChen(const Catalog &catalog)
{
    return Recogniser(catalog).read();
}

CatalogDrawn drawChenCatalog(SheetBuilder &builder, const Catalog &catalog, LongWork *work)
{
    return ChenDrawing(builder, catalog, work).draw();
}
