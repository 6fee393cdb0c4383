#include "diagramshape.h"

#include "app/mainwindow.h"
#include "model/atribut.h"
#include "model/attributes.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/suzhnost.h"

namespace DiagramShape {

namespace {

QStringList keyNames(int table)
{
    if (table % 2 == 1)
        return {QStringLiteral("ид")};
    return {QStringLiteral("ид"), QStringLiteral("номер")};
}

// Plain columns cycle through the types an import meets most.
Column plainColumn(int index)
{
    static const QVector<QPair<QString, QString>> types = {
        {QStringLiteral("varchar"), QStringLiteral("50")},
        {QStringLiteral("int"), QStringLiteral("0")},
        {QStringLiteral("money"), QStringLiteral("0")},
        {QStringLiteral("char"), QStringLiteral("10")},
        {QStringLiteral("datetime"), QStringLiteral("0")},
        {QStringLiteral("varchar"), QStringLiteral("-1")},
    };
    const auto &type = types.at(index % types.size());
    Column column{
        QStringLiteral("поле") + QString::number(index), type.first, type.second, false, {}};
    if (column.type == QLatin1String("int")) {
        column.properties.notNull = true;
        column.properties.defaultValue = QStringLiteral("((0))");
    } else if (column.type == QLatin1String("money")) {
        column.properties.check = QLatin1Char('(') + column.name + QStringLiteral(">=(0))");
    } else if (column.type == QLatin1String("datetime")) {
        column.properties.defaultValue = QStringLiteral("(getdate())");
        column.properties.description = QStringLiteral("Когда записано");
    }
    return column;
}

// The column's clauses as SQL Server's scripting writes them.
QString propertyClauses(const Column &column)
{
    QString clauses;
    if (column.properties.notNull)
        clauses += QStringLiteral(" NOT NULL");
    if (!column.properties.defaultValue.isEmpty())
        clauses += QStringLiteral(" DEFAULT ") + column.properties.defaultValue;
    if (!column.properties.check.isEmpty())
        clauses += QStringLiteral(" CHECK ") + column.properties.check;
    return clauses;
}

QString descriptions(const QString &table, const QVector<Column> &columns)
{
    QString statements;
    for (const Column &column : columns) {
        if (column.properties.description.isEmpty())
            continue;
        statements += QStringLiteral("EXEC sys.sp_addextendedproperty @name=N'MS_Description', "
                                     "@value=N'") +
                      column.properties.description +
                      QStringLiteral("', @level0type=N'SCHEMA', @level0name=N'dbo', "
                                     "@level1type=N'TABLE', @level1name=N'") +
                      table + QStringLiteral("', @level2type=N'COLUMN', @level2name=N'") +
                      column.name + QStringLiteral("';\n");
    }
    return statements;
}

QString sqlType(const Column &column)
{
    return sizedType(column.type, column.length);
}

// The one-to-many key of table i references table i / 2 through these columns.
QStringList referencingColumns(int table)
{
    QStringList columns;
    if (table > 1) {
        for (const QString &key : keyNames(table / 2))
            columns.append(key + QStringLiteral("_FK"));
    }
    return columns;
}

// The relationships in which the table is the second (referencing) one.
QVector<Relationship> relationshipsOf(int table)
{
    QVector<Relationship> found;
    if (table > 1)
        found.append(Relationship{table / 2, table, QStringLiteral("1:N")});
    if (table % 2 == 0 && table > 4)
        found.append(Relationship{table - 2, table, QStringLiteral("1:1")});
    return found;
}

QString createTable(int table)
{
    QStringList parts;
    const QStringList keys = keyNames(table);
    for (const QString &key : keys)
        parts.append(key + QStringLiteral(" int NOT NULL"));
    const QStringList referencing = referencingColumns(table);
    for (const QString &column : referencing)
        parts.append(column + QStringLiteral(" int"));
    QVector<Column> plain;
    for (int i = 1; parts.size() < ColumnsPerTable; ++i) {
        const Column column = plainColumn(i);
        parts.append(column.name + QLatin1Char(' ') + sqlType(column) + propertyClauses(column));
        plain.append(column);
    }
    const QString name = tableName(table);
    parts.append(QStringLiteral("CONSTRAINT PK_") + name + QStringLiteral(" PRIMARY KEY (") +
                 keys.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (const Relationship &relationship : relationshipsOf(table)) {
        const QStringList first = keyNames(relationship.first);
        const QStringList own =
            relationship.degree == QLatin1String("1:N") ? referencing : keyNames(table);
        parts.append(QStringLiteral("CONSTRAINT FK_") + name + QLatin1Char('_') +
                     tableName(relationship.first) + QStringLiteral(" FOREIGN KEY (") +
                     own.join(QLatin1Char(',')) + QStringLiteral(") REFERENCES ") +
                     tableName(relationship.first) + QLatin1Char('(') +
                     first.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    return QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(");\n") + descriptions(name, plain);
}

void addAttribute(MainWindow &window, QGraphicsItem *entity, const Column &column)
{
    auto *attribute = new atribut();
    QObject::connect(attribute, &atribut::sendTekuzhAtr, &window, &MainWindow::reciveTekuzhSuzh);
    const QString marker = !column.key                           ? KeyMarker::NoKey
                           : column.type == QLatin1String("int") ? KeyMarker::KeyInt
                                                                 : KeyMarker::Key;
    window.setAtr(entity, attribute, column.name, marker, column.type, column.length);
    if (column.properties != ColumnProperties())
        setColumnProperties(attribute, column.properties);
    if (column.key) {
        addToSlot(entity, EntitySlot::KeyCount, 1);
        underlineAttributeName(attribute);
    }
}

} // namespace

QString tableName(int table)
{
    return QStringLiteral("Таблица") + QStringLiteral("%1").arg(table, 4, 10, QLatin1Char('0'));
}

QVector<Column> attributes(int table)
{
    QVector<Column> columns;
    for (const QString &key : keyNames(table))
        columns.append(Column{key, QStringLiteral("int"), QStringLiteral("0"), true, {}});
    for (int i = 1; columns.size() < ColumnsPerTable; ++i)
        columns.append(plainColumn(i));
    return columns;
}

// In creation order: each table's relationships as it is reached.
QVector<Relationship> relationships(int tables)
{
    QVector<Relationship> all;
    for (int table = 2; table <= tables; ++table)
        all += relationshipsOf(table);
    return all;
}

void build(MainWindow &window, int tables)
{
    for (int table = 1; table <= tables; ++table) {
        ++window.suzhCount;
        auto *entity = new suzhnost();
        setSlot(entity, EntitySlot::Number, window.suzhCount);
        window.setSuzh(entity, tableName(table));
        entity->setPos((window.suzhCount - 1) * 300, 100);
        for (const Column &column : attributes(table))
            addAttribute(window, entity, column);
    }
    for (const Relationship &relationship : relationships(tables)) {
        window.rec2Suzh(tableName(relationship.first), tableName(relationship.second),
                        relationship.degree, QStringLiteral("связь"));
    }
}

void addHub(MainWindow &window, int hub, int count)
{
    for (int i = 1; i <= count; ++i) {
        window.rec2Suzh(tableName(hub), tableName(hub + i), QStringLiteral("1:N"),
                        QStringLiteral("узел"));
    }
}

QStringList databaseScript(int tables, int tablesPerChunk)
{
    QStringList chunks;
    QString chunk;
    for (int table = 1; table <= tables; ++table) {
        chunk += createTable(table);
        if (table % tablesPerChunk == 0 || table == tables) {
            chunks.append(chunk);
            chunk.clear();
        }
    }
    return chunks;
}

} // namespace DiagramShape
