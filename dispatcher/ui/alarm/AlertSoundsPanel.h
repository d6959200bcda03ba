#pragma once

#include <QGroupBox>

#include <memory>

class QLineEdit;
class TDmMain;

namespace Ui {
class AlertSoundsPanel;
}

// "Zvuky" of the settings page: the sound files of an emergency call (EdtCallSound), a service
// call (EdtServisSound), an error message (EdtErrorSound), a silent lift (EdtSilentLiftSound)
// and an escalated call (EdtEscalationSound), each with a browse and a play button. Each path is
// stored as this computer's setting named after its edit whenever the text names an existing
// file; an empty edit plays the shipped sound, which it shows greyed. SpEdtAlarmRepeat: after how
// many seconds an emergency call nobody has taken or resolved sounds again (0: once), stored as
// this computer's setting ALARMREPEATSECONDS.
class AlertSoundsPanel : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr int playX = 492; // where the play buttons show the player panel
    static constexpr int playY = 308;

    explicit AlertSoundsPanel(TDmMain& dataModule, QWidget* parent = nullptr);
    ~AlertSoundsPanel() override;

    Ui::AlertSoundsPanel* ui() const { return ui_.get(); }

    // The path in the sound edit of that name ("EdtCallSound", ...), the shipped sound when the
    // edit is empty; empty for another name.
    QString soundPath(const QString& editName) const;

    // EdtCallSoundChange and its twins.
    void EdtSoundChange(QLineEdit* edit);
    // SpBtnBrowseCallSoundClick and its twins.
    void SpBtnBrowseSoundClick(QLineEdit* edit);
    // SpBtnPlayCallSoundClick and its twins: asks for playing the edit's file.
    void SpBtnPlaySoundClick(QLineEdit* edit);

    // The repeat interval as stored, shown without storing it again.
    void ShowRepeatSeconds(int seconds);

signals:
    void playRequested(int x, int y, const QString& path);
    // The operator changed the repeat interval (already stored).
    void repeatSecondsChanged(int seconds);

private:
    QList<QLineEdit*> soundEdits() const;

    std::unique_ptr<Ui::AlertSoundsPanel> ui_;
    TDmMain& dm_;
};
