// MXRSilentLifts: the lifts that sent no service call in the last hours.

#include "ReportPluginInterface.h"
#include "SilentLiftsReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cstdio>
#include <iterator>
#include <string>

namespace {
const TMsgInfo messages[] = {
    {11201, "Přehled nehlásících se výtahů"},
    {11202, "Zobrazí výtahy, které neposlaly servisní hlášení v posledních hodinách"},
    {11203, "Počet hodin:"},
};

std::string returned;

const char* keep(const QString& text)
{
    returned = text.toStdString();
    return returned.c_str();
}

// The data folder of the programs (the viewer names it in MOVEXA_HOME).
QString tracePath()
{
    QString home = qEnvironmentVariable("MOVEXA_HOME");
    if (home.isEmpty())
        home = QCoreApplication::applicationDirPath();
    return QDir(home).filePath(QStringLiteral("MovexaReportDebug.txt"));
}
} // namespace

extern "C" {

MOVEXA_REPORT_EXPORT void GetConstMsgs(const TMsgInfo** msgs, std::int32_t* count)
{
    *msgs = messages;
    *count = std::int32_t(std::size(messages));
}

MOVEXA_REPORT_EXPORT void GetDescription(std::int32_t* nameMsg, std::int32_t* descMsg)
{
    *nameMsg = 11201;
    *descMsg = 11202;
}

MOVEXA_REPORT_EXPORT std::int32_t GetVisibleControls(const char** controlsText)
{
    *controlsText = keep(SilentLiftsReport::visibleControls());
    return 0;
}

MOVEXA_REPORT_EXPORT std::int32_t GetSqlWithParams(const char* paramsText, const char** sqlText)
{
    const QString parameters = QString::fromUtf8(paramsText ? paramsText : "");
    QString statement;
    std::int32_t result = 0;
    try {
        statement = SilentLiftsReport::sql(parameters, QDateTime::currentDateTime());
    } catch (const std::exception& error) {
        statement = QString::fromStdString(error.what());
        result = 1;
    } catch (...) {
        statement = QStringLiteral("Chyba sestavy.");
        result = 1;
    }
    // The trace is a help for the service technician; the report does not depend on it.
    const QString trace = tracePath();
    if (!SilentLiftsReport::writeTrace(trace, parameters, result == 0 ? statement : QString()))
        std::fprintf(stderr, "MXRSilentLifts: cannot write the trace %s\n",
                     trace.toLocal8Bit().constData());
    *sqlText = keep(statement);
    return result;
}

} // extern "C"
