#pragma once

#include <QString>
#include <QStringList>

class MainWindow;

// What the command line asks of the editor: "veltrin [FILE.ermdb]" opens the
// file (the file manager starts it so for a double-clicked diagram);
// "--save-as OUT" then writes it to OUT and ends, without showing a window:
// for scripts that check or convert diagram files.
struct StartRequest
{
    QString schemaFile;
    QString saveAs;
    QString error; // set where the arguments cannot be followed
};

StartRequest parseStartArguments(const QStringList &arguments);

// Carries the request out on the window. Returns the exit code where the editor
// ends at once (an error, or --save-as done), -1 where it runs on.
int carryOut(MainWindow &window, const StartRequest &request);
