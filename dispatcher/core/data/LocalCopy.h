#pragma once

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>

// What this workstation needs from the database to receive calls at all — its lines and its
// settings — kept in a file of the data folder each time they are read, so that a dispatcher
// started while the database server cannot be reached still opens its lines and takes calls
// into the journal.
class LocalCopy
{
public:
    LocalCopy() = default;
    explicit LocalCopy(const QString& path);

    QString path() const { return path_; }

    // This computer's rows of Modemy as last read.
    QList<QSqlRecord> lines() const { return lines_; }
    void setLines(const QList<QSqlRecord>& rows);

    // A setting of this computer as last read; empty when unknown.
    QString setting(const QString& key) const { return settings_.value(key); }
    void setSetting(const QString& key, const QString& value);

private:
    void load();
    void save() const;

    QString path_;
    QList<QSqlRecord> lines_;
    QHash<QString, QString> settings_;
};
