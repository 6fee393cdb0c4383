#include "app/zoomableview.h"

#include "app/myscene.h"
#include "model/diagramlayout.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr qreal ZoomStep = 1.25;
// From a whole sheet of a hundred thousand tables, loaded in one row (thirty
// million units long), to a few letters filling the view.
constexpr qreal MinimumZoom = 0.00001;
constexpr qreal MaximumZoom = 8;
// One notch of an ordinary wheel.
constexpr qreal WheelNotch = 120;
// Below this scale an attribute's ellipse is a few pixels wide.
constexpr qreal OutlineOnlyZoom = 0.1;
// Pixels of room around the diagram when the whole sheet is shown.
constexpr int FitMargin = 10;

void paintOutline(QPainter &painter, const SheetOutline &outline, const QRectF &exposed)
{
    for (const SheetOutline::Relationship &relationship : outline.relationships) {
        for (int i = 0; i < relationship.lineCount; ++i) {
            const SheetOutline::Line &line = outline.lines.at(relationship.firstLine + i);
            if (line.bounds.intersects(exposed))
                painter.drawLine(line.line);
        }
        if (relationship.diamond.bounds.intersects(exposed))
            painter.drawPolygon(relationship.diamond.polygon);
    }
    // Further out than a box is wide, Qt draws nothing of it: a point marks it.
    const qreal pixel = 1 / painter.transform().m11();
    for (const QRectF &entity : outline.entities) {
        if (!entity.intersects(exposed))
            continue;
        if (entity.width() < pixel || entity.height() < pixel)
            painter.drawPoint(entity.center());
        else
            painter.drawRect(entity);
    }
}
} // namespace

// A drag with the left button over the empty sheet selects what its band touches.
ZoomableView::ZoomableView(QWidget *parent) : QGraphicsView(parent)
{
    setDragMode(RubberBandDrag);
}

qreal ZoomableView::zoom() const
{
    return transform().m11();
}

void ZoomableView::zoomIn()
{
    setZoom(zoom() * ZoomStep);
}

void ZoomableView::zoomOut()
{
    setZoom(zoom() / ZoomStep);
}

void ZoomableView::resetZoom()
{
    setZoom(1);
}

void ZoomableView::setZoom(qreal newZoom)
{
    const qreal bounded = qBound(MinimumZoom, newZoom, MaximumZoom);
    setTransform(QTransform::fromScale(bounded, bounded));
    if (auto *sheet = qobject_cast<myscene *>(scene()))
        sheet->viewScaleChanged();
}

void ZoomableView::zoomToFit()
{
    if (!scene())
        return;
    const QRectF items = diagramBounds(scene());
    if (items.isEmpty())
        return;
    // The scroll range as the diagram's extent alone, so that the view can
    // centre on it; it takes in what the view shows at the next change. Not
    // the scene's own extent: after items moved, the scene sorts every item
    // to work it out (three seconds at 30 000 tables).
    setSceneRect(items);
    // A scroll bar that appears or goes at the new scale changes the room
    // left for the sheet; a second fit takes the room as it then is.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QSize room = viewport()->size() - QSize(2 * FitMargin, 2 * FitMargin);
        setZoom(qMin(room.width() / items.width(), room.height() / items.height()));
        centerOn(items.center());
    }
}

void ZoomableView::zoomAbout(qreal factor, const QPoint &anchor)
{
    const QPointF fixed = mapToScene(anchor);
    setZoom(zoom() * factor);
    const QPoint drift = mapFromScene(fixed) - anchor;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + drift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + drift.y());
}

void ZoomableView::paintEvent(QPaintEvent *event)
{
    if (m_dragPicture.paint(event))
        return;
    if (scene() && zoom() < OutlineOnlyZoom)
        paintOutlines(event);
    else
        QGraphicsView::paintEvent(event);
}

void ZoomableView::paintOutlines(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    painter.setTransform(viewportTransform());
    const QRectF exposed = mapToScene(event->rect()).boundingRect();
    drawBackground(&painter, exposed);
    painter.setPen(QPen(Qt::black, 0)); // one pixel wide at any scale
    painter.setBrush(Qt::white);
    // Panning or repainting a sheet zoomed out this far reads the kept outline,
    // not thousands of items spread over the memory.
    paintOutline(painter, m_outline.get(scene(), [this] { return sheetOutline(scene()); }),
                 exposed);
    drawForeground(&painter, exposed);
}

// The view's scroll range is the sheet's extent and what the view showed
// when the range was last set: an item added or dragged where the user sees
// it leaves the view where it is. With the extent alone, a sheet smaller than
// the view stood centred in it and moved by half of every change of its
// extent. The range stays as it is while the extent grows within it.
void ZoomableView::updateSceneRect(const QRectF &rect)
{
    const bool grewWithin = rect.contains(m_sheetExtent) && sceneRect().contains(rect);
    m_sheetExtent = rect;
    if (grewWithin)
        return;
    // Scroll bars that come or go move the view's origin: the sheet point at
    // its top left corner is kept there.
    const QPointF topLeft = mapToScene(QPoint());
    setSceneRect(rangeFor(rect));
    const QPoint drift = mapFromScene(topLeft);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + drift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + drift.y());
}

// The sheet's extent with what the view shows. A range exactly as large as
// the view would bring up scroll bars for a rounding error: where the extent
// lies inside the view, the range stays a pixel inside the view's edges.
QRectF ZoomableView::rangeFor(const QRectF &extent) const
{
    const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
    if (!shown.contains(extent))
        return extent | shown;
    const qreal pixel = 1 / zoom();
    return extent | shown.adjusted(pixel, pixel, -pixel, -pixel);
}

// A scene told that its window became active or inactive walks every item,
// sorted by stacking order, for the sake of panels and keyboard focus, which
// the sheet has none of; on a sheet of thousands of tables that walk is a
// pause at every switch between windows.
bool ZoomableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        return QAbstractScrollArea::viewportEvent(event);
    return QGraphicsView::viewportEvent(event);
}

void ZoomableView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const qreal notches = event->angleDelta().y() / WheelNotch;
    if (notches != 0)
        zoomAbout(std::pow(ZoomStep, notches), event->position().toPoint());
    event->accept();
}

// The scene still hears the press (it treats every button alike), so panning
// changes nothing of what a press on the sheet means.
void ZoomableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && !itemAt(event->pos())) {
        m_panning = true;
        m_panFrom = event->pos();
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    // Qt starts a band with any button; only the left one draws it here.
    if (event->button() != Qt::LeftButton && dragMode() == RubberBandDrag) {
        setDragMode(NoDrag);
        QGraphicsView::mousePressEvent(event);
        setDragMode(RubberBandDrag);
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void ZoomableView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_panning) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->pos() - m_panFrom;
    m_panFrom = event->pos();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
    event->accept();
}

void ZoomableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_panning && event->button() == Qt::MiddleButton) {
        m_panning = false;
        viewport()->unsetCursor();
    }
    QGraphicsView::mouseReleaseEvent(event);
}
