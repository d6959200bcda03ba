#include "ServerCursor.h"

#include "DatabaseConnection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

PGconn* connectionOf(const QSqlDatabase& db)
{
    return DatabaseConnection::postgresHandle(db);
}

struct ResultDeleter
{
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A value as the server reads a parameter's text (its type comes from where it is used).
QByteArray parameterText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', 17);
    default:
        return value.toString().toUtf8();
    }
}

QString errorText(PGconn* connection, const PGresult* result)
{
    const char* text = result ? PQresultErrorMessage(result) : nullptr;
    if (!text || !*text)
        text = connection ? PQerrorMessage(connection) : "no connection";
    return QString::fromUtf8(text).trimmed();
}

} // namespace

ServerCursor::~ServerCursor()
{
    close();
}

ServerCursor::ServerCursor(ServerCursor&& other) noexcept
    : db_(std::move(other.db_)), name_(std::move(other.name_)), rows_(other.rows_),
      position_(other.position_), error_(std::move(other.error_))
{
    other.name_.clear();
    other.db_ = QSqlDatabase();
}

ServerCursor& ServerCursor::operator=(ServerCursor&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::move(other.db_);
        name_ = std::move(other.name_);
        rows_ = other.rows_;
        position_ = other.position_;
        error_ = std::move(other.error_);
        other.name_.clear();
        other.db_ = QSqlDatabase();
    }
    return *this;
}

bool ServerCursor::isAvailable(const QSqlDatabase& db)
{
    return connectionOf(db) != nullptr;
}

bool ServerCursor::execute(const QByteArray& command, QByteArray* rowsAffected)
{
    PGconn* connection = connectionOf(db_);
    if (!connection) {
        error_ = QStringLiteral("no connection");
        return false;
    }
    const Result result(PQexec(connection, command.constData()));
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        error_ = errorText(connection, result.get());
        return false;
    }
    if (rowsAffected)
        *rowsAffected = PQcmdTuples(result.get());
    return true;
}

bool ServerCursor::declare(const QSqlDatabase& db, const QString& statement,
                           const QVariantList& values)
{
    close();
    static std::atomic<int> serial = 0;
    db_ = db;
    error_.clear();
    PGconn* connection = connectionOf(db_);
    if (!connection) {
        error_ = QStringLiteral("no connection");
        db_ = QSqlDatabase();
        return false;
    }
    const QString name = QStringLiteral("movexa_rows_%1").arg(++serial);
    // The statement cannot write, whatever it says: a read-only transaction refuses it.
    if (!execute("START TRANSACTION READ ONLY")) {
        db_ = QSqlDatabase();
        return false;
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    texts.reserve(size_t(values.size()));
    for (const QVariant& value : values) {
        texts.push_back(value.isNull() ? QByteArray() : parameterText(value));
        pointers.push_back(value.isNull() ? nullptr : texts.back().constData());
    }
    const QByteArray declaration =
        (QStringLiteral("DECLARE %1 SCROLL CURSOR WITH HOLD FOR ").arg(name) + statement).toUtf8();
    const Result declared(PQexecParams(connection, declaration.constData(), int(pointers.size()),
                                       nullptr, pointers.data(), nullptr, nullptr, 0));
    if (!declared || PQresultStatus(declared.get()) != PGRES_COMMAND_OK) {
        error_ = errorText(connection, declared.get());
        execute("ROLLBACK");
        db_ = QSqlDatabase();
        return false;
    }
    // The commit runs the statement to its end and keeps the rows on the server.
    if (!execute("COMMIT")) {
        const QString failure = error_;
        execute("ROLLBACK");
        error_ = failure;
        db_ = QSqlDatabase();
        return false;
    }
    name_ = name;
    QByteArray counted;
    if (!execute("MOVE FORWARD ALL IN " + name_.toLatin1(), &counted)) {
        const QString failure = error_;
        close();
        error_ = failure;
        return false;
    }
    rows_ = counted.toInt();
    position_ = -1;
    return true;
}

bool ServerCursor::fetch(QSqlQuery& query, int first, int count)
{
    if (name_.isEmpty()) {
        error_ = QStringLiteral("no result");
        return false;
    }
    if (position_ != first &&
        !execute("MOVE ABSOLUTE " + QByteArray::number(first) + " IN " + name_.toLatin1()))
        return false;
    position_ = -1;
    if (!query.exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(name_))) {
        error_ = query.lastError().text();
        return false;
    }
    // Within the result the cursor then stands on the last row fetched.
    if (first + count <= rows_)
        position_ = first + count;
    return true;
}

void ServerCursor::close()
{
    if (!name_.isEmpty() && connectionOf(db_) && PQstatus(connectionOf(db_)) == CONNECTION_OK)
        execute("CLOSE " + name_.toLatin1());
    name_.clear();
    rows_ = 0;
    position_ = -1;
    db_ = QSqlDatabase();
}
