#include "dialogs/longwork.h"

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
    // The bar moves by whole hundredths of the work: each move lets the events
    // through, which on a large sheet costs a pass over the items changed since.
    if (m_dialog && (done - m_dialog->value() >= qMax(1, m_total / 100) || done >= m_total)) {
        // A modal progress dialog lets the events through here: the only
        // moment the user can press "Отмена" while the work runs.
        m_dialog->setValue(qMin(done, m_total));
        m_cancelled = m_dialog->wasCanceled();
    }
    return !m_cancelled;
}

void LongWork::showDialog()
{
    auto *dialog = new QProgressDialog(m_label, QStringLiteral("Отмена"), 0, m_total, m_parent);
    dialog->setWindowTitle(m_label);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->show();
    m_dialog = dialog;
    holdSheet();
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
