/*
 * Sorts event-list texts into EventKind values by testing fixed prefixes, suffixes and substrings.
 * Some of these are literals and some come from numbered messages through GetMsg, so they follow
 * the display language. ClassifyEvent runs its tests in a fixed order and the first match wins.
 * Received-line texts go to ReceivedKind, which looks only at what follows the first ": ".
 * EventTextOfLine strips the time stamp so that a stored list line can be classified the same way.
 */
#include "EventKind.h"

#include "LiftGlobal.h"

#include <QStringList>

namespace {

// Case-insensitive prefix test. Empty entries are skipped because every text starts with an empty
// string, so a missing translation would otherwise match everything.
bool StartsWithAny(const QString& text, const QStringList& starts)
{
    for (const QString& start : starts) {
        if (!start.isEmpty() && text.startsWith(start, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Substring test that skips entries that are empty or only blanks, since those would be found in
// any text.
bool ContainsAny(const QString& text, const QStringList& parts)
{
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty() && text.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// What a line sent: a ring, a caller number, an SMS listing or a board's call report is a call;
// anything else (OK, network registration, an empty listing) is routine.
EventKind ReceivedKind(const QString& text)
{
    // Checked before the payload, so a dropped line is a Fault even if it also carried a call.
    if (text.contains(QLatin1String("dropped")))
        return EventKind::Fault;
    // Without ": " the payload is empty, matches nothing and ends as LineTraffic.
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    const QString received = colon < 0 ? QString() : text.mid(colon + 2).trimmed();
    // For example, "  Receive [x]: RING" gives the payload "RING" and so a Call, while "  Receive
    // [x]: OK" gives LineTraffic.
    if (ContainsAny(received,
                    {QStringLiteral("RING"), QStringLiteral("+CLIP:"), QStringLiteral("+CMGL:")}) ||
        StartsWithAny(received, {QStringLiteral("CLIP"), QStringLiteral("ID")}))
        return EventKind::Call;
    return EventKind::LineTraffic;
}

} // namespace

EventKind ClassifyEvent(const QString& text)
{
    if (text.startsWith(QLatin1String("Send to [")) ||
        text.startsWith(QLatin1String("TmrSendRefresh: ")))
        return EventKind::LineTraffic;
    if (text.startsWith(QLatin1String("  Receive [")))
        return ReceivedKind(text);
    // Tested before the line-state rules, so an escalation text is an Escalation even if it also
    // ends like a line message.
    if (text.contains(QLatin1String(", eskalace ")))
        return EventKind::Escalation;
    // A line's state: "modem <name>" and how it answers.
    if (text.endsWith(GetMsg(1004)) && !GetMsg(1004).isEmpty())
        return EventKind::Recovery;
    if (StartsWithAny(text,
                      {QStringLiteral("Výtah se neozývá"), QStringLiteral("UDP: tato stanice "
                                                                          "se nesynchronizuje")}) ||
        (!GetMsg(1005).isEmpty() && text.endsWith(GetMsg(1005))) ||
        (!GetMsg(1006).isEmpty() && text.endsWith(GetMsg(1006))))
        return EventKind::Outage;
    // Reached only when no outage rule matched, so a text containing "obnoveno" that ends with
    // message 1005 stays an Outage.
    if (ContainsAny(text, {QStringLiteral("obnoveno"), QStringLiteral("opět ")}))
        return EventKind::Recovery;
    if (StartsWithAny(text,
                      {GetMsg(1031), GetMsg(1029), GetMsg(1023), QStringLiteral("Refused by ["),
                       QStringLiteral("Port closed ["), QStringLiteral("Databáze nepřijímá"),
                       QStringLiteral("Spojení s databází přerušeno"),
                       QStringLiteral("Uloženo do místního deníku")}) ||
        ContainsAny(text, {GetMsg(1014), QStringLiteral("zahozen")}))
        return EventKind::Fault;
    // Anything unmatched is Plain and is not hidden like LineTraffic.
    return EventKind::Plain;
}

QString EventTextOfLine(const QString& line)
{
    // "dd.mm.yyyy hh:nn:ss " in front.
    constexpr int timeLength = 20;
    // A line of 20 characters or more loses exactly its first 20, whatever they are; a shorter
    // line is returned unchanged.
    return line.size() >= timeLength ? line.mid(timeLength) : line;
}
