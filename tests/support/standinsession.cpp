#include "standinsession.h"

#include "dbdriver.h"
#include "uidriver.h"

#include "app/mainwindow.h"
#include "dialogs/login.h"

#include <QSqlDatabase>

StandInSession::StandInSession()
{
    if (!StandIn::prepareClientStack(&m_clientStackError) && m_clientStackError.isEmpty())
        m_clientStackError = QStringLiteral("the client stack could not be registered");
}

StandInSession::~StandInSession()
{
    end();
}

StandIn &StandInSession::start(const StandIn::Options &options)
{
    // Without this reset the new server would be started while the old one still ran, since
    // assignment destroys the old object last.
    m_server.reset();
    m_server = std::make_unique<StandIn>(options);
    return *m_server;
}

MainWindow *StandInSession::openWindow()
{
    if (m_window)
        closeWindow();
    m_window = new MainWindow();
    m_window->show();
    return m_window;
}

login *StandInSession::connect(MainWindow &window, const QString &database)
{
    login *form = DbDriver::connectThroughForm(window, m_server->serverAddress(),
                                               StandIn::defaultUser(), StandIn::defaultPassword());
    if (database != QLatin1String("tempdb"))
        DbDriver::chooseDatabase(window, database);
    return form;
}

MainWindow *StandInSession::openConnectedWindow(const QString &database)
{
    MainWindow *window = openWindow();
    connect(*window, database);
    return window;
}

void StandInSession::closeWindow()
{
    // The QPointer is null once the window is deleted, so end() followed by the destructor deletes
    // nothing twice.
    if (m_window)
        delete m_window->loginForm;
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    delete m_window;
    // Script windows and message boxes the test opened release themselves on close.
    UiDriver::closeAllWindows();
}

void StandInSession::end()
{
    closeWindow();
    m_server.reset();
}
