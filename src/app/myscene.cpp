#include "app/myscene.h"

#include "app/zoomableview.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/sheethistory.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QStyleOptionGraphicsItem>
#include <QTransform>
#include <QVector>

#include <algorithm>

namespace {
QString dragStepText(const QList<QGraphicsItem *> &moved)
{
    QString step =
        QCoreApplication::translate("myscene", "перемещение элементов (%1)").arg(moved.size());
    if (moved.size() == 1 && isEntity(moved.first()))
        step = QCoreApplication::translate("myscene", "перемещение сущности «%1»")
                   .arg(entityName(moved.first()));
    else if (moved.size() == 1 && isAttribute(moved.first()))
        step = QCoreApplication::translate("myscene", "перемещение атрибута «%1»")
                   .arg(slotText(moved.first(), AttributeSlot::Name));
    else if (moved.size() == 1 && isRelationship(moved.first()))
        step = QCoreApplication::translate("myscene", "перемещение связи");
    return step;
}

// Input that may change the sheet while an item is dragged: the pictures the
// views draw the rest of the sheet from are then given up.
bool mayChangeSheet(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::WindowDeactivate:
        return true;
    default:
        return false;
    }
}

// Every view of the sheet that can draw a drag over a picture.
QList<ZoomableView *> picturingViews(const QGraphicsScene *scene)
{
    QList<ZoomableView *> found;
    for (QGraphicsView *view : scene->views()) {
        if (auto *zoomable = qobject_cast<ZoomableView *>(view))
            found.append(zoomable);
    }
    return found;
}
} // namespace

// Relationship lines run from their diamond, which stays at the origin until it
// is moved, to their entity: across the sheet. The spatial index files an item
// under every cell its bounding rectangle covers, and by default it has about as
// many cells as items; on a row of thousands of entities each line would sit in
// tens of thousands of cells. The index halves the sheet across and down in
// turn, so on a long row a cell is far wider than the view, and a repaint
// visits every item of the entities filed with the view's cells: nearly two
// hundred entities' worth with 256 cells. Measured on rows of 3000 entities,
// 4096 cells drag an entity with 20 relationships at the row's end in half the
// time and in its middle in three quarters (the dragged lines themselves leave
// the index for the drag, see DraggedLines), for some 50 MB more of cells and
// slightly slower deletions; 256 and 1024 cells were slower.
myscene::myscene(QObject *parent) : QGraphicsScene(parent)
{
    setBspTreeDepth(12);
}

void myscene::viewScaleChanged()
{
    keepDragValid();
}

void myscene::drawItemTrees(QPainter *painter, const QList<QGraphicsItem *> &items)
{
    QVector<QGraphicsItem *> trees = items.toVector();
    if (trees.isEmpty())
        return;
    std::stable_sort(
        trees.begin(), trees.end(),
        [](const QGraphicsItem *a, const QGraphicsItem *b) { return a->zValue() < b->zValue(); });
    const QVector<QStyleOptionGraphicsItem> unused(trees.size());
    drawItems(painter, trees.size(), trees.data(), unused.data(), nullptr);
}

void myscene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    dispatchPress(itemAt(event->scenePos(), QTransform()));
    QGraphicsScene::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_draggedLines.hold(mouseGrabberItem());
        beginDragStep();
    }
}

void myscene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    keepDragValid();
    if (m_draggedLines.holding() && (event->buttons() & Qt::LeftButton))
        showDragOverPictures();
    QGraphicsScene::mouseMoveEvent(event);
    if (m_dragOverPictures) {
        for (ZoomableView *view : picturingViews(this))
            view->dragPicture().itemsMoved();
    }
}

void myscene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    if (!mouseGrabberItem()) {
        m_draggedLines.release();
        dropDragPictures();
        finishDragStep();
    }
}

// A drag is one step however many items it moves. The lines of a moved entity
// belong to its diamonds, which follow it; an attribute stands for its entity.
void myscene::beginDragStep()
{
    finishDragStep();
    SheetHistory *history = SheetHistory::of(this);
    const QList<QGraphicsItem *> moved = itemsMovedByDrag(this, mouseGrabberItem());
    if (!history || history->isOpen() || moved.isEmpty())
        return;
    QList<QGraphicsItem *> touched = moved;
    for (QGraphicsItem *item : moved) {
        if (isEntity(item))
            touched += relationshipsOfEntity(this, item, true);
    }
    history->begin(touched, dragStepText(moved));
    m_dragStepOpen = true;
}

void myscene::finishDragStep()
{
    if (!m_dragStepOpen)
        return;
    m_dragStepOpen = false;
    if (SheetHistory *history = SheetHistory::of(this))
        history->finish();
}

bool myscene::eventFilter(QObject *watched, QEvent *event)
{
    if (m_dragOverPictures && mayChangeSheet(event->type()))
        dropDragPictures();
    return QGraphicsScene::eventFilter(watched, event);
}

void myscene::keepDragValid()
{
    m_draggedLines.keepValid();
    if (!m_draggedLines.holding())
        dropDragPictures();
}

// Each view without a picture takes one: as the drag begins, or after it gave
// its picture up. Only whole trees of the sheet are drawn over a picture: an
// attribute dragged inside its entity is drawn as usual.
void myscene::showDragOverPictures()
{
    for (const QGraphicsItem *item : m_draggedLines.movedItems()) {
        if (item->parentItem())
            return;
    }
    for (ZoomableView *view : picturingViews(this)) {
        if (!view->dragPicture().isUp())
            view->dragPicture().take(this);
    }
    if (!m_dragOverPictures) {
        m_dragOverPictures = true;
        qApp->installEventFilter(this);
    }
}

void myscene::dropDragPictures()
{
    if (!m_dragOverPictures)
        return;
    m_dragOverPictures = false;
    qApp->removeEventFilter(this);
    for (ZoomableView *view : picturingViews(this))
        view->dragPicture().drop();
}

void myscene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem *item = itemAt(event->scenePos(), QTransform());
    // The diamond's lines and texts are its children.
    while (item && !isRelationship(item) && !isEntity(item) && !isAttribute(item))
        item = item->parentItem();
    if (isRelationship(item) && event->button() == Qt::LeftButton) {
        event->accept();
        emit sendEditSvyaz(item);
        return;
    }
    QGraphicsScene::mouseDoubleClickEvent(event);
}

namespace {
bool isHandle(const QString &kind)
{
    return kind == Kind::AddAttributeHandle || kind == Kind::DeleteEntityHandle ||
           kind == Kind::RelationshipHandle || kind == Kind::DeleteAttributeHandle;
}
} // namespace

void myscene::dispatchPress(QGraphicsItem *item)
{
    const QString kind = kindOf(item);
    if (isHandle(kind))
        emit sendHandleOwner(item->parentItem());
    if (kind == Kind::Entity || kind == Kind::Relationship)
        emit sendPosSuzh(item);
    else if (kind == Kind::Attribute)
        emit sendPosAtr(item);
    else if (kind == Kind::AddAttributeHandle)
        emit sendAddAtr();
    else if (kind == Kind::DeleteEntityHandle || kind == Kind::DeleteAttributeHandle)
        emit sendDelSuzhBis();
    else if (kind == Kind::RelationshipHandle)
        emit sendSvSuzhBis();
    else
        emit setFlagSuzhFalse();
}
