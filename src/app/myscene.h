#pragma once

#include "app/draggedlines.h"

#include <QGraphicsScene>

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
    // Before a handle's command: the entity or attribute the handle belongs
    // to, whatever the pointer passed over last.
    void sendHandleOwner(QGraphicsItem *owner);
    // A double-click on a relationship diamond or one of its texts.
    void sendEditSvyaz(QGraphicsItem *relationship);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dispatchPress(QGraphicsItem *item);
    void keepDragValid();
    void showDragOverPictures();
    void dropDragPictures();

    DraggedLines m_draggedLines{this};
    bool m_dragOverPictures = false;
};
