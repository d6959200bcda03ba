#pragma once

#include <QString>

#include "SmsPdu.h"

#include <QStringList>

// One message of a modem's SMS listing, read the way it is registered: in upper case. In text
// mode ("+CMGL: index,"status","sender",,"yy/mm/dd,hh:nn:ss+zz" and the text on the next line)
// only the first text line is known for sure; in PDU mode ("+CMGL: index,stat,[alpha],length"
// and the PDU on the next line) the whole text, bounded by the declared length.
struct GsmSms
{
    QString header;        // the header line in upper case, for "Bad SMS: " reports
    QString index;         // the message's place on the SIM, as listed
    QString sender;        // trimmed; a leading "+" becomes "00"
    QString text;          // first line of the text
    double time = 0;       // day number of the modem's time stamp (zone suffix ignored); 0 for none
    bool readable = false; // false: registered as unreadable, with its raw line
    bool deletable = false; // the index is a number that "AT+CMGD=" can name
    // The line after the header as the modem listed it (the PDU in PDU mode): what is kept of a
    // message that cannot be read.
    QString raw;
    // PDU mode: one part of a concatenated SMS; parts joined into one message list every SIM
    // place they held in indexes.
    std::optional<SmsPdu::Part> part;
    QStringList indexes; // every SIM place of the message (deletable ones only)

    QString badSmsEvent() const { return QStringLiteral("Bad SMS: ") + header; }

    // Reads a header line and the text line after it. The header is split into fields at commas
    // and blanks outside double quotes, quotes removed: "+CMGL:", index, status, sender, name,
    // time stamp. Unreadable are a header without index or sender, an index that is no number of
    // at most five digits (it could never be deleted, so it would come back in every listing),
    // and a time stamp that is present but whose first eight characters are no valid date
    // "yy/mm/dd" (20yy) or whose characters 10 to 17 are no valid time "hh:nn[:ss]"; the zone
    // suffix "+zz" is ignored.
    //
    // A header whose status is a number (PDU mode) takes the next line as the PDU; the message is
    // unreadable unless that line is a whole PDU of the declared length (SmsPdu).
    static GsmSms fromListing(const QString& header, const QString& text);
};
