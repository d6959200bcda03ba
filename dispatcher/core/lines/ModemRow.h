#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariant>

// The columns of one Modemy row that the line dialog edits. Numbers are null until set, so that
// a row written without a choice keeps the column empty as the original did.
struct ModemRow
{
    QVariant IdModem; // null for a row not yet written
    QString ComputerName;
    QString ModemName;
    QString PhoneNumber;
    QVariant TypeCall;
    QString DstComputer;
    QVariant ComPort;
    QVariant Baud;
    QVariant DataBits;
    QVariant StopBits;
    QVariant Parity;
    QString Pin;
    QVariant IntervalSms;
    QString DeviceName;
    QVariant LengthRinging;

    static ModemRow fromRecord(const QSqlRecord& record);
};
