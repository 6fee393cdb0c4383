#include "ddl/scriptexecution.h"

#include <QVector>

namespace {
const QString ForeignKeyMark = QStringLiteral("CONSTRAINT FK");
const QString ConstraintMark = QStringLiteral("CONSTRAINT");
const QString SuccessPhrase = QStringLiteral("Таблица успешно добавлена. ");
const QString FailurePhrase = QStringLiteral("Произошла ошибка, таблица не была добавлена. ");

bool hasForeignKey(const QString &statement)
{
    return statement.contains(ForeignKeyMark);
}

// Returns whether the round created anything.
bool constraintRound(const QStringList &statements, QVector<bool> &succeeded,
                     const std::function<bool(const QString &)> &execute)
{
    bool created = false;
    for (int i = 0; i < statements.size(); ++i) {
        if (succeeded[i] || !statements[i].contains(ConstraintMark))
            continue;
        if (execute(statements[i])) {
            succeeded[i] = true;
            created = true;
        }
    }
    return created;
}

QString phrases(const QStringList &statements, const QVector<bool> &succeeded, bool foreignKeys)
{
    QString text;
    for (int i = 0; i < statements.size(); ++i) {
        if (hasForeignKey(statements[i]) == foreignKeys)
            text += succeeded[i] ? SuccessPhrase : FailurePhrase;
    }
    return text;
}
} // namespace

QStringList scriptStatements(const QString &script)
{
    QStringList parts = script.split(QLatin1Char(';'));
    parts.removeLast();
    return parts;
}

QString executeScript(const QStringList &statements,
                      const std::function<bool(const QString &)> &execute)
{
    QVector<bool> succeeded(statements.size(), false);
    for (int i = 0; i < statements.size(); ++i) {
        if (!hasForeignKey(statements[i]))
            succeeded[i] = execute(statements[i]);
    }
    while (constraintRound(statements, succeeded, execute)) {
    }
    return phrases(statements, succeeded, false) + phrases(statements, succeeded, true);
}
