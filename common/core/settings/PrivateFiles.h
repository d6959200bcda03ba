#pragma once

#include <QString>
#include <QStringList>

// The data folder holds password hashes, callers' numbers, SMS texts and a SIM PIN: it is the
// user's alone. Folder 0700, every file the programs write there 0600.
namespace PrivateFiles {

// From now on this process creates files 0600 and folders 0700 (umask 077), wherever it
// writes: the database's side files, locks and temporary files of atomic saves included.
void RestrictNewFiles();

// Makes the folder (created when missing) 0700 and takes the group's and others' rights from
// every file in it. Returns the paths it had to tighten; empty when everything was private
// already. In the program's own folder (the default data folder) only the data files are
// tightened: the folder and the programs stay as they are.
QStringList TightenFolder(const QString& folder, bool programFolder = false);

// What a file the user saves elsewhere (an export) gets: the rights the user's own umask gives.
void ApplyUserPermissions(const QString& path);

} // namespace PrivateFiles
