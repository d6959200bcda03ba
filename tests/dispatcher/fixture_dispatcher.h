#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class TDmMain;

// A fresh data folder with the dispatcher's database opened in it: an SQLite file, or with
// MOVEXA_TEST_DATABASE=postgresql a fresh database on a throwaway PostgreSQL server.
class DispatcherFixture
{
public:
    DispatcherFixture();
    ~DispatcherFixture();

    QString home() const { return dir_.path(); }
    QString databasePath() const; // the file, or the server database's URL
    TDmMain& dm() { return *dm_; }

    // Re-creates the data module on the same folder (a second start).
    void restart();

    // Inserts a lift and returns its IdMobil. ukonceno: day number or null.
    int addLift(const QString& telefon, const QString& serial, const QVariant& ukonceno = {});

    QVariant scalar(const QString& sql, const QVariantList& values = {});

private:
    QTemporaryDir dir_;
    std::unique_ptr<TDmMain> dm_;
};
