/*
 * Builds a throwaway Movexa database for the language tests by running the dispatcher's own
 * start-up code against a SQLite file in the temporary folder or a fresh PostgreSQL database. It
 * then opens a named connection of the test's own on that database. The helpers prepare each
 * statement and bind the values by position in the order given. Row listings are joined with '|'
 * and sorted, so comparisons do not depend on the order in which the engine returns rows.
 * otherDatabase points the program paths at a second database for a moment and points them back
 * before it returns.
 */
#include "fixture_language.h"

#include "PostgresServer.h"

#include "DatabaseConnection.h"
#include "DispatcherMessages.h"
#include "LanguageMessages.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TDmMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <atomic>

namespace {
// Counts the fixtures built in this process. The number is taken once to name the connection and
// read again to name the PostgreSQL database, so both names carry the same number.
std::atomic<int> counter = 0;

// Points the program paths at home and location and opens the database through TDmMain, which
// builds it as the dispatcher would at start. The TDmMain is destroyed on return, so only the
// database it made is left behind.
void createWithDispatcher(const QString& home, const QString& location)
{
    ProgramPaths::init({QStringLiteral("--home"), home, QStringLiteral("--database"), location});
    TDmMain dm;
    dm.OpenDatabase();
}
} // namespace

LanguageDatabase::LanguageDatabase(PostgresServer* server)
    : connectionName_(QStringLiteral("LanguageFixture%1").arg(++counter))
{
    // The dispatcher's messages must be loaded before its start-up code runs below. The editor's
    // messages are loaded only afterwards.
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    if (server) {
        const QString name = QStringLiteral("language_%1").arg(counter);
        // qFatal stops the whole test run, not just the current test.
        if (!server->createDatabase(name))
            qFatal("cannot create database %s", qPrintable(name));
        location_ = server->url(name);
    } else {
        location_ = dir_.filePath(QStringLiteral("Movexa.db"));
    }
    createWithDispatcher(dir_.path(), location_);
    // The editor's messages, as its window loads them.
    LiftGlobal::LoadDefaultMessages(LanguageMessages(), LanguageMessageCount(), true);
    // The test's own connection is opened only after the dispatcher has finished creating the
    // database.
    DatabaseConnection::open(connectionName_, location_);
}

LanguageDatabase::~LanguageDatabase()
{
    // Passing false fetches the connection without reopening it, so it can be closed before its
    // name is removed.
    QSqlDatabase::database(connectionName_, false).close();
    QSqlDatabase::removeDatabase(connectionName_);
}

void LanguageDatabase::exec(const QString& statement, const QVariantList& values) const
{
    QSqlQuery query(db());
    query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        QFAIL(qPrintable(statement + QStringLiteral(": ") + query.lastError().text()));
}

QVariant LanguageDatabase::scalar(const QString& statement, const QVariantList& values) const
{
    QSqlQuery query(db());
    query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // Returns an invalid QVariant both when the statement fails and when it yields no row.
    return query.exec() && query.next() ? query.value(0) : QVariant();
}

void LanguageDatabase::addText(int language, const QString& controlName, const QString& displayName,
                               const QString& hint) const
{
    exec(QStringLiteral("INSERT INTO InterTexts (IdLanguage, ControlName, DisplayName, Hint) "
                        "VALUES (?, ?, ?, ?)"),
         {language, controlName, displayName, hint});
}

QStringList LanguageDatabase::texts(int language) const
{
    QSqlQuery query(db());
    query.prepare(QStringLiteral(
        "SELECT ControlName, DisplayName, Hint FROM InterTexts WHERE IdLanguage = ?"));
    query.addBindValue(language);
    // The result of exec is not checked: a failed query just gives an empty list.
    query.exec();
    QStringList rows;
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString() +
                    QLatin1Char('|') + query.value(2).toString();
    rows.sort();
    return rows;
}

QStringList LanguageDatabase::allTexts() const
{
    QSqlQuery query(db());
    query.exec(QStringLiteral("SELECT IdLanguage, ControlName, DisplayName, Hint FROM InterTexts"));
    QStringList rows;
    while (query.next()) {
        QStringList columns;
        // Four columns, in the order of the SELECT: IdLanguage, ControlName, DisplayName, Hint.
        for (int i = 0; i < 4; ++i)
            columns << query.value(i).toString();
        rows << columns.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

QString LanguageDatabase::otherDatabase(const QString& fileName,
                                        const QList<QVariantList>& rows) const
{
    const QString path = dir_.filePath(fileName);
    const QString home = dir_.filePath(fileName + QStringLiteral(".home"));
    createWithDispatcher(home, path);
    // createWithDispatcher just pointed the program paths at the other database, so they are set
    // back to the fixture's own.
    ProgramPaths::init(
        {QStringLiteral("--home"), dir_.path(), QStringLiteral("--database"), location_});
    const QString name = connectionName_ + QStringLiteral("Other");
    {
        // The block makes sure the QSqlDatabase and QSqlQuery handles are gone before
        // removeDatabase is called for that name.
        QSqlDatabase other = DatabaseConnection::open(name, path);
        QSqlQuery query(other);
        query.prepare(QStringLiteral("INSERT INTO InterTexts (IdLanguage, ControlName, "
                                     "DisplayName, Hint) VALUES (?, ?, ?, ?)"));
        // A single prepared insert is reused for every row, and each row must hold four values in
        // the column order.
        for (const QVariantList& row : rows) {
            for (const QVariant& value : row)
                query.addBindValue(value);
            if (!query.exec())
                qWarning("other database: %s", qPrintable(query.lastError().text()));
        }
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    return path;
}
