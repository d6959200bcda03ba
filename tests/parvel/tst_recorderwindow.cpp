// The recorder window offscreen against the board simulator: a short message recorded to its
// end, the 9.9-second limit, a refusal, and the main window's sound-output check. Without a
// sound card the player runs silently to the end of the file.

#include "ParvelWindows.h"
#include "fixture_ParvelDesk.h"
#include "ui_TForm3.h"
#include "ui_TForm5.h"

#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the recorder window form5 against one simulated board with generated WAV files: recording
// one to its end, stopping at the time limit, a board that refuses, and a file with no sound. One
// temporary folder holds the files for the whole test object, while the message catcher is renewed
// for each test. Recording is seen from the board side through its RTS line and command log, and
// from the window side through its buttons, Timer2 and the dialogue it owns.
const QString Board = ParvelDesk::Board1;

// A mono 8 kHz 16-bit WAV file of the given length: a quiet tone.
QString writeWav(const QTemporaryDir& folder, int milliseconds)
{
    // The samples swing between +800 and -800 every 10 samples, a 400 Hz tone at 8 kHz; 1500 ms
    // gives 12000 samples, or 24000 bytes.
    const int rate = 8000;
    const int samples = rate * milliseconds / 1000;
    QByteArray data;
    for (int index = 0; index < samples; ++index) {
        const qint16 value = qint16(800 * ((index / 10) % 2 ? 1 : -1));
        data.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
    }
    const auto le32 = [](quint32 value) {
        return QByteArray(1, char(value)) + char(value >> 8) + char(value >> 16) +
               char(value >> 24);
    };
    const auto le16 = [](quint16 value) { return QByteArray(1, char(value)) + char(value >> 8); };
    // The header holds the RIFF size, 36 plus the data length (24036 for 1500 ms), then a 16-byte
    // PCM format chunk with one channel, the rate, 16000 bytes per second, 2-byte frames and 16
    // bits, then the data chunk.
    QByteArray wav = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                     le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(data.size()) +
                     data;
    // Files are named by their length, so several lengths can lie in one folder.
    const QString path = folder.filePath(QStringLiteral("message-%1.wav").arg(milliseconds));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(wav);
    return path;
}

} // namespace

class TestRecorderWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MessageCatcher> m_boxes;
    QTemporaryDir m_folder;

    bool loaded(TForm5& form)
    {
        // The player is made by OpenAudioPlay and may be absent, hence the null check before
        // reading its status.
        return waitFor([&] {
            return form.player() && (form.player()->mediaStatus() == QMediaPlayer::LoadedMedia);
        });
    }

private slots:
    void init() { m_boxes = std::make_unique<MessageCatcher>(); }
    void cleanup() { m_boxes.reset(); }

    void recordsToTheEndOfTheFile()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board));
        TForm5& form = windows.form5;
        Ui::TForm5* ui = form.ui();
        form.show();
        QCOMPARE(ui->Label6->text(), Board);
        QVERIFY(!ui->Button1->isEnabled()); // no file yet
        form.OpenAudioPlay(writeWav(m_folder, 1500));
        QVERIFY(loaded(form));
        QVERIFY(ui->Button1->isEnabled());
        // The duration label shows 1500 ms as hours, minutes, seconds and milliseconds.
        QCOMPARE(ui->lblDuration->text(), QStringLiteral("00:00:01:500"));

        ui->Button1->click();
        // Button1 first shows the cable question, and then the recording runs with Button3 off.
        // The 1.5 s file plays to its end, after which Button3 comes back, Timer2 stops, and RTS
        // is set again.
        QCOMPARE(m_boxes->texts, QStringList{"Have you got connect audio cable Jack 3.5mm?"});
        QVERIFY(!ui->Button3->isEnabled());
        QVERIFY(waitFor([&] { return form.dialogue().isRecording(); }));
        QVERIFY(!desk.simulator().lines(Board).rts); // cleared in the tick of "WAIT RTS"
        QVERIFY(form.Timer2.isActive());
        screenshot(form, QStringLiteral("recorder-during"));
        QVERIFY(waitFor([&] { return ui->Button3->isEnabled(); }, 15000));
        QVERIFY(!form.Timer2.isActive());
        QVERIFY(waitFor([&] { return desk.simulator().lines(Board).rts; }));
        QCOMPARE(desk.simulator().commandLog(Board), QStringList{"AT@OGRIE"});
        screenshot(form, QStringLiteral("recorder-after"));
        form.close();
        QCOMPARE(windows.link.AudioPath, windows.link.ExeDir); // no file chosen in the dialog
    }

    void recordingTimeLimit()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board));
        TForm5& form = windows.form5;
        form.show();
        form.OpenAudioPlay(writeWav(m_folder, 20000));
        QVERIFY(loaded(form));
        form.ui()->Button1->click();
        QVERIFY(waitFor([&] { return form.dialogue().isRecording(); }));
        // Timer2 holds the 9.9 s limit. Calling Timer2Timer directly stands for it firing, which
        // ends the recording of the 20 s file well before the file's end.
        QCOMPARE(form.Timer2.interval(), 9900);
        form.Timer2Timer(); // as the 9.9 s timer fires
        QVERIFY(!form.dialogue().isRecording());
        QVERIFY(form.ui()->Button1->isEnabled());
        QVERIFY(waitFor([&] { return desk.simulator().lines(Board).rts; }));
        form.close();
    }

    void boardRefusesTheRecording()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board));
        QVERIFY(desk.simulator().setAnswer(Board, BoardAnswer::Error, QStringLiteral("AT@OGRIE")));
        TForm5& form = windows.form5;
        form.show();
        form.OpenAudioPlay(writeWav(m_folder, 1000));
        QVERIFY(loaded(form));
        form.ui()->Button1->click();
        // Two boxes are expected: the cable question and then the refusal.
        QVERIFY(waitFor([&] { return m_boxes->texts.size() == 2; }));
        QCOMPARE(m_boxes->texts.last(), QStringLiteral("Record impossible"));
        QVERIFY(form.ui()->Button3->isEnabled());
        form.close();
    }

    void fileWithoutSound()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board));
        TForm5& form = windows.form5;
        form.show();
        const QString path = m_folder.filePath(QStringLiteral("notes.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is no audio at all");
        file.close();
        // A file that is not audio gives a box, no player, and a disabled Button1.
        form.OpenAudioPlay(path);
        QVERIFY(waitFor([&] { return !m_boxes->texts.isEmpty(); }));
        QVERIFY(!form.player());
        QVERIFY(!form.ui()->Button1->isEnabled());
        form.close();
    }

    void mainWindowChecksForSoundOutput()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board));
        // The sound-output check is replaced by one that always says no, and it is set back right
        // after the click, before any comparison could return early.
        TForm3::setAudioOutputCheck([] { return false; });
        windows.form3.Button2Click();
        TForm3::setAudioOutputCheck(nullptr);
        QCOMPARE(m_boxes->texts,
                 QStringList{"It is impossible to play sound files, a sound card isn't installed"});
        QVERIFY(!windows.form5.isVisible());
    }

    void timeText()
    {
        // 65500 ms is 1 minute, 5 seconds and 500 ms.
        QCOMPARE(TForm5::LongTimeToStr(65500), QStringLiteral("00:01:05:500"));
        QCOMPARE(TForm5::LongTimeToStr(0), QStringLiteral("00:00:00:000"));
    }
};

QTEST_MAIN(TestRecorderWindow)
#include "tst_recorderwindow.moc"
