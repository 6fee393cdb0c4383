#pragma once

#include <QString>

class MainWindow;
class QGraphicsItem;
class atribut;
class suzhnost;
class svyaz;

// Draws a diagram as a user does: entities from the menu and named in their
// dialog, attributes through the "A" handle and the attribute dialog,
// relationships through the "S" handle and the relationship dialog.
namespace DrawDriver {

suzhnost *drawEntity(MainWindow &window, const QString &name);

struct Attribute
{
    QString name;
    QString type;   // as the dialog lists it: "int", "varchar(max)", ...
    int length = 0; // for "char" and "varchar"
    bool key = false;
};
atribut *drawAttribute(MainWindow &window, QGraphicsItem *entity, const Attribute &attribute);

svyaz *drawRelationship(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
                        const QString &degree, const QString &description = QString());

// Deletes an entity or an attribute through its context menu and answers yes
// to the question; false when the menu offered no deletion. (On an imported
// sheet the attributes of a neighbour may cover an entity's "D" handle.)
bool deleteItem(MainWindow &window, QGraphicsItem *item);

} // namespace DrawDriver
