#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QGraphicsItem;
class QGraphicsScene;

// A part of a diagram as text, as the clipboard carries it between editor
// windows: the schema file's records of some entities with their attributes
// and of the relationships between them, then a line feed and the layout
// file's lines of the same items.
struct DiagramFragment
{
    QString schema;    // ".ermdb" text
    QByteArray layout; // ".layout" bytes

    // The names of the entity records, in their order.
    QStringList entityNames() const;
    // The same fragment with the k-th entity named `names[k]`; the
    // relationships follow the entities of their names.
    DiagramFragment renamed(const QStringList &names) const;
};

// The entities (of `scene`) with their attributes, and every relationship of
// the scene whose two ends are among them, in the order of the sheet.
QString fragmentText(const QGraphicsScene *scene, const QList<QGraphicsItem *> &entities);
// Empty where the text is no fragment.
std::optional<DiagramFragment> fragmentFromText(const QString &text);
