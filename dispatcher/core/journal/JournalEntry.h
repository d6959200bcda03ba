#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One registration that the database refused, as the local journal keeps it: everything its
// record needs, the time it was received and an id that makes its writing happen only once.
struct JournalEntry
{
    enum class Kind
    {
        BoardCall,   // RegisterCall from a receiver board
        Sms,         // RegisterCall for an SMS of a GSM modem's listing
        RingingCall, // the GSM dialogue's own writing of a ringing call
    };

    QString id;
    Kind kind = Kind::BoardCall;
    QString caller; // as received: board CLIP, SMS sender or ringing number
    QString serial; // board ID; empty for SMS and ringing calls
    int idModem = 0;
    QString lineName; // ModemName, for the operator and the event list
    int callType = 0; // 0 emergency, 1 service, 2 error message; a ringing call is always 0
    QString smsText;
    double smsTime = 0; // day number, 0 for none
    // Written as the record's note (after the identification text, if any): an SMS that could
    // not be read says so.
    QString note;
    double casPrijmu = 0; // day number of the receipt; the record keeps it, not the replay time
    QString reason;       // why the database refused it
    // When its record was committed (milliseconds since 1970, UTC), for a registration kept
    // after its commit; 0 while it waits.
    qint64 committedMs = 0;

    // A new entry with a fresh unique id.
    static JournalEntry create(Kind kind, double casPrijmu);

    QString table() const; // Volani, Services or Errors; empty for an unknown call type
    QString kindText() const;
    // "12.12.2026 10:15:30, Tísňové volání, CLIP: 123456789, SNo: 4711, linka Deska1"
    QString describe() const;

    // One line of the journal (without its line break) and back; none for a line that is not a
    // complete entry.
    QByteArray toJsonLine() const;
    static std::optional<JournalEntry> fromJsonLine(const QByteArray& line);

    bool operator==(const JournalEntry&) const = default;
};
