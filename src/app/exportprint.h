#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

class QGraphicsScene;
class QImage;
class QPrinter;

// Pictures and prints of the whole diagram: every item but the hover handles
// and the selection marks, on white. One scene unit is one pixel at 96 dpi.

// The part of the sheet a picture shows: every item with a margin; empty when
// the sheet is.
QRectF diagramArea(const QGraphicsScene &scene);

// Pixels of a PNG picture of `area`: sharp enough for the names at twice their
// screen size, smaller for sheets that would not fit in memory.
QSize pngPictureSize(const QRectF &area);

// Writes the picture as PNG, SVG or PDF by the file's suffix. Returns the
// message for the user when nothing could be written, else an empty text.
QString exportDiagram(QGraphicsScene &scene, const QString &fileName);

// A picture of one part of the sheet, as the image export draws it, no wider
// than `widest` pixels and never larger than the sheet's own size.
QImage diagramPicture(QGraphicsScene &scene, const QRectF &area, int widest);

// Prints the diagram fitted to one page, or at its screen size over as many
// pages as it needs, row by row.
void printDiagram(QGraphicsScene &scene, QPrinter *printer, bool tiled);
// Pages the tiled print of `area` takes on the printer's page.
QSize printTiles(const QRectF &area, const QPrinter &printer);
