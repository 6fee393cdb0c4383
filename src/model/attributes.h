#pragma once

#include <QPointF>
#include <QString>

class QGraphicsItem;
class atribut;
class textinell;

// Gives a fresh attribute its place around the entity, its line, name text and
// delete handle, attaches it to the entity and counts it there.
void attachAttribute(QGraphicsItem *entity, atribut *attribute, textinell *nameText,
                     const QString &nameHtml);

// Where an attribute's line ends on its owner (an entity or an "M:N" diamond),
// in the owner's coordinates.
QPointF attributeLineTarget(const QGraphicsItem *owner);

// Column types as a table sees them: "char" and "varchar" carry their length,
// "-1" standing for "(max)"; every other type stands alone.
QString sizedType(const QString &type, const QString &length);
QString columnDefinition(const QString &name, const QString &sizedType);   // "name type(len)"
QString fkColumnDefinition(const QString &name, const QString &sizedType); // "name_FK type(len)"

// The attribute's name centred in its ellipse, shown exactly as typed.
QString attributeNameHtml(const QString &name);
void setAttributeNameHtml(QGraphicsItem *attribute, const QString &name);
// A key attribute shows its name underlined.
void underlineAttributeName(QGraphicsItem *attribute);

// A record read from a file written while a new attribute's dialog stood
// unanswered: no name and no type. It is no column, and nothing to report.
bool isUnansweredRecord(const QGraphicsItem *attribute);

// A renamed column keeps the foreign keys read from a database that take it:
// the relationships of its entity name the new name where they named the old.
void renameForeignKeyColumn(QGraphicsItem *attribute, const QString &oldName,
                            const QString &newName);
