#pragma once

#include <QString>

// What the relationship form answers and the diagram keeps: how an entity
// takes part in a relationship.
namespace Participation {
inline const QString Partial = QString();             // "необязательное"
inline const QString Total = QStringLiteral("total"); // "обязательное"
} // namespace Participation
