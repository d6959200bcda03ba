#include "SqlDataSet.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

SqlDataSet::SqlDataSet(QObject* parent) : QSqlQueryModel(parent) {}

void SqlDataSet::setStatement(const QString& text)
{
    statement_ = text;
    parseParameters();
}

void SqlDataSet::parseParameters()
{
    static const QRegularExpression parameter(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
    std::vector<std::pair<QString, QVariant>> found;
    // Quoted texts are skipped so that a time "12:30" inside a literal is no parameter.
    QString unquoted = statement_;
    static const QRegularExpression literals(QStringLiteral("'[^']*'|\"[^\"]*\""));
    unquoted.replace(literals, QStringLiteral(" "));
    auto it = parameter.globalMatch(unquoted);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        QVariant value;
        for (const auto& [oldName, oldValue] : parameters_) {
            if (oldName.compare(name, Qt::CaseInsensitive) == 0)
                value = oldValue;
        }
        found.emplace_back(name, value);
    }
    parameters_ = std::move(found);
}

QStringList SqlDataSet::parameterNames() const
{
    QStringList names;
    for (const auto& parameter : parameters_)
        names << parameter.first;
    return names;
}

QVariantList SqlDataSet::parameterValues() const
{
    QVariantList values;
    for (const auto& parameter : parameters_)
        values << parameter.second;
    return values;
}

void SqlDataSet::setParameterValues(const QVariantList& values)
{
    for (qsizetype i = 0; i < values.size() && i < qsizetype(parameters_.size()); ++i)
        parameters_[i].second = values[i];
}

void SqlDataSet::setParameter(const QString& name, const QVariant& value)
{
    for (auto& parameter : parameters_) {
        if (parameter.first.compare(name, Qt::CaseInsensitive) == 0)
            parameter.second = value;
    }
}

bool SqlDataSet::open()
{
    requested_ = true;
    return run(false);
}

bool SqlDataSet::reopen()
{
    requested_ = true;
    return run(open_);
}

bool SqlDataSet::run(bool keepRowsOnFailure)
{
    QSqlQuery query(connection_);
    query.setForwardOnly(false);
    const bool ran = query.prepare(statement_) && [&] {
        for (const auto& parameter : parameters_)
            query.bindValue(QLatin1Char(':') + parameter.first, parameter.second);
        return query.exec();
    }();
    if (!ran) {
        lastErrorText_ = query.lastError().text();
        if (!keepRowsOnFailure)
            clearResult();
        return false;
    }
    lastErrorText_.clear();
    setQuery(std::move(query));
    open_ = true;
    emit opened();
    return true;
}

void SqlDataSet::close()
{
    requested_ = false;
    clearResult();
}

void SqlDataSet::clearResult()
{
    clear();
    open_ = false;
}

QStringList SqlDataSet::fieldNames() const
{
    QStringList names;
    const QSqlRecord fields = record();
    for (int i = 0; i < fields.count(); ++i)
        names << fields.fieldName(i);
    return names;
}

int SqlDataSet::fieldIndex(const QString& name) const
{
    const QStringList names = fieldNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant SqlDataSet::value(int row, const QString& field) const
{
    const int column = fieldIndex(field);
    return column < 0 ? QVariant() : record(row).value(column);
}

int SqlDataSet::locate(const QString& field, const QVariant& value)
{
    const int column = fieldIndex(field);
    if (column < 0)
        return -1;
    for (int row = 0;; ++row) {
        while (row >= rowCount() && canFetchMore())
            fetchMore();
        if (row >= rowCount())
            return -1;
        // One cell, not the whole record: a long list is walked at a fraction of the cost.
        if (index(row, column).data() == value)
            return row;
    }
}
