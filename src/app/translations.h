#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QCoreApplication;

// Every translation the editor loads at start is installed here.
//
// The interface speaks Russian, the program's own language, and English for
// everybody else: English where the user's locale names another language
// (LANG=en_US.UTF-8, de_DE...), Russian where it names Russian, where it is
// "C", "C.UTF-8" or "POSIX" and where none is set. The locale is the first set
// of LC_ALL, LC_MESSAGES and LANG, as for any program's messages; on Windows,
// where none of them is set, the system's display language.
bool wantsEnglishInterface(const QByteArray &lcAll, const QByteArray &lcMessages,
                           const QByteArray &lang);
bool wantsEnglishInterface();

// Where the editor's translation is looked for: beside the executable (the
// build tree), then under the prefix it is installed in,
// <prefix>/share/veltrin/translations.
QStringList translationFolders(const QString &executableDir);

// The interface in the language the environment asks for: English through
// veltrin_en.qm from the first folder that has it, with Qt's own texts in
// their native English; Russian through installQtTranslations. Returns whether
// the English translation was installed.
bool installTranslations(QCoreApplication &app, const QStringList &folders);

// The English translation alone, when the environment asks for English.
bool installInterfaceTranslation(QCoreApplication &app, const QStringList &folders);

// Qt's own dialogs and buttons (file dialogs, print preview, the "Да"/"Нет"
// of a question, a text field's menu) speak Russian, as the editor does: Qt's
// Russian translations are installed into the application. False when they
// are not found; Qt's English then remains.
bool installQtTranslations(QCoreApplication &app);
