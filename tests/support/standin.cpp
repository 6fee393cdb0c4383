#include "standin.h"

#include "db/odbcclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTcpSocket>
#include <QTextStream>

namespace {

const char kDriverName[] = "SQL Server";

QString pythonProgram()
{
    const QByteArray custom = qgetenv("VELTRIN_PYTHON");
    if (!custom.isEmpty())
        return QString::fromLocal8Bit(custom);
    // The system interpreter starts faster than wrappers that may come first in PATH.
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable() ? system : QStringLiteral("python3");
}

// Written whole under another name, then renamed: the test programs that CTest runs side
// by side write these files while others read them, and a reader must never find one
// half written (unixODBC then finds no driver).
bool writeFile(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Values of the ODBC connection string: braced when they hold ';' or braces.
QString odbcValue(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}')))
        return value;
    QString escaped = value;
    escaped.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

} // namespace

StandIn::StandIn()
{
    start(Options());
}

StandIn::StandIn(const Options &options)
{
    start(options);
}

StandIn::~StandIn()
{
    stop();
}

void StandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString StandIn::driverLibrary()
{
    const QStringList candidates{
        QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"),
        QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so"),
        QStringLiteral("/usr/lib/i386-linux-gnu/odbc/libtdsodbc.so"),
        QStringLiteral("/usr/lib/odbc/libtdsodbc.so"),
        QStringLiteral("/usr/lib64/libtdsodbc.so"),
        QStringLiteral("/usr/local/lib/libtdsodbc.so"),
    };
    for (const QString &path : candidates) {
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

bool StandIn::prepareClientStack(QString *error)
{
    static bool prepared = false;
    if (prepared)
        return true;
    const QString driver = driverLibrary();
    if (driver.isEmpty()) {
        if (error)
            *error = QStringLiteral("FreeTDS's ODBC driver libtdsodbc.so is not installed "
                                    "(Debian package tdsodbc)");
        return false;
    }
    const QString dir = QStringLiteral(VELTRIN_TEST_BINARY_DIR "/odbc");
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    const QString odbcinst = QStringLiteral("[%1]\nDescription = FreeTDS\nDriver = %2\n"
                                            "UsageCount = 1\n")
                                 .arg(QLatin1String(kDriverName), driver);
    const QString freetds = QStringLiteral("[global]\n"
                                           "\ttds version = 7.4\n"
                                           "\tclient charset = UTF-8\n"
                                           "\tport = 1433\n");
    if (!writeFile(dir + QStringLiteral("/odbcinst.ini"), odbcinst, error) ||
        !writeFile(dir + QStringLiteral("/odbc.ini"), QString(), error) ||
        !writeFile(dir + QStringLiteral("/freetds.conf"), freetds, error))
        return false;
    // The tests' own connections need what the program's need.
    prepareOdbcClient();
    qputenv("ODBCSYSINI", QFile::encodeName(dir));
    qputenv("ODBCINSTINI", "odbcinst.ini");
    qputenv("ODBCINI", QFile::encodeName(dir + QStringLiteral("/odbc.ini")));
    qputenv("FREETDSCONF", QFile::encodeName(dir + QStringLiteral("/freetds.conf")));
    prepared = true;
    return true;
}

void StandIn::start(const Options &options)
{
    QStringList args{QStringLiteral(VELTRIN_STANDIN_SCRIPT), QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--collation"), options.collation};
    for (int i = 0; i < options.users.size(); ++i) {
        args << QStringLiteral("--user") << options.users.at(i) << QStringLiteral("--password")
             << options.passwords.value(i);
    }
    for (const QString &seed : options.seedFiles)
        args << QStringLiteral("--seed") << seed;
    if (!options.logFile.isEmpty())
        args << QStringLiteral("--log") << options.logFile;
    if (options.closeAfter >= 0)
        args << QStringLiteral("--close-after") << QString::number(options.closeAfter);
    if (options.stallAfter >= 0)
        args << QStringLiteral("--stall-after") << QString::number(options.stallAfter);
    if (options.stallSeconds >= 0)
        args << QStringLiteral("--stall-seconds") << QString::number(options.stallSeconds);
    if (options.refuseLogins)
        args << QStringLiteral("--refuse-logins");
    args << QStringLiteral("--exit-with-parent");

    // Seed errors go to the test's own stderr, where a failing test shows them.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(pythonProgram(), args);
    if (!m_process.waitForStarted(10000)) {
        m_error =
            QStringLiteral("cannot start %1: %2").arg(pythonProgram(), m_process.errorString());
        return;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray pending;
    while ((m_port == 0 || m_controlPort == 0) && timer.elapsed() < 30000) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(1000)) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (m_process.canReadLine()) {
            const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            if (words.size() == 2 && words.at(0) == "PORT")
                m_port = quint16(words.at(1).toUInt());
            else if (words.size() == 2 && words.at(0) == "CONTROL")
                m_controlPort = quint16(words.at(1).toUInt());
        }
    }
    if (m_port == 0 || m_controlPort == 0)
        m_error = QStringLiteral("the stand-in did not report its ports (exit code %1)")
                      .arg(m_process.exitCode());
}

bool StandIn::isRunning() const
{
    return m_process.state() == QProcess::Running && m_port != 0 && m_controlPort != 0;
}

QString StandIn::serverAddress() const
{
    return QStringLiteral("127.0.0.1,%1").arg(m_port);
}

QString StandIn::connectionString(const QString &database) const
{
    return QStringLiteral("DRIVER={SQL Server};SERVER=%1;DATABASE=%2;")
        .arg(odbcValue(serverAddress()), odbcValue(database));
}

QString StandIn::openConnection(const QString &connectionName, const QString &database,
                                const QString &user, const QString &password) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
    db.setDatabaseName(connectionString(database));
    db.setUserName(user);
    db.setPassword(password);
    if (db.open())
        return QString();
    const QString text = db.lastError().text();
    return text.isEmpty() ? QStringLiteral("connection failed") : text;
}

QJsonObject StandIn::control(const QJsonObject &request) const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_controlPort);
    if (!socket.waitForConnected(10000))
        return {{"ok", false}, {"error", socket.errorString()}};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(10000))
        return {{"ok", false}, {"error", socket.errorString()}};
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        if (!socket.waitForReadyRead(30000))
            return {{"ok", false}, {"error", QStringLiteral("no answer from the control port")}};
        answer += socket.readAll();
    }
    return QJsonDocument::fromJson(answer).object();
}

QStringList StandIn::databases() const
{
    QStringList names;
    for (const QJsonValue &v : control({{"cmd", "databases"}}).value("databases").toArray())
        names << v.toString();
    return names;
}

QStringList StandIn::tables(const QString &database) const
{
    QStringList names;
    const QJsonObject answer = control({{"cmd", "tables"}, {"db", database}});
    for (const QJsonValue &v : answer.value("tables").toArray())
        names << v.toString();
    return names;
}

QVector<StandIn::ColumnInfo> StandIn::columns(const QString &database, const QString &table) const
{
    QVector<ColumnInfo> result;
    const QJsonObject answer = control({{"cmd", "columns"}, {"db", database}, {"table", table}});
    for (const QJsonValue &v : answer.value("columns").toArray()) {
        const QJsonObject o = v.toObject();
        ColumnInfo c;
        c.name = o.value("name").toString();
        c.type = o.value("type").toString();
        c.baseType = o.value("base_type").toString();
        c.maxLength = o.value("max_length").toInt();
        c.nullable = o.value("nullable").toBool();
        c.precision = o.value("precision").toInt();
        c.scale = o.value("scale").toInt();
        c.identity = o.value("identity").toBool();
        c.computed = o.value("computed").toBool();
        result << c;
    }
    return result;
}

QVector<StandIn::ConstraintInfo> StandIn::constraints(const QString &database,
                                                      const QString &table) const
{
    QJsonObject request{{"cmd", "constraints"}, {"db", database}};
    if (!table.isEmpty())
        request.insert("table", table);
    const auto names = [](const QJsonValue &v) {
        QStringList list;
        for (const QJsonValue &n : v.toArray())
            list << n.toString();
        return list;
    };
    QVector<ConstraintInfo> result;
    for (const QJsonValue &v : control(request).value("constraints").toArray()) {
        const QJsonObject o = v.toObject();
        ConstraintInfo c;
        c.name = o.value("name").toString();
        c.type = o.value("type").toString();
        c.table = o.value("table").toString();
        c.columns = names(o.value("columns"));
        c.referencedTable = o.value("referenced_table").toString();
        c.referencedColumns = names(o.value("referenced_columns"));
        result << c;
    }
    return result;
}

QStringList StandIn::exec(const QString &database, const QString &sql) const
{
    const QJsonObject answer = control({{"cmd", "exec"}, {"db", database}, {"sql", sql}});
    if (!answer.value("ok").toBool())
        return {answer.value("error").toString()};
    QStringList errors;
    for (const QJsonValue &v : answer.value("errors").toArray())
        errors << v.toObject().value("message").toString();
    return errors;
}

QStringList StandIn::statements(int since) const
{
    QStringList texts;
    const QJsonObject answer = control({{"cmd", "statements"}, {"since", since}});
    for (const QJsonValue &v : answer.value("statements").toArray())
        texts << v.toObject().value("sql").toString();
    return texts;
}

int StandIn::statementCount() const
{
    return control({{"cmd", "stats"}}).value("statements").toInt(-1);
}

bool StandIn::setCloseAfter(int messages)
{
    return control({{"cmd", "fault"},
                    {"close_after", messages < 0 ? QJsonValue() : QJsonValue(messages)}})
        .value("ok")
        .toBool();
}

bool StandIn::setStallAfter(int messages, double dropAfterSeconds)
{
    return control({{"cmd", "fault"},
                    {"stall_after", messages < 0 ? QJsonValue() : QJsonValue(messages)},
                    {"stall_seconds",
                     dropAfterSeconds < 0 ? QJsonValue() : QJsonValue(dropAfterSeconds)}})
        .value("ok")
        .toBool();
}

bool StandIn::setRefuseLogins(bool refuse)
{
    return control({{"cmd", "fault"}, {"refuse_logins", refuse}}).value("ok").toBool();
}

bool StandIn::clearFaults()
{
    return control({{"cmd", "fault"},
                    {"close_after", QJsonValue()},
                    {"stall_after", QJsonValue()},
                    {"stall_seconds", QJsonValue()},
                    {"refuse_logins", false}})
        .value("ok")
        .toBool();
}

int StandIn::requestCount() const
{
    return control({{"cmd", "stats"}}).value("requests").toInt(-1);
}
