#pragma once

#include <QSqlDatabase>
#include <QString>

// How an SQLite database file keeps its commits durable. On a local disk write-ahead logging
// with full synchronisation: one append and one sync per commit, and readers never wait for a
// writer. On a network file system the write-ahead log's shared memory does not reach the other
// computers, so the rollback journal stays.
namespace SqliteJournalMode {

// Whether the folder of path lies on a network file system (NFS, SMB/CIFS, AFS, Ceph, 9P,
// FUSE mounts such as sshfs, cluster file systems). Unknown counts as local.
bool isNetworkFileSystem(const QString& path, QString* typeName = nullptr);

// Puts the open connection into the mode its file's location calls for and returns an event
// text saying which mode is in use (or why the wanted one could not be set). Only the
// dispatcher calls it, at start; the mode stays with the file for every program.
QString apply(QSqlDatabase& db);

// The file a connection opened, to tell it later from another file at the same path.
struct FileIdentity
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
};
FileIdentity identity(const QString& path);

// Empty while the database file is still the one opened, at its path, and it and its folder
// can be written; otherwise why not. A write-ahead log keeps taking commits into a file whose
// folder was moved away or made read-only, where the rollback journal is refused: this check
// makes both modes refuse alike, so that such commits wait in the journal instead.
QString unavailableReason(const QString& path, const FileIdentity& opened);

} // namespace SqliteJournalMode
