#pragma once

#include <QString>

// What the attribute form answers with and the diagram keeps: whether a column
// is a key, and which types carry a length.

// An attribute's key marker; a key of type "int" has its own.
namespace KeyMarker {
inline const QString Key = QStringLiteral("key");
inline const QString KeyInt = QStringLiteral("keyInt");
inline const QString NoKey = QStringLiteral("nokey");
} // namespace KeyMarker

inline bool isKeyMarker(const QString &marker)
{
    return marker == KeyMarker::Key || marker == KeyMarker::KeyInt;
}

// "char" and "varchar" carry their length beside the type; every other type
// carries whatever it needs in its own text.
inline bool isCharacterType(const QString &type)
{
    return type == QLatin1String("char") || type == QLatin1String("varchar");
}

// The character type of SQL Server's longest values, kept as length "-1".
inline QString maxLengthType(const QString &type)
{
    return type + QStringLiteral("(max)");
}
