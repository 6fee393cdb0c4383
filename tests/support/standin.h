#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

// The SQL Server stand-in of the tests: tests/standin/standin.py, started on a free
// loopback port and stopped with this object. The program reaches it through the real
// client stack (QODBC -> unixODBC -> FreeTDS) as it would reach a real server; the test
// inspects the server's catalog and injects faults through a side channel.
class StandIn
{
public:
    struct Options
    {
        // Logins; the first one is the default of the helpers below.
        QStringList users{defaultUser()};
        QStringList passwords{defaultPassword()};
        // Announced collation: decides the code page of VARCHAR parameters.
        QString collation = QStringLiteral("Cyrillic_General_CI_AS");
        QStringList seedFiles;     // T-SQL run at start; may CREATE DATABASE and USE
        QString logFile;           // every SQL text received, one JSON line each
        int closeAfter = -1;       // drop the connection after N client messages (once)
        int stallAfter = -1;       // answer nothing after N client messages
        double stallSeconds = -1;  // then close a stalled connection after S seconds
        bool refuseLogins = false; // close every connection at once
    };

    struct ColumnInfo
    {
        QString name;
        QString type;      // as declared: an alias type keeps its own name
        QString baseType;  // the system type under it
        int maxLength = 0; // bytes as sys.columns gives them: nvarchar(10) is 20, (max) is -1
        bool nullable = true;
        int precision = 0; // as sys.columns gives them: decimal(8,2) is 8 and 2
        int scale = 0;
        bool identity = false;
        bool computed = false;
    };

    struct ConstraintInfo
    {
        QString name;
        QString type; // "PRIMARY KEY", "FOREIGN KEY", "UNIQUE", "CHECK"
        QString table;
        QStringList columns;
        QString referencedTable;
        QStringList referencedColumns;
    };

    StandIn();
    explicit StandIn(const Options &options);
    ~StandIn();
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    static QString defaultUser() { return QStringLiteral("sa"); }
    static QString defaultPassword() { return QStringLiteral("Veltrin-Test-1"); }

    // Registers FreeTDS as the ODBC driver "SQL Server" for this process and its
    // children only: writes odbcinst.ini and freetds.conf into the build tree and points
    // unixODBC and FreeTDS at them. Call before the first QSqlDatabase is opened; later
    // calls do nothing. freetds.conf serves FreeTDS's tools (tsql); the DSN-less
    // "SERVER=host,port" connections of QODBC do not read it.
    static bool prepareClientStack(QString *error = nullptr);
    static QString driverLibrary(); // FreeTDS's libtdsodbc.so, or empty

    // Ends the stand-in's process, as the destructor does; a server gone away.
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    quint16 controlPort() const { return m_controlPort; }
    // The address as a user types it into the connection form: "127.0.0.1,PORT".
    QString serverAddress() const;
    // "DRIVER={SQL Server};SERVER=127.0.0.1,PORT;DATABASE=db;" as the program builds it.
    QString connectionString(const QString &database) const;
    // Adds and opens a QODBC connection to the stand-in; returns the error text or "".
    QString openConnection(const QString &connectionName, const QString &database,
                           const QString &user = defaultUser(),
                           const QString &password = defaultPassword()) const;

    // Catalog as the server holds it, in creation order. A table of schema dbo is named
    // by its bare name, any other as "schema.table".
    QStringList databases() const;
    QStringList tables(const QString &database) const;
    QVector<ColumnInfo> columns(const QString &database, const QString &table) const;
    QVector<ConstraintInfo> constraints(const QString &database,
                                        const QString &table = QString()) const;
    // Runs T-SQL on the server directly; returns the server's error messages.
    QStringList exec(const QString &database, const QString &sql) const;
    // The SQL texts received from clients since the start (or from index `since`).
    QStringList statements(int since = 0) const;
    int statementCount() const;

    // Faults, counted in client messages from the moment they are set; -1 clears.
    bool setCloseAfter(int messages);
    // A stalled server answers nothing; FreeTDS then gives up on a login after its
    // time-out, but waits for ever on a statement (no query time-out is set), unless the
    // stalled connection is dropped after dropAfterSeconds.
    bool setStallAfter(int messages, double dropAfterSeconds = -1);
    bool setRefuseLogins(bool refuse);
    bool clearFaults();
    int requestCount() const; // client messages received so far

    // One request of the control channel; the answer carries "ok" and "error".
    QJsonObject control(const QJsonObject &request) const;

private:
    void start(const Options &options);

    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
    QString m_error;
};
