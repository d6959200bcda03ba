/*
 * Recorder window. It plays a chosen audio file through a chosen output while RecorderDialogue
 * gets the board to record it. Button1 asks about the cable, sends the record request, stops
 * playback and disables six buttons. Timer1 ticks the dialogue while it waits. On StartPlaying it
 * starts playback and the single-shot Timer2 as a time limit. The end of the file, Timer2, a
 * refusal or silence all lead to endRecording, which stops playback, raises RTS and re-enables the
 * buttons.
 */
#include "TForm5.h"

#include "HalvIni.h"
#include "MessageBoxes.h"
#include "ParvelLink.h"
#include "ui_TForm5.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileDialog>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QShowEvent>
#include <QTime>

#include <cmath>

namespace {

const QString PathSection = QStringLiteral("PATH");
const QString AudioKey = QStringLiteral("AUDIO");

// The volume bar counts hundredths of a decibel below full volume, as the board's technicians
// know it; the output takes a linear factor.
float linearVolume(int hundredthsOfDecibel)
{
    // -2000 gives 10^-1 = 0.1, 0 gives 1.0, and -10000 or less gives silence.
    return hundredthsOfDecibel <= -10000 ? 0.0f
                                         : float(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

int volumeBar(float linear)
{
    if (linear <= 0.0f)
        return -10000;
    // The inverse of linearVolume: 0.1 gives -2000. Results are clamped, so a factor above 1 shows
    // as 0.
    return qBound(-10000, int(std::lround(2000.0 * std::log10(linear))), 0);
}

} // namespace

TForm5::TForm5(ParvelLink& link, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TForm5>()), m_link(link), m_dialogue(link)
{
    m_ui->setupUi(this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer1.setInterval(Timer1IntervalMs);
    Timer2.setInterval(Timer2IntervalMs);
    // Single-shot, so the recording time limit fires once per recording.
    Timer2.setSingleShot(true);
    // Qt's audio output has no balance: the bar stays, shown centred and unavailable.
    m_ui->tbarBalance->setEnabled(false);
    m_ui->tbarBalance->setToolTip(QStringLiteral("Balance is not offered by this sound system"));
    initConnections();
}

TForm5::~TForm5() = default;

void TForm5::initConnections()
{
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(m_ui->btnPlay, &QPushButton::clicked, this, &TForm5::btnPlayClick);
    connect(m_ui->btnPause, &QPushButton::clicked, this, &TForm5::btnPauseClick);
    connect(m_ui->btnStop, &QPushButton::clicked, this, &TForm5::btnStopClick);
    connect(m_ui->Button3, &QPushButton::clicked, this, &TForm5::Button3Click);
    connect(m_ui->tbarPosition, &QSlider::valueChanged, this, &TForm5::tbarPositionChange);
    connect(m_ui->tbarVolume, &QSlider::valueChanged, this, &TForm5::tbarVolumeChange);
    connect(&Timer1, &QTimer::timeout, this, &TForm5::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &TForm5::Timer2Timer);
}

void TForm5::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm5::FormShow()
{
    m_open = true;
    m_link.AudioPath = HalvIni(m_link.halvIniPath()).readText(PathSection, AudioKey);
    // A stored value shorter than three characters falls back to the program's folder.
    if (m_link.AudioPath.size() < 3)
        m_link.AudioPath = m_link.ExeDir;
    m_ui->ComboBox1->clear();
    for (const QAudioDevice& device : QMediaDevices::audioOutputs())
        m_ui->ComboBox1->addItem(device.description(), device.id());
    // With no outputs the index becomes -1, and OpenAudioPlay then leaves the output's default
    // device.
    m_ui->ComboBox1->setCurrentIndex(0);
    RefreshFileInfo();
    // RTS is raised as the window opens, before any request.
    m_dialogue.setRts(true);
    m_link.DrainReceiveQueue();
    Timer1.start();
    m_ui->Label6->setText(m_link.chosenSerial());
    m_ui->Label4->clear();
    m_ui->Button2->setEnabled(true);
    m_ui->Button3->setEnabled(true);
}

void TForm5::Button2Click()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Recorder of message to Ondrix"), m_link.AudioPath,
        QStringLiteral("File with audio (*.WAV *.MP3 *.WMA *.AVI *.wav *.mp3 *.wma *.avi);;"
                       "All files (*)"));
    if (path.isEmpty()) {
        // A cancelled choice frees the player, so RefreshFileInfo disables play and Record.
        FreeAudioPlay();
    } else {
        m_ui->Label4->setText(path);
        m_link.AudioPath = path;
        OpenAudioPlay(path);
    }
    RefreshFileInfo();
}

void TForm5::OpenAudioPlay(const QString& fileName)
{
    FreeAudioPlay();
    // The combo index picks from a fresh list of outputs. It matches the combo's entries as long
    // as the outputs have not changed since FormShow.
    m_output = std::make_unique<QAudioOutput>();
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    const int chosen = m_ui->ComboBox1->currentIndex();
    if (chosen >= 0 && chosen < outputs.size())
        m_output->setDevice(outputs[chosen]);
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_output.get());
    // Any player error goes through playerFailed, which drops the player and reports the message.
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) { playerFailed(text); });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                // only a newly loaded file changes the controls; during a recording the
                // buttons stay as the recording left them
                if (status != QMediaPlayer::LoadedMedia || !m_player)
                    return;
                if (!m_player->hasAudio())
                    playerFailed(QStringLiteral("Specified file doesn't have any audio stream."));
                else if (!m_dialogue.isWaiting() && !m_dialogue.isRecording())
                    RefreshFileInfo();
            });
    // Loading finishes later. Duration and audio check arrive through mediaStatusChanged, and
    // until then the duration reads 0.
    m_player->setSource(QUrl::fromLocalFile(fileName));
}

void TForm5::playerFailed(const QString& message)
{
    // the player is released once this signal has returned
    if (m_player)
        m_player.release()->deleteLater();
    m_output.reset();
    RefreshFileInfo();
    ShowMessageBox(this, QMessageBox::Critical, message);
}

void TForm5::FreeAudioPlay()
{
    // Clearing m_played keeps Timer1's end-of-file check from firing for the freed player.
    m_played = false;
    if (m_player)
        m_player->stop();
    // The player goes before the output it plays into.
    m_player.reset();
    m_output.reset();
}

void TForm5::RefreshFileInfo()
{
    const bool open = m_player != nullptr;
    m_ui->btnPlay->setEnabled(open);
    m_ui->btnStop->setEnabled(open);
    m_ui->btnPause->setEnabled(open);
    m_ui->Button1->setEnabled(open);
    // m_suppressVolume keeps the valueChanged from setting the bar from writing the rounded value
    // back to the output.
    m_suppressVolume = true;
    m_ui->lblDuration->setText(LongTimeToStr(open ? m_player->duration() : 0));
    m_ui->tbarVolume->setValue(open && m_output ? volumeBar(m_output->volume()) : 0);
    m_ui->tbarBalance->setValue(0);
    m_suppressVolume = false;
    RefreshCurrentPosition();
}

void TForm5::RefreshCurrentPosition()
{
    // m_updating stops tbarPositionChange from seeking while the bar is moved from here.
    m_updating = true;
    const qint64 duration = m_player ? m_player->duration() : 0;
    const qint64 position = m_player ? m_player->position() : 0;
    // Position 30000 of 120000 ms sets the bar to 25.
    m_ui->tbarPosition->setValue(duration > 0 ? int(position * 100 / duration) : 0);
    m_ui->lblPosition->setText(LongTimeToStr(position));
    m_updating = false;
}

QString TForm5::LongTimeToStr(qint64 milliseconds)
{
    // Wraps at 24 hours. 61500 ms gives "00:01:01:500".
    const QTime time = QTime(0, 0).addMSecs(milliseconds % (24 * 3600 * 1000));
    return time.toString(QStringLiteral("hh:mm:ss:zzz"));
}

void TForm5::tbarPositionChange()
{
    if (!m_updating && m_player && m_player->isSeekable())
        m_player->setPosition(m_ui->tbarPosition->value() * m_player->duration() / 100);
    RefreshCurrentPosition();
}

void TForm5::tbarVolumeChange()
{
    if (m_output && !m_suppressVolume)
        m_output->setVolume(linearVolume(m_ui->tbarVolume->value()));
}

void TForm5::btnPlayClick()
{
    // Record is disabled while playing. Pause and Stop enable it again.
    m_ui->Button1->setEnabled(false);
    if (m_player) {
        m_played = true;
        m_player->play();
    }
}

void TForm5::btnPauseClick()
{
    m_ui->Button1->setEnabled(true);
    if (m_player)
        m_player->pause();
}

void TForm5::btnStopClick()
{
    m_ui->Button1->setEnabled(true);
    m_played = false;
    if (m_player) {
        m_player->stop();
        // Stop also rewinds, so the next play and the end check start from 0.
        m_player->setPosition(0);
    }
}

void TForm5::setSixButtonsEnabled(bool enabled)
{
    m_ui->btnPlay->setEnabled(enabled);
    m_ui->btnPause->setEnabled(enabled);
    m_ui->btnStop->setEnabled(enabled);
    m_ui->Button1->setEnabled(enabled);
    m_ui->Button2->setEnabled(enabled);
    m_ui->Button3->setEnabled(enabled);
}

void TForm5::Button1Click()
{
    ShowMessageBox(this, QMessageBox::Information,
                   QStringLiteral("Have you got connect audio cable Jack 3.5mm?"));
    // The request goes out first. btnStopClick enables Button1 again, so the six buttons are
    // disabled last.
    m_dialogue.request();
    btnStopClick();
    setSixButtonsEnabled(false);
}

void TForm5::endRecording()
{
    btnStopClick();
    Timer2.stop();
    m_dialogue.finish();
    setSixButtonsEnabled(true);
}

void TForm5::Timer1Timer()
{
    // The dialogue is ticked only while a player exists.
    if (m_dialogue.isWaiting() && m_player) {
        switch (m_dialogue.tick()) {
        case RecorderDialogue::Event::StartPlaying:
            btnPlayClick();
            // Timer2 bounds the length of the recording.
            Timer2.start();
            break;
        case RecorderDialogue::Event::RecordImpossible:
            endRecording();
            ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Record impossible"));
            break;
        case RecorderDialogue::Event::NoAnswer:
            endRecording();
            // The warning appears a second after the buttons return. With this as context, it is
            // dropped if the window is destroyed first.
            QTimer::singleShot(1000, this, [this] {
                ShowMessageBox(this, QMessageBox::Warning,
                               QStringLiteral("Anny error.... > Reset!"));
            });
            break;
        case RecorderDialogue::Event::None:
            break;
        }
    }
    // Position refreshes only once a duration is known. A played file that reached EndOfMedia or
    // 100 % then ends once, because btnStopClick clears m_played.
    if (m_player && m_player->duration() != 0)
        RefreshCurrentPosition();
    // the end of the file: playback and a recording end here
    if (m_player && m_played &&
        (m_player->mediaStatus() == QMediaPlayer::EndOfMedia || m_ui->tbarPosition->value() == 100))
        endRecording();
}

void TForm5::Timer2Timer()
{
    // The recording time limit ends playback and raises RTS just as the end of the file does.
    endRecording();
}

void TForm5::Button3Click()
{
    close();
}

void TForm5::FormClose()
{
    if (!m_open)
        return;
    m_open = false;
    Timer1.stop();
    Timer2.stop();
    // cancel stops the wait and raises RTS if a recording was in progress, before the player is
    // freed.
    m_dialogue.cancel();
    FreeAudioPlay();
    RefreshFileInfo();
    // The last audio path is saved even when it is only the program's folder.
    HalvIni(m_link.halvIniPath()).writeText(PathSection, AudioKey, m_link.AudioPath);
}

void TForm5::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TForm5::done(int result)
{
    FormClose();
    QDialog::done(result);
}
