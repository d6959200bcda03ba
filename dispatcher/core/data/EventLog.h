#pragma once

#include "StringPacket.h"

#include <QObject>
#include <QStringListModel>

#include <QList>

#include <memory>

class TDmMain;

// The dispatcher's event log: the event list shown on the events page, the Udalosti rows and,
// when switched on, the file Events.txt.
class EventLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxLines = 1000;
    static constexpr int linesDropped = 100;

    explicit EventLog(TDmMain& dataModule, QObject* parent = nullptr);

    static constexpr int maxWaitingRows = 10000;

    // Event list line plus a Udalosti row; idModem 0 and an empty name when no line is concerned.
    // While the database server is away the row waits here, with its time, and is written
    // when the server is back.
    void LogEvent(const QString& text, int idModem = 0, const QString& modemName = {});

    // An event that must leave a trace even when Events.txt is switched off (a lost call): it
    // goes to the file at once, when the file can be written, and then like LogEvent.
    void LogCritical(const QString& text, int idModem = 0, const QString& modemName = {});

    // Handler of an event text posted with PostStringPacket: list, file, console.
    void AddEventLine(std::unique_ptr<TStringPacket> packet);

    QStringListModel* lines() { return &lines_; }

    // Writes the rows that waited for the database, oldest first, in one transaction; true when
    // none waits now.
    bool WriteWaitingRows();

    // While one lives, event rows wait instead of being written one by one: a registration
    // commit takes them into its transaction (InsertWaitingRows), and the last hold to end
    // writes what is left in one transaction. The lines appear in the list at once.
    class RowHold
    {
    public:
        explicit RowHold(EventLog& log);
        ~RowHold();
        RowHold(const RowHold&) = delete;
        RowHold& operator=(const RowHold&) = delete;

    private:
        EventLog& log_;
    };

    // Inserts the waiting rows in the transaction the caller holds open, without forgetting
    // them; throws when the database refuses. The number inserted, for WaitingRowsCommitted.
    int InsertWaitingRows();
    // The first count waiting rows are committed: they wait no more.
    void WaitingRowsCommitted(int count);
    int waitingRows() const { return int(waiting_.size()); }

    // Rows that wait for the database are kept in this file too (one JSON line each), so that a
    // dispatcher that dies during an outage loses none: rows an earlier run left there wait
    // again from now on, and those it had written after all are not written twice.
    void keepWaitingRowsIn(const QString& path);
    QString waitingRowsPath() const { return waitingPath_; }

    void setEventFilePath(const QString& path) { eventFilePath_ = path; }
    QString eventFilePath() const { return eventFilePath_; }
    void setLoggingToFile(bool on) { loggingToFile_ = on; }
    bool loggingToFile() const { return loggingToFile_; }
    void setConsoleEcho(bool on) { consoleEcho_ = on; }
    // Events.txt starts anew at maxBytes (0: never), keeping keep numbered older files.
    void setRotation(qint64 maxBytes, int keep);

    static QString eventLine(const QString& text); // local time, a blank, the text
    // An event line as Events.txt and the console get it: one event is one line, whatever its
    // text holds (a line name, a modem's answer of several lines). Line breaks become "\r" and
    // "\n", other control characters and line separators "\uXXXX", a backslash "\\".
    static QString oneLine(const QString& line);

signals:
    void lineAdded(int row);

private:
    struct Row
    {
        double cas = 0;
        int idModem = 0;
        QString modemName;
        QString text;
    };

    void appendToFile(const QString& line);
    void insertRow(const Row& row);
    void keepRow(Row row);
    void appendWaiting(const Row& row);
    void rewriteWaiting();
    void dropWrittenByEarlierRun();
    bool writeWaitingTogether();

    TDmMain& dm_;
    QStringListModel lines_;
    QString eventFilePath_;
    QString waitingPath_;
    bool loggingToFile_ = false;
    bool consoleEcho_ = false;
    qint64 rotateAtBytes_;
    int rotateKeep_;
    QList<Row> waiting_;
    qsizetype fromEarlierRun_ = 0; // the first rows of waiting_, left by an earlier run
    int droppedRows_ = 0;
    int holds_ = 0;
};
