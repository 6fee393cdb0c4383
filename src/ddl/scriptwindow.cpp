#include "ddl/scriptwindow.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

ScriptWindow createScriptWindow()
{
    ScriptWindow parts;
    parts.window = new QWidget();
    parts.window->setAttribute(Qt::WA_DeleteOnClose);
    parts.window->setGeometry(100, 100, 800, 300);
    parts.editor = new QTextEdit(parts.window);
    parts.button =
        new QPushButton(QCoreApplication::translate("MainWindow", "Сформировать таблицы в БД"));
    parts.saveButton =
        new QPushButton(QCoreApplication::translate("MainWindow", "Сохранить скрипт..."));
    parts.saveButton->setObjectName(QStringLiteral("pushButton_SaveScript"));
    parts.layout = new QVBoxLayout();
    parts.layout->addWidget(parts.editor);
    parts.layout->addWidget(parts.button);
    parts.layout->addWidget(parts.saveButton);
    return parts;
}

namespace {
// Each line is written as typed and ended by a line break; one edit keeps a
// script of thousands of tables quick to fill and to lay out.
void writeLines(QTextEdit *editor, const QStringList &lines)
{
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    for (const QString &line : lines) {
        cursor.insertText(line);
        cursor.insertBlock();
    }
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
}
} // namespace

QStringList scriptComments(const QStringList &sentences)
{
    QStringList lines;
    lines.reserve(sentences.size());
    for (QString sentence : sentences) {
        // A line break would end the comment early.
        sentence.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), ' ');
        lines.append(QStringLiteral("-- ") + sentence);
    }
    return lines;
}

void writeStatements(QTextEdit *editor, const QStringList &statements)
{
    writeLines(editor, statements);
}

void writeMissingKeyListing(const ScriptWindow &window, const QStringList &entityNames)
{
    window.button->setEnabled(false);
    window.saveButton->setEnabled(false);
    window.editor->clear();
    writeLines(window.editor,
               QStringList{QCoreApplication::translate(
                   "MainWindow", "У данных сущностей отсутствует первичный ключ: ")} +
                   entityNames);
}

void appendQueuedStatements(QTextEdit *editor, QString &script, const QString &queued)
{
    if (queued.isEmpty())
        return;
    // As plain text, each on its own line: the window runs what it shows.
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(queued);
    editor->setTextCursor(cursor);
    script += queued;
}

void showScriptWindow(const ScriptWindow &window)
{
    // The script opens at its first statement. Left at the end, the cursor
    // had the editor lay out every line of the script as the window showed,
    // to scroll down to it: two seconds for a script of 30 000 tables.
    QTextCursor start = window.editor->textCursor();
    start.movePosition(QTextCursor::Start);
    window.editor->setTextCursor(start);
    window.window->setLayout(window.layout);
    window.window->show();
}
