/*
 * Turns scene points into Qt events sent straight to a view's viewport, and answers modal dialogs
 * from timers. The mouse helpers map the point to viewport pixels and deliver each event
 * synchronously, so its handlers have run when the helper returns. A modal box holds its caller in
 * a nested event loop, so the code that answers it has to be queued before the action that opens
 * it. Closing a window may leave its deletion queued; releaseClosedWindows() carries that out.
 */
#include "uidriver.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace UiDriver {

QPoint viewportPoint(QGraphicsView *view, const QPointF &scenePos)
{
    // Scrolling comes before mapping, because it changes where the scene point falls in the
    // viewport.
    view->ensureVisible(QRectF(scenePos, QSizeF(1, 1)), 20, 20);
    return view->mapFromScene(scenePos);
}

namespace {
// `button` is the one that changed and `buttons` those held after the event: a press lists its
// button in both, a release leaves it out of `buttons`, a move passes NoButton as `button`.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
} // namespace

void press(QGraphicsView *view, const QPointF &scenePos, Qt::MouseButton button)
{
    const QPoint point = viewportPoint(view, scenePos);
    sendMouse(view->viewport(), QEvent::MouseButtonPress, point, button, button);
}

void moveHeld(QGraphicsView *view, const QPointF &scenePos)
{
    sendMouse(view->viewport(), QEvent::MouseMove, view->mapFromScene(scenePos), Qt::NoButton,
              Qt::LeftButton);
}

void release(QGraphicsView *view, const QPointF &scenePos)
{
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, view->mapFromScene(scenePos),
              Qt::LeftButton, Qt::NoButton);
}

void click(QGraphicsView *view, const QPointF &scenePos, Qt::MouseButton button)
{
    const QPoint point = viewportPoint(view, scenePos);
    // The press may close the window and destroy the viewport; the guarded pointer then turns null
    // and no release is sent.
    QPointer<QWidget> viewport = view->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, point, button, button);
    if (viewport)
        sendMouse(viewport, QEvent::MouseButtonRelease, point, button, Qt::NoButton);
}

void doubleClick(QGraphicsView *view, const QPointF &scenePos)
{
    const QPoint point = viewportPoint(view, scenePos);
    QWidget *viewport = view->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
    // In a double click Qt puts the DblClick event in the place of the second press, so no plain
    // press precedes it.
    sendMouse(viewport, QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

void hover(QGraphicsView *view, const QPointF &scenePos)
{
    const QPoint point = viewportPoint(view, scenePos);
    sendMouse(view->viewport(), QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
}

void drag(QGraphicsView *view, const QPointF &from, const QPointF &to, int steps)
{
    const QPoint start = viewportPoint(view, from);
    // Mapped after the scroll to `from` and without one of its own, so both ends share one scroll
    // position.
    const QPoint end = view->mapFromScene(to);
    QWidget *viewport = view->viewport();
    // A move without a button first, so that items under the start point see the pointer arrive
    // before the press.
    sendMouse(viewport, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    sendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        // The last step lands exactly on `end`. An offset of (75, 43) in 3 steps gives (25, 14),
        // (50, 29) and (75, 43), rounded to pixels.
        const QPoint step = start + (end - start) * i / steps;
        sendMouse(viewport, QEvent::MouseMove, step, Qt::NoButton, Qt::LeftButton);
    }
    sendMouse(viewport, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
}

void rightClick(QGraphicsView *view, const QPointF &scenePos)
{
    const QPoint point = viewportPoint(view, scenePos);
    QWidget *viewport = view->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, point, Qt::RightButton, Qt::NoButton);
    // Events sent straight to a widget bypass the window system layer, which would make the
    // context menu event from a right click, so it is sent here.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &menuEvent);
}

// QTest::keyClicks knows Latin keys only; other characters go as key events
// that carry their text, as an input method delivers them.
void typeInto(QLineEdit *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

QPointF freePointOf(const QGraphicsItem *item)
{
    // Left part of the lower half: below the handles, left of the name text's
    // centre, clear of the attributes placed above and to the left.
    const QRectF rect = item->sceneBoundingRect();
    return QPointF(rect.left() + 6, rect.bottom() - 6);
}

QPointF centreOf(const QGraphicsItem *item)
{
    return item->sceneBoundingRect().center();
}

namespace {
// Looks for the box every 10 ms by arming a new timer; the timers also fire inside the box's own
// event loop. `text` must live until then.
void answerQuestionWhenOpen(QMessageBox::StandardButton button, QString *text, int triesLeft)
{
    QTimer::singleShot(10, [button, text, triesLeft]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (triesLeft > 0)
                answerQuestionWhenOpen(button, text, triesLeft - 1);
            return;
        }
        // Read before the click, which ends the box.
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}
} // namespace

void answerNextQuestion(QMessageBox::StandardButton button, QString *text)
{
    // 500 retries of 10 ms: after about five seconds without a box the wait ends silently.
    answerQuestionWhenOpen(button, text, 500);
}

void closeDiscarding(QWidget *window)
{
    // Armed before close(), which does not return until the question is answered, and just for a
    // marked title, so that no waiting timer answers a later box.
    if (window->windowTitle().endsWith(QLatin1Char('*')))
        answerNextQuestion(QMessageBox::Discard);
    window->close();
}

void closeOtherTopLevels(QWidget *keep)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != keep && widget->isVisible())
            closeDiscarding(widget);
    }
}

void releaseClosedWindows()
{
    // Ordinary event processing can hold deferred deletions back until control returns to an outer
    // loop; naming the event type delivers them now, for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void closeAllWindows()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        closeDiscarding(widget);
    releaseClosedWindows();
}

void cancelProgressAfter(int units, ProgressSeen *seen, int triesLeft)
{
    // Each retry waits for one pass of the event loop, so the work in progress has to process
    // events.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        QPushButton *cancel = dialog ? dialog->findChild<QPushButton *>() : nullptr;
        // Compared with >=, since the value may jump past `units` between two looks.
        if (dialog && dialog->isVisible() && cancel && dialog->value() >= units) {
            // Noted before the click, because cancelling resets the dialog's value.
            seen->title = dialog->windowTitle();
            seen->maximum = dialog->maximum();
            seen->cancelledAt = dialog->value();
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (triesLeft > 0) {
            cancelProgressAfter(units, seen, triesLeft - 1);
        }
    });
}

} // namespace UiDriver
