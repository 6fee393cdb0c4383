#include "app/sheetoutline.h"

#include "model/diagramindex.h"
#include "model/lines.h"
#include "model/svyaz.h"

#include <QGraphicsPolygonItem>

namespace {
void addRelationship(SheetOutline &outline, const QGraphicsPolygonItem *diamond)
{
    SheetOutline::Relationship relationship;
    relationship.firstLine = outline.lines.size();
    for (const lineS *line : connectorLinesOf(diamond))
        outline.lines.append(
            {line->sceneBoundingRect(),
             QLineF(line->mapToScene(line->line().p1()), line->mapToScene(line->line().p2()))});
    relationship.lineCount = outline.lines.size() - relationship.firstLine;
    relationship.diamond = {diamond->sceneBoundingRect(), diamond->mapToScene(diamond->polygon())};
    outline.relationships.append(relationship);
}
} // namespace

// The diagram's items are entities and diamonds, and only a diamond is a
// polygon: no kind is read, each read being a lookup in Qt's table of the data
// of every item on the sheet.
SheetOutline sheetOutline(const QGraphicsScene *scene)
{
    SheetOutline outline;
    for (const QGraphicsItem *item : diagramItems(scene)) {
        if (!item->isVisible())
            continue;
        if (auto *diamond = qgraphicsitem_cast<const QGraphicsPolygonItem *>(item))
            addRelationship(outline, diamond);
        else
            outline.entities.append(item->sceneBoundingRect());
    }
    return outline;
}
