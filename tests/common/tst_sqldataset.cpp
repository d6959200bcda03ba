/*
 * Runs SqlDataSet against a real database. It first checks its pure rewrite of a statement into
 * one LIMIT/OFFSET window, then opening, walking, reading again, locating and finding rows of a
 * 20000-row table that initTestCase builds once. The backend is picked in initTestCase, and a
 * non-null server marks PostgreSQL, which slots check to skip or to expect a server cursor. All
 * slots share the Rows table, so every slot that changes names writes them back to 'r' || Id
 * before it ends. independentIds reads the expected results with a plain forward-only query, so
 * each dataset result is compared with the database's own order.
 */
#include "DatabaseConnection.h"
#include "PostgresServer.h"
#include "SqlDataSet.h"
#include "fixture_database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

// A dataset read in windows: every row once and in order across the windows, rows dropped from
// memory read again, walks and searches past many windows. On SQLite, or with
// MOVEXA_TEST_DATABASE=postgresql on a throwaway PostgreSQL server.
class TestSqlDataSet : public QObject
{
    Q_OBJECT

private:
    // Row count of Rows. With Ids 1 to total, the locate tests find Id v at row total - v under
    // ORDER BY Id DESC.
    static constexpr int total = 20000;

    // Owns the SQLite test database; it is set only when PostgreSQL is not chosen.
    std::unique_ptr<TestDatabase> sqlite;
    // Set only in the PostgreSQL run; slots treat a non-null server as meaning that backend.
    std::unique_ptr<PostgresServer> server;
    // The connection that every slot and dataset uses; cleanupTestCase clears it before the named
    // connection is removed.
    QSqlDatabase db;

    // Runs one statement on db and logs the statement and the driver's error on failure, so a
    // failing QVERIFY shows the reason.
    bool exec(const QString& statement)
    {
        QSqlQuery query(db);
        if (query.exec(statement))
            return true;
        qWarning() << statement << query.lastError().text();
        return false;
    }

    // Reads column 0 of each result row as an int without SqlDataSet, which gives the expected
    // ids. A failing statement is logged and yields an empty list, because next() finds no row.
    QList<int> independentIds(const QString& statement)
    {
        QList<int> ids;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(statement))
            qWarning() << statement << query.lastError().text();
        while (query.next())
            ids << query.value(0).toInt();
        return ids;
    }

    // Every row of the dataset, fetched the way a view walking the model does.
    static QList<int> walk(SqlDataSet& dataSet)
    {
        QList<int> ids;
        for (int row = 0;; ++row) {
            // Keeps fetching while the wanted row lies beyond what is loaded, the way a view
            // would, and stops once canFetchMore turns false.
            while (row >= dataSet.rowCount() && dataSet.canFetchMore())
                dataSet.fetchMore();
            // The row is still beyond the loaded rows and there is nothing more to fetch, so this
            // is the end of the result.
            if (row >= dataSet.rowCount())
                return ids;
            ids << dataSet.data(dataSet.index(row, 0)).toInt();
        }
    }

    // Windowed mode is switched on before the statement is set and the dataset is opened; a failed
    // open reports lastErrorText.
    void openOn(SqlDataSet& dataSet, const QString& statement)
    {
        dataSet.setConnection(db);
        dataSet.setWindowed(true);
        dataSet.setStatement(statement);
        QVERIFY2(dataSet.open(), qPrintable(dataSet.lastErrorText()));
    }

private slots:
    void initTestCase()
    {
        // The environment picks the backend once for the whole run.
        if (qEnvironmentVariable("MOVEXA_TEST_DATABASE") == QLatin1String("postgresql")) {
            server = std::make_unique<PostgresServer>();
            // Without server binaries, the whole test case is skipped.
            if (PostgresServer::binaries().isEmpty())
                QSKIP("no PostgreSQL server binaries");
            // Creates a fresh database named windows on the throwaway server and connects to it
            // under the same connection name.
            QVERIFY2(server->init() && server->createDatabase(QStringLiteral("windows")),
                     qPrintable(server->error()));
            db = DatabaseConnection::open(QStringLiteral("windows"),
                                          server->url(QStringLiteral("windows")));
        } else {
            sqlite = std::make_unique<TestDatabase>(QStringLiteral("windows"));
            db = sqlite->db();
        }
        QVERIFY(db.isOpen());
        // Groups of equal Grp values: the windows must not split ties differently.
        QVERIFY(exec(QStringLiteral("CREATE TABLE Rows (Id INTEGER PRIMARY KEY, Grp INTEGER, "
                                    "Name TEXT)")));
        // Fills Ids 1 to total with a recursive common table. Grp = (i * 37) % 7 takes only seven
        // values, so ordering by Grp alone leaves ties across windows. Name is r followed by the
        // Id; for example, Id 1 gets Grp 2 and Name r1.
        QVERIFY(exec(QStringLiteral("INSERT INTO Rows (Id, Grp, Name) WITH RECURSIVE n(i) AS "
                                    "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "SELECT i, (i * 37) % 7, 'r' || i FROM n")
                         .arg(total)));
    }

    // windowStatement(statement, 512, 256) appends LIMIT 256 OFFSET 512. Without an ORDER BY it
    // adds ORDER BY 1; otherwise it appends column 1 in the direction of the last key, so that
    // ties keep one order in every window. A trailing semicolon or line break is dropped.
    void windowStatement_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("window");
        const QString limit = QStringLiteral(" LIMIT 256 OFFSET 512");
        QTest::newRow("no order") << "SELECT * FROM Mobily"
                                  << "SELECT * FROM Mobily ORDER BY 1" + limit;
        QTest::newRow("descending")
            << "SELECT * FROM Klienti\nORDER BY IdKlient DESC"
            << "SELECT * FROM Klienti\nORDER BY IdKlient DESC, 1 DESC" + limit;
        QTest::newRow("semicolon")
            << "SELECT * FROM Services ORDER BY CasPrijmu DESC;\n"
            << "SELECT * FROM Services ORDER BY CasPrijmu DESC, 1 DESC" + limit;
        // Only the last key's direction counts: b is ascending, so 1 is too, although the first
        // key is DESC.
        QTest::newRow("last key ascending")
            << "SELECT * FROM V ORDER BY (b IS NULL) DESC, b"
            << "SELECT * FROM V ORDER BY (b IS NULL) DESC, b, 1" + limit;
        // An ORDER BY or LIMIT inside parentheses or inside a string literal is not taken as the
        // statement's own.
        QTest::newRow("order inside a subquery")
            << "SELECT * FROM (SELECT * FROM T ORDER BY a DESC LIMIT 5) s"
            << "SELECT * FROM (SELECT * FROM T ORDER BY a DESC LIMIT 5) s ORDER BY 1" + limit;
        QTest::newRow("keywords in a literal")
            << "SELECT * FROM T WHERE a = 'x) LIMIT 3' ORDER BY b"
            << "SELECT * FROM T WHERE a = 'x) LIMIT 3' ORDER BY b, 1" + limit;
        // A statement that limits itself, or one that is not a query, gives an empty string,
        // meaning no window.
        QTest::newRow("limits itself") << "SELECT * FROM T ORDER BY a LIMIT 5" << QString();
        QTest::newRow("no query") << "UPDATE T SET a = 1" << QString();
        // A leading WITH still counts as a query.
        QTest::newRow("common table")
            << "WITH x AS (SELECT 1 AS a) SELECT * FROM x"
            << "WITH x AS (SELECT 1 AS a) SELECT * FROM x ORDER BY 1" + limit;
    }

    void windowStatement()
    {
        QFETCH(QString, statement);
        QFETCH(QString, window);
        QCOMPARE(SqlDataSet::windowStatement(statement, 512, 256), window);
    }

    void walkReadsEveryRowOnceInOrder_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("independent");
        // Each independent statement adds Id in the direction of the last key, the same tiebreak
        // the windows get from column 1.
        QTest::newRow("ties across windows") << "SELECT Id, Grp FROM Rows ORDER BY Grp"
                                             << "SELECT Id FROM Rows ORDER BY Grp, Id";
        QTest::newRow("descending") << "SELECT Id, Grp FROM Rows ORDER BY Grp DESC"
                                    << "SELECT Id FROM Rows ORDER BY Grp DESC, Id DESC";
        QTest::newRow("no order") << "SELECT Id, Name FROM Rows WHERE Grp <> 3"
                                  << "SELECT Id FROM Rows WHERE Grp <> 3 ORDER BY Id";
        // windowStatement gives no window for a statement with LIMIT, so the result read whole is
        // compared with the same statement.
        QTest::newRow("limited: read whole") << "SELECT Id FROM Rows ORDER BY Id DESC LIMIT 5000"
                                             << "SELECT Id FROM Rows ORDER BY Id DESC LIMIT 5000";
    }

    void walkReadsEveryRowOnceInOrder()
    {
        QFETCH(QString, statement);
        QFETCH(QString, independent);
        SqlDataSet dataSet;
        openOn(dataSet, statement);
        const QList<int> expected = independentIds(independent);
        // Guards that the result is larger than half of keptRows, so the checks below do not run
        // on a small result.
        QVERIFY(expected.size() > SqlDataSet::keptRows / 2);
        QCOMPARE(walk(dataSet), expected);
        // After the walk, the row count equals the full result and nothing is left to fetch.
        QCOMPARE(dataSet.rowCount(), expected.size());
        QVERIFY(!dataSet.canFetchMore());
        // Back to the top, through rows long dropped from memory.
        QList<int> backwards;
        // Walking up from the last row reads again the rows that the forward walk dropped; prepend
        // rebuilds the list in forward order.
        for (int row = dataSet.rowCount() - 1; row >= 0; --row)
            backwards.prepend(dataSet.data(dataSet.index(row, 0)).toInt());
        QCOMPARE(backwards, expected);
        // Any row again, also one read long ago.
        QCOMPARE(dataSet.record(1).value(0).toInt(), expected[1]);
        QCOMPARE(dataSet.value(expected.size() - 1, QStringLiteral("Id")).toInt(), expected.last());
    }

    void opensWithOneWindowAndGrowsByFetching()
    {
        SqlDataSet dataSet;
        openOn(dataSet, QStringLiteral("SELECT Id, Name FROM Rows ORDER BY Id"));
        // Open loads exactly one window of pageRows rows.
        QCOMPARE(dataSet.rowCount(), SqlDataSet::pageRows);
        QCOMPARE(dataSet.fieldNames().size(), 2);
        QVERIFY(dataSet.canFetchMore());
        dataSet.fetchMore();
        QVERIFY(dataSet.rowCount() > SqlDataSet::pageRows);
        // Under ORDER BY Id, row n holds Id n + 1, so row pageRows is named r followed by pageRows
        // + 1.
        QCOMPARE(dataSet.record(SqlDataSet::pageRows).value(1).toString(),
                 QStringLiteral("r%1").arg(SqlDataSet::pageRows + 1));
    }

    // Rows far behind the walk are not kept: they show what the database holds now, while the
    // rows just read are served from memory.
    void rowsOutOfUseAreDroppedAndReadAgain()
    {
        SqlDataSet dataSet;
        openOn(dataSet, QStringLiteral("SELECT Id, Name FROM Rows ORDER BY Id"));
        QCOMPARE(dataSet.data(dataSet.index(0, 1)).toString(), QStringLiteral("r1"));
        // Walks all total rows, so row 0 falls far behind the walk.
        QCOMPARE(walk(dataSet).size(), total);
        // Changes the first and the last row from outside the dataset.
        QVERIFY(exec(
            QStringLiteral("UPDATE Rows SET Name = 'changed' WHERE Id IN (1, %1)").arg(total)));
        // The last row was just read, so the old name is served from memory.
        QCOMPARE(dataSet.data(dataSet.index(total - 1, 1)).toString(),
                 QStringLiteral("r%1").arg(total));
        // Row 0 was dropped and is read again, so it shows the change.
        QCOMPARE(dataSet.data(dataSet.index(0, 1)).toString(), QStringLiteral("changed"));
        // Restores the names that the other slots compare against.
        QVERIFY(exec(QStringLiteral("UPDATE Rows SET Name = 'r' || Id WHERE Name = 'changed'")));
    }

    // A data set set to keep fewer rows drops the windows out of use sooner; what it shows stays
    // right either way.
    void keptRowsBoundWhatStaysInMemory_data()
    {
        QTest::addColumn<int>("keptRows");
        QTest::addColumn<QString>("firstRowAfterWalk");
        // With the default bound, the first window survives eight windows being read, so the
        // outside change stays unseen.
        QTest::newRow("default, the first window kept") << SqlDataSet::keptRows << "r1";
        // Keeping four windows drops the first of the eight, so row 0 is read again and shows the
        // change.
        QTest::newRow("four windows, the first dropped") << 4 * SqlDataSet::pageRows << "changed";
    }

    void keptRowsBoundWhatStaysInMemory()
    {
        QFETCH(int, keptRows);
        QFETCH(QString, firstRowAfterWalk);
        SqlDataSet dataSet;
        // The bound is set before the open, so it applies to every window read.
        dataSet.setKeptRows(keptRows);
        openOn(dataSet, QStringLiteral("SELECT Id, Name FROM Rows ORDER BY Id"));
        // Eight windows read, one after another.
        const int walked = 8 * SqlDataSet::pageRows;
        for (int row = 0; row < walked; ++row) {
            while (row >= dataSet.rowCount() && dataSet.canFetchMore())
                dataSet.fetchMore();
            QCOMPARE(dataSet.data(dataSet.index(row, 1)).toString(),
                     QStringLiteral("r%1").arg(row + 1));
        }
        // Ids 1 and walked are rows 0 and walked - 1, the first and the last rows read.
        QVERIFY(exec(
            QStringLiteral("UPDATE Rows SET Name = 'changed' WHERE Id IN (1, %1)").arg(walked)));
        QCOMPARE(dataSet.data(dataSet.index(0, 1)).toString(), firstRowAfterWalk);
        // The window just read is kept whatever the bound.
        QCOMPARE(dataSet.data(dataSet.index(walked - 1, 1)).toString(),
                 QStringLiteral("r%1").arg(walked));
        QVERIFY(exec(QStringLiteral("UPDATE Rows SET Name = 'r' || Id WHERE Name = 'changed'")));
    }

    void fetchAllReadsToTheEnd()
    {
        SqlDataSet dataSet;
        openOn(dataSet, QStringLiteral("SELECT Id, Name FROM Rows ORDER BY Id"));
        // fetchAll reads to the end at once; the walk afterwards must find nothing more to fetch
        // and no duplicate rows.
        dataSet.fetchAll();
        QCOMPARE(dataSet.rowCount(), total);
        QVERIFY(!dataSet.canFetchMore());
        QCOMPARE(dataSet.record(total - 1).value(1).toString(), QStringLiteral("r%1").arg(total));
        QCOMPARE(dataSet.record(0).value(1).toString(), QStringLiteral("r1"));
        QCOMPARE(walk(dataSet).size(), total);
    }

    void locateAndFindPastManyWindows()
    {
        SqlDataSet dataSet;
        openOn(dataSet, QStringLiteral("SELECT Id, Grp, Name FROM Rows ORDER BY Id DESC"));
        // With ORDER BY Id DESC, Id v sits at row total - v: Id 10 at row 19990 and Id total at
        // row 0, while total + 1 is absent and gives -1. The lower-case id shows that the field
        // name matches in any case.
        QCOMPARE(dataSet.locate(QStringLiteral("Id"), 10), total - 10);
        QCOMPARE(dataSet.locate(QStringLiteral("id"), total), 0);
        QCOMPARE(dataSet.locate(QStringLiteral("Id"), total + 1), -1);
        // findRow tries rows from 100 on and returns the first row for which the predicate holds;
        // r3 belongs to Id 3, at row total - 3.
        const int found = dataSet.findRow(100, [&](int row) {
            return dataSet.record(row).value(2).toString() == QLatin1String("r3");
        });
        QCOMPARE(found, total - 3);
        // Starting one row past the only match finds nothing and gives -1.
        QCOMPARE(dataSet.findRow(found + 1,
                                 [&](int row) {
                                     return dataSet.value(row, QStringLiteral("Name")) ==
                                            QVariant(QStringLiteral("r3"));
                                 }),
                 -1);
    }

    // The refresh's look for the current record: at or near its old row it is found without
    // the rows above being read, and the rows skipped still show their own values; a record
    // that moved far, a hint past the end or a missing record fall back to the whole walk.
    void locateNearARow_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("nearRow");
        QTest::addColumn<int>("expectedRow");
        QTest::addColumn<bool>("readToTheRow");
        // Id 12000 sits at row total - 12000, which is 8000. A hint there, or 40 rows off, finds
        // it without reading through, while a hint of 100 counts as moved far.
        QTest::newRow("at its row") << 12000 << total - 12000 << total - 12000 << false;
        QTest::newRow("a few rows off") << 12000 << total - 12000 + 40 << total - 12000 << false;
        QTest::newRow("moved far") << 12000 << 100 << total - 12000 << true;
        // Id 1 is the last row, 19999, four rows past the hint.
        QTest::newRow("near the end") << 1 << total - 5 << total - 1 << false;
        // A hint of 20900 lies past the 20000 rows, so the whole walk finds Id 3 at row 19997.
        QTest::newRow("hint past the end") << 3 << total + 900 << total - 3 << true;
        // Id total + 1 is in no row, so locate gives -1 and the remaining checks are skipped.
        QTest::newRow("missing") << total + 1 << 500 << -1 << true;
    }

    void locateNearARow()
    {
        QFETCH(int, id);
        QFETCH(int, nearRow);
        QFETCH(int, expectedRow);
        QFETCH(bool, readToTheRow);
        SqlDataSet dataSet;
        openOn(dataSet, QStringLiteral("SELECT Id, Name FROM Rows ORDER BY Id DESC"));
        // The third argument is the row to look near first.
        QCOMPARE(dataSet.locate(QStringLiteral("Id"), id, nearRow), expectedRow);
        if (expectedRow < 0)
            return;
        QCOMPARE(dataSet.data(dataSet.index(expectedRow, 0)).toInt(), id);
        if (!readToTheRow)
            QVERIFY(dataSet.rowCount() <= expectedRow + 2 * SqlDataSet::pageRows);
        // Rows above, never read, and the rest of the list come in order.
        QCOMPARE(dataSet.data(dataSet.index(1000, 1)).toString(),
                 QStringLiteral("r%1").arg(total - 1000));
        QCOMPARE(walk(dataSet),
                 independentIds(QStringLiteral("SELECT Id FROM Rows ORDER BY Id DESC")));
    }

    void failedReopenKeepsTheRows()
    {
        // A table of its own is dropped below, so Rows is left untouched.
        QVERIFY(exec(QStringLiteral("CREATE TABLE Gone (Id INTEGER)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO Gone (Id) VALUES (4), (5)")));
        SqlDataSet dataSet;
        openOn(dataSet, QStringLiteral("SELECT Id FROM Gone"));
        QVERIFY(exec(QStringLiteral("DROP TABLE Gone")));
        // Reopening after the table was dropped fails with an error but keeps the two rows already
        // read.
        QVERIFY(!dataSet.reopen());
        QVERIFY(!dataSet.lastErrorText().isEmpty());
        QCOMPARE(dataSet.rowCount(), 2);
        QCOMPARE(dataSet.record(1).value(0).toInt(), 5);
        // A fresh open that fails leaves no rows.
        QVERIFY(!dataSet.open());
        QCOMPARE(dataSet.rowCount(), 0);
    }

    // A result of more rows than one read leaves no statement part-way on the connection: another
    // connection commits, and then this one, with either journal of an SQLite file.
    void plainResultHoldsNoReadTransaction_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << "delete";
        QTest::newRow("write-ahead log") << "wal";
    }

    void plainResultHoldsNoReadTransaction()
    {
        // Journal modes and file locks belong to SQLite only.
        if (server)
            QSKIP("an SQLite file's locks");
        QFETCH(QString, journal);
        QSqlQuery mode(db);
        QVERIFY(mode.exec("PRAGMA journal_mode = " + journal) && mode.next());
        QCOMPARE(mode.value(0).toString(), journal);
        mode.finish();
        qputenv("MOVEXA_BUSY_TIMEOUT_MS", "200");
        const QString other = QStringLiteral("otherProgram");
        // Runs after the connection's last handle below has gone, also when a check failed.
        const auto cleanUp = qScopeGuard([&] {
            qunsetenv("MOVEXA_BUSY_TIMEOUT_MS");
            QSqlDatabase::removeDatabase(other);
            exec(QStringLiteral("UPDATE Rows SET Name = 'r' || Id WHERE Id IN (2, 3)"));
        });
        // A second connection to the same SQLite file plays the other program.
        QSqlDatabase writer = DatabaseConnection::open(other, sqlite->path());
        SqlDataSet dataSet;
        // Windowed mode stays off, so this checks the dataset's plain reading.
        dataSet.setConnection(db);
        dataSet.setStatement(QStringLiteral("SELECT Id, Name FROM Rows"));
        QVERIFY2(dataSet.open(), qPrintable(dataSet.lastErrorText()));
        // Only row 0 has been asked for, so most of the result is still unread when the writes
        // below run.
        QCOMPARE(dataSet.data(dataSet.index(0, 1)).toString(), QStringLiteral("r1"));
        QSqlQuery write(writer);
        // With a rollback journal, this commit cannot go through while the first connection still
        // holds a read lock on the file.
        QVERIFY2(write.exec(QStringLiteral("UPDATE Rows SET Name = 'other' WHERE Id = 2")),
                 qPrintable(write.lastError().text()));
        // In WAL mode, a connection still inside a read transaction begun before the other commit
        // cannot write, so this write would fail if the result were held open.
        QVERIFY(exec(QStringLiteral("UPDATE Rows SET Name = 'own' WHERE Id = 3")));
        // All total rows still come after both writes.
        QCOMPARE(walk(dataSet).size(), total);
    }

    // On PostgreSQL the server keeps the result: one window at the open, the size known at once,
    // any row read when asked for, every row once and in order, also with a bound value. On
    // SQLite the same rows come the plain way.
    void serverCursorServesWindowsOfAKeptResult_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariant>("group");
        QTest::addColumn<QString>("independent");
        // A trailing semicolon on an order with ties.
        QTest::newRow("ordered by a tied column")
            << "SELECT Id, Grp, Name FROM Rows ORDER BY Grp, Id;" << QVariant()
            << "SELECT Id FROM Rows ORDER BY Grp, Id";
        // The quoted ':x' must stay text while :Grp is bound to the group value.
        QTest::newRow("bound value, literal with a colon")
            << "SELECT Id, ':x' AS Mark FROM Rows WHERE Grp = :Grp ORDER BY Id DESC" << QVariant(3)
            << "SELECT Id FROM Rows WHERE Grp = 3 ORDER BY Id DESC";
    }

    void serverCursorServesWindowsOfAKeptResult()
    {
        QFETCH(QString, statement);
        QFETCH(QVariant, group);
        QFETCH(QString, independent);
        const QList<int> expected = independentIds(independent);
        SqlDataSet dataSet;
        dataSet.setConnection(db);
        // Asked for before the open; readsServerCursor below checks that only the PostgreSQL run
        // uses it.
        dataSet.setServerCursor(true);
        dataSet.setStatement(statement);
        if (group.isValid())
            dataSet.setParameter(QStringLiteral("Grp"), group);
        QVERIFY2(dataSet.open(), qPrintable(dataSet.lastErrorText()));
        QCOMPARE(dataSet.readsServerCursor(), server != nullptr);
        if (server) {
            // The server cursor knows the full count at the open, while only one window is loaded.
            QCOMPARE(dataSet.knownRowCount(), expected.size());
            QCOMPARE(dataSet.rowCount(), SqlDataSet::pageRows);
            QVERIFY(dataSet.canFetchMore());
        }
        QCOMPARE(walk(dataSet), expected);
        // Back to rows dropped from memory, then a jump to the middle.
        QCOMPARE(dataSet.data(dataSet.index(1, 0)).toInt(), expected[1]);
        QCOMPARE(dataSet.data(dataSet.index(int(expected.size()) / 2, 0)).toInt(),
                 expected[expected.size() / 2]);
        QList<int> streamed;
        // forEachRow hands each row to the callback, which returns true; the ids must come in the
        // same order as the walk.
        QVERIFY(dataSet.forEachRow([&streamed](const QSqlQuery& row) {
            streamed << row.value(0).toInt();
            return true;
        }));
        QCOMPARE(streamed, expected);
    }

    // The statement of a server cursor runs read-only and alone: a hidden write is refused.
    void serverCursorCannotWrite_data()
    {
        QTest::addColumn<QString>("statement");
        // A data-modifying common table and a second statement after the SELECT both hide a write.
        QTest::newRow("writing common table")
            << "WITH d AS (DELETE FROM Rows WHERE Id = 1 RETURNING Id) SELECT Id FROM d";
        QTest::newRow("second statement") << "SELECT 1; DELETE FROM Rows WHERE Id = 1";
    }

    void serverCursorCannotWrite()
    {
        if (!server)
            QSKIP("a server cursor is PostgreSQL's");
        QFETCH(QString, statement);
        SqlDataSet dataSet;
        dataSet.setConnection(db);
        dataSet.setServerCursor(true);
        dataSet.setStatement(statement);
        // The statement passes the dataset's own check for a server cursor, so the refusal has to
        // come at the open.
        QVERIFY(dataSet.canUseServerCursor());
        QVERIFY(!dataSet.open());
        QVERIFY(!dataSet.lastErrorText().isEmpty());
        // Row 1 is still there, so the DELETE did not take effect.
        QCOMPARE(independentIds(QStringLiteral("SELECT Id FROM Rows WHERE Id = 1")), QList<int>{1});
        // The connection is usable afterwards: no transaction was left open.
        QVERIFY(exec(QStringLiteral("UPDATE Rows SET Name = Name WHERE Id = 1")));
    }

    void cleanupTestCase()
    {
        // Drops this handle first, because Qt's removeDatabase expects no handle to the connection
        // to be in use.
        db = QSqlDatabase();
        if (server) {
            // Gets the named connection without opening it again, then closes and removes it.
            QSqlDatabase::database(QStringLiteral("windows"), false).close();
            QSqlDatabase::removeDatabase(QStringLiteral("windows"));
        }
    }
};

QTEST_MAIN(TestSqlDataSet)
#include "tst_sqldataset.moc"
