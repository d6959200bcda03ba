#pragma once

#include <QFile>
#include <QString>

// The transfer log LOG_file1.TXT: made anew for every transfer, one line per tick in which
// the board said something (the byte sent last, "<=>", what came, raw), closed with the end
// time. Lines end in CR LF, as the log has always been read.
class FirmwareLog
{
public:
    static inline const QString FileName = QStringLiteral("LOG_file1.TXT");

    bool open(const QString& path); // false when the file cannot be made
    void exchange(const QByteArray& lastSent, const QByteArray& received);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

private:
    void line(const QByteArray& text);
    static QByteArray now();

    QFile m_file;
};
