#pragma once

#include <QString>

class QGraphicsItem;
class atribut;
class textinell;

// Gives a fresh attribute its place around the entity, its line, name text and
// delete handle, attaches it to the entity and counts it there.
void attachAttribute(QGraphicsItem *entity, atribut *attribute, textinell *nameText);

// A key attribute shows its name underlined; a plain one without underline.
void underlineAttributeName(QGraphicsItem *attribute);
void setAttributeNameHtml(QGraphicsItem *attribute, const QString &name);
