#include "app/datadictionary.h"

#include "app/exportprint.h"
#include "ddl/ddlgenerator.h"
#include "model/attributes.h"
#include "model/columnslots.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QSaveFile>

namespace {
constexpr int PictureWidth = 960;
constexpr int PictureHeight = 720;
constexpr qreal PictureMargin = 20;
// Names stay readable: a neighbourhood larger than a picture shows at this
// scale is cut to the part around the table.
constexpr qreal SmallestScale = 0.75;

// The dictionary's own words, in the reader's language.
class Words
{
    Q_DECLARE_TR_FUNCTIONS(DataDictionary)
};

int columnIndex(const DictionaryTable &table, const QString &name)
{
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The columns a relationship adds to its secondary table take the types of
// the main key's columns; those that exist become foreign keys.
void markReferencingColumns(DictionaryTable &secondary, const DictionaryTable &main,
                            const DictionaryRelationship &relationship)
{
    for (int i = 0; i < relationship.columns.size(); ++i) {
        const QString &name = relationship.columns[i];
        int index = columnIndex(secondary, name);
        if (index < 0) {
            DictionaryColumn added;
            added.name = name;
            const int keyIndex = columnIndex(main, relationship.referencedColumns.value(i));
            if (keyIndex >= 0)
                added.type = main.columns[keyIndex].type;
            secondary.columns.append(added);
            index = secondary.columns.size() - 1;
        }
        secondary.columns[index].foreignKey = true;
    }
}

// The relationship as the script declares it: the generator decides the
// constraint's name and its columns. One the script leaves out is listed
// without them.
void readRelationship(DataDictionary &dictionary, const QGraphicsItem *relationship,
                      const QHash<const QGraphicsItem *, int> &tableOfEntity,
                      const QVector<ScriptForeignKey> &foreignKeys)
{
    const ScriptForeignKey *declared = nullptr;
    for (const ScriptForeignKey &foreignKey : foreignKeys) {
        if (foreignKey.relationship == relationship) {
            declared = &foreignKey;
            break;
        }
    }
    const QGraphicsScene *scene = relationship->scene();
    const int mainIndex = tableOfEntity.value(
        declared ? declared->referencedTable
                 : entityByNumber(scene, slotInt(relationship, RelationshipSlot::FirstEntity)),
        -1);
    const int secondaryIndex = tableOfEntity.value(
        declared ? declared->table
                 : entityByNumber(scene, slotInt(relationship, RelationshipSlot::SecondEntity)),
        -1);
    if (mainIndex < 0 || secondaryIndex < 0)
        return;
    DictionaryTable &main = dictionary.tables[mainIndex];
    DictionaryTable &secondary = dictionary.tables[secondaryIndex];
    DictionaryRelationship read;
    read.mainTable = main.name;
    read.secondaryTable = secondary.name;
    read.degree = slotText(relationship, RelationshipSlot::Degree);
    read.description = slotText(relationship, RelationshipSlot::Description);
    if (declared) {
        read.name = declared->clause.constraintName;
        read.columns = declared->clause.columns;
        read.referencedColumns = declared->clause.referencedColumns;
        markReferencingColumns(secondary, main, read);
    }
    const int index = dictionary.relationships.size();
    dictionary.relationships.append(read);
    secondary.references.append(index);
    main.referencedBy.append(index);
}

QString keyMarks(const DictionaryColumn &column)
{
    QStringList marks;
    if (column.primaryKey)
        marks.append(QStringLiteral("PK"));
    if (column.foreignKey)
        marks.append(QStringLiteral("FK"));
    if (column.unique)
        marks.append(QStringLiteral("UQ"));
    return marks.join(QStringLiteral(", "));
}

QString nullText(const DictionaryColumn &column)
{
    return column.nullable ? QStringLiteral("NULL") : QStringLiteral("NOT NULL");
}

QString anchorOf(int tableIndex)
{
    return QStringLiteral("table-%1").arg(tableIndex + 1);
}

// The stretch of [from, from + length) that is `largest` long and centred on
// `centre`, as far as the stretch reaches.
void cutAround(qreal &from, qreal &length, qreal centre, qreal largest)
{
    if (length <= largest)
        return;
    from = qBound(from, centre - largest / 2, from + length - largest);
    length = largest;
}

// The part of the sheet that shows the table, the tables it is related to and
// the diamonds between them.
QRectF neighbourhoodArea(const QGraphicsScene &scene, const DataDictionary &dictionary,
                         int tableIndex)
{
    const auto areaOf = [](const QGraphicsItem *item) {
        return item->sceneBoundingRect() | item->mapRectToScene(item->childrenBoundingRect());
    };
    const DictionaryTable &table = dictionary.tables[tableIndex];
    QRectF area = areaOf(table.entity);
    for (QGraphicsItem *relationship : relationshipsOfEntity(&scene, table.entity, true)) {
        area |= areaOf(relationship);
        for (int end : {RelationshipSlot::FirstEntity, RelationshipSlot::SecondEntity}) {
            if (QGraphicsItem *entity = entityByNumber(&scene, slotInt(relationship, end)))
                area |= areaOf(entity);
        }
    }
    area.adjust(-PictureMargin, -PictureMargin, PictureMargin, PictureMargin);
    const QPointF centre = areaOf(table.entity).center();
    qreal left = area.left(), width = area.width(), top = area.top(), height = area.height();
    cutAround(left, width, centre.x(), PictureWidth / SmallestScale);
    cutAround(top, height, centre.y(), PictureHeight / SmallestScale);
    return QRectF(left, top, width, height);
}

QByteArray pngOf(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QHash<int, QByteArray> neighbourhoodPictures(QGraphicsScene &scene,
                                             const DataDictionary &dictionary)
{
    QHash<int, QByteArray> pictures;
    for (int i = 0; i < dictionary.tables.size(); ++i) {
        const QImage picture =
            diagramPicture(scene, neighbourhoodArea(scene, dictionary, i), PictureWidth);
        if (!picture.isNull())
            pictures.insert(i, pngOf(picture));
    }
    return pictures;
}

// ---- HTML ----

QString escaped(const QString &value)
{
    return value.toHtmlEscaped();
}

QString cell(const QString &value, const char *tag = "td")
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), escaped(value));
}

QString htmlRow(const QStringList &cells, const char *tag = "td")
{
    QString row = QStringLiteral("<tr>");
    for (const QString &value : cells)
        row += cell(value, tag);
    return row + QStringLiteral("</tr>\n");
}

QString htmlTable(const QString &className, const QStringList &headings,
                  const QVector<QStringList> &rows)
{
    QString html = QStringLiteral("<table class=\"%1\">\n<thead>").arg(className) +
                   htmlRow(headings, "th") + QStringLiteral("</thead>\n<tbody>\n");
    for (const QStringList &row : rows)
        html += htmlRow(row);
    return html + QStringLiteral("</tbody>\n</table>\n");
}

QStringList columnHeadings()
{
    return {Words::tr("Столбец"), Words::tr("Тип"),          Words::tr("Ключ"),
            Words::tr("NULL"),    Words::tr("По умолчанию"), Words::tr("Проверка"),
            Words::tr("Описание")};
}

QStringList columnCells(const DictionaryColumn &column)
{
    return {column.name,         column.type,  keyMarks(column),  nullText(column),
            column.defaultValue, column.check, column.description};
}

QStringList relationshipHeadings()
{
    return {Words::tr("Направление"), Words::tr("Связь"),   Words::tr("Таблица"),
            Words::tr("Столбцы"),     Words::tr("Степень"), Words::tr("Описание")};
}

// Out: this table's columns and the table they reference; in: the table that
// refers to this one and its columns.
// A relationship the script leaves out has no foreign key to show.
QStringList relationshipCells(const DictionaryRelationship &relationship, bool out)
{
    const QString columns =
        relationship.name.isEmpty() ? Words::tr("не вошла в скрипт")
        : out ? relationship.columns.join(QStringLiteral(", ")) + QStringLiteral(" → ") +
                    relationship.mainTable + QLatin1Char('(') +
                    relationship.referencedColumns.join(QStringLiteral(", ")) + QLatin1Char(')')
              : relationship.secondaryTable + QLatin1Char('(') +
                    relationship.columns.join(QStringLiteral(", ")) + QStringLiteral(") → ") +
                    relationship.referencedColumns.join(QStringLiteral(", "));
    return {out ? Words::tr("ссылается на") : Words::tr("на неё ссылается"),
            relationship.name,
            out ? relationship.mainTable : relationship.secondaryTable,
            columns,
            relationship.degree,
            relationship.description};
}

QVector<QStringList> relationshipRows(const DataDictionary &dictionary,
                                      const DictionaryTable &table)
{
    QVector<QStringList> rows;
    for (int index : table.references)
        rows.append(relationshipCells(dictionary.relationships[index], true));
    for (int index : table.referencedBy)
        rows.append(relationshipCells(dictionary.relationships[index], false));
    return rows;
}

QVector<QStringList> columnRows(const DictionaryTable &table)
{
    QVector<QStringList> rows;
    for (const DictionaryColumn &column : table.columns)
        rows.append(columnCells(column));
    return rows;
}

QString primaryKeyText(const DictionaryTable &table)
{
    return table.primaryKey.isEmpty() ? Words::tr("нет")
                                      : table.primaryKey.join(QStringLiteral(", "));
}

const char *const Style = R"(
body { font-family: sans-serif; margin: 2em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1.5em; }
th, td { border: 1px solid #999; padding: 0.2em 0.6em; text-align: left; vertical-align: top; }
th { background: #eee; }
img { max-width: 100%; border: 1px solid #ccc; }
nav ol { columns: 3; }
)";

QString htmlSection(const DataDictionary &dictionary, int index, const QByteArray &picture)
{
    const DictionaryTable &table = dictionary.tables[index];
    QString html = QStringLiteral("<section id=\"%1\">\n<h2>%2</h2>\n")
                       .arg(anchorOf(index), escaped(table.name));
    if (!picture.isEmpty()) {
        html += QStringLiteral("<p><img alt=\"%1\" src=\"data:image/png;base64,%2\"/></p>\n")
                    .arg(escaped(table.name), QString::fromLatin1(picture.toBase64()));
    }
    if (!table.description.isEmpty())
        html += QStringLiteral("<p class=\"description\">%1</p>\n").arg(escaped(table.description));
    html += QStringLiteral("<h3>%1</h3>\n").arg(escaped(Words::tr("Столбцы")));
    html += htmlTable(QStringLiteral("columns"), columnHeadings(), columnRows(table));
    html += QStringLiteral("<p class=\"primary-key\">%1: %2</p>\n")
                .arg(escaped(Words::tr("Первичный ключ")), escaped(primaryKeyText(table)));
    for (const QString &constraint : table.constraints)
        html += QStringLiteral("<p class=\"constraint\">%1</p>\n").arg(escaped(constraint));
    html += QStringLiteral("<h3>%1</h3>\n").arg(escaped(Words::tr("Связи")));
    const QVector<QStringList> relationships = relationshipRows(dictionary, table);
    if (relationships.isEmpty())
        html += QStringLiteral("<p>%1</p>\n").arg(escaped(Words::tr("Связей нет.")));
    else
        html += htmlTable(QStringLiteral("relationships"), relationshipHeadings(), relationships);
    return html + QStringLiteral("</section>\n");
}

// ---- Markdown ----

// A name is shown as written: the marks Markdown reads as emphasis, code,
// links, inline HTML, headings or a cell's end are escaped, and a cell holds
// one line.
QString markdownCell(const QString &value)
{
    static const QString marks = QStringLiteral("\\`*_[]<>|#");
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            escaped += QLatin1Char(' ');
            continue;
        }
        if (marks.contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString markdownRow(const QStringList &cells)
{
    QStringList escapedCells;
    for (const QString &value : cells)
        escapedCells.append(markdownCell(value));
    return QStringLiteral("| ") + escapedCells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
}

QString markdownTable(const QStringList &headings, const QVector<QStringList> &rows)
{
    QString table = markdownRow(headings);
    table += QStringLiteral("|") + QStringLiteral(" --- |").repeated(headings.size()) +
             QLatin1Char('\n');
    for (const QStringList &row : rows)
        table += markdownRow(row);
    return table + QLatin1Char('\n');
}

} // namespace

DictionaryColumn dictionaryColumn(const QGraphicsItem *attribute)
{
    DictionaryColumn column;
    column.name = slotText(attribute, AttributeSlot::Name);
    const QString definition = slotText(attribute, AttributeSlot::ColumnDef);
    column.type = definition.startsWith(column.name + QLatin1Char(' '))
                      ? definition.mid(column.name.size() + 1)
                      : sizedType(slotText(attribute, AttributeSlot::Type),
                                  slotText(attribute, AttributeSlot::Length));
    column.primaryKey = isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker));
    const ColumnProperties properties = columnProperties(attribute);
    if (properties.isComputed()) {
        column.type = QStringLiteral("AS ") + properties.computed +
                      (properties.persisted ? QStringLiteral(" PERSISTED") : QString());
    } else if (properties.identity) {
        column.type += QStringLiteral(" IDENTITY(%1,%2)")
                           .arg(properties.identitySeed)
                           .arg(properties.identityStep);
    }
    // Key and identity columns are NOT NULL whatever the script says; a column
    // without a constraint takes NULL.
    column.nullable = !column.primaryKey && !properties.notNull && !properties.identity;
    column.unique = properties.unique;
    column.defaultValue = properties.defaultValue;
    column.check = properties.check;
    column.description = properties.description;
    return column;
}

namespace {
// UNIQUE and CHECK constraints over the whole table, as the script declares them.
QStringList tableConstraints(const TableProperties &properties)
{
    QStringList constraints;
    for (const QStringList &columns : properties.uniqueConstraints)
        constraints.append(QStringLiteral("UNIQUE (") + columns.join(QStringLiteral(", ")) +
                           QLatin1Char(')'));
    for (const QString &check : properties.checks)
        constraints.append(QStringLiteral("CHECK ") + check);
    return constraints;
}
} // namespace

namespace {
// The key as the script declares it; the columns of a weak entity's owner come
// first, of the owner's types.
void addKeyColumns(DictionaryTable &table, const DdlScript::PrimaryKey &key)
{
    for (const DictionaryColumn &column : qAsConst(table.columns)) {
        if (column.primaryKey && !key.columns.contains(column.name))
            table.primaryKey.append(column.name);
    }
    QVector<DictionaryColumn> ownerColumns;
    for (int i = 0; i < key.columns.size(); ++i) {
        const QString &name = key.columns.at(i);
        if (columnIndex(table, name) < 0) {
            DictionaryColumn column;
            column.name = name;
            column.type = key.types.value(i);
            column.primaryKey = true;
            column.nullable = false;
            ownerColumns.append(column);
        }
    }
    table.columns = ownerColumns + table.columns;
    table.primaryKey = key.columns + table.primaryKey;
}

// An "M:N" relationship is a table of its own in the database: its columns,
// the ends' keys and the relationship's attributes, and its two foreign keys.
// It is listed after the entities, under the name the script gives it.
void readJunctionTable(DataDictionary &dictionary, const ScriptJunctionTable &junction,
                       QHash<const QGraphicsItem *, int> &tableOfEntity)
{
    DictionaryTable table;
    table.name = junction.name;
    table.entity = junction.relationship;
    table.description = slotText(junction.relationship, RelationshipSlot::Description);
    table.primaryKey = junction.primaryKey;
    for (int i = 0; i < junction.endKeyColumns.size(); ++i) {
        DictionaryColumn column;
        column.name = junction.endKeyColumns.at(i);
        column.type = junction.endKeyTypes.value(i);
        column.primaryKey = true;
        column.nullable = false;
        table.columns.append(column);
    }
    for (QGraphicsItem *attribute : attributesOf(junction.relationship))
        table.columns.append(dictionaryColumn(attribute));
    const int index = dictionary.tables.size();
    tableOfEntity.insert(junction.relationship, index);
    dictionary.tables.append(table);
    for (const ScriptForeignKey &foreignKey : junction.foreignKeys) {
        const int mainIndex = tableOfEntity.value(foreignKey.referencedTable, -1);
        if (mainIndex < 0)
            continue;
        DictionaryRelationship read;
        read.name = foreignKey.clause.constraintName;
        read.mainTable = dictionary.tables[mainIndex].name;
        read.secondaryTable = junction.name;
        read.degree = slotText(junction.relationship, RelationshipSlot::Degree);
        read.description = table.description;
        read.columns = foreignKey.clause.columns;
        read.referencedColumns = foreignKey.clause.referencedColumns;
        markReferencingColumns(dictionary.tables[index], dictionary.tables[mainIndex], read);
        const int relationshipIndex = dictionary.relationships.size();
        dictionary.relationships.append(read);
        dictionary.tables[index].references.append(relationshipIndex);
        dictionary.tables[mainIndex].referencedBy.append(relationshipIndex);
    }
}
} // namespace

DataDictionary readDataDictionary(const QGraphicsScene &scene)
{
    // Only the answer is kept: the switch an import sets stays as it is.
    bool importPending = true;
    const DdlScript script = DdlGenerator(&scene, importPending).generate();
    DataDictionary dictionary;
    QHash<const QGraphicsItem *, int> tableOfEntity;
    for (QGraphicsItem *entity : itemsOfKind(&scene, Kind::Entity)) {
        DictionaryTable table;
        table.name = entityName(entity);
        table.entity = entity;
        const TableProperties properties = tableProperties(entity);
        table.description = properties.description;
        table.constraints = tableConstraints(properties);
        for (QGraphicsItem *attribute : attributesOf(entity))
            table.columns.append(dictionaryColumn(attribute));
        addKeyColumns(table, script.primaryKeys.value(entity));
        tableOfEntity.insert(entity, dictionary.tables.size());
        dictionary.tables.append(table);
    }
    for (const ScriptJunctionTable &junction : script.junctionTables)
        readJunctionTable(dictionary, junction, tableOfEntity);
    for (QGraphicsItem *relationship : itemsOfKind(&scene, Kind::Relationship)) {
        if (!tableOfEntity.contains(relationship))
            readRelationship(dictionary, relationship, tableOfEntity, script.foreignKeys);
    }
    return dictionary;
}

QString dictionaryHtml(const DataDictionary &dictionary, const QString &title,
                       const QHash<int, QByteArray> &pictures)
{
    const QString heading = Words::tr("Словарь данных: %1").arg(title);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n"
                                  "<meta charset=\"utf-8\"/>\n<title>%2</title>\n"
                                  "<style>%3</style>\n</head>\n<body>\n<h1>%2</h1>\n")
                       .arg(Words::tr("ru"), escaped(heading), QLatin1String(Style));
    html += QStringLiteral("<nav>\n<h2>%1</h2>\n<ol>\n").arg(escaped(Words::tr("Содержание")));
    for (int i = 0; i < dictionary.tables.size(); ++i) {
        html += QStringLiteral("<li><a href=\"#%1\">%2</a></li>\n")
                    .arg(anchorOf(i), escaped(dictionary.tables[i].name));
    }
    html += QStringLiteral("</ol>\n</nav>\n");
    for (int i = 0; i < dictionary.tables.size(); ++i)
        html += htmlSection(dictionary, i, pictures.value(i));
    return html + QStringLiteral("</body>\n</html>\n");
}

QString dictionaryMarkdown(const DataDictionary &dictionary, const QString &title)
{
    QString markdown = QStringLiteral("# ") +
                       markdownCell(Words::tr("Словарь данных: %1").arg(title)) +
                       QStringLiteral("\n\n## ") + Words::tr("Содержание") + QStringLiteral("\n\n");
    for (int i = 0; i < dictionary.tables.size(); ++i)
        markdown +=
            QStringLiteral("%1. %2\n").arg(i + 1).arg(markdownCell(dictionary.tables[i].name));
    markdown += QLatin1Char('\n');
    for (const DictionaryTable &table : dictionary.tables) {
        markdown += QStringLiteral("## ") + markdownCell(table.name) + QStringLiteral("\n\n");
        if (!table.description.isEmpty())
            markdown += markdownCell(table.description) + QStringLiteral("\n\n");
        markdown += QStringLiteral("### ") + Words::tr("Столбцы") + QStringLiteral("\n\n");
        markdown += markdownTable(columnHeadings(), columnRows(table));
        markdown += Words::tr("Первичный ключ") + QStringLiteral(": ") +
                    markdownCell(primaryKeyText(table)) + QStringLiteral("\n\n");
        for (const QString &constraint : table.constraints)
            markdown += QStringLiteral("- ") + markdownCell(constraint) + QLatin1Char('\n');
        if (!table.constraints.isEmpty())
            markdown += QLatin1Char('\n');
        markdown += QStringLiteral("### ") + Words::tr("Связи") + QStringLiteral("\n\n");
        const QVector<QStringList> relationships = relationshipRows(dictionary, table);
        markdown += relationships.isEmpty() ? Words::tr("Связей нет.") + QStringLiteral("\n\n")
                                            : markdownTable(relationshipHeadings(), relationships);
    }
    return markdown;
}

QString exportDataDictionary(QGraphicsScene &scene, const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const bool html = suffix == QLatin1String("html") || suffix == QLatin1String("htm");
    if (!html && suffix != QLatin1String("md"))
        return Words::tr("Укажите файл с расширением .html или .md");
    const DataDictionary dictionary = readDataDictionary(scene);
    const QString title = QFileInfo(fileName).completeBaseName();
    const QString contents =
        html ? dictionaryHtml(dictionary, title, neighbourhoodPictures(scene, dictionary))
             : dictionaryMarkdown(dictionary, title);
    QSaveFile file(fileName);
    const QByteArray bytes = contents.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Words::tr("Ошибка записи файла");
    return QString();
}
