#pragma once

#include "model/itemref.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QTransform>

class QGraphicsView;
class QPaintEvent;
class QPainter;
class myscene;

// While entities or diamonds are dragged, a view shows the rest of the sheet
// from a picture taken as the drag began and draws only the dragged items over
// it. On a large sheet the relationship lines of thousands of diamonds cross
// the view, and each move repainted every one of them where the dragged lines
// had been and went: nearly all of what a move cost.
//
// The dragged entities and diamonds are drawn over the rest of the sheet while
// they move, as a dragged shape is shown in most editors; a dragged line is
// drawn over the sheet too, except inside its own diamond, which it starts
// behind. Once the button is let go the view draws the sheet in its own order
// again. The picture is given up as soon as it may no longer be the sheet: the
// view scrolled, zoomed or changed size, or input other than the drag came (a
// key, another button, the wheel), which could change the sheet; the next move
// takes a new one.
class DragPicture
{
public:
    explicit DragPicture(QGraphicsView *view) : m_view(view) {}
    DragPicture(const DragPicture &) = delete;
    DragPicture &operator=(const DragPicture &) = delete;

    // Takes the picture of the view with the sheet's dragged items left out.
    void take(myscene *sheet);
    // Gives the picture up; the whole view is drawn again.
    void drop();
    bool isUp() const { return !m_picture.isNull(); }

    // The dragged items moved: where they were drawn and where they are now
    // are drawn again.
    void itemsMoved();
    // Draws the exposed part of the view from the picture, the dragged items
    // over it. False, with the picture given up, if the picture no longer
    // fits the view: the view then draws as usual.
    bool paint(QPaintEvent *event);

private:
    struct Line
    {
        ItemRef line;
        // Where the line shows: the view outside its own diamond.
        QRegion shows;
    };

    QPixmap drawnAsInWindow() const;
    bool fitsView() const;
    QRegion draggedArea() const;
    QRegion outsideDiamondOf(QGraphicsItem *line) const;
    void paintLine(QPainter &painter, const Line &line, const QTransform &viewTransform) const;

    QGraphicsView *m_view;
    QPointer<myscene> m_sheet;
    QPixmap m_picture;
    QPoint m_pictureOffset;
    QTransform m_viewTransform;
    QSize m_viewSize;
    QList<ItemRef> m_moved;
    QList<Line> m_lines;
    QRegion m_drawnArea;
};
