#pragma once

#include <QString>
#include <QStringList>

// The settings file HALV.ini in the data folder, a profile file of sections and keys:
// [PATH] FIRM and AUDIO (the last firmware and audio files), [Setup] E1 to E30 (the test
// terminal's commands). A missing file or key, and a file that cannot be read as a profile,
// read as empty text.
class HalvIni
{
public:
    static constexpr int CommandCount = 30;

    explicit HalvIni(const QString& path) : m_path(path) {}

    QString path() const { return m_path; }

    QString readText(const QString& section, const QString& key) const;
    bool writeText(const QString& section, const QString& key, const QString& value);

    QStringList readCommands() const; // always CommandCount texts, E1 first
    bool writeCommands(const QStringList& commands);

    // Why the last write failed, for the user; empty after a good write.
    QString errorString() const { return m_error; }

private:
    bool write(const QList<QPair<QString, QString>>& keysAndValues, const QString& section);

    QString m_path;
    QString m_error;
};
