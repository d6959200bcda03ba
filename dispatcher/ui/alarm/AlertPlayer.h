#pragma once

#include "SoundPlayback.h"

#include <QFrame>

#include <memory>

namespace Ui {
class AlertPlayer;
}

// The player panel PnlPlayer: plays an alert sound with play, pause and stop buttons, floating
// over the main window and hidden again when the sound ends or is stopped. The sound itself
// plays in a process of its own (SoundPlayback), so no button and no alert waits for it.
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
    SoundPlayback* MediaPlayer() const { return player_; }

    // Plays path when the file exists, with the panel at (x, y) of its parent; the panel shows
    // only when showPanel (the application is active, the window not locked). Returns at once;
    // soundFailed follows when the file is missing or cannot be played.
    void PlayAlertSound(int x, int y, const QString& path, bool showPanel);

    void MediaPlayerClick(Button button);
    // The sound ended, could not be played or was cut off by the time limit.
    void MediaPlayerNotify();

signals:
    void soundFailed(const QString& path, const QString& reason);
    void soundPlayed(const QString& path);

private:
    void enableButtons(bool play, bool pause, bool stop);

    std::unique_ptr<Ui::AlertPlayer> ui_;
    SoundPlayback* player_;
    QString path_; // of the last sound asked for
};
