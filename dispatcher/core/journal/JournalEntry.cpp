/*
 * Creates, describes and stores journal entries. Each entry is written as one compact JSON object
 * line, with its kind stored as a short name through kindNames; this table is used for both
 * directions. fromJsonLine reverses the conversion and refuses a line that lacks a known kind, an
 * id, a positive receipt time or a numeric idModem. kindText() and describe() build the texts the
 * operator sees.
 */
#include "JournalEntry.h"

#include "CallRegistration.h"
#include "DayNumber.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>

namespace {

struct KindName
{
    JournalEntry::Kind kind;
    const char* name;
};
// Each kind appears once with its stored name. A kind missing from this table would be written
// with an empty name and then refused when read back.
constexpr KindName kindNames[] = {
    {JournalEntry::Kind::BoardCall, "call"},
    {JournalEntry::Kind::Sms, "sms"},
    {JournalEntry::Kind::RingingCall, "ringing"},
};

QString nameOfKind(JournalEntry::Kind kind)
{
    for (const KindName& known : kindNames) {
        if (known.kind == kind)
            return QLatin1String(known.name);
    }
    // An unknown kind gives an empty name, which kindOfName does not accept.
    return {};
}

std::optional<JournalEntry::Kind> kindOfName(const QString& name)
{
    for (const KindName& known : kindNames) {
        if (name == QLatin1String(known.name))
            return known.kind;
    }
    return std::nullopt;
}

} // namespace

JournalEntry JournalEntry::create(Kind kind, double casPrijmu)
{
    JournalEntry entry;
    // Without braces, the id is the plain 36-character UUID text.
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.kind = kind;
    entry.casPrijmu = casPrijmu;
    return entry;
}

QString JournalEntry::table() const
{
    // A ringing call always goes to Volani. Other kinds use the table of their call type, which is
    // empty for an unknown type.
    return kind == Kind::RingingCall ? QStringLiteral("Volani")
                                     : CallRegistration::tableOfCallType(callType);
}

QString JournalEntry::kindText() const
{
    if (kind == Kind::RingingCall)
        return QStringLiteral("Tísňové volání (GSM)");
    switch (callType) {
    case 0:
        return QStringLiteral("Tísňové volání");
    case 1:
        return QStringLiteral("Servisní volání");
    case 2:
        return QStringLiteral("Chybové hlášení");
    default:
        // A call type outside 0–2 still gets a text: callType 5 gives "Volání typu 5".
        return QStringLiteral("Volání typu %1").arg(callType);
    }
}

QString JournalEntry::describe() const
{
    // A part is added only when it has content, so an SMS without a serial shows no SNo part. When
    // the line name is empty, the modem number is used instead: idModem 3 gives "linka 3".
    QStringList parts{DayNumber::formatDateTime(casPrijmu), kindText()};
    if (!caller.trimmed().isEmpty())
        parts << QStringLiteral("CLIP: ") + caller.trimmed();
    if (!serial.trimmed().isEmpty())
        parts << QStringLiteral("SNo: ") + serial.trimmed();
    if (kind == Kind::Sms)
        parts << QStringLiteral("SMS: ") + smsText;
    if (!note.isEmpty())
        parts << note;
    parts << QStringLiteral("linka ") + (lineName.isEmpty() ? QString::number(idModem) : lineName);
    return parts.join(QStringLiteral(", "));
}

QByteArray JournalEntry::toJsonLine() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), nameOfKind(kind)},
        {QStringLiteral("caller"), caller},
        {QStringLiteral("serial"), serial},
        {QStringLiteral("idModem"), idModem},
        {QStringLiteral("lineName"), lineName},
        {QStringLiteral("callType"), callType},
        {QStringLiteral("smsText"), smsText},
        {QStringLiteral("smsTime"), smsTime},
        {QStringLiteral("casPrijmu"), casPrijmu},
        {QStringLiteral("reason"), reason},
    };
    // The committed and note keys are left out while they are zero or empty. Reading back a line
    // without them gives 0 and an empty note, which is the same entry.
    if (committedMs > 0)
        object.insert(QStringLiteral("committed"), committedMs);
    if (!note.isEmpty())
        object.insert(QStringLiteral("note"), note);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<JournalEntry> JournalEntry::fromJsonLine(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // A line that is not valid JSON, or is JSON but not an object, is no entry.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<Kind> kind = kindOfName(object.value(QStringLiteral("kind")).toString());
    JournalEntry entry;
    entry.id = object.value(QStringLiteral("id")).toString();
    entry.casPrijmu = object.value(QStringLiteral("casPrijmu")).toDouble();
    // Without its id or its time an entry could be written twice or at the wrong time.
    if (!kind || entry.id.isEmpty() || entry.casPrijmu <= 0 ||
        !object.value(QStringLiteral("idModem")).isDouble())
        return std::nullopt;
    entry.kind = *kind;
    entry.caller = object.value(QStringLiteral("caller")).toString();
    entry.serial = object.value(QStringLiteral("serial")).toString();
    // idModem was checked as a number above, so a missing idModem refuses the line instead of
    // quietly becoming modem 0.
    entry.idModem = object.value(QStringLiteral("idModem")).toInt();
    entry.lineName = object.value(QStringLiteral("lineName")).toString();
    entry.callType = object.value(QStringLiteral("callType")).toInt();
    entry.smsText = object.value(QStringLiteral("smsText")).toString();
    entry.smsTime = object.value(QStringLiteral("smsTime")).toDouble();
    entry.note = object.value(QStringLiteral("note")).toString();
    entry.reason = object.value(QStringLiteral("reason")).toString();
    // A missing committed key reads as 0, which marks an entry that still waits.
    entry.committedMs = object.value(QStringLiteral("committed")).toInteger();
    return entry;
}
