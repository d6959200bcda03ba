#pragma once

#include <QString>

#include <memory>

class DatabaseLock;
class Workstation;

// Real faults of the disk that holds the journal. Tests run as root here, and root writes
// through any file permission; these give the errors a workstation really meets.

// A small tmpfs mounted on the folder and filled to the last byte: writes fail with "No space
// left on device". Needs the right to mount (root); mounted() tells whether it worked.
class FullDisk
{
public:
    explicit FullDisk(const QString& folder);
    ~FullDisk();

    bool mounted() const { return mounted_; }
    QString error() const { return error_; }

private:
    QString folder_;
    bool mounted_ = false;
    QString error_;
};

// The calling thread loses the capabilities that let root ignore file permissions, so that a
// folder without write permission refuses it as it refuses any user; restored when destroyed.
class FilePermissionsApply
{
public:
    FilePermissionsApply();
    ~FilePermissionsApply();

    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

private:
    unsigned effective_[2] = {0, 0};
    bool changed_ = false;
};

// The shared database refusing writes for a while, as a workstation meets it: "lock" (another
// process holds an exclusive lock), "away" (the file server's folder is gone) or "readonly" (the
// folder lost its write permission). Ends when end() is called or the object goes.
class DatabaseRefusal
{
public:
    DatabaseRefusal(Workstation& station, const QString& kind);
    ~DatabaseRefusal();

    void end();

private:
    Workstation& station_;
    QString kind_;
    std::unique_ptr<DatabaseLock> lock_;
    std::unique_ptr<FilePermissionsApply> permissions_;
    bool ended_ = false;
};
