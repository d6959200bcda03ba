/*
 * Wraps a BoardSimServer that lives on a private QThread and forwards each public call to it.
 * onServer runs a function on that thread through a blocking queued call and returns its value, so
 * the caller waits until the simulator has carried it out. onBoard adds the lookup by serial
 * number and reports whether the board exists. Per-board getters start from a fallback value (-1,
 * empty or false), which stays when the serial is unknown. Because every call blocks, calling from
 * the simulator's own thread would deadlock.
 */
#include "BoardSimulator.h"

#include "BoardSimServer.h"
#include "SimulatedBoard.h"

#include <QMetaObject>

#include <type_traits>

// The server is created without a parent, because an object with a parent cannot be moved to
// another thread.
BoardSimulator::BoardSimulator() : m_server(new BoardSimServer)
{
    m_thread.setObjectName(QStringLiteral("BoardSimulator"));
    // The server is moved before the thread starts, so its sockets, timers and slots all run on
    // that thread.
    m_server->moveToThread(&m_thread);
    // the server and its sockets are deleted on their own thread as it ends
    QObject::connect(&m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    m_thread.start();
}

BoardSimulator::~BoardSimulator()
{
    // close must run before quit, because it goes through onServer, which needs the thread's event
    // loop to still be running.
    close();
    m_thread.quit();
    // The deleteLater queued on finished disposes of the server as the thread ends, and wait
    // returns only after the thread has ended.
    m_thread.wait();
}

// Runs function on the simulator's thread and hands back its result.
template <typename Function> auto BoardSimulator::onServer(Function function) const
{
    using Result = std::invoke_result_t<Function, BoardSimServer&>;
    // The pointer is copied so the lambda can capture it.
    BoardSimServer* server = m_server;
    // A void function has no result to carry back, so it is only invoked.
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            server, [&] { function(*server); }, Qt::BlockingQueuedConnection);
    } else {
        // Result must be default-constructible. The lambda captures locals by reference, which
        // works because the blocking call returns only after the lambda has run.
        Result result{};
        QMetaObject::invokeMethod(
            server, [&] { result = function(*server); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

template <typename Function>
bool BoardSimulator::onBoard(const QString& serial, Function function) const
{
    // The returned bool tells whether the board exists, not what function did with it.
    return onServer([&](BoardSimServer& server) {
        SimulatedBoard* board = server.device(serial);
        if (board)
            function(*board);
        return board != nullptr;
    });
}

bool BoardSimulator::listen(const QString& serverName)
{
    return onServer([&](BoardSimServer& server) { return server.listen(serverName); });
}

void BoardSimulator::close()
{
    onServer([](BoardSimServer& server) { server.close(); });
}

bool BoardSimulator::isListening() const
{
    return onServer([](BoardSimServer& server) { return server.isListening(); });
}

QString BoardSimulator::serverName() const
{
    return onServer([](BoardSimServer& server) { return server.serverName(); });
}

QString BoardSimulator::errorString() const
{
    return onServer([](BoardSimServer& server) { return server.errorString(); });
}

bool BoardSimulator::addBoard(const QString& serial)
{
    return addDevice(serial, BoardDescription);
}

bool BoardSimulator::addDevice(const QString& serial, const QString& description)
{
    return onServer([&](BoardSimServer& server) {
        // Only a device whose description equals BoardDescription answers commands; for example,
        // addDevice("X", "Other") adds a device that only listens.
        return server.addDevice(serial, description, description == BoardDescription) != nullptr;
    });
}

QString BoardSimulator::boardSerial(int number)
{
    // Example: 7 gives "HLV0007". The number is padded to four digits but never cut, so 12345
    // gives "HLV12345".
    return QStringLiteral("HLV%1").arg(number, 4, 10, QLatin1Char('0'));
}

QList<UsbDeviceInfo> BoardSimulator::devices() const
{
    return onServer([](BoardSimServer& server) {
        QList<UsbDeviceInfo> present;
        for (SimulatedBoard* board : server.devices()) {
            if (board->isPresent())
                present.append(board->info());
        }
        return present;
    });
}

bool BoardSimulator::hasDevice(const QString& serial) const
{
    return onBoard(serial, [](SimulatedBoard&) {});
}

bool BoardSimulator::placeCall(const QString& serial, const QString& clip, const QString& id)
{
    // Example: clip "0123" and id "5" send "CLIP 0123\r\nID 5\r\n" as a single write.
    return sendBytes(serial, QStringLiteral("CLIP %1\r\nID %2\r\n").arg(clip, id).toLatin1());
}

bool BoardSimulator::sendLine(const QString& serial, const QString& text)
{
    return sendBytes(serial, text.toLatin1() + "\r\n");
}

bool BoardSimulator::sendBytes(const QString& serial, const QByteArray& bytes)
{
    // sent stays false both for an unknown serial and for a board that no host has opened, since
    // send needs a host.
    bool sent = false;
    onBoard(serial, [&](SimulatedBoard& board) { sent = board.send(bytes); });
    return sent;
}

bool BoardSimulator::setAnswer(const QString& serial, BoardAnswer answer, const QString& command)
{
    return onBoard(serial, [&](SimulatedBoard& board) { board.setAnswer(answer, command); });
}

bool BoardSimulator::setReplyDelay(const QString& serial, int milliseconds)
{
    return onBoard(serial, [&](SimulatedBoard& board) { board.setReplyDelay(milliseconds); });
}

bool BoardSimulator::setBoardMode(const QString& serial, int mode)
{
    return onBoard(serial, [&](SimulatedBoard& board) { board.setMode(mode); });
}

int BoardSimulator::boardMode(const QString& serial) const
{
    // -1 tells an unknown serial apart from the modes 0 and 1.
    int mode = -1;
    onBoard(serial, [&](SimulatedBoard& board) { mode = board.mode(); });
    return mode;
}

bool BoardSimulator::setLoaderScript(const QString& serial, const LoaderScript& script)
{
    return onBoard(serial, [&](SimulatedBoard& board) { board.setLoaderScript(script); });
}

QList<QByteArray> BoardSimulator::loaderBlocks(const QString& serial) const
{
    QList<QByteArray> blocks;
    onBoard(serial, [&](SimulatedBoard& board) { blocks = board.loaderBlocks(); });
    return blocks;
}

QList<RtsChange> BoardSimulator::rtsChanges(const QString& serial) const
{
    QList<RtsChange> changes;
    onBoard(serial, [&](SimulatedBoard& board) { changes = board.rtsChanges(); });
    return changes;
}

qint64 BoardSimulator::clockMs(const QString& serial) const
{
    // -1 marks an unknown serial; a known board's clock starts at 0 when the board is created.
    qint64 now = -1;
    onBoard(serial, [&](SimulatedBoard& board) { now = board.clockMs(); });
    return now;
}

QMap<QString, QString> BoardSimulator::parameters(const QString& serial) const
{
    QMap<QString, QString> values;
    onBoard(serial, [&](SimulatedBoard& board) { values = board.parameters(); });
    return values;
}

bool BoardSimulator::setCtsBit(const QString& serial, bool set)
{
    return onBoard(serial, [&](SimulatedBoard& board) { board.setCtsBit(set); });
}

bool BoardSimulator::unplug(const QString& serial)
{
    // Unplugging a board that a host has opened also aborts that host's connection.
    return onBoard(serial, [](SimulatedBoard& board) { board.setPresent(false); });
}

bool BoardSimulator::plug(const QString& serial)
{
    return onBoard(serial, [](SimulatedBoard& board) { board.setPresent(true); });
}

bool BoardSimulator::isOpen(const QString& serial) const
{
    bool open = false;
    onBoard(serial, [&](SimulatedBoard& board) { open = board.isOpen(); });
    return open;
}

BoardLines BoardSimulator::lines(const QString& serial) const
{
    BoardLines lines;
    onBoard(serial, [&](SimulatedBoard& board) { lines = board.lines(); });
    return lines;
}

QStringList BoardSimulator::commandLog(const QString& serial) const
{
    QStringList log;
    onBoard(serial, [&](SimulatedBoard& board) { log = board.commandLog(); });
    return log;
}

bool BoardSimulator::clearCommandLog(const QString& serial)
{
    return onBoard(serial, [](SimulatedBoard& board) { board.clearCommandLog(); });
}

int BoardSimulator::pendingReplies(const QString& serial) const
{
    int count = 0;
    onBoard(serial, [&](SimulatedBoard& board) { count = board.pendingReplies(); });
    return count;
}
