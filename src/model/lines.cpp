#include "model/lines.h"

#include "model/itemstyle.h"
#include "model/levelofdetail.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>
#include <utility>

namespace {
// Cuts the segment to the rectangle (Liang-Barsky); false when none of it is inside.
bool clipSegment(QLineF *segment, const QRectF &rect)
{
    const qreal dx = segment->dx(), dy = segment->dy();
    const qreal p[4] = {-dx, dx, -dy, dy};
    const qreal q[4] = {segment->x1() - rect.left(), rect.right() - segment->x1(),
                        segment->y1() - rect.top(), rect.bottom() - segment->y1()};
    qreal from = 0, to = 1;
    for (int side = 0; side < 4; ++side) {
        if (p[side] == 0) {
            if (q[side] < 0)
                return false;
            continue;
        }
        const qreal t = q[side] / p[side];
        if (p[side] < 0)
            from = qMax(from, t);
        else
            to = qMin(to, t);
        if (from > to)
            return false;
    }
    *segment = QLineF(segment->pointAt(from), segment->pointAt(to));
    return true;
}

int nearestPixel(qreal coordinate)
{
    return int(std::floor(coordinate + 0.5));
}

// Pixels of a one-pixel line along its major axis `a` (minor axis `b`), each
// pixel the one nearest the line in its column, filled as runs of equal `b`.
template <typename FillRun>
void fillAlongMajorAxis(qreal a1, qreal b1, qreal a2, qreal b2, FillRun fillRun)
{
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const qreal slope = a2 > a1 ? (b2 - b1) / (a2 - a1) : 0;
    const int first = nearestPixel(a1), last = nearestPixel(a2);
    const int lastRow = nearestPixel(b1 + slope * (last - a1));
    int row = nearestPixel(b1 + slope * (first - a1));
    const int step = lastRow >= row ? 1 : -1;
    int runStart = first;
    while (true) {
        int runEnd = last + 1;
        if (row != lastRow) {
            const qreal boundary = a1 + (row + 0.5 * step - b1) / slope;
            runEnd = qBound(
                runStart, int(step > 0 ? std::ceil(boundary) : std::floor(boundary) + 1), last + 1);
        }
        if (runEnd > runStart)
            fillRun(runStart, row, runEnd - runStart);
        if (row == lastRow)
            return;
        runStart = runEnd;
        row += step;
    }
}

// A long line on the screen is nearly always flat or steep: drawn pixel by
// pixel, the thousands of relationship lines crossing a large sheet are most
// of the time a repaint takes; as runs of pixels they cost a few fills each.
// Only where the result is the plain one-pixel line the raster engine draws:
// at the sheet's own scale, on the screen or into a picture.
bool drawnInRuns(QPainter *painter, const QLineF &line, const QPen &pen)
{
    const QTransform transform = painter->worldTransform();
    // Scaled, a pen of width 1 is drawn thicker, or fainter.
    const bool onePixel = pen.widthF() <= 1 && transform.type() <= QTransform::TxScale &&
                          qAbs(transform.m11()) == 1 && qAbs(transform.m22()) == 1;
    QPaintEngine *engine = painter->paintEngine();
    if (!onePixel || !engine || engine->type() != QPaintEngine::Raster ||
        painter->testRenderHint(QPainter::Antialiasing) || pen.style() != Qt::SolidLine ||
        pen.brush().style() != Qt::SolidPattern || painter->device()->devicePixelRatioF() != 1)
        return false;
    QLineF onDevice(transform.map(line.p1()), transform.map(line.p2()));
    const QRectF device(-2, -2, painter->device()->width() + 4, painter->device()->height() + 4);
    if (!clipSegment(&onDevice, device))
        return true;
    painter->setWorldTransform(QTransform());
    const QColor colour = pen.color();
    if (qAbs(onDevice.dx()) >= qAbs(onDevice.dy())) {
        fillAlongMajorAxis(onDevice.x1(), onDevice.y1(), onDevice.x2(), onDevice.y2(),
                           [painter, &colour](int x, int y, int length) {
                               painter->fillRect(QRect(x, y, length, 1), colour);
                           });
    } else {
        fillAlongMajorAxis(onDevice.y1(), onDevice.x1(), onDevice.y2(), onDevice.x2(),
                           [painter, &colour](int y, int x, int length) {
                               painter->fillRect(QRect(x, y, 1, length), colour);
                           });
    }
    painter->setWorldTransform(transform);
    return true;
}
} // namespace

lineS::lineS(QGraphicsItem *parent) : QGraphicsLineItem(parent)
{
    setPen(outlinePen());
    setFlag(ItemStacksBehindParent);
}

// Both kept answers belong to the line and pen they were made for.
void lineS::keepOutlineCurrent() const
{
    if (m_outlineKnown && line() == m_outlineLine && pen() == m_outlinePen)
        return;
    m_outlineLine = line();
    m_outlinePen = pen();
    m_outlineKnown = true;
    m_boundsKnown = false;
    m_shapeKnown = false;
}

// Qt's rectangle is that of the outline; the outline itself is kept only for
// the lines a press has tested, since every line of the sheet has a rectangle.
QRectF lineS::boundingRect() const
{
    keepOutlineCurrent();
    if (!m_boundsKnown) {
        m_bounds = m_shapeKnown || m_outlinePen.widthF() == 0
                       ? QGraphicsLineItem::boundingRect()
                       : QGraphicsLineItem::shape().controlPointRect();
        m_boundsKnown = true;
    }
    return chenBounds(m_bounds);
}

QPainterPath lineS::shape() const
{
    keepOutlineCurrent();
    if (!m_shapeKnown) {
        m_shape = QGraphicsLineItem::shape();
        m_shapeKnown = true;
    }
    return m_shape;
}

void lineS::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (m_doubled || !m_endLabel.isEmpty()) {
        paintChenEnd(painter);
        return;
    }
    if ((option->state & QStyle::State_Selected) || !drawnInRuns(painter, line(), pen()))
        QGraphicsLineItem::paint(painter, option, widget);
}

namespace {
constexpr qreal DoubleLineGap = 2;
constexpr qreal LabelMargin = 40;

// Where the label of a line's far end stands: outside the entity's rectangle
// (120 × 80 about the far end), beside the line.
QPointF endLabelCentre(const QLineF &line)
{
    const qreal length = line.length();
    if (length <= 0)
        return line.p2();
    const QPointF unit = (line.p2() - line.p1()) / length;
    const qreal outOfEntity = qMin(qAbs(unit.x()) > 0 ? 60 / qAbs(unit.x()) : length,
                                   qAbs(unit.y()) > 0 ? 40 / qAbs(unit.y()) : length);
    const qreal along = qMax(length / 2, length - outOfEntity - 16);
    const QPointF across(-unit.y() * 16, unit.x() * 16);
    return line.p1() + unit * along + across;
}
} // namespace

void lineS::setChenEnd(const QString &label, bool doubled)
{
    if (label == m_endLabel && doubled == m_doubled)
        return;
    prepareGeometryChange();
    m_endLabel = label;
    m_doubled = doubled;
    update();
}

QRectF lineS::chenBounds(const QRectF &lineBounds) const
{
    if (!m_doubled && m_endLabel.isEmpty())
        return lineBounds;
    return lineBounds.adjusted(-LabelMargin, -LabelMargin, LabelMargin, LabelMargin);
}

void lineS::paintChenEnd(QPainter *painter)
{
    painter->setPen(pen());
    const QLineF segment = line();
    if (m_doubled && segment.length() > 0) {
        const QPointF unit = (segment.p2() - segment.p1()) / segment.length();
        const QPointF across(-unit.y() * DoubleLineGap, unit.x() * DoubleLineGap);
        painter->drawLine(segment.translated(across));
        painter->drawLine(segment.translated(-across));
    } else {
        painter->drawLine(segment);
    }
    if (m_endLabel.isEmpty() || !textReadable(painter))
        return;
    painter->setFont(QFont(QStringLiteral("Times"), 9));
    const QPointF centre = endLabelCentre(segment);
    const QRectF box(centre - QPointF(20, 8), QSizeF(40, 16));
    painter->drawText(box, Qt::AlignCenter, m_endLabel);
}
