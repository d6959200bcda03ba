#pragma once

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// A query dataset as a model: a statement text (lines kept as written), named parameters
// (":IdMobil") with their values, open and close. Views show it; SortGridByColumn rewrites its
// ORDER BY. Rows are fetched lazily by QSqlQueryModel, so a large table never loads at once.
class SqlDataSet : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit SqlDataSet(QObject* parent = nullptr);

    void setConnection(const QSqlDatabase& db) { connection_ = db; }
    QSqlDatabase connection() const { return connection_; }

    // Replacing the statement keeps parameter values whose names are still used.
    void setStatement(const QString& text);
    QString statement() const { return statement_; }

    QStringList parameterNames() const;
    QVariantList parameterValues() const;
    void setParameterValues(const QVariantList& values);
    void setParameter(const QString& name, const QVariant& value);

    // Runs the statement; returns false and keeps lastErrorText() when it fails.
    bool open();
    // Runs the statement again for fresh rows. When that fails the rows shown so far stay (a
    // list that cannot be read for a moment is not emptied); false, with lastErrorText().
    bool reopen();
    void close();
    bool isOpen() const { return open_; }
    // Opened by its user and not closed since, whether or not the last open succeeded: what
    // is opened again once a lost database connection is back.
    bool isRequested() const { return requested_; }
    QString lastErrorText() const { return lastErrorText_; }

    // Field names of the current result (or of the last open), in column order.
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // case-insensitive, -1 when absent
    QVariant value(int row, const QString& field) const;

    // Row whose field equals value, -1 when none (fetches further rows as needed).
    int locate(const QString& field, const QVariant& value);

signals:
    void opened();

private:
    bool run(bool keepRowsOnFailure);
    void parseParameters();
    void clearResult();

    QSqlDatabase connection_;
    QString statement_;
    std::vector<std::pair<QString, QVariant>> parameters_;
    bool open_ = false;
    bool requested_ = false;
    QString lastErrorText_;
};
