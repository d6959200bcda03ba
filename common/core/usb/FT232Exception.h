#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Raised when a USB board cannot be opened; carries the message text only.
class TFT232Exception : public std::exception
{
public:
    explicit TFT232Exception(const QString& message) : m_message(message), m_utf8(message.toUtf8())
    {
    }

    QString message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
