/*
 * Drives the demo's events from a timer. start waits firstDelayMs, runs the first event, and only
 * then starts the repeating timer, so later events follow every intervalMs. Each event is chosen
 * by step_ modulo 3 and acts on the board simulator or the modem. It then prints one console line
 * and schedules a row count of three tables through dm's connection, reportDelayMs later.
 */
#include "DemoScenario.h"

#include "BoardSimulator.h"
#include "DemoDatabase.h"
#include "GsmModemSimulator.h"
#include "TDmMain.h"

#include <QDateTime>
#include <QSqlQuery>

#include <cstdio>

namespace {
// What a database check after an event should find: the dispatcher reads the boards every 50 ms
// and lists the SIM every 10 s.
constexpr int reportDelayMs = 12000;
} // namespace

DemoScenario::DemoScenario(BoardSimulator& boards, GsmModemSimulator& modem, TDmMain& dm,
                           QObject* parent)
    : QObject(parent), boards_(boards), modem_(modem), dm_(dm)
{
    connect(&eventTimer_, &QTimer::timeout, this, &DemoScenario::nextEvent);
}

void DemoScenario::say(const QString& text)
{
    std::printf("[demo] %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

void DemoScenario::start(int firstDelayMs, int intervalMs)
{
    eventTimer_.setInterval(intervalMs);
    // The first event runs from this single shot rather than from the repeating timer, so it isn't
    // held back a whole interval after the first delay.
    QTimer::singleShot(firstDelayMs, this, [this] {
        nextEvent();
        eventTimer_.start();
    });
}

void DemoScenario::nextEvent()
{
    const QString caller = QStringLiteral("+420") + DemoDatabase::LiftPhone;
    // step_ 0 gives the emergency call, 1 the service call, 2 the SIM message, and 3 the emergency
    // call again.
    switch (step_++ % 3) {
    case 0:
        boards_.placeCall(DemoDatabase::EmergencyBoard, caller, DemoDatabase::LiftSerial);
        say(QStringLiteral("emergency call on board %1: CLIP %2, ID %3")
                .arg(DemoDatabase::EmergencyBoard, caller, DemoDatabase::LiftSerial));
        break;
    case 1:
        boards_.placeCall(DemoDatabase::ServiceBoard, caller, DemoDatabase::LiftSerial);
        say(QStringLiteral("service call on board %1: CLIP %2, ID %3")
                .arg(DemoDatabase::ServiceBoard, caller, DemoDatabase::LiftSerial));
        break;
    default: {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd,hh:mm:ss+04"));
        const int index = modem_.storeSms(caller, stamp, QStringLiteral("Porucha dveri, patro 3"));
        say(QStringLiteral("error message stored on the modem's SIM (index %1) from %2")
                .arg(index)
                .arg(caller));
        break;
    }
    }
    // Each event schedules its own report, so with an interval shorter than 12 s the reports come
    // after later events have already begun.
    QTimer::singleShot(reportDelayMs, this, &DemoScenario::reportDatabase);
}

void DemoScenario::reportDatabase()
{
    QStringList counts;
    for (const QString& table :
         {QStringLiteral("Volani"), QStringLiteral("Services"), QStringLiteral("Errors")}) {
        // A fresh query on the dispatcher's connection for each table.
        QSqlQuery query(dm_.ADOConnMain());
        query.exec(QStringLiteral("SELECT count(*) FROM ") + table);
        // Prints "?" when the count query gives no row, for example when the table is missing.
        counts << table + QLatin1Char(' ') +
                      (query.next() ? query.value(0).toString() : QStringLiteral("?"));
    }
    say(QStringLiteral("database now holds: ") + counts.join(QLatin1String(", ")));
}
