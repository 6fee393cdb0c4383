#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class MainWindow;

// A copy of a sheet with unsaved changes, so that a crash loses at most the
// last minute of work. Each editor keeps its own copy in the user's
// application data folder (QStandardPaths::AppDataLocation, "recovery/"),
// beside a lock file that tells a running editor's copy from one left behind:
// written atomically every minute and after every long step while the sheet
// has unsaved changes, removed once it has none (saved, undone back to the
// saved state) and when the editor ends cleanly.
//
// The copy is text: a header line, then one line per part, its name and its
// content in Base64: the schema file, the layout file, the counters and flags
// the files do not carry, the queued statements, the open file and the time.
class RecoveryCopy : public QObject
{
    Q_OBJECT
public:
    explicit RecoveryCopy(MainWindow *window);
    ~RecoveryCopy() override;

    static QString folder();
    QString fileName() const { return m_fileName; }

    // Writes the copy when the sheet has unsaved changes, removes it otherwise.
    void update();
    void remove();

    static constexpr int IntervalMilliseconds = 60000;

private:
    MainWindow *m_window;
    QString m_fileName;
    std::unique_ptr<QLockFile> m_lock;
    QTimer m_timer;
};

// What a recovery copy holds, as read back.
struct RecoveredSheet
{
    QByteArray schema;
    QByteArray layout;
    QString schemeFile;
    QString pendingSql;
    int freeSuzhNumber = -1;
    bool dbImportPending = false;
    bool dbImported = false;
    QDateTime saved;
};

QByteArray recoveryBytes(const MainWindow &window);
// False when the bytes are no recovery copy of this editor or are damaged.
bool readRecoveryBytes(const QByteArray &bytes, RecoveredSheet *sheet);

// At start: for each copy an editor that did not end cleanly left behind, asks
// "Восстановить несохранённую схему от <дата и время>?". "Восстановить" puts
// the sheet on the window's (empty) sheet as unsaved changes, "Не
// восстанавливать" removes the copy. A damaged copy is reported and moved
// aside (".damaged"). At most one sheet is restored; later copies wait.
void offerRecovery(MainWindow &window);
