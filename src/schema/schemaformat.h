#pragma once

#include <QString>

// The ".ermdb" text: per entity one record and its attribute records, each
// ended by a line feed, then the relationship section as the last line.
// Nothing inside the fields is escaped.
namespace SchemaTag {
inline const QString EntityOpen = QStringLiteral("<suzhnost>");
inline const QString EntityClose = QStringLiteral("</suzhnost>");
inline const QString AttributeOpen = QStringLiteral("<atribut>");
inline const QString AttributeClose = QStringLiteral("</atribut>");
inline const QString RelationshipsOpen = QStringLiteral("<svyaz>");
inline const QString RelationshipsClose = QStringLiteral("</svyaz>");
} // namespace SchemaTag

namespace SchemaSeparator {
inline const QString AttributeField = QStringLiteral("//");   // name//marker//type//length
inline const QString RelationshipField = QStringLiteral("-"); // first-second-degree-description
inline const QChar RelationshipEnd = QLatin1Char(';');        // ends every relationship record
inline const QChar LineEnd = QLatin1Char('\n');
} // namespace SchemaSeparator
