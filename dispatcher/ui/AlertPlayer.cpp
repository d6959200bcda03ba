/*
 * Plays an alert sound in a floating panel with play, pause and stop buttons. PlayAlertSound
 * checks the file, gets the media player through MediaPlayer (created on first use), loads the
 * source, moves the panel and starts playback. The buttons all go through MediaPlayerClick. The
 * player's status and error signals hide the panel when the sound ends, the media is invalid or
 * playback fails. Button enabling follows the state: while playing Play is disabled, and while
 * paused Pause is disabled.
 */
#include "AlertPlayer.h"

#include "ui_AlertPlayer.h"

#include "RecordAlert.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QUrl>

AlertPlayer::AlertPlayer(QWidget* parent) : QFrame(parent), ui_(std::make_unique<Ui::AlertPlayer>())
{
    ui_->setupUi(this);
    // The panel stays hidden until a sound is played with showPanel set.
    hide();
    connect(ui_->MediaPlayerPlay, &QToolButton::clicked, this,
            [this] { MediaPlayerClick(Button::Play); });
    connect(ui_->MediaPlayerPause, &QToolButton::clicked, this,
            [this] { MediaPlayerClick(Button::Pause); });
    connect(ui_->MediaPlayerStop, &QToolButton::clicked, this,
            [this] { MediaPlayerClick(Button::Stop); });
}

AlertPlayer::~AlertPlayer() = default;

QMediaPlayer* AlertPlayer::MediaPlayer()
{
    // The player and its audio output are created once and parented to the panel, so they go with
    // it; later calls return the same player.
    if (!player_) {
        player_ = new QMediaPlayer(this);
        player_->setObjectName(QStringLiteral("MediaPlayer"));
        audioOutput_ = new QAudioOutput(this);
        player_->setAudioOutput(audioOutput_);
        connect(player_, &QMediaPlayer::mediaStatusChanged, this, &AlertPlayer::MediaPlayerNotify);
        // A sound that cannot be played must not leave the panel standing; otherwise ignored.
        connect(player_, &QMediaPlayer::errorOccurred, this, [this] { hide(); });
    }
    return player_;
}

void AlertPlayer::PlayAlertSound(int x, int y, const QString& path, bool showPanel)
{
    // A missing file returns at once and leaves the panel and any sound already playing untouched.
    if (!SoundFileExists(path))
        return;
    QMediaPlayer* player = MediaPlayer();
    // Stopping first cuts off a sound still playing before its source is replaced.
    player->stop();
    player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    ui_->LblPlayerFile->setText(QFileInfo(path).fileName());
    enableButtons(false, true, true);
    move(x, y);
    // Without showPanel the sound still plays, and the panel keeps whatever visibility it already
    // had.
    if (showPanel) {
        show();
        raise();
    }
    player->play();
}

void AlertPlayer::MediaPlayerClick(Button button)
{
    QMediaPlayer* player = MediaPlayer();
    switch (button) {
    case Button::Play:
        player->play();
        enableButtons(false, true, true);
        break;
    case Button::Pause:
        player->pause();
        enableButtons(true, false, true);
        break;
    case Button::Stop:
        player->stop();
        hide();
        break;
    }
}

void AlertPlayer::MediaPlayerNotify(QMediaPlayer::MediaStatus status)
{
    // Buttons are not reset here; the next PlayAlertSound sets them again.
    if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
        hide();
}

void AlertPlayer::enableButtons(bool play, bool pause, bool stop)
{
    ui_->MediaPlayerPlay->setEnabled(play);
    ui_->MediaPlayerPause->setEnabled(pause);
    ui_->MediaPlayerStop->setEnabled(stop);
}
