/*
 * Opens the reports viewer window offscreen over a database file built by ReportsFixture and
 * checks it end to end. The tests cover which plug-ins are listed and how selecting one shows its
 * description and parameter tab. They check how the plug-in's visible-controls lines shape the
 * parameter page and what CollectParameterText then sends. They also cover successful and failing
 * runs, grid sorting, switching the language, and exporting and browsing for the target file.
 * init() builds a fresh fixture with three lifts and clears the stored language before every test,
 * and cleanup() drops it. Most tests steer the test plug-in through the fixture before the page is
 * prepared.
 */
#include "fixture_reports.h"

#include "LiftGlobal.h"
#include "ParameterPage.h"
#include "RadioGroup.h"
#include "Registry.h"
#include "SortButtonHeader.h"
#include "SqlDataSet.h"
#include "TFrmReports.h"
#include "ui_TFrmReports.h"

#include <QCheckBox>
#include <QProcess>
#include <QSettings>
#include <QSqlRecord>
#include <QtTest>

// The viewer window offscreen on a real database file, with the tests' own plug-ins.
class TestViewer : public QObject
{
    Q_OBJECT

    const QString complete = QStringLiteral("Zkušební přehled výtahů");
    // The report name registered by the MXRTestFailing plug-in, used to open its page and to
    // compare the list.
    const QString failing = QStringLiteral("Chybující přehled");

    // Held by pointer so that init() and cleanup() can build and drop a separate fixture for each
    // test.
    std::unique_ptr<ReportsFixture> fixture;

    // Sorted so comparisons do not depend on the order in which the plug-in files were found.
    // Duplicate names are kept.
    QStringList listed(TFrmReports& window)
    {
        QStringList names;
        for (int i = 0; i < window.ui()->LiBReportNames->count(); ++i)
            names << window.ui()->LiBReportNames->item(i)->text();
        names.sort();
        return names;
    }

    // Checks whether the tab is shown at all, which is separate from whether it is the current
    // page.
    bool tabShown(TFrmReports& window, QWidget* page)
    {
        return window.ui()->PgCtrlReports->isTabVisible(window.ui()->PgCtrlReports->indexOf(page));
    }

    // The window with only the complete plug-in and the page prepared from these lines.
    std::unique_ptr<TFrmReports> preparedWith(const QString& controls)
    {
        // Steering is set before the window opens, and OpenParameterPage prepares the page from
        // it.
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        fixture->steer("MXR_TEST_CONTROLS", controls);
        auto window = fixture->openWindow();
        OpenParameterPage(*window, complete);
        return window;
    }

private slots:
    void init()
    {
        fixture = std::make_unique<ReportsFixture>();
        // The lifts get keys 1 to 3 in this order, which the selection, sorting and export checks
        // below depend on.
        fixture->addLift(QStringLiteral("Brno"), QStringLiteral("Lipová 12"), QStringLiteral("S1"));
        fixture->addLift(QStringLiteral("Ústí nad Labem"), QStringLiteral("Žižkova 3"),
                         QStringLiteral("S2"));
        fixture->addLift(QStringLiteral("Aš"), QStringLiteral("Hlavní 1"), QStringLiteral("S3"));
        // Removes any stored language choice so each window starts in the base language.
        // registryLanguage writes this value on purpose.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tervolt"),
                  QStringLiteral("Movexa"))
            .remove(QStringLiteral("IdLanguage"));
    }

    void cleanup() { fixture.reset(); }

    void listsLoadableDescribedPluginsWhateverTheLetterCase()
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        // The same plug-in under a lower-case file name with an upper-case extension is still
        // loaded, so its report is listed twice.
        fixture->addPlugin(QStringLiteral("MXRTestComplete"), QStringLiteral("mxrtestlower.SO"));
        fixture->addPlugin(QStringLiteral("MXRTestNoMsgs"));
        fixture->addPlugin(QStringLiteral("MXRTestNoDesc"));
        fixture->addPlugin(QStringLiteral("MXRTestFailing"));
        // Neither this copy of the failing plug-in under another file name nor the file that is
        // not a library adds an entry or a message, as the checks below show.
        fixture->addPlugin(QStringLiteral("MXRTestFailing"), QStringLiteral("Other.so"));
        fixture->addFile(QStringLiteral("MXRBroken.so"), "not a library");
        auto window = fixture->openWindow();

        // The list is built, but no report's page is prepared yet.
        QVERIFY(window->ListBuilt());
        QCOMPARE(window->PreparedIndex(), -1);
        // The plug-in without messages is listed with empty texts; the one without a
        // description is not listed but its messages are registered.
        QCOMPARE(listed(*window), QStringList({QString(), failing, complete, complete}));
        // A message from the plug-in without a description is available, even though its report is
        // not listed.
        QCOMPARE(GetMsg(19301), QStringLiteral("Skrytý přehled"));
        QVERIFY(fixture->messages.isEmpty());
        // The report name is stored as a language-0 text under its message number.
        QCOMPARE(fixture->scalar(QStringLiteral("SELECT DisplayName FROM InterTexts WHERE "
                                                "IdLanguage = 0 AND ControlName = '19001'"))
                     .toString(),
                 complete);
        // Every loaded report keeps an absolute file path.
        for (const auto& report : window->reports())
            QVERIFY(QFileInfo(report->FileName).isAbsolute());
    }

    void emptyFolderNeverShowsTheOtherTabs()
    {
        auto window = fixture->openWindow();
        QCOMPARE(window->ui()->LiBReportNames->count(), 0);
        // With no reports, clicking the empty list must not reveal the parameter or result tabs.
        window->LiBReportNamesClick();
        QVERIFY(!tabShown(*window, window->ui()->TaShtSetParams));
        QVERIFY(!tabShown(*window, window->ui()->TaShtResult));
    }

    void selectingShowsDescriptionAndParameterTab()
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        auto window = fixture->openWindow();
        QVERIFY(!tabShown(*window, window->ui()->TaShtSetParams));
        window->ui()->LiBReportNames->setCurrentRow(0);
        QCOMPARE(window->ui()->LblSelReportName->text(), complete);
        // The description list holds two lines for this plug-in.
        QCOMPARE(window->ui()->LiBReportDesc->count(), 2);
        QCOMPARE(window->ui()->LiBReportDesc->item(1)->text(),
                 QStringLiteral("seřazené podle čísla"));
        QVERIFY(tabShown(*window, window->ui()->TaShtSetParams));
        QVERIFY(!tabShown(*window, window->ui()->TaShtResult));
        // Selecting does not change the page, and does not prepare it yet.
        QCOMPARE(window->ui()->PgCtrlReports->currentWidget(), window->ui()->TaShtViewDll);
        QCOMPARE(window->PreparedIndex(), -1);
    }

    void periodPageIsPreparedAndCollected()
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        auto window = fixture->openWindow();
        OpenParameterPage(*window, complete);
        auto* ui = window->ui();
        // The prepared index is the row of the report whose page is filled; -1 means none.
        QCOMPARE(window->PreparedIndex(), 0);
        QVERIFY(ui->ChBQuery01->isVisible());
        QCOMPARE(ui->ChBQuery01->text(), QStringLiteral("Vybraný výtah"));
        QCOMPARE(ui->LblDateTime01->text(), QStringLiteral("Od:"));
        QVERIFY(ui->DateTime01->isVisible());
        QVERIFY(!ui->PnlQuery01->isVisible());
        QVERIFY(!ui->PnlParentHour->isVisible());
        QVERIFY(!ui->PnlChBQuery02->isVisible());
        QVERIFY(!ui->RaGroup->isVisible());
        // The lift list is loaded with its key hidden.
        QCOMPARE(window->AdoQbeQuery01()->rowCount(), 3);
        QVERIFY(ui->DbGridQuery01->isColumnHidden(0));

        // Defaults are sent as day numbers. The unticked box sends FALSE, the hidden lift grid
        // sends no IdMobil, and the hour list without a choice sends nothing.
        NameValueList parameters = NameValueList::parse(window->CollectParameterText());
        QCOMPARE(parameters.value(QStringLiteral("DateTime01")), QStringLiteral("39000"));
        QCOMPARE(parameters.value(QStringLiteral("DateTime02")), QStringLiteral("39030"));
        QCOMPARE(parameters.value(QStringLiteral("ChBQuery01")), QStringLiteral("FALSE"));
        QVERIFY(!parameters.contains(QStringLiteral("IdMobil")));
        QVERIFY(!parameters.contains(QStringLiteral("CmBHours")));

        ui->ChBQuery01->click();
        QVERIFY(ui->PnlQuery01->isVisible());
        QVERIFY(ui->DbGridQuery01->isVisible());
        // Row 1 of the lift list holds Brno, whose key is 1, so ticking the box and choosing that
        // row sends IdMobil=1.
        ui->DbGridQuery01->setCurrentIndex(window->AdoQbeQuery01()->index(1, 1)); // Brno
        parameters = NameValueList::parse(window->CollectParameterText());
        QCOMPARE(parameters.value(QStringLiteral("ChBQuery01")), QStringLiteral("TRUE"));
        QCOMPARE(parameters.value(QStringLiteral("IdMobil")), QStringLiteral("1"));
    }

    void choicesSurviveMovingBetweenPagesUntilAnotherReport()
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        fixture->addPlugin(QStringLiteral("MXRTestFailing"));
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        OpenParameterPage(*window, complete);
        ui->DateTime01->setDate(QDate(2010, 5, 1));
        ui->ChBQuery01->setChecked(true);
        // Moving to the list tab and back keeps the page as it was, without preparing it again.
        ui->PgCtrlReports->setCurrentWidget(ui->TaShtViewDll);
        ui->PgCtrlReports->setCurrentWidget(ui->TaShtSetParams);
        QCOMPARE(ui->DateTime01->date(), QDate(2010, 5, 1));
        QVERIFY(ui->ChBQuery01->isChecked());

        // Opening another report resets the page, and coming back prepares the complete report
        // afresh. The date returns to its default day number 39000 and the box is unticked.
        OpenParameterPage(*window, failing);
        // No GetVisibleControls: the page stays reset.
        QVERIFY(!ui->PnlParamTimes->isVisible());
        QVERIFY(!ui->PnlChBQuery01->isVisible());
        QVERIFY(window->CollectParameterText().isEmpty());
        OpenParameterPage(*window, complete);
        QCOMPARE(ParameterPage::dayNumberOf(ui->DateTime01->date()), 39000);
        QVERIFY(!ui->ChBQuery01->isChecked());
    }

    void captionLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("caption");
        // Message numbers are resolved through the messages the plug-in registered, with the
        // prefix matched in any letter case. An unknown number or a non-number gives an empty
        // caption without any error message.
        QTest::newRow("message") << "LblHours.Caption=$#Msg$19005" << "Vybraný výtah";
        QTest::newRow("message, small letters") << "LblHours.caption=$#msg$19003" << "Od:";
        QTest::newRow("unknown message") << "LblHours.Caption=$#Msg$99999" << "";
        QTest::newRow("not a number") << "LblHours.Caption=$#Msg$abc" << "";
        QTest::newRow("plain text") << "LblHours.Caption=Hours" << "Hours";
        // The keyword and the value are trimmed, so "  Hodiny " becomes "Hodiny".
        QTest::newRow("keyword blanks") << "LblHours. CAPTION =  Hodiny " << "Hodiny";
        // Control names match without regard to letter case.
        QTest::newRow("name case") << "lblhours.Caption=Malá" << "Malá";
    }

    void captionLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, caption);
        auto window = preparedWith(line);
        QCOMPARE(window->ui()->LblHours->text(), caption);
        QVERIFY(fixture->messages.isEmpty());
    }

    void shortFormsShowWithParentsOnly()
    {
        // "Name=Visible" shows the control together with every parent panel up to the parameter
        // area, but not the sibling panels. A check box's short form sets its caption and shows
        // it.
        auto window = preparedWith(QStringLiteral("PnlHours=Visible\nChBQuery02=Vybraný výtah"));
        auto* ui = window->ui();
        QVERIFY(ui->PnlHours->isVisible());
        QVERIFY(ui->PnlParentHour->isVisible());
        QVERIFY(ui->PnlParamTimes->isVisible());
        QVERIFY(!ui->PnlParentDateTime01->isVisible());
        QVERIFY(!ui->PnlParentDateTime02->isVisible());
        QVERIFY(ui->ChBQuery02->isVisible());
        QVERIFY(ui->PnlChBQuery02->isVisible());
        QCOMPARE(ui->ChBQuery02->text(), QStringLiteral("Vybraný výtah"));
        // A drop-down list without a choice sends nothing; the ticked box whose grid panel is
        // hidden still sends its state, but the grid sends no key.
        const NameValueList parameters = NameValueList::parse(window->CollectParameterText());
        QVERIFY(!parameters.contains(QStringLiteral("CmBHours")));
        QCOMPARE(parameters.value(QStringLiteral("ChBQuery02")), QStringLiteral("FALSE"));
    }

    // The box is ticked by a property line but never shown by a short form, so it sends nothing.
    // That leaves CmBHours=12 as the only entry.
    void tickedBoxWithHiddenPanelSendsNothing()
    {
        auto window = preparedWith(QStringLiteral("ChBQuery01.Checked=TRUE\r\n"
                                                  "CmBHours.Text=12\r\n"
                                                  "PnlHours=Visible"));
        auto* ui = window->ui();
        QVERIFY(ui->ChBQuery01->isChecked());
        QVERIFY(!ui->ChBQuery01->isVisible());
        const NameValueList parameters = NameValueList::parse(window->CollectParameterText());
        QVERIFY(!parameters.contains(QStringLiteral("ChBQuery01")));
        QCOMPARE(parameters.value(QStringLiteral("CmBHours")), QStringLiteral("12"));
        QCOMPARE(parameters.entries().size(), std::size_t(1));
    }

    void radioGroupAndAddedBoxes()
    {
        // Items are split at commas and trimmed. Each AddItem line creates a check box named after
        // its value, whose caption is that name until a Caption line sets another.
        auto window = preparedWith(QStringLiteral("RaGroup=Visible\r\n"
                                                  "RaGroup.Visible=TRUE\r\n"
                                                  "RaGroup.Items=a, b ,c\r\n"
                                                  "RaGroup.ItemIndex=1\r\n"
                                                  "RaGroup.Columns=3\r\n"
                                                  "GrBParam.Visible=true\r\n"
                                                  "GrBParam.ADDITEM1=ChBExtra\r\n"
                                                  "GrBParam.AddItem2=ChBOther\r\n"
                                                  "ChBOther.Caption=Jiný"));
        auto* ui = window->ui();
        QCOMPARE(ui->RaGroup->items(), QStringList({"a", "b", "c"}));
        QCOMPARE(ui->RaGroup->itemIndex(), 1);
        QVERIFY(ui->RaGroup->isVisible());
        auto* extra = window->findChild<QCheckBox*>(QStringLiteral("ChBExtra"));
        QVERIFY(extra);
        QCOMPARE(extra->text(), QStringLiteral("ChBExtra"));
        QCOMPARE(window->findChild<QCheckBox*>(QStringLiteral("ChBOther"))->text(),
                 QStringLiteral("Jiný"));
        // Neither the radio group nor the group box sends anything.
        QVERIFY(window->CollectParameterText().isEmpty());

        // Steering is read again on each preparation. Preparing with other lines removes the added
        // boxes and hides the radio group, so nothing from the previous page survives.
        fixture->steer("MXR_TEST_CONTROLS", QStringLiteral("PnlHours=Visible"));
        window->PrepareParameterPage();
        QVERIFY(!window->findChild<QCheckBox*>(QStringLiteral("ChBExtra")));
        QVERIFY(!ui->RaGroup->isVisible());
    }

    void badLinesHaveNoEffect()
    {
        // Unknown controls, properties a control lacks, values of the wrong kind, "Shown" in place
        // of Visible, and lines without a name or an '=' are all ignored without a message. The
        // date keeps 39042, the last valid value, despite the bad line after it.
        auto window = preparedWith(QStringLiteral("NoSuchControl.Caption=x\r\n"
                                                  "DateTime01.Date=abc\r\n"
                                                  "LblHours.Checked=TRUE\r\n"
                                                  "LblHours.Width=wide\r\n"
                                                  "LblHours.Align=alSomewhere\r\n"
                                                  "PnlHours=Shown\r\n"
                                                  "a line without equals\r\n"
                                                  "\r\n"
                                                  "=\r\n"
                                                  "PnlDateTime01=Visible\r\n"
                                                  "DateTime01.Date=39042\r\n"
                                                  "DateTime01.Date=not a date"));
        auto* ui = window->ui();
        QVERIFY(!ui->PnlHours->isVisible());
        QVERIFY(fixture->messages.isEmpty());
        QCOMPARE(NameValueList::parse(window->CollectParameterText()).value("DateTime01"),
                 QStringLiteral("39042"));
    }

    void propertiesOfEveryKind()
    {
        auto window = preparedWith(QStringLiteral("PnlDateTime01=Visible\r\n"
                                                  "DateTime01.Enabled=false\r\n"
                                                  "DateTime01.Hint=Začátek\r\n"
                                                  "LblDateTime01.Alignment=taRightJustify\r\n"
                                                  "LblDateTime01.WordWrap=TRUE\r\n"
                                                  "LblDateTime01.Color=255\r\n"
                                                  "PnlDateTime01.Width=90\r\n"
                                                  "PnlDateTime01.Anchors=[akLeft, akRight]\r\n"
                                                  "PnlDateTime01.Caption=Panel\r\n"
                                                  "DateTime02.Date=39042,5"));
        auto* ui = window->ui();
        QVERIFY(!ui->DateTime01->isEnabled());
        QCOMPARE(ui->DateTime01->toolTip(), QStringLiteral("Začátek"));
        // taRightJustify maps to right alignment, vertically centred.
        QCOMPARE(ui->LblDateTime01->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QVERIFY(ui->LblDateTime01->wordWrap());
        // The colour number is read with red in its low byte, so 255 becomes #ff0000.
        QVERIFY(ui->LblDateTime01->styleSheet().contains(QStringLiteral("#ff0000")));
        QCOMPARE(ui->PnlDateTime01->width(), 90);
        // Anchoring both left and right makes the panel stretch horizontally.
        QCOMPARE(ui->PnlDateTime01->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        // A caption on a panel is shown by a child label named after the panel with "Caption"
        // appended.
        QCOMPARE(ui->PnlDateTime01->findChild<QLabel*>("PnlDateTime01Caption")->text(),
                 QStringLiteral("Panel"));
    }

    void runningShowsTheResultWithTheCollectedParameters()
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        // The file named by MXR_TEST_PARAMS is read back below and must hold exactly the collected
        // text.
        fixture->steer("MXR_TEST_PARAMS", QString());
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        OpenParameterPage(*window, complete);
        // Dates become day numbers counted from 1899-12-30, so this date is sent as
        // DateTime01=39042.
        ui->DateTime01->setDate(QDate(1899, 12, 30).addDays(39042));
        const QString collected = window->CollectParameterText();
        window->BtnDoItClick();
        QVERIFY(fixture->messages.isEmpty());
        QVERIFY(tabShown(*window, ui->TaShtResult));
        QCOMPARE(ui->PgCtrlReports->currentWidget(), ui->TaShtResult);
        // The wait cursor is restored once the run ends.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(window->AQbeResult()->rowCount(), 3);
        QCOMPARE(window->AQbeResult()->record(1).value("Obec").toString(),
                 QStringLiteral("Ústí nad Labem"));
        QFile params(qEnvironmentVariable("MXR_TEST_PARAMS"));
        QVERIFY(params.open(QIODevice::ReadOnly));
        const QString sent = QString::fromUtf8(params.readAll());
        QCOMPARE(sent, collected);
        QVERIFY(sent.contains(QStringLiteral("DateTime01=39042\r\n")));
        // Selecting a report again hides the result tab.
        window->LiBReportNamesClick();
        QVERIFY(!tabShown(*window, ui->TaShtResult));
    }

    void failuresEndTheRunWithTheirMessage_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        // An empty mode makes the plug-in fail by itself. "sql" names a missing table, and "write"
        // tries a statement that changes data, which the read-only connection refuses.
        QTest::newRow("plug-in error") << "" << "Chybí parametr DateTime01";
        QTest::newRow("database error") << "sql" << "NeniTabulka";
        QTest::newRow("statement that writes") << "write" << "readonly";
    }

    void failuresEndTheRunWithTheirMessage()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        // The variable stays set for the rest of the process, so every row sets its own mode.
        qputenv("MXR_TEST_FAIL", mode.toUtf8());
        fixture->addPlugin(QStringLiteral("MXRTestFailing"));
        auto window = fixture->openWindow();
        OpenParameterPage(*window, failing);
        window->BtnDoItClick();
        QCOMPARE(fixture->messages.size(), 1);
        QVERIFY2(fixture->messages.constFirst().contains(message, Qt::CaseInsensitive),
                 qPrintable(fixture->messages.constFirst()));
        QVERIFY(!tabShown(*window, window->ui()->TaShtResult));
        QVERIFY(!window->AQbeResult()->isOpen());
        QVERIFY(!QApplication::overrideCursor());
        // The failed writing statement changed no rows, so Mobily still holds the three lifts.
        QCOMPARE(fixture->scalar(QStringLiteral("SELECT count(*) FROM Mobily")).toInt(), 3);
    }

    // A result longer than one read, shown only in part, keeps no read transaction on the file:
    // the dispatcher's commit goes through (rollback journal), and the write-ahead log can be
    // written back whole (no old snapshot holds it).
    void aResultShownInPartLetsTheDispatcherWrite_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << "delete";
        QTest::newRow("write-ahead log") << "wal";
    }

    void aResultShownInPartLetsTheDispatcherWrite()
    {
        QFETCH(QString, journal);
        QCOMPARE(fixture->scalar("PRAGMA journal_mode = " + journal).toString(), journal);
        // 2000 more rows make the result longer than one read, so only part of it is fetched when
        // the grid first shows it.
        fixture->exec(QStringLiteral(
            "INSERT INTO Mobily (IdKlient, Obec, Ulice, VyrobniCislo, TypVytahu, TypKomunikatoru) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "SELECT 1, 'Kolín', 'Dlouhá ' || i, 'K' || i, 'Osobní', 'Halvox' FROM n"));
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        fixture->steer("MXR_TEST_PARAMS", QString());
        auto window = fixture->openWindow();
        OpenParameterPage(*window, complete);
        window->BtnDoItClick();
        QVERIFY(window->AQbeResult()->isOpen());
        // Lets the view fetch its first rows before the write below.
        QCoreApplication::processEvents();

        fixture->exec(
            QStringLiteral("UPDATE Mobily SET Ulice = 'Nová 1' WHERE VyrobniCislo = 'S1'"));
        QCOMPARE(fixture->scalar("SELECT Ulice FROM Mobily WHERE VyrobniCislo = 'S1'").toString(),
                 QStringLiteral("Nová 1"));
        if (journal == QLatin1String("wal")) // its first value: kept busy by a reader
            QCOMPARE(fixture->scalar("PRAGMA wal_checkpoint(TRUNCATE)"), QVariant(0));
        QVERIFY2(fixture->messages.isEmpty(), qPrintable(fixture->messages.join('\n')));
    }

    void missingSqlExportOpensAnEmptyResult()
    {
        // The plug-in without messages is the only one, so it is row 0. Switching to the parameter
        // tab is what prepares its page.
        fixture->addPlugin(QStringLiteral("MXRTestNoMsgs"));
        auto window = fixture->openWindow();
        window->ui()->LiBReportNames->setCurrentRow(0);
        window->ui()->PgCtrlReports->setCurrentWidget(window->ui()->TaShtSetParams);
        QVERIFY(window->ui()->PnlHours->isVisible());
        QCOMPARE(window->ui()->LblHours->text(), QStringLiteral("Hodiny"));
        // A run with no statement from the plug-in still switches to the result tab, with no
        // message and no open result.
        window->BtnDoItClick();
        QVERIFY(fixture->messages.isEmpty());
        QCOMPARE(window->ui()->PgCtrlReports->currentWidget(), window->ui()->TaShtResult);
        QVERIFY(!window->AQbeResult()->isOpen());
    }

    void sortingKeepsKeysHiddenOnlyInSelectionGrids()
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        OpenParameterPage(*window, complete);
        ui->ChBQuery01->setChecked(true);
        window->BtnDoItClick();

        auto* header = static_cast<SortButtonHeader*>(ui->DbGridResult->horizontalHeader());
        ui->DbGridResult->setCurrentIndex(window->AQbeResult()->index(0, 2));
        // Sort states encode column * 2, plus 1 for descending, so 1 * 2 + 1 is column 1 (Obec) in
        // descending order.
        header->setSortState(1 * 2 + 1); // Obec, descending
        window->DbGridResultSortCol(ui->DbGridResult, header->SortState());
        QCOMPARE(window->AQbeResult()->record(0).value("Obec").toString(),
                 QStringLiteral("Ústí nad Labem"));
        QCOMPARE(window->AQbeResult()->record(2).value("Obec").toString(), QStringLiteral("Aš"));
        // The result grid keeps its key column visible after sorting, and the current column stays
        // at 2.
        QVERIFY(!ui->DbGridResult->isColumnHidden(0));
        QCOMPARE(ui->DbGridResult->currentIndex().column(), 2);

        auto* lifts = static_cast<SortButtonHeader*>(ui->DbGridQuery01->horizontalHeader());
        // 2 * 2 sorts column 2 ascending, putting "Hlavní 1" first.
        lifts->setSortState(2 * 2); // Ulice
        window->DbGridResultSortCol(ui->DbGridQuery01, lifts->SortState());
        QCOMPARE(window->AdoQbeQuery01()->record(0).value("Ulice").toString(),
                 QStringLiteral("Hlavní 1"));
        // The lift selection grid hides its key column again after sorting.
        QVERIFY(ui->DbGridQuery01->isColumnHidden(0));
    }

    void languageSwitchRelistsInTheNewLanguage()
    {
        fixture->exec(QStringLiteral("INSERT INTO InterLngs (IdLanguage, LanguageName) VALUES "
                                     "(1, 'English'), (2, 'Deutsch')"));
        fixture->exec(QStringLiteral("INSERT INTO InterTexts (IdLanguage, ControlName, "
                                     "DisplayName) VALUES (1, '19001', 'Test report of lifts'), "
                                     "(0, 'BtnDoIt', 'Provést')"));
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        QStringList offered;
        for (int i = 0; i < ui->CmBLanguages->count(); ++i)
            offered << ui->CmBLanguages->itemText(i);
        QVERIFY(offered.contains(QStringLiteral("English")));
        // A language with no text rows is not offered.
        QVERIFY(!offered.contains(QStringLiteral("Deutsch"))); // no texts
        // The base language by its name, not the stored "None".
        QVERIFY(offered.contains(QStringLiteral("Čeština (základní)")));
        OpenParameterPage(*window, complete);
        QCOMPARE(window->PreparedIndex(), 0);

        // Changing the language drops the prepared page, hides the other tabs and relists reports
        // by their texts in that language.
        ui->CmBLanguages->setCurrentIndex(ui->CmBLanguages->findText(QStringLiteral("English")));
        QCOMPARE(LiftGlobal::CurrentLanguageId, 1);
        QCOMPARE(window->PreparedIndex(), -1);
        QVERIFY(!tabShown(*window, ui->TaShtSetParams));
        QVERIFY(!tabShown(*window, ui->TaShtResult));
        QCOMPARE(listed(*window), QStringList{QStringLiteral("Test report of lifts")});
        // Missing texts of the new language are filled from the base language.
        QCOMPARE(GetMsg(19005), QStringLiteral("Vybraný výtah"));
        // The same report is prepared afresh.
        ui->PgCtrlReports->setCurrentWidget(ui->TaShtViewDll);
        OpenParameterPage(*window, QStringLiteral("Test report of lifts"));
        QCOMPARE(window->PreparedIndex(), 0);
        // The language id is global and outlives the fixture, so it is reset for the tests that
        // follow.
        LiftGlobal::CurrentLanguageId = 0;
    }

    void registryLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("language");
        QTest::newRow("number") << "1" << 1;
        // A stored value that is not a number, or an empty one, falls back to language 0.
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void registryLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(int, language);
        fixture->exec(QStringLiteral("INSERT INTO InterLngs (IdLanguage, LanguageName) VALUES "
                                     "(1, 'English')"));
        WriteRegistryString(QStringLiteral("\\Software\\Tervolt\\Movexa\\"),
                            QStringLiteral("IdLanguage"), stored, true);
        // The stored value is read when the window opens.
        auto window = fixture->openWindow();
        QCOMPARE(LiftGlobal::CurrentLanguageId, language);
        // Reset because the language id is global and would leak into later tests.
        LiftGlobal::CurrentLanguageId = 0;
    }

    void exportThroughTheWindow()
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        const QString path = fixture->filePath(QStringLiteral("out/vysledek.xls"));
        QDir().mkpath(QFileInfo(path).path());

        // An empty box does nothing; before any run the name only enters the history.
        window->BtnSaveToXlsClick();
        // An empty box adds nothing to the history.
        QCOMPARE(ui->CmBDstXls->count(), 0);
        // The padded name is added to the history once, but nothing is written because no result
        // exists yet.
        ui->CmBDstXls->setEditText(QStringLiteral("  ") + path + QStringLiteral(" "));
        window->BtnSaveToXlsClick();
        QCOMPARE(ui->CmBDstXls->count(), 1);
        QVERIFY(!QFile::exists(path));
        QVERIFY(fixture->messages.isEmpty());

        OpenParameterPage(*window, complete);
        window->BtnDoItClick();
        ui->CmBDstXls->setEditText(path);
        window->BtnSaveToXlsClick();
        // Each export produces its own message naming the file.
        window->BtnSaveToXlsClick(); // the same name again: overwritten, listed once
        QCOMPARE(ui->CmBDstXls->count(), 1);
        QCOMPARE(fixture->messages, QStringList(2, QStringLiteral("Vytvořen soubor ") + path));
        QCOMPARE(ui->DbGridResult->currentIndex().row(), 2); // the last row after an export

        // An external Python reader (python3 with xlrd) opens the .xls. Numbers come back as
        // floats, so the keys read 1.0, 2.0 and 3.0, and the header row comes first.
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, xlrd; s = xlrd.open_workbook(sys.argv[1])."
                                     "sheet_by_index(0); print('|'.join(str(s.cell_value(r, c)) "
                                     "for r in range(s.nrows) for c in range(s.ncols)))"),
                      path});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(),
                 QStringLiteral("IdMobil|Obec|Ulice|VyrobniCislo|1.0|Brno|Lipová 12|S1|2.0|"
                                "Ústí nad Labem|Žižkova 3|S2|3.0|Aš|Hlavní 1|S3"));

        fixture->messages.clear();
        const QString missing = fixture->filePath(QStringLiteral("no/such/folder/a.xls"));
        ui->CmBDstXls->setEditText(missing);
        window->BtnSaveToXlsClick();
        QCOMPARE(fixture->messages, QStringList{QStringLiteral("Nelze vytvořit soubor ") + missing});
        // The name is added to the history even though the file could not be created, which makes
        // two entries.
        QCOMPARE(ui->CmBDstXls->count(), 2);
    }

    void browsingStartsInTheFolderOfTheBox()
    {
        auto window = fixture->openWindow();
        QString startedIn;
        // The injected dialog replaces the file dialog. It receives the folder of the path in the
        // box, and its returned path is put into the box.
        window->setSaveDialog([&startedIn](QWidget*, const QString& folder) {
            startedIn = folder;
            return QStringLiteral("/tmp/vybrany.xlsx");
        });
        window->ui()->CmBDstXls->setEditText(QStringLiteral("/data/out/a.xls"));
        window->SpBtnDestXlsClick();
        QCOMPARE(startedIn, QStringLiteral("/data/out"));
        QCOMPARE(window->ui()->CmBDstXls->currentText(), QStringLiteral("/tmp/vybrany.xlsx"));
    }

    // The three pages with the test plug-in's page filled; MOVEXA_SCREENSHOTS names a folder
    // to keep them in for a look.
    void screenshotsOfThePages()
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        // Steers a fully filled page so that each screenshot shows every kind of control.
        fixture->steer("MXR_TEST_CONTROLS",
                       QStringLiteral("ChBQuery01.Caption=$#Msg$19005\r\nChBQuery01=Visible\r\n"
                                      "PnlDateTime01=Visible\r\nLblDateTime01.Caption=$#Msg$19003\r\n"
                                      "DateTime01.Date=39000\r\nPnlDateTime02=Visible\r\n"
                                      "LblDateTime02.Caption=$#Msg$19004\r\nDateTime02.Date=39030\r\n"
                                      "PnlHours=Visible\r\nLblHours.Caption=Počet hodin:\r\n"
                                      "CmBHours.Text=72\r\nDbGridQuery01.Sql=SELECT IdMobil, Obec, "
                                      "Ulice FROM Mobily ORDER BY Obec\r\nChBQuery01.Checked=TRUE\r\n"
                                      "RaGroup.Visible=TRUE\r\nRaGroup.Items=Vše, Jen otevřené\r\n"
                                      "RaGroup.Columns=2\r\nRaGroup.ItemIndex=0"));
        auto window = fixture->openWindow();
        auto* ui = window->ui();
        window->resize(722, 648);
        ui->LiBReportNames->setCurrentRow(0);
        const QString folder = qEnvironmentVariable("MOVEXA_SCREENSHOTS");
        // Processing events first lets the layout settle before the window is grabbed.
        const auto shoot = [&](const char* name) {
            QCoreApplication::processEvents();
            const QPixmap picture = window->grab();
            QVERIFY(!picture.isNull());
            if (!folder.isEmpty())
                QVERIFY(picture.save(QDir(folder).filePath(QLatin1String(name))));
        };
        shoot("reports-list.png");
        ui->PgCtrlReports->setCurrentWidget(ui->TaShtSetParams);
        QVERIFY(ui->PnlQuery01->isVisible());
        shoot("reports-parameters.png");
        window->BtnDoItClick();
        ui->CmBDstXls->setEditText(QStringLiteral("/tmp/vysledek.xls"));
        shoot("reports-result.png");
    }

    void missingDatabaseIsReportedAndTheWindowOpens()
    {
        fixture->addPlugin(QStringLiteral("MXRTestComplete"));
        // The database file is removed before the window opens, to check that opening reports the
        // problem rather than creating a new file.
        QFile::remove(fixture->databasePath());
        auto window = fixture->openWindow();
        // Exactly one message reports the missing database.
        QCOMPARE(fixture->messages.size(), 1);
        QVERIFY(!QFile::exists(fixture->databasePath())); // not created by the viewer
        // The plug-ins are still listed, in their default texts.
        QCOMPARE(listed(*window), QStringList{complete});
    }
};

QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
