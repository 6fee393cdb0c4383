#include "app/zoomableview.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr qreal ZoomStep = 1.25;
// From a whole sheet of thousands of tables to a few letters filling the view.
constexpr qreal MinimumZoom = 0.002;
constexpr qreal MaximumZoom = 8;
// One notch of an ordinary wheel.
constexpr qreal WheelNotch = 120;
// Room around the diagram when the whole sheet is shown.
constexpr qreal FitMargin = 20;
} // namespace

ZoomableView::ZoomableView(QWidget *parent) : QGraphicsView(parent) {}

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
}

void ZoomableView::zoomToFit()
{
    if (!scene())
        return;
    const QRectF items = scene()->itemsBoundingRect();
    if (items.isEmpty())
        return;
    // Asking the scene for its extent brings the view's scroll range up to
    // date with items that moved since the last repaint.
    scene()->sceneRect();
    const QRectF shown = items.adjusted(-FitMargin, -FitMargin, FitMargin, FitMargin);
    const QSize room = viewport()->size();
    const qreal fit = qMin(room.width() / shown.width(), room.height() / shown.height());
    setZoom(fit);
    centerOn(shown.center());
}

void ZoomableView::zoomAbout(qreal factor, const QPoint &anchor)
{
    const QPointF fixed = mapToScene(anchor);
    setZoom(zoom() * factor);
    const QPoint drift = mapFromScene(fixed) - anchor;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + drift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + drift.y());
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
