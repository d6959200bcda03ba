#pragma once

#include "RecorderDialogue.h"

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class TForm5;
}
class ParvelLink;
class QAudioOutput;
class QMediaPlayer;

// The recorder: an audio file checked in a small player, then played into the board while it
// records ("RECORD MESSAGE"), RTS cleared for as long as it plays, at most 9.9 seconds.
class TForm5 : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Timer1IntervalMs = 250;
    static constexpr int Timer2IntervalMs = 9900;

    explicit TForm5(ParvelLink& link, QWidget* parent = nullptr);
    ~TForm5() override;

    Ui::TForm5* ui() const { return m_ui.get(); }
    RecorderDialogue& dialogue() { return m_dialogue; }
    QMediaPlayer* player() const { return m_player.get(); }

    void Button2Click(); // Open audio file
    void Button1Click(); // RECORD MESSAGE
    void btnPlayClick();
    void btnPauseClick();
    void btnStopClick();
    void Button3Click(); // Cancel
    void Timer1Timer();
    void Timer2Timer();
    void tbarPositionChange();
    void tbarVolumeChange();

    void OpenAudioPlay(const QString& fileName);
    void FreeAudioPlay();
    void RefreshFileInfo();
    void RefreshCurrentPosition();
    static QString LongTimeToStr(qint64 milliseconds); // "hh:nn:ss:zzz"

    QTimer Timer1;
    QTimer Timer2;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void initConnections();
    void FormShow();
    void FormClose();
    void endRecording();
    void setSixButtonsEnabled(bool enabled);
    void playerFailed(const QString& message);

    std::unique_ptr<Ui::TForm5> m_ui;
    ParvelLink& m_link;
    RecorderDialogue m_dialogue;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    bool m_updating = false;
    bool m_suppressVolume = false;
    bool m_played = false; // playback started since the last stop: its end is ours to handle
    bool m_open = false;
};
