#include "quicksetup.h"

#include "app/mainwindow.h"
#include "drawdriver.h"
#include "model/itemdata.h"
#include "model/svyaz.h"

#include <QPointer>

namespace QuickSetup {

suzhnost *entity(MainWindow &window, const QString &name)
{
    return window.createEntity(name, window.suzhCount + 1);
}

atribut *attribute(MainWindow &window, QGraphicsItem *entity, const QString &name,
                   const QString &marker, const QString &type, const QString &length)
{
    return window.createAttribute(entity, name, marker, type, length);
}

svyaz *relate(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
              const QString &degree, const QString &description)
{
    const QPointer<svyaz> before = window.newSvyaz;
    window.joinEntities(main, secondary, degree, description);
    return window.newSvyaz != before ? window.newSvyaz.data() : nullptr;
}

svyaz *relateAsImported(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
                        const QString &degree, const QString &columns)
{
    svyaz *relationship = window.createRelationship(main, secondary, degree, QString());
    setSlot(relationship, RelationshipSlot::ImportedFkColumn, columns);
    return relationship;
}

RelatedPair relatedPair(MainWindow &window)
{
    RelatedPair pair;
    pair.main = DrawDriver::addKeyedEntity(window);
    pair.secondary = DrawDriver::addKeyedEntity(window);
    pair.relationship = relate(window, pair.main, pair.secondary);
    return pair;
}

} // namespace QuickSetup
