#include "benchenv.h"

#include "diagramshape.h"
#include "standin.h"

#include "app/mainwindow.h"
#include "app/myscene.h"
#include "dialogs/login.h"
#include "schema/schemawriter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
constexpr int TablesPerSeedRequest = 100;
} // namespace

BenchEnv &BenchEnv::instance()
{
    static BenchEnv env;
    return env;
}

BenchEnv::BenchEnv() = default;

BenchEnv::~BenchEnv() = default;

void BenchEnv::release()
{
    m_diagram.reset();
    if (m_connector) {
        // "Отключиться от MS SQL Server" closes the connection and releases the form.
        m_connector->on_action_MS_SQL_Server_triggered();
        delete m_connector->loginForm.data();
    }
    m_connector.reset();
    m_server.reset();
    m_files.reset();
}

StandIn *BenchEnv::server(QString *error)
{
    if (!m_server && m_serverError.isEmpty()) {
        if (!StandIn::prepareClientStack(&m_serverError)) {
            m_serverError = QStringLiteral("client stack: ") + m_serverError;
        } else {
            m_server = std::make_unique<StandIn>();
            if (!m_server->isRunning()) {
                m_serverError = m_server->errorString();
                m_server.reset();
            }
        }
    }
    if (error)
        *error = m_serverError;
    return m_server.get();
}

QString BenchEnv::seededDatabase(int tables)
{
    const auto known = m_seeded.find(tables);
    if (known != m_seeded.end())
        return known->second;
    StandIn *standIn = server();
    if (!standIn)
        return QString();
    const QString name = QStringLiteral("bench") + QString::number(tables);
    QStringList errors =
        standIn->exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE ") + name);
    for (const QString &chunk : DiagramShape::databaseScript(tables, TablesPerSeedRequest))
        errors += standIn->exec(name, chunk);
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "seeding %s: %s\n", qPrintable(name), qPrintable(errors.first()));
        return QString();
    }
    m_seeded[tables] = name;
    return name;
}

QString BenchEnv::emptyDatabase()
{
    StandIn *standIn = server();
    if (!standIn)
        return QString();
    const QString name = QStringLiteral("deploy") + QString::number(++m_emptyDatabases);
    const QStringList errors =
        standIn->exec(QStringLiteral("master"), QStringLiteral("CREATE DATABASE ") + name);
    return errors.isEmpty() ? name : QString();
}

bool BenchEnv::connectTo(const QString &database)
{
    StandIn *standIn = server();
    if (!standIn || database.isEmpty())
        return false;
    if (!m_connector)
        m_connector = std::make_unique<MainWindow>();
    MainWindow &window = *m_connector;
    if (!window.loginForm) {
        window.on_action_MS_SQL_Server_2_triggered();
        login *form = window.loginForm;
        form->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(standIn->serverAddress());
        form->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(StandIn::defaultUser());
        form->findChild<QLineEdit *>(QStringLiteral("lineEdit_3"))
            ->setText(StandIn::defaultPassword());
    }
    login *form = window.loginForm;
    form->connectDB(database);
    form->statusBox->hide();
    return form->isConnected(form->db) && form->openedDatabase == database;
}

int BenchEnv::requests()
{
    StandIn *standIn = server();
    return standIn ? standIn->requestCount() : 0;
}

MainWindow &BenchEnv::diagram(int tables)
{
    if (!m_diagram || m_diagramTables != tables) {
        m_diagram.reset();
        m_diagram = std::make_unique<MainWindow>();
        DiagramShape::build(*m_diagram, tables);
        m_diagram->show();
        m_diagramTables = tables;
        m_hubAdded = false;
        QApplication::processEvents();
    }
    return *m_diagram;
}

bool BenchEnv::firstUseOfHub()
{
    const bool first = !m_hubAdded;
    m_hubAdded = true;
    return first;
}

QString BenchEnv::schemaFile(int tables)
{
    const auto known = m_schemaFiles.find(tables);
    if (known != m_schemaFiles.end())
        return known->second;
    if (!m_files)
        m_files = std::make_unique<QTemporaryDir>();
    const QString fileName =
        m_files->filePath(QStringLiteral("bench") + QString::number(tables) + ".ermdb");
    if (!writeSchemaFile(*diagram(tables).scene, fileName))
        return QString();
    m_schemaFiles[tables] = fileName;
    return fileName;
}

namespace {
void answerYes(int triesLeft)
{
    QTimer::singleShot(0, [triesLeft] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else if (triesLeft > 0)
            answerYes(triesLeft - 1);
    });
}
} // namespace

void answerYesWhenAsked()
{
    answerYes(100);
}
