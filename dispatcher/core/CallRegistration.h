#pragma once

#include <QRecursiveMutex>
#include <QString>
#include <QVariant>

class TDmMain;

// The lift behind a call, as decided from the caller number and the serial number.
struct LiftIdentification
{
    int idMobil = -1;
    QString text;         // received-identification text; null when nothing was received
    QString conflictText; // event line when caller and serial name different lifts
};

// One record written by a registration.
struct RegisteredRecord
{
    QString table; // Volani, Services or Errors; empty when nothing was written
    qint64 key = 0;
    int idMobil = -1;
    QString text;
};

// Identifies the lift behind a received call and writes its record.
class CallRegistration
{
public:
    explicit CallRegistration(TDmMain& dataModule);

    // Held for the whole of every call writing, also by the GSM dialogue's own.
    QRecursiveMutex CallLock;

    // Writes one Volani (type 0), Services (1) or Errors (2) row and announces it. Throws
    // std::runtime_error when the database refuses; another call type writes nothing.
    RegisteredRecord RegisterCall(const QString& caller, const QString& serial, int idModem,
                                  int callType, const QString& smsText, double smsTime);

    // The GSM dialogue's own writing of a ringing call: a Volani row only for a lift whose
    // telephone number is exactly the caller number; nothing otherwise (empty table).
    RegisteredRecord RegisterRingingCall(const QString& number, int idModem);

    LiftIdentification identify(const QString& caller, const QString& serial);

    static QString BuildCodeText(const QString& caller, const QString& serial);

    // The caller number reduced to what the look-up compares: its last nine characters.
    static QString callerTail(const QString& caller);

    static QString tableOfCallType(int callType);

private:
    int findByCaller(const QString& tail);
    int findBySerial(const QString& serial, const QString& tail);

    TDmMain& dm_;
};
