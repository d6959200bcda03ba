#pragma once

#include <QByteArray>

class ParvelLink;

// The recording handshake with the board, one tick of the recorder's 250 ms timer at a time:
// "AT@OGRIE\r\n" asks the board to record; "WAIT RTS\r\n" means it listens, and RTS is
// cleared while the message plays into it; "ERR\r\n" refuses; no answer for more than
// MaxSilenceTicks ticks sends "AT@RESET\r\n". RTS is set again whenever the recording ends.
class RecorderDialogue
{
public:
    static constexpr int MaxSilenceTicks = 42;

    enum class Event
    {
        None,
        StartPlaying,     // "WAIT RTS": RTS is cleared, play the file now
        RecordImpossible, // "ERR"
        NoAnswer          // silence: "AT@RESET" was sent
    };

    explicit RecorderDialogue(ParvelLink& link) : m_link(link) {}

    void request(); // sets RTS, drains the queue, sends "AT@OGRIE\r\n"
    Event tick();   // only while a request is waiting
    void finish();  // the recording ended (file end, time limit, stop): RTS set
    void cancel();  // the window closes while waiting

    bool isWaiting() const { return m_waiting; }
    bool isRecording() const { return m_recording; }
    int silenceTicks() const { return m_silenceTicks; }

    void setRts(bool set); // through the link's device, when there is one

private:
    ParvelLink& m_link;
    bool m_waiting = false;
    bool m_recording = false;
    int m_silenceTicks = 0;
};
