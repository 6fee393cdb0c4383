/*
 * Looks for a file supplied with the program by probing a few folders in turn and stopping at the
 * first hit.
 */
#include "app/installedfiles.h"

#include <QDir>
#include <QFileInfo>

QStringList shippedFileFolders(const QString &executableDir)
{
    const QDir executable(executableDir);
    // cleanPath() folds the "..": /opt/bin gives /opt/share/veltrin.
    return {QDir::currentPath(), executable.absolutePath(),
            QDir::cleanPath(executable.absoluteFilePath(QStringLiteral("../share/veltrin")))};
}

QString iconFilePath(const QString &fileName, const QString &executableDir)
{
    for (const QString &folder : shippedFileFolders(executableDir)) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}
