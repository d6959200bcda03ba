#pragma once

#include <QJsonArray>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

class PostgresServer;
class TFrmReports;

// A real database made by the dispatcher's own schema code (a file, or a fresh database on a
// throwaway PostgreSQL server), a plug-in folder with copies of the tests' plug-ins, and message
// boxes captured instead of shown.
class ReportsFixture
{
public:
    explicit ReportsFixture(PostgresServer* server = nullptr);
    ~ReportsFixture();

    QString databasePath() const { return dir_.filePath(QStringLiteral("Movexa.db")); }
    // The file, or the server's URL.
    QString databaseLocation() const { return location_; }
    QString pluginFolder() const { return dir_.filePath(QStringLiteral("plugins")); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Copies a test plug-in (MXRTestComplete…) into the plug-in folder under a file name.
    void addPlugin(const QString& plugin, const QString& fileName = {});
    void addFile(const QString& fileName, const QByteArray& content);

    void exec(const QString& statement, const QVariantList& values = {});
    QVariant scalar(const QString& statement, const QVariantList& values = {});
    int addLift(const QString& obec, const QString& ulice, const QString& serial);

    // A new window on the database and the plug-in folder, shown (so the list is built).
    std::unique_ptr<TFrmReports> openWindow();

    // Writes a file and points the environment variable at it (test plug-in steering).
    void steer(const char* variable, const QString& content);

    QStringList messages; // texts of the boxes shown since the fixture was made

private:
    QTemporaryDir dir_;
    QString location_;
};

// The cells of a spreadsheet file as a reader the project did not write sees them (xlrd,
// openpyxl; see read_sheet.py), or as LibreOffice Calc read them (viaLibreOffice); empty when
// the reader refused the file.
QJsonArray ReadSheet(const QString& path, bool viaLibreOffice = false);

// Chooses the report of that name in the list and opens its parameter page.
void OpenParameterPage(TFrmReports& window, const QString& reportName);
