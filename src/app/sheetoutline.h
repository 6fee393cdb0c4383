#pragma once

#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

class QGraphicsScene;

// The sheet as it is drawn from far away, in scene coordinates and in drawing
// order: each visible relationship's lines and diamond, then the visible
// entities' boxes (they stand over the ends of the lines).
struct SheetOutline
{
    struct Shape
    {
        QRectF bounds;
        QPolygonF polygon;

        bool operator==(const Shape &o) const { return bounds == o.bounds && polygon == o.polygon; }
    };
    struct Line
    {
        QRectF bounds;
        QLineF line;

        bool operator==(const Line &o) const { return bounds == o.bounds && line == o.line; }
    };
    struct Relationship
    {
        Shape diamond;
        int firstLine = 0;
        int lineCount = 0;

        bool operator==(const Relationship &o) const
        {
            return diamond == o.diamond && firstLine == o.firstLine && lineCount == o.lineCount;
        }
    };

    QVector<Relationship> relationships;
    QVector<Line> lines;
    QVector<QRectF> entities;

    bool operator==(const SheetOutline &o) const
    {
        return relationships == o.relationships && lines == o.lines && entities == o.entities;
    }
};

SheetOutline sheetOutline(const QGraphicsScene *scene);
