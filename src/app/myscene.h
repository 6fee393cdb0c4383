#pragma once

#include "app/draggedlines.h"

#include <QGraphicsScene>
#include <QPointer>

class QGraphicsItem;

// The diagram scene: turns every mouse press into a command for the main
// window, decided by the kind of the item under the pointer, before the usual
// selection and dragging.
class myscene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit myscene(QObject *parent = nullptr);

    // A view of the sheet was zoomed: lines a drag holds out of the index go
    // back, before the view draws them at the new scale.
    void viewScaleChanged();

    // What a drag moves, while it holds its lines: the moved entities and
    // diamonds, and the lines that follow them.
    QList<QGraphicsItem *> draggedItems() const { return m_draggedLines.movedItems(); }
    QList<QGraphicsItem *> draggedLines() const { return m_draggedLines.heldLines(); }
    // Draws each item with its children as a view draws them, in the order
    // of their stacking values.
    void drawItemTrees(QPainter *painter, const QList<QGraphicsItem *> &items);

signals:
    void sendPosSuzh(QGraphicsItem *item);
    void sendPosAtr(QGraphicsItem *item);
    void setFlagSuzhFalse();
    void sendAddAtr();
    void sendDelSuzhBis();
    void sendSvSuzhBis();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dispatchPress(QGraphicsItem *item);
    void keepDragValid();
    void showDragOverPictures();
    void dropDragPictures();

    DraggedLines m_draggedLines{this};
    bool m_dragOverPictures = false;
};

// Many items added to the sheet at once: a load, an import. For its lifetime
// the views repaint the whole sheet afterwards, so the scene keeps no account
// of each new item's place on each view; when it ends the scene takes in the
// sheet's new extent at once. The spatial index lays its cells out over the
// extent it last heard of, and filed against an empty sheet's, every line and
// diamond around the origin would sit in every one of the cells: hundreds of
// megabytes and over a second for the first paint of a few thousand tables.
class AddingManyItems
{
public:
    explicit AddingManyItems(QGraphicsScene *scene);
    ~AddingManyItems();
    AddingManyItems(const AddingManyItems &) = delete;
    AddingManyItems &operator=(const AddingManyItems &) = delete;

private:
    QPointer<QGraphicsScene> m_scene;
};
