#pragma once

#include <QString>

#include <functional>

// Whether the disk of the data folder (the journal's, the last defence of a call) has room:
// less free space than a set amount (default 1 GB) or share (default 5 %) is a warning.
class DiskSpaceCheck
{
public:
    static constexpr qint64 defaultMinFreeBytes = 1024LL * 1024 * 1024;
    static constexpr int defaultMinFreePercent = 5;

    struct Space
    {
        qint64 available = -1; // -1 when the disk could not be asked
        qint64 total = -1;
    };
    using Source = std::function<Space(const QString& folder)>;

    explicit DiskSpaceCheck(QString folder);

    // Tests give the space; otherwise QStorageInfo asks the system.
    void setSource(Source source) { source_ = std::move(source); }
    void setLimits(qint64 minFreeBytes, int minFreePercent);

    // The warning text while the space is short; empty when there is enough (or the disk
    // cannot be asked).
    QString Check();
    Space lastSpace() const { return last_; }

    static Space systemSpace(const QString& folder);
    static QString sizeText(qint64 bytes);

private:
    QString folder_;
    Source source_;
    qint64 minFreeBytes_ = defaultMinFreeBytes;
    int minFreePercent_ = defaultMinFreePercent;
    Space last_;
};
