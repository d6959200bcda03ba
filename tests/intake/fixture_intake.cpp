/*
 * Builds the whole dispatcher for the intake tests on a temporary data folder. The constructor
 * points the program's clock at now_, loads program state and messages, sets the paths and opens
 * the database. Tests add lifts and lines before startWindow, because the window's first
 * activation opens the lines. After that, pumpUntil and supervisionPeriod run the timers' work by
 * hand. The destructor tears down in reverse order: window, data module, bus, and only then the
 * clock.
 */
#include "fixture_intake.h"

#include "PostgresServer.h"

#include "Clock.h"
#include "DayNumber.h"
#include "DispatcherMessages.h"
#include "EventLog.h"
#include "LiftGlobal.h"
#include "LockScreen.h"
#include "ProgramPaths.h"
#include "ReceivingLines.h"
#include "SimBus.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_LockScreen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringListModel>
#include <QTest>
#include <QThread>
#include <QTimer>

IntakeFixture::IntakeFixture() : now_(QDate(2026, 12, 12), QTime(9, 0), Qt::UTC)
{
    // The source reads now_ through this, so the clock stands still until advance moves it, and it
    // must be reset before the fixture's members go away.
    Clock::setSource([this] { return now_; });
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    // --home points the program at the temporary folder, so each fixture starts on fresh data;
    // --database is added only when fixtureDatabase returns a non-empty URL.
    QStringList arguments{QStringLiteral("--home"), dir_.path()};
    if (const QString url = PostgresServer::fixtureDatabase(); !url.isEmpty())
        arguments << QStringLiteral("--database") << url;
    ProgramPaths::init(arguments);
    bus_ = std::make_unique<SimBus>();
    dm_ = std::make_unique<TDmMain>();
    dm_->OpenDatabase();
    // A centre in use: its administrator replaced the initial password long ago (by the same
    // text, which the tests type), so that no log-in asks for the change.
    dm_->ExecuteSql(
        QStringLiteral("UPDATE Users SET PswChangedTime = Now() WHERE PswChangedTime IS "
                       "NULL"));
}

IntakeFixture::~IntakeFixture()
{
    // As the program ends, also with somebody logged in.
    if (window_)
        window_->StopFromOutside();
    // The window holds a reference to *dm_ (see startWindow), so it must go before dm_ does.
    window_.reset();
    dm_.reset();
    bus_.reset();
    // Reset last, after everything that could still ask for the time is gone.
    Clock::resetSource();
}

BoardSimulator& IntakeFixture::boards()
{
    return bus_->simulator();
}

int IntakeFixture::addLift(const QString& telefon, const QString& serial)
{
    dm_->ExecuteSql(QStringLiteral("INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec, Ulice) "
                                   "VALUES (?, ?, 'Brno', 'Nádražní 1')"),
                    {telefon, serial});
    // The key is taken as max(IdMobil), i.e. the row just inserted.
    return scalar(QStringLiteral("SELECT max(IdMobil) FROM Mobily")).toInt();
}

int IntakeFixture::addBoardLine(const QString& name, const QString& serial, int typeCall)
{
    // The board's serial goes into DeviceName with ComPort 0, which is how boardLine later finds
    // it through FindLineByDevice.
    dm_->ExecuteSql(
        QStringLiteral(
            "INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, DeviceName, "
            "LengthRinging, Baud, DataBits, StopBits, Parity) VALUES (?, ?, 0, ?, ?, 6, "
            "9600, 8, 1, 0)"),
        {name, LiftGlobal::LocalComputerName, typeCall, serial});
    return scalar(QStringLiteral("SELECT max(IdModem) FROM Modemy")).toInt();
}

int IntakeFixture::addModemLine(const QString& name, int port, const QString& device,
                                const QString& pin)
{
    // For example, port 3 with device "x" stores setting "COM3" = "x"; the row itself keeps
    // DeviceName empty and TypeCall 2.
    dm_->SetSetting(QStringLiteral("COM%1").arg(port), device);
    dm_->ExecuteSql(
        QStringLiteral(
            "INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, DeviceName, "
            "Baud, DataBits, StopBits, Parity, IntervalSms, Pin) VALUES (?, ?, ?, 2, '', "
            "9600, 8, 1, 0, 30, ?)"),
        {name, LiftGlobal::LocalComputerName, port, pin});
    return scalar(QStringLiteral("SELECT max(IdModem) FROM Modemy")).toInt();
}

bool IntakeFixture::startWindow()
{
    window_ = std::make_unique<TFrmMain>(*dm_, TFrmMain::Options{});
    window_->show();
    // On a timeout window_ stays set, so the destructor still stops and destroys it.
    if (!QTest::qWaitFor([this] { return window_->firstActivationDone(); }))
        return false;
    // Stopped only after activation, so the tests alone decide when the query and supervision work
    // runs.
    window_->TmrQuActPorts->stop();
    window_->TmrAnswActPorts->stop();
    return true;
}

bool IntakeFixture::logInAdministrator()
{
    Ui::LockScreen* box = window_->lockScreen().ui();
    box->EdtLoginName->setText(QStringLiteral("Administrator"));
    box->EdtPassword->setText(QStringLiteral("movexa1"));
    box->BtnLogin->click();
    // A hidden lock screen after the click is the only sign of success checked.
    return !window_->lockScreen().isVisible();
}

bool IntakeFixture::restartWindow()
{
    window_->close();
    window_.reset();
    return startWindow();
}

TModemInfo& IntakeFixture::boardLine(const QString& serial)
{
    // The line must exist: the returned pointer is dereferenced without a check.
    return *window_->receivingLines().lines().FindLineByDevice(serial);
}

TModemInfo& IntakeFixture::modemLine(int port)
{
    return *window_->receivingLines().lines().FindLineByPort(port);
}

bool IntakeFixture::pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before any tick, so one that already holds returns true at once.
    // Callers pass a condition that is always false to pump for a fixed time.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        window_->receivingLines().InputTick();
        QCoreApplication::processEvents();
        // Gives the simulator's thread time to deliver bytes between ticks.
        QThread::msleep(1);
    }
    return true;
}

void IntakeFixture::supervisionPeriod()
{
    // The clock moves first so both handlers see a full period elapsed; the query tick runs before
    // the supervision tick.
    advance(ReceivingLines::supervisionInterval);
    window_->receivingLines().QueryTick();
    window_->receivingLines().SupervisionTick();
}

double IntakeFixture::dayNumberNow() const
{
    return DayNumber::now();
}

QVariant IntakeFixture::scalar(const QString& sql, const QVariantList& values)
{
    return dm_->SelectValue(sql, values);
}

QStringList IntakeFixture::rows(const QString& sql, const QStringList& dayNumberColumns)
{
    QSqlQuery query(dm_->ADOConnMain());
    query.exec(sql);
    QStringList result;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QStringList columns;
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = record.value(i);
            if (value.isNull())
                columns << QStringLiteral("null");
            else if (dayNumberColumns.contains(record.fieldName(i), Qt::CaseInsensitive))
                columns << DayNumber::formatDateTime(value.toDouble());
            else
                columns << value.toString();
        }
        // For example, a row (5, NULL) becomes "5|null".
        result << columns.join(QLatin1Char('|'));
    }
    return result;
}

QStringList IntakeFixture::eventLines() const
{
    return window_->eventLog().lines()->stringList();
}
