#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QGraphicsItem;
class SheetBuilder;
class svyaz;

// Records of Chen's constructs in a ".ermdb" file. A diagram without them is
// written exactly as before; with them, an entity record's attributes are
// followed by "<chen>weak</chen>" for a weak entity, and the last entity's
// records, before the relationship section, by lines of the relationships
// that have more than a plain one has:
//   "<chensvyaz>" index "//" main participation "//" secondary participation
//       "//" main key columns "//" secondary key columns "</chensvyaz>"
//   "<chenatribut>" index "//" name "//" marker "//" type "//" length "</chenatribut>"
// where index counts the records of the relationship section from 0; the
// column properties of such an attribute follow it as an entity's do. The
// relationship section stays the last line, and a reader applies these lines
// once it has drawn the section.

// Lines to follow an entity's attribute records, each ended by a line feed.
QString chenEntityLines(const QGraphicsItem *entity);
// Lines to stand before the relationship section, each ended by a line feed;
// the relationships in the order of their records.
QString chenRelationshipLines(const QList<const QGraphicsItem *> &relationships);

// Whether the line is one of these records; one of a relationship's.
bool isChenRecord(const QString &line);
bool isChenRelationshipRecord(const QString &line);
// Applies a record: to the entity read last, or to the relationship drawn
// from the record of its index (null where the record was refused). Returns
// the attribute a relationship's attribute record made, whose column
// properties may follow, else null.
QGraphicsItem *readChenRecord(SheetBuilder &builder, const QString &line, QGraphicsItem *lastEntity,
                              const QList<QPointer<svyaz>> &relationships);
