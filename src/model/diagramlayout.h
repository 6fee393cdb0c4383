#pragma once

class QGraphicsScene;

// "Упорядочить диаграмму": lays the whole sheet out. Entities joined by
// relationships stand in layers, the main (referenced) entity above its
// secondary ones; unrelated groups of entities are packed side by side. Each
// entity's attributes stand on as many rings around it as their number needs,
// and each relationship diamond stands between its two entities (a
// self-reference beside its entity). Only positions change; the lines follow
// through the items' own position handling. The same diagram always gets the
// same layout.
void arrangeDiagram(QGraphicsScene *scene);
