#pragma once

#include <QGraphicsPolygonItem>
#include <QObject>

// Relationship: a white diamond joined by two lines to its main and secondary
// entity. Children: the two lines (main entity's first), the degree text, the
// description text.
class svyaz : public QObject, public QGraphicsPolygonItem
{
    Q_OBJECT
public:
    svyaz();

    // Scratch for the line being recomputed.
    qint32 lineEndX = 0;
    qint32 lineEndY = 0;

signals:
    // Asks where the entity with this number stands.
    void sendPosSuzhSvyaz(int number);

public slots:
    void recPosXSuzhSvyaz(int XX, int YY);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
};
