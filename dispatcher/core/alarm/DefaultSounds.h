#pragma once

#include <QString>

// The alert sounds the suite ships (dispatcher/sounds), played for every kind of alert whose
// sound this computer has not set: a new installation is never silent.
namespace DefaultSounds {

// The folder of the shipped sounds: "sounds" beside the program (the build tree), or
// share/movexa/sounds above its bin folder (an installed program). Empty when neither exists.
QString folder();
// Another folder (tests, whose programs lie elsewhere); empty: look beside the program again.
void setFolder(const QString& folder);

// The shipped file for a sound setting ("EdtCallSound", ...); empty for an unknown setting or
// when the folder is missing.
QString fileFor(const QString& soundSetting);

} // namespace DefaultSounds
