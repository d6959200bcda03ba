/*
 * Locates the shipped alert sounds: a folder set through setFolder wins, otherwise the "sounds"
 * folder under the shared data folder when it exists, and fileFor maps a sound setting's name to
 * its file in that folder.
 */
#include "DefaultSounds.h"

#include "ProgramLayout.h"

#include <QDir>
#include <QFileInfo>

namespace DefaultSounds {
namespace {

QString& overriddenFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString folder()
{
    if (!overriddenFolder().isEmpty())
        return overriddenFolder();
    const QString shipped =
        QDir(ProgramLayout::sharedDataFolder()).filePath(QStringLiteral("sounds"));
    return QFileInfo(shipped).isDir() ? shipped : QString();
}

void setFolder(const QString& path)
{
    overriddenFolder() = path;
}

QString fileFor(const QString& soundSetting)
{
    static const struct
    {
        const char* setting;
        const char* file;
    } files[] = {
        {"EdtCallSound", "call.wav"},
        {"EdtServisSound", "service.wav"},
        {"EdtErrorSound", "error.wav"},
        {"EdtSilentLiftSound", "silentlift.wav"},
        {"EdtEscalationSound", "escalation.wav"},
    };
    const QString shipped = folder();
    if (shipped.isEmpty())
        return {};
    // The match is exact and case-sensitive: "EdtCallSound" gives <folder>/call.wav, while
    // "edtcallsound" or any unlisted setting gives an empty path.
    for (const auto& entry : files) {
        if (soundSetting == QLatin1String(entry.setting))
            return QDir(shipped).filePath(QLatin1String(entry.file));
    }
    return {};
}

} // namespace DefaultSounds
