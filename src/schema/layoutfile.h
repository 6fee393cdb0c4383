#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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
