#pragma once

#include "ParameterTable.h"

#include <QString>

#include <functional>

class ParvelLink;

// The parameter window's two dialogues with the board, one timer tick at a time:
// the write ("AT@NORM", then one command per parameter, each after the "OK\r\n" to the one
// before, the last one awaited too) and "Default setting" ("AT@DEFAULT"). A refusal, an
// unexpected or over-long reply, a lost link or no reply within ReplyTimeoutMs ends the
// dialogue with a message naming the step.
class ParameterWrite
{
public:
    using MonotonicClock = std::function<qint64()>; // milliseconds, never going back

    static constexpr int ReplyTimeoutMs = 3000;

    enum class State
    {
        Idle,
        Writing,
        Resetting
    };

    struct Outcome
    {
        bool finished = false; // the dialogue has ended; the buttons come back
        QString message;       // for the user when it failed; empty when it succeeded
    };

    explicit ParameterWrite(ParvelLink& link, MonotonicClock clock = {});

    void startWrite(const ParameterTable::Choice& choice);
    void startDefault();
    void stop(); // the window closes: a late reply stays for the next dialogue

    Outcome poll(); // one tick of the window's timer

    State state() const { return m_state; }
    int step() const { return m_step; } // "OK" replies since the last write began

    // "Error value - P" and the step as two digits, as the board's refusal is reported.
    static QString refusalText(int step);

private:
    void send(const QByteArray& command);
    Outcome fail(const QString& text);
    Outcome replyArrived();

    ParvelLink& m_link;
    MonotonicClock m_clock;
    State m_state = State::Idle;
    int m_step = 0;
    ParameterTable::Choice m_choice;
    qint64 m_sentAt = 0;
};
