#pragma once

#include <QObject>
#include <QString>

class QThread;
class QTimer;

// Keeps a program's database connection usable. After a failed statement it finds out whether
// the server went away (a restart, a network cut) and, when it did, opens the connection again
// by itself, waiting a little longer after each failed attempt but never more than a few
// seconds. A program started while its server cannot be reached begins here in the lost state.
class ConnectionKeeper : public QObject
{
    Q_OBJECT

public:
    static constexpr int firstRetryMs = 500;
    static constexpr int maxRetryMs = 4000;

    // location: what the connection was made from, for masking its password in texts.
    ConnectionKeeper(const QString& connectionName, const QString& location,
                     QObject* parent = nullptr);
    ~ConnectionKeeper() override;

    bool isConnected() const { return connected_; }
    // Why the connection was lost or the last attempt failed, without any password.
    QString lastError() const { return lastError_; }

    // After a statement failed: true (and the retries start) when the connection is gone;
    // false when it still stands and the failure was the statement's own.
    bool CheckAfterFailure(const QString& failure = {});

    // The connection could not be opened (at start): retries start now.
    void StartRetrying(const QString& failure);

    // One attempt at once (a user's next action, a call to be written); true when connected.
    bool TryNow();

    QTimer* TmrRetry() const { return tmrRetry_; }

signals:
    void connectionLost(const QString& reason);
    // The connection stands again (Now() and the session settings are in place).
    void connectionRestored();

private:
    void markLost(const QString& reason);
    void TmrRetryTimer();
    void scheduleRetry();
    void probeFinished(bool answers);

    QString connectionName_;
    QString location_;
    QTimer* tmrRetry_;
    // Whether a server answers is asked on a thread of its own: an unreachable host may take
    // the whole connect time-out, and the lines must not stop for it.
    QThread* probe_ = nullptr;
    int nextDelayMs_ = firstRetryMs;
    bool connected_ = true;
    QString lastError_;
};
