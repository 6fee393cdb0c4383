#pragma once

#include "model/suzhnost.h"
#include "model/svyaz.h"

#include <QPointer>
#include <QString>

class MainWindow;
class QGraphicsItem;
class atribut;

// Diagrams that are only the stage of a test, built as the schema reader and
// the import build theirs: through the window's creation members, without a
// dialog or a press. Where the test is about what a user does, DrawDriver
// does it.
namespace QuickSetup {

// An entity of that name, next in the row.
suzhnost *entity(MainWindow &window, const QString &name);

// An attribute from its four texts; a key marker counts it as a key of its
// entity and underlines its name.
atribut *attribute(MainWindow &window, QGraphicsItem *entity, const QString &name,
                   const QString &marker, const QString &type, const QString &length = QString());

// The relationship the relationship dialog's answer asks for, with the checks
// of the entities' keys; null where they refuse it.
svyaz *relate(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
              const QString &degree = QStringLiteral("1:N"),
              const QString &description = QString());

// A relationship read from a foreign key: no checks, and the foreign key's own
// columns kept for the script.
svyaz *relateAsImported(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
                        const QString &degree, const QString &columns);

// Two entities from the menu, each with the int key "id" typed into the
// attribute dialog (whose type the one-to-one check compares), the first the
// main entity of a "1:N" relationship to the second: the stage of most
// relationship and deletion tests.
struct RelatedPair
{
    QPointer<suzhnost> main;
    QPointer<suzhnost> secondary;
    QPointer<svyaz> relationship;
};
RelatedPair relatedPair(MainWindow &window);

} // namespace QuickSetup
