#pragma once

#include "BoardAnswer.h"
#include "BoardLines.h"
#include "BoardLoader.h"
#include "UsbDeviceInfo.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>

class BoardSimServer;

// The receiver-board simulator as tests, the demo and the movexa-boardsim program use it.
// The bus runs on a thread of its own, so a test may drive TFT232 (which waits for the
// simulator's answers) on its own thread; every call here returns after the simulator has
// carried it out. Call it from any thread but the simulator's own.
//
// Boards have the description "Halvox"; other devices only listen. Per-board calls return
// false (or an empty value) for an unknown serial number.
class BoardSimulator
{
public:
    static inline const QString BoardDescription = QStringLiteral("Halvox");

    BoardSimulator();
    ~BoardSimulator(); // the bus goes away: every open device drops

    BoardSimulator(const BoardSimulator&) = delete;
    BoardSimulator& operator=(const BoardSimulator&) = delete;

    // The name MOVEXA_USB_SIM gives the host; fails while another simulator serves it.
    bool listen(const QString& serverName);
    void close(); // stop serving; listen again to come back
    bool isListening() const;
    QString serverName() const;
    QString errorString() const;

    // The bus, in listing order.
    bool addBoard(const QString& serial);
    bool addDevice(const QString& serial, const QString& description);
    static QString boardSerial(int number);      // HLV0001, HLV0002…
    QList<UsbDeviceInfo> devices() const;        // those on the bus now
    bool hasDevice(const QString& serial) const; // on the bus or unplugged

    // What a board sends.
    bool placeCall(const QString& serial, const QString& clip, const QString& id);
    bool sendLine(const QString& serial, const QString& text); // text + CR LF
    bool sendBytes(const QString& serial, const QByteArray& bytes);

    // How a board answers. An empty command sets the answer of every command and forgets the
    // per-command ones; a command ending in * covers every command that begins so.
    bool setAnswer(const QString& serial, BoardAnswer answer, const QString& command = {});
    bool setReplyDelay(const QString& serial, int milliseconds);
    bool setBoardMode(const QString& serial, int mode); // 1 day, 0 night; AT@MOD? reports it
    int boardMode(const QString& serial) const;         // -1 for an unknown serial
    // The firmware loader's behaviour and the blocks it has taken.
    bool setLoaderScript(const QString& serial, const LoaderScript& script);
    QList<QByteArray> loaderBlocks(const QString& serial) const;
    // RTS changes since the board was added, and the clock they are timed by.
    QList<RtsChange> rtsChanges(const QString& serial) const;
    qint64 clockMs(const QString& serial) const;
    // The settings the board keeps (P01…P16, MOD, TYPE, TYPG); empty for an unknown serial.
    QMap<QString, QString> parameters(const QString& serial) const;
    bool setCtsBit(const QString& serial, bool set); // clear (the default): supplied

    // Leaving the bus and coming back.
    bool unplug(const QString& serial);
    bool plug(const QString& serial);

    // What a board has seen.
    bool isOpen(const QString& serial) const;
    BoardLines lines(const QString& serial) const;
    QStringList commandLog(const QString& serial) const; // commands without CR, in order
    bool clearCommandLog(const QString& serial);
    int pendingReplies(const QString& serial) const; // replies still waiting for their delay

private:
    template <typename Function> auto onServer(Function function) const;
    template <typename Function> bool onBoard(const QString& serial, Function function) const;

    mutable QThread m_thread;
    BoardSimServer* m_server;
};
