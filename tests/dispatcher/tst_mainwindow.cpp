#include "fixture_dispatcher.h"

#include "EventLog.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_TFrmMain.h"

#include <QFile>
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
        QCOMPARE(window.TmrInput->interval(), 50);
        QVERIFY(window.TmrInput->isActive());
        QVERIFY(!window.TmrQuActPorts->isActive());
    }

    void startAndCloseAreLogged_data()
    {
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
            window.close();
            QCOMPARE(window.eventLog().lines()->rowCount(), 3);
            QVERIFY(window.eventLog().lines()->stringList().last().endsWith(" Program uzavřen"));
            QVERIFY(!window.TmrInput->isActive());
        }
        QCOMPARE(fixture.scalar("SELECT count(*) FROM Udalosti WHERE IdModem = 0 AND ModemName "
                                "= '' AND Udalost IN ('Program spuštěn', 'Program uzavřen')")
                     .toInt(),
                 2);
        QCOMPARE(QFile::exists(eventFile), loggingToFile);
        if (loggingToFile) {
            QFile file(eventFile);
            QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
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
        for (int i = 1; i <= 1001; ++i)
            log.AddEventLine(std::make_unique<TStringPacket>(TStringPacket{QString::number(i)}));
        QCOMPARE(log.lines()->rowCount(), 1001);
        log.AddEventLine(std::make_unique<TStringPacket>(TStringPacket{"new"}));
        const QStringList lines = log.lines()->stringList();
        QCOMPARE(lines.size(), 1001 - 100 + 1 + 1);
        QCOMPARE(lines.first(), QStringLiteral("        ..."));
        QVERIFY(lines[1].endsWith(" 101"));
        QVERIFY(lines.last().endsWith(" new"));
    }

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

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
