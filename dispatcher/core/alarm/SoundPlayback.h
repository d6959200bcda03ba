#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QProcess;

// Plays alert sounds in a player process of their own (MovexaSound), so that nothing the audio
// system does can hold the dispatcher's main thread: starting, pausing and stopping never wait
// for the player, a player still running after the time limit is killed, and a stopped player
// is killed rather than waited for. A failed or missing player means no sound, nothing more.
class SoundPlayback : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultTimeLimitMs = 120000;

    explicit SoundPlayback(QObject* parent = nullptr);
    ~SoundPlayback() override;

    // MOVEXA_SOUND_PLAYER when set, else MovexaSound beside the running program.
    static QString defaultPlayerProgram();
    void setPlayerProgram(const QString& program) { program_ = program; }
    QString playerProgram() const { return program_; }
    void setTimeLimitMs(int milliseconds) { timeLimitMs_ = milliseconds; }

    // Stops what plays and starts path; returns at once.
    void play(const QString& path);
    void pause();
    void resume();
    void stop();

    bool isPlaying() const { return current_ != nullptr; }
    QUrl source() const { return source_; } // the file of the last play
    // Player processes not yet gone (a stopped one counts until the system has ended it).
    int runningPlayers() const;

signals:
    // The sound ended by itself, could not be played, or ran past the time limit.
    void finished();
    // Before finished: the player could not be started, could not play the file (no audio
    // device, a file it cannot read) or ran past the time limit.
    void failed(const QString& reason);
    // The player reached the end of the sound.
    void played();

private:
    void playerEnded(QProcess* player);

    QString program_;
    int timeLimitMs_ = defaultTimeLimitMs;
    QProcess* current_ = nullptr;
    QUrl source_;
};
