#pragma once

#include <QString>

class QGraphicsItem;
class QGraphicsScene;

// Chen's constructs beyond "1:1" and "1:N" between ordinary entities: many-to-
// many relationships that carry attributes, weak entities with the identifying
// relationships to their owners, and the participation of each end.
namespace Degree {
inline const QString OneToOne = QStringLiteral("1:1");
inline const QString OneToMany = QStringLiteral("1:N");
inline const QString ManyToMany = QStringLiteral("M:N");
} // namespace Degree

bool isManyToMany(const QGraphicsItem *relationship);
// Entities and "M:N" diamonds carry attributes; the slot that counts them.
bool carriesAttributes(const QGraphicsItem *item);
int attributeCountSlot(const QGraphicsItem *owner);

bool isWeakEntity(const QGraphicsItem *entity);
// Marks the entity weak or strong and shows its keys as a partial key (dashed
// underline) or as a key.
void setWeakEntity(QGraphicsItem *entity, bool weak);
// A key attribute of a weak entity: part of its partial key.
bool isPartialKey(const QGraphicsItem *attribute);

// The relationship's secondary entity, where the sheet has it.
QGraphicsItem *secondaryEntityOf(const QGraphicsItem *relationship);
// A "1:1" or "1:N" relationship whose secondary entity is weak: the weak
// entity's rows are told apart through their owner, the main entity.
bool isIdentifying(const QGraphicsItem *relationship);

bool isTotalParticipation(const QGraphicsItem *relationship, bool mainEnd);
// As drawn: a weak entity takes part totally in the relationship that
// identifies it, whatever was chosen.
bool drawnTotal(const QGraphicsItem *relationship, bool mainEnd);
void setParticipation(QGraphicsItem *relationship, const QString &main, const QString &secondary);
// "(0,N)": at the end of an entity, how many of the relationship's pairs one of
// its rows takes part in.
QString endCardinality(const QGraphicsItem *relationship, bool mainEnd);
// Whether the relationship is drawn with Chen's marks: (min,max) at its ends,
// double lines, a double diamond. Plain "1:1" and "1:N" look as they always did.
bool showsChenMarks(const QGraphicsItem *relationship);

// The table an "M:N" relationship becomes: its description, else
// "<main>_<secondary>".
QString junctionTableName(const QGraphicsItem *relationship);

// Redraws the relationships whose look depends on the entity.
void updateRelationshipsOf(QGraphicsItem *entity);
