#pragma once

#include <QPointF>
#include <QString>

class QGraphicsItem;
class lineS;
class textinbox;

// The parts of a relationship, the same whether the user draws it or the
// import builds it from a foreign key.

// A degree or description text of the diamond, not yet attached to it.
textinbox *relationshipText(const QString &kind, const QPointF &pos, const QString &html);
QString degreeHtml(const QString &degree);

// A line from the diamond, still standing at the scene origin, to the entity;
// the entity lists the line and the relationship entry so that it can find them.
lineS *connectorLine(QGraphicsItem *entity, int lineId, const QString &relationshipEntry);
