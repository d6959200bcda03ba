/*
 * Wraps a query with named :parameters in a table model. Either QSqlQueryModel holds the whole
 * result, or, for long lists, the result is read in windows of pageRows rows. open and reopen go
 * through run, which tries a PostgreSQL server cursor first, then LIMIT/OFFSET windows over a
 * totally ordered form of the statement, and finally the plain query. In paged mode, data and
 * record look pages up in pages_ through pageOf, which calls readRows and execWindow for a missing
 * page; fetchMore, scan and locateAround grow rows_ as windows arrive. Each page carries a use
 * stamp from useCount_, and dropUnusedPages evicts the least recently used pages beyond
 * keptPages_.
 */
#include "SqlDataSet.h"

#include "DatabaseConnection.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// The text with its quoted literals blanked out, position for position, so that keywords,
// commas and brackets inside a literal are not taken for the statement's own.
QString blankLiterals(const QString& text)
{
    // Both quote marks and everything between them become blanks. A doubled quote inside a literal
    // closes and reopens it, so 'it''s' still comes out all blank. Keeping the length lets indexes
    // found in the blanked text be used on the original.
    QString blank = text;
    QChar quote;
    for (QChar& c : blank) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            c = QLatin1Char(' ');
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            c = QLatin1Char(' ');
        }
    }
    return blank;
}

// Bracket depth before each position of the text.
std::vector<int> depths(const QString& blank)
{
    // There is one more entry than characters, so the depth after the last character can be read
    // too; an unmatched ")" drives the depth below zero.
    std::vector<int> depth(size_t(blank.size()) + 1, 0);
    int level = 0;
    for (qsizetype i = 0; i < blank.size(); ++i) {
        depth[size_t(i)] = level;
        if (blank[i] == QLatin1Char('('))
            ++level;
        else if (blank[i] == QLatin1Char(')'))
            --level;
    }
    depth[size_t(blank.size())] = level;
    return depth;
}

// The statement without the semicolons that may end it, when it is a query; empty otherwise.
QString queryText(const QString& statement)
{
    QString text = statement.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    static const QRegularExpression query(QStringLiteral("^\\(*\\s*(SELECT|WITH|VALUES)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return query.match(blankLiterals(text)).hasMatch() ? text : QString();
}

// The statement ordered in full (its own order, then the first column in the direction of its
// last sort key), so that windows read one after the other neither overlap nor leave a gap
// among rows that the own order ties. Empty when the statement is no plain query or limits its
// rows itself.
QString totallyOrdered(const QString& statement)
{
    const QString text = queryText(statement);
    if (text.isEmpty())
        return {};
    const QString blank = blankLiterals(text);
    const std::vector<int> depth = depths(blank);
    static const QRegularExpression clause(QStringLiteral("\\b(ORDER\\s+BY|LIMIT|OFFSET|FETCH)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    qsizetype orderBy = -1;
    for (auto it = clause.globalMatch(blank); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        // Clauses inside brackets belong to subqueries and are passed over. A top-level LIMIT,
        // OFFSET or FETCH means the statement limits itself and cannot be windowed. Otherwise, the
        // last top-level ORDER BY is the one that gets extended.
        if (depth[size_t(found.capturedStart())] != 0)
            continue;
        if (!found.captured(1).startsWith(QLatin1String("ORDER"), Qt::CaseInsensitive))
            return {};
        orderBy = found.capturedEnd();
    }
    if (orderBy < 0)
        return text + QStringLiteral(" ORDER BY 1");
    // The last sort key starts after the last top-level comma. For example, "… ORDER BY name DESC"
    // gives "… ORDER BY name DESC, 1 DESC", while "ORDER BY a DESC, b" gives "…, 1".
    qsizetype lastKey = orderBy;
    for (qsizetype i = orderBy; i < blank.size(); ++i) {
        if (blank[i] == QLatin1Char(',') && depth[size_t(i)] == 0)
            lastKey = i + 1;
    }
    static const QRegularExpression descending(QStringLiteral("\\bDESC\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    return text + (descending.match(blank.mid(lastKey)).hasMatch() ? QStringLiteral(", 1 DESC")
                                                                   : QStringLiteral(", 1"));
}

QString limited(const QString& ordered, int first, int count)
{
    // For example, limited(s, 200, 100) gives "s LIMIT 100 OFFSET 200", which is rows 200 to 299
    // of the ordered result.
    return ordered + QStringLiteral(" LIMIT %1 OFFSET %2").arg(count).arg(first);
}

} // namespace

SqlDataSet::SqlDataSet(QObject* parent) : QSqlQueryModel(parent) {}

QString SqlDataSet::windowStatement(const QString& statement, int first, int count)
{
    // Empty when the statement cannot be windowed, under the same rule run() uses to choose
    // windows.
    const QString ordered = totallyOrdered(statement);
    return ordered.isEmpty() ? QString() : limited(ordered, first, count);
}

void SqlDataSet::setStatement(const QString& text)
{
    statement_ = text;
    parseParameters();
}

void SqlDataSet::parseParameters()
{
    // Matches a name after a single colon. The lookbehind leaves out PostgreSQL casts such as
    // "x::int" and a colon inside a word.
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
        // A value set for an earlier statement carries over to a parameter of the same name
        // (case-insensitive), so a changed statement keeps the values it still uses. A name
        // written twice gets one entry per occurrence, in order.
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
    // Values go by position: surplus values are ignored, and parameters beyond the list keep the
    // values they had.
    for (qsizetype i = 0; i < values.size() && i < qsizetype(parameters_.size()); ++i)
        parameters_[i].second = values[i];
}

void SqlDataSet::setParameter(const QString& name, const QVariant& value)
{
    // Every entry with that name is set, so a parameter written twice in the statement gets the
    // value at each place.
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

bool SqlDataSet::prepare(QSqlQuery& query, const QString& text) const
{
    if (!query.prepare(text))
        return false;
    for (const auto& parameter : parameters_)
        query.bindValue(QLatin1Char(':') + parameter.first, parameter.second);
    return true;
}

bool SqlDataSet::canUseServerCursor() const
{
    return serverCursor_ && ServerCursor::isAvailable(connection_) && !cursorStatement().isEmpty();
}

bool SqlDataSet::run(bool keepRowsOnFailure)
{
    if (!connection_.isOpen()) {
        // Closed, or a server connection whose server went away.
        lastErrorText_ = QStringLiteral("database not open");
        if (!keepRowsOnFailure)
            clearResult();
        return false;
    }
    // The order of choice is: a server cursor when one is allowed and the statement converts; then
    // LIMIT/OFFSET windows when windowed_ is set and the statement can be totally ordered;
    // otherwise the whole result as one query.
    if (canUseServerCursor())
        return runPaged(keepRowsOnFailure, cursorStatement());
    if (windowed_ && !totallyOrdered(statement_).isEmpty())
        return runPaged(keepRowsOnFailure, {});
    QSqlQuery query(connection_);
    // QSqlQueryModel moves to any row of the query it is given, so the query must not be
    // forward-only.
    query.setForwardOnly(false);
    if (!prepare(query, statement_) || !query.exec()) {
        lastErrorText_ = query.lastError().text();
        if (!keepRowsOnFailure)
            clearResult();
        return false;
    }
    lastErrorText_.clear();
    beginResetModel();
    paged_ = false;
    pages_.clear();
    cursor_.close();
    setQuery(std::move(query));
    // An SQLite statement stepped only part of the way holds a read transaction on the file
    // until it ends: with the write-ahead log an old snapshot, so that this connection can no
    // longer write once another program has, with the rollback journal a lock that stops every
    // other program's commit. No rows are left for later, then; PostgreSQL's driver has read
    // them all already. Long lists are read in windows (setWindowed) or from a server cursor.
    if (DatabaseConnection::dialect(connection_) != DatabaseConnection::Dialect::PostgreSQL) {
        while (QSqlQueryModel::canFetchMore())
            QSqlQueryModel::fetchMore();
    }
    endResetModel();
    open_ = true;
    emit opened();
    return true;
}

QString SqlDataSet::cursorStatement() const
{
    // For example, "SELECT * FROM t WHERE a = :a AND b = :b;" becomes "SELECT * FROM t WHERE a =
    // $1 AND b = $2", so that parameterValues() lines up with $1, $2 by position.
    const QString text = queryText(statement_);
    if (text.isEmpty())
        return {};
    const QString blank = blankLiterals(text);
    // The named parameters become the server's numbered ones, in the order of parameters_.
    static const QRegularExpression parameter(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
    QString numbered;
    qsizetype copied = 0;
    int number = 0;
    for (auto it = parameter.globalMatch(blank); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        numbered += text.mid(copied, found.capturedStart() - copied);
        numbered += QStringLiteral("$%1").arg(++number);
        copied = found.capturedEnd();
    }
    // parseParameters finds names with a different literal rule. When the two counts differ, the
    // values would not line up with the numbers, so no cursor is used.
    if (number != int(parameters_.size()))
        return {};
    return numbered + text.mid(copied);
}

bool SqlDataSet::runPaged(bool keepRowsOnFailure, const QString& cursorStatement)
{
    // The first window, read by the query whose field list the model then reports.
    const QString ordered = cursorStatement.isEmpty() ? totallyOrdered(statement_) : QString();
    QSqlQuery query(connection_);
    query.setForwardOnly(false);
    // The query and the cursor stay local until the first window has been read, so a failed run
    // leaves the previous pages_ and cursor_ in place.
    ServerCursor cursor;
    bool read = false;
    if (!cursorStatement.isEmpty()) {
        read = cursor.declare(connection_, cursorStatement, parameterValues()) &&
               cursor.fetch(query, 0, pageRows);
        lastErrorText_ = cursor.error();
    } else {
        read = prepare(query, limited(ordered, 0, pageRows)) && query.exec();
        lastErrorText_ = query.lastError().text();
    }
    if (!read) {
        if (!keepRowsOnFailure)
            clearResult();
        return false;
    }
    lastErrorText_.clear();
    Page first;
    const int columns = query.record().count();
    while (query.next()) {
        for (int column = 0; column < columns; ++column)
            first.values.push_back(query.value(column));
        ++first.rows;
    }
    first.used = ++useCount_;

    beginResetModel();
    pages_.clear();
    if (first.rows > 0)
        pages_.emplace(0, std::move(first));
    paged_ = true;
    cursor_ = std::move(cursor);
    pagedStatement_ = ordered;
    columns_ = columns;
    rows_ = pages_.empty() ? 0 : pages_.at(0).rows;
    // With a cursor, the total is known from declare. Without one, a first window shorter than
    // pageRows means there are no more rows.
    atEnd_ = cursor_.isDeclared() ? rows_ >= cursor_.rowCount() : rows_ < pageRows;
    nextReadPage_ = 1;
    lastReadFirstPage_ = 0;
    readFailed_ = false;
    // fetchMore returns at once while resetting_ is set, so nothing reached from setQuery reads a
    // window during the reset.
    resetting_ = true;
    setQuery(std::move(query));
    resetting_ = false;
    endResetModel();
    open_ = true;
    emit opened();
    return true;
}

bool SqlDataSet::execWindow(QSqlQuery& query, int first, int count, QString* error) const
{
    // With a cursor, the window is fetched from the result the server holds. Otherwise, the
    // ordered statement is run again with LIMIT and OFFSET.
    if (cursor_.isDeclared()) {
        if (cursor_.fetch(query, first, count))
            return true;
        *error = cursor_.error();
        return false;
    }
    if (prepare(query, limited(pagedStatement_, first, count)) && query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

void SqlDataSet::windowReadFailed(const QString& error) const
{
    // Not tried again for every cell painted; the next open reads afresh.
    if (readFailed_)
        return;
    readFailed_ = true;
    auto* self = const_cast<SqlDataSet*>(this);
    // The signal is queued, so its receivers run from the event loop rather than inside the const
    // data() call that hit the failure. readFailed_ stays set until runPaged starts afresh.
    QMetaObject::invokeMethod(
        self, [self, error] { emit self->readFailed(error); }, Qt::QueuedConnection);
}

int SqlDataSet::readRows(int first, int count) const
{
    QSqlQuery query(connection_);
    query.setForwardOnly(true);
    QString error;
    if (!execWindow(query, first, count, &error)) {
        windowReadFailed(error);
        return -1;
    }
    // The rows fill consecutive pages from firstPage, each of pageRows rows, with the last one
    // possibly short. With pageRows of 100, first 300 and count 250 give full pages 3 and 4 and
    // page 5 with 50 rows. nextReadPage_ then becomes 6, and dropUnusedPages spares pages 3 to 5.
    const int firstPage = first / pageRows;
    int read = 0;
    Page page;
    const auto keep = [&] {
        page.used = ++useCount_;
        pages_[firstPage + (read - 1) / pageRows] = std::move(page);
        page = Page();
    };
    while (query.next()) {
        for (int column = 0; column < columns_; ++column)
            page.values.push_back(query.value(column));
        ++page.rows;
        ++read;
        if (page.rows == pageRows)
            keep();
    }
    if (page.rows > 0)
        keep();
    lastReadFirstPage_ = firstPage;
    nextReadPage_ = firstPage + (read + pageRows - 1) / pageRows;
    dropUnusedPages(firstPage, firstPage + (count + pageRows - 1) / pageRows);
    return read;
}

void SqlDataSet::setKeptRows(int rows)
{
    // At least two pages are kept. dropUnusedPages(0, 0) spares no page, so the cache shrinks to
    // the new size at once.
    keptPages_ = std::max(2, rows / pageRows);
    dropUnusedPages(0, 0);
}

void SqlDataSet::dropUnusedPages(int keepFrom, int keepTo) const
{
    while (pages_.size() > size_t(keptPages_)) {
        auto oldest = pages_.end();
        for (auto it = pages_.begin(); it != pages_.end(); ++it) {
            // Pages in the range just read are never dropped, so after a read larger than
            // keptPages_ the cache stays larger until later reads let older pages go. Among the
            // rest, the page with the smallest use stamp goes first.
            const bool justRead = it->first >= keepFrom && it->first < keepTo;
            if (!justRead && (oldest == pages_.end() || it->second.used < oldest->second.used))
                oldest = it;
        }
        if (oldest == pages_.end())
            return;
        pages_.erase(oldest);
    }
}

const SqlDataSet::Page* SqlDataSet::pageOf(int row) const
{
    if (row < 0 || row >= rows_)
        return nullptr;
    const int page = row / pageRows;
    auto found = pages_.find(page);
    if (found == pages_.end() && !readFailed_) {
        // A walk through the rows, on from the last piece read or back from it, takes a larger
        // piece at once; a jump elsewhere reads one window.
        const int piece = keptPages_ / 2;
        int from = page;
        int pages = 1;
        if (page == nextReadPage_) {
            pages = piece;
        } else if (page + 1 == lastReadFirstPage_) {
            from = std::max(0, page - piece + 1);
            pages = page - from + 1;
        }
        // The read stops at the page that holds the last known row. With rows_ 1050, pageRows 100
        // and from 10, (1050 − 1000 + 99) / 100 × 100 caps it at 100 rows.
        const int count = std::min(pages * pageRows,
                                   (rows_ - from * pageRows + pageRows - 1) / pageRows * pageRows);
        readRows(from * pageRows, count);
        found = pages_.find(page);
    }
    if (found == pages_.end())
        return nullptr;
    found->second.used = ++useCount_;
    return &found->second;
}

int SqlDataSet::rowCount(const QModelIndex& parent) const
{
    if (!paged_)
        return QSqlQueryModel::rowCount(parent);
    return parent.isValid() ? 0 : rows_;
}

QVariant SqlDataSet::data(const QModelIndex& item, int role) const
{
    if (!paged_)
        return QSqlQueryModel::data(item, role);
    if (!item.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || item.column() < 0 ||
        item.column() >= columns_)
        return {};
    const Page* page = pageOf(item.row());
    // This is the row-major offset within the page. For row 250 and column 2, with 5 columns and
    // pageRows 100, it is 50 × 5 + 2 = 252.
    const size_t at = size_t(item.row() % pageRows) * size_t(columns_) + size_t(item.column());
    return page && at < page->values.size() ? page->values[at] : QVariant();
}

void SqlDataSet::setCellWriter(const QStringList& fields, CellWriter writer)
{
    writableFields_ = fields;
    cellWriter_ = std::move(writer);
}

Qt::ItemFlags SqlDataSet::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QSqlQueryModel::flags(index);
    if (cellWriter_ && index.isValid() &&
        writableFields_.contains(record().fieldName(index.column()), Qt::CaseInsensitive))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool SqlDataSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The writer gets the row and the field name, and its result is returned; the model's own rows
    // are not changed here.
    return cellWriter_(index.row(), record().fieldName(index.column()), value);
}

QSqlRecord SqlDataSet::record(int row) const
{
    if (!paged_)
        return QSqlQueryModel::record(row);
    // The field list comes from the query of the first window, with the row's values filled in
    // from its page. When the page cannot be read, the fields come back without the row's values.
    QSqlRecord fields = QSqlQueryModel::record();
    const Page* page = pageOf(row);
    if (!page)
        return fields;
    const size_t first = size_t(row % pageRows) * size_t(columns_);
    for (int column = 0; column < columns_ && first + size_t(column) < page->values.size();
         ++column)
        fields.setValue(column, page->values[first + size_t(column)]);
    return fields;
}

bool SqlDataSet::canFetchMore(const QModelIndex& parent) const
{
    if (!paged_)
        return QSqlQueryModel::canFetchMore(parent);
    return !parent.isValid() && !atEnd_ && !readFailed_;
}

void SqlDataSet::fetchMore(const QModelIndex& parent)
{
    if (!paged_) {
        QSqlQueryModel::fetchMore(parent);
        return;
    }
    if (resetting_ || !canFetchMore(parent))
        return;
    // The longer the list already is, the larger the piece: a walk to the end of a long list
    // then takes few reads.
    const int count = std::clamp(rows_ / pageRows * pageRows, pageRows, keptRowsLimit() / 2);
    const int read = readRows(rows_, count);
    // A short read ends fetching, and so does a failed read, which returns -1.
    if (read < count)
        atEnd_ = true;
    if (read <= 0)
        return;
    beginInsertRows(QModelIndex(), rows_, rows_ + read - 1);
    rows_ += read;
    endInsertRows();
}

void SqlDataSet::close()
{
    requested_ = false;
    clearResult();
}

void SqlDataSet::clearResult()
{
    beginResetModel();
    paged_ = false;
    pages_.clear();
    cursor_.close();
    rows_ = 0;
    atEnd_ = true;
    clear();
    endResetModel();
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
    return column < 0 ? QVariant() : data(index(row, column));
}

int SqlDataSet::locate(const QString& field, const QVariant& value)
{
    return locate(field, value, 0);
}

int SqlDataSet::locate(const QString& field, const QVariant& value, int nearRow)
{
    const int column = fieldIndex(field);
    if (column < 0)
        return -1;
    // In paged mode, a search near a known row first reads just two windows around it before
    // scanning from the start.
    if (paged_ && nearRow > 0) {
        const int row = locateAround(column, value, nearRow);
        if (row >= 0)
            return row;
    }
    return findRow(0, [&](int row) { return data(index(row, column)) == value; });
}

int SqlDataSet::locateAround(int column, const QVariant& value, int nearRow)
{
    // The two windows nearest the row, in one read; the rows between the last one known and
    // these count as known and are read when shown.
    const int first = std::max(0, nearRow - pageRows / 2) / pageRows * pageRows;
    const int count = 2 * pageRows;
    if (readFailed_ || (atEnd_ && first >= rows_))
        return -1;
    const int read = readRows(first, count);
    if (read <= 0)
        return -1;
    const int end = first + read;
    if (end > rows_) {
        beginInsertRows(QModelIndex(), rows_, end - 1);
        rows_ = end;
        endInsertRows();
        if (read < count)
            atEnd_ = true;
    }
    for (int row = first; row < end; ++row) {
        if (data(index(row, column)) == value)
            return row;
    }
    return -1;
}

void SqlDataSet::fetchAll()
{
    if (readsServerCursor()) {
        // The cursor knows its total, so every row is counted at once without being read; pages
        // are fetched when they are shown.
        if (cursor_.rowCount() > rows_) {
            beginInsertRows(QModelIndex(), rows_, cursor_.rowCount() - 1);
            rows_ = cursor_.rowCount();
            endInsertRows();
        }
        atEnd_ = true;
        return;
    }
    if (paged_) {
        // A matcher that never matches makes scan read to the end, adding rows as it goes while
        // the cache stays bounded.
        scan(rows_, [](int) { return false; });
        return;
    }
    while (canFetchMore())
        fetchMore();
}

int SqlDataSet::scan(int fromRow, const std::function<bool(int row)>& matches)
{
    // Each query reads twice the rows of the one before, starting from one page and going up to
    // 64K rows, so a long scan takes few queries.
    constexpr int largestPiece = 64 * 1024;
    int row = std::max(fromRow, 0);
    for (int piece = pageRows;; piece = std::min(piece * 2, largestPiece)) {
        // The rows in memory first.
        for (auto page = pages_.find(row / pageRows); row < rows_ && page != pages_.end();
             page = pages_.find(row / pageRows)) {
            if (matches(row))
                return row;
            ++row;
        }
        if ((row >= rows_ && atEnd_) || readFailed_)
            return -1;
        // The next piece in one query, page by page: each page is kept (older ones make room)
        // and added to the rows before its rows are looked at.
        const int first = row / pageRows * pageRows;
        QSqlQuery query(connection_);
        query.setForwardOnly(true);
        QString error;
        if (!execWindow(query, first, piece, &error)) {
            windowReadFailed(error);
            return -1;
        }
        int read = 0;
        Page page;
        for (bool more = true; more;) {
            more = query.next();
            if (more) {
                for (int column = 0; column < columns_; ++column)
                    page.values.push_back(query.value(column));
                ++page.rows;
                ++read;
            }
            // A page is kept when it is full, or when the query ended part-way through a page; an
            // empty last step keeps nothing.
            if (page.rows == 0 || (more && page.rows < pageRows))
                continue;
            // index is the page of the last row read, and end is one past that row. For example,
            // first 400 and read 250 with 50 rows in hand give page 6 and end 650.
            const int index = (first + read - 1) / pageRows;
            const int end = index * pageRows + page.rows;
            page.used = ++useCount_;
            pages_[index] = std::move(page);
            page = Page();
            dropUnusedPages(index, index + 1);
            lastReadFirstPage_ = first / pageRows;
            nextReadPage_ = index + 1;
            // Rows become known to the view before matches looks at them, so a returned row lies
            // within rowCount().
            if (end > rows_) {
                beginInsertRows(QModelIndex(), rows_, end - 1);
                rows_ = end;
                endInsertRows();
            }
            for (; row < end; ++row) {
                if (matches(row))
                    return row;
            }
        }
        if (read < piece) {
            atEnd_ = true;
            return -1;
        }
    }
}

int SqlDataSet::findRow(int fromRow, const std::function<bool(int row)>& matches)
{
    if (paged_)
        return scan(fromRow, matches);
    for (int row = std::max(fromRow, 0);; ++row) {
        while (row >= rowCount() && canFetchMore())
            fetchMore();
        if (row >= rowCount())
            return -1;
        if (matches(row))
            return row;
    }
}

bool SqlDataSet::forEachRow(const std::function<bool(const QSqlQuery& row)>& visit)
{
    if (readsServerCursor()) {
        // With a cursor, the rows are read in windows of four pages without touching the model's
        // pages. When visit returns false, the loop stops early and this counts as success.
        constexpr int piece = 4 * pageRows;
        for (int first = 0;; first += piece) {
            QSqlQuery query(connection_);
            query.setForwardOnly(true);
            if (!execWindow(query, first, piece, &lastErrorText_))
                return false;
            int read = 0;
            while (query.next()) {
                ++read;
                if (!visit(query))
                    return true;
            }
            if (read < piece)
                return true;
        }
    }
    // Otherwise, the statement runs once more, forward-only and apart from the model's rows, so
    // every row is visited even in LIMIT/OFFSET mode.
    QSqlQuery query(connection_);
    query.setForwardOnly(true);
    if (!prepare(query, statement_) || !query.exec()) {
        lastErrorText_ = query.lastError().text();
        return false;
    }
    while (query.next()) {
        if (!visit(query))
            return true;
    }
    // An error while stepping ends the loop just as the end of the rows does; lastError tells the
    // two apart.
    if (query.lastError().isValid()) {
        lastErrorText_ = query.lastError().text();
        return false;
    }
    return true;
}
