#include "app/dragpicture.h"

#include "app/myscene.h"

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

namespace {
// Room for the pen around an item's rectangle.
constexpr int PenRoom = 2;
} // namespace

void DragPicture::take(myscene *sheet)
{
    m_picture = QPixmap();
    m_sheet = sheet;
    m_moved.clear();
    m_lines.clear();
    const QList<QGraphicsItem *> moved = sheet->draggedItems();
    QList<QGraphicsItem *> hidden = moved;
    for (QGraphicsItem *item : moved)
        m_moved.append(item);
    // A line of a dragged diamond moves with it, inside its tree.
    for (QGraphicsItem *line : sheet->draggedLines()) {
        if (moved.contains(line->topLevelItem()))
            continue;
        m_lines.append(Line{line, outsideDiamondOf(line)});
        hidden.append(line);
    }

    // Left out of the picture by drawing them fully transparent for it.
    QList<qreal> opacities;
    for (QGraphicsItem *item : qAsConst(hidden)) {
        opacities.append(item->opacity());
        item->setOpacity(0);
    }
    const QPixmap picture = drawnAsInWindow();
    for (int i = 0; i < hidden.size(); ++i)
        hidden.at(i)->setOpacity(opacities.at(i));

    m_picture = picture;
    m_pictureOffset = m_view->viewport()->mapTo(m_view->window(), QPoint());
    m_viewTransform = m_view->viewportTransform();
    m_viewSize = m_view->viewport()->size();
    m_drawnArea = draggedArea();
}

void DragPicture::drop()
{
    m_moved.clear();
    m_lines.clear();
    m_drawnArea = QRegion();
    if (!isUp())
        return;
    m_picture = QPixmap();
    m_view->viewport()->update();
}

void DragPicture::itemsMoved()
{
    if (!isUp())
        return;
    const QRegion now = draggedArea();
    m_view->viewport()->update(m_drawnArea.united(now));
    m_drawnArea = now;
}

bool DragPicture::paint(QPaintEvent *event)
{
    if (!isUp())
        return false;
    if (!m_sheet || !fitsView()) {
        drop();
        return false;
    }
    QPainter painter(m_view->viewport());
    const qreal ratio = m_picture.devicePixelRatioF();
    for (const QRect &rect : event->region()) {
        const QPointF from = rect.topLeft() + m_pictureOffset;
        painter.drawPixmap(QRectF(rect), m_picture,
                           QRectF(from * ratio, QSizeF(rect.size()) * ratio));
    }
    painter.setRenderHints(painter.renderHints(), false);
    painter.setRenderHints(m_view->renderHints(), true);
    const QTransform viewTransform = m_view->viewportTransform();
    painter.setWorldTransform(viewTransform);
    m_sheet->drawItemTrees(&painter, aliveItems(m_moved));
    for (const Line &line : qAsConst(m_lines))
        paintLine(painter, line, viewTransform);
    return true;
}

// The view drawn where it stands in its window: text is drawn slightly
// differently where it runs over the edge of what it is drawn into, so drawn
// at the view's own origin, a name cut by the view's edge would change shade
// when the picture is shown in its place.
QPixmap DragPicture::drawnAsInWindow() const
{
    QWidget *viewport = m_view->viewport();
    const QPoint offset = viewport->mapTo(viewport->window(), QPoint());
    const qreal ratio = viewport->devicePixelRatioF();
    QPixmap picture(QSize(offset.x() + viewport->width(), offset.y() + viewport->height()) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(viewport->palette().color(viewport->backgroundRole()));
    viewport->render(&picture, offset);
    return picture;
}

bool DragPicture::fitsView() const
{
    return m_view->viewport()->mapTo(m_view->window(), QPoint()) == m_pictureOffset &&
           m_view->viewportTransform() == m_viewTransform &&
           m_view->viewport()->size() == m_viewSize &&
           m_view->viewport()->devicePixelRatioF() == m_picture.devicePixelRatioF();
}

// In the view's coordinates: each dragged item with its children, each line.
QRegion DragPicture::draggedArea() const
{
    const QTransform viewTransform = m_view->viewportTransform();
    QRegion area;
    auto add = [&area, &viewTransform](const QGraphicsItem *item, const QRectF &rect) {
        area += item->deviceTransform(viewTransform)
                    .mapRect(rect)
                    .toAlignedRect()
                    .adjusted(-PenRoom, -PenRoom, PenRoom, PenRoom);
    };
    for (const QGraphicsItem *item : aliveItems(m_moved))
        add(item, item->boundingRect() | item->childrenBoundingRect());
    for (const Line &line : m_lines) {
        if (line.line)
            add(line.line, line.line->boundingRect());
    }
    return area;
}

QRegion DragPicture::outsideDiamondOf(QGraphicsItem *line) const
{
    const QRegion view(m_view->viewport()->rect());
    const QGraphicsItem *diamond = line->parentItem();
    if (!diamond)
        return view;
    const QPainterPath outline =
        diamond->deviceTransform(m_view->viewportTransform()).map(diamond->shape());
    return view.subtracted(QRegion(outline.toFillPolygon().toPolygon()));
}

// As the view draws a line, with the state the view would give it.
void DragPicture::paintLine(QPainter &painter, const Line &line,
                            const QTransform &viewTransform) const
{
    QGraphicsItem *item = line.line;
    if (!item || !item->isVisible())
        return;
    QStyleOptionGraphicsItem option;
    option.state = QStyle::State_None;
    if (item->isEnabled())
        option.state |= QStyle::State_Enabled;
    if (item->isSelected())
        option.state |= QStyle::State_Selected;
    option.exposedRect = item->boundingRect();
    option.rect = option.exposedRect.toAlignedRect();
    painter.setWorldTransform(QTransform());
    painter.setClipRegion(line.shows);
    painter.setWorldTransform(item->deviceTransform(viewTransform));
    painter.setOpacity(item->effectiveOpacity());
    item->paint(&painter, &option, nullptr);
    painter.setOpacity(1);
    painter.setClipping(false);
}
