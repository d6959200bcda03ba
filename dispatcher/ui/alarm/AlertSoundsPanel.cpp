/*
 * Binds five sound-path edits to per-computer settings named after each edit. On construction each
 * edit is loaded from its setting and shows the shipped default as a placeholder. Each edit also
 * gets a browse and a play button. Later edits are stored back only once the text names an
 * existing file. Play buttons only emit playRequested with the fixed panel position and the
 * resolved path. A spin box stores the alarm repeat interval through AlarmRepeat and reports it
 * with repeatSecondsChanged.
 */
#include "AlertSoundsPanel.h"

#include "ui_AlertSoundsPanel.h"

#include "AlarmRepeat.h"
#include "DefaultSounds.h"
#include "RecordAlert.h"
#include "TDmMain.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSpinBox>

AlertSoundsPanel::AlertSoundsPanel(TDmMain& dataModule, QWidget* parent)
    : QGroupBox(parent), ui_(std::make_unique<Ui::AlertSoundsPanel>()), dm_(dataModule)
{
    ui_->setupUi(this);
    // Same order as soundEdits: index i pairs the i-th edit with its browse and play buttons, so
    // reordering one list without the other mismatches them.
    const QList<std::pair<QToolButton*, QToolButton*>> buttons = {
        {ui_->SpBtnBrowseCallSound, ui_->SpBtnPlayCallSound},
        {ui_->SpBtnBrowseServisSound, ui_->SpBtnPlayServisSound},
        {ui_->SpBtnBrowseErrorSound, ui_->SpBtnPlayErrorSound},
        {ui_->SpBtnBrowseSilentLiftSound, ui_->SpBtnPlaySilentLiftSound},
        {ui_->SpBtnBrowseEscalationSound, ui_->SpBtnPlayEscalationSound}};
    const QList<QLineEdit*> edits = soundEdits();
    for (qsizetype i = 0; i < edits.size(); ++i) {
        QLineEdit* edit = edits[i];
        {
            // Reading the stored path is no change to store again.
            const QSignalBlocker blocker(edit);
            edit->setText(dm_.GetSetting(edit->objectName()));
        }
        // What plays while nothing is set: the shipped sound, shown as such.
        edit->setPlaceholderText(DefaultSounds::fileFor(edit->objectName()));
        // Each lambda captures its own edit, so one slot of each kind serves all five.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { EdtSoundChange(edit); });
        connect(buttons[i].first, &QToolButton::clicked, this,
                [this, edit] { SpBtnBrowseSoundClick(edit); });
        connect(buttons[i].second, &QToolButton::clicked, this,
                [this, edit] { SpBtnPlaySoundClick(edit); });
    }
    connect(ui_->SpEdtAlarmRepeat, &QSpinBox::valueChanged, this, [this](int seconds) {
        AlarmRepeat::storeSeconds(dm_, seconds);
        emit repeatSecondsChanged(seconds);
    });
}

void AlertSoundsPanel::ShowRepeatSeconds(int seconds)
{
    // Without the blocker, setValue would fire valueChanged, storing the value through AlarmRepeat
    // and emitting repeatSecondsChanged back to the caller.
    const QSignalBlocker blocker(ui_->SpEdtAlarmRepeat);
    ui_->SpEdtAlarmRepeat->setValue(seconds);
}

AlertSoundsPanel::~AlertSoundsPanel() = default;

QList<QLineEdit*> AlertSoundsPanel::soundEdits() const
{
    return {ui_->EdtCallSound, ui_->EdtServisSound, ui_->EdtErrorSound, ui_->EdtSilentLiftSound,
            ui_->EdtEscalationSound};
}

QString AlertSoundsPanel::soundPath(const QString& editName) const
{
    const QList<QLineEdit*> edits = soundEdits();
    for (const QLineEdit* edit : edits) {
        // Whitespace-only text counts as empty and yields the default, but non-empty text is
        // returned untrimmed.
        if (edit->objectName() == editName)
            return edit->text().trimmed().isEmpty() ? DefaultSounds::fileFor(editName)
                                                    : edit->text();
    }
    // A name matching none of the five edits, such as a mistyped one, gives an empty path.
    return {};
}

void AlertSoundsPanel::EdtSoundChange(QLineEdit* edit)
{
    // A partly typed path stores nothing; only text naming an existing file replaces the setting,
    // so the last such path stays stored meanwhile.
    if (SoundFileExists(edit->text()))
        dm_.SetSetting(edit->objectName(), edit->text());
}

void AlertSoundsPanel::SpBtnBrowseSoundClick(QLineEdit* edit)
{
    const QString path =
        QFileDialog::getOpenFileName(this, title(), QFileInfo(edit->text()).absolutePath(),
                                     QStringLiteral("Audio PCM soubory (*.wav);;*.mp3 (*.mp3)"));
    // A cancelled dialog returns an empty string and leaves the edit alone; setText fires
    // textChanged, which stores the chosen file.
    if (!path.isEmpty())
        edit->setText(path);
}

void AlertSoundsPanel::SpBtnPlaySoundClick(QLineEdit* edit)
{
    // The resolved path is sent, so an empty edit plays the shipped sound.
    emit playRequested(playX, playY, soundPath(edit->objectName()));
}
