#pragma once

#include "FT232.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The link state of the program run: the chosen board, the boards found, the receive buffer
// and the paths of the last files. One object, owned by the main window and handed to every
// other window; the windows are modal, so it has one user at a time. Everything on the
// window thread.
class ParvelLink
{
public:
    static constexpr int SerialSlots = 65;
    static constexpr int BaudRate = 9600;
    static inline const QString BoardDescription = QStringLiteral("Halvox");
    static inline const QString BoardPrefix = QStringLiteral("HLV");
    // At most this many bytes are taken from the receive queue in one poll; the rest waits.
    static constexpr int MaxReceiveChunk = 4096;

    // Why opening the chosen board failed.
    enum class OpenFailure
    {
        None,
        NotConnected, // not on the bus (unplugged, gone)
        InUse         // there, but another program holds it (or access is denied)
    };

    ParvelLink();
    ~ParvelLink();

    ParvelLink(const ParvelLink&) = delete;
    ParvelLink& operator=(const ParvelLink&) = delete;

    // Fills Serials (description "Halvox" only) and FtdiCount; listing errors are not
    // reported, the list is what could be read.
    void FindDevices();
    // Counts the filled slots beginning with "HLV" into BoardCount.
    int CountBoards();

    // Opens the board in slot SelIndex with the line set-up: open by serial, 10 ms, bit mode
    // reset, DTR set, RTS cleared, 9600 baud, 10 ms. Replaces Device; on failure Device is
    // none and the text for the user is in *message.
    OpenFailure OpenLink(QString* message);
    void CloseLink();
    bool isOpen() const { return Device != nullptr; }
    QString chosenSerial() const { return Serials.value(SelIndex); }
    static QString openFailureText(const QString& serial, OpenFailure failure);

    // Writes the bytes one at a time; false at the first byte not written (and for an empty
    // text, which writes nothing). The caller keeps the result in LastSendOk.
    bool SendText(const QByteArray& text);
    // The bytes waiting in the receive queue (at most MaxReceiveChunk). When bytes are waiting
    // that cannot be read, the link is re-opened silently on the same serial.
    QByteArray ReceiveText();
    // Reads and discards what waits, and empties RxBuffer: before a window's dialogue.
    void DrainReceiveQueue();
    // The last re-open in ReceiveText failed: the board is gone until a re-open succeeds.
    bool linkLost() const { return m_linkLost; }

    // Stores the data folder, with a trailing separator, in ExeDir.
    void ProgramFolder();
    QString halvIniPath();

    // The link state, named as the windows know it.
    std::unique_ptr<TFT232> Device;
    QStringList Serials;
    int FtdiCount = 0;
    int BoardCount = 0;
    int SelIndex = 0;
    bool Selected = false;
    QByteArray RxBuffer;
    bool LastSendOk = true;
    QString ExeDir;
    QString HexPath;
    QString AudioPath;
    bool CommandsLoaded = false;
    int BlockCount = 0;

private:
    bool reopen();

    bool m_linkLost = false;
};
