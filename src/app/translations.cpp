/*
 * Picks the interface language from the locale and installs the matching translator.
 * installTranslations takes one of two paths: the editor's English file from the first folder
 * where it loads, or Qt's own Russian texts. Installing does not pass ownership, so each
 * translator is made a child of the application and lives as long as it does.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
const QString EnglishFile = QStringLiteral("veltrin_en");

// "ru_RU.UTF-8" -> "ru", "C.UTF-8" -> "C", "de_DE@euro" -> "de".
QByteArray languageOf(const QByteArray &locale)
{
    // Without a separator the loop runs to the end and the whole name is the language: "ru" stays
    // "ru".
    int end = 0;
    while (end < locale.size() && !QByteArray("_.@").contains(locale.at(end)))
        ++end;
    return locale.left(end);
}
} // namespace

bool wantsEnglishInterface(const QByteArray &lcAll, const QByteArray &lcMessages,
                           const QByteArray &lang)
{
    // An empty variable counts as unset and passes the choice on: "", "" and "de_DE.UTF-8" give
    // "de", hence English.
    QByteArray locale = lcAll;
    if (locale.isEmpty())
        locale = lcMessages;
    if (locale.isEmpty())
        locale = lang;
    const QByteArray language = languageOf(locale);
    return !language.isEmpty() && language != "C" && language != "POSIX" && language != "ru";
}

bool wantsEnglishInterface()
{
#ifdef Q_OS_WIN
    // Windows sets no locale variables: its display language decides there.
    if (qgetenv("LC_ALL").isEmpty() && qgetenv("LC_MESSAGES").isEmpty() &&
        qgetenv("LANG").isEmpty())
        return QLocale::system().language() != QLocale::Russian;
#endif
    return wantsEnglishInterface(qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG"));
}

QStringList translationFolders(const QString &executableDir)
{
    const QDir executable(executableDir);
    // For /usr/bin this gives /usr/bin itself, then /usr/share/veltrin/translations; cleanPath
    // folds the ".." away as text.
    return {executable.absolutePath(), QDir::cleanPath(executable.absoluteFilePath(
                                           QStringLiteral("../share/veltrin/translations")))};
}

bool installInterfaceTranslation(QCoreApplication &app, const QStringList &folders)
{
    if (!wantsEnglishInterface())
        return false;
    auto *translator = new QTranslator(&app);
    for (const QString &folder : folders) {
        if (translator->load(EnglishFile, folder)) {
            app.installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

bool installQtTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool installTranslations(QCoreApplication &app, const QStringList &folders)
{
    if (wantsEnglishInterface())
        return installInterfaceTranslation(app, folders);
    // The result is dropped because the return value speaks of the English translation alone;
    // without Qt's Russian file the start goes on.
    installQtTranslations(app);
    return false;
}
