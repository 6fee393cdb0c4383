#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

// Long work on the sheet: an import, a script run, a load, an arrange. Once it
// has taken longer than about half a second, a modal progress dialog shows how
// much is done and offers to cancel; shorter work never shows one. The work
// reports after every unit and stops, leaving a whole diagram, when told.
class LongWork
{
public:
    // `label` says what is being done ("Выгрузка структуры из БД"), `total`
    // how many units (tables, statements, entities) there are.
    LongWork(QWidget *parent, const QString &label, int total = 0);
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    // For work that learns how many units it has only once it has begun.
    void setTotal(int total);
    // `done` units are finished; false once the user has cancelled.
    bool advance(int done);
    bool cancelled() const { return m_cancelled; }

    // How long work runs before its dialog shows (tests show it at once).
    static int showAfterMs();
    static void setShowAfterMs(int ms);

private:
    void showDialog();
    void holdSheet();
    bool dueForRefresh(int done) const;

    QWidget *m_parent;
    QString m_label;
    int m_total;
    QElapsedTimer m_started;
    QElapsedTimer m_lastRefresh;
    QPointer<QProgressDialog> m_dialog;
    QPointer<QWidget> m_heldSheet;
    bool m_cancelled = false;
};
