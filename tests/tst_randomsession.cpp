// Seeded random user sessions on the real main window: presses, drags, handles,
// context menus, dialogs answered with random input, deletions, new sheets,
// script generation, saving and loading. After every step the diagram must be
// consistent; every saved file, read into a new sheet, must save again to the
// same bytes wherever the file format can carry the diagram.
// Some sessions start on a sheet imported from the test server and stay
// connected, so that deletions queue statements and scripts really run.
//
// VELTRIN_SEED=<n> (or "random") and VELTRIN_STEPS=<n> run the sessions of that
// seed, on a drawn and on an imported sheet, of any length;
// VELTRIN_KEEP_FILES=<dir> keeps the files the sessions save there.
#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dbdriver.h"
#include "diagramcheck.h"
#include "dialogs/atrparam.h"
#include "dialogs/login.h"
#include "dialogs/setsvyaz.h"
#include "dialogs/suzhparam.h"
#include "drawdriver.h"
#include "model/atribut.h"
#include "model/itemdata.h"
#include "model/scenewalk.h"
#include "model/suzhnost.h"
#include "model/textinell.h"
#include "standinsession.h"
#include "ui_login.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The length of a session when VELTRIN_STEPS is not set. A session that runs to its end makes 600
// / 20 = 30 scheduled round trips, besides those of its own save steps.
constexpr int DefaultSteps = 600;
// Each seed here gives one data row on a drawn sheet. Setting VELTRIN_SEED replaces this list and
// the one below with that single seed.
const QList<quint32> FixedSeeds = {1, 20240607, 77, 4242};
const QList<quint32> FixedImportedSeeds = {5};
// Sessions check the save/load round trip at every save and every this many steps.
constexpr int RoundTripEvery = 20;
// The round-trip sessions check it after every step.
const QList<quint32> RoundTripSeeds = {3, 8};
// With a check after each step, a full run makes at least 150 round trips, and the test wants more
// than 150 / 4 = 37 of them to give the same bytes.
constexpr int RoundTripSteps = 150;
// Beyond this many entities, loading starts from a new sheet so that
// diagrams stay small enough for quick steps.
constexpr int CrowdedSheet = 30;
// Counts log entries, not steps: a step that opens a menu and chooses from it takes two or more of
// the twelve places.
constexpr int StepsRemembered = 12;

// A file that cannot be opened and a file without content both give an empty array; roundTrip()
// reports either as nothing written.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names the first line that differs, counted from 1, so that a failure message shows one line
// instead of two whole files.
QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> left = a.split('\n');
    const QList<QByteArray> right = b.split('\n');
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
        // Both texts go into one arg() call, which fills their places together. Chained calls
        // would take a "%1" inside the first text for a place to fill, and the random names do
        // contain percent signs and digits.
        if (left.value(i) != right.value(i))
            return QStringLiteral("line %1: \"%2\" became \"%3\"")
                .arg(i + 1)
                .arg(QString::fromUtf8(left.value(i)), QString::fromUtf8(right.value(i)));
    }
    return QString();
}

// Gives what Qt's HTML reader leaves of a text: tags vanish, entities are decoded and runs of
// spaces collapse. "<b>x" gives "x", "&amp;" gives "&" and "a  b" gives "a b".
QString plainOfHtml(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// ---------------------------------------------------------------------------
// Why a diagram cannot come back from its file unchanged. Empty when the file
// carries it: then saving, loading into a new sheet and saving again must give
// the same bytes.

const QStringList SchemaTags = {QStringLiteral("<suzhnost>"), QStringLiteral("<atribut>"),
                                QStringLiteral("<svyaz>")};

bool holdsAny(const QString &text, const QStringList &pieces)
{
    for (const QString &piece : pieces) {
        if (text.contains(piece))
            return true;
    }
    return false;
}

const QStringList LineBreaks = {QStringLiteral("\n"), QStringLiteral("\r")};

// Judges the scene in the window, not the saved file, so it has to run while the scene is still as
// it was saved. It keeps plain item pointers and is meant to be used at once and dropped, as
// roundTrip() does.
class CarryCheck
{
public:
    // Gathers the entities and relationships in one walk and then indexes the entities by name and
    // by the relationship ends they list. The checks rely on both indexes being complete before
    // the first of them runs.
    explicit CarryCheck(const MainWindow &window)
    {
        for (QGraphicsItem *item : sceneWalk(window.scene)) {
            if (isEntity(item))
                m_entities.append(item);
            else if (isRelationship(item))
                m_relationships.append(item);
        }
        for (QGraphicsItem *entity : qAsConst(m_entities)) {
            // Two entities with the same name bring the count to 2, which makes the name useless
            // for finding either of them again.
            ++m_nameCount[entityName(entity)];
            // An entity lists "3f" when it is the main end of relationship 3 and "3" when it is
            // the secondary end, so each end has a key of its own.
            for (const QString &entry : listEntries(entity, EntitySlot::RelationshipList))
                m_endOf.insert(entry, entity);
        }
    }

    QStringList reasons()
    {
        for (QGraphicsItem *entity : qAsConst(m_entities))
            checkEntity(entity);
        for (QGraphicsItem *relationship : qAsConst(m_relationships))
            checkRelationship(relationship);
        // Ten attributes with the same trouble give one reason, so the tally counts a reason at
        // most once per file.
        m_reasons.removeDuplicates();
        return m_reasons;
    }

private:
    // The round trip through HTML catches names that hold markup or doubled spaces: "Заказ<b>"
    // comes back as "Заказ" and is reported. Tags of the file's own records are looked for
    // separately.
    void checkEntity(QGraphicsItem *entity)
    {
        const QString name = entityName(entity);
        // The reader puts the name into the entity's HTML as it stands.
        if (plainOfHtml(QStringLiteral("<center>") + name + QStringLiteral("</center>")) != name)
            m_reasons.append(QStringLiteral("entity name read back as HTML"));
        // Looks for the pieces anywhere in the name, since a tag or a line break in the middle of
        // it is enough to be reported.
        if (holdsAny(name, SchemaTags + LineBreaks))
            m_reasons.append(QStringLiteral("record tag or line break in an entity name"));
        for (QGraphicsItem *attribute : attributesOf(entity))
            checkAttribute(attribute);
    }

    void checkAttribute(QGraphicsItem *attribute)
    {
        // Four attribute fields are tested alike. The "//" counts as an obstacle here but not in
        // entity names or relationship fields.
        for (int slot : {AttributeSlot::Name, AttributeSlot::KeyMarker, AttributeSlot::Type,
                         AttributeSlot::Length}) {
            if (holdsAny(slotText(attribute, slot),
                         SchemaTags + LineBreaks + QStringList{QStringLiteral("//")}))
                m_reasons.append(QStringLiteral("\"//\", record tag or line break in an "
                                                "attribute field"));
        }
        // The reader keeps a length for "char" and "varchar" only.
        if (!isCharacterType(slotText(attribute, AttributeSlot::Type)) &&
            slotText(attribute, AttributeSlot::Length) != QLatin1String("0"))
            m_reasons.append(QStringLiteral("length kept on a type without length"));
    }

    void checkRelationship(QGraphicsItem *relationship)
    {
        // The two entity names are tested here as well as the description, so a hyphen in an
        // entity's name, harmless for the entity itself, becomes a reason once a relationship
        // refers to it.
        for (int slot : {RelationshipSlot::FirstName, RelationshipSlot::SecondName,
                         RelationshipSlot::Description}) {
            if (holdsAny(slotText(relationship, slot),
                         SchemaTags + LineBreaks +
                             QStringList{QStringLiteral("-"), QStringLiteral(";")}))
                m_reasons.append(QStringLiteral("\"-\", \";\", record tag or line break in a "
                                                "relationship field"));
        }
        const QString number = slotText(relationship, RelationshipSlot::Number);
        // An end that no entity lists gives a null pointer here, which names() turns into a
        // reason.
        QGraphicsItem *main = m_endOf.value(number + QLatin1Char('f'));
        QGraphicsItem *secondary = m_endOf.value(number);
        // The names are tested first because passesKeyChecks() walks both entities without testing
        // for null, and names() fails on null. The order also means that a relationship gives at
        // most one of these two reasons.
        if (!names(main, slotText(relationship, RelationshipSlot::FirstName)) ||
            !names(secondary, slotText(relationship, RelationshipSlot::SecondName)))
            m_reasons.append(QStringLiteral("relationship names a renamed or ambiguous entity"));
        else if (!passesKeyChecks(main, secondary,
                                  slotText(relationship, RelationshipSlot::Degree)))
            m_reasons.append(QStringLiteral("relationship refused on reading: keys changed"));
    }

    // The reader finds an entity by its name; only a name that one entity
    // bears finds the same entity again.
    bool names(const QGraphicsItem *entity, const QString &name) const
    {
        // The name stored in the relationship must still be the entity's present name. After a
        // rename, or with a second entity of that name, the answer is false.
        return entity && entityName(entity) == name && m_nameCount.value(name) == 1;
    }

    // A read entity counts the key records of its file and has no key type,
    // so only those counts can refuse.
    static int keyRecords(const QGraphicsItem *entity)
    {
        // Counts the attributes whose marker makes them part of the key, whatever key columns the
        // entity in the window may have besides.
        int keys = 0;
        for (const QGraphicsItem *attribute : attributesOf(entity))
            keys += isKeyMarker(slotText(attribute, AttributeSlot::KeyMarker)) ? 1 : 0;
        return keys;
    }

    // Both ends need at least one key record, and a 1:1 relationship needs the same number on
    // both. With 2 and 1 keys "1:1" is refused and "1:N" passes; with 2 and 0 both are refused.
    static bool passesKeyChecks(const QGraphicsItem *main, const QGraphicsItem *secondary,
                                const QString &degree)
    {
        const int mainKeys = keyRecords(main);
        const int secondaryKeys = keyRecords(secondary);
        if (mainKeys <= 0 || secondaryKeys <= 0)
            return false;
        return degree != QLatin1String("1:1") || mainKeys == secondaryKeys;
    }

    QList<QGraphicsItem *> m_entities;
    QList<QGraphicsItem *> m_relationships;
    // How many entities bear each name; names() accepts a name only at exactly 1.
    QHash<QString, int> m_nameCount;
    QHash<QString, QGraphicsItem *> m_endOf; // "3f" -> main entity of 3, "3" -> secondary
    // Filled by the check methods and handed out by reasons(), which also removes the repeats.
    QStringList m_reasons;
};

// Counts how the round trips of one session ended. A difference that no reason explains is not
// counted here: it ends the session as a failure.
struct RoundTripTally
{
    // Also counts files for which reasons were found but which came back with the same bytes all
    // the same.
    int exact = 0;
    int notCarried = 0;
    // Files per reason. One file can have several reasons, so these numbers may add up to more
    // than notCarried.
    QMap<QString, int> reasons;

    // The reasons come out sorted by their text, because QMap iterates in key order; summaries of
    // two runs can be compared line by line.
    QString summary() const
    {
        const QString head =
            QStringLiteral("round trips: %1 same bytes, %2 not carried by the format");
        QStringList lines{head.arg(exact).arg(notCarried)};
        for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
            lines.append(QStringLiteral("  %1: %2").arg(it.key()).arg(it.value()));
        return lines.join(QLatin1Char('\n'));
    }
};

// ---------------------------------------------------------------------------

class Dice
{
public:
    // One stream of numbers drives a whole session. A draw added, removed or moved anywhere shifts
    // the ones after it, so an old seed then plays a different session.
    explicit Dice(quint32 seed) : m_generator(seed) {}

    // Gives 0 to bound - 1. A bound of 0 or less gives 0 and takes no number from the generator,
    // so such a call does not shift the stream.
    int below(int bound) { return bound <= 0 ? 0 : int(m_generator.bounded(bound)); }
    // chance(80) is true for the rolls 0 to 79 out of 0 to 99; chance(0) is never true and
    // chance(100) always is.
    bool chance(int percent) { return below(100) < percent; }
    // Includes low and excludes high. The bounds may come in reverse: between(5, 3) gives values
    // from 5 down towards 3, which pointIn() relies on for tiny items.
    qreal between(qreal low, qreal high)
    {
        return low + m_generator.generateDouble() * (high - low);
    }
    // The list must not be empty: below(0) is 0 and at(0) needs an element. Callers test for
    // emptiness first or pick from a list that has entries.
    template <class T> T pick(const QList<T> &list) { return list.at(below(list.size())); }

    // What users type into name and description fields, the awkward included.
    QString text()
    {
        // Many pieces match something CarryCheck looks for: record tags, "//", "-", ";", entities
        // and doubled spaces. Others are plain words, so that some diagrams still come back byte
        // for byte.
        static const QStringList pieces = {
            QStringLiteral("Клиент"),     QStringLiteral("Заказ"),      QStringLiteral("id"),
            QStringLiteral("Имя"),        QStringLiteral("x"),          QStringLiteral("Товар"),
            QStringLiteral("ё"),          QStringLiteral("42"),         QStringLiteral(" "),
            QStringLiteral("-"),          QStringLiteral("_"),          QStringLiteral(";"),
            QStringLiteral("/"),          QStringLiteral("\\"),         QStringLiteral("//"),
            QStringLiteral("<"),          QStringLiteral(">"),          QStringLiteral("&"),
            QStringLiteral("&amp;"),      QStringLiteral("<b>"),        QStringLiteral("\""),
            QStringLiteral("'"),          QStringLiteral("]"),          QStringLiteral("[x]"),
            QStringLiteral("%"),          QStringLiteral(":"),          QStringLiteral("😀"),
            QStringLiteral("<suzhnost>"), QStringLiteral("</atribut>"), QStringLiteral("<svyaz>"),
            QStringLiteral("1:N"),        QStringLiteral("  ")};
        // An empty text is worth its own share, since an attribute given an empty name is removed.
        if (chance(8))
            return QString();
        QString result;
        // One to four pieces are joined without a separator, so awkward strings also arise across
        // the joints: "/" followed by "/" makes "//".
        const int count = 1 + below(4);
        for (int i = 0; i < count; ++i)
            result += pick(pieces);
        return result;
    }

private:
    QRandomGenerator m_generator;
};

// ---------------------------------------------------------------------------

class Session
{
public:
    // The session acts on the first window; the spare one serves only to read saved files back.
    // The seed is kept beside the dice for messages and file names. Both windows are held by
    // reference and must outlive the session.
    Session(MainWindow &window, MainWindow &spare, quint32 seed, const QString &fileDir)
        : m_window(window), m_spare(spare), m_seed(seed), m_dice(seed), m_fileDir(fileDir)
    {
        // The fixtures form the first pool that load() draws from. A fixture file added or removed
        // changes which file a roll picks, and with it what a seed plays.
        const QDir fixtures(QFINDTESTDATA("fixtures"));
        for (const QString &name : fixtures.entryList({QStringLiteral("*.ermdb")}, QDir::Files))
            m_files.append(fixtures.filePath(name));
    }

    // Returns the first broken rule, with what led to it; empty when none.
    QString run(int steps);
    // The test server the session may connect to again ("127.0.0.1,PORT").
    void useServer(const QString &address) { m_serverAddress = address; }
    // The number must be at least 1, as run() divides the step number by it. 1 checks after each
    // step.
    void checkRoundTripEvery(int steps) { m_roundTripEvery = steps; }
    const RoundTripTally &tally() const { return m_tally; }

private:
    using Step = void (Session::*)();
    // One kind of step with its share of the rolls. The weights need not add up to 100, because
    // run() computes their total.
    struct Action
    {
        int weight;
        Step step;
    };

    QGraphicsView *view() const { return m_window.ui->graphicsView; }
    void note(const QString &what);
    QString failure(const QString &problem) const;

    QList<QGraphicsItem *> items() const { return sceneWalk(m_window.scene); }
    QList<QGraphicsItem *> itemsOf(const QStringList &kinds) const;
    QGraphicsItem *anyItem(const QStringList &kinds = {});
    QPointF pointIn(const QGraphicsItem *item);
    QPointF emptyPoint();
    QPointF nearby(const QPointF &point);
    QGraphicsItem *topItemAt(const QPointF &scenePos) const;
    QString describe(const QGraphicsItem *item) const;

    void expectQuestion();
    void expectQuestionIfDeleting(const QPointF &pressPoint);
    QString questionNotAnswered();

    // Steps.
    void addEntityFromMenu();
    void addEntityFromButton();
    void addAttributeFromButton();
    void pressItem();
    void pressSheet();
    void dragItem();
    void dragSheet();
    void hover();
    void pressHandle();
    void contextMenu();
    void doubleClickEntity();
    void doubleClickAttribute();
    void doubleClickRelationship();
    void editCommand();
    void answerRelationshipDialog();
    void newSheet();
    void generateScript();
    void importDatabase();
    void connection();
    void closeWindows();
    void save();
    void load();
    void about();

    // Dialogs that hold the window until they are answered.
    void answerModalDialogs();
    void answerNameDialog(suzhparam *dialog);
    void answerAttributeDialog(atrparam *dialog);
    void answerColumnProperties(atrparam *dialog);
    void clickRandomRow(QListWidget *list);

    QString roundTrip(const QString &path);

    MainWindow &m_window;
    MainWindow &m_spare;
    // The generator cannot be asked for its seed, so it is kept here for failure() and for the
    // names of saved files.
    quint32 m_seed;
    Dice m_dice;
    QString m_fileDir;
    QStringList m_files;
    // Counts from 1 and is the number failure() prints, so a rerun with that many steps stops
    // right where the rule broke.
    int m_step = 0;
    // Makes each file name of a session distinct, so a later save does not overwrite a file that
    // load() may still pick.
    int m_saves = 0;
    int m_roundTripEvery = RoundTripEvery;
    QString m_serverAddress;
    QStringList m_recent;
    // The steps return nothing, so save() leaves its finding here and run() looks at it at the end
    // of the step.
    QString m_roundTripProblem;
    RoundTripTally m_tally;
    // Dialogs seen so far, in the order they appeared. The guarded pointers turn null when a
    // dialog is deleted, so old entries can stay in the list.
    QList<QPointer<setSvyaz>> m_relationshipDialogs;
    QList<QPointer<QWidget>> m_scriptWindows;
    // The deletion questions the step must ask, each answered when it opens;
    // the answer records the question's text.
    std::vector<std::unique_ptr<QString>> m_questions;
};

// Each round picks one action by weight, answers the dialogs it opened and then checks the rules
// in a fixed order: questions, diagram, round trip. The first broken rule ends the session, since
// later steps would only act on a damaged diagram.
QString Session::run(int steps)
{
    // The weights add up to 108, so pressHandle with 14 takes about 13 percent of the steps and
    // newSheet with 1 about 1 percent. Reordering or reweighting the list changes what a seed
    // plays.
    const QList<Action> actions = {{6, &Session::addEntityFromMenu},
                                   {3, &Session::addEntityFromButton},
                                   {3, &Session::addAttributeFromButton},
                                   {10, &Session::pressItem},
                                   {3, &Session::pressSheet},
                                   {8, &Session::dragItem},
                                   {2, &Session::dragSheet},
                                   {4, &Session::hover},
                                   {14, &Session::pressHandle},
                                   {12, &Session::contextMenu},
                                   {6, &Session::doubleClickEntity},
                                   {7, &Session::doubleClickAttribute},
                                   {3, &Session::doubleClickRelationship},
                                   {6, &Session::editCommand},
                                   {6, &Session::answerRelationshipDialog},
                                   {1, &Session::newSheet},
                                   {3, &Session::generateScript},
                                   {1, &Session::importDatabase},
                                   {1, &Session::connection},
                                   {2, &Session::closeWindows},
                                   {3, &Session::save},
                                   {3, &Session::load},
                                   {1, &Session::about}};
    int totalWeight = 0;
    for (const Action &action : actions)
        totalWeight += action.weight;

    for (m_step = 1; m_step <= steps; ++m_step) {
        // The roll walks down the list until it falls below 0. A roll of 10 goes to 4, then 1,
        // then -2 and picks the third action, addAttributeFromButton. The highest roll is 107
        // against a total of 108, so some action is always reached.
        int roll = m_dice.below(totalWeight);
        for (const Action &action : actions) {
            roll -= action.weight;
            if (roll < 0) {
                (this->*action.step)();
                break;
            }
        }
        // Done before the checks and before the next step, because a modal dialog left open would
        // swallow the next step's clicks.
        answerModalDialogs();
        // Objects given to deleteLater() normally wait for control to return to the event loop.
        // Sending these events here makes them go now, so the checks see the state that a user's
        // next action would meet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (const QString unanswered = questionNotAnswered(); !unanswered.isEmpty())
            return failure(unanswered);
        // Looks at the whole diagram after each step, so the failure names the step that broke it
        // rather than one that later stumbled over it.
        if (const QStringList problems = DiagramCheck::problems(m_window); !problems.isEmpty())
            return failure(problems.join(QStringLiteral("; ")));
        // This save rolls no dice but adds a file to the pool of load(), so another interval can
        // also change what later steps load.
        if (m_step % m_roundTripEvery == 0)
            save();
        if (!m_roundTripProblem.isEmpty())
            return failure(m_roundTripProblem);
    }
    return QString();
}

// Entries that start with two spaces are details of the step noted before them.
void Session::note(const QString &what)
{
    m_recent.append(QStringLiteral("%1: %2").arg(m_step).arg(what));
    if (m_recent.size() > StepsRemembered)
        m_recent.removeFirst();
}

// The problem and the log go in with one arg() call, so percent signs in random names are not
// taken for places to fill. The rerun line gives the failing step as the length, which ends the
// repeated session there.
QString Session::failure(const QString &problem) const
{
    return QStringLiteral("seed %1, step %2: %3\n  rerun: VELTRIN_SEED=%1 VELTRIN_STEPS=%2\n"
                          "  last steps:\n    %4")
        .arg(m_seed)
        .arg(m_step)
        .arg(problem, m_recent.join(QStringLiteral("\n    ")));
}

// An empty list of kinds stands for all kinds. The items come in walk order, on which a pick by
// number depends.
QList<QGraphicsItem *> Session::itemsOf(const QStringList &kinds) const
{
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : items()) {
        if (kinds.isEmpty() || kinds.contains(kindOf(item)))
            found.append(item);
    }
    return found;
}

// Null when the sheet has no such item, and then no number is drawn; callers fall back to another
// step.
QGraphicsItem *Session::anyItem(const QStringList &kinds)
{
    const QList<QGraphicsItem *> found = itemsOf(kinds);
    return found.isEmpty() ? nullptr : m_dice.pick(found);
}

// Keeps 2 units away from the edges, where it would be unclear whether a press still hits the
// item. An item narrower than 4 units gets its bounds in reverse, which between() accepts. The
// item may be covered at this point, so callers ask topItemAt() what is really there.
QPointF Session::pointIn(const QGraphicsItem *item)
{
    const QRectF rect = item->sceneBoundingRect().adjusted(2, 2, -2, -2);
    return QPointF(m_dice.between(rect.left(), rect.right()),
                   m_dice.between(rect.top(), rect.bottom()));
}

QPointF Session::emptyPoint()
{
    // The margin of 300 units on each side leaves room around a crowded diagram and gives an area
    // of 600 by 600 even when the sheet is empty.
    const QRectF area = m_window.scene->itemsBoundingRect().adjusted(-300, -300, 300, 300);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QPointF point(m_dice.between(area.left(), area.right()),
                            m_dice.between(area.top(), area.bottom()));
        if (m_window.scene->items(point).isEmpty())
            return point;
    }
    // After twenty misses the corner is taken: it lies 300 units right of and below the items'
    // common bounds, so no item is there.
    return area.bottomRight();
}

QPointF Session::nearby(const QPointF &point)
{
    return point + QPointF(m_dice.between(-400, 400), m_dice.between(-300, 300));
}

// The item a press at that point reaches, measured where the view puts it.
QGraphicsItem *Session::topItemAt(const QPointF &scenePos) const
{
    // A press lands on a whole pixel, which may lie slightly off the wanted scene point. Mapping
    // that pixel back gives the point the press really has, so the expected item and the pressed
    // one agree near an edge.
    const QPoint viewportPos = UiDriver::viewportPoint(view(), scenePos);
    return m_window.scene->itemAt(view()->mapToScene(viewportPos), QTransform());
}

// Accepts null, so that a spot of empty sheet can be described like an item.
QString Session::describe(const QGraphicsItem *item) const
{
    if (!item)
        return QStringLiteral("nothing");
    if (isEntity(item))
        return QStringLiteral("entity \"%1\"").arg(entityName(item));
    if (isAttribute(item))
        return QStringLiteral("attribute \"%1\"").arg(slotText(item, AttributeSlot::Name));
    return kindOf(item);
}

// Must be called before the press or command that asks: the question is modal and would otherwise
// hold the test with nobody to answer it.
void Session::expectQuestion()
{
    const bool yes = m_dice.chance(60);
    // Each string has its own allocation, so the address handed to the driver stays good when the
    // vector grows for a second question.
    m_questions.push_back(std::make_unique<QString>());
    UiDriver::answerNextQuestion(yes ? QMessageBox::Yes : QMessageBox::No,
                                 m_questions.back().get());
    note(yes ? QStringLiteral("  answering Yes") : QStringLiteral("  answering No"));
}

// Any press on a visible delete handle asks, whatever the press was meant for.
void Session::expectQuestionIfDeleting(const QPointF &pressPoint)
{
    // Called after any hover that shows handles, and right before the press, so that it judges
    // what the press will reach.
    const QString kind = kindOf(topItemAt(pressPoint));
    if (kind == Kind::DeleteEntityHandle || kind == Kind::DeleteAttributeHandle)
        expectQuestion();
}

// A deletion command always asks, whatever the current item is.
QString Session::questionNotAnswered()
{
    // A question that never opened leaves its string empty, which matches neither accepted form.
    // With several mismatches the last one is reported.
    QString problem;
    for (const std::unique_ptr<QString> &text : m_questions) {
        // A foreign-key column's relationship is named after the question.
        const QString question = QStringLiteral("Вы действительно хотите удалить?");
        if (*text != question && !text->startsWith(question + QStringLiteral("\n\n")))
            problem = QStringLiteral("the deletion question was not asked (got \"%1\")").arg(*text);
    }
    // Frees the strings, so this may run only after the step that could still write to them.
    m_questions.clear();
    return problem;
}

// ---------------------------------------------------------------------------
// Steps

void Session::addEntityFromMenu()
{
    note(QStringLiteral("menu \"Добавить сущность\""));
    m_window.ui->action->trigger();
}

void Session::addEntityFromButton()
{
    note(QStringLiteral("entity button"));
    QTest::mouseClick(m_window.suzhButton, Qt::LeftButton);
}

void Session::addAttributeFromButton()
{
    // The state is noted before the click, since the click itself may change it.
    note(QStringLiteral("attribute button, %1")
             .arg(m_window.atrButton->isEnabled() ? QStringLiteral("enabled")
                                                  : QStringLiteral("disabled")));
    QTest::mouseClick(m_window.atrButton, Qt::LeftButton);
}

void Session::pressItem()
{
    // The pick covers handles, texts and lines as well as entities, as long as the walk yields
    // them.
    QGraphicsItem *item = anyItem();
    if (!item)
        return pressSheet();
    const QPointF point = pointIn(item);
    const Qt::MouseButton button = m_dice.chance(80) ? Qt::LeftButton : Qt::RightButton;
    // What is really under the point is noted before the click, because the click may delete it.
    note(QStringLiteral("press %1 at %2 on %3")
             .arg(button == Qt::LeftButton ? QStringLiteral("left") : QStringLiteral("right"))
             .arg(QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y()),
                  describe(topItemAt(point))));
    expectQuestionIfDeleting(point);
    UiDriver::click(view(), point, button);
}

void Session::pressSheet()
{
    note(QStringLiteral("press on the empty sheet"));
    UiDriver::click(view(), emptyPoint());
}

void Session::dragItem()
{
    QGraphicsItem *item = anyItem();
    if (!item)
        return dragSheet();
    const QPointF from = pointIn(item);
    const QPointF to = nearby(from);
    // The drag begins with the pointer over its start, which shows handles.
    UiDriver::hover(view(), from);
    note(QStringLiteral("drag %1").arg(describe(topItemAt(from))));
    // Asked after the hover on purpose: a handle that has just become visible under the pointer
    // takes the press instead of the item meant to be dragged.
    expectQuestionIfDeleting(from);
    UiDriver::drag(view(), from, to, 1 + m_dice.below(6));
}

void Session::dragSheet()
{
    const QPointF from = emptyPoint();
    note(QStringLiteral("drag on the empty sheet"));
    UiDriver::drag(view(), from, nearby(from), 1 + m_dice.below(4));
}

void Session::hover()
{
    QGraphicsItem *item = anyItem();
    // On an empty sheet the chance is not rolled, because the missing item already decides for an
    // empty point.
    const QPointF point = item && m_dice.chance(80) ? pointIn(item) : emptyPoint();
    note(QStringLiteral("hover over %1").arg(describe(topItemAt(point))));
    UiDriver::hover(view(), point);
}

// The handles show while the pointer is over their entity or attribute.
void Session::pressHandle()
{
    QGraphicsItem *owner = anyItem({Kind::Entity, Kind::Attribute});
    if (!owner)
        return addEntityFromMenu();
    UiDriver::hover(view(), pointIn(owner));
    const QList<QGraphicsItem *> handles =
        itemsOf({Kind::AddAttributeHandle, Kind::DeleteEntityHandle, Kind::RelationshipHandle,
                 Kind::DeleteAttributeHandle});
    QList<QGraphicsItem *> pressable;
    // A handle can be pressed only when it shows and nothing covers its centre; otherwise the
    // press would reach another item and the note would name the wrong one.
    for (QGraphicsItem *handle : handles) {
        const QPointF centre = UiDriver::centreOf(handle);
        if (handle->isVisible() && topItemAt(centre) == handle)
            pressable.append(handle);
    }
    if (pressable.isEmpty()) {
        note(QStringLiteral("hover %1: no handle to press").arg(describe(owner)));
        return;
    }
    // Described and noted before the press, since pressing a delete handle can remove both the
    // handle and its owner.
    QGraphicsItem *handle = m_dice.pick(pressable);
    note(QStringLiteral("press handle %1 of %2")
             .arg(kindOf(handle), describe(handle->parentItem())));
    expectQuestionIfDeleting(UiDriver::centreOf(handle));
    DrawDriver::pressHandle(m_window, handle);
}

void Session::contextMenu()
{
    QGraphicsItem *item = anyItem();
    const QPointF point = item && m_dice.chance(70) ? pointIn(item) : emptyPoint();
    note(QStringLiteral("right click on %1").arg(describe(topItemAt(point))));
    expectQuestionIfDeleting(point);
    UiDriver::rightClick(view(), point);
    // The entry that is clicked may lead to the menu's deletion; the guarded pointer then turns
    // null and the close() at the end is skipped.
    QPointer<QMenu> menu;
    const auto menus = m_window.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    // When several menus are visible, the last one in child order is used.
    for (QMenu *candidate : menus) {
        if (candidate->isVisible())
            menu = candidate;
    }
    if (!menu) {
        note(QStringLiteral("  no menu"));
        return;
    }
    const QList<QAction *> entries = menu->actions();
    if (!entries.isEmpty() && m_dice.chance(85)) {
        QAction *entry = m_dice.pick(entries);
        note(QStringLiteral("  choose \"%1\"").arg(entry->text()));
        // The entries are told apart by their label: one that starts with "Удалить" must ask, so
        // the answer is prepared before the click.
        if (entry->text().startsWith(QStringLiteral("Удалить")))
            expectQuestion();
        // Clicked as a user clicks it: the menu closes, then the entry runs.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(entry).center());
    } else {
        note(QStringLiteral("  dismiss the menu"));
    }
    if (menu)
        menu->close();
}

void Session::doubleClickEntity()
{
    QGraphicsItem *entity = anyItem({Kind::Entity});
    if (!entity)
        return addEntityFromButton();
    const QPointF point = pointIn(entity);
    // The double-click may land on a text or a handle above the entity, so the log names both the
    // chosen entity and what was hit.
    const QString target = describe(topItemAt(point));
    note(QStringLiteral("double-click %1 at %2").arg(describe(entity), target));
    expectQuestionIfDeleting(point);
    UiDriver::doubleClick(view(), point);
}

void Session::doubleClickAttribute()
{
    // Without an attribute the step becomes pressHandle(), which hovers an entity to reach its
    // handles and so can lead to one being added.
    QGraphicsItem *attribute = anyItem({Kind::Attribute});
    if (!attribute)
        return pressHandle();
    const QPointF point = pointIn(attribute);
    note(QStringLiteral("double-click %1 at %2")
             .arg(describe(attribute), describe(topItemAt(point))));
    expectQuestionIfDeleting(point);
    UiDriver::doubleClick(view(), point);
}

void Session::doubleClickRelationship()
{
    // The fallbacks run one way and so come to an end: from here to doubleClickEntity() and,
    // without an entity either, to addEntityFromButton().
    QGraphicsItem *diamond = anyItem({Kind::Relationship});
    if (!diamond)
        return doubleClickEntity();
    const QPointF point = pointIn(diamond);
    note(
        QStringLiteral("double-click %1 at %2").arg(describe(diamond), describe(topItemAt(point))));
    expectQuestionIfDeleting(point);
    UiDriver::doubleClick(view(), point);
}

// A command of "Правка" (or Escape) through its menu entry or its keys.
void Session::editCommand()
{
    // This command is found by its shortcut among the window's actions. It has to exist, as the
    // list below takes the pointer as it is.
    QAction *clearSelection = nullptr;
    for (QAction *action : m_window.actions()) {
        if (action->shortcut() == QKeySequence(Qt::Key_Escape))
            clearSelection = action;
    }
    const QList<QAction *> commands{m_window.ui->action_SelectAll, m_window.ui->action_Copy,
                                    m_window.ui->action_Paste, m_window.ui->action_Delete,
                                    clearSelection};
    QAction *command = m_dice.pick(commands);
    // A message left open (msgBox is modal) takes the keys.
    const bool keys = m_dice.chance(50) && !QApplication::activeModalWidget();
    note(QStringLiteral("%1 by %2 (%3 selected)")
             .arg(command->shortcut().toString(),
                  keys ? QStringLiteral("its keys") : QStringLiteral("the menu"))
             .arg(m_window.scene->selectedItems().size()));
    if (command == m_window.ui->action_Delete) {
        // A question is expected only when the selection holds an entity, an attribute or a
        // relationship. This is worked out before the command runs, since the command changes the
        // selection.
        bool deletes = false;
        for (const QGraphicsItem *item : m_window.scene->selectedItems())
            deletes = deletes || isEntity(item) || isAttribute(item) || isRelationship(item);
        if (deletes)
            expectQuestion();
    }
    if (keys) {
        // Shortcuts are delivered to the active window, and earlier steps may have left another
        // one active.
        QApplication::setActiveWindow(&m_window);
        QTest::keySequence(&m_window, command->shortcut());
    } else {
        command->trigger();
    }
}

void Session::answerRelationshipDialog()
{
    QList<setSvyaz *> open;
    // A dialog may have been closed or deleted since it was recorded, so only those still visible
    // can be answered.
    for (const QPointer<setSvyaz> &dialog : qAsConst(m_relationshipDialogs)) {
        if (dialog && dialog->isVisible())
            open.append(dialog);
    }
    if (open.isEmpty())
        return contextMenu();
    setSvyaz *dialog = m_dice.pick(open);
    // Each list is left untouched in a fifth of the cases, so the dialog is also confirmed with
    // one entity or none chosen.
    if (m_dice.chance(80))
        clickRandomRow(dialog->findChild<QListWidget *>(QStringLiteral("listWidget")));
    if (m_dice.chance(80))
        clickRandomRow(dialog->findChild<QListWidget *>(QStringLiteral("listWidget_2")));
    auto *degree = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
    degree->setCurrentIndex(m_dice.below(degree->count()));
    for (const char *end : {"comboBox_MainParticipation", "comboBox_SecondaryParticipation"}) {
        auto *participation = dialog->findChild<QComboBox *>(QLatin1String(end));
        participation->setCurrentIndex(m_dice.below(participation->count()));
    }
    dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(m_dice.text());
    if (m_dice.chance(75)) {
        note(QStringLiteral("relationship dialog: confirm %1").arg(degree->currentText()));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")),
                          Qt::LeftButton);
    } else {
        note(QStringLiteral("relationship dialog: close"));
        dialog->close();
    }
}

void Session::clickRandomRow(QListWidget *list)
{
    QList<QListWidgetItem *> rows;
    // Hidden rows are left out because a user could not click them.
    for (int row = 0; row < list->count(); ++row) {
        if (!list->item(row)->isHidden())
            rows.append(list->item(row));
    }
    if (rows.isEmpty())
        return;
    QListWidgetItem *chosen = m_dice.pick(rows);
    note(QStringLiteral("relationship dialog: choose \"%1\" in %2")
             .arg(chosen->text(), list->objectName()));
    // Must come before the click: the rectangle of a row that is scrolled out lies outside the
    // viewport, and a click there would miss it.
    list->scrollToItem(chosen);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(chosen).center());
}

void Session::newSheet()
{
    note(QStringLiteral("\"Новый лист\""));
    m_window.ui->action_6->trigger();
}

void Session::generateScript()
{
    note(QStringLiteral("\"Сформировать код\""));
    m_window.ui->action_2->trigger();
    // Remembered for closeWindows(), which skips entries that are null.
    m_scriptWindows.append(m_window.scriptWindow);
    if (!m_window.scriptWindow || !m_dice.chance(30))
        return;
    // No server is connected: every statement fails and says so.
    auto *button = m_window.scriptWindow->findChild<QPushButton *>();
    note(QStringLiteral("  run the script (%1)")
             .arg(button && button->isEnabled() ? QStringLiteral("enabled")
                                                : QStringLiteral("disabled")));
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
}

// "Выгрузить структуру из БД" while a server is connected.
void Session::importDatabase()
{
    // Without the import available the step becomes generateScript(), so its share of the rolls is
    // not lost.
    if (!m_window.ui->action_5->isEnabled())
        return generateScript();
    note(QStringLiteral("\"Выгрузить структуру из БД\""));
    m_window.ui->action_5->trigger();
}

// Disconnects, connects through the form or gives up in the form; with no
// server to reach, the form is only opened and cancelled.
void Session::connection()
{
    // Three outcomes: disconnect, open the form and cancel, or connect. With the disconnect action
    // enabled it is taken half the time; otherwise a quarter of the tries with a known server end
    // in a cancel.
    if (m_window.ui->action_MS_SQL_Server->isEnabled() && m_dice.chance(50)) {
        note(QStringLiteral("\"Отключиться от MS SQL Server\""));
        m_window.ui->action_MS_SQL_Server->trigger();
        return;
    }
    if (m_serverAddress.isEmpty() || m_dice.chance(25)) {
        note(QStringLiteral("connection form: \"Отмена\""));
        m_window.ui->action_MS_SQL_Server_2->trigger();
        if (m_window.loginForm)
            QTest::mouseClick(m_window.loginForm->ui->pushButton_2, Qt::LeftButton);
        return;
    }
    note(QStringLiteral("connect through the form"));
    DbDriver::connectThroughForm(m_window, m_serverAddress, StandIn::defaultUser(),
                                 StandIn::defaultPassword());
    // Leaves half of the connections without a chosen database, so later steps also meet that
    // state.
    if (m_dice.chance(50)) {
        note(QStringLiteral("  choose \"Магазин\""));
        DbDriver::chooseDatabase(m_window, QStringLiteral("Магазин"));
    }
}

void Session::closeWindows()
{
    note(QStringLiteral("close the other windows"));
    for (const QPointer<QWidget> &window : qAsConst(m_scriptWindows)) {
        if (window)
            window->close();
    }
    // Message boxes are not recorded anywhere, so they are looked for among the visible top-level
    // windows.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
            widget->close();
    }
    if (m_dice.chance(50))
        UiDriver::closeOtherTopLevels(&m_window);
}

void Session::save()
{
    // The third save of seed 5 is named "seed5-3.ermdb".
    const QString path =
        QDir(m_fileDir).filePath(QStringLiteral("seed%1-%2.ermdb").arg(m_seed).arg(++m_saves));
    note(QStringLiteral("\"Сохранить схему\" as %1").arg(QFileInfo(path).fileName()));
    DrawDriver::saveScheme(m_window, path);
    // The file joins the pool, so a later load() can bring back an earlier state of this same
    // session.
    m_files.append(path);
    m_roundTripProblem = roundTrip(path);
}

void Session::load()
{
    const QString path = m_dice.pick(m_files);
    const bool crowded = itemsOf({Kind::Entity}).size() > CrowdedSheet;
    // A sheet with 31 or more entities is always cleared first and rolls no chance. A smaller one
    // is cleared in 40 percent of the cases; otherwise the file is read while the present diagram
    // is still there.
    if (crowded || m_dice.chance(40))
        newSheet();
    note(QStringLiteral("\"Загрузить схему\" %1").arg(QFileInfo(path).fileName()));
    DrawDriver::loadScheme(m_window, path);
}

void Session::about()
{
    note(QStringLiteral("\"О программе...\""));
    m_window.ui->action_3->trigger();
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        dialog->close();
}

// A modal dialog takes all input: the user answers it before anything else.
void Session::answerModalDialogs()
{
    // The window points at one relationship dialog at a time, so each is recorded here once. These
    // dialogs are not answered now but by a step of their own, so several may stay open.
    if (m_window.svyazDialog && !m_relationshipDialogs.contains(m_window.svyazDialog))
        m_relationshipDialogs.append(m_window.svyazDialog);
    // Answering may delete items (an attribute given an empty name goes), and
    // their dialogs with them: the open dialogs are gathered first, in walk order.
    struct OpenDialog
    {
        // Exactly one of the two pointers is set in each entry; guarded pointers notice when an
        // earlier answer deletes the dialog.
        QPointer<suzhparam> name;
        QPointer<atrparam> attribute;
    };
    QList<OpenDialog> open;
    for (QGraphicsItem *item : items()) {
        if (auto *entity = dynamic_cast<suzhnost *>(item);
            entity && entity->editor && entity->editor->isVisible())
            open.append({entity->editor, nullptr});
        else if (auto *attribute = dynamic_cast<atribut *>(item);
                 attribute && attribute->editor && attribute->editor->isVisible())
            open.append({nullptr, attribute->editor});
    }
    // Visibility is tested again because answering one dialog may have closed or deleted the next.
    for (const OpenDialog &dialog : qAsConst(open)) {
        if (dialog.name && dialog.name->isVisible())
            answerNameDialog(dialog.name);
        else if (dialog.attribute && dialog.attribute->isVisible())
            answerAttributeDialog(dialog.attribute);
    }
}

void Session::answerNameDialog(suzhparam *dialog)
{
    const QString name = m_dice.text();
    dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(name);
    if (m_dice.chance(20)) {
        auto *weak = dialog->findChild<QCheckBox *>(QStringLiteral("checkBox_Weak"));
        weak->setChecked(!weak->isChecked());
        note(QStringLiteral("  name dialog: weak %1").arg(weak->isChecked()));
    }
    if (m_dice.chance(20)) {
        const QString description = m_dice.text();
        // Two texts joined by a comma, the shape of a list of two columns, though the names seldom
        // match real columns.
        const QString unique = m_dice.text() + QStringLiteral(", ") + m_dice.text();
        const QString check = m_dice.text();
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_TableDescription"))
            ->setText(description);
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_Unique"))
            ->setPlainText(unique);
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_Check"))
            ->setPlainText(check);
        note(QStringLiteral("  table properties: \"%1\", unique \"%2\", check \"%3\"")
                 .arg(description, unique, check));
    }
    // The button's state is noted before the click, to tell a refused name from a button that
    // could not be pressed.
    auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("pushButton"));
    if (m_dice.chance(75)) {
        note(QStringLiteral("  name dialog: \"%1\", confirm (%2)")
                 .arg(name, confirm->isEnabled() ? QStringLiteral("enabled")
                                                 : QStringLiteral("disabled")));
        QTest::mouseClick(confirm, Qt::LeftButton);
    }
    // Reached when the dialog was not confirmed or when confirming left it open; in both cases it
    // must not stay in the way of the next step.
    if (dialog->isVisible()) {
        note(QStringLiteral("  name dialog: close"));
        dialog->close();
    }
}

// Any of the column's other properties, ticked or filled with awkward text.
void Session::answerColumnProperties(atrparam *dialog)
{
    QStringList entered;
    // The box named "checkBox" is left alone because answerAttributeDialog() has just set it. The
    // enabled state is read box by box, since ticking one may enable or disable the next.
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        if (box->objectName() == QLatin1String("checkBox") || !box->isEnabled() ||
            !m_dice.chance(30))
            continue;
        box->setChecked(!box->isChecked());
        entered.append(box->objectName());
    }
    // The search goes to any depth, so it also finds the editors that Qt builds into spin boxes.
    for (QLineEdit *line : dialog->findChildren<QLineEdit *>()) {
        if (line->objectName() == QLatin1String("lineEdit") || !m_dice.chance(20))
            continue;
        line->setText(m_dice.text());
        entered.append(line->objectName() + QStringLiteral("=\"") + line->text() + '"');
    }
    for (QSpinBox *spin : dialog->findChildren<QSpinBox *>()) {
        if (spin->objectName() == QLatin1String("spinBox") || !spin->isEnabled() ||
            !m_dice.chance(30))
            continue;
        // Near the low end of its range: identity seeds span every int.
        const qint64 span = qint64(spin->maximum()) - spin->minimum();
        // A range of 0 to 38 gives each of its 39 values a chance. For a range over every int the
        // span is 4294967295, which needs 64 bits; it is cut to 1000, so the value is the minimum
        // plus 0 to 1000.
        spin->setValue(int(spin->minimum() + m_dice.below(int(qMin<qint64>(span, 1000)) + 1)));
        entered.append(spin->objectName() + QLatin1Char('=') + QString::number(spin->value()));
    }
    note(QStringLiteral("  column properties: ") + entered.join(QStringLiteral(", ")));
}

void Session::answerAttributeDialog(atrparam *dialog)
{
    // Empty names come from here and from text() itself: 15 percent plus 8 percent of the other
    // 85, about 22 percent in all.
    const QString name = m_dice.chance(15) ? QString() : m_dice.text();
    dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(name);
    auto *type = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
    // The type is chosen before the length is looked at, so that the length is filled only if its
    // field is enabled for that type.
    type->setCurrentIndex(m_dice.below(type->count()));
    auto *length = dialog->findChild<QSpinBox *>(QStringLiteral("spinBox"));
    // One more than the maximum, since below() leaves out its bound: the length can be 0 up to and
    // including the maximum.
    if (length->isEnabled())
        length->setValue(m_dice.below(length->maximum() + 1));
    auto *key = dialog->findChild<QCheckBox *>(QStringLiteral("checkBox"));
    key->setChecked(m_dice.chance(50));
    if (m_dice.chance(30))
        answerColumnProperties(dialog);
    // 0 to 6 confirm, 7 and 8 cancel and 9 closes the dialog, which makes 70, 20 and 10 percent.
    const int choice = m_dice.below(10);
    note(QStringLiteral("  attribute dialog: \"%1\" %2(%3)%4, %5")
             .arg(name, type->currentText())
             .arg(length->value())
             .arg(key->isChecked() ? QStringLiteral(" key") : QString(),
                  choice < 7   ? QStringLiteral("confirm")
                  : choice < 9 ? QStringLiteral("cancel")
                               : QStringLiteral("close")));
    if (choice < 7)
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")),
                          Qt::LeftButton);
    else if (choice < 9)
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_2")),
                          Qt::LeftButton);
    else
        dialog->close();
}

// The saved file, read into a new sheet of the spare window, saved again.
QString Session::roundTrip(const QString &path)
{
    // Read first, so that a save that produced nothing is reported as such and not as a difference
    // later on.
    const QByteArray saved = fileBytes(path);
    if (saved.isEmpty())
        return QStringLiteral("\"Сохранить схему\" wrote nothing to %1").arg(path);
    // The spare window still holds the diagram of the previous check; without a new sheet the two
    // would be mixed.
    m_spare.ui->action_6->trigger();
    DrawDriver::loadScheme(m_spare, path);
    // Comes before the comparison, because a diagram broken by reading is a failure even when its
    // bytes would match or a reason would excuse a difference.
    if (const QStringList problems = DiagramCheck::problems(m_spare); !problems.isEmpty())
        return QStringLiteral("after reading %1 into a new sheet: %2")
            .arg(path, problems.join(QStringLiteral("; ")));
    const QString again = path + QStringLiteral(".again");
    DrawDriver::saveScheme(m_spare, again);
    const QByteArray resaved = fileBytes(again);
    // Removed at once, so that the session's folder keeps only the files it saved itself.
    QFile::remove(again);

    // Looks at the session's own window, which must not have changed since the file was saved.
    // Nothing between the save and this line acts on it.
    const QStringList reasons = CarryCheck(m_window).reasons();
    // Without a reason the format claims to carry the diagram, so any differing byte is a failure.
    if (reasons.isEmpty()) {
        if (resaved != saved)
            return QStringLiteral("%1 saved again differs, %2")
                .arg(QFileInfo(path).fileName(), firstDifference(saved, resaved));
        ++m_tally.exact;
        return QString();
    }
    // A reason says that the file may fail to come back, not that it must. The same bytes still
    // count as exact, and a difference is tallied instead of failing the session.
    resaved == saved ? ++m_tally.exact : ++m_tally.notCarried;
    if (resaved != saved) {
        for (const QString &reason : reasons)
            ++m_tally.reasons[reason];
    }
    return QString();
}

// The handler that was installed before; dropPlatformNoise() passes on to it what it does not
// drop.
QtMessageHandler testLogHandler = nullptr;

// The offscreen platform warns about every window it cannot raise or resize.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Drops a message only when both its type and its opening words match, so other warnings still
    // reach the test log.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    testLogHandler(type, context, message);
}

} // namespace

class TestRandomSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void sessions_data();
    void sessions();
    void saveLoadRoundTrip_data();
    void saveLoadRoundTrip();
    void newSheetForgetsAttributeText();
    void deletedEntityClosesAttributeDialog();

private:
    // Shared by the test functions and ended after each of them by cleanup(), also when a failed
    // check has left the function early.
    StandInSession standIn;
    QPointer<MainWindow> window;
};

void TestRandomSession::initTestCase()
{
    // The returned previous handler is kept, because without it the filter would have nowhere to
    // send the remaining messages.
    testLogHandler = qInstallMessageHandler(dropPlatformNoise);
    QVERIFY2(standIn.clientStackReady(), qPrintable(standIn.clientStackError()));
}

void TestRandomSession::cleanup()
{
    standIn.end();
}

// Makes one row for each seed and kind of sheet. The environment can replace the seeds, the number
// of steps or both.
void TestRandomSession::sessions_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("imported");
    const QByteArray stepsText = qgetenv("VELTRIN_STEPS");
    const int steps = stepsText.isEmpty() ? DefaultSteps : stepsText.toInt();
    const QByteArray seedText = qgetenv("VELTRIN_SEED");
    QList<quint32> drawn = FixedSeeds;
    QList<quint32> imported = FixedImportedSeeds;
    if (!seedText.isEmpty()) {
        // "random" is resolved here, once, so the drawn and the imported row share a seed and the
        // row names show its number for a rerun.
        const quint32 seed =
            seedText == "random" ? QRandomGenerator::system()->generate() : seedText.toUInt();
        drawn = imported = {seed};
    }
    for (quint32 seed : qAsConst(drawn))
        QTest::addRow("seed %u", seed) << seed << steps << false;
    for (quint32 seed : qAsConst(imported))
        QTest::addRow("seed %u on an imported sheet", seed) << seed << steps << true;
}

void TestRandomSession::sessions()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    QFETCH(bool, imported);
    // Printed first, so that a crash still names the session.
    qInfo("session: VELTRIN_SEED=%u VELTRIN_STEPS=%d%s", seed, steps,
          imported ? " on an imported sheet" : "");
    QTemporaryDir temporary;
    const QByteArray keep = qgetenv("VELTRIN_KEEP_FILES");
    // The temporary folder vanishes when the function returns; a folder named by the environment
    // stays with the saved files in it.
    const QString fileDir = keep.isEmpty() ? temporary.path() : QString::fromLocal8Bit(keep);
    QVERIFY(QDir().mkpath(fileDir));

    window = standIn.openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    StandIn *server = nullptr;
    // The import happens before the session begins, so its first step already finds the imported
    // diagram and an open connection.
    if (imported) {
        StandIn::Options options;
        options.seedFiles = QStringList{QFINDTESTDATA("fixtures/seeded_shop.sql")};
        server = &standIn.start(options);
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
        standIn.connect(*window, QStringLiteral("Магазин"));
        QVERIFY(window->ui->action_5->isEnabled());
        window->ui->action_5->trigger();
        QVERIFY(window->dbImported);
    }
    // Declared before the session, which keeps a reference to it and is therefore destroyed first.
    MainWindow spare;
    Session session(*window, spare, seed, fileDir);
    if (server)
        session.useServer(server->serverAddress());
    const QString failure = session.run(steps);
    // Printed before the result is checked, because a failing QVERIFY2 returns at once and the
    // tally would be lost.
    qInfo("%s", qPrintable(session.tally().summary()));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestRandomSession::saveLoadRoundTrip_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : RoundTripSeeds)
        QTest::addRow("seed %u", seed) << seed;
}

// After every step the diagram is saved, read into a new sheet and saved again:
// the two files are the same wherever the format can carry the diagram.
void TestRandomSession::saveLoadRoundTrip()
{
    QFETCH(quint32, seed);
    QTemporaryDir fileDir;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainWindow spare;
    Session session(window, spare, seed, fileDir.path());
    // Turns the periodic save into one after each step, so a difference is found at the step that
    // caused it.
    session.checkRoundTripEvery(1);
    const QString failure = session.run(RoundTripSteps);
    qInfo("%s", qPrintable(session.tally().summary()));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Guards against a run in which CarryCheck finds a reason for nearly every file and the
    // comparison proves nothing: at least 38 of the round trips must give the same bytes.
    QVERIFY(session.tally().exact > RoundTripSteps / 4);
}

// "Новый лист" deletes the attribute built last; the window must not keep
// pointing at its name text.
void TestRandomSession::newSheetForgetsAttributeText()
{
    MainWindow window;
    DrawDriver::loadScheme(window, QFINDTESTDATA("fixtures/customers.ermdb"));
    // Makes sure that loading has set the pointer; otherwise the null test after the new sheet
    // would pass without showing anything.
    QVERIFY(window.newAtrText);
    window.ui->action_6->trigger();
    QVERIFY(window.newAtrText.isNull());
    QCOMPARE(DiagramCheck::problems(window), QStringList());
}

// A right click on the add handle opens the attribute dialog and then the
// context menu; deleting the entity from that menu must not leave the dialog
// open for an attribute that is gone.
void TestRandomSession::deletedEntityClosesAttributeDialog()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ui->action->trigger();
    QGraphicsItem *entity = window.currentItem;
    QGraphicsView *view = window.ui->graphicsView;
    UiDriver::click(view, UiDriver::freePointOf(entity)); // the entity menu from now on
    // The handle must be visible before it is clicked, and it shows while the pointer is over its
    // entity.
    UiDriver::hover(view, UiDriver::freePointOf(entity));
    const QPointF handle =
        UiDriver::centreOf(childrenOfKind(entity, Kind::AddAttributeHandle).value(0));
    UiDriver::rightClick(view, handle);
    // Kept as a guarded pointer, since deleting the entity may delete the dialog along with its
    // attribute.
    const QPointer<atrparam> dialog = dynamic_cast<atribut *>(window.newAtr.data())->editor;
    QVERIFY(dialog && dialog->isVisible());
    QMenu *menu = UiDriver::newestTopLevel<QMenu>();
    QVERIFY(menu);
    // The last entry of the menu; the label test below makes sure that it is the deletion before
    // it is clicked.
    QAction *remove = menu->actions().value(menu->actions().size() - 1);
    QCOMPARE(remove->text(), QStringLiteral("Удалить"));
    QString question;
    // Prepared before the click, as the question holds the call until it is answered. The text it
    // records shows afterwards that it was really asked.
    UiDriver::answerNextQuestion(QMessageBox::Yes, &question);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(remove).center());
    QCOMPARE(question, QStringLiteral("Вы действительно хотите удалить?"));
    QVERIFY(itemsOfKind(window.scene, Kind::Entity).isEmpty());
    // Either end is accepted: the dialog is gone, or it still exists but no longer shows.
    QVERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(DiagramCheck::problems(window), QStringList());
}

QTEST_MAIN(TestRandomSession)
#include "tst_randomsession.moc"
