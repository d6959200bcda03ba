/*
 * Tests the main window TFrmMain and its EventLog on a fixture database: the tab pages and timers,
 * start and close events written to the list, the Udalosti table and optionally Events.txt,
 * trimming of the event list, the mapping of event texts to EventKind, hiding of line traffic in
 * the event view while the file keeps it, and quote replacement in stored events.
 */
#include "fixture_dispatcher.h"

#include "DispatcherMessages.h"
#include "EventKind.h"
#include "EventLog.h"
#include "LiftGlobal.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_TFrmMain.h"

#include <QFile>
#include <QFont>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void pagesAreNamedAndOrdered()
    {
        DispatcherFixture fixture;
        TFrmMain window(fixture.dm(), {});
        QStringList pages;
        for (int i = 0; i < window.ui()->PgCtrlMain->count(); ++i)
            pages << window.ui()->PgCtrlMain->widget(i)->objectName();
        QCOMPARE(pages, QStringList({"TaShtCall", "TaShtServises", "TaShtErrors", "TaShtLifts",
                                     "TaShtAccount", "TaShtLookups", "TaShtSettings",
                                     "TaShtEvents"}));
        QCOMPARE(window.ui()->PgCtrlMain->tabText(7), QStringLiteral("Události"));
        // The input timer runs at 50 ms as soon as the window is built, while TmrQuActPorts starts
        // only after the first activation, as checked at 460.
        QCOMPARE(window.TmrInput->interval(), 50);
        QVERIFY(window.TmrInput->isActive());
        QVERIFY(!window.TmrQuActPorts->isActive());
    }

    void startAndCloseAreLogged_data()
    {
        // Drives the LOGGINGTOFILE setting, which decides whether Events.txt is written.
        QTest::addColumn<bool>("loggingToFile");
        QTest::newRow("list and table") << false;
        QTest::newRow("also Events.txt") << true;
    }
    void startAndCloseAreLogged()
    {
        QFETCH(bool, loggingToFile);
        DispatcherFixture fixture;
        fixture.dm().SetSetting("LOGGINGTOFILE", loggingToFile ? "TRUE" : "FALSE");
        const QString eventFile = fixture.home() + "/Events.txt";
        {
            TFrmMain window(fixture.dm(), {});
            QCOMPARE(window.ui()->ChBLoggingToFile->isChecked(), loggingToFile);
            window.show();
            QTRY_VERIFY(window.firstActivationDone());
            QVERIFY(window.TmrQuActPorts->isActive());
            // The start, then how the database file is written.
            QTRY_COMPARE(window.eventLog().lines()->rowCount(), 2);
            QVERIFY(window.eventLog().lines()->stringList().first().endsWith(" Program spuštěn"));
            QVERIFY(window.eventLog().lines()->stringList().at(1).contains("deníkem WAL"));
            // Closing appends the third line at once and stops the input timer.
            window.close();
            QCOMPARE(window.eventLog().lines()->rowCount(), 3);
            QVERIFY(window.eventLog().lines()->stringList().last().endsWith(" Program uzavřen"));
            QVERIFY(!window.TmrInput->isActive());
        }
        // Events that belong to no line are stored with IdModem 0 and an empty ModemName.
        QCOMPARE(fixture.scalar("SELECT count(*) FROM Udalosti WHERE IdModem = 0 AND ModemName "
                                "= '' AND Udalost IN ('Program spuštěn', 'Program uzavřen')")
                     .toInt(),
                 2);
        QCOMPARE(QFile::exists(eventFile), loggingToFile);
        if (loggingToFile) {
            QFile file(eventFile);
            QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
            // The file holds the same three lines, each prefixed with a date with a four-digit
            // year and a time.
            const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 3);
            QVERIFY(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d Program spuštěn$")
                        .match(lines[0])
                        .hasMatch());
        }
    }

    void eventListKeepsAboutThousandLines()
    {
        DispatcherFixture fixture;
        EventLog log(fixture.dm());
        // 1001 lines fit; trimming starts only when the 1002nd line arrives.
        for (int i = 1; i <= 1001; ++i)
            log.AddEventLine(std::make_unique<TStringPacket>(TStringPacket{QString::number(i)}));
        QCOMPARE(log.lines()->rowCount(), 1001);
        log.AddEventLine(std::make_unique<TStringPacket>(TStringPacket{"new"}));
        const QStringList lines = log.lines()->stringList();
        // The newest line drops the oldest 100 and prepends a marker line: 1001 - 100 + 1 new + 1
        // marker = 903 rows, so the first kept number is 101.
        QCOMPARE(lines.size(), 1001 - 100 + 1 + 1);
        QCOMPARE(lines.first(), QStringLiteral("        ..."));
        QVERIFY(lines[1].endsWith(" 101"));
        QVERIFY(lines.last().endsWith(" new"));
    }

    void eventKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        // Adds one data row per text, storing the expected kind as an int for the column.
        const auto row = [](const char* name, const char* text, EventKind kind) {
            QTest::newRow(name) << QString::fromUtf8(text) << int(kind);
        };
        row("command sent", "Send to [GSM1]: (0/1) AT+CMGL=\"ALL\"", EventKind::LineTraffic);
        row("plain answer", "  Receive [GSM1] (6): OK = OK", EventKind::LineTraffic);
        row("refresh request", "TmrSendRefresh: \"REFRESH\"", EventKind::LineTraffic);
        row("ring", "  Receive [GSM1] (6): RING = RING", EventKind::Call);
        row("SMS listed", "  Receive [GSM1] (40): +CMGL: 1,\"REC UNREAD\" = x", EventKind::Call);
        row("board caller", "  Receive [HLV0001]: CLIP 420601234567", EventKind::Call);
        row("board serial", "  Receive [HLV0001]: ID 0042", EventKind::Call);
        row("cut input", "  Receive [GSM1]: 300 bytes without a line end dropped",
            EventKind::Fault);
        row("not assigned", "Nelze přiřadit volání CLIP / SNo.: 123 / ", EventKind::Fault);
        row("escalation", "Tísňové volání 12 není vyřízeno, eskalace 1.", EventKind::Escalation);
        row("line silent", "modem GSM1 neodpovídá", EventKind::Outage);
        row("lift silent", "Výtah se neozývá: Brno, Lipová 1", EventKind::Outage);
        row("line back", "modem GSM1 připojen do sítě", EventKind::Recovery);
        row("database back", "Spojení s databází obnoveno.", EventKind::Recovery);
        row("start", "Program spuštěn", EventKind::Plain);
    }

    void eventKinds()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        // Loaded for each row before ClassifyEvent, so the message table is in place whichever row
        // runs first.
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
        QCOMPARE(int(ClassifyEvent(text)), kind);
    }

    // With LOGGINGTOFILE on, Send and Receive lines are hidden from the event view unless
    // ChBShowLineTraffic is checked, but all four posted texts reach Events.txt.
    void eventListHidesLineTrafficYetTheFileKeepsIt()
    {
        DispatcherFixture fixture;
        fixture.dm().SetSetting("LOGGINGTOFILE", "TRUE");
        TFrmMain window(fixture.dm(), {});
        window.show();
        QTRY_VERIFY(window.firstActivationDone());
        QTRY_COMPARE(window.eventLog().lines()->rowCount(), 2);
        const QStringList posted{"Send to [GSM1]: (0/1) AT+CREG?",
                                 "  Receive [GSM1] (12): +CREG: 0,1 = +CREG: 0,1",
                                 "Tísňové volání 12 není vyřízeno, eskalace 1.",
                                 "Send to [GSM1]: (1/1) AT+CMGL=\"ALL\""};
        for (const QString& text : posted)
            window.eventLog().AddEventLine(std::make_unique<TStringPacket>(TStringPacket{text}));
        QListView* list = window.ui()->LiBEvents;
        QCheckBox* traffic = window.ui()->ChBShowLineTraffic;
        QVERIFY(!traffic->isChecked());
        // Three rows are shown: the two start lines and the escalation; the Send and Receive lines
        // are hidden.
        QCOMPARE(list->model()->rowCount(), 3); // two start lines and the escalation
        const QModelIndex escalation = list->model()->index(2, 0);
        QVERIFY(escalation.data().toString().endsWith(posted[2]));
        // Escalations are shown in bold and with their own foreground color.
        QVERIFY(qvariant_cast<QFont>(escalation.data(Qt::FontRole)).bold());
        QVERIFY(escalation.data(Qt::ForegroundRole).isValid());
        QCOMPARE(list->currentIndex(), escalation); // the newest line shown
        traffic->setChecked(true);
        // Checking the box shows all six lines, and unchecking it filters them out again.
        QCOMPARE(list->model()->rowCount(), 6);
        QVERIFY(list->model()->index(5, 0).data().toString().endsWith(posted[3]));
        traffic->setChecked(false);
        QCOMPARE(list->model()->rowCount(), 3);
        // Saves a screenshot of the events tab only when MOVEXA_SCREENSHOTS names a folder.
        if (const QString folder = qEnvironmentVariable("MOVEXA_SCREENSHOTS"); !folder.isEmpty()) {
            window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtEvents);
            window.ui()->TaShtEvents->grab().save(folder + "/events.png"); // behind the lock
        }

        // The file was opened for writing through the setting, so hidden traffic lines must appear
        // in it too.
        QFile file(fixture.home() + "/Events.txt");
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString written = QString::fromUtf8(file.readAll());
        for (const QString& text : posted)
            QVERIFY2(written.contains(text), qPrintable(text));
    }

    // Double quotes in the event text are stored as underscores, while the ModemName is stored
    // unchanged, as the query's match with the quoted name shows.
    void quotesInEventTextBecomeUnderscores()
    {
        DispatcherFixture fixture;
        EventLog log(fixture.dm());
        log.LogEvent("Modem \"A\" ready", 4, "Line \"1\"");
        QCOMPARE(fixture.scalar("SELECT Udalost FROM Udalosti WHERE IdModem = 4 AND ModemName = "
                                "'Line \"1\"'")
                     .toString(),
                 QStringLiteral("Modem _A_ ready"));
    }
};

// QTEST_MAIN, because the window needs a GUI application.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
