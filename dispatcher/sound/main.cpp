// MovexaSound FILE: plays one alert sound for the dispatcher and ends with it. The dispatcher
// runs it as a process of its own so that the audio system can never hold the alarm. Standard
// input takes "pause", "play" and "stop", one a line; its end (the dispatcher is gone) ends the
// sound too. Exit code 0 at the end of the sound, 1 when it cannot be played (also when the
// machine has no audio output at all, unless MOVEXA_SOUND_SILENT_OUTPUT=1 lets it play to none,
// as on test machines without a sound card); the reason goes to standard error.

#include "BuildVersion.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSocketNotifier>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Leaves at once: taking the media backend down can itself wait on its threads.
[[noreturn]] void finish(int code)
{
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char* argv[])
{
    if (BuildVersion::printIfAsked(argc, argv, "MovexaSound"))
        return 0;
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: MovexaSound FILE\n");
        return 2;
    }
    // An alarm that plays to no loudspeaker is a silent alarm: the dispatcher must hear of it.
    if (QMediaDevices::audioOutputs().isEmpty() &&
        qEnvironmentVariableIntValue("MOVEXA_SOUND_SILENT_OUTPUT") != 1) {
        std::fprintf(stderr, "%s\n", "žádné zvukové výstupní zařízení");
        finish(1);
    }
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged,
                     [](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia)
                             finish(0);
                         if (status == QMediaPlayer::InvalidMedia)
                             finish(1);
                     });
    QObject::connect(&player, &QMediaPlayer::errorOccurred,
                     [](QMediaPlayer::Error, const QString& text) {
                         std::fprintf(stderr, "MovexaSound: %s\n", qPrintable(text));
                         finish(1);
                     });

    QByteArray pending;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&player, &pending] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            finish(0);
        pending.append(buffer, qsizetype(got));
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "pause")
                player.pause();
            else if (command == "play")
                player.play();
            else if (command == "stop")
                finish(0);
        }
    });

    player.setSource(QUrl::fromLocalFile(QFileInfo(arguments[1]).absoluteFilePath()));
    player.play();
    return QCoreApplication::exec();
}
