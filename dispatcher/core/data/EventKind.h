#pragma once

#include <QString>

// What an event of the event list is about, read from its text, so that the list can hide the
// routine line traffic and make what needs the operator stand out. Texts built from numbered
// messages are recognised in the display language.
enum class EventKind
{
    LineTraffic, // a command sent to a line, an answer without a call in it
    Plain,
    Call,       // a call or SMS arriving on a line
    Fault,      // a call that could not be assigned, a port or a database refusing
    Outage,     // a line or lift that does not answer, a station out of step
    Escalation, // an emergency call left open too long
    Recovery,   // a line, the database or a station back again
};

// text: the event without its time.
EventKind ClassifyEvent(const QString& text);

// The event text of an event list line (the time in front removed).
QString EventTextOfLine(const QString& line);
