#pragma once

#include <QGraphicsLineItem>
#include <QObject>

// Connector line: from a relationship diamond to an entity ("LineSuzh") or from
// an attribute to its entity ("LineAtr"). Drawn behind its parent, so only the
// part between the two outlines shows.
class lineS : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
public:
    explicit lineS(QGraphicsItem *parent = nullptr);
};
