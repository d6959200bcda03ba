#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

class BoardSimulator;
class SimBus;
class TDmMain;
class TFrmMain;
class TModemInfo;

// The whole dispatcher on a fresh data folder: the real database file, the main window as the
// program creates it (offscreen), simulated boards on a bus of their own and a clock that only
// moves when a test says so.
class IntakeFixture
{
public:
    IntakeFixture();
    ~IntakeFixture();

    TDmMain& dm() { return *dm_; }
    BoardSimulator& boards();
    TFrmMain& window() { return *window_; }
    bool hasWindow() const { return window_ != nullptr; }

    // Rows that must exist before the window opens the lines.
    int addLift(const QString& telefon, const QString& serial);
    int addBoardLine(const QString& name, const QString& serial, int typeCall);
    // A GSM line on COM<port>, the port mapped to device by this computer's setting.
    int addModemLine(const QString& name, int port, const QString& device, const QString& pin = {});

    // Creates and shows the window and waits for its first activation, which opens the lines.
    // The 10 s timers are stopped: tests call their handlers with the clock moved instead.
    bool startWindow();
    // The seeded administrator logs in on the lock screen; true when the window is open then.
    bool logInAdministrator();
    // Closes the window as the program ends and starts it again on the same data.
    bool restartWindow();

    // The line of a board (by serial number) or of a modem (by port).
    TModemInfo& boardLine(const QString& serial);
    TModemInfo& modemLine(int port);

    // Runs the input timer's work and the event loop until the condition holds or a few
    // seconds pass (the board simulator answers on a thread of its own).
    bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    // Both 10 s timers' work, after the clock moved on by their period.
    void supervisionPeriod();

    void advance(int seconds) { now_ = now_.addSecs(seconds); }
    QDateTime localNow() const { return now_.toLocalTime(); } // what the window shows as now
    double dayNumberNow() const;                              // what a record written now carries

    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // The rows of a statement, each as its columns joined by "|" (null as "null"; day numbers
    // in the columns named as such as "dd.mm.yyyy hh:nn:ss").
    QStringList rows(const QString& sql, const QStringList& dayNumberColumns = {});
    QStringList eventLines() const;

private:
    QTemporaryDir dir_;
    QDateTime now_;
    std::unique_ptr<SimBus> bus_;
    std::unique_ptr<TDmMain> dm_;
    std::unique_ptr<TFrmMain> window_;
};
