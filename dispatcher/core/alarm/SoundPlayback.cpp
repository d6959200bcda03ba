#include "SoundPlayback.h"

#include "ProgramLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <utility>

namespace {
// Set on a player whose failure has been told already (the time limit killed it).
constexpr const char* failureReported = "failureReported";
// What the player wrote to its error output (the last of it), read as it comes so that a
// talkative audio library can never fill the pipe and hold the player.
constexpr const char* complaint = "complaint";
constexpr qsizetype complaintLimit = 2000;
} // namespace

SoundPlayback::SoundPlayback(QObject* parent) : QObject(parent), program_(defaultPlayerProgram()) {}

SoundPlayback::~SoundPlayback()
{
    const auto players = findChildren<QProcess*>();
    for (QProcess* player : players) {
        disconnect(player, nullptr, this, nullptr);
        if (player->state() == QProcess::NotRunning)
            continue;
        player->kill();
        // A killed process goes at once; one that does not (stuck in the audio driver) is left
        // to the system rather than holding the program's end.
        if (!player->waitForFinished(1000))
            player->setParent(nullptr);
    }
}

QString SoundPlayback::defaultPlayerProgram()
{
    const QString configured = qEnvironmentVariable("MOVEXA_SOUND_PLAYER");
    if (!configured.isEmpty())
        return configured;
    return ProgramLayout::helperProgram(QStringLiteral("MovexaSound"));
}

void SoundPlayback::play(const QString& path)
{
    stop();
    source_ = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    auto* player = new QProcess(this);
    player->setProgram(program_);
    player->setArguments({source_.toLocalFile()});
    // The player's complaint is the reason a failed sound is reported with.
    player->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    current_ = player;
    connect(player, &QProcess::finished, this,
            [this, player](int exitCode, QProcess::ExitStatus status) {
                // A stopped player was killed on purpose; it is no longer current.
                if (player == current_) {
                    if (status == QProcess::NormalExit && exitCode == 0) {
                        emit played();
                    } else if (!player->property(failureReported).toBool()) {
                        // The player's own word comes last; what the audio libraries said
                        // before it is noise to the operator.
                        const QString reason =
                            QString::fromLocal8Bit(player->property(complaint).toByteArray() +
                                                   player->readAllStandardError())
                                .trimmed()
                                .section(QLatin1Char('\n'), -1)
                                .trimmed();
                        emit failed(reason.isEmpty()
                                        ? QStringLiteral("player ended with code %1").arg(exitCode)
                                        : reason);
                    }
                }
                playerEnded(player);
            });
    connect(player, &QProcess::readyReadStandardError, this, [player] {
        const QByteArray text =
            player->property(complaint).toByteArray() + player->readAllStandardError();
        player->setProperty(complaint, text.right(complaintLimit));
    });
    connect(player, &QProcess::errorOccurred, this, [this, player](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (player == current_)
            emit failed(player->errorString() + QStringLiteral(" (") + program_ + u')');
        playerEnded(player);
    });
    // The limit holds even for a player that no longer reacts to anything but a kill.
    auto* limit = new QTimer(player);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, player, [this, player] {
        if (player == current_) {
            player->setProperty(failureReported, true);
            emit failed(QStringLiteral("time limit"));
        }
        player->kill();
    });
    limit->start(timeLimitMs_);
    player->start();
}

void SoundPlayback::pause()
{
    if (current_)
        current_->write("pause\n");
}

void SoundPlayback::resume()
{
    if (current_)
        current_->write("play\n");
}

void SoundPlayback::stop()
{
    QProcess* player = std::exchange(current_, nullptr);
    if (player)
        player->kill(); // gone when the system reports its end (playerEnded)
}

int SoundPlayback::runningPlayers() const
{
    return int(findChildren<QProcess*>().size());
}

void SoundPlayback::playerEnded(QProcess* player)
{
    const bool wasCurrent = player == current_;
    if (wasCurrent)
        current_ = nullptr;
    player->deleteLater();
    if (wasCurrent)
        emit finished();
}
