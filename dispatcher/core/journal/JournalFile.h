#pragma once

#include "JournalEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The registration journal on disk: one entry a line (JSON), only ever appended, each append
// on the disk (fsync) before it returns. Entries leave it by rewriting the file whole through a
// temporary file and a rename, so that a crash leaves either the old or the new journal.
// Failures throw std::runtime_error with the system's reason.
class JournalFile
{
public:
    explicit JournalFile(QString path);

    struct Contents
    {
        QList<JournalEntry> entries; // the complete entries, in order, each id once
        QList<QByteArray> damaged;   // lines that are no complete entry
        bool tornTail = false;       // the last line has no line end: a write was cut off
    };

    QString path() const { return path_; }
    QString damagedPath() const { return path_ + QStringLiteral(".damaged"); }

    // A missing file is an empty journal.
    Contents read() const;

    // A last line left without its line end (a cut-off write) is closed first, so that the new
    // entry stays a line of its own.
    void append(const JournalEntry& entry);
    // Several entries with one write and one sync: all of them are in the journal or none.
    void append(const QList<JournalEntry>& entries);

    // The journal afterwards holds exactly these entries; none removes the file.
    void rewrite(const QList<JournalEntry>& entries);

    // Lines that could not be read are kept next to the journal for a person to look at.
    void keepDamaged(const QList<QByteArray>& lines);

private:
    QString path_;
};
