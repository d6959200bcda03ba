#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>
#include <optional>

// One line of a dispatcher's MOVEXA_TRACE output: "trace: t=<ms> <kind> name=value ...".
struct TraceLine
{
    qint64 t = 0; // system clock of the dispatcher, milliseconds since 1970
    QString kind; // started, request, peers
    QHash<QString, QString> fields;

    QString value(const QString& name) const { return fields.value(name); }
    qint64 number(const QString& name) const { return fields.value(name).toLongLong(); }

    static std::optional<TraceLine> Parse(const QByteArray& line);
};

// A real Movexa process (offscreen, traced) and what it has printed so far.
class DispatcherProcess : public QObject
{
public:
    DispatcherProcess(const QString& name, const QProcessEnvironment& environment);
    ~DispatcherProcess() override;

    QString name() const { return name_; }
    void start(const QString& program);
    // SIGTERM, the way a service stop closes the program; true when it ended by itself.
    bool stop();
    // SIGKILL: the program dies on the spot, as in a crash or a power cut.
    void kill();

    qsizetype traceCount() const { return trace_.size(); }
    // How many lines of its output so far contain the text (event lines with --console-events).
    qsizetype linesWith(const QString& text);
    // The first line of that kind from index from on that satisfies the condition; the event
    // loop runs while waiting.
    std::optional<TraceLine> waitFor(const QString& kind,
                                     const std::function<bool(const TraceLine&)>& condition,
                                     int timeoutMs, qsizetype from = 0);

    // The index in the trace of the first line of that kind from index from on that satisfies
    // the condition; -1 when there is none so far.
    qsizetype indexOf(const QString& kind, const std::function<bool(const TraceLine&)>& condition,
                      qsizetype from = 0);

    // How many lines of that kind so far satisfy the condition.
    qsizetype count(const QString& kind, const std::function<bool(const TraceLine&)>& condition);

private:
    void readOutput();

    QString name_;
    QProcess process_;
    QByteArray pending_;
    QList<TraceLine> trace_;
    QStringList lines_;
};

// The environment of one workstation on this machine: its own HOME, XDG folders and data folder
// under root/name, offscreen, traced, bound to address, on the shared database and UDP port.
// The workstation's receiver boards: those of the simulator bus, or none when bus is empty.
void SetBoardBus(QProcessEnvironment& env, const QString& bus);

QProcessEnvironment WorkstationEnvironment(const QString& root, const QString& name,
                                           const QString& address, const QString& database,
                                           const QString& hosts, int port);
