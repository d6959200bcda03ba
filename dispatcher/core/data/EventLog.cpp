#include "EventLog.h"

#include "Clock.h"
#include "LiftGlobal.h"
#include "TDmMain.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

EventLog::EventLog(TDmMain& dataModule, QObject* parent) : QObject(parent), dm_(dataModule) {}

QString EventLog::eventLine(const QString& text)
{
    return Clock::localNow().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char(' ') +
           text;
}

void EventLog::LogEvent(const QString& text, int idModem, const QString& modemName)
{
    PostStringPacket(text);
    QString stored = text;
    stored.replace(QLatin1Char('"'), QLatin1Char('_'));
    try {
        dm_.ExecuteSql(QStringLiteral("INSERT  INTO Udalosti (Cas, ComputerName, IdModem, "
                                      "ModemName, Udalost) SELECT  Now() , ?, ?, COALESCE(?, ''), ?"),
                       {LiftGlobal::LocalComputerName, idModem, modemName, stored.left(255)});
    } catch (const std::runtime_error& error) {
        // The event itself is in the list already; say why its row is missing.
        PostStringPacket(QStringLiteral("Udalosti: ") + QString::fromStdString(error.what()));
    }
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

void EventLog::appendToFile(const QString& line)
{
    // Errors of the file (locked, disk full) are ignored: list and table are unaffected.
    QFile file(eventFilePath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << line << '\n';
    out.flush();
    file.flush();
}
