#pragma once

#include <QRectF>

class LongWork;
class QGraphicsItem;
class QGraphicsScene;

// Where the diagram's items reach on the sheet: the scene's own answer sorts
// every item first, which on thousands of tables takes most of a second.
QRectF diagramBounds(const QGraphicsScene *scene);

// "Упорядочить диаграмму": lays the whole sheet out. Entities joined by
// relationships stand in layers, the main (referenced) entity above its
// secondary ones; unrelated groups of entities are packed side by side. Each
// entity's attributes stand on as many rings around it as their number needs,
// and each relationship diamond stands between its two entities (a
// self-reference beside its entity). Only positions change; the lines follow
// through the items' own position handling. The same diagram always gets the
// same layout. With `work`, the entities and diamonds placed and moved are its
// units; once the user cancels, every item is put back where it stood and the
// answer is false.
bool arrangeDiagram(QGraphicsScene *scene, LongWork *work = nullptr);

// A relationship drawn by hand: its diamond, with its texts, moves to the free
// place nearest the middle between the two entities' boxes, where it covers
// no entity, attribute or other relationship (lines may run under it). It
// stays in the middle when the sheet around has no free place near enough.
void placeBetweenEntities(QGraphicsItem *diamond, const QGraphicsItem *first,
                          const QGraphicsItem *second);
