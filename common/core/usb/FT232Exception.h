#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Raised when a USB board cannot be opened; carries the message text and the status of the
// failed open (FTStatus), so that a board held by another program can be told apart.
class TFT232Exception : public std::exception
{
public:
    explicit TFT232Exception(const QString& message, int status = 0)
        : m_message(message), m_utf8(message.toUtf8()), m_status(status)
    {
    }

    QString message() const { return m_message; }
    int status() const { return m_status; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    int m_status;
};
