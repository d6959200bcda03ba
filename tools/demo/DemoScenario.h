#pragma once

#include <QObject>
#include <QTimer>

class BoardSimulator;
class GsmModemSimulator;
class TDmMain;

// The calls of the demo, one every interval, in turn: an emergency call on the emergency board,
// a service call on the service board, an error message stored on the modem's SIM (the
// dispatcher lists it at its next SMS query). After each it tells what the database holds.
class DemoScenario : public QObject
{
    Q_OBJECT

public:
    DemoScenario(BoardSimulator& boards, GsmModemSimulator& modem, TDmMain& dm,
                 QObject* parent = nullptr);

    void start(int firstDelayMs, int intervalMs);

    // One line of the demo's own on the console, told apart from the dispatcher's events.
    static void say(const QString& text);

private:
    void nextEvent();
    void reportDatabase();

    BoardSimulator& boards_;
    GsmModemSimulator& modem_;
    TDmMain& dm_;
    QTimer eventTimer_;
    int step_ = 0;
};
