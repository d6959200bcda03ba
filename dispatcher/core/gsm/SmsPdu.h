#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One SMS as a modem lists it in PDU mode (3GPP TS 27.005): the service centre address followed
// by the TPDU (TS 23.040), both as hexadecimal digits. Reads SMS-DELIVER (received) and
// SMS-SUBMIT (stored for sending): the other party's address, the service centre's time stamp
// with its zone, the data coding (TS 23.038: the 7-bit default alphabet with its extension
// table, 8-bit data, UCS2) and a user data header with the part numbers of a concatenated SMS.
struct SmsPdu
{
    // Part of a concatenated SMS (information element 0 or 8 of the user data header).
    struct Part
    {
        int reference = 0; // 8 or 16 bits
        int count = 0;     // parts in all, 2 to 255
        int number = 0;    // this one, 1 to count
    };

    QString address;            // the sender (SMS-DELIVER) or addressee; "+" for international
    std::optional<double> time; // day number of the stamp as written (its zone not applied)
    int zoneQuarters = 0;       // the stamp's zone, quarters of an hour east of UTC
    QString text;
    std::optional<Part> part;

    // hex: the PDU line; tpduLength: the length the listing declares (TPDU octets, without the
    // service centre address). None when the line is no whole PDU of that length, or its
    // fields do not fit in it.
    static std::optional<SmsPdu> decode(QStringView hex, int tpduLength);
};
