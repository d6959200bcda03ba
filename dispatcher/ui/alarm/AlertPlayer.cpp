/*
 * Drives the floating alert-sound panel. PlayAlertSound records the path and emits soundFailed
 * when the file is missing or unset. Otherwise it labels, positions and optionally shows the
 * panel, then hands the path to SoundPlayback. The three buttons go through MediaPlayerClick,
 * which forwards resume, pause or stop and sets the enabled buttons. Playback results come back as
 * SoundPlayback signals: finished hides the panel, while failed and played are re-emitted with
 * path_.
 */
#include "AlertPlayer.h"

#include "ui_AlertPlayer.h"

#include "RecordAlert.h"
#include "SoundPlayback.h"

#include <QFileInfo>

AlertPlayer::AlertPlayer(QWidget* parent)
    : QFrame(parent), ui_(std::make_unique<Ui::AlertPlayer>()), player_(new SoundPlayback(this))
{
    ui_->setupUi(this);
    player_->setObjectName(QStringLiteral("MediaPlayer"));
    // Starts hidden; only PlayAlertSound with showPanel set shows it.
    hide();
    connect(ui_->MediaPlayerPlay, &QToolButton::clicked, this,
            [this] { MediaPlayerClick(Button::Play); });
    connect(ui_->MediaPlayerPause, &QToolButton::clicked, this,
            [this] { MediaPlayerClick(Button::Pause); });
    connect(ui_->MediaPlayerStop, &QToolButton::clicked, this,
            [this] { MediaPlayerClick(Button::Stop); });
    // A sound that cannot be played must not leave the panel standing.
    connect(player_, &SoundPlayback::finished, this, &AlertPlayer::MediaPlayerNotify);
    // path_ is read when the signal arrives, so the report names the path asked for last, even if
    // another sound was requested in the meantime.
    connect(player_, &SoundPlayback::failed, this,
            [this](const QString& reason) { emit soundFailed(path_, reason); });
    connect(player_, &SoundPlayback::played, this, [this] { emit soundPlayed(path_); });
}

AlertPlayer::~AlertPlayer() = default;

void AlertPlayer::PlayAlertSound(int x, int y, const QString& path, bool showPanel)
{
    // Kept for the failed and played signals that arrive later from the playback process.
    path_ = path;
    if (!SoundFileExists(path)) {
        // An alarm without its sound must be seen: the caller shows it and logs it.
        emit soundFailed(path, path.isEmpty() ? QStringLiteral("není nastaven žádný zvuk")
                                              : QStringLiteral("soubor nelze najít"));
        return;
    }
    ui_->LblPlayerFile->setText(QFileInfo(path).fileName());
    // While a sound plays, only pause and stop apply.
    enableButtons(false, true, true);
    // A child widget, so x and y are in the parent's coordinates.
    move(x, y);
    if (showPanel) {
        show();
        raise();
    }
    // Played even while the panel stays hidden, so the alarm is still heard.
    player_->play(path);
}

void AlertPlayer::MediaPlayerClick(Button button)
{
    switch (button) {
    case Button::Play:
        player_->resume();
        enableButtons(false, true, true);
        break;
    case Button::Pause:
        player_->pause();
        enableButtons(true, false, true);
        break;
    case Button::Stop:
        player_->stop();
        // Button states are set afresh by the next PlayAlertSound, so none are reset here.
        hide();
        break;
    }
}

void AlertPlayer::MediaPlayerNotify()
{
    hide();
}

void AlertPlayer::enableButtons(bool play, bool pause, bool stop)
{
    ui_->MediaPlayerPlay->setEnabled(play);
    ui_->MediaPlayerPause->setEnabled(pause);
    ui_->MediaPlayerStop->setEnabled(stop);
}
