#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointF>
#include <QWidget>

#include <memory>

class QGraphicsItem;
class QGraphicsView;
class QLineEdit;

// Drives the editor as a user does: real mouse events on the view's viewport
// and real dialogs.
namespace UiDriver {

// Scrolls the view so that the scene point is visible and returns its viewport position.
QPoint viewportPoint(QGraphicsView *view, const QPointF &scenePos);

void press(QGraphicsView *view, const QPointF &scenePos, Qt::MouseButton button = Qt::LeftButton);
void click(QGraphicsView *view, const QPointF &scenePos, Qt::MouseButton button = Qt::LeftButton);
void doubleClick(QGraphicsView *view, const QPointF &scenePos);
// Moves the pointer without a button held, as hovering does.
void hover(QGraphicsView *view, const QPointF &scenePos);
// With the left button held since `press`: the pointer moves to the scene
// point, or the button is let go there; the view does not scroll meanwhile.
void moveHeld(QGraphicsView *view, const QPointF &scenePos);
void release(QGraphicsView *view, const QPointF &scenePos);
// Press, move in `steps` moves with the left button held, release.
void drag(QGraphicsView *view, const QPointF &from, const QPointF &to, int steps = 5);
// A right click: the press is dispatched, then the view asks for its context menu.
void rightClick(QGraphicsView *view, const QPointF &scenePos);

// Empties the line as a user does (select all, delete), then types the text
// key by key, any script included.
void typeInto(QLineEdit *edit, const QString &text);

// A scene point inside the item that no child of it covers (its own shape).
QPointF freePointOf(const QGraphicsItem *item);
QPointF centreOf(const QGraphicsItem *item);

// The newest visible top-level widget of type T, or null.
template <class T> T *newestTopLevel()
{
    T *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<T *>(widget); candidate && candidate->isVisible())
            found = candidate;
    }
    return found;
}
template <class T> QList<T *> visibleTopLevels()
{
    QList<T *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<T *>(widget); candidate && candidate->isVisible())
            found.append(candidate);
    }
    return found;
}

// Answers the next blocking question box with `button` as soon as it opens;
// records its text in `*text` when given.
void answerNextQuestion(QMessageBox::StandardButton button, QString *text = nullptr);

// Closes the window; a window whose title marks unsaved changes ("*" at its
// end) asks first, and the changes are not saved.
void closeDiscarding(QWidget *window);

// Closes and releases every visible top-level window but `keep`.
void closeOtherTopLevels(QWidget *keep);

// Windows that delete themselves on close go once deferred deletions run.
void releaseClosedWindows();

// What a test leaves open goes before the next one starts: every top-level
// window, shown or hidden, is closed and released.
void closeAllWindows();

// The test's window goes, after the windows opened from it and before those
// they leave behind are released.
template <class Window> void closeTestWindow(std::unique_ptr<Window> &window)
{
    closeOtherTopLevels(window.get());
    window.reset();
    releaseClosedWindows();
}

// The child widget of a dialog or form by its object name in the .ui file.
template <class T> T *field(QWidget *dialog, const char *objectName)
{
    return dialog->findChild<T *>(QLatin1String(objectName));
}

// What the user met in the progress dialog of a long piece of work.
struct ProgressSeen
{
    QString title;
    int maximum = -1;
    int cancelledAt = -1;
};

// Waits for the modal progress dialog and presses "Отмена" once it shows
// `units` done, noting what it showed in `seen` (which must outlive the wait).
void cancelProgressAfter(int units, ProgressSeen *seen, int triesLeft = 2000);

} // namespace UiDriver
