/*
 * Runs the report viewer against a throwaway PostgreSQL server started in a temporary folder under
 * the postgres account. initTestCase creates the cluster and the database, points the program at
 * it over a Unix socket, swaps message boxes for a collector and fills in lifts and calls. Each
 * test then drives TFrmReports through runReport and reads the result set, the grid delegate or an
 * exported file. cleanupTestCase stops the server only when it was started, and the whole test is
 * skipped unless it runs as root with server binaries under /usr/lib/postgresql.
 */
#include "DayNumber.h"
#include "DayNumberDelegate.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "ProgramPaths.h"
#include "ResultExport.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmReports.h"
#include "ui_TFrmReports.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <unistd.h>

// The reports through the viewer on a throwaway PostgreSQL server (skipped where the server
// binaries or the postgres account are missing).
class TestPostgresReports : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The folder of the chosen server's binaries, ending in a slash so that program names can be
    // appended to it.
    QString bin;
    // Set once the server has started, so cleanupTestCase stops it even when a later setup step
    // failed.
    bool running = false;
    // Texts of every message box raised since the last init(); tests require it to be empty after
    // a report runs.
    QStringList messages;
    // Day number taken once during setup; every call and service time is placed relative to it.
    double now = 0;
    double arrived = 0; // an emergency call of today, taken after 20 s

    bool asPostgres(const QString& command)
    {
        QProcess process;
        process.start(QStringLiteral("runuser"),
                      {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                       QStringLiteral("sh"), QStringLiteral("-c"), command});
        // True only if the shell command ends within 60 s with exit code 0, so a timeout counts as
        // failure.
        return process.waitForFinished(60000) && process.exitCode() == 0;
    }

    QString url() const
    {
        // The host parameter names the socket folder, so the client connects over the Unix socket
        // while the server listens on no TCP address.
        return QStringLiteral("postgresql://postgres@/movexa?host=") + dir.path() +
               QStringLiteral("/sock");
    }

    std::unique_ptr<TFrmReports> runReport(const QString& report,
                                           const std::function<void(TFrmReports&)>& fill)
    {
        auto window = std::make_unique<TFrmReports>(QStringLiteral(MOVEXA_PLUGIN_FOLDER));
        window->show();
        auto* ui = window->ui();
        const auto found = ui->LiBReportNames->findItems(report, Qt::MatchExactly);
        // An unknown report name returns the window without running anything, so the caller's
        // checks then fail.
        if (found.isEmpty())
            return window;
        ui->LiBReportNames->setCurrentItem(found.constFirst());
        // The report is selected before the parameter page is shown and filled, and BtnDoItClick
        // then runs it.
        ui->PgCtrlReports->setCurrentWidget(ui->TaShtSetParams);
        fill(*window);
        window->BtnDoItClick();
        return window;
    }

private slots:
    void initTestCase()
    {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                                         .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // runuser and chown need root, hence the effective-user check.
        if (versions.isEmpty() || ::geteuid() != 0)
            QSKIP("no PostgreSQL server binaries or not root");
        // Takes the last version folder as listed by name.
        bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versions.last());
        QDir(dir.path()).mkpath(QStringLiteral("sock"));
        QVERIFY(QProcess::execute(QStringLiteral("chown"),
                                  {QStringLiteral("-R"), QStringLiteral("postgres"), dir.path()}) ==
                0);
        // The owner gets full access, while group and others may only pass through the folder,
        // which is enough to reach the socket.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ExeGroup | QFile::ExeOther);
        const QString data = dir.path() + QStringLiteral("/data");
        QVERIFY(asPostgres(bin + QStringLiteral("initdb -A trust -D ") + data +
                           QStringLiteral(" >/dev/null")));
        // -w waits until the server accepts connections; fsync=off only speeds up a cluster that
        // is thrown away afterwards.
        QVERIFY(asPostgres(bin + QStringLiteral("pg_ctl -w -D ") + data + QStringLiteral(" -l ") +
                           dir.path() + QStringLiteral("/log -o \"-c listen_addresses= -k ") +
                           dir.path() + QStringLiteral("/sock -c fsync=off\" start >/dev/null")));
        running = true;
        QVERIFY(asPostgres(QStringLiteral("createdb -h ") + dir.path() +
                           QStringLiteral("/sock movexa")));
        LiftGlobal::InitProgramState();
        ProgramPaths::init({QStringLiteral("--home"), dir.path() + QStringLiteral("/home"),
                            QStringLiteral("--database"), url()});
        // Message boxes return Ok at once and leave their text in messages, so they never block
        // the test.
        SetMessageBoxHandler(
            [this](QWidget*, QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                messages << text;
                return QMessageBox::Ok;
            });

        TDmMain dm;
        dm.OpenDatabase();
        now = DayNumber::now();
        // Inserts a lift and returns the highest IdMobil as its id, which holds while lifts are
        // added one at a time.
        const auto lift = [&dm](const char* serial, const QVariant& ended) {
            dm.ExecuteSql(QStringLiteral("INSERT INTO Mobily (Obec, Ulice, VyrobniCislo, Ukonceno) "
                                         "VALUES ('Zlín', 'Tichá 4', ?, ?)"),
                          {QLatin1String(serial), ended});
            return dm.SelectValue(QStringLiteral("SELECT max(IdMobil) FROM Mobily")).toInt();
        };
        // A null of type double leaves Ukonceno empty, meaning the lift has not ended.
        const int busy = lift("P1", QVariant(QMetaType(QMetaType::Double)));
        const int quiet = lift("P2", QVariant(QMetaType(QMetaType::Double)));
        lift("P3", now - 10);                               // ended
        lift("P4", QVariant(QMetaType(QMetaType::Double))); // never called
        const int later = lift("P5", now + 30);             // ends later
        for (const char* table : {"Errors", "Services", "Volani"}) {
            // Of these five times, 38999.99999 and 39001.0 lie outside day 39000, so a one-day
            // report on that day returns three rows.
            for (double time : {38999.99999, 39000.0, 39000.5, 39000.99999, 39001.0})
                dm.ExecuteSql(QStringLiteral("INSERT INTO %1 (IdMobil, CasPrijmu) VALUES (?, ?)")
                                  .arg(QLatin1String(table)),
                              {busy, time});
        }
        // 08:00 today is 8/24 of a day past midnight, and the call is taken 20/86400 of a day
        // later.
        arrived = std::floor(now) + 8.0 / 24;
        dm.ExecuteSql(QStringLiteral("INSERT INTO Volani (IdMobil, CasPrijmu, CasPrevzeti) VALUES "
                                     "(?, ?, ?)"),
                      {quiet, arrived, arrived + 20.0 / 86400});
        // Latest service calls 2, 10 and 100 hours ago, each hour being 1/24 of a day.
        for (const auto& [id, age] : {std::pair{busy, 2.0}, {quiet, 10.0}, {later, 100.0}})
            dm.ExecuteSql(QStringLiteral("INSERT INTO Services (IdMobil, CasPrijmu) VALUES (?, ?)"),
                          {id, now - age / 24});
    }

    void cleanupTestCase()
    {
        SetMessageBoxHandler({});
        if (running)
            asPostgres(bin + QStringLiteral("pg_ctl -w -D ") + dir.path() +
                       QStringLiteral("/data stop -m fast >/dev/null"));
    }

    void init() { messages.clear(); }

    void periodReports_data()
    {
        QTest::addColumn<QString>("report");
        QTest::newRow("errors") << "Přehled chybových hlášení za zvolené období";
        QTest::newRow("services") << "Přehled servisních volání za zvolené období";
        QTest::newRow("emergency") << "Přehled nouzových volání za zvolené období";
    }

    void periodReports()
    {
        QFETCH(QString, report);
        auto window = runReport(report, [](TFrmReports& w) {
            const QDate day = QDate(1899, 12, 30).addDays(39000);
            w.ui()->DateTime01->setDate(day);
            w.ui()->DateTime02->setDate(day);
        });
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        SqlDataSet* result = window->AQbeResult();
        QVERIFY(result->isOpen());
        QCOMPARE(result->rowCount(), 3);
        // Rows come ordered by time, so these are the first and last calls inside the day.
        QCOMPARE(result->record(0).value(0).toDouble(), 39000.0);
        QCOMPARE(result->record(2).value(0).toDouble(), 39000.99999);

        // A PostgreSQL double comes out as a number, here (no date columns named) a date cell.
        const QString path = dir.filePath(QStringLiteral("pg.xls"));
        // The single title Čas heads the first column, so row 1 of the sheet is the first data
        // row.
        QCOMPARE(ResultExport::write(path, {"Čas"}, result).outcome,
                 ResultExport::Outcome::Written);
        QProcess reader;
        reader.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, xlrd; s = xlrd.open_workbook(sys.argv[1])."
                            "sheet_by_index(0); print(s.cell_type(1, 0), s.cell_value(1, 0))"),
             path});
        QVERIFY(reader.waitForFinished(60000));
        // xlrd reports cell type 3 for a date cell, here one holding day 39000.
        QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray("3 39000.0"));
    }

    // "Doby zásahu" on PostgreSQL: its durations are numbers, the arrival of a call over the
    // limits a date, in the grid and in the .csv file.
    void responseTimes()
    {
        auto window = runReport(QStringLiteral("Doby zásahu"), [](TFrmReports& w) {
            // Row 1 of the output grid picks the list of calls over the limits, and with a 10 s
            // take limit the call taken after 20 s is over it.
            w.ui()->DbGridQuery02->setCurrentIndex(w.AdoQbeQuery02()->index(1, 1));
            w.ui()->CmBTakeLimit->setEditText(QStringLiteral("10"));
        });
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        SqlDataSet* result = window->AQbeResult();
        QCOMPARE(result->rowCount(), 1);
        auto* delegate =
            qobject_cast<DayNumberDelegate*>(window->ui()->DbGridResult->itemDelegate());
        QVERIFY(delegate);
        QCOMPARE(delegate->shownText(result->index(0, 0)), DayNumber::formatDateTime(arrived));
        QCOMPARE(delegate->shownText(result->index(0, 4)), QStringLiteral("20"));
        const QString path = dir.filePath(QStringLiteral("doby.csv"));
        window->ui()->CmBDstXls->setEditText(path);
        window->BtnSaveToXlsClick();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(1).section(QLatin1Char(','), 0, 4),
                 DayNumber::formatDateTime(arrived) + QStringLiteral(",Zlín,Tichá 4,,20"));
    }

    void silentLifts()
    {
        auto window =
            runReport(QStringLiteral("Přehled nehlásících se výtahů"), [](TFrmReports& w) {
                // With a 6-hour limit, P1 (2 h) is too recent and P3 has ended; P4 has no call and
                // comes first, then P5 (100 h) and P2 (10 h), oldest first.
                w.ui()->CmBHours->setCurrentIndex(w.ui()->CmBHours->findText(QStringLiteral("6")));
            });
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        SqlDataSet* result = window->AQbeResult();
        QStringList serials;
        for (int row = 0; row < result->rowCount(); ++row)
            serials << result->record(row).value(QStringLiteral("VyrobniCislo")).toString();
        QCOMPARE(serials, QStringList({"P4", "P5", "P2"}));
    }

    void statementsCannotWrite()
    {
        ReportsDatabase database;
        database.open(url());
        SqlDataSet dataSet;
        for (const char* statement :
             {"DELETE FROM Mobily", "SELECT set_config('transaction_read_only', 'off', false)"}) {
            dataSet.setStatement(QLatin1String(statement));
            QVERIFY2(!database.openReadOnly(dataSet), statement);
        }
        // Changing the session default is tried without checking its result, and the write hidden
        // in a WITH clause must still be refused after it.
        dataSet.setStatement(
            QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', false)"));
        database.openReadOnly(dataSet);
        dataSet.setStatement(QStringLiteral("WITH gone AS (DELETE FROM Mobily RETURNING 1) "
                                            "SELECT count(*) FROM gone"));
        QVERIFY(!database.openReadOnly(dataSet));
        // Detaches the data set from the connection before the database is closed.
        dataSet.setConnection(QSqlDatabase());
        database.close();
        // A fresh connection counts the five lifts, which shows nothing was deleted.
        TDmMain dm;
        dm.OpenDatabase();
        QCOMPARE(dm.SelectValue(QStringLiteral("SELECT count(*) FROM Mobily")).toInt(), 5);
    }
};

QTEST_MAIN(TestPostgresReports)
#include "tst_postgresreports.moc"
