/*
 * Sets up each reports test: a temporary home with a plug-in folder, a database given the
 * dispatcher's schema by TDmMain (an SQLite file in the home, or a new database on the PostgreSQL
 * server passed in), a connection of its own under a fixed name for the helpers' SQL, and a
 * message-box handler that collects box texts into messages. The destructor removes the handler
 * and the connection. The plug-in steering variables are cleared on construction so values set by
 * an earlier fixture do not steer the next one. ReadSheet hands spreadsheet files to a Python
 * reader, and OpenParameterPage drives the report window's pages.
 */
#include "fixture_reports.h"

#include "DatabaseConnection.h"
#include "MessageBoxes.h"
#include "PostgresServer.h"
#include "ProgramPaths.h"
#include "TDmMain.h"
#include "TFrmReports.h"
#include "ui_TFrmReports.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

namespace {
// The name of the helpers' own connection, separate from the one TDmMain uses.
const char* testConnection = "reports-fixture";
}

ReportsFixture::ReportsFixture(PostgresServer* server) : location_(databasePath())
{
    // Counts fixtures in the process, so each one on a server gets a new database: reports_1,
    // reports_2 and so on.
    static int databases = 0;
    if (server) {
        const QString name = QStringLiteral("reports_%1").arg(++databases);
        if (!server->createDatabase(name))
            qFatal("cannot create database %s", qPrintable(name));
        // With a server the location becomes its URL; otherwise it stays the SQLite file path.
        location_ = server->url(name);
    }
    QDir(dir_.path()).mkpath(QStringLiteral("plugins"));
    // The first argument takes the program name's place, ahead of the options.
    ProgramPaths::init({QStringLiteral("reports-test"), QStringLiteral("--home"), dir_.path(),
                        QStringLiteral("--database"), location_});
    {
        // Opening the database gives it the schema; the data module is destroyed before the
        // fixture opens its own connection.
        TDmMain dataModule;
        dataModule.OpenDatabase();
    }
    if (server) {
        DatabaseConnection::open(QLatin1String(testConnection), location_);
    } else {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(testConnection));
        db.setDatabaseName(databasePath());
        db.open();
    }
    // Every box is answered Ok at once and its text recorded instead of shown.
    SetMessageBoxHandler(
        [this](QWidget*, QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        });
    for (const char* variable :
         {"MXR_TEST_CONTROLS", "MXR_TEST_SQL", "MXR_TEST_PARAMS", "MXR_TEST_FAIL"})
        qunsetenv(variable);
}

ReportsFixture::~ReportsFixture()
{
    SetMessageBoxHandler({});
    // The false argument fetches the connection without opening it, so it is only closed before
    // removal.
    QSqlDatabase::database(QLatin1String(testConnection), false).close();
    QSqlDatabase::removeDatabase(QLatin1String(testConnection));
}

void ReportsFixture::addPlugin(const QString& plugin, const QString& fileName)
{
    const QString source =
        QStringLiteral(MOVEXA_TEST_PLUGIN_DIR "/") + plugin + QStringLiteral(".so");
    // With no file name given, the copy keeps the plug-in's own name with ".so".
    const QString target =
        QDir(pluginFolder())
            .filePath(fileName.isEmpty() ? plugin + QStringLiteral(".so") : fileName);
    // QFile::copy does not overwrite, so copying to a name already in the folder fails the test.
    QVERIFY2(QFile::copy(source, target), qPrintable(source));
}

void ReportsFixture::addFile(const QString& fileName, const QByteArray& content)
{
    QFile file(QDir(pluginFolder()).filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void ReportsFixture::exec(const QString& statement, const QVariantList& values)
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(testConnection)));
    QVERIFY(query.prepare(statement));
    for (const QVariant& value : values)
        query.addBindValue(value);
    QVERIFY2(query.exec(), qPrintable(statement));
}

QVariant ReportsFixture::scalar(const QString& statement, const QVariantList& values)
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(testConnection)));
    // Unlike exec, a failing statement or an empty result does not fail the test here; it gives an
    // invalid QVariant.
    query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

// Each lift belongs to client 1; its new IdMobil is the largest, as IdMobil is read back with max.
int ReportsFixture::addLift(const QString& obec, const QString& ulice, const QString& serial)
{
    exec(QStringLiteral("INSERT INTO Mobily (IdKlient, Obec, Ulice, VyrobniCislo, TypVytahu, "
                        "TypKomunikatoru) VALUES (1, ?, ?, ?, 'Osobní', 'Halvox')"),
         {obec, ulice, serial});
    return scalar(QStringLiteral("SELECT max(IdMobil) FROM Mobily")).toInt();
}

std::unique_ptr<TFrmReports> ReportsFixture::openWindow()
{
    auto window = std::make_unique<TFrmReports>(pluginFolder());
    window->show();
    return window;
}

void ReportsFixture::steer(const char* variable, const QString& content)
{
    // The file is named after the variable, in the fixture's home; the variable is set even if
    // writing failed.
    const QString path = dir_.filePath(QString::fromLatin1(variable));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content.toUtf8());
    qputenv(variable, QFile::encodeName(path));
}

void OpenParameterPage(TFrmReports& window, const QString& reportName)
{
    // The report must be in the list by its exact name.
    const auto found = window.ui()->LiBReportNames->findItems(reportName, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(reportName));
    // The list page is shown before the selection, and the parameter page only after it, so the
    // page opens on the chosen report.
    window.ui()->PgCtrlReports->setCurrentWidget(window.ui()->TaShtViewDll);
    window.ui()->LiBReportNames->setCurrentItem(found.constFirst());
    window.ui()->PgCtrlReports->setCurrentWidget(window.ui()->TaShtSetParams);
}

QJsonArray ReadSheet(const QString& path, bool viaLibreOffice)
{
    QProcess reader;
    QStringList arguments{QStringLiteral(MOVEXA_TEST_DATA_DIR "/read_sheet.py"), path};
    if (viaLibreOffice)
        arguments << QStringLiteral("--libreoffice");
    reader.start(QStringLiteral("/usr/bin/python3"), arguments);
    // Waits up to three minutes; on timeout or a non-zero exit the reader's error output is logged
    // and an empty array returned.
    if (!reader.waitForFinished(180000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}
