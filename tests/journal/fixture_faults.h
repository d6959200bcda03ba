#pragma once

#include <QString>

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
