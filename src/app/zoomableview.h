#pragma once

#include "app/dragpicture.h"
#include "app/sheetoutline.h"
#include "model/diagramindex.h"

#include <QGraphicsView>
#include <QPoint>

// The sheet's view: zooms in steps (commands and Ctrl+wheel about the pointer),
// fits the whole diagram, and pans when the empty sheet is dragged with the
// middle button. Presses still reach the scene as before.
class ZoomableView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit ZoomableView(QWidget *parent = nullptr);

    // The view's current scale: 1 at "Масштаб 100%".
    qreal zoom() const;

    void zoomIn();
    void zoomOut();
    void resetZoom();
    // Shows every item of the sheet; an empty sheet keeps its scale.
    void zoomToFit();
    // Scales by `factor`, keeping the scene point under `anchor` (viewport
    // coordinates) where it is.
    void zoomAbout(qreal factor, const QPoint &anchor);

    // What the view draws a drag over (see DragPicture).
    DragPicture &dragPicture() { return m_dragPicture; }

public slots:
    // Takes the place of QGraphicsView's slot of the same name, which the
    // view connects by name to the scene's sceneRectChanged: the view takes
    // the scene's extent as the signal gives it. Asking the scene instead,
    // while the scene is still announcing the change, measures every item of
    // the sheet a second time.
    void updateSceneRect(const QRectF &rect);

protected:
    // Zoomed out so far that attributes would be dots, only the entity boxes
    // and the relationships are drawn, from an outline of the sheet kept until
    // the diagram changes: the whole sheet of thousands of tables shows at once.
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setZoom(qreal zoom);
    void paintOutlines(QPaintEvent *event);
    QRectF rangeFor(const QRectF &extent) const;

    DragPicture m_dragPicture{this};
    SheetCache<SheetOutline> m_outline;
    QRectF m_sheetExtent; // the scene's extent, as it last told the view
    bool m_panning = false;
    QPoint m_panFrom;
};
