#pragma once

#include <QString>

class QGraphicsItem;

// Column and table properties in the ".ermdb" file. Each is a line of its own
// right after the record it belongs to:
//   <tablica>ds=...\tuq=...\tck=...</tablica>        after an entity record
//   <stolbec>nn=1\tid=1,1\tdf=...</stolbec>            after an attribute record
// fields separated by tabs, values percent-encoded (UTF-8), so that no tag or
// separator of the older records can appear in them. A reader that knows only
// the older records passes over these lines; an item that uses none of the
// properties gets no line, so such a diagram's file is the file it always was.
namespace PropertyTag {
inline const QString TableOpen = QStringLiteral("<tablica>");
inline const QString TableClose = QStringLiteral("</tablica>");
inline const QString ColumnOpen = QStringLiteral("<stolbec>");
inline const QString ColumnClose = QStringLiteral("</stolbec>");
} // namespace PropertyTag

// The line, with its line feed, or "" where the item uses no property.
QString tablePropertiesRecord(const QGraphicsItem *entity);
QString columnPropertiesRecord(const QGraphicsItem *attribute);

// Where the line is a record of that kind, gives the item its properties;
// false where it is not one. Fields not known are passed over.
bool readTablePropertiesRecord(const QString &line, QGraphicsItem *entity);
bool readColumnPropertiesRecord(const QString &line, QGraphicsItem *attribute);
