#include "model/diagramlayout.h"

#include "dialogs/longwork.h"
#include "model/atribut.h"
#include "model/diagramindex.h"
#include "model/itemdata.h"
#include "model/lines.h"
#include "model/scenewalk.h"
#include "model/svyaz.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QHash>
#include <QLineF>
#include <QRectF>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <queue>

namespace {

// Free space between any two outlines the layout places.
constexpr qreal Clearance = 12;
// Between neighbouring entities when no diamond needs the room.
constexpr qreal MinimumSpacing = 60;
// Wider than tall: rows of entities read like a page.
constexpr qreal AspectWidth = 1.6;
// A group taller than this (times the side of a square of its area) is
// folded into bands: only long chains of relationships make one so tall.
constexpr qreal TallestBand = 1.5;
// Ordering passes over the layers; more change little on real schemas.
constexpr int OrderingRounds = 4;
// How far along its line, in steps, a diamond looks for a free place.
constexpr int DiamondSteps = 12;
constexpr qreal DiamondStep = 40;
// Where no place near the line keeps the diamond's lines clear, the places of
// a grid this many steps across the box of the two entities are tried.
constexpr int WideSearchSteps = 8;
// Lines are weighed only between entities this close, for this many of the
// free places nearest the line.
constexpr qreal WeighedDistance = 15000;
constexpr int NearWeighings = 30;
constexpr qreal DiamondOffsets[] = {0, 30, -30, 60, -60, 100, -100, 150, -150, 220, -220};
// Cells of the grid that answers "is this place free?".
constexpr qreal GridCell = 256;
// Where a drawn relationship's diamond looks for a free place: the points of
// a grid this fine, along and across the line between its entities, up to
// this many steps from the middle.
constexpr int DrawnRings = 30;
constexpr qreal DrawnRingStep = 30;

// Distance from `centre` to the farthest corner of `rect`: a circle of that
// radius holds the rectangle however it stands around the centre.
qreal cornerReach(const QRectF &rect, const QPointF &centre)
{
    qreal reach = 0;
    for (const QPointF &corner :
         {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
        reach = qMax(reach, QLineF(centre, corner).length());
    return reach;
}

// Attributes are placed on their own, and connector lines reach out to other
// items. Told apart by their class (every attribute is an `atribut`, every
// attribute or relationship line a `lineS`): reading the kind is a lookup in
// Qt's table of every item's data, a cache miss or two each on a large sheet.
bool placedApart(const QGraphicsItem *child)
{
    return dynamic_cast<const atribut *>(child) || dynamic_cast<const lineS *>(child);
}

QPointF localCentre(const QGraphicsItem *item)
{
    return item->boundingRect().center();
}

// Attribute ellipses are wider than tall. Rings are planned on a sheet
// stretched upright by that ratio, where each ellipse is a circle; the rings
// come back as ellipses of the same proportions, so that an entity with its
// attributes takes less height. Stretching keeps apart what was apart.
QRectF stretched(const QRectF &rect, qreal ratio)
{
    return QRectF(rect.x(), rect.y() * ratio, rect.width(), rect.height() * ratio);
}

QPointF stretched(const QPointF &point, qreal ratio)
{
    return QPointF(point.x(), point.y() * ratio);
}

// An entity's attributes as attributesOf lists them, told by their class
// instead of their kind (every attribute is an `atribut`, see placedApart).
QList<QGraphicsItem *> attributeChildren(const QGraphicsItem *entity)
{
    QList<QGraphicsItem *> attributes;
    for (QGraphicsItem *child : entity->childItems()) {
        if (dynamic_cast<atribut *>(child))
            attributes.append(child);
    }
    Q_ASSERT(attributes == attributesOf(entity));
    return attributes;
}

// What placing an entity or an attribute needs of its shape, read from the
// item and its children in one pass (on a large sheet each read is a cache
// miss): its outline with its own texts and handles and its centre, in its
// coordinates, and how far that outline reaches from the centre on the
// stretched sheet. An ellipse reaches no farther than its radius, a rectangle
// to its corners.
struct Shape
{
    QRectF outline;
    QPointF centre;
    qreal stretchedReach = 0;
};

Shape shapeOf(const QGraphicsItem *item, qreal ratio)
{
    Shape shape;
    shape.outline = item->boundingRect();
    shape.centre = shape.outline.center();
    const QPointF centre = stretched(shape.centre, ratio);
    if (auto *ellipse = qgraphicsitem_cast<const QGraphicsEllipseItem *>(item)) {
        const QRectF circle = stretched(ellipse->rect(), ratio);
        shape.stretchedReach =
            qMax(circle.width(), circle.height()) / 2 + ellipse->pen().widthF() / 2;
    } else {
        shape.stretchedReach = cornerReach(stretched(shape.outline, ratio), centre);
    }
    for (const QGraphicsItem *child : item->childItems()) {
        if (placedApart(child))
            continue;
        const QRectF rect = child->mapRectToParent(child->boundingRect());
        shape.outline |= rect;
        shape.stretchedReach =
            qMax(shape.stretchedReach, cornerReach(stretched(rect, ratio), centre));
    }
    return shape;
}

// An item's outline with its own texts and handles, in its coordinates.
QRectF ownOutline(const QGraphicsItem *item)
{
    return shapeOf(item, 1).outline;
}

// A square of the occupancy grid. Qt hashes a 64-bit number by folding its
// halves together, which put the squares of a sheet of 3000 tables in 512
// buckets and each lookup walked a chain of about 56 of them; the two
// coordinates are mixed here.
struct GridSquare
{
    qint32 x;
    qint32 y;
};

bool operator==(GridSquare a, GridSquare b)
{
    return a.x == b.x && a.y == b.y;
}

uint qHash(GridSquare square, uint seed = 0)
{
    return (quint32(square.x) * 0x9E3779B1u) ^ (quint32(square.y) * 0x85EBCA77u) ^ seed;
}

// Rectangles already taken on the planned sheet.
class Occupancy
{
public:
    void add(const QRectF &rect)
    {
        const int index = m_rects.size();
        m_rects.append(rect);
        forCells(rect, [this, index](GridSquare cell) { m_cells[cell].append(index); });
    }

    bool isFree(const QRectF &rect) const
    {
        bool free = true;
        forCells(rect, [&](GridSquare cell) {
            const auto found = m_cells.constFind(cell);
            if (!free || found == m_cells.cend())
                return;
            for (int index : *found) {
                if (m_rects.at(index).intersects(rect)) {
                    free = false;
                    return;
                }
            }
        });
        return free;
    }

private:
    template <class Visit> static void forCells(const QRectF &rect, Visit visit)
    {
        const qint64 left = qint64(std::floor(rect.left() / GridCell));
        const qint64 right = qint64(std::floor(rect.right() / GridCell));
        const qint64 top = qint64(std::floor(rect.top() / GridCell));
        const qint64 bottom = qint64(std::floor(rect.bottom() / GridCell));
        for (qint64 x = left; x <= right; ++x) {
            for (qint64 y = top; y <= bottom; ++y)
                visit(GridSquare{qint32(x), qint32(y)});
        }
    }

    QVector<QRectF> m_rects;
    QHash<GridSquare, QVector<int>> m_cells;
};

// Entity boxes and attribute ellipses where they will stand, each with its
// entity, on a grid: how many of other entities' a relationship line would
// run through.
class Obstacles
{
public:
    void addBox(const QRectF &rect, int owner) { add({rect, owner, true}); }
    void addEllipse(const QRectF &rect, int owner) { add({rect, owner, false}); }

    // What the segment from `from` to `to` runs through of what does not
    // belong to `owner`: every box weighs as much as BoxWeight ellipses. The
    // count stops once it reaches `limit`.
    int cost(const QPointF &from, const QPointF &to, int owner, int limit)
    {
        ++m_stamp;
        int total = 0;
        forCellsAlong(from, to, [&](GridSquare cell) {
            const auto found = m_cells.constFind(cell);
            if (found == m_cells.cend())
                return true;
            for (int index : *found) {
                Obstacle &obstacle = m_obstacles[index];
                if (obstacle.stamp == m_stamp || obstacle.owner == owner)
                    continue;
                obstacle.stamp = m_stamp;
                if (obstacle.box ? crossesBox(from, to, obstacle.rect)
                                 : crossesEllipse(from, to, obstacle.rect))
                    total += obstacle.box ? BoxWeight : 1;
            }
            return total < limit;
        });
        return total;
    }

    static constexpr int BoxWeight = 20;

private:
    struct Obstacle
    {
        QRectF rect;
        int owner;
        bool box;
        quint32 stamp = 0;
    };

    void add(const Obstacle &obstacle)
    {
        const int index = m_obstacles.size();
        m_obstacles.append(obstacle);
        const QRectF &rect = obstacle.rect;
        for (qint64 x = cellOf(rect.left()); x <= cellOf(rect.right()); ++x) {
            for (qint64 y = cellOf(rect.top()); y <= cellOf(rect.bottom()); ++y)
                m_cells[GridSquare{qint32(x), qint32(y)}].append(index);
        }
    }

    static qint64 cellOf(qreal coordinate) { return qint64(std::floor(coordinate / GridCell)); }

    // Every cell the segment passes, in order (a walk from cell to cell across
    // the grid's lines), until `visit` answers false.
    template <class Visit>
    static void forCellsAlong(const QPointF &from, const QPointF &to, Visit visit)
    {
        qint64 x = cellOf(from.x());
        qint64 y = cellOf(from.y());
        const qint64 lastX = cellOf(to.x());
        const qint64 lastY = cellOf(to.y());
        const QPointF d = to - from;
        const int stepX = d.x() > 0 ? 1 : -1;
        const int stepY = d.y() > 0 ? 1 : -1;
        auto firstCrossing = [](qreal start, qreal delta, qint64 cell, int step) {
            if (delta == 0)
                return qInf();
            const qreal edge = (cell + (step > 0 ? 1 : 0)) * GridCell;
            return (edge - start) / delta;
        };
        qreal nextX = firstCrossing(from.x(), d.x(), x, stepX);
        qreal nextY = firstCrossing(from.y(), d.y(), y, stepY);
        const qreal deltaX = d.x() != 0 ? GridCell / qAbs(d.x()) : qInf();
        const qreal deltaY = d.y() != 0 ? GridCell / qAbs(d.y()) : qInf();
        const qint64 cells = qAbs(lastX - x) + qAbs(lastY - y);
        if (!visit(GridSquare{qint32(x), qint32(y)}))
            return;
        for (qint64 i = 0; i < cells; ++i) {
            if (nextX < nextY) {
                x += stepX;
                nextX += deltaX;
            } else {
                y += stepY;
                nextY += deltaY;
            }
            if (!visit(GridSquare{qint32(x), qint32(y)}))
                return;
        }
    }

    static bool crossesEllipse(const QPointF &from, const QPointF &to, const QRectF &rect)
    {
        const QPointF centre = rect.center();
        const qreal rx = rect.width() / 2;
        const qreal ry = rect.height() / 2;
        const QPointF a((from.x() - centre.x()) / rx, (from.y() - centre.y()) / ry);
        const QPointF d((to.x() - from.x()) / rx, (to.y() - from.y()) / ry);
        const qreal lengthSquared = QPointF::dotProduct(d, d);
        const qreal t =
            lengthSquared > 0 ? qBound<qreal>(0, -QPointF::dotProduct(a, d) / lengthSquared, 1) : 0;
        const QPointF nearest = a + t * d;
        return QPointF::dotProduct(nearest, nearest) < 1;
    }

    static bool crossesBox(const QPointF &from, const QPointF &to, const QRectF &rect)
    {
        if (rect.contains(from) || rect.contains(to))
            return true;
        const QLineF line(from, to);
        const QLineF edges[] = {{rect.topLeft(), rect.topRight()},
                                {rect.topRight(), rect.bottomRight()},
                                {rect.bottomRight(), rect.bottomLeft()},
                                {rect.bottomLeft(), rect.topLeft()}};
        for (const QLineF &edge : edges) {
            if (line.intersects(edge, nullptr) == QLineF::BoundedIntersection)
                return true;
        }
        return false;
    }

    QVector<Obstacle> m_obstacles;
    QHash<GridSquare, QVector<int>> m_cells;
    quint32 m_stamp = 0;
};

struct Node
{
    QGraphicsItem *entity = nullptr;
    QList<QGraphicsItem *> attributes;
    Shape entityShape;
    QRectF box; // the entity's own rectangle, in its coordinates
    QVector<Shape> attributeShapes;
    QVector<QPointF> attributeOffsets; // from the entity's centre to each attribute's
    // Half axes of the ellipse that holds the entity with its attribute rings,
    // and of the one that also holds its self-references.
    QSizeF ringsReach;
    QSizeF reach;
    int selfReferences = 0;
    QVector<int> above; // main entities of the relationships where this is secondary
    QVector<int> below;
    int component = -1;
    int layer = 0;
    QPointF centre;
};

struct Relationship
{
    QGraphicsItem *diamond = nullptr;
    int first = -1;
    int second = -1;
};

// A diamond's outline, measured once for all the places tried for it.
struct DiamondOutline
{
    explicit DiamondOutline(const QGraphicsItem *diamond)
        : own(ownOutline(diamond)), bounds(diamond->boundingRect()), centre(bounds.center())
    {
    }
    // Where the outline stands with the diamond's centre at `at`.
    QRectF at(const QPointF &at) const { return own.translated(at - centre); }

    QRectF own;
    QRectF bounds;
    QPointF centre;
};

// Attributes on concentric rings around the entity's centre, as many on each
// ring as fit without touching, spread evenly; inner rings first.
QVector<QPointF> ringOffsets(int count, qreal coreReach, qreal attributeReach, qreal *outerReach)
{
    QVector<qreal> radii;
    QVector<int> capacity;
    const qreal halfSpacing = attributeReach + Clearance / 2;
    qreal radius = coreReach + Clearance + attributeReach;
    int total = 0;
    while (total < count) {
        const int fits = halfSpacing >= radius
                             ? 1
                             : qMax(1, int(std::floor(M_PI / std::asin(halfSpacing / radius))));
        radii.append(radius);
        capacity.append(fits);
        total += fits;
        radius += 2 * attributeReach + Clearance;
    }
    *outerReach = radii.isEmpty() ? coreReach : radii.last() + attributeReach;

    QVector<int> counts(radii.size());
    int placed = 0;
    for (int ring = 0; ring < radii.size(); ++ring) {
        counts[ring] = qMin(capacity.at(ring), count * capacity.at(ring) / qMax(total, 1));
        placed += counts.at(ring);
    }
    for (int ring = 0; placed < count; ring = (ring + 1) % radii.size()) {
        if (counts.at(ring) < capacity.at(ring)) {
            ++counts[ring];
            ++placed;
        }
    }

    QVector<QPointF> offsets;
    for (int ring = 0; ring < radii.size(); ++ring) {
        const int onRing = counts.at(ring);
        // Alternate rings are turned by half a step, so that lines from the
        // outer ring pass between the inner attributes.
        const qreal turn = ring % 2 ? M_PI / qMax(onRing, 1) : 0;
        for (int i = 0; i < onRing; ++i) {
            const qreal angle = -M_PI / 2 + 2 * M_PI * i / onRing + turn;
            offsets.append(
                QPointF(radii.at(ring) * std::cos(angle), radii.at(ring) * std::sin(angle)));
        }
    }
    return offsets;
}

class Layout
{
public:
    Layout(QGraphicsScene *scene, LongWork *work) : m_scene(scene), m_work(work) {}

    // False when the user cancelled; nothing has moved then.
    bool run()
    {
        collect();
        if (m_nodes.isEmpty())
            return true;
        // Units of work: each entity placed, each diamond placed, each entity moved.
        if (m_work)
            m_work->setTotal(2 * m_nodes.size() + m_relationships.size());
        planRings();
        findComponents();
        QVector<QVector<int>> components = componentMembers();
        QVector<QRectF> blocks;
        for (const QVector<int> &members : qAsConst(components)) {
            blocks.append(placeComponent(members));
            if (!advance(members.size()))
                return false;
        }
        packComponents(components, blocks);
        if (!planDiamonds() || !apply()) {
            restore();
            return false;
        }
        return true;
    }

private:
    void collect()
    {
        QHash<int, int> byNumber;
        // The diagram's items are entities and diamonds, and only a diamond
        // is a polygon: told apart without reading their kinds.
        for (QGraphicsItem *item : diagramItems(m_scene)) {
            const bool diamond = qgraphicsitem_cast<QGraphicsPolygonItem *>(item);
            Q_ASSERT(diamond ? isRelationship(item) : isEntity(item));
            if (!diamond) {
                // Where several entities carry a number the topmost answers, as
                // the relationships' own lookup does.
                byNumber.insert(slotInt(item, EntitySlot::Number), m_nodes.size());
                Node node;
                node.entity = item;
                node.attributes = attributeChildren(item);
                m_nodes.append(node);
            } else {
                m_relationships.append(Relationship{item});
            }
        }
        for (const Node &node : qAsConst(m_nodes)) {
            if (node.attributes.isEmpty())
                continue;
            if (auto *ellipse =
                    qgraphicsitem_cast<QGraphicsEllipseItem *>(node.attributes.first())) {
                const QRectF shape = ellipse->rect();
                if (shape.height() > 0)
                    m_ratio = shape.width() / shape.height();
            }
            break;
        }
        for (Relationship &relationship : m_relationships) {
            relationship.first =
                byNumber.value(slotInt(relationship.diamond, RelationshipSlot::FirstEntity), -1);
            relationship.second =
                byNumber.value(slotInt(relationship.diamond, RelationshipSlot::SecondEntity), -1);
            m_diamondReach = qMax(m_diamondReach, diamondReach(relationship.diamond));
            if (relationship.first >= 0 && relationship.first == relationship.second)
                ++m_nodes[relationship.first].selfReferences;
            if (relationship.first < 0 || relationship.second < 0 ||
                relationship.first == relationship.second)
                continue;
            m_nodes[relationship.first].below.append(relationship.second);
            m_nodes[relationship.second].above.append(relationship.first);
        }
        // Room between neighbours for a diamond with its texts.
        m_spacing = qMax(MinimumSpacing, 2 * (m_diamondReach + Clearance));
    }

    static qreal diamondReach(const QGraphicsItem *diamond)
    {
        return cornerReach(ownOutline(diamond), localCentre(diamond));
    }

    void planRings()
    {
        for (Node &node : m_nodes) {
            node.entityShape = shapeOf(node.entity, m_ratio);
            node.box = node.entity->boundingRect();
            const qreal core = node.entityShape.stretchedReach;
            qreal attributeReach = 0;
            for (const QGraphicsItem *attribute : qAsConst(node.attributes)) {
                node.attributeShapes.append(shapeOf(attribute, m_ratio));
                attributeReach = qMax(attributeReach, node.attributeShapes.last().stretchedReach);
            }
            qreal outer = 0;
            node.attributeOffsets =
                ringOffsets(node.attributes.size(), core, attributeReach, &outer);
            for (QPointF &offset : node.attributeOffsets)
                offset.setY(offset.y() / m_ratio);
            node.ringsReach = QSizeF(outer, outer / m_ratio);
            node.reach = node.ringsReach;
            if (node.selfReferences > 0)
                node.reach += QSizeF(1, 1) * (Clearance + 2 * m_diamondReach);
        }
    }

    int root(QVector<int> &parent, int node) const
    {
        while (parent.at(node) != node) {
            parent[node] = parent.at(parent.at(node));
            node = parent.at(node);
        }
        return node;
    }

    void findComponents()
    {
        QVector<int> parent(m_nodes.size());
        std::iota(parent.begin(), parent.end(), 0);
        for (int node = 0; node < m_nodes.size(); ++node) {
            for (int other : qAsConst(m_nodes.at(node).below))
                parent[root(parent, node)] = root(parent, other);
        }
        QHash<int, int> componentOfRoot;
        for (int node = 0; node < m_nodes.size(); ++node) {
            const int top = root(parent, node);
            if (!componentOfRoot.contains(top))
                componentOfRoot.insert(top, componentOfRoot.size());
            m_nodes[node].component = componentOfRoot.value(top);
        }
    }

    // Largest groups first; a group's members in walk order.
    QVector<QVector<int>> componentMembers() const
    {
        int count = 0;
        for (const Node &node : m_nodes)
            count = qMax(count, node.component + 1);
        QVector<QVector<int>> components(count);
        for (int node = 0; node < m_nodes.size(); ++node)
            components[m_nodes.at(node).component].append(node);
        std::stable_sort(
            components.begin(), components.end(),
            [](const QVector<int> &a, const QVector<int> &b) { return a.size() > b.size(); });
        return components;
    }

    // Layers by the longest chain of main entities above; where relationships
    // run in a circle, the earliest entity still waiting is taken as if nothing
    // were above it. Returns the members in the order they were layered.
    QVector<int> assignLayers(const QVector<int> &members)
    {
        QHash<int, int> waitingFor;
        for (int node : members)
            waitingFor.insert(node, m_nodes.at(node).above.size());
        std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
        for (int node : members) {
            if (waitingFor.value(node) == 0)
                ready.push(node);
        }
        QVector<bool> done(m_nodes.size());
        QVector<int> order;
        int nextWaiting = 0;
        while (order.size() < members.size()) {
            if (ready.empty()) {
                while (done.at(members.at(nextWaiting)))
                    ++nextWaiting;
                ready.push(members.at(nextWaiting));
            }
            const int node = ready.top();
            ready.pop();
            if (done.at(node))
                continue;
            done[node] = true;
            order.append(node);
            for (int secondary : qAsConst(m_nodes.at(node).below)) {
                if (done.at(secondary))
                    continue;
                m_nodes[secondary].layer =
                    qMax(m_nodes.at(secondary).layer, m_nodes.at(node).layer + 1);
                if (--waitingFor[secondary] == 0)
                    ready.push(secondary);
            }
        }
        return order;
    }

    // Each layer ordered by where its neighbours in the layer before stand,
    // downwards and upwards in turn, so that lines cross less.
    QVector<QVector<int>> orderLayers(const QVector<int> &layered)
    {
        int layerCount = 0;
        for (int node : layered)
            layerCount = qMax(layerCount, m_nodes.at(node).layer + 1);
        QVector<QVector<int>> layers(layerCount);
        for (int node : layered)
            layers[m_nodes.at(node).layer].append(node);
        for (int round = 0; round < OrderingRounds; ++round) {
            for (int layer = 1; layer < layerCount; ++layer)
                sortByNeighbours(layers[layer], layers.at(layer - 1));
            for (int layer = layerCount - 2; layer >= 0; --layer)
                sortByNeighbours(layers[layer], layers.at(layer + 1));
        }
        return layers;
    }

    void sortByNeighbours(QVector<int> &layer, const QVector<int> &beside)
    {
        for (int i = 0; i < beside.size(); ++i)
            m_slot[beside.at(i)] = i;
        QVector<QPair<qreal, int>> keyed;
        for (int i = 0; i < layer.size(); ++i) {
            const Node &node = m_nodes.at(layer.at(i));
            qreal sum = 0;
            int count = 0;
            for (const QVector<int> *neighbours : {&node.above, &node.below}) {
                for (int neighbour : *neighbours) {
                    const auto found = m_slot.constFind(neighbour);
                    if (found == m_slot.cend())
                        continue;
                    sum += *found;
                    ++count;
                }
            }
            // Scaled to the other layer, so that unattached entities keep
            // their relative place among the attached ones.
            const qreal own = beside.isEmpty() ? i : qreal(i) * beside.size() / layer.size();
            keyed.append({count ? sum / count : own, layer.at(i)});
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const QPair<qreal, int> &a, const QPair<qreal, int> &b) {
                             return a.first < b.first;
                         });
        for (int i = 0; i < layer.size(); ++i)
            layer[i] = keyed.at(i).second;
        m_slot.clear();
    }

    qreal footprintWidth(int node) const { return 2 * m_nodes.at(node).reach.width() + m_spacing; }
    qreal footprintHeight(int node) const
    {
        return 2 * m_nodes.at(node).reach.height() + m_spacing;
    }

    // Lays one group out from (0, 0): each layer in one or more rows. Returns
    // the group's extent.
    QRectF placeComponent(const QVector<int> &members)
    {
        const QVector<QVector<int>> layers = orderLayers(assignLayers(members));
        qreal area = 0;
        qreal widest = 0;
        for (int node : members) {
            area += footprintWidth(node) * footprintHeight(node);
            widest = qMax(widest, footprintWidth(node));
        }
        const qreal rowLimit = qMax(widest, std::sqrt(area) * AspectWidth);

        QVector<QVector<int>> rows;
        for (const QVector<int> &layer : layers) {
            qreal width = 0;
            rows.append(QVector<int>());
            for (int node : layer) {
                if (!rows.last().isEmpty() && width + footprintWidth(node) > rowLimit) {
                    rows.append(QVector<int>());
                    width = 0;
                }
                rows.last().append(node);
                width += footprintWidth(node);
            }
        }
        return placeRows(rows, area);
    }

    qreal rowHeight(const QVector<int> &row) const
    {
        qreal height = 0;
        for (int node : row)
            height = qMax(height, footprintHeight(node));
        return height;
    }

    // Rows under each other, each centred; a long chain of layers is folded
    // into bands side by side, so that the group does not grow far taller
    // than wide.
    QRectF placeRows(const QVector<QVector<int>> &rows, qreal area)
    {
        const qreal bandLimit = std::sqrt(area) * TallestBand;
        QVector<QVector<QVector<int>>> bands(1);
        qreal bandHeight = 0;
        for (const QVector<int> &row : rows) {
            if (!bands.last().isEmpty() && bandHeight + rowHeight(row) > bandLimit) {
                bands.append(QVector<QVector<int>>());
                bandHeight = 0;
            }
            bands.last().append(row);
            bandHeight += rowHeight(row);
        }
        qreal left = 0;
        qreal groupHeight = 0;
        for (const QVector<QVector<int>> &band : qAsConst(bands)) {
            qreal bandWidth = 0;
            for (const QVector<int> &row : band)
                bandWidth = qMax(bandWidth, rowWidth(row));
            qreal top = 0;
            for (const QVector<int> &row : band) {
                const qreal height = rowHeight(row);
                qreal x = left + (bandWidth - rowWidth(row)) / 2;
                for (int node : row) {
                    m_nodes[node].centre = QPointF(x + footprintWidth(node) / 2, top + height / 2);
                    x += footprintWidth(node);
                }
                top += height;
            }
            left += bandWidth;
            groupHeight = qMax(groupHeight, top);
        }
        return QRectF(0, 0, left, groupHeight);
    }

    qreal rowWidth(const QVector<int> &row) const
    {
        qreal width = 0;
        for (int node : row)
            width += footprintWidth(node);
        return width;
    }

    // Groups in rows of a width that keeps the sheet about as wide as the
    // layers are, largest groups first.
    void packComponents(const QVector<QVector<int>> &components, const QVector<QRectF> &blocks)
    {
        qreal area = 0;
        qreal widest = 0;
        for (const QRectF &block : blocks) {
            area += block.width() * block.height();
            widest = qMax(widest, block.width());
        }
        const qreal shelfLimit = qMax(widest, std::sqrt(area) * AspectWidth);
        qreal left = 0;
        qreal top = 0;
        qreal shelfHeight = 0;
        for (int group = 0; group < components.size(); ++group) {
            const QRectF &block = blocks.at(group);
            if (left > 0 && left + block.width() > shelfLimit) {
                top += shelfHeight;
                left = 0;
                shelfHeight = 0;
            }
            for (int node : components.at(group))
                m_nodes[node].centre += QPointF(left, top);
            left += block.width();
            shelfHeight = qMax(shelfHeight, block.height());
        }
    }

    // Entities and attributes where they will stand, in scene coordinates.
    void occupyEntities()
    {
        for (const Node &node : qAsConst(m_nodes)) {
            const Shape &entity = node.entityShape;
            m_occupied.add(entity.outline.translated(node.centre - entity.centre));
            const int owner = int(&node - m_nodes.constData());
            m_obstacles.addBox(boxOf(owner), owner);
            for (int i = 0; i < node.attributeShapes.size(); ++i) {
                const Shape &attribute = node.attributeShapes.at(i);
                const QPointF at = node.centre + node.attributeOffsets.at(i);
                m_occupied.add(attribute.outline.translated(at - attribute.centre));
                if (auto *ellipse =
                        qgraphicsitem_cast<const QGraphicsEllipseItem *>(node.attributes.at(i)))
                    m_obstacles.addEllipse(ellipse->rect().translated(at - attribute.centre),
                                           owner);
            }
        }
    }

    bool planDiamonds()
    {
        occupyEntities();
        for (const Relationship &relationship : qAsConst(m_relationships)) {
            if (!advance(1))
                return false;
            const int first = relationship.first;
            const int second = relationship.second;
            if (first < 0 && second < 0)
                continue;
            const DiamondOutline outline(relationship.diamond);
            QPointF centre;
            if (first < 0 || second < 0 || first == second)
                centre = besideEntity(outline, first < 0 ? second : first);
            else
                centre = betweenEntities(outline, first, second);
            m_occupied.add(outline.at(centre));
            m_diamondCentres.append({relationship.diamond, centre});
        }
        return true;
    }

    // Around the entity's rings, in the room kept for it, first to the right.
    QPointF besideEntity(const DiamondOutline &diamond, int node)
    {
        const Node &entity = m_nodes.at(node);
        const QSizeF radius = entity.ringsReach + QSizeF(1, 1) * (Clearance + m_diamondReach);
        QPointF first;
        for (int step = 0; step < 16; ++step) {
            const qreal angle = (step % 2 ? -1 : 1) * ((step + 1) / 2) * M_PI / 8;
            const QPointF at = entity.centre + QPointF(radius.width() * std::cos(angle),
                                                       radius.height() * std::sin(angle));
            if (step == 0)
                first = at;
            if (m_occupied.isFree(diamond.at(at)))
                return at;
        }
        return first;
    }

    // On the line between the two centres, first midway through the free gap
    // between their rings, then further along and a little aside; never out of
    // the box of the two centres widened by half the diamond.
    QPointF betweenEntities(const DiamondOutline &diamond, int first, int second)
    {
        const QPointF from = m_nodes.at(first).centre;
        const QPointF to = m_nodes.at(second).centre;
        const QLineF line(from, to);
        const qreal length = line.length();
        const QPointF along = length > 0 ? (to - from) / length : QPointF(1, 0);
        const QPointF aside(-along.y(), along.x());
        const qreal gapMiddle = qBound<qreal>(
            0, (reachAlong(first, along) + length - reachAlong(second, along)) / 2, length);
        const QRectF size = diamond.bounds;
        const qreal halfWidth = qMax<qreal>(0, size.width() / 2 - 2);
        const qreal halfHeight = qMax<qreal>(0, size.height() / 2 - 2);
        const QRectF allowed =
            QRectF(from, to).normalized().adjusted(-halfWidth, -halfHeight, halfWidth, halfHeight);
        auto clamped = [&allowed](const QPointF &point) {
            return QPointF(qBound(allowed.left(), point.x(), allowed.right()),
                           qBound(allowed.top(), point.y(), allowed.bottom()));
        };
        // Of the free places, the first whose lines run through the fewest
        // boxes and ellipses of other entities.
        // Entities far apart have rows of others between them, which their
        // lines cross wherever the diamond stands: the first free place.
        const bool weighed = length <= WeighedDistance;
        QPointF best = clamped(from + along * gapMiddle);
        int bestCost = -1;
        int weighings = 0;
        for (int step = 0; step <= 2 * DiamondSteps && bestCost != 0; ++step) {
            const qreal distance = gapMiddle + (step % 2 ? -1 : 1) * ((step + 1) / 2) * DiamondStep;
            if (distance < 0 || distance > length)
                continue;
            for (qreal offset : DiamondOffsets) {
                const QPointF at = clamped(from + along * distance + aside * offset);
                if (!m_occupied.isFree(diamond.at(at)))
                    continue;
                if (!weighed || ++weighings > NearWeighings) {
                    if (bestCost < 0) {
                        best = at;
                        bestCost = 0;
                    }
                    break;
                }
                const int cost = linesCost(at, first, second, bestCost < 0 ? INT_MAX : bestCost);
                if (bestCost < 0 || cost < bestCost) {
                    best = at;
                    bestCost = cost;
                    if (cost == 0)
                        break;
                }
            }
        }
        // Still running through something: anywhere in the box of the two
        // centres, row by row.
        for (int row = 0; row <= WideSearchSteps && bestCost > 0; ++row) {
            for (int column = 0; column <= WideSearchSteps; ++column) {
                const QPointF at(allowed.left() + allowed.width() * column / WideSearchSteps,
                                 allowed.top() + allowed.height() * row / WideSearchSteps);
                if (!m_occupied.isFree(diamond.at(at)))
                    continue;
                const int cost = linesCost(at, first, second, bestCost);
                if (cost < bestCost) {
                    best = at;
                    bestCost = cost;
                    if (cost == 0)
                        break;
                }
            }
        }
        return best;
    }

    // Where a relationship line ends at an entity standing where it is
    // planned: at the top of its box, 55 units in from its left.
    QPointF lineEnd(int node) const
    {
        const QRectF box = boxOf(node);
        return QPointF(box.left() + 55, box.top());
    }

    QRectF boxOf(int node) const
    {
        const Node &planned = m_nodes.at(node);
        return planned.box.translated(planned.centre - planned.entityShape.centre);
    }

    // What the diamond's two lines would run through, with the diamond's
    // centre at `at`, counted up to `limit`.
    int linesCost(const QPointF &at, int first, int second, int limit)
    {
        const int toFirst = m_obstacles.cost(at, lineEnd(first), first, limit);
        if (toFirst >= limit)
            return toFirst;
        return toFirst + m_obstacles.cost(at, lineEnd(second), second, limit - toFirst);
    }

    // How far the entity's room reaches from its centre in the direction.
    qreal reachAlong(int node, const QPointF &direction) const
    {
        const QSizeF reach = m_nodes.at(node).reach;
        const qreal x = direction.x() / reach.width();
        const qreal y = direction.y() / reach.height();
        return 1 / std::sqrt(x * x + y * y);
    }

    // Attributes first, then their entity, then the diamonds: each line is
    // last drawn from the final places of both its ends.
    bool apply()
    {
        keepConnectorLines();
        for (const Node &node : qAsConst(m_nodes)) {
            if (!advance(1))
                return false;
            const QPointF entityCentre = node.entityShape.centre;
            for (int i = 0; i < node.attributes.size(); ++i)
                move(node.attributes.at(i), entityCentre + node.attributeOffsets.at(i) -
                                                node.attributeShapes.at(i).centre);
            move(node.entity, node.centre - entityCentre);
        }
        for (const auto &placed : qAsConst(m_diamondCentres)) {
            ringDiamondAttributes(placed.first);
            move(placed.first, placed.second - localCentre(placed.first));
        }
        return true;
    }

    // The attributes of an "M:N" diamond stand on rings around it, as an
    // entity's do; only such diamonds have any.
    void ringDiamondAttributes(QGraphicsItem *diamond)
    {
        const QList<QGraphicsItem *> attributes = attributeChildren(diamond);
        if (attributes.isEmpty())
            return;
        QVector<Shape> shapes;
        qreal attributeReach = 0;
        for (const QGraphicsItem *attribute : attributes) {
            shapes.append(shapeOf(attribute, 1));
            attributeReach = qMax(attributeReach, shapes.last().stretchedReach);
        }
        qreal outer = 0;
        const QPointF centre = localCentre(diamond);
        const QVector<QPointF> offsets = ringOffsets(
            attributes.size(), cornerReach(ownOutline(diamond), centre), attributeReach, &outer);
        for (int i = 0; i < attributes.size(); ++i)
            move(attributes.at(i), centre + offsets.at(i) - shapes.at(i).centre);
    }

    void move(QGraphicsItem *item, const QPointF &pos)
    {
        m_movedFrom.append({item, item->pos()});
        item->setPos(pos);
    }

    // Moving an entity redraws the lines that end at it by the diamonds'
    // position answers, which need not be how they were drawn: a cancelled
    // layout puts them back as they stood.
    void keepConnectorLines()
    {
        for (const Relationship &relationship : qAsConst(m_relationships)) {
            for (lineS *line : connectorLinesOf(relationship.diamond))
                m_linesBefore.append({line, line->line()});
        }
    }

    // Puts back, last first, what a cancelled layout had moved.
    void restore()
    {
        for (int i = m_movedFrom.size() - 1; i >= 0; --i)
            m_movedFrom.at(i).first->setPos(m_movedFrom.at(i).second);
        for (const auto &kept : qAsConst(m_linesBefore))
            kept.first->setLine(kept.second);
    }

    bool advance(int units)
    {
        m_done += units;
        return !m_work || m_work->advance(m_done);
    }

    QGraphicsScene *m_scene;
    LongWork *m_work;
    int m_done = 0;
    QVector<QPair<QGraphicsItem *, QPointF>> m_movedFrom;
    QVector<QPair<QGraphicsLineItem *, QLineF>> m_linesBefore;
    QVector<Node> m_nodes;
    QVector<Relationship> m_relationships;
    qreal m_diamondReach = 0;
    qreal m_ratio = 1.5; // attribute ellipses' width to height
    qreal m_spacing = 0;
    QHash<int, int> m_slot;
    Occupancy m_occupied;
    Obstacles m_obstacles;
    QVector<QPair<QGraphicsItem *, QPointF>> m_diamondCentres;
};

} // namespace

QRectF diagramBounds(const QGraphicsScene *scene)
{
    // Every item the diagram carries is measured: on a large sheet, several
    // milliseconds of reading items spread over hundreds of megabytes.
    static SheetCache<QRectF> kept;
    return kept.get(scene, [scene] {
        QRectF bounds;
        for (const QGraphicsItem *item : diagramItems(scene))
            bounds |= item->mapRectToScene(item->boundingRect() | item->childrenBoundingRect());
        return bounds;
    });
}

namespace {
// Whether the diamond's outline at `outline` would cover anything of the
// diagram other than lines and the diamond's own items.
bool coversNothing(const QGraphicsScene *scene, const QGraphicsItem *diamond, const QRectF &outline)
{
    for (const QGraphicsItem *item : scene->items(outline)) {
        if (item == diamond || diamond->isAncestorOf(item) || !item->isVisible() ||
            dynamic_cast<const lineS *>(item))
            continue;
        return false;
    }
    return true;
}

// Places for a diamond between two entity centres `length` apart, nearest to
// the middle first: those across the line between them (within the stretch
// between the two centres), then the rest of the rings around the middle.
QVector<QPointF> placesAround(const QPointF &middle, const QPointF &along, qreal length)
{
    const QPointF aside(-along.y(), along.x());
    QVector<QPair<qreal, QPointF>> across;
    QVector<QPair<qreal, QPointF>> beyond;
    const int reach = DrawnRings;
    for (int x = -reach; x <= reach; ++x) {
        for (int y = -reach; y <= reach; ++y) {
            const QPointF offset(x * DrawnRingStep, y * DrawnRingStep);
            const qreal distance = std::hypot(offset.x(), offset.y());
            if (distance > reach * DrawnRingStep)
                continue;
            const QPointF place = middle + along * offset.x() + aside * offset.y();
            (qAbs(offset.x()) <= length / 2 ? across : beyond).append({distance, place});
        }
    }
    auto nearestFirst = [](const QPair<qreal, QPointF> &a, const QPair<qreal, QPointF> &b) {
        return a.first < b.first;
    };
    std::stable_sort(across.begin(), across.end(), nearestFirst);
    std::stable_sort(beyond.begin(), beyond.end(), nearestFirst);
    QVector<QPointF> places;
    for (const auto &place : qAsConst(across))
        places.append(place.second);
    for (const auto &place : qAsConst(beyond))
        places.append(place.second);
    return places;
}
} // namespace

void placeBetweenEntities(QGraphicsItem *diamond, const QGraphicsItem *first,
                          const QGraphicsItem *second)
{
    const QGraphicsScene *scene = diamond->scene();
    if (!scene || !first || !second)
        return;
    const QPointF from = first->sceneBoundingRect().center();
    const QPointF to = second->sceneBoundingRect().center();
    const qreal length = QLineF(from, to).length();
    const QPointF along = length > 0 ? (to - from) / length : QPointF(1, 0);
    const DiamondOutline outline(diamond);
    const QPointF middle = (from + to) / 2;
    QPointF chosen = middle;
    for (const QPointF &place : placesAround(middle, along, length)) {
        if (coversNothing(scene, diamond, outline.at(place))) {
            chosen = place;
            break;
        }
    }
    diamond->setPos(diamond->pos() + chosen - diamond->mapToScene(outline.centre));
}

bool arrangeDiagram(QGraphicsScene *scene, LongWork *work)
{
    if (!scene)
        return true;
    // The sheet's index stays on: switching it off and on sorts every item of
    // the sheet twice, which costs more than filing the moved items again.
    return Layout(scene, work).run();
}
