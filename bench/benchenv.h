#pragma once

#include <QString>

#include <map>
#include <memory>

class MainWindow;
class QTemporaryDir;
class StandIn;

// What the measures share within one run: the SQL Server stand-in with its
// databases, the default connection opened through the editor's connection
// form, and one diagram of each size kept between measures that leave it as
// it is.
class BenchEnv
{
public:
    static BenchEnv &instance();
    ~BenchEnv();

    // The stand-in, started on first use; null (with `error`) when it cannot start.
    StandIn *server(QString *error = nullptr);
    // A database of the benchmark shape with `tables` tables, seeded once.
    QString seededDatabase(int tables);
    // A new empty database.
    QString emptyDatabase();
    // Opens the default connection on `database` through the connection form.
    bool connectTo(const QString &database);
    // Client messages the stand-in has received so far.
    int requests();

    // The diagram of `tables` entities, built once through the creation slots
    // and shown (the view paints it). Diagrams of other sizes are released.
    MainWindow &diagram(int tables);
    // True once after every new diagram: whether the drag's hub is still to add.
    bool firstUseOfHub();
    // A schema file of that diagram, written once.
    QString schemaFile(int tables);

    // Releases everything (before QApplication goes).
    void release();

private:
    BenchEnv();

    std::unique_ptr<StandIn> m_server;
    QString m_serverError;
    std::unique_ptr<MainWindow> m_connector;
    std::unique_ptr<MainWindow> m_diagram;
    int m_diagramTables = 0;
    bool m_hubAdded = false;
    std::unique_ptr<QTemporaryDir> m_files;
    std::map<int, QString> m_schemaFiles;
    std::map<int, QString> m_seeded;
    int m_emptyDatabases = 0;
};

// Answers the deletion question "Yes" as soon as it opens.
void answerYesWhenAsked();
