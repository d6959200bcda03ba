/*
 * Runs one fuzz input through a board line of a dispatcher that is built once and reused for the
 * whole process. The first byte chooses emergency or service calls, and the remaining bytes are
 * fed one at a time to `BoardByteReceived`. After each byte the receive buffer and command queue
 * are checked. Afterwards, the records written to the database are compared with what a reference
 * model (`expectedLines` and `expectedRecords`) predicts. The result is empty on success, or
 * otherwise a description of the first mismatch.
 */
#include "fixture_BoardLineFuzzHarness.h"

#include "CallRegistration.h"
#include "DispatcherMessages.h"
#include "EventLog.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "ReceivingLines.h"
#include "TDmMain.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {
// The receive buffer's size cap, used both by the model and by the per-byte check.
constexpr qsizetype Capacity = 2048;

// The dispatcher with one board line, on a database of its own, kept for the whole run.
struct Dispatcher
{
    Dispatcher()
    {
        LiftGlobal::InitProgramState();
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
        ProgramPaths::init({QStringLiteral("--home"), dir.path()});
        dm.OpenDatabase();
        // Durability is not what is tested here; speed is.
        QSqlQuery(dm.ADOConnMain()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // Records must carry this line's `IdModem` of 7, which `writtenRecords` checks.
        line = lines.lines().FindOrAddBoardLine(QStringLiteral("HLVFUZZ"));
        line->ModemName = QStringLiteral("Fuzz");
        line->IdModem = 7;
        line->Active = true;
    }

    QTemporaryDir dir;
    TDmMain dm;
    EventLog eventLog{dm};
    CallRegistration registration{dm};
    ReceivingLines lines{dm, registration, eventLog};
    TModemInfo* line = nullptr;
};

// The lines a board's bytes give, by the rule the buffer follows: a line ends with CR LF; a run
// that fills the buffer without one is dropped, all but a trailing CR.
QList<QByteArray> expectedLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    QByteArray held;
    for (const char byte : bytes) {
        // For example, if the held bytes reach 2048 and end in CR, only that CR is kept, so a
        // following LF still ends an empty line; otherwise everything held is dropped.
        if (held.size() >= Capacity)
            held = held.back() == '\r' ? QByteArray("\r") : QByteArray();
        held.append(byte);
        if (held.size() >= 2 && held.back() == '\n' && held[held.size() - 2] == '\r') {
            // Drops the CR LF, leaving the line text only.
            lines.append(held.chopped(2));
            held.clear();
        }
    }
    return lines;
}

// The records the ID lines must write: the identification text of the last CLIP and the ID
// (no lift is known, so both parts are always kept).
QStringList expectedRecords(const QList<QByteArray>& lines)
{
    QStringList records;
    QString clip;
    for (const QByteArray& bytes : lines) {
        const QString text = QString::fromLatin1(bytes);
        if (text.startsWith(QLatin1String("ID"), Qt::CaseInsensitive)) {
            // Only the last nine characters of the CLIP text count; for example, "0012345678"
            // gives "012345678".
            const QString caller = clip.right(9).trimmed();
            const QString serial = text.mid(2).trimmed();
            QStringList parts;
            if (!caller.isEmpty())
                parts << QStringLiteral("CLIP: ") + caller;
            // A serial of "=NA", in any case, counts as no serial.
            if (!serial.isEmpty() && serial.compare(QLatin1String("=NA"), Qt::CaseInsensitive) != 0)
                parts << QStringLiteral("SNo: ") + serial;
            // With neither part, the record is compared as "<null>", which is how `writtenRecords`
            // shows a NULL column.
            records << (parts.isEmpty() ? QStringLiteral("<null>")
                                        : parts.join(QLatin1String(", ")));
            // Each CLIP serves at most one following ID.
            clip.clear();
        } else if (text.startsWith(QLatin1String("CLIP"), Qt::CaseInsensitive)) {
            clip = text.mid(4).trimmed();
        }
    }
    return records;
}

QStringList writtenRecords(TDmMain& dm, const QString& table, const QString& textColumn)
{
    QStringList records;
    QSqlQuery query(dm.ADOConnMain());
    query.exec(QStringLiteral("SELECT IdMobil, IdModem, %1 FROM %2 ORDER BY rowid")
                   .arg(textColumn, table));
    while (query.next()) {
        const QString text =
            query.value(2).isNull() ? QStringLiteral("<null>") : query.value(2).toString();
        // IdMobil must be -1 because no lift is known; any other lift or line is marked so the
        // comparison fails visibly.
        records << (query.value(0).toInt() == -1 && query.value(1).toInt() == 7
                        ? text
                        : QStringLiteral("<wrong lift or line> ") + text);
    }
    return records;
}

QString describe(const QStringList& records)
{
    // Shows the record count and at most 300 characters of the records.
    return QString::number(records.size()) + QStringLiteral(" [") +
           records.join(QLatin1String(" | ")).left(300) + QLatin1Char(']');
}
} // namespace

QString RunBoardLineFuzzInput(const QByteArray& input)
{
    // Kept to the end of the process: the database must outlive every input.
    static Dispatcher& dispatcher = *new Dispatcher;
    // An empty input has no byte to choose the call type, so it passes without doing anything.
    if (input.isEmpty())
        return {};
    TModemInfo& line = *dispatcher.line;
    // The low bit of the first byte picks the kind: 0 writes to `Volani`, 1 to `Services`.
    line.TypeCall = input[0] & 1;
    line.UsbRxBuffer.clear();
    // The count is kept one above the buffer size, as the per-byte check requires.
    line.UsbRxCount = 1;
    line.LastClip.clear();
    line.LastId.clear();
    line.BoardMode = -1;
    // Resetting the queue, mode and buffers gives every input the same starting state, whatever
    // earlier inputs left.
    line.Commands = ReceivingLines::BoardInitCommands(line);
    line.CommandIndex = 0;
    // Empties both tables so that only this input's records are compared.
    dispatcher.dm.ExecuteSql(QStringLiteral("DELETE FROM Volani"));
    dispatcher.dm.ExecuteSql(QStringLiteral("DELETE FROM Services"));

    const QByteArray bytes = input.mid(1);
    QString failure;
    for (const char byte : bytes) {
        dispatcher.lines.BoardByteReceived(line, byte);
        // The first violated rule is reported, and feeding stops there.
        if (line.UsbRxBuffer.size() > Capacity || line.UsbRxCount != line.UsbRxBuffer.size() + 1)
            failure = QStringLiteral("receive buffer holds %1 bytes, count %2")
                          .arg(line.UsbRxBuffer.size())
                          .arg(line.UsbRxCount);
        else if (line.UsbRxBuffer.contains("\r\n"))
            failure = QStringLiteral("a complete line was left in the buffer");
        else if (line.CommandIndex < -1 || line.CommandIndex >= line.Commands.size() ||
                 line.BoardMode < -1 || line.BoardMode > 9)
            failure = QStringLiteral("queue index %1 of %2, mode %3")
                          .arg(line.CommandIndex)
                          .arg(line.Commands.size())
                          .arg(line.BoardMode);
        if (!failure.isEmpty())
            break;
    }
    // Line states and event lines posted on the way.
    QCoreApplication::sendPostedEvents();
    if (!failure.isEmpty())
        return failure;

    const QStringList expected = expectedRecords(expectedLines(bytes));
    // The records must land only in the table chosen by the call type, and the other table must
    // stay empty.
    const bool emergency = line.TypeCall == 0;
    const QStringList written = writtenRecords(
        dispatcher.dm, emergency ? QStringLiteral("Volani") : QStringLiteral("Services"),
        emergency ? QStringLiteral("PrijatyKod") : QStringLiteral("Poznamka"));
    if (written != expected)
        return QStringLiteral("records written %1, expected %2")
            .arg(describe(written), describe(expected));
    const QStringList other = writtenRecords(
        dispatcher.dm, emergency ? QStringLiteral("Services") : QStringLiteral("Volani"),
        emergency ? QStringLiteral("Poznamka") : QStringLiteral("PrijatyKod"));
    if (!other.isEmpty())
        return QStringLiteral("records in the other table: ") + describe(other);
    // The bytes after the last CR LF must still be held unchanged, unless they reached the cap and
    // may have been dropped.
    const qsizetype lastEnd = bytes.lastIndexOf("\r\n");
    const QByteArray tail = lastEnd < 0 ? bytes : bytes.mid(lastEnd + 2);
    if (tail.size() < Capacity && line.UsbRxBuffer != tail)
        return QStringLiteral("the unfinished line is not held whole");
    return {};
}
