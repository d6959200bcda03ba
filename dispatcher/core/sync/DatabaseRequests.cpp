#include "DatabaseRequests.h"

#include "DatabaseConnection.h"
#include "RefreshRequests.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

DatabaseRequests::DatabaseRequests(const QString& connectionName, RefreshRequests& requests,
                                   std::function<void(const QString&)> failed, QObject* parent)
    : QObject(parent), connectionName_(connectionName), requests_(requests),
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
                [this](const QString& name, QSqlDriver::NotificationSource,
                       const QVariant& payload) { notified(name, payload); });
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
    query.addBindValue(text);
    if (!query.exec() && failed_)
        failed_(query.lastError().text());
}

void DatabaseRequests::notified(const QString& name, const QVariant& payload)
{
    if (name == QLatin1String(Channel))
        requests_.DatabaseRequestReceived(payload.toString());
}
