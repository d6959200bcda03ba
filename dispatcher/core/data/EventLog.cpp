/*
 * Keeps the visible event list and stores each event as a row of the Udalosti table. When the
 * database is unreachable or writes are held, rows go instead to an in-memory queue that is
 * mirrored line by line to a JSON file. LogEvent either inserts a row at once or queues it.
 * keepRow caps the queue. WriteWaitingRows drains the queue in order, first in one transaction and
 * then row by row. At start, keepWaitingRowsIn reloads what an earlier run left, and
 * dropWrittenByEarlierRun discards rows that are already in the table. RowHold defers writing
 * until the last hold ends. AddEventLine feeds the list model, the rotated text file and the
 * console echo.
 */
#include "EventLog.h"

#include "Clock.h"
#include "DayNumber.h"
#include "EventFileRotation.h"
#include "GsmCommand.h"
#include "LiftGlobal.h"
#include "TDmMain.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

// The connection signals drive the queue: a loss only logs, while a restore drains the rows
// waiting since then.
EventLog::EventLog(TDmMain& dataModule, QObject* parent)
    : QObject(parent), dm_(dataModule), rotateAtBytes_(EventFileRotation::defaultMaxBytes),
      rotateKeep_(EventFileRotation::defaultKeep)
{
    connect(&dm_, &TDmMain::connectionLost, this, [this](const QString& reason) {
        LogEvent(QStringLiteral("Spojení s databází přerušeno, obnovuje se: ") + reason);
    });
    connect(&dm_, &TDmMain::connectionRestored, this, [this] {
        // Counted before writing, because a successful WriteWaitingRows empties the queue; the
        // notice appears only when all rows went and some had waited.
        const int waited = waitingRows();
        if (WriteWaitingRows() && waited > 0)
            PostStringPacket(
                QStringLiteral("Události z doby bez databáze zapsány: %1").arg(waited));
        LogEvent(QStringLiteral("Spojení s databází obnoveno."));
    });
}

QString EventLog::eventLine(const QString& text)
{
    // A PIN sent to a modem (or echoed by it) is in no list, file or console line.
    return Clock::localNow().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char(' ') +
           GsmCommands::maskPin(text);
}

QString EventLog::oneLine(const QString& line)
{
    QString escaped;
    escaped.reserve(line.size());
    for (const QChar c : line) {
        const char16_t code = c.unicode();
        if (code == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (code == u'\r')
            escaped += QStringLiteral("\\r");
        else if (code == u'\n')
            escaped += QStringLiteral("\\n");
        // Other controls and the Unicode line and paragraph separators break lines too.
        else if ((code < 0x20 && code != u'\t') || code == 0x7F || code == 0x85 || code == 0x2028 ||
                 code == 0x2029)
            escaped += QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

// The list gets the text as given. The stored row has its PIN masked, double quotes turned into
// '_' and is cut to 255 characters.
void EventLog::LogEvent(const QString& text, int idModem, const QString& modemName)
{
    PostStringPacket(text);
    QString stored = GsmCommands::maskPin(text);
    stored.replace(QLatin1Char('"'), QLatin1Char('_'));
    Row row{DayNumber::now(), idModem, modemName, stored.left(255)};
    // Rows keep their order: a new one goes behind those still waiting.
    if (holds_ > 0 || !waiting_.isEmpty() || !dm_.isConnected()) {
        keepRow(std::move(row));
        // Under a hold the queue only grows; the last RowHold's destructor writes it.
        if (holds_ == 0)
            WriteWaitingRows();
        return;
    }
    try {
        insertRow(row);
    } catch (const std::runtime_error& error) {
        // A connection failure keeps the row for later. Any other error drops the row and reports
        // it.
        if (dm_.ConnectionFailed(QString::fromUtf8(error.what()))) {
            keepRow(std::move(row));
            return;
        }
        // The event itself is in the list already; say why its row is missing.
        PostStringPacket(QStringLiteral("Udalosti: ") + QString::fromStdString(error.what()));
    }
}

void EventLog::insertRow(const Row& row)
{
    // COALESCE stores '' when modemName is null. The computer name is added so that rows of
    // different stations can be told apart.
    dm_.ExecuteSql(QStringLiteral("INSERT  INTO Udalosti (Cas, ComputerName, IdModem, "
                                  "ModemName, Udalost) SELECT  ?, ?, ?, COALESCE(?, ''), ?"),
                   {row.cas, LiftGlobal::LocalComputerName, row.idModem, row.modemName, row.text});
}

void EventLog::keepRow(Row row)
{
    // The queue is capped at maxWaitingRows. When it is full, the oldest row is dropped and
    // counted, and since the file's first line must go too, the file is rewritten whole; otherwise
    // one line is appended.
    if (waiting_.size() >= maxWaitingRows) {
        waiting_.removeFirst();
        ++droppedRows_;
        waiting_.append(std::move(row));
        rewriteWaiting();
        return;
    }
    waiting_.append(std::move(row));
    appendWaiting(waiting_.constLast());
}

namespace {

QByteArray rowLine(double cas, int idModem, const QString& modemName, const QString& text)
{
    // One compact JSON object per line, so the file can be read back line by line and a torn last
    // line is skipped alone.
    return QJsonDocument(QJsonObject{{QStringLiteral("cas"), cas},
                                     {QStringLiteral("idModem"), idModem},
                                     {QStringLiteral("modemName"), modemName},
                                     {QStringLiteral("text"), text}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

} // namespace

// Must be called to mirror the queue to a file; until then, rows live only in memory. Keys missing
// in a parsed line come back as 0 or "" by QJsonValue's conversions.
void EventLog::keepWaitingRowsIn(const QString& path)
{
    waitingPath_ = path;
    QList<Row> left;
    QFile file(path);
    // A missing or unreadable file leaves nothing to reload, and rewriteWaiting then writes only
    // this run's rows.
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            // A line cut off by the end of the run is no row.
            const QJsonObject object = QJsonDocument::fromJson(file.readLine()).object();
            if (!object.contains(QStringLiteral("text")))
                continue;
            left.append({object.value(QStringLiteral("cas")).toDouble(),
                         object.value(QStringLiteral("idModem")).toInt(),
                         object.value(QStringLiteral("modemName")).toString(),
                         object.value(QStringLiteral("text")).toString()});
        }
    }
    // What an earlier run left goes before what this one has logged so far.
    fromEarlierRun_ = left.size();
    // For example, 3 reloaded rows and 2 already queued give a queue of 5 with fromEarlierRun_ =
    // 3, and the file is rewritten to hold all 5.
    waiting_ = left + waiting_;
    rewriteWaiting();
}

void EventLog::appendWaiting(const Row& row)
{
    // With no path set, the queue is memory only.
    if (waitingPath_.isEmpty())
        return;
    // Handed to the system at once: a killed process loses nothing written so far.
    QFile file(waitingPath_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(rowLine(row.cas, row.idModem, row.modemName, row.text));
}

void EventLog::rewriteWaiting()
{
    if (waitingPath_.isEmpty())
        return;
    if (waiting_.isEmpty()) {
        QFile::remove(waitingPath_);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a crash leaves
    // either the old file or the new one whole. If open fails, the file keeps its old content.
    QSaveFile file(waitingPath_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const Row& row : std::as_const(waiting_))
        file.write(rowLine(row.cas, row.idModem, row.modemName, row.text));
    file.commit();
}

void EventLog::dropWrittenByEarlierRun()
{
    if (fromEarlierRun_ == 0)
        return;
    // The earlier run may have died between a commit and the rewrite of the file: a row of
    // this computer with the same time and text is in the table already. One read for all.
    const auto earlier = waiting_.mid(0, fromEarlierRun_);
    // The query covers the earlier rows' time span, widened by sameTime on each side. Rows at
    // 100.25 and 100.5 query from 100.25 - 5e-9 to 100.5 + 5e-9.
    double first = earlier.constFirst().cas;
    double last = first;
    for (const Row& row : earlier) {
        first = std::min(first, row.cas);
        last = std::max(last, row.cas);
    }
    // 5e-9 days times 86,400,000 ms per day is 0.432 ms.
    constexpr double sameTime = 5e-9; // days: under a millisecond
    QSqlQuery query(dm_.ADOConnMain());
    query.prepare(QStringLiteral("SELECT Cas, Udalost FROM Udalosti WHERE ComputerName = ? AND "
                                 "Cas BETWEEN ? AND ?"));
    query.addBindValue(LiftGlobal::LocalComputerName);
    query.addBindValue(first - sameTime);
    query.addBindValue(last + sameTime);
    // The error reaches the caller, which decides whether the connection failed.
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    QList<std::pair<double, QString>> written;
    while (query.next())
        written.append({query.value(0).toDouble(), query.value(1).toString()});
    QList<Row> left;
    for (const Row& row : earlier) {
        // Each match is erased, so two identical earlier rows are both dropped only if the table
        // holds two matching rows.
        const auto found = std::find_if(written.begin(), written.end(), [&row](const auto& w) {
            return std::abs(w.first - row.cas) < sameTime && w.second == row.text;
        });
        if (found != written.end())
            written.erase(found);
        else
            left.append(row);
    }
    // Only the earlier rows not found in the table remain, still ahead of this run's rows.
    waiting_ = left + waiting_.mid(fromEarlierRun_);
    fromEarlierRun_ = 0;
    rewriteWaiting();
}

// Holds nest: each hold raises the count, and writing resumes only when the count returns to zero.
EventLog::RowHold::RowHold(EventLog& log) : log_(log)
{
    ++log_.holds_;
}

EventLog::RowHold::~RowHold()
{
    if (--log_.holds_ == 0 && !log_.waiting_.isEmpty())
        log_.WriteWaitingRows();
}

// Inserts every queued row but removes none, so the caller can drop exactly that many after a
// commit. A throw on any row leaves the queue untouched.
int EventLog::InsertWaitingRows()
{
    if (!dm_.isConnected())
        return 0;
    dropWrittenByEarlierRun();
    for (const Row& row : std::as_const(waiting_))
        insertRow(row);
    return int(waiting_.size());
}

void EventLog::WaitingRowsCommitted(int count)
{
    // std::min keeps the removal within the queue if count exceeds its size.
    waiting_.remove(0, std::min<qsizetype>(count, waiting_.size()));
    rewriteWaiting();
}

// On a failed commit or any runtime_error, the transaction is rolled back and the queue is
// unchanged, so the row-by-row loop in WriteWaitingRows retries every row.
bool EventLog::writeWaitingTogether()
{
    QSqlDatabase db = dm_.ADOConnMain();
    if (!db.transaction())
        return false;
    try {
        const int count = InsertWaitingRows();
        if (db.commit()) {
            WaitingRowsCommitted(count);
            return true;
        }
    } catch (const std::runtime_error&) {
        // Written one by one below, where each failure is told.
    }
    db.rollback();
    return false;
}

// Returns false when the connection is missing and rows wait, or when it fails midway; otherwise
// returns true.
bool EventLog::WriteWaitingRows()
{
    if (!dm_.isConnected())
        return waiting_.isEmpty();
    try {
        dropWrittenByEarlierRun();
    } catch (const std::runtime_error& error) {
        if (dm_.ConnectionFailed(QString::fromUtf8(error.what())))
            return false;
        PostStringPacket(QStringLiteral("Udalosti: ") + QString::fromStdString(error.what()));
    }
    // One commit (one disk sync) for all of them; row by row only when that fails.
    if (waiting_.size() > 1)
        writeWaitingTogether();
    const qsizetype before = waiting_.size();
    while (!waiting_.isEmpty()) {
        try {
            insertRow(waiting_.first());
        } catch (const std::runtime_error& error) {
            // The failed row stays first for the next attempt. The file is rewritten only if rows
            // were removed, so its lines match the queue.
            if (dm_.ConnectionFailed(QString::fromUtf8(error.what()))) {
                if (waiting_.size() != before)
                    rewriteWaiting();
                return false;
            }
            PostStringPacket(QStringLiteral("Udalosti: ") + QString::fromStdString(error.what()));
        }
        // Reached after success and after a non-connection error; a row the table refuses is
        // dropped rather than retried forever.
        waiting_.removeFirst();
    }
    if (before > 0)
        rewriteWaiting();
    // The count of rows lost to the cap is reported once the queue has drained, then reset.
    if (droppedRows_ > 0) {
        PostStringPacket(QStringLiteral("Udalosti: %1 nejstarších událostí z doby bez databáze se "
                                        "nevešlo do paměti a nezapsalo se (jsou v seznamu "
                                        "událostí a v Events.txt, je-li zapnut).")
                             .arg(droppedRows_));
        droppedRows_ = 0;
    }
    return true;
}

// With file logging off, the line still goes to the file first, so a critical event survives even
// if the row cannot be stored.
void EventLog::LogCritical(const QString& text, int idModem, const QString& modemName)
{
    // With logging on, the list's handler writes the line to the file as usual.
    if (!loggingToFile_)
        appendToFile(eventLine(text));
    LogEvent(text, idModem, modemName);
}

void EventLog::AddEventLine(std::unique_ptr<TStringPacket> packet)
{
    // Past maxLines, the linesDropped oldest lines are removed and a "..." line at the top marks
    // the cut; that marker then counts as a line itself.
    if (lines_.rowCount() > maxLines) {
        lines_.removeRows(0, linesDropped);
        lines_.insertRows(0, 1);
        lines_.setData(lines_.index(0), QStringLiteral("        ..."));
    }
    const QString line = eventLine(packet->text);
    // The new line's row index is what lineAdded reports.
    const int row = lines_.rowCount();
    lines_.insertRows(row, 1);
    lines_.setData(lines_.index(row), line);
    if (loggingToFile_)
        appendToFile(line);
    if (consoleEcho_) {
        // Passed through oneLine, so each event takes exactly one console line, flushed at once.
        std::fprintf(stdout, "%s\n", oneLine(line).toLocal8Bit().constData());
        std::fflush(stdout);
    }
    emit lineAdded(row);
}

// Takes effect on the next appendToFile, which passes both values to EventFileRotation.
void EventLog::setRotation(qint64 maxBytes, int keep)
{
    rotateAtBytes_ = maxBytes;
    rotateKeep_ = keep;
}

void EventLog::appendToFile(const QString& line)
{
    // Errors of the file (locked, disk full) are ignored: list and table are unaffected.
    QFile file(eventFilePath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    // A full file is renamed away whole, before the line: every line is in exactly one file.
    if (EventFileRotation::rotateIfNeeded(eventFilePath_, file.size(), rotateAtBytes_,
                                          rotateKeep_)) {
        file.close();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
    }
    QTextStream out(&file);
    out << oneLine(line) << '\n';
    // The stream is flushed into the QFile and the QFile to the system, so the line is written
    // before the function returns.
    out.flush();
    file.flush();
}
