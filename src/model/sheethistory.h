#pragma once

#include <QGraphicsItem>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QGraphicsScene;
class QUndoStack;

// The undo history of a sheet. Every change to the diagram goes through
// record(), so that each user action is one step of the window's QUndoStack:
//
//     SheetHistory::record(scene, QStringLiteral("удаление атрибута «%1»").arg(name),
//                          {entity}, [&] { ...the change... });
//
// - `touched` names the items whose trees the change may alter (an entity, a
//   diamond, or any item inside one: each stands for its whole top-level
//   tree). Items that join the sheet's top level are found without being named;
//   whatever else changes must be named. A change that may touch
//   anything (arranging, loading, importing) calls recordWholeSheet().
// - Inside a step nothing is deleted: retire(item) takes an item (with its
//   children) off the sheet, and the history keeps it for undo. An item the
//   step retires without changing it first needs no naming.
// - What the window keeps besides the items (counters, import flags, the
//   queued deletion statements) is read and written through SheetOwner.
// - A record inside another step belongs to the outer one. A change that
//   spans events (a drag) opens its step with begin() and closes it with
//   finish(); any other step starting meanwhile closes it first.
// - A step recorded with `joinableBy` set is joined by the next step recorded
//   with `joins` equal to it, when that one follows at once (a new attribute
//   and its dialog's answer are one step); a step that ends where it began
//   leaves no trace.
//
// Undo and redo put back exactly the state before and after the step: every
// item, its place among its siblings and in the walk order, its position, its
// data slots, its text, its line, and the owner's state. Builds with
// assertions compare the whole sheet before and after each step of a small
// sheet and stop the program when a step changed an item it did not name, or
// when an undo or redo finds the sheet changed since the step without a record.

// What the window keeps of a sheet besides its items.
struct SheetCounters
{
    int suzhCount = 0;
    int lineCounter = 0;
    int svyazCounter = 0;
    int freeSuzhNumber = -1;
    bool dbImportPending = false;
    bool dbImported = false;
    QString pendingSql;

    bool operator==(const SheetCounters &other) const;
    bool operator!=(const SheetCounters &other) const { return !(*this == other); }
};

class SheetOwner
{
public:
    virtual SheetCounters sheetCounters() const = 0;
    virtual void setSheetCounters(const SheetCounters &counters) = 0;
    // The tree of `root` leaves the sheet (deleted, or undone): whatever the
    // window holds of it lets go, its open dialogs close.
    virtual void itemsLeaving(QGraphicsItem *root) = 0;
    // An undo or redo wrote the item's slots back: what it shows of them
    // follows.
    virtual void slotsRestored(QGraphicsItem *item) = 0;

protected:
    ~SheetOwner() = default;
};

class SheetStep;

class SheetHistory : public QObject
{
    Q_OBJECT
public:
    SheetHistory(QGraphicsScene *scene, SheetOwner *owner, QUndoStack *stack);
    ~SheetHistory() override;

    // The history of the scene, or null (a scene without a window).
    static SheetHistory *of(const QGraphicsScene *scene);

    // Without a history the change simply runs.
    static void record(QGraphicsScene *scene, const QString &text,
                       const QList<QGraphicsItem *> &touched, const std::function<void()> &change,
                       const void *joinableBy = nullptr, const void *joins = nullptr);
    static void recordWholeSheet(QGraphicsScene *scene, const QString &text,
                                 const std::function<void()> &change);
    // Takes back the last step done when `joinableBy` may join it: it is
    // undone and leaves nothing to redo (a placeholder whose dialog was
    // cancelled). False, with nothing done, when the last step is another.
    static bool takeBack(QGraphicsScene *scene, const void *joinableBy);
    // In place of `delete item`; without a history the item is deleted.
    static void retire(QGraphicsItem *item);

    void begin(const QList<QGraphicsItem *> &touched, const QString &text);
    // Pushes the step opened by begin(), unless nothing changed.
    void finish();
    bool isOpen() const { return m_depth > 0; }

    QUndoStack *stack() const { return m_stack; }

    // While paused, changes run unrecorded: building a new document, whose
    // history starts after it.
    void setPaused(bool paused) { m_paused = paused; }

    // Undo and redo hold the items a step may bring back.
    void hold(const QList<QGraphicsItem *> &items);
    void letGo(const QList<QGraphicsItem *> &items);

    QGraphicsScene *scene() const { return m_scene; }
    SheetOwner *owner() const { return m_owner; }

private:
    struct Open;
    void open(const QList<QGraphicsItem *> &touched, bool wholeSheet);
    void close(const QString &text, const void *joinableBy, const void *joins);
    void deleteUnheld();
    QList<QGraphicsItem *> topLevel();
    void endJoining(const void *joins);

    QGraphicsScene *m_scene;
    SheetOwner *m_owner;
    QUndoStack *m_stack;
    int m_depth = 0;
    bool m_paused = false;
    bool m_begun = false;
    QString m_begunText;
    QList<QGraphicsItem *> m_top;
    bool m_topKnown = false;
    Open *m_open = nullptr;
    QHash<QGraphicsItem *, int> m_held;
    QHash<QGraphicsItem *, QPointer<QObject>> m_guards;
    // Items retired during the open step; those no step holds go at its end.
    QList<QGraphicsItem *> m_retired;
};
