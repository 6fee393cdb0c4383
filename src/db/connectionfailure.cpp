#include "db/connectionfailure.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace {
// A driver's text reads as one of these when it holds any of their phrases. SQL
// Server words its own refusals the same on every driver; the phrases of "no
// server" are those of FreeTDS, of Windows' "SQL Server" driver and of the
// Microsoft ODBC drivers. A missing database comes first: the server adds its
// login refusal to it.
struct FailureKind
{
    QStringList phrases;
    const char *explanation;
};

const QVector<FailureKind> &failureKinds()
{
    static const QVector<FailureKind> kinds{
        {{QStringLiteral("Cannot open database")},
         QT_TRANSLATE_NOOP(
             "login", "на сервере нет этой базы данных, или у пользователя нет доступа к ней.")},
        {{QStringLiteral("Login failed for user")},
         QT_TRANSLATE_NOOP("login",
                           "сервер не принял имя пользователя или пароль. Проверьте их; на сервере "
                           "должен быть разрешён вход по имени и паролю (проверка подлинности SQL "
                           "Server).")},
        {{QStringLiteral("encrypt"), QStringLiteral("certificate"), QStringLiteral("SSL"),
          QStringLiteral("TLS")},
         QT_TRANSLATE_NOOP("login",
                           "сервер требует шифрования соединения (TLS), а драйвер не смог его "
                           "установить. Снимите на сервере обязательное шифрование (Force "
                           "Encryption) или подключитесь к серверу, который его не требует.")},
        // FreeTDS names no cause when the server hangs up in the middle of the
        // login; a server that demands encryption the driver cannot agree on does
        // just that, and so does a connection that breaks.
        {{QStringLiteral("Unexpected EOF from the server")},
         QT_TRANSLATE_NOOP("login",
                           "сервер прервал соединение при входе. Чаще всего так бывает, когда "
                           "сервер требует шифрования соединения (TLS), а драйвер не смог его "
                           "установить: снимите на сервере обязательное шифрование (Force "
                           "Encryption) или подключитесь к серверу, который его не требует.")},
        {{QStringLiteral("is unavailable or does not exist"),
          QStringLiteral("does not exist or access denied"),
          QStringLiteral("Server name not found"), QStringLiteral("Connection refused"),
          QStringLiteral("connection failed"), QStringLiteral("Timeout expired"),
          QStringLiteral("server was not found"), QStringLiteral("TCP Provider")},
         QT_TRANSLATE_NOOP("login",
                           "по этому адресу сервер не найден или не принимает соединения. "
                           "Проверьте адрес и порт (\"host\" или \"host,port\"); SQL Server должен "
                           "быть запущен и принимать соединения TCP/IP, а брандмауэр - пропускать "
                           "их.")},
    };
    return kinds;
}

bool holdsAny(const QString &text, const QStringList &phrases)
{
    for (const QString &phrase : phrases) {
        // "SSL" and "TLS" stand as words; the other phrases may be parts of one.
        const bool word = phrase == QLatin1String("SSL") || phrase == QLatin1String("TLS");
        if (word ? text.contains(
                       QRegularExpression(QStringLiteral("\\b") + phrase + QStringLiteral("\\b")))
                 : text.contains(phrase, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

QString connectionFailureExplanation(const QString &driverText)
{
    for (const FailureKind &kind : failureKinds()) {
        if (holdsAny(driverText, kind.phrases))
            return QCoreApplication::translate("login", kind.explanation);
    }
    return QString();
}

QString connectionFailureMessage(const QString &driverText)
{
    const QString prefix = QCoreApplication::translate("login", "Подключение не удалось: ");
    const QString explanation = connectionFailureExplanation(driverText);
    if (explanation.isEmpty())
        return prefix + driverText;
    return prefix + explanation + QStringLiteral("\n\n") + driverText;
}
