/*
 * Sets up one simulated workstation in a temporary folder with data and server folders. The
 * constructor sets the computer name and a short busy timeout in the environment before the
 * program state and paths are initialised. The data module opens on the first dm() call. Reads in
 * rows() and DatabaseLock go through Peek, a separate short-lived SQLite connection, so they see
 * the file apart from the data module's own connection. DatabaseLock holds an exclusive
 * transaction from a shell and uses Peek to tell when that lock is in force.
 */
#include "fixture_workstation.h"

#include "DayNumber.h"
#include "DispatcherMessages.h"
#include "JournalFile.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "RegistrationJournal.h"
#include "TDmMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>

namespace {

// A connection of its own for one look at the database, closed right after.
class Peek
{
public:
    // A fresh UUID name keeps each Peek's connection apart so several can exist at once; a
    // busyTimeoutMs of 0 makes a locked database fail at once instead of waiting.
    explicit Peek(const QString& path, int busyTimeoutMs = 2000)
        : name_(QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        db.open();
    }
    // db() asks for the connection without opening it, and the connection is removed by name when
    // the Peek goes.
    ~Peek() { QSqlDatabase::removeDatabase(name_); }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

// Formats one cell for rows(): NULL as -, a column whose name starts with Cas as a day number
// turned into date and time, anything else as its text.
QString cellText(const QString& column, const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("-");
    if (column.startsWith(QLatin1String("Cas")))
        return Workstation::time(value.toDouble());
    return value.toString();
}

} // namespace

Workstation::Workstation()
{
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    QDir(dir_.path()).mkpath(QStringLiteral("server"));
    // These variables are set before the program state and paths are initialised below.
    qputenv("MOVEXA_COMPUTERNAME", "PC1");
    // A held database refuses within 200 ms instead of 8 s.
    qputenv("MOVEXA_BUSY_TIMEOUT_MS", "200");
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    ProgramPaths::init(
        {QStringLiteral("--home"), home(), QStringLiteral("--database"), databasePath()});
}

Workstation::~Workstation()
{
    // The shared folder is brought back in case a test left it away; if it is already in place the
    // rename just fails. The data module closes before the temporary folder goes.
    bringSharedFolderBack();
    dm_.reset();
}

QString Workstation::databasePath() const
{
    return QDir(sharedFolder()).filePath(QStringLiteral("Movexa.db"));
}

QString Workstation::journalPath() const
{
    return QDir(home()).filePath(RegistrationJournal::fileName(QStringLiteral("PC1")));
}

QString Workstation::eventFilePath() const
{
    return QDir(home()).filePath(QStringLiteral("Events.txt"));
}

TDmMain& Workstation::dm()
{
    // Created and opened on first use; after closeDatabase() the next call opens a new one.
    if (!dm_) {
        dm_ = std::make_unique<TDmMain>();
        dm_->OpenDatabase();
    }
    return *dm_;
}

void Workstation::closeDatabase()
{
    dm_.reset();
}

int Workstation::addLift(const QString& telefon, const QString& serial)
{
    dm().ExecuteSql(QStringLiteral("INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec) "
                                   "VALUES (?, ?, 'Brno')"),
                    {telefon, serial});
    // The new id is read back as the largest IdMobil, so it is right only while nothing else
    // inserts in between.
    return rows(QStringLiteral("SELECT max(IdMobil) FROM Mobily")).value(0).toInt();
}

int Workstation::addBoardLine(const QString& name, const QString& serial, int typeCall)
{
    dm().ExecuteSql(QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, "
                                   "TypeCall, DeviceName, LengthRinging, Baud, DataBits, "
                                   "StopBits, Parity) VALUES (?, ?, 0, ?, ?, 6, 9600, 8, 1, 0)"),
                    {name, LiftGlobal::LocalComputerName, typeCall, serial});
    return rows(QStringLiteral("SELECT max(IdModem) FROM Modemy")).value(0).toInt();
}

int Workstation::addGsmLine(const QString& name, int port, const QString& device)
{
    // The port's device is stored as the setting COMn, for example COM3 for port 3, before the
    // line itself is inserted.
    dm().SetSetting(QStringLiteral("COM%1").arg(port), device);
    dm().ExecuteSql(QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, "
                                   "TypeCall, DeviceName, Baud, DataBits, StopBits, Parity, "
                                   "IntervalSms) VALUES (?, ?, ?, 2, '', 9600, 8, 1, 0, 30)"),
                    {name, LiftGlobal::LocalComputerName, port});
    return rows(QStringLiteral("SELECT max(IdModem) FROM Modemy")).value(0).toInt();
}

// Each result row becomes one string with its cells joined by '|', for example 12|-|Brno; a
// failing statement stops the run with the SQL and its error.
QStringList Workstation::rows(const QString& sql) const
{
    const Peek peek(databasePath());
    QSqlQuery query(peek.db());
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    QStringList result;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QStringList cells;
        for (int i = 0; i < record.count(); ++i)
            cells << cellText(record.fieldName(i), record.value(i));
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

QList<JournalEntry> Workstation::journal() const
{
    return JournalFile(journalPath()).read().entries;
}

QString Workstation::eventFileText() const
{
    QFile file(eventFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool Workstation::takeSharedFolderAway()
{
    // Renaming server to server-away makes the shared folder vanish; the result is false if the
    // rename fails.
    return QDir(dir_.path()).rename(QStringLiteral("server"), QStringLiteral("server-away"));
}

bool Workstation::bringSharedFolderBack()
{
    return QDir(dir_.path()).rename(QStringLiteral("server-away"), QStringLiteral("server"));
}

QString Workstation::time(double dayNumber)
{
    // Day numbers are shown down to the millisecond, day first.
    return DayNumber::toDateTime(dayNumber).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
}

// Like any workstation it waits while the dispatcher finishes a statement of its own.
DatabaseLock::DatabaseLock(const QString& databasePath)
    : path_(databasePath),
      shell_(databasePath, ".timeout 10000\nBEGIN EXCLUSIVE;\n", [this] { return isHeld(); })
{
}

// Tries to take a write lock through a Peek with no busy timeout. A failure whose text contains
// locked means another connection holds the database. Success is rolled back at once and means it
// is free, and any other error also counts as not held.
bool DatabaseLock::isHeld() const
{
    const Peek peek(path_, 0);
    QSqlQuery query(peek.db());
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return query.lastError().text().contains(QLatin1String("locked"));
    query.exec(QStringLiteral("ROLLBACK"));
    return false;
}

