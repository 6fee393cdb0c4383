#pragma once

#include <QRectF>

class LongWork;
class QGraphicsScene;

// Where the diagram's items reach on the sheet: the scene's own answer sorts
// every item first, which on thousands of tables takes most of a second.
QRectF diagramBounds(const QGraphicsScene *scene);

// While it lives the scene keeps no spatial index, so that moving thousands of
// items files none of them away again one by one (a relationship line still
// running from the origin sits in many cells); the index is built once, with
// the scene's own depth, when it ends.
class SpatialIndexPause
{
public:
    explicit SpatialIndexPause(QGraphicsScene *scene);
    ~SpatialIndexPause();
    SpatialIndexPause(const SpatialIndexPause &) = delete;
    SpatialIndexPause &operator=(const SpatialIndexPause &) = delete;

private:
    QGraphicsScene *m_scene;
    int m_depth = 0;
};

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
