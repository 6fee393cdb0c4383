#pragma once

#include <QString>

class MainWindow;
class login;

// Drives the database side of the editor as a user does: the connection form,
// the database chooser and its button.
namespace DbDriver {

// "Соединиться с MS SQL Server", then types the three fields of the form and
// presses "Соединиться". Returns the form.
login *connectThroughForm(MainWindow &window, const QString &server, const QString &user,
                          const QString &password);

// Chooses `database` in the tool bar's chooser and presses "Выбрать базу данных".
void chooseDatabase(MainWindow &window, const QString &database);

} // namespace DbDriver
