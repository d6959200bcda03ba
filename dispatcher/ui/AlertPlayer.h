#pragma once

#include <QFrame>
#include <QMediaPlayer>

#include <memory>

class QAudioOutput;

namespace Ui {
class AlertPlayer;
}

// The player panel PnlPlayer: plays an alert sound with play, pause and stop buttons, floating
// over the main window and hidden again when the sound ends or is stopped.
class AlertPlayer : public QFrame
{
    Q_OBJECT

public:
    enum class Button
    {
        Play,
        Pause,
        Stop
    };

    explicit AlertPlayer(QWidget* parent);
    ~AlertPlayer() override;

    Ui::AlertPlayer* ui() const { return ui_.get(); }
    // Created at the first sound, so that a workstation without sounds never starts the backend.
    QMediaPlayer* MediaPlayer();

    // Plays path when the file exists, with the panel at (x, y) of its parent; the panel shows
    // only when showPanel (the application is active).
    void PlayAlertSound(int x, int y, const QString& path, bool showPanel);

    void MediaPlayerClick(Button button);
    void MediaPlayerNotify(QMediaPlayer::MediaStatus status);

private:
    void enableButtons(bool play, bool pause, bool stop);

    std::unique_ptr<Ui::AlertPlayer> ui_;
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* audioOutput_ = nullptr;
};
