/*
 * Tells whether the data folder's disk is short of room by asking a replaceable source for the
 * free and total bytes and comparing them with two limits; either limit is turned off by setting
 * it to 0.
 */
#include "DiskSpaceCheck.h"

#include <QLocale>
#include <QStorageInfo>

DiskSpaceCheck::DiskSpaceCheck(QString folder) : folder_(std::move(folder)), source_(systemSpace) {}

void DiskSpaceCheck::setLimits(qint64 minFreeBytes, int minFreePercent)
{
    minFreeBytes_ = minFreeBytes;
    minFreePercent_ = minFreePercent;
}

DiskSpaceCheck::Space DiskSpaceCheck::systemSpace(const QString& folder)
{
    const QStorageInfo storage(folder);
    // An unknown or unready volume gives {-1, -1}, which Check() treats as no warning.
    if (!storage.isValid() || !storage.isReady())
        return {};
    return {storage.bytesAvailable(), storage.bytesTotal()};
}

QString DiskSpaceCheck::sizeText(qint64 bytes)
{
    // Whole mebibytes in the C locale: 1073741824 bytes gives "1024 MB".
    return QLocale::c().toString(double(bytes) / (1024.0 * 1024.0), 'f', 0) + QStringLiteral(" MB");
}

QString DiskSpaceCheck::Check()
{
    last_ = source_(folder_);
    if (last_.available < 0 || last_.total <= 0)
        return {};
    // Either limit short is a warning: 1 GB of a huge disk and 5 % of a small one both matter.
    const bool bytesShort = minFreeBytes_ > 0 && last_.available < minFreeBytes_;
    const bool shareShort =
        minFreePercent_ > 0 && last_.available * 100 < last_.total * qint64(minFreePercent_);
    if (!bytesShort && !shareShort)
        return {};
    return QStringLiteral("Na disku datové složky %1 zbývá jen %2 z %3 (méně než %4 nebo %5 %); "
                          "místní deník a záloha potřebují místo.")
        .arg(folder_, sizeText(last_.available), sizeText(last_.total), sizeText(minFreeBytes_))
        .arg(minFreePercent_);
}
