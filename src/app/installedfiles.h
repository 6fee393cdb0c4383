#pragma once

#include <QString>
#include <QStringList>

// Where the editor finds the files it ships with: in the working directory
// (the start from the source tree), beside the executable (the build tree) and
// under the prefix it is installed in ("<prefix>/bin/veltrin" reads
// "<prefix>/share/veltrin/..."), in that order.

// The folders that may hold a shipped file, in the order they are tried.
QStringList shippedFileFolders(const QString &executableDir);

// The first of them that holds the icon file, or empty.
QString iconFilePath(const QString &fileName, const QString &executableDir);
