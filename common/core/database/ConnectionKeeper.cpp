#include "ConnectionKeeper.h"

#include "DatabaseConnection.h"

#include <QSqlDatabase>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

ConnectionKeeper::ConnectionKeeper(const QString& connectionName, const QString& location,
                                   QObject* parent)
    : QObject(parent), connectionName_(connectionName), location_(location),
      tmrRetry_(new QTimer(this))
{
    tmrRetry_->setObjectName(QStringLiteral("TmrRetry"));
    tmrRetry_->setSingleShot(true);
    connect(tmrRetry_, &QTimer::timeout, this, &ConnectionKeeper::TmrRetryTimer);
}

ConnectionKeeper::~ConnectionKeeper()
{
    if (probe_) {
        // Its answer has nobody to go to; it ends within the connect time-out.
        disconnect(probe_, nullptr, this, nullptr);
        probe_->wait();
        delete probe_;
    }
}

bool ConnectionKeeper::CheckAfterFailure(const QString& failure)
{
    if (!connected_)
        return true;
    if (!DatabaseConnection::connectionLost(QSqlDatabase::database(connectionName_, false)))
        return false;
    markLost(failure.isEmpty() ? QStringLiteral("spojení se serverem přerušeno") : failure);
    return true;
}

void ConnectionKeeper::StartRetrying(const QString& failure)
{
    markLost(failure);
}

void ConnectionKeeper::markLost(const QString& reason)
{
    connected_ = false;
    lastError_ = DatabaseConnection::maskSecrets(reason, location_).simplified();
    nextDelayMs_ = firstRetryMs;
    scheduleRetry();
    emit connectionLost(lastError_);
}

void ConnectionKeeper::scheduleRetry()
{
    if (!tmrRetry_->isActive() && !probe_)
        tmrRetry_->start(nextDelayMs_);
}

bool ConnectionKeeper::TryNow()
{
    if (connected_)
        return true;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    QString error;
    if (!db.isValid() || !DatabaseConnection::reopen(db, &error)) {
        lastError_ = DatabaseConnection::maskSecrets(error, location_).simplified();
        scheduleRetry();
        return false;
    }
    connected_ = true;
    tmrRetry_->stop();
    nextDelayMs_ = firstRetryMs;
    emit connectionRestored();
    return connected_;
}

void ConnectionKeeper::TmrRetryTimer()
{
    nextDelayMs_ = std::min(nextDelayMs_ * 2, maxRetryMs);
    const QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isValid() ||
        DatabaseConnection::dialect(db) != DatabaseConnection::Dialect::PostgreSQL) {
        TryNow();
        return;
    }
    auto answers = std::make_shared<std::atomic<bool>>(false);
    const QByteArray parameters = DatabaseConnection::serverParameters(db);
    probe_ = QThread::create(
        [parameters, answers] { *answers = DatabaseConnection::serverAnswers(parameters); });
    connect(probe_, &QThread::finished, this, [this, answers] { probeFinished(*answers); });
    probe_->start();
}

void ConnectionKeeper::probeFinished(bool answers)
{
    probe_->deleteLater();
    probe_ = nullptr;
    if (connected_)
        return;
    if (answers)
        TryNow();
    else
        scheduleRetry();
}
