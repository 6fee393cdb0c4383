#pragma once

#include <QString>
#include <QStringList>

class QPushButton;
class QTextEdit;
class QVBoxLayout;
class QWidget;

// The window in which a generated script is reviewed: an editable text above
// the button that runs the script. A new one is built for every generation and
// shown once it is filled; it releases itself when closed.
struct ScriptWindow
{
    QWidget *window = nullptr;
    QTextEdit *editor = nullptr;
    QPushButton *button = nullptr;
    // "Сохранить скрипт...": the shown text into a .sql file.
    QPushButton *saveButton = nullptr;
    QVBoxLayout *layout = nullptr;
};

// Builds the window without showing it; the layout is set by showScriptWindow.
ScriptWindow createScriptWindow();

// Remarks for the reader of a script, one comment line each: the server
// passes over them wherever they stand.
QStringList scriptComments(const QStringList &sentences);

// One statement per line.
void writeStatements(QTextEdit *editor, const QStringList &statements);

// Replaces the script by the entities that lack a primary key, one name a
// line, and disables the buttons: such a script can be neither run nor saved.
void writeMissingKeyListing(const ScriptWindow &window, const QStringList &entityNames);

// Deletion statements queued since the sheet was read from a database follow
// the generated ones, in the editor and in the script alike.
void appendQueuedStatements(QTextEdit *editor, QString &script, const QString &queued);

void showScriptWindow(const ScriptWindow &window);
