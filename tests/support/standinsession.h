#pragma once

#include "standin.h"

#include <QPointer>
#include <QString>

#include <memory>

class MainWindow;
class login;

// A test's session with the SQL Server stand-in, as a user has one: the
// stand-in started, the editor's window shown and connected through its form,
// and everything released again before the next test.
class StandInSession
{
public:
    // Registers the client stack for the process, before any connection opens.
    StandInSession();
    ~StandInSession();
    StandInSession(const StandInSession &) = delete;
    StandInSession &operator=(const StandInSession &) = delete;

    // Whether the client stack is registered, and why not.
    bool clientStackReady() const { return m_clientStackError.isEmpty(); }
    QString clientStackError() const { return m_clientStackError; }

    // Starts a stand-in that lives until end(); one started earlier stops first.
    StandIn &start(const StandIn::Options &options = StandIn::Options());
    StandIn &server() const { return *m_server; }

    // A new shown main window, released by closeWindow() or end().
    MainWindow *openWindow();
    // Connects through the form with the stand-in's default login, then
    // chooses `database` unless it is tempdb, where every connection starts.
    login *connect(MainWindow &window, const QString &database = QStringLiteral("tempdb"));
    // A new shown window, connected.
    MainWindow *openConnectedWindow(const QString &database = QStringLiteral("tempdb"));

    // The window with its connection form and default connection, and every
    // window opened from it; the stand-in goes on.
    void closeWindow();
    // closeWindow(), and the stand-in stops.
    void end();

private:
    QString m_clientStackError;
    std::unique_ptr<StandIn> m_server;
    QPointer<MainWindow> m_window;
};
