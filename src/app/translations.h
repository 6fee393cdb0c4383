#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QCoreApplication;

// The interface speaks Russian, the program's own language, and English for
// everybody else: English where the user's locale names another language
// (LANG=en_US.UTF-8, de_DE...), Russian where it names Russian, where it is
// "C", "C.UTF-8" or "POSIX" and where none is set. The locale is the first set
// of LC_ALL, LC_MESSAGES and LANG, as for any program's messages; on Windows,
// where none of them is set, the system's display language.
bool wantsEnglishInterface(const QByteArray &lcAll, const QByteArray &lcMessages,
                           const QByteArray &lang);
bool wantsEnglishInterface();

// Where the translation is looked for: beside the executable (the build tree),
// then under the prefix it is installed in, <prefix>/share/veltrin/translations.
QStringList translationFolders(const QString &executableDir);

// Installs the English translation (veltrin_en.qm from the first folder that
// has it) when the environment asks for English; returns whether it did.
// Qt's own texts (the buttons of message and file dialogs) are English
// without a translation.
bool installInterfaceTranslation(QCoreApplication &app, const QStringList &folders);
