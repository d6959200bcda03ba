/*
 * Loads each built report plug-in through ReportPlugin from the folder named by
 * MOVEXA_PLUGIN_FOLDER and checks its exports: the message table and description pair, the
 * date-column list, the text of the visible controls, and the SQL built from a parameter text or
 * the error thrown for bad parameters. Parameter texts are name=value lines separated by CR LF or
 * by LF. PeriodReport and SilentLiftsReport are also called directly where a fixed clock or locale
 * is needed. Tests that can make a plug-in write its trace set MOVEXA_HOME first, because
 * silentLiftsPageAndStatement finds the trace file in that folder.
 */
#include "NameValueList.h"
#include "PeriodReport.h"
#include "PluginParameters.h"
#include "ReportPlugin.h"
#include "SilentLiftsReport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// The exports of the four plug-ins, loaded as the viewer loads them.
class TestPluginExports : public QObject
{
    Q_OBJECT

    static QString library(const QString& name)
    {
        // A plug-in is looked up as its name plus .so in the compile-time folder; for example,
        // MXRErrors becomes MXRErrors.so there.
        return QDir(QStringLiteral(MOVEXA_PLUGIN_FOLDER)).filePath(name + QStringLiteral(".so"));
    }

    // Uses the same whole-day conversion the plug-ins use for a date, so the expected control
    // texts match theirs.
    static qint64 days(const QDate& date) { return PluginParameters::wholeDays(date); }

private slots:
    void messagesAndDescription_data()
    {
        // count is the length of the message table; its numbers run nameMsg, nameMsg + 1 and so
        // on, and its first and last texts are the report name and lastText.
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nameMsg");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lastText");
        // For example, errors has messages 12001 to 12005 and the description pair (12001, 12002).
        QTest::newRow("errors") << "MXRErrors" << 5 << 12001
                                << "Přehled chybových hlášení za zvolené období"
                                << "Vybraný výtah";
        QTest::newRow("services") << "MXRServices" << 5 << 11001
                                  << "Přehled servisních volání za zvolené období"
                                  << "Vybraný výtah";
        QTest::newRow("emergency")
            << "MXREmergency" << 5 << 13001 << "Přehled nouzových volání za zvolené období"
            << "Vybraný výtah";
        QTest::newRow("silent lifts")
            << "MXRSilentLifts" << 3 << 11201 << "Přehled nehlásících se výtahů"
            << "Počet hodin:";
        QTest::newRow("response times") << "MXRResponseTimes" << 8 << 14001 << "Doby zásahu"
                                        << "Výstup";
    }

    void messagesAndDescription()
    {
        QFETCH(QString, plugin);
        QFETCH(int, count);
        QFETCH(int, nameMsg);
        QFETCH(QString, name);
        QFETCH(QString, lastText);
        ReportPlugin loaded(library(plugin));
        QVERIFY2(loaded.isLoaded(), qPrintable(loaded.errorString()));
        const auto messages = loaded.constMessages();
        QVERIFY(messages);
        QCOMPARE(messages->count, count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(messages->table[i].MsgNumber, nameMsg + i);
        QCOMPARE(QString::fromUtf8(messages->table[0].MsgText), name);
        QCOMPARE(QString::fromUtf8(messages->table[count - 1].MsgText), lastText);
        // description() gives the name message and the one after it, that is (nameMsg, nameMsg +
        // 1).
        QCOMPARE(loaded.description(), std::make_optional(std::make_pair(nameMsg, nameMsg + 1)));
    }

    // Which columns are dates: only the response times say (per output); the older reports have
    // no such export, so the viewer keeps their old rule.
    void dateColumns_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QVariant>("dates");
        // An invalid QVariant stands for a plug-in with no dateColumns export, which is kept apart
        // from an export that returns an empty list.
        const QVariant none; // no export
        for (const char* older : {"MXRErrors", "MXRServices", "MXREmergency", "MXRSilentLifts"})
            QTest::newRow(older) << older << "" << none;
        // With Vystup=0 the export exists but names no date column; Vystup=1 names the single
        // arrival column.
        QTest::newRow("monthly summary")
            << "MXRResponseTimes"
            << "ChBQuery02=TRUE\r\nVystup=0" << QVariant(QStringList());
        QTest::newRow("calls over the limits")
            << "MXRResponseTimes"
            << "ChBQuery02=TRUE\r\nVystup=1" << QVariant(QStringList{QStringLiteral("Čas příjmu")});
    }

    void dateColumns()
    {
        QFETCH(QString, plugin);
        QFETCH(QString, parameters);
        QFETCH(QVariant, dates);
        ReportPlugin loaded(library(plugin));
        QVERIFY2(loaded.isLoaded(), qPrintable(loaded.errorString()));
        const std::optional<QStringList> named = loaded.dateColumns(parameters);
        // has_value must match whether the row gave a valid QVariant, and only then are the two
        // lists compared.
        QCOMPARE(named.has_value(), dates.isValid());
        if (named)
            QCOMPARE(*named, dates.toStringList());
    }

    void periodPageLines()
    {
        ReportPlugin loaded(library(QStringLiteral("MXRServices")));
        const QDate today = QDate::currentDate();
        // The control text splits into one assignment per line; captions refer to messages by
        // number through $#Msg$.
        const QStringList lines = NameValueList::splitLines(*loaded.visibleControls());
        // DateTime02 defaults to today and DateTime01 to one month back, both as whole-day
        // numbers, and the lift grid loads every lift ordered by Obec.
        QCOMPARE(lines, QStringList({
                            "ChBQuery01.Caption=$#Msg$11005",
                            "ChBQuery01.Checked=False",
                            "ChBQuery01=Visible",
                            "PnlDateTime02=Visible",
                            "LblDateTime02.Caption=$#Msg$11004",
                            QStringLiteral("DateTime02.Date=%1").arg(days(today)),
                            "PnlDateTime01=Visible",
                            "LblDateTime01.Caption=$#Msg$11003",
                            QStringLiteral("DateTime01.Date=%1").arg(days(today.addMonths(-1))),
                            "DbGridQuery01.Sql=SELECT IdMobil, Obec, Ulice, VyrobniCislo, "
                            "TypKomunikatoru, TypVytahu FROM Mobily ORDER BY Obec",
                        }));
    }

    // QDate::addMonths clamps to the last day of a shorter month: 31 March 2023 gives 28 February,
    // in leap year 2024 it gives 29 February, and 31 May gives 30 April; 15 January steps back
    // into the previous year. The time of day changes neither date.
    void monthBack_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("from");
        QTest::newRow("31 March") << QDateTime(QDate(2023, 3, 31), QTime(23, 59))
                                  << QDate(2023, 2, 28);
        QTest::newRow("31 March, leap year")
            << QDateTime(QDate(2024, 3, 31), QTime(0, 0)) << QDate(2024, 2, 29);
        QTest::newRow("31 May") << QDateTime(QDate(2024, 5, 31), QTime(12, 0))
                                << QDate(2024, 4, 30);
        QTest::newRow("15 January")
            << QDateTime(QDate(2024, 1, 15), QTime(8, 0)) << QDate(2023, 12, 15);
    }

    void monthBack()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, from);
        // The report is built directly so that visibleControls can take a fixed now in place of
        // the current clock.
        const PeriodReport report{QStringLiteral("Errors"), QString(), 12003, 12004, 12005};
        const NameValueList lines = NameValueList::parse(report.visibleControls(now));
        QCOMPARE(lines.value(QStringLiteral("DateTime01.Date")), QString::number(days(from)));
        QCOMPARE(lines.value(QStringLiteral("DateTime02.Date")), QString::number(days(now.date())));
    }

    void periodStatements_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("ending");
        // The end date is inclusive: DateTime02=39030 becomes the half-open bound CasPrijmu <
        // 39031, and with ChBQuery01=TRUE the lift condition comes before the dates.
        QTest::newRow("worked example") << "MXRErrors"
                                        << "ChBQuery01=TRUE\r\nIdMobil=7\r\nDateTime01=39000\r\n"
                                           "DateTime02=39030\r\n"
                                        << "FROM Errors INNER JOIN Mobily ON Errors.IdMobil = "
                                           "Mobily.IdMobil WHERE Errors.IdMobil = 7 AND "
                                           "Errors.CasPrijmu >= 39000 AND Errors.CasPrijmu < "
                                           "39031 ORDER BY Errors.CasPrijmu";
        // With ChBQuery01=FALSE the IdMobil value is ignored, and equal dates cover exactly one
        // day, from 39000 up to but not including 39001.
        QTest::newRow("one day, no lift") << "MXRServices"
                                          << "DateTime01=39000\r\nDateTime02=39000\r\n"
                                             "ChBQuery01=FALSE\r\nIdMobil=7"
                                          << "WHERE Services.CasPrijmu >= 39000 AND "
                                             "Services.CasPrijmu < 39001 ORDER BY "
                                             "Services.CasPrijmu";
        // Keys and TRUE match without regard to case, lines may end in LF only, and the spaces
        // around 12 are trimmed; dates 1 and 2 give the bound < 3.
        QTest::newRow("true in small letters") << "MXREmergency"
                                               << "chbquery01=true\nidmobil= 12 \ndatetime01=1\n"
                                                  "datetime02=2"
                                               << "WHERE Volani.IdMobil = 12 AND "
                                                  "Volani.CasPrijmu >= 1 AND Volani.CasPrijmu < 3 "
                                                  "ORDER BY Volani.CasPrijmu";
    }

    void periodStatements()
    {
        QFETCH(QString, plugin);
        QFETCH(QString, parameters);
        QFETCH(QString, ending);
        ReportPlugin loaded(library(plugin));
        // Only the start and the end are checked, since the selected columns differ from report to
        // report.
        const QString sql = *loaded.sqlWithParams(parameters);
        QVERIFY2(sql.startsWith(QLatin1String("SELECT ")), qPrintable(sql));
        QVERIFY2(sql.endsWith(ending), qPrintable(sql));
    }

    void emergencySelectPart()
    {
        ReportPlugin loaded(library(QStringLiteral("MXREmergency")));
        // The whole statement for equal dates 5 and 5, where the range becomes >= 5 AND < 6.
        QCOMPARE(*loaded.sqlWithParams(QStringLiteral("DateTime01=5\nDateTime02=5")),
                 QStringLiteral("SELECT Volani.CasPrijmu, Volani.CasVyrizeni, Mobily.Obec, "
                                "Mobily.Ulice, Mobily.VyrobniCislo, Mobily.TypKomunikatoru, "
                                "Mobily.TypVytahu, Volani.Poznamka, Volani.PrijatyKod FROM Volani "
                                "INNER JOIN Mobily ON Volani.IdMobil = Mobily.IdMobil WHERE "
                                "Volani.CasPrijmu >= 5 AND Volani.CasPrijmu < 6 ORDER BY "
                                "Volani.CasPrijmu"));
    }

    void rejectedParameters_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("message");
        const QString dates = QStringLiteral("DateTime01=39000\r\nDateTime02=39030\r\n");
        // Each row expects a ReportPlugin::Error whose text contains the given fragment, mostly
        // the name of the parameter that was refused.
        QTest::newRow("lift filter without lift") << "MXRErrors" << dates + "ChBQuery01=TRUE"
                                                  << "žádný výtah";
        // IdMobil and the dates must be plain whole numbers, so trailing SQL, a fraction or a
        // missing key is refused and never copied into the statement.
        QTest::newRow("lift key with SQL")
            << "MXRErrors" << dates + "ChBQuery01=TRUE\r\nIdMobil=7 OR 1=1"
            << "IdMobil";
        QTest::newRow("missing date") << "MXRServices"
                                      << "DateTime02=39030"
                                      << "DateTime01";
        QTest::newRow("date with fraction") << "MXRServices"
                                            << "DateTime01=39000.5\nDateTime02=1"
                                            << "DateTime01";
        QTest::newRow("date with SQL") << "MXREmergency"
                                       << "DateTime01=39000\nDateTime02=1; DELETE FROM Volani"
                                       << "DateTime02";
        // CmBHours must be present and a whole number; 0 and 8761 are refused, as is 6,5 written
        // with a decimal comma.
        QTest::newRow("hours missing") << "MXRSilentLifts"
                                       << ""
                                       << "CmBHours";
        QTest::newRow("hours zero") << "MXRSilentLifts"
                                    << "CmBHours=0"
                                    << "CmBHours";
        QTest::newRow("hours above a year") << "MXRSilentLifts"
                                            << "CmBHours=8761"
                                            << "CmBHours";
        QTest::newRow("hours not a number") << "MXRSilentLifts"
                                            << "CmBHours=6,5"
                                            << "CmBHours";
    }

    void rejectedParameters()
    {
        QFETCH(QString, plugin);
        QFETCH(QString, parameters);
        QFETCH(QString, message);
        // Each row points MOVEXA_HOME at a fresh temporary folder, so any trace the plug-in writes
        // stays out of the real home.
        QTemporaryDir home;
        qputenv("MOVEXA_HOME", QFile::encodeName(home.path()));
        ReportPlugin loaded(library(plugin));
        try {
            // Reaching the next line means no error was thrown; the SQL text, or an empty string
            // when there is none, goes into the failure message.
            const auto sql = loaded.sqlWithParams(parameters);
            QFAIL(qPrintable(QStringLiteral("no error but: ") + sql.value_or(QString())));
        } catch (const ReportPlugin::Error& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
        }
    }

    void silentLiftsPageAndStatement()
    {
        QTemporaryDir home;
        qputenv("MOVEXA_HOME", QFile::encodeName(home.path()));
        ReportPlugin loaded(library(QStringLiteral("MXRSilentLifts")));
        // The page shows only the hours panel with 72 as the default, each line ended by CR LF.
        QCOMPARE(*loaded.visibleControls(),
                 QStringLiteral("PnlHours=Visible\r\nLblHours.Caption=$#Msg$11203\r\n"
                                "CmBHours.Text=72\r\n"));
        // The parameter line ends in LF here, yet the trace must show it ended by CR LF.
        const QString parameters = QStringLiteral("CmBHours=72\n");
        const QString sql = *loaded.sqlWithParams(parameters);
        // Each lift's latest service call from the index, one row per lift.
        QVERIFY(sql.contains(QLatin1String("(SELECT Max(Services.CasPrijmu) FROM Services WHERE "
                                           "Services.IdMobil = Mobily.IdMobil)")));
        // Ended lifts are left out unless their end lies after Now(); the doubled space is part of
        // the expected text.
        QVERIFY(sql.contains(QLatin1String("FROM Mobily WHERE (Mobily.Ukonceno IS NULL OR "
                                           "Mobily.Ukonceno >  Now() ))")));
        // The trace: the parameter lines each ended by CR LF, then the statement.
        QFile trace(home.filePath(QStringLiteral("MovexaReportDebug.txt")));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(trace.readAll()), QStringLiteral("CmBHours=72\r\n") + sql);
    }

    void silentLiftsTraceThatCannotBeWrittenDoesNotFail()
    {
        // The trace folder does not exist, yet sqlWithParams still returns the statement.
        qputenv("MOVEXA_HOME", "/nonexistent/folder");
        ReportPlugin loaded(library(QStringLiteral("MXRSilentLifts")));
        QVERIFY(loaded.sqlWithParams(QStringLiteral("CmBHours=6"))->startsWith("WITH Lifts "));
    }

    void thresholdUsesPointUnderCzechSettings()
    {
        // Czech settings use a decimal comma, so this checks that the threshold is still written
        // with a point.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        // Day 2517 at noon is 2517.5, and six hours back is 0.25 of a day, which gives the bound
        // 2517.25.
        const QDateTime now(QDate(1899, 12, 30).addDays(2517), QTime(12, 0)); // day 2517.5
        const QString sql = SilentLiftsReport::sql(QStringLiteral("CmBHours=6"), now);
        QVERIFY2(sql.endsWith(QLatin1String("< 2517.25 ORDER BY CasPrijmu NULLS FIRST")),
                 qPrintable(sql));
        // The day number is printed with fifteen significant digits: five before the point and ten
        // after it.
        QCOMPARE(SilentLiftsReport::formatDayNumber(39042.458333333333),
                 QStringLiteral("39042.4583333333"));
        // Restores the default locale for the tests that follow.
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(TestPluginExports)
#include "tst_pluginexports.moc"
