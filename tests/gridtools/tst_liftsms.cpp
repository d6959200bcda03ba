/*
 * Exercises sending an SMS to a lift from the main window, against a fixture database and a GSM
 * modem simulated on a pseudo-terminal. It checks which AT commands and which text reach the
 * modem, and which refusals are raised before anything is queued. initTestCase builds one fixture,
 * one modem line and one logged-in window, and every case shares them. setLift rewrites every
 * lift's number, reopens the lifts query and clears both the modem log and the recorded boxes, so
 * each case starts from the same state. Each case registers a ModalAnswer for TFrmLiftSms before
 * calling OpenLiftSms, so the send closure handles the modal dialog, and message boxes land in
 * boxes instead of blocking.
 */
#include "fixture_intake.h"
#include "fixture_modal.h"

#include "GridFields.h"
#include "GridTools.h"
#include "GsmModemSimulator.h"
#include "LiftGlobal.h"
#include "LockScreen.h"
#include "MessageBoxes.h"
#include "TDmMain.h"
#include "TFrmLiftSms.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "ui_LockScreen.h"
#include "ui_TFrmLiftSms.h"
#include "ui_TFrmMain.h"

#include <QAction>
#include <QListWidget>
#include <QTableView>
#include <QtTest>

namespace {
// The line number under which the simulator is registered; line() looks the line up by the same
// value, so the two must match.
constexpr int Port = 4;
using SentSms = GsmModemSimulator::SentSms;

// Flattens the simulator's records into "number: text" strings so that a whole batch can be
// compared in one QCOMPARE; an empty list gives an empty list.
QStringList sentTexts(const QList<SentSms>& sent)
{
    QStringList texts;
    for (const SentSms& sms : sent)
        texts << sms.number + ": " + sms.text;
    return texts;
}
} // namespace

// "Poslat SMS" through the main window on a real database, the GSM modem simulated on a
// pseudo-terminal: what the modem receives, and what is refused before anything is queued.
class TestLiftSms : public QObject
{
    Q_OBJECT

    std::unique_ptr<IntakeFixture> fixture;
    std::unique_ptr<GsmModemSimulator> modem;
    // Texts of the message boxes raised since the last setLift; the handler answers Ok to each
    // one, so no box stops a case.
    QStringList boxes;

    // Returns a reference looked up on each call, so writes such as Active = false change the
    // fixture's own line.
    TModemInfo& line() { return fixture->modemLine(Port); }

    // The lift to send to: the only one, with this number.
    void setLift(const QString& liftNumber)
    {
        // There is no WHERE clause, so every row of Mobily gets this number and whichever lift the
        // tools pick sends to it; the query is reopened so the window sees the new value.
        fixture->dm().ExecuteSql("UPDATE Mobily SET TelefonniCislo = ?", {liftNumber});
        QVERIFY(fixture->dm().AQbeMobil->open());
        // Commands and boxes left over from earlier cases would otherwise break the exact list
        // comparisons.
        modem->clearReceivedCommands();
        boxes.clear();
    }

    // Chooses the command, types the number and presses "Poslat SMS"; when the dialog stays
    // open after that (a refusal), it is closed.
    static std::function<void(QWidget*)> send(const QString& command, const QString& number)
    {
        // Captures by value because the closure runs later, inside the modal dialog, after send
        // has returned.
        return [command, number](QWidget* widget) {
            auto* dialog = static_cast<TFrmLiftSms*>(widget);
            Ui::TFrmLiftSms* ui = dialog->ui();
            // For an unknown command, findItems returns an empty list and value(0) gives null, so
            // no row is selected.
            ui->LiBCommands->setCurrentItem(
                ui->LiBCommands->findItems(command, Qt::MatchExactly).value(0));
            // The number field is disabled for commands that take no number, so for STAT the typed
            // 999 is dropped and the text sent is plain "STAT".
            if (ui->EdtPhoneNumber->isEnabled())
                ui->EdtPhoneNumber->setText(number);
            QTest::mouseClick(ui->BtnSendSms, Qt::LeftButton);
            // A refused send leaves the dialog open; rejecting it ends the modal loop so that
            // OpenLiftSms returns.
            if (dialog->isVisible())
                dialog->reject();
        };
    }

private slots:
    // One window and modem for all cases: preparing the modem takes seconds.
    void initTestCase()
    {
        fixture = std::make_unique<IntakeFixture>();
        modem = std::make_unique<GsmModemSimulator>();
        // The modem must be open before its port name is handed to the line just below.
        QVERIFY2(modem->open(), qPrintable(modem->errorString()));
        fixture->addLift("601234567", "SN-77");
        fixture->addModemLine("GSM1", Port, modem->portName());
        QVERIFY(fixture->startWindow());
        // Waits until the line's command queue is idle, so the slow modem preparation is over
        // before any case runs.
        QVERIFY(fixture->pumpUntil([&] { return line().queueIdle(); }));
        // The seeded administrator opens the locked window, so that a click reaches its grids.
        Ui::LockScreen* box = fixture->window().lockScreen().ui();
        box->EdtLoginName->setText(QStringLiteral("Administrator"));
        box->EdtPassword->setText(QStringLiteral("movexa1"));
        fixture->window().BtnLoginClick();
        QVERIFY(!fixture->window().lockScreen().isVisible());
        // Every box is recorded and answered Ok instead of being shown, so refused cases can check
        // its text without a modal wait.
        SetMessageBoxHandler(
            [this](QWidget*, QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                boxes << text;
                return QMessageBox::Ok;
            });
    }
    void cleanupTestCase()
    {
        // The handler captures this, so it is removed before the test object goes away.
        SetMessageBoxHandler({});
        fixture->window().BtnLogoutClick(); // a window with somebody logged in does not close
        fixture.reset();
        modem.reset();
    }

    void sent_data()
    {
        QTest::addColumn<QString>("liftNumber");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        // Traced through the code: lift +420601234567 with MASTER1 and 123 gives
        // AT+CMGS=+420601234567, and the text is MASTER1,123.
        QTest::newRow("MASTER1 with 123") << "+420601234567"
                                          << "MASTER1"
                                          << "123"
                                          << "MASTER1,123";
        QTest::newRow("TEST8, number with +") << "601234567"
                                              << "TEST8"
                                              << "+420777888999"
                                              << "TEST8,+420777888999";
        QTest::newRow("STAT takes no number") << "601234567"
                                              << "STAT"
                                              << "999"
                                              << "STAT";
        // Both numbers are trimmed: " 601234567 " becomes AT+CMGS=601234567 and " 123 " becomes
        // MASTER2,123.
        QTest::newRow("blanks around the numbers") << " 601234567 "
                                                   << "MASTER2"
                                                   << " 123 "
                                                   << "MASTER2,123";
    }
    // The three commands reach the modem in order, the text ends the message, the line is
    // free again.
    void sent()
    {
        QFETCH(QString, liftNumber);
        QFETCH(QString, command);
        QFETCH(QString, number);
        QFETCH(QString, text);
        setLift(liftNumber);
        // The simulator keeps the SMS of earlier cases, so only those after this count are
        // compared.
        const qsizetype before = modem->sentSms().size();
        // Created before OpenLiftSms because the dialog is modal; answered() counts how many times
        // it appeared.
        ModalAnswer answer("TFrmLiftSms", send(command, number));
        fixture->window().gridTools().OpenLiftSms();
        QCOMPARE(answer.answered(), 1);
        // Waits for both the new SMS and an idle queue, so LineState below is read only after the
        // line has finished.
        QVERIFY(fixture->pumpUntil(
            [&] { return modem->sentSms().size() > before && line().queueIdle(); }));
        // The text goes to sentSms rather than receivedCommands, so exactly these two command
        // lines are expected, with the lift number trimmed.
        QCOMPARE(modem->receivedCommands(),
                 QStringList({"AT+CMGF=1", "AT+CMGS=" + liftNumber.trimmed()}));
        QCOMPARE(sentTexts(modem->sentSms().mid(before)),
                 QStringList({liftNumber.trimmed() + ": " + text}));
        QVERIFY(!modem->isTakingSmsText());
        QVERIFY(boxes.isEmpty());
        QCOMPARE(line().LineState, 0);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("liftNumber");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<int>("message");
        // A bad typed number is refused by the open dialog; the dialog stays visible and the send
        // closure rejects it.
        QTest::newRow("a second command typed") << "601234567"
                                                << "123\r\nATD112;" << true << 1094;
        QTest::newRow("Ctrl+Z typed") << "601234567"
                                      << QString("12\x1a"
                                                 "3")
                                      << true << 1094;
        QTest::newRow("letters") << "601234567"
                                 << "12a" << true << 1094;
        QTest::newRow("empty") << "601234567"
                               << "" << true << 1094;
        QTest::newRow("two digits") << "601234567"
                                    << "12" << true << 1094;
        QTest::newRow("plus inside") << "601234567"
                                     << "12+3" << true << 1094;
        // Bad lift numbers are refused before the dialog opens, so the closure never runs. Here 21
        // sixes fail that check, whereas the 18 sixes below pass it and are refused only for
        // length.
        QTest::newRow("21 digits") << QString(21, '6') << "123" << false << 1093;
        QTest::newRow("lift number with blanks") << "601 234 567"
                                                 << "123" << false << 1093;
        QTest::newRow("lift number with a command") << "601234567;ATH"
                                                    << "123" << false << 1093;
        QTest::newRow("lift number empty") << ""
                                           << "123" << false << 1093;
        // Whole or not at all: cut to 25 characters it would reach another number.
        QTest::newRow("AT+CMGS longer than 25") << QString(18, '6') << "123" << true << 1095;
        QTest::newRow("text longer than 25") << "601234567" << QString(17, '1') << true << 1095;
    }
    void refused()
    {
        QFETCH(QString, liftNumber);
        QFETCH(QString, number);
        QFETCH(bool, dialogShown);
        QFETCH(int, message);
        setLift(liftNumber);
        ModalAnswer answer("TFrmLiftSms", send("MASTER1", number));
        fixture->window().gridTools().OpenLiftSms();
        QCOMPARE(answer.answered(), dialogShown ? 1 : 0);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(GetMsg(message)), qPrintable(boxes.first()));
        // Nothing was queued on the line, not even the first command.
        QVERIFY(line().Commands.isEmpty());
        // The always-true condition just lets pending events run; the 100 ms wait then gives any
        // stray write time to reach the pseudo-terminal before the check.
        QVERIFY(fixture->pumpUntil([] { return true; }));
        QTest::qWait(100);
        QCOMPARE(modem->receivedCommands(), QStringList());
    }

    // The modem refuses the prompt (no credit, no network): the text never follows as a command
    // line, the refusal is an event, and the line is free for the next message.
    void modemRefusesThePrompt()
    {
        setLift("601234567");
        // Only the prompt is refused; the second send below is expected to succeed, so the refusal
        // does not last.
        modem->refuse(QStringLiteral("AT+CMGS"), QStringLiteral("+CMS ERROR: 330"), 1);
        const qsizetype before = modem->sentSms().size();
        {
            ModalAnswer answer("TFrmLiftSms", send("MASTER1", "123"));
            fixture->window().gridTools().OpenLiftSms();
        }
        QVERIFY(fixture->pumpUntil(
            [&] { return !modem->receivedCommands().isEmpty() && line().queueIdle(); }));
        QCOMPARE(modem->receivedCommands(), QStringList({"AT+CMGF=1", "AT+CMGS=601234567"}));
        // The count is unchanged, because no text followed the refused prompt.
        QCOMPARE(modem->sentSms().size(), before);
        // The event line may appear later, so the check retries until exactly one line matches.
        QTRY_COMPARE(fixture->eventLines()
                         .filter("Refused by [GSM1]: AT+CMGS=601234567 -> +CMS ERROR: 330")
                         .size(),
                     1);

        modem->clearReceivedCommands();
        ModalAnswer again("TFrmLiftSms", send("MASTER1", "123"));
        fixture->window().gridTools().OpenLiftSms();
        QVERIFY(fixture->pumpUntil(
            [&] { return modem->sentSms().size() > before && line().queueIdle(); }));
        QCOMPARE(sentTexts(modem->sentSms().mid(before)), QStringList({"601234567: MASTER1,123"}));
        QVERIFY(boxes.isEmpty());
    }

    // Without an active GSM line there is nothing to send through: no dialog.
    void noActiveLine()
    {
        setLift("601234567");
        // Active is restored before the checks, because a failing QCOMPARE returns at once and
        // would leave the line off for later cases.
        line().Active = false;
        ModalAnswer answer("TFrmLiftSms", send("STAT", {}));
        fixture->window().gridTools().OpenLiftSms();
        line().Active = true;
        QCOMPARE(answer.answered(), 0);
        QVERIFY(boxes.isEmpty());
    }

    // From the lifts grid: a double click, or "Poslat SMS" of its popup menu, sends to the
    // selected lift.
    void fromLiftsGrid_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::newRow("double click") << false;
        QTest::newRow("Poslat SMS") << true;
    }
    void fromLiftsGrid()
    {
        QFETCH(bool, menu);
        setLift("601234567");
        // Deleted first so that a row left by an aborted run cannot duplicate SN-88.
        fixture->dm().ExecuteSql("DELETE FROM Mobily WHERE VyrobniCislo = 'SN-88'");
        fixture->dm().ExecuteSql("INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec, Ulice) "
                                 "VALUES ('602999888', 'SN-88', 'Olomouc', 'Polní 8')");
        fixture->window().ui()->PgCtrlMain->setCurrentWidget(fixture->window().ui()->TaShtLifts);
        QVERIFY(fixture->dm().AQbeMobil->open());
        auto* grid = fixture->window().findChild<QTableView*>("DbGridMobily");
        QVERIFY(grid);
        // locate gives the query row of SN-88, which is used directly as the grid model row.
        const int row = fixture->dm().AQbeMobil->locate("VyrobniCislo", "SN-88");
        QVERIFY(row >= 0);
        const QModelIndex cell =
            grid->model()->index(row, GridFieldColumn(grid->model(), "TelefonniCislo"));
        grid->setCurrentIndex(cell);
        QString header;
        const qsizetype before = modem->sentSms().size();
        // The header is copied while the dialog is still open, because the assertions run after
        // OpenLiftSms has returned.
        ModalAnswer answer("TFrmLiftSms", [&header](QWidget* widget) {
            header = static_cast<TFrmLiftSms*>(widget)->ui()->PnlHeader->text();
            const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOT_DIR");
            if (!shots.isEmpty())
                widget->grab().save(shots + "/lift_sms.png");
            send("RST", {})(widget);
        });
        GridTools& tools = fixture->window().gridTools();
        if (menu) {
            tools.PMnGridsPopup(grid);
            QVERIFY(tools.MnISendSms()->isVisible() && tools.MnISendSms()->isEnabled());
            tools.MnISendSms()->trigger();
        } else {
            // A double click as the mouse gives it: a click, then the second press.
            const QPoint at = grid->visualRect(cell).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(answer.answered(), 1);
        // The header joins the street and the serial number, so it proves that SN-88 was picked
        // and not the lift that setLift numbered.
        QCOMPARE(header, QStringLiteral("Polní 8, SN-88"));
        QVERIFY(fixture->pumpUntil(
            [&] { return modem->sentSms().size() > before && line().queueIdle(); }));
        // 602999888 is SN-88's own number; every other lift got 601234567 from setLift.
        QCOMPARE(sentTexts(modem->sentSms().mid(before)), QStringList({"602999888: RST"}));
        // Removed again so the later single-lift cases find only the lift set up at start.
        fixture->dm().ExecuteSql("DELETE FROM Mobily WHERE VyrobniCislo = 'SN-88'");
    }

    // The dialog's controls follow the chosen command.
    void numberFieldFollowsCommand()
    {
        // Built on its own with an empty argument, outside the main window.
        TFrmLiftSms dialog({});
        Ui::TFrmLiftSms* ui = dialog.ui();
        // While no command is chosen, sending is disabled.
        QVERIFY(!ui->BtnSendSms->isEnabled());
        QStringList enabled;
        for (int row = 0; row < ui->LiBCommands->count(); ++row) {
            ui->LiBCommands->setCurrentRow(row);
            QVERIFY(ui->BtnSendSms->isEnabled());
            if (ui->EdtPhoneNumber->isEnabled())
                enabled << ui->LiBCommands->item(row)->text();
        }
        // There are 20 commands and 16 of them take a number, with MASTER1 first and TEST8 last
        // among those; 4 take none, STAT among them.
        QCOMPARE(ui->LiBCommands->count(), 20);
        QCOMPARE(enabled.size(), 16);
        QVERIFY(enabled.first() == "MASTER1" && enabled.last() == "TEST8");
    }
};

QTEST_MAIN(TestLiftSms)
#include "tst_liftsms.moc"
