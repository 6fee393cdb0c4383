#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>

class HandleText;

// The one look of every shape on the sheet.
inline QPen outlinePen()
{
    return QPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
inline QBrush fillBrush()
{
    return QBrush(Qt::white, Qt::SolidPattern);
}

// Name texts of entities and attributes.
inline QFont nameFont()
{
    return QFont(QStringLiteral("Times"), 10);
}

// A quick handle: faint, only selectable, hidden until its owner is hovered.
void styleHandle(HandleText *handle, const QString &kind, const QString &label, const QPointF &pos);
