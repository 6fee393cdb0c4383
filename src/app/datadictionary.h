#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class QGraphicsItem;
class QGraphicsScene;

// The diagram as a data dictionary: every table with its columns, its keys
// and the relationships in and out, for a colleague who reads rather than
// draws. Written as HTML (one file, pictures embedded) or Markdown.

// What the dictionary says of one column; what the diagram does not say of it
// reads as empty.
struct DictionaryColumn
{
    QString name;
    QString type; // as the table declares it: "varchar(50)", "int IDENTITY(1,1)", "AS (a*b)"
    bool primaryKey = false;
    bool foreignKey = false;
    bool unique = false;
    bool nullable = true;
    QString defaultValue; // the DEFAULT expression as written
    QString check;        // the CHECK expression
    QString description;
};

// The one place that reads a column from its attribute.
DictionaryColumn dictionaryColumn(const QGraphicsItem *attribute);

// One relationship as the script makes it a foreign key of the secondary table.
struct DictionaryRelationship
{
    QString name; // FK_<secondary>_<main>
    QString mainTable;
    QString secondaryTable;
    QString degree; // "1:1", "1:N"
    QString description;
    QStringList columns;           // of the secondary table
    QStringList referencedColumns; // the main table's key
};

struct DictionaryTable
{
    QString name;
    QString description;
    QStringList constraints; // UNIQUE (a, b), CHECK (...) of the whole table
    QVector<DictionaryColumn> columns;
    QStringList primaryKey;
    QVector<int> references;   // relationships out: this table is the secondary one
    QVector<int> referencedBy; // relationships in: this table is the main one
    const QGraphicsItem *entity = nullptr;
};

struct DataDictionary
{
    QVector<DictionaryTable> tables; // in the order of the diagram
    QVector<DictionaryRelationship> relationships;
};

DataDictionary readDataDictionary(const QGraphicsScene &scene);

// `pictures` holds a PNG per table index; a table without one has no picture.
QString dictionaryHtml(const DataDictionary &dictionary, const QString &title,
                       const QHash<int, QByteArray> &pictures);
QString dictionaryMarkdown(const DataDictionary &dictionary, const QString &title);

// Writes the dictionary as HTML (".html", ".htm") or Markdown (".md") by the
// file's suffix. Returns the message for the user when nothing could be
// written, else an empty text.
QString exportDataDictionary(QGraphicsScene &scene, const QString &fileName);
