#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Finds the addresses of a workstation by its name without ever blocking the caller: names of the
// host map (MOVEXA_HOSTS, "PC1=127.0.0.2;PC2=127.0.0.3") and address literals are known at once;
// other names go to the system resolver in the background and their answers are kept.
class HostResolver : public QObject
{
    Q_OBJECT

public:
    using HostMap = QHash<QString, QHostAddress>; // keys in lower case

    // What is known of one name now.
    struct Answer
    {
        QList<QHostAddress> addresses;
        bool fixed = false;   // host map or literal: no lookup changes it
        bool pending = false; // a lookup is running
        bool failed = false;  // the last lookup found nothing
        qint64 finishedMs = 0;
    };

    // Entries that are not "name=address" with a valid address are skipped.
    static HostMap ParseHostMap(const QString& text);

    explicit HostResolver(QObject* parent = nullptr);
    ~HostResolver() override;

    void setHostMap(const HostMap& map) { hostMap_ = map; }
    const HostMap& hostMap() const { return hostMap_; }

    Answer find(const QString& name) const;

    // Starts a lookup of the name unless it is fixed or one is running; lookupFinished follows.
    void lookup(const QString& name);

    // Forgets the names not among names and looks up those kept again; the old addresses serve
    // until the answer, and a name that no longer resolves loses them.
    void refresh(const QStringList& names);

signals:
    void lookupFinished(const QString& name, bool found);

private:
    // Names come from the network too; what is kept of them is bounded.
    static constexpr qsizetype maxCacheEntries = 1024;
    static constexpr int noLookup = -1;
    static constexpr int startingLookup = -2;

    struct CacheEntry
    {
        QString name;
        QList<QHostAddress> addresses;
        int lookupId = noLookup;
        bool failed = false;
        qint64 finishedMs = 0;
    };

    void lookupDone(const QString& key, const QList<QHostAddress>& addresses);
    void evictOldest();

    HostMap hostMap_;
    QHash<QString, CacheEntry> cache_; // keys in lower case
};
