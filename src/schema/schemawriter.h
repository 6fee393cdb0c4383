#pragma once

#include <QByteArray>
#include <QString>

class QGraphicsItem;
class QGraphicsScene;

// The diagram as ".ermdb" text: entities bottom-most first, each followed by
// its attributes in child order, then the relationship section without a line
// feed after it.
QString schemaText(const QGraphicsScene &scene);
// The parts of that text: one entity's record and its attributes' records,
// each ended by a line feed; one relationship's record, between entities of
// these names; the relationship section around the records.
QString entityRecords(const QGraphicsItem *entity);
QString relationshipRecord(const QString &first, const QString &second,
                           const QGraphicsItem *relationship);
QString relationshipSection(const QString &records);
// The same text in the bytes a schema file holds.
QByteArray schemaBytes(const QGraphicsScene &scene);

// Replaces the file only once every byte is written, so a failed save leaves
// the previous file as it was. Returns false when the file could not be written.
bool writeFileAtomically(const QString &fileName, const QByteArray &bytes);
bool writeSchemaFile(const QGraphicsScene &scene, const QString &fileName);
