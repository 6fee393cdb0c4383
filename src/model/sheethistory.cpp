#include "model/sheethistory.h"

#include "model/diagramindex.h"
#include "model/itemdata.h"
#include "model/sheettext.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QLineF>
#include <QPointF>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVector>
#include <QtAlgorithms>

#include <algorithm>

bool SheetCounters::operator==(const SheetCounters &other) const
{
    return suzhCount == other.suzhCount && lineCounter == other.lineCounter &&
           svyazCounter == other.svyazCounter && freeSuzhNumber == other.freeSuzhNumber &&
           dbImportPending == other.dbImportPending && dbImported == other.dbImported &&
           pendingSql == other.pendingSql;
}

namespace {

using Items = QList<QGraphicsItem *>;
using Slots = QVector<QPair<int, QVariant>>;

// Everything a step can change on one item.
struct ItemFields
{
    QPointF pos;
    QLineF line;
    QString html;
    Slots slotValues;
    Items children;
};
using Capture = QHash<QGraphicsItem *, ItemFields>;

// A slot changed from 3 to "3" has changed: QVariant's own comparison converts.
bool sameValue(const QVariant &a, const QVariant &b)
{
    return a.userType() == b.userType() && a == b;
}

void captureTree(QGraphicsItem *item, Capture &into)
{
    if (into.contains(item))
        return;
    ItemFields fields;
    fields.pos = item->pos();
    if (auto *line = dynamic_cast<QGraphicsLineItem *>(item))
        fields.line = line->line();
    if (auto *text = dynamic_cast<SheetText *>(item))
        fields.html = text->givenHtml();
    const quint64 *written = writtenSlotBitsOf(typeid(*item));
    for (int word = 0; word < 2; ++word) {
        for (quint64 bits = written[word]; bits; bits &= bits - 1) {
            const int slot = word * 64 + qCountTrailingZeroBits(bits);
            const QVariant value = item->data(slot);
            if (value.isValid())
                fields.slotValues.append({slot, value});
        }
    }
    fields.children = item->childItems();
    const Items children = fields.children;
    into.insert(item, std::move(fields));
    for (QGraphicsItem *child : children)
        captureTree(child, into);
}

QVariant slotValue(const Slots &values, int slot)
{
    for (const auto &value : values) {
        if (value.first == slot)
            return value.second;
    }
    return QVariant();
}

// Slots the script generator rewrites on every generation: not a change to the
// diagram, so the checks of the history let them differ.
bool isScratchSlot(const ItemFields &fields, int slot)
{
    const QString kind = slotValue(fields.slotValues, Slot::Kind).toString();
    if (kind == Kind::Entity)
        return slot == EntitySlot::KeyColumnDefs || slot == EntitySlot::NonKeyColumnDefs ||
               slot == EntitySlot::KeyNames || slot == EntitySlot::LastKeyFkColumnDef ||
               slot == EntitySlot::Statement || slot == EntitySlot::KeyNamesJoined ||
               slot == EntitySlot::KeyCount;
    if (kind == Kind::Relationship)
        return slot >= RelationshipSlot::FirstWorking && slot <= RelationshipSlot::FirstFkColumnDef;
    return false;
}

QList<int> changedSlots(const ItemFields &a, const ItemFields &b, bool skipScratch)
{
    QSet<int> numbers;
    for (const auto &value : a.slotValues)
        numbers.insert(value.first);
    for (const auto &value : b.slotValues)
        numbers.insert(value.first);
    QList<int> changed;
    for (const int slot : qAsConst(numbers)) {
        if (skipScratch && isScratchSlot(a, slot))
            continue;
        if (!sameValue(slotValue(a.slotValues, slot), slotValue(b.slotValues, slot)))
            changed.append(slot);
    }
    std::sort(changed.begin(), changed.end());
    return changed;
}

bool sameFields(const ItemFields &a, const ItemFields &b, bool skipScratch)
{
    return a.pos == b.pos && a.line == b.line && a.html == b.html && a.children == b.children &&
           changedSlots(a, b, skipScratch).isEmpty();
}

template <class Value> struct Change
{
    QGraphicsItem *item;
    Value before;
    Value after;
};
struct SlotChange
{
    QGraphicsItem *item;
    int slot;
    QVariant before;
    QVariant after;
};

// What a step changed, field by field, with the values on both sides.
struct SheetDiff
{
    QVector<Change<Items>> children;
    QVector<Change<QPointF>> positions;
    QVector<Change<QLineF>> lines;
    QVector<Change<QString>> texts;
    QVector<SlotChange> slotChanges;
    // Top-level items that left, each with its place in its level before the
    // step (ascending), and those that entered, in the order they did.
    QVector<QPair<QGraphicsItem *, int>> topLeft;
    Items topEntered;
    SheetCounters countersBefore;
    SheetCounters countersAfter;

    bool isEmpty() const
    {
        return children.isEmpty() && positions.isEmpty() && lines.isEmpty() && texts.isEmpty() &&
               slotChanges.isEmpty() && topLeft.isEmpty() && topEntered.isEmpty() &&
               countersBefore == countersAfter;
    }
    bool changesTopLevel() const { return !topLeft.isEmpty() || !topEntered.isEmpty(); }

    // Items that stand off the sheet on one side of the step.
    Items comingOrGoing() const
    {
        QSet<QGraphicsItem *> items;
        for (const auto &left : topLeft)
            items.insert(left.first);
        for (QGraphicsItem *entered : topEntered)
            items.insert(entered);
        for (const Change<Items> &change : children) {
            const QSet<QGraphicsItem *> before(change.before.cbegin(), change.before.cend());
            const QSet<QGraphicsItem *> after(change.after.cbegin(), change.after.cend());
            items += before - after;
            items += after - before;
        }
        return Items(items.cbegin(), items.cend());
    }
};

SheetDiff diffOf(const Capture &before, const Capture &after)
{
    SheetDiff diff;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QGraphicsItem *item = it.key();
        const ItemFields &was = it.value();
        const ItemFields now = after.value(item);
        if (was.children != now.children)
            diff.children.append({item, was.children, now.children});
        if (was.pos != now.pos)
            diff.positions.append({item, was.pos, now.pos});
        if (was.line != now.line)
            diff.lines.append({item, was.line, now.line});
        if (was.html != now.html)
            diff.texts.append({item, was.html, now.html});
        for (const int slot : changedSlots(was, now, false))
            diff.slotChanges.append(
                {item, slot, slotValue(was.slotValues, slot), slotValue(now.slotValues, slot)});
    }
    return diff;
}

// Takes an item off the sheet; its children go with it.
void takeOff(QGraphicsItem *item)
{
    if (QGraphicsScene *scene = item->scene())
        scene->removeItem(item);
    else if (item->parentItem())
        item->setParentItem(nullptr);
}

int firstDifference(const Items &a, const Items &b)
{
    int k = 0;
    while (k < a.size() && k < b.size() && a.at(k) == b.at(k))
        ++k;
    return k;
}

// Children keep the order in which they joined their parent: from the first
// child out of place on, they leave and join again in the wanted order.
void restructureChildren(QGraphicsItem *parent, const Items &wanted, SheetOwner *owner)
{
    const Items current = parent->childItems();
    const int k = firstDifference(current, wanted);
    for (int i = k; i < current.size(); ++i) {
        QGraphicsItem *child = current.at(i);
        if (!wanted.contains(child) && child->scene())
            owner->itemsLeaving(child);
        takeOff(child);
    }
    for (int i = k; i < wanted.size(); ++i)
        wanted.at(i)->setParentItem(parent);
}

bool stacksBehind(const QGraphicsItem *item)
{
    return item->flags() & QGraphicsItem::ItemStacksBehindParent;
}

Items ofLevel(const Items &items, bool behind)
{
    Items level;
    for (QGraphicsItem *item : items) {
        if (stacksBehind(item) == behind)
            level.append(item);
    }
    return level;
}

// Undoing takes off the items that entered and puts those that left back in
// their places; redoing takes off the second and adds the first at the end of
// their level, where they entered.
void applyTopChange(const SheetDiff &diff, bool after, QGraphicsScene *scene, SheetOwner *owner)
{
    if (!diff.changesTopLevel())
        return;
    QSet<QGraphicsItem *> left;
    for (const auto &item : diff.topLeft)
        left.insert(item.first);
    const QSet<QGraphicsItem *> entered(diff.topEntered.cbegin(), diff.topEntered.cend());
    if (after) {
        for (const auto &item : diff.topLeft) {
            if (!entered.contains(item.first))
                owner->itemsLeaving(item.first);
            takeOff(item.first);
        }
        for (QGraphicsItem *item : diff.topEntered)
            scene->addItem(item);
        return;
    }
    for (QGraphicsItem *item : diff.topEntered) {
        if (!left.contains(item))
            owner->itemsLeaving(item);
        takeOff(item);
    }
    if (diff.topLeft.isEmpty())
        return;
    // Each enters at the end of its level and is stacked back to its place, in
    // ascending order of places; the index hears the new order once.
    const Items current = diagramItems(scene);
    Items levels[2] = {ofLevel(current, true), ofLevel(current, false)};
    bool restacked = false;
    for (const auto &item : diff.topLeft) {
        Items &level = levels[stacksBehind(item.first) ? 0 : 1];
        const int place = qMin(item.second, int(level.size()));
        scene->addItem(item.first);
        if (place < level.size()) {
            item.first->stackBefore(level.at(place));
            restacked = true;
        }
        level.insert(place, item.first);
    }
    if (restacked)
        diagramRestacked(scene, levels[0] + levels[1]);
}

// Structure first, so that every item stands where its position is measured
// from; then positions, whose moves make lines and diamonds follow; then the
// lines, slots and texts exactly as they were, over what the moves worked out.
void applyDiff(const SheetDiff &diff, bool after, QGraphicsScene *scene, SheetOwner *owner)
{
    for (const Change<Items> &change : diff.children)
        restructureChildren(change.item, after ? change.after : change.before, owner);
    applyTopChange(diff, after, scene, owner);
    for (const Change<QPointF> &change : diff.positions)
        change.item->setPos(after ? change.after : change.before);
    for (const Change<QLineF> &change : diff.lines) {
        if (auto *line = dynamic_cast<QGraphicsLineItem *>(change.item))
            line->setLine(after ? change.after : change.before);
    }
    QSet<QGraphicsItem *> restored;
    for (const SlotChange &change : diff.slotChanges) {
        change.item->setData(change.slot, after ? change.after : change.before);
        restored.insert(change.item);
    }
    for (QGraphicsItem *item : qAsConst(restored))
        owner->slotsRestored(item);
    for (const Change<QString> &change : diff.texts)
        setHtmlOf(change.item, after ? change.after : change.before);
    owner->setSheetCounters(after ? diff.countersAfter : diff.countersBefore);
}

template <class Value, class Same>
void mergeChanges(QVector<Value> &into, const QVector<Value> &later, Same same)
{
    for (const Value &change : later) {
        auto found = std::find_if(into.begin(), into.end(),
                                  [&](const Value &earlier) { return same(earlier, change); });
        if (found == into.end())
            into.append(change);
        else
            found->after = change.after;
    }
}

template <class Value, class Equal> void dropUnchanged(QVector<Value> &changes, Equal equal)
{
    changes.erase(
        std::remove_if(changes.begin(), changes.end(),
                       [&](const Value &change) { return equal(change.before, change.after); }),
        changes.end());
}

// The whole sheet, for the checks of builds with assertions.
struct WholeSheet
{
    Items top;
    Capture items;
};

#ifndef NDEBUG
// Sheets up to this many entities and diamonds are checked whole at every step.
constexpr int CheckedSheetItems = 120;
#endif

WholeSheet captureWholeSheet(QGraphicsScene *scene)
{
    WholeSheet sheet;
    sheet.top = diagramItems(scene);
    for (QGraphicsItem *item : qAsConst(sheet.top))
        captureTree(item, sheet.items);
    return sheet;
}

QString differingField(const ItemFields &a, const ItemFields &b)
{
    if (a.pos != b.pos)
        return QStringLiteral("position");
    if (a.line != b.line)
        return QStringLiteral("line");
    if (a.html != b.html)
        return QStringLiteral("text \"%1\" against \"%2\"").arg(a.html, b.html);
    if (a.children != b.children)
        return QStringLiteral("children");
    QStringList numbers;
    for (const int slot : changedSlots(a, b, true))
        numbers.append(QString::number(slot));
    return QStringLiteral("slots ") + numbers.join(QLatin1Char(','));
}

QString describeItem(const ItemFields &fields)
{
    return QStringLiteral("an item of kind \"%1\" at (%2, %3)")
        .arg(slotValue(fields.slotValues, Slot::Kind).toString())
        .arg(fields.pos.x())
        .arg(fields.pos.y());
}

// The first item that differs between the two sheets and is not in `allowed`
// (all items when `allowed` is null), described; empty when there is none.
QString firstChange(const WholeSheet &a, const WholeSheet &b, const Capture *allowed)
{
    if (!allowed && a.top != b.top)
        return QStringLiteral("the sheet's top-level items");
    QSet<QGraphicsItem *> items;
    for (auto it = a.items.cbegin(); it != a.items.cend(); ++it)
        items.insert(it.key());
    for (auto it = b.items.cbegin(); it != b.items.cend(); ++it)
        items.insert(it.key());
    for (QGraphicsItem *item : qAsConst(items)) {
        if (allowed && allowed->contains(item))
            continue;
        const auto inA = a.items.constFind(item);
        const auto inB = b.items.constFind(item);
        if (inA == a.items.cend() || inB == b.items.cend()) {
            const ItemFields &fields = inA == a.items.cend() ? *inB : *inA;
            return describeItem(fields) + QStringLiteral(", which came or went");
        }
        if (!sameFields(*inA, *inB, true))
            return describeItem(*inA) + QStringLiteral(" (%1)").arg(differingField(*inA, *inB));
    }
    return QString();
}

} // namespace

// One recorded step: the difference it made, and the items it may bring back.
class SheetStep : public QUndoCommand
{
public:
    SheetStep(SheetHistory *history, const QString &text, SheetDiff diff, const void *joinableBy,
              const void *joins)
        : QUndoCommand(text), m_history(history), m_diff(std::move(diff)), m_joinableBy(joinableBy),
          m_joins(joins)
    {
        m_held = m_diff.comingOrGoing();
        m_history->hold(m_held);
    }
    ~SheetStep() override { m_history->letGo(m_held); }

    void undo() override
    {
        checkSheet(m_checkAfter, "undo");
        applyDiff(m_diff, false, m_history->scene(), m_history->owner());
        checkSheet(m_checkBefore, "undo");
    }
    void redo() override
    {
        if (m_pushed) {
            checkSheet(m_checkBefore, "redo");
            applyDiff(m_diff, true, m_history->scene(), m_history->owner());
            checkSheet(m_checkAfter, "redo");
        }
        m_pushed = true;
    }

    int id() const override { return m_joinableBy || m_joins ? 1 : -1; }
    const void *joinableBy() const { return m_joinableBy; }
    void stopJoining() { m_joinableBy = nullptr; }
    bool mergeWith(const QUndoCommand *other) override
    {
        auto *later = dynamic_cast<const SheetStep *>(other);
        if (!later || !m_joinableBy || later->m_joins != m_joinableBy)
            return false;
        // Joined steps change items within their trees only.
        if (m_diff.changesTopLevel() || later->m_diff.changesTopLevel())
            return false;
        absorb(*later);
        // The later step says whether a further one may join: a later edit is
        // a step of its own.
        m_joinableBy = later->m_joinableBy;
        setText(later->text());
        setObsolete(m_diff.isEmpty());
        return true;
    }

    // Builds with assertions: the whole sheet on both sides, on small sheets.
    bool m_checked = false;
    WholeSheet m_checkBefore;
    WholeSheet m_checkAfter;

private:
    void absorb(const SheetStep &later)
    {
        const SheetDiff &next = later.m_diff;
        auto sameItem = [](const auto &a, const auto &b) { return a.item == b.item; };
        auto equal = [](const auto &a, const auto &b) { return a == b; };
        mergeChanges(m_diff.children, next.children, sameItem);
        mergeChanges(m_diff.positions, next.positions, sameItem);
        mergeChanges(m_diff.lines, next.lines, sameItem);
        mergeChanges(m_diff.texts, next.texts, sameItem);
        mergeChanges(m_diff.slotChanges, next.slotChanges,
                     [](const SlotChange &a, const SlotChange &b) {
                         return a.item == b.item && a.slot == b.slot;
                     });
        dropUnchanged(m_diff.children, equal);
        dropUnchanged(m_diff.positions, equal);
        dropUnchanged(m_diff.lines, equal);
        dropUnchanged(m_diff.texts, equal);
        dropUnchanged(m_diff.slotChanges, sameValue);
        m_diff.countersAfter = next.countersAfter;
        const Items held = m_diff.comingOrGoing() + later.m_held;
        m_history->hold(held);
        m_history->letGo(m_held);
        m_held = held;
        m_checkAfter = later.m_checkAfter;
        m_checked = m_checked && later.m_checked;
    }

    void checkSheet(const WholeSheet &expected, const char *what) const
    {
#ifndef NDEBUG
        if (!m_checked)
            return;
        const QString change =
            firstChange(captureWholeSheet(m_history->scene()), expected, nullptr);
        if (!change.isEmpty())
            qFatal("Sheet history: %s of \"%s\" finds %s not as the step left it: the diagram "
                   "changed without a record, or the step did not put it back exactly",
                   what, qPrintable(text()), qPrintable(change));
#else
        Q_UNUSED(expected)
        Q_UNUSED(what)
#endif
    }

    SheetHistory *m_history;
    SheetDiff m_diff;
    const void *m_joinableBy;
    const void *m_joins;
    Items m_held;
    bool m_pushed = false;
};

struct SheetHistory::Open
{
    bool wholeSheet = false;
    Items topBefore;
    // Top-level items as they entered and left during the step.
    Items entered;
    Items left;
    SheetCounters countersBefore;
    Capture before;
    bool checked = false;
    WholeSheet checkBefore;

    void touch(const Items &items)
    {
        for (QGraphicsItem *item : items) {
            if (item)
                captureTree(item->topLevelItem(), before);
        }
    }
};

namespace {
QHash<const QGraphicsScene *, SheetHistory *> &histories()
{
    static QHash<const QGraphicsScene *, SheetHistory *> known;
    return known;
}

// The places of the items that left, in their levels of `topBefore`.
QVector<QPair<QGraphicsItem *, int>> placesBefore(const Items &topBefore,
                                                  const QSet<QGraphicsItem *> &leaving)
{
    QVector<QPair<QGraphicsItem *, int>> places;
    int inLevel[2] = {0, 0};
    for (QGraphicsItem *item : topBefore) {
        const int level = stacksBehind(item) ? 0 : 1;
        if (leaving.contains(item))
            places.append({item, inLevel[level]});
        ++inLevel[level];
    }
    return places;
}
} // namespace

SheetHistory::SheetHistory(QGraphicsScene *scene, SheetOwner *owner, QUndoStack *stack)
    : m_scene(scene), m_owner(owner), m_stack(stack)
{
    histories().insert(scene, this);
    watchDiagramMembership(scene, [this](QGraphicsItem *item, bool entered) {
        m_topKnown = false;
        if (!m_open)
            return;
        if (entered)
            m_open->entered.append(item);
        else
            m_open->left.append(item);
    });
}

SheetHistory::~SheetHistory()
{
    watchDiagramMembership(m_scene, nullptr);
    histories().remove(m_scene);
    delete m_open;
}

SheetHistory *SheetHistory::of(const QGraphicsScene *scene)
{
    return scene ? histories().value(scene) : nullptr;
}

void SheetHistory::record(QGraphicsScene *scene, const QString &text, const Items &touched,
                          const std::function<void()> &change, const void *joinableBy,
                          const void *joins)
{
    SheetHistory *history = of(scene);
    if (!history || history->m_paused) {
        change();
        return;
    }
    history->open(touched, false);
    change();
    history->close(text, joinableBy, joins);
}

void SheetHistory::recordWholeSheet(QGraphicsScene *scene, const QString &text,
                                    const std::function<void()> &change)
{
    SheetHistory *history = of(scene);
    if (!history || history->m_paused) {
        change();
        return;
    }
    history->open({}, true);
    change();
    history->close(text, nullptr, nullptr);
}

// A joining step that changed nothing still ends what it would have joined: a
// later change is a step of its own.
void SheetHistory::endJoining(const void *joins)
{
    if (m_stack->index() == 0)
        return;
    auto *last = dynamic_cast<SheetStep *>(
        const_cast<QUndoCommand *>(m_stack->command(m_stack->index() - 1)));
    if (last && last->joinableBy() == joins && !last->isObsolete())
        last->stopJoining();
}

bool SheetHistory::takeBack(QGraphicsScene *scene, const void *joinableBy)
{
    SheetHistory *history = of(scene);
    if (!history || history->isOpen() || history->m_stack->index() == 0)
        return false;
    auto *last =
        dynamic_cast<const SheetStep *>(history->m_stack->command(history->m_stack->index() - 1));
    if (!last || last->joinableBy() != joinableBy)
        return false;
    history->m_stack->undo();
    // An obsolete command pushed drops what could be redone and adds nothing.
    auto *nothing = new QUndoCommand();
    nothing->setObsolete(true);
    history->m_stack->push(nothing);
    return true;
}

void SheetHistory::retire(QGraphicsItem *item)
{
    SheetHistory *history = of(item->scene());
    if (!history || !history->isOpen()) {
        delete item;
        return;
    }
    if (item->scene())
        history->m_owner->itemsLeaving(item);
    takeOff(item);
    history->m_retired.append(item);
    history->m_guards.insert(item, dynamic_cast<QObject *>(item));
}

void SheetHistory::begin(const Items &touched, const QString &text)
{
    open(touched, false);
    m_begun = true;
    m_begunText = text;
}

void SheetHistory::finish()
{
    if (!m_begun)
        return;
    m_begun = false;
    close(m_begunText, nullptr, nullptr);
}

// The top level as it stands, kept while no item enters or leaves it.
Items SheetHistory::topLevel()
{
    if (!m_topKnown) {
        m_top = diagramItems(m_scene);
        m_topKnown = true;
    }
    return m_top;
}

void SheetHistory::open(const Items &touched, bool wholeSheet)
{
    if (m_begun && m_depth == 1)
        finish();
    if (m_depth++ > 0) {
        if (!m_open->wholeSheet)
            m_open->touch(touched);
        return;
    }
    m_open = new Open;
    m_open->wholeSheet = wholeSheet;
    m_open->topBefore = topLevel();
    m_open->countersBefore = m_owner->sheetCounters();
    if (wholeSheet)
        m_open->touch(m_open->topBefore);
    else
        m_open->touch(touched);
#ifndef NDEBUG
    if (m_open->topBefore.size() <= CheckedSheetItems) {
        m_open->checked = true;
        m_open->checkBefore = captureWholeSheet(m_scene);
    }
#endif
}

void SheetHistory::close(const QString &text, const void *joinableBy, const void *joins)
{
    if (--m_depth > 0)
        return;
    Open *open = m_open;
    m_open = nullptr;

    // What was captured before, wherever it stands now.
    Capture after;
    for (auto it = open->before.cbegin(); it != open->before.cend(); ++it) {
        if (!it.key()->parentItem() || !open->before.contains(it.key()->parentItem()))
            captureTree(it.key(), after);
    }
    SheetDiff diff = diffOf(open->before, after);
    // An item that entered and left again within the step was never there;
    // one that left and came back stands at the end of its level now.
    QSet<QGraphicsItem *> seen;
    for (QGraphicsItem *item : qAsConst(open->entered)) {
        if (item->scene() == m_scene && !item->parentItem() && !seen.contains(item)) {
            diff.topEntered.append(item);
            seen.insert(item);
        }
    }
    if (!open->left.isEmpty()) {
        const QSet<QGraphicsItem *> before(open->topBefore.cbegin(), open->topBefore.cend());
        QSet<QGraphicsItem *> leftBefore;
        for (QGraphicsItem *item : qAsConst(open->left)) {
            if (before.contains(item))
                leftBefore.insert(item);
        }
        diff.topLeft = placesBefore(open->topBefore, leftBefore);
    }
    diff.countersBefore = open->countersBefore;
    diff.countersAfter = m_owner->sheetCounters();
    // Items only entered: the top level is the old one with them at the end
    // of their levels, known without a walk.
    if (open->left.isEmpty() && open->entered.isEmpty()) {
        m_top = open->topBefore;
        m_topKnown = true;
    } else if (open->left.isEmpty()) {
        // Entered items stand at the end of their level: entities at the very
        // end, diamonds after the last diamond.
        m_top = open->topBefore;
        int behind =
            int(std::partition_point(m_top.cbegin(), m_top.cend(), stacksBehind) - m_top.cbegin());
        for (QGraphicsItem *item : qAsConst(diff.topEntered)) {
            if (stacksBehind(item))
                m_top.insert(behind++, item);
            else
                m_top.append(item);
        }
        m_topKnown = true;
    }

#ifndef NDEBUG
    WholeSheet checkAfter;
    if (open->checked) {
        checkAfter = captureWholeSheet(m_scene);
        for (QGraphicsItem *item : qAsConst(diff.topEntered))
            captureTree(item, after);
        for (QGraphicsItem *item : qAsConst(m_retired))
            captureTree(item, after);
        const QString unnamed = firstChange(open->checkBefore, checkAfter, &after);
        if (!unnamed.isEmpty())
            qFatal("Sheet history: the step \"%s\" changed %s, which it did not name",
                   qPrintable(text), qPrintable(unnamed));
    }
#endif

    if (diff.isEmpty() && joins && !joinableBy)
        endJoining(joins);
    if (!diff.isEmpty()) {
        auto *step = new SheetStep(this, text, std::move(diff), joinableBy, joins);
#ifndef NDEBUG
        step->m_checked = open->checked;
        step->m_checkBefore = open->checkBefore;
        step->m_checkAfter = checkAfter;
#endif
        m_stack->push(step);
    }
    delete open;
    deleteUnheld();
}

void SheetHistory::hold(const Items &items)
{
    for (QGraphicsItem *item : items) {
        if (m_held[item]++ == 0)
            m_guards.insert(item, dynamic_cast<QObject *>(item));
    }
}

// An item no step holds any more goes once it is off the sheet; one that went
// with the tree it stood in is not touched again.
void SheetHistory::letGo(const Items &items)
{
    for (QGraphicsItem *item : items) {
        auto found = m_held.find(item);
        if (found == m_held.end() || --*found > 0)
            continue;
        m_held.erase(found);
        if (m_retired.contains(item))
            continue;
        const QPointer<QObject> guard = m_guards.take(item);
        if (guard && !item->scene() && !item->parentItem())
            delete item;
    }
}

void SheetHistory::deleteUnheld()
{
    const Items retired = m_retired;
    m_retired.clear();
    for (QGraphicsItem *item : retired) {
        if (m_held.contains(item))
            continue;
        const QPointer<QObject> guard = m_guards.take(item);
        if (guard && !item->scene() && !item->parentItem())
            delete item;
    }
}
