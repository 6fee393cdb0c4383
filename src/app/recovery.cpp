/*
 * Keeps a copy of a sheet's unsaved changes on disk and offers back the copies of editors that
 * have ended. A timer drives `update`, which either writes a full snapshot built by
 * `recoveryBytes` or deletes the copy once the undo stack is clean. A lock file beside each copy
 * tells other editors whether its owner still runs. `offerRecovery` takes the unlocked copies one
 * by one, parses them with `readRecoveryBytes` and, if the user agrees, rebuilds the sheet from
 * the result. The window's `recovery` must exist before that call.
 */
#include "app/recovery.h"

#include "app/mainwindow.h"
#include "app/myscene.h"
#include "model/scenewalk.h"
#include "schema/layoutfile.h"
#include "schema/schemareader.h"
#include "schema/schemawriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUndoStack>

namespace {
const QByteArray Header = QByteArrayLiteral("veltrin-recovery 1");
const QString CopySuffix = QStringLiteral(".recovery");

// Base64 holds neither spaces nor line breaks, so a part stays on one line and its first space
// ends the name. Empty content still leaves that space, which the reader requires.
QByteArray part(const char *name, const QByteArray &content)
{
    return QByteArray(name) + ' ' + content.toBase64() + '\n';
}

// The copy's own lock: held while its editor runs, free once it ended.
QString lockFileName(const QString &copyFileName)
{
    // Expects a name ending in `CopySuffix`: "4120-1.recovery" gives "4120-1.lock".
    return copyFileName.left(copyFileName.size() - CopySuffix.size()) + QStringLiteral(".lock");
}
} // namespace

QString RecoveryCopy::folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("recovery"));
}

RecoveryCopy::RecoveryCopy(MainWindow *window) : m_window(window)
{
    QDir().mkpath(folder());
    // Several windows of one process keep a copy each.
    static int windows = 0;
    const QString base = QDir(folder()).filePath(
        QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++windows));
    m_fileName = base + CopySuffix;
    m_lock = std::make_unique<QLockFile>(lockFileName(m_fileName));
    m_lock->tryLock(0);
    m_timer.setInterval(IntervalMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryCopy::update);
    m_timer.start();
}

RecoveryCopy::~RecoveryCopy()
{
    // An orderly close leaves no copy behind. The body runs before `m_lock` is destroyed, so the
    // copy is gone before its lock is freed.
    remove();
}

void RecoveryCopy::update()
{
    if (m_window->undoStack->isClean()) {
        remove();
        return;
    }
    // QSaveFile replaces the old copy only on commit, so a crash or failed write midway leaves the
    // previous one whole.
    QSaveFile file(m_fileName);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(recoveryBytes(*m_window));
        file.commit();
    }
}

void RecoveryCopy::remove()
{
    QFile::remove(m_fileName);
}

QByteArray recoveryBytes(const MainWindow &window)
{
    const QByteArray flags = QByteArray::number(window.freeSuzhNumber) + ' ' +
                             QByteArray::number(int(window.dbImportPending)) + ' ' +
                             QByteArray::number(int(window.dbImported));
    // The reader relies on this shape: the header, six parts, then "end" at index 7. A copy cut
    // short lacks that last line and is refused.
    return Header + '\n' +
           part("saved", QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8()) +
           part("file", window.schemeFile.toUtf8()) + part("flags", flags) +
           part("pending", window.pendingSqlEdit->toPlainText().toUtf8()) +
           part("schema", schemaBytes(*window.scene)) + part("layout", layoutBytes(*window.scene)) +
           "end\n";
}

bool readRecoveryBytes(const QByteArray &bytes, RecoveredSheet *sheet)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 8 || lines.at(0) != Header || lines.at(7) != "end")
        return false;
    QHash<QByteArray, QByteArray> parts;
    for (int i = 1; i < 7; ++i) {
        const QByteArray &line = lines.at(i);
        const int space = line.indexOf(' ');
        if (space < 0)
            return false;
        const auto decoded = QByteArray::fromBase64Encoding(
            line.mid(space + 1), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        parts.insert(line.left(space), *decoded);
    }
    // A missing "flags" part fails the count below; a valid one looks like "-1 1 0".
    const QList<QByteArray> flags = parts.value("flags").split(' ');
    bool numberRead = false;
    if (flags.size() != 3)
        return false;
    sheet->freeSuzhNumber = flags.at(0).toInt(&numberRead);
    sheet->dbImportPending = flags.at(1) == "1";
    sheet->dbImported = flags.at(2) == "1";
    sheet->saved = QDateTime::fromString(QString::fromUtf8(parts.value("saved")), Qt::ISODate);
    sheet->schemeFile = QString::fromUtf8(parts.value("file"));
    sheet->pendingSql = QString::fromUtf8(parts.value("pending"));
    sheet->schema = parts.value("schema");
    sheet->layout = parts.value("layout");
    // `sheet` is already filled when this returns false, so callers must drop it then. A missing
    // "file" or "pending" part only reads as empty text.
    return numberRead && sheet->saved.isValid() && parts.contains("schema") &&
           parts.contains("layout");
}

namespace {
// Copies left by editors that are no longer running.
QStringList copiesLeftBehind(const QString &ownCopy)
{
    QStringList found;
    const QDir dir(RecoveryCopy::folder());
    for (const QString &name : dir.entryList({QStringLiteral("*") + CopySuffix}, QDir::Files)) {
        const QString path = dir.filePath(name);
        if (path == ownCopy)
            continue;
        QLockFile lock(lockFileName(path));
        // Only an owner that is gone frees the lock; its age says nothing.
        lock.setStaleLockTime(0);
        // The lock is taken only to learn that nobody holds it, and given back at once.
        if (lock.tryLock(0)) {
            lock.unlock();
            found.append(path);
        }
    }
    return found;
}

bool askToRestore(MainWindow &window, const QDateTime &saved)
{
    QMessageBox box(
        QMessageBox::Question, QCoreApplication::translate("RecoveryCopy", "ВЕЛТРИН"),
        QCoreApplication::translate("RecoveryCopy", "Восстановить несохранённую схему от %1?")
            .arg(
                QLocale(QLocale::Russian).toString(saved, QStringLiteral("d MMMM yyyy, HH:mm:ss"))),
        QMessageBox::Yes | QMessageBox::No, &window);
    box.button(QMessageBox::Yes)
        ->setText(QCoreApplication::translate("RecoveryCopy", "Восстановить"));
    box.button(QMessageBox::No)
        ->setText(QCoreApplication::translate("RecoveryCopy", "Не восстанавливать"));
    // Anything but Yes counts as a refusal, after which `offerRecovery` deletes the copy.
    return box.exec() == QMessageBox::Yes;
}

// The restored sheet has changes no file holds: it starts a history of its own,
// away from the saved state.
void restore(MainWindow &window, const RecoveredSheet &sheet)
{
    window.clearSheet();
    window.history->setPaused(true);
    readSchema(window, sheet.schema);
    // The layout needs the items `readSchema` has just built, so they are collected only now.
    applyLayout(sheet.layout, diagramItems(window.scene));
    window.history->setPaused(false);
    // Set after the schema is read, so the copy's values replace whatever the rebuilding left in
    // them.
    window.freeSuzhNumber = sheet.freeSuzhNumber;
    window.dbImportPending = sheet.dbImportPending;
    window.dbImported = sheet.dbImported;
    window.pendingSqlEdit->setPlainText(sheet.pendingSql);
    window.schemeFile = sheet.schemeFile;
    // Without this the stack could count as clean, and `update` would delete the copy instead of
    // writing one.
    window.undoStack->resetClean();
    window.updateTitle();
}
} // namespace

void offerRecovery(MainWindow &window)
{
    for (const QString &path : copiesLeftBehind(window.recovery->fileName())) {
        QFile file(path);
        RecoveredSheet sheet;
        const bool opened = file.open(QIODevice::ReadOnly);
        const bool read = opened && readRecoveryBytes(file.readAll(), &sheet);
        file.close();
        if (!read) {
            // The added ending no longer matches the search for copies, so the file is not offered
            // again. QFile::rename does not overwrite, hence the removal of an older one first.
            const QString aside = path + QStringLiteral(".damaged");
            QFile::remove(aside);
            QFile::rename(path, aside);
            QFile::remove(lockFileName(path));
            window.msgBox->setText(
                QCoreApplication::translate("RecoveryCopy",
                                            "Копия несохранённой схемы повреждена и не может "
                                            "быть восстановлена; она отложена в файл %1")
                    .arg(QDir::toNativeSeparators(aside)));
            window.msgBox->show();
            continue;
        }
        const bool restoring = askToRestore(window, sheet.saved);
        QFile::remove(path);
        QFile::remove(lockFileName(path));
        if (restoring) {
            restore(window, sheet);
            // The old copy is already deleted, so the restored sheet gets its own without waiting
            // for the timer. Further copies stay on disk for a later call.
            window.recovery->update();
            return;
        }
    }
}
