#include "dialogs/longwork.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QProgressDialog>

namespace {
int &showAfter()
{
    static int ms = 500;
    return ms;
}
} // namespace

int LongWork::showAfterMs()
{
    return showAfter();
}

void LongWork::setShowAfterMs(int ms)
{
    showAfter() = ms;
}

LongWork::LongWork(QWidget *parent, const QString &label, int total)
    : m_parent(parent), m_label(label), m_total(total)
{
    m_started.start();
}

LongWork::~LongWork()
{
    delete m_dialog.data();
    if (m_heldSheet)
        m_heldSheet->setUpdatesEnabled(true);
}

void LongWork::setTotal(int total)
{
    m_total = total;
    if (m_dialog)
        m_dialog->setMaximum(total);
}

bool LongWork::advance(int done)
{
    if (m_cancelled)
        return false;
    if (!m_dialog && m_started.elapsed() >= showAfterMs())
        showDialog();
    if (m_dialog && dueForRefresh(done)) {
        // A modal progress dialog lets the events through here: the only
        // moment the user can press "Отмена" while the work runs.
        m_dialog->setValue(qMin(done, m_total));
        m_lastRefresh.start();
        m_cancelled = m_dialog->wasCanceled();
    }
    return !m_cancelled;
}

// Each move of the bar lets the events through, and the scene answers them
// with a pass over the items changed since and a measure of the whole sheet.
// So the bar moves by whole hundredths of the work and at most five times in
// the time the dialog waits before it shows: ten times a second, quick enough
// for the eye and for "Отмена".
bool LongWork::dueForRefresh(int done) const
{
    if (done >= m_total)
        return true;
    return done - m_dialog->value() >= qMax(1, m_total / 100) &&
           (!m_lastRefresh.isValid() || m_lastRefresh.elapsed() >= showAfterMs() / 5);
}

void LongWork::showDialog()
{
    auto *dialog = new QProgressDialog(m_label, QCoreApplication::translate("LongWork", "Отмена"),
                                       0, m_total, m_parent);
    dialog->setWindowTitle(m_label);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    // Held first: a window shown flushes the window system's pending events,
    // and an exposed main window would draw the half-built sheet.
    holdSheet();
    dialog->show();
    m_dialog = dialog;
}

// While the dialog shows, the sheet in the window is drawn again only at the
// end: the work changes it at every step, and on a large sheet a redraw costs
// more than a step.
void LongWork::holdSheet()
{
    auto *view = m_parent ? m_parent->findChild<QGraphicsView *>() : nullptr;
    if (!view || !view->viewport()->updatesEnabled())
        return;
    m_heldSheet = view->viewport();
    m_heldSheet->setUpdatesEnabled(false);
}
