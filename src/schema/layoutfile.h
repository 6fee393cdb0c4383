#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QGraphicsItem;
class QGraphicsScene;

// Where the diagram's items stood, kept beside its schema file (same name plus
// ".layout"), since the schema file itself carries no positions. Text, UTF-8:
//   veltrin-layout 1
//   entity <name> <x> <y> <attribute count>     then one line per attribute:
//   attribute <x> <y>                           (its position on the entity)
//   relationship <main name> <secondary name> <x> <y>
// fields separated by tabs, names percent-encoded, numbers exact.
QString layoutFileName(const QString &schemaFileName);

QByteArray layoutBytes(const QGraphicsScene &scene);
// The parts of those bytes: the first line; one entity's lines; one
// relationship's line, between entities of these names.
QByteArray layoutHeader();
QByteArray entityLayoutLines(const QGraphicsItem *entity);
QByteArray relationshipLayoutLine(const QString &first, const QString &second,
                                  const QGraphicsItem *diamond);
// The same layout with the entities' names changed: the k-th entity line takes
// the k-th of `entityNames`, and a relationship's names are looked up in
// `references` (a name not there stays). Damaged bytes come back as they are.
QByteArray renamedLayout(const QByteArray &bytes, const QStringList &entityNames,
                         const QHash<QString, QString> &references);
// Replaces the file only once every byte is written.
bool writeLayoutFile(const QGraphicsScene &scene, const QString &fileName);

enum class LayoutOutcome { Missing, Applied, Damaged };

// Moves the entities and diamonds of `loaded` (what a load into an empty sheet
// has just added, in walk order) to their recorded places. The k-th loaded entity of a name takes
// the k-th record of that name, and its attributes their recorded places when
// it has as many as recorded; the k-th relationship between two names takes
// the k-th record of that pair. Items without a record keep their places. A
// damaged file moves nothing.
LayoutOutcome applyLayout(const QByteArray &bytes, const QList<QGraphicsItem *> &loaded);
LayoutOutcome applyLayoutFile(const QString &fileName, const QList<QGraphicsItem *> &loaded);
