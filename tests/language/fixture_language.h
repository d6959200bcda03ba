#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

class PostgresServer;

// A Movexa database made by the dispatcher's own start-up code, in a temporary folder (SQLite)
// or on a throwaway PostgreSQL server, installed as the database of the program paths, and a
// connection of the test's own to look into it.
class LanguageDatabase
{
public:
    // server: null for a SQLite file; otherwise a fresh database on that server.
    explicit LanguageDatabase(PostgresServer* server = nullptr);
    ~LanguageDatabase();
    LanguageDatabase(const LanguageDatabase&) = delete;
    LanguageDatabase& operator=(const LanguageDatabase&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(connectionName_, false); }
    QString folder() const { return dir_.path(); }

    void exec(const QString& statement, const QVariantList& values = {}) const; // fails the test
    QVariant scalar(const QString& statement, const QVariantList& values = {}) const;
    void addText(int language, const QString& controlName, const QString& displayName,
                 const QString& hint = {}) const;
    // The rows of a language as "ControlName|DisplayName|Hint", sorted.
    QStringList texts(int language) const;
    QStringList allTexts() const; // every language, "IdLanguage|ControlName|DisplayName|Hint"

    // Another Movexa database file made by the dispatcher's start-up code, holding rows
    // (IdLanguage, ControlName, DisplayName, Hint) in InterTexts.
    QString otherDatabase(const QString& fileName, const QList<QVariantList>& rows) const;

private:
    QTemporaryDir dir_;
    QString location_;
    QString connectionName_;
};
