#include "DatabaseRequests.h"

#include "DatabaseConnection.h"
#include "RefreshRequests.h"
#include "UdpCast.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

DatabaseRequests::DatabaseRequests(const QString& connectionName, TUdpCast& udpCast,
                                   RefreshRequests& requests,
                                   std::function<void(const QString&)> failed, QObject* parent)
    : QObject(parent), connectionName_(connectionName), udpCast_(udpCast), requests_(requests),
      failed_(std::move(failed)), checkTimer_(new QTimer(this))
{
    checkTimer_->setInterval(CheckIntervalMs);
    connect(checkTimer_, &QTimer::timeout, this, &DatabaseRequests::check);
}

void DatabaseRequests::check()
{
    // The driver reads the listening socket as soon as anything comes, an end included, so a
    // lost session shows in its state without a round trip to the server.
    // (The driver then counts the connection as closed.)
    const QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (db.isValid() && DatabaseConnection::connectionLost(db)) {
        checkTimer_->stop();
        if (failed_)
            failed_(QString());
    }
}

bool DatabaseRequests::listen()
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isValid() || !db.isOpen() ||
        DatabaseConnection::dialect(db) != DatabaseConnection::Dialect::PostgreSQL)
        return false;
    QSqlDriver* driver = db.driver();
    if (driver_ != driver) {
        if (driver_)
            disconnect(driver_, nullptr, this, nullptr);
        driver_ = driver;
        connect(driver, &QSqlDriver::notification, this,
                [this](const QString& name, QSqlDriver::NotificationSource source,
                       const QVariant& payload) {
                    notified(name, source == QSqlDriver::SelfSource, payload);
                });
    }
    const QString channel = QLatin1String(Channel);
    // The driver may still count a subscription of the session that was lost.
    if (driver->subscribedToNotifications().contains(channel))
        driver->unsubscribeFromNotification(channel);
    const bool listening = driver->subscribeToNotification(channel);
    if (listening)
        checkTimer_->start();
    return listening;
}

void DatabaseRequests::send(const QString& text)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isValid() || !db.isOpen() ||
        DatabaseConnection::dialect(db) != DatabaseConnection::Dialect::PostgreSQL)
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT pg_notify(?, ?)"));
    query.addBindValue(QLatin1String(Channel));
    query.addBindValue(QString::fromUtf8(udpCast_.Envelope(text)));
    if (!query.exec() && failed_)
        failed_(query.lastError().text());
}

void DatabaseRequests::notified(const QString& name, bool own, const QVariant& payload)
{
    // This computer's own requests were handed on when sent.
    if (own || name != QLatin1String(Channel))
        return;
    const std::optional<UdpDatagram> request = udpCast_.OpenEnvelope(payload.toString().toUtf8());
    if (request)
        requests_.DatabaseRequestReceived(request->sender, request->payloadText());
}
