#include "EventLog.h"

#include "Clock.h"
#include "DayNumber.h"
#include "EventFileRotation.h"
#include "GsmCommand.h"
#include "LiftGlobal.h"
#include "TDmMain.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

EventLog::EventLog(TDmMain& dataModule, QObject* parent)
    : QObject(parent), dm_(dataModule), rotateAtBytes_(EventFileRotation::defaultMaxBytes),
      rotateKeep_(EventFileRotation::defaultKeep)
{
    connect(&dm_, &TDmMain::connectionLost, this, [this](const QString& reason) {
        LogEvent(QStringLiteral("Spojení s databází přerušeno, obnovuje se: ") + reason);
    });
    connect(&dm_, &TDmMain::connectionRestored, this, [this] {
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

void EventLog::LogEvent(const QString& text, int idModem, const QString& modemName)
{
    PostStringPacket(text);
    QString stored = GsmCommands::maskPin(text);
    stored.replace(QLatin1Char('"'), QLatin1Char('_'));
    Row row{DayNumber::now(), idModem, modemName, stored.left(255)};
    // Rows keep their order: a new one goes behind those still waiting.
    if (holds_ > 0 || !waiting_.isEmpty() || !dm_.isConnected()) {
        keepRow(std::move(row));
        if (holds_ == 0)
            WriteWaitingRows();
        return;
    }
    try {
        insertRow(row);
    } catch (const std::runtime_error& error) {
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
    dm_.ExecuteSql(QStringLiteral("INSERT  INTO Udalosti (Cas, ComputerName, IdModem, "
                                  "ModemName, Udalost) SELECT  ?, ?, ?, COALESCE(?, ''), ?"),
                   {row.cas, LiftGlobal::LocalComputerName, row.idModem, row.modemName, row.text});
}

void EventLog::keepRow(Row row)
{
    if (waiting_.size() >= maxWaitingRows) {
        waiting_.removeFirst();
        ++droppedRows_;
    }
    waiting_.append(std::move(row));
}

EventLog::RowHold::RowHold(EventLog& log) : log_(log)
{
    ++log_.holds_;
}

EventLog::RowHold::~RowHold()
{
    if (--log_.holds_ == 0 && !log_.waiting_.isEmpty())
        log_.WriteWaitingRows();
}

int EventLog::InsertWaitingRows()
{
    if (!dm_.isConnected())
        return 0;
    for (const Row& row : std::as_const(waiting_))
        insertRow(row);
    return int(waiting_.size());
}

void EventLog::WaitingRowsCommitted(int count)
{
    waiting_.remove(0, std::min<qsizetype>(count, waiting_.size()));
}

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

bool EventLog::WriteWaitingRows()
{
    if (!dm_.isConnected())
        return waiting_.isEmpty();
    // One commit (one disk sync) for all of them; row by row only when that fails.
    if (waiting_.size() > 1)
        writeWaitingTogether();
    while (!waiting_.isEmpty()) {
        try {
            insertRow(waiting_.first());
        } catch (const std::runtime_error& error) {
            if (dm_.ConnectionFailed(QString::fromUtf8(error.what())))
                return false;
            PostStringPacket(QStringLiteral("Udalosti: ") + QString::fromStdString(error.what()));
        }
        waiting_.removeFirst();
    }
    if (droppedRows_ > 0) {
        PostStringPacket(QStringLiteral("Udalosti: %1 nejstarších událostí z doby bez databáze se "
                                        "nevešlo do paměti a nezapsalo se (jsou v seznamu "
                                        "událostí a v Events.txt, je-li zapnut).")
                             .arg(droppedRows_));
        droppedRows_ = 0;
    }
    return true;
}

void EventLog::LogCritical(const QString& text, int idModem, const QString& modemName)
{
    // With logging on, the list's handler writes the line to the file as usual.
    if (!loggingToFile_)
        appendToFile(eventLine(text));
    LogEvent(text, idModem, modemName);
}

void EventLog::AddEventLine(std::unique_ptr<TStringPacket> packet)
{
    if (lines_.rowCount() > maxLines) {
        lines_.removeRows(0, linesDropped);
        lines_.insertRows(0, 1);
        lines_.setData(lines_.index(0), QStringLiteral("        ..."));
    }
    const QString line = eventLine(packet->text);
    const int row = lines_.rowCount();
    lines_.insertRows(row, 1);
    lines_.setData(lines_.index(row), line);
    if (loggingToFile_)
        appendToFile(line);
    if (consoleEcho_) {
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    emit lineAdded(row);
}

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
    out << line << '\n';
    out.flush();
    file.flush();
}
