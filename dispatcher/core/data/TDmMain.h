#pragma once

#include "LocalCopy.h"
#include "SqlDataSet.h"
#include "SqliteJournalMode.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QVariant>

#include <optional>

class ConnectionKeeper;
class DatabaseRequests;
class RefreshRequests;
class TUdpCast;

// The dispatcher's data module: the connection to the shared database, the datasets every
// page shows, the statement helper and the per-computer settings store.
class TDmMain : public QObject
{
    Q_OBJECT

public:
    static constexpr auto connectionName = "ADOConnMain";

    explicit TDmMain(QObject* parent = nullptr); // DataModuleCreate
    ~TDmMain() override;                         // DataModuleDestroy

    // Opens (creating when missing) the database, creates missing tables with their indexes
    // and seed rows and adds the late columns. Throws std::runtime_error on failure.
    void OpenDatabase();
    // The same for a start that must not stop on a server that cannot be reached yet: the
    // module then stays without a connection, keeps trying and prepares the database once the
    // server answers (connectionRestored). False when it is not connected now. Throws for what
    // a retry cannot mend (an SQLite file that cannot be opened, a malformed URL, a schema
    // that cannot be created).
    bool OpenDatabaseOrWait();
    bool isOpen() const;
    // False from a lost server connection until it is back.
    bool isConnected() const;
    ConnectionKeeper* connectionKeeper() const { return keeper_; }
    // The calls page's warning while the server connection is lost; empty when connected.
    QString connectionWarning() const;
    // After a statement failed: true when the connection is gone (it is then being restored).
    bool ConnectionFailed(const QString& failure = {});
    QSqlDatabase ADOConnMain() const { return connection_; }
    // How an SQLite file keeps its commits (write-ahead log or rollback journal), for the
    // event list at start; empty for a server database.
    QString journalModeEvent() const { return journalModeEvent_; }
    // Before a registration commit: throws std::runtime_error when the SQLite file is no longer
    // the one opened at its path or cannot be written (a server share gone or made read-only).
    void CheckDatabaseFile() const;

    // Runs one statement under the module's lock with its values bound in order; returns the
    // number of affected rows. Throws std::runtime_error with the driver's text on failure.
    int ExecuteSql(const QString& statement, const QVariantList& values = {});

    // The first column of the first row a query returns with its values bound in order;
    // invalid when there is no row or the query fails.
    QVariant SelectValue(const QString& statement, const QVariantList& values = {});

    // This computer's lines and settings as last read, for a start without the server.
    LocalCopy& localCopy() { return localCopy_; }

    // A setting of this computer; while the database cannot be reached, its local copy.
    // Empty for a setting that is not stored; throws std::runtime_error when the database
    // refuses the read, so that a failure never passes for "FALSE" or an empty path.
    QString GetSetting(const QString& key);
    void SetSetting(const QString& key, const QString& value);
    bool GetFlagSetting(const QString& key); // "TRUE" ignoring case; throws as GetSetting

    // Starts the synchronisation channel with the other workstations (after OpenDatabase).
    // The port is 26841 unless MOVEXA_UDP_PORT names another; false when the socket could not
    // be bound, in which case requests still reach this computer.
    bool StartSynchronisation();
    TUdpCast* udpCast() const { return udpCast_; }
    // The workstations' shared key: MOVEXA_SYNC_KEY, else this computer's setting SYNCKEY;
    // empty when neither is set (the channel is then unprotected).
    QByteArray SyncKey();
    RefreshRequests* refreshRequests() const { return refreshRequests_; }

    // Announces a written or changed record: this computer at once, the other workstations
    // 5 to 6 seconds later.
    void SendRefreshRequest(const QString& dataSetName, const QString& tableName, bool newRecord,
                            const QVariant& key);

    // The target computer (Modemy.DstComputer) of the line that received a record of Volani,
    // Errors or Services; none when the record or its line is not found.
    std::optional<QString> TargetComputer(const QString& tableName, qint64 key);

    // The datasets, each a model for its grid.
    SqlDataSet* AQbeTemp;
    SqlDataSet* AQbeTemp2;
    SqlDataSet* AQbeCallWithDet;
    SqlDataSet* AQbeKlient;
    SqlDataSet* AQbeKlientLookup;
    SqlDataSet* AQbeKlientMobil;
    SqlDataSet* AQbeMobil;
    SqlDataSet* AQbeMobilRevize;
    SqlDataSet* AQbeMobilServices;
    SqlDataSet* AQbeMobilErrors;
    SqlDataSet* AQbeServices;
    SqlDataSet* AQbeErrors;
    SqlDataSet* AQbeTypSluzby;
    SqlDataSet* AQbeLkpTypSluzby;
    SqlDataSet* AQbeTypObjektu;
    SqlDataSet* AQbeLkpTypObjektu;
    SqlDataSet* AQbeModem;
    SqlDataSet* AQbeUsers;
    SqlDataSet* AQbeUsersLog;

    bool ObjectTypePostAllowed = true;

signals:
    // A record was announced (before it travels to the workstations); tableName is empty for
    // a dataset-only request.
    void refreshRequested(const QString& dataSetName, const QString& tableName, bool newRecord,
                          const QVariant& key);
    // The server connection was lost (reason without any password) / is back, with the
    // database prepared and the open datasets read again.
    void connectionLost(const QString& reason);
    void connectionRestored();

private:
    SqlDataSet* makeDataSet(const char* name, const QString& statement);
    void closeConnection();
    void prepareConnection(const QString& location);
    void connectionReopened();
    void createMissingTables();
    void seedTable(const QString& table);

    QSqlDatabase connection_;
    QRecursiveMutex lock_;
    ConnectionKeeper* keeper_ = nullptr;
    LocalCopy localCopy_;
    bool schemaReady_ = false;
    QString journalModeEvent_;
    SqliteJournalMode::FileIdentity databaseFile_;
    int inUseMark_ = -1; // see DatabaseFileHold::MarkInUse
    TUdpCast* udpCast_ = nullptr;
    RefreshRequests* refreshRequests_ = nullptr;
    DatabaseRequests* databaseRequests_ = nullptr;
};
