/*
 * Prepares program state and paths on a temporary folder, opens the dispatcher's data module there
 * and offers raw inserts and queries against it. The constructor sets up state, messages and paths
 * in that order, then restart opens the database; dm_ owns the TDmMain, which restart replaces.
 */
#include "fixture_dispatcher.h"

#include "PostgresServer.h"

#include "DispatcherMessages.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TDmMain.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <memory>

DispatcherFixture::DispatcherFixture()
{
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    QStringList arguments{QStringLiteral("--home"), dir_.path()};
    // A database URL is passed only when PostgresServer gives a non-empty one.
    if (const QString url = PostgresServer::fixtureDatabase(); !url.isEmpty())
        arguments << QStringLiteral("--database") << url;
    ProgramPaths::init(arguments);
    restart();
    // A centre in use: its administrator replaced the initial password long ago (by the same
    // text, which the tests type), so that no log-in asks for the change.
    dm_->ExecuteSql(
        QStringLiteral("UPDATE Users SET PswChangedTime = Now() WHERE PswChangedTime IS "
                       "NULL"));
}

DispatcherFixture::~DispatcherFixture() = default;

QString DispatcherFixture::databasePath() const
{
    return ProgramPaths::databaseLocation();
}

void DispatcherFixture::restart()
{
    // The old module is destroyed before the new one is made, so two never hold the database
    // together.
    dm_.reset();
    dm_ = std::make_unique<TDmMain>();
    dm_->OpenDatabase();
}

int DispatcherFixture::addLift(const QString& telefon, const QString& serial,
                               const QVariant& ukonceno)
{
    QSqlQuery query(dm_->ADOConnMain());
    query.prepare(QStringLiteral("INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Ukonceno, "
                                 "Obec) VALUES (?, ?, ?, 'Brno') RETURNING IdMobil"));
    // Null strings bind as typed NULLs rather than empty text, so a missing phone or serial stays
    // NULL.
    query.addBindValue(telefon.isNull() ? QVariant(QMetaType(QMetaType::QString)) : telefon);
    query.addBindValue(serial.isNull() ? QVariant(QMetaType(QMetaType::QString)) : serial);
    query.addBindValue(ukonceno.isValid() ? ukonceno : QVariant(QMetaType(QMetaType::Double)));
    query.exec();
    // next() moves onto the RETURNING row; when the insert fails, value(0) is invalid and toInt()
    // gives 0.
    query.next();
    return query.value(0).toInt();
}

QVariant DispatcherFixture::scalar(const QString& sql, const QVariantList& values)
{
    return dm_->SelectValue(sql, values);
}
