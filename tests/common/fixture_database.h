#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

// A real SQLite file in a temporary folder, opened like the programs open theirs, with the
// InterTexts table created empty.
class TestDatabase
{
public:
    explicit TestDatabase(const QString& connectionName);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(connectionName_, false); }
    QString path() const { return dir_.filePath(QStringLiteral("Movexa.db")); }

    // Runs a statement with bound values; false (with a warning) when it fails.
    bool exec(const QString& statement, const QVariantList& values = {}) const;
    // The first column of the first row, invalid when there is none.
    QVariant scalar(const QString& statement, const QVariantList& values = {}) const;

private:
    QTemporaryDir dir_;
    QString connectionName_;
};
