#pragma once

#include "BoardAnswer.h"
#include "BoardLines.h"
#include "BoardLoader.h"
#include "BoardParameters.h"
#include "UsbDeviceInfo.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QLocalSocket;

// One simulated USB device on the simulator's bus. A receiver board (answersCommands) runs
// the board's command set: commands end with CR, replies end with CR LF; any other device
// only listens. Lives on the simulator's thread.
class SimulatedBoard : public QObject
{
    Q_OBJECT

public:
    SimulatedBoard(const QString& serial, const QString& description, bool answersCommands,
                   QObject* parent = nullptr);

    QString serial() const { return m_serial; }
    UsbDeviceInfo info() const { return {m_description, m_serial}; }
    bool isPresent() const { return m_present; }
    bool isOpen() const { return m_host != nullptr; }
    QLocalSocket* host() const { return m_host; }

    // The host's side, as the server receives it.
    void attach(QLocalSocket* host);
    void detach();
    void receive(const QByteArray& bytes);
    void setControlLines(quint8 lines);
    void setBaudRate(quint32 rate);
    void purge(quint8 what);

    // Scripting.
    void setPresent(bool present); // leaving the bus closes the host's connection
    bool send(const QByteArray& bytes);
    void setReplyDelay(int milliseconds); // also for replies still waiting
    void setAnswer(BoardAnswer answer, const QString& command);
    void setMode(int mode) { m_parameters.apply(QStringLiteral("AT@MOD") + QString::number(mode)); }
    int mode() const { return m_parameters.values().value(QStringLiteral("MOD")).toInt(); }
    QMap<QString, QString> parameters() const { return m_parameters.values(); }
    void setCtsBit(bool set);
    BoardLines lines() const { return m_lines; }
    int pendingReplies() const { return int(m_pending.size()); }
    QStringList commandLog() const { return m_log; }
    void setLoaderScript(const LoaderScript& script) { m_loader.setScript(script); }
    QList<QByteArray> loaderBlocks() const { return m_loader.blocks(); }
    QList<RtsChange> rtsChanges() const { return m_rtsChanges; }
    qint64 clockMs() const { return m_clock.elapsed(); }
    void clearCommandLog() { m_log.clear(); }

private:
    struct PendingReply
    {
        qint64 arrivedMs = 0;
        QByteArray bytes;
    };

    static constexpr int MaxCommandLength = 1024;

    void handleCommand(const QByteArray& line);
    QString reply(const QString& command);
    BoardAnswer answerFor(const QString& command) const;
    void queueReply(const QByteArray& bytes);
    void sendDueReplies();
    void sendModemStatus();

    QString m_serial;
    QString m_description;
    bool m_answersCommands;
    bool m_present = true;
    QLocalSocket* m_host = nullptr;
    BoardLines m_lines;
    quint32 m_modemStatus = 0;    // CTS clear: the board is supplied
    BoardParameters m_parameters; // MOD: 1 day, 0 night
    BoardLoader m_loader;
    QList<RtsChange> m_rtsChanges;
    QByteArray m_command;
    QStringList m_log;
    BoardAnswer m_answer = BoardAnswer::Normal;
    QHash<QString, BoardAnswer> m_commandAnswers; // by command; a trailing * matches a prefix
    int m_replyDelay = 0;
    QList<PendingReply> m_pending;
    QTimer m_replyTimer;
    QElapsedTimer m_clock;
};
