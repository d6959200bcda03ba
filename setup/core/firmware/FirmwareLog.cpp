#include "FirmwareLog.h"

#include "Clock.h"

namespace {

const QByteArray Rule(24, '=');

} // namespace

QByteArray FirmwareLog::now()
{
    // One form on every computer, whatever its locale: the log is read next to others.
    return Clock::localNow().toString(QStringLiteral("dd.MM.yyyy-hh:mm:ss")).toUtf8();
}

bool FirmwareLog::open(const QString& path)
{
    close();
    QFile::remove(path);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    line(now());
    line(Rule);
    line("POSLAL<=>PRIJAL");
    return true;
}

void FirmwareLog::exchange(const QByteArray& lastSent, const QByteArray& received)
{
    line(lastSent + "<=>" + received);
}

void FirmwareLog::close()
{
    if (!m_file.isOpen())
        return;
    line(Rule);
    line(now());
    m_file.close();
}

void FirmwareLog::line(const QByteArray& text)
{
    if (m_file.isOpen()) {
        m_file.write(text + "\r\n");
        m_file.flush(); // a board unplugged mid-transfer must not cost the log
    }
}
