// Taking a call and documenting its rescue through the real window offscreen: a simulated
// emergency board brings the call, a simulated GSM modem takes the technician's SMS, the clock
// moves only when told, and every step is read back from the database.

#include "fixture_modal.h"
#include "fixture_users.h"

#include "AlarmConsole.h"
#include "AlarmState.h"
#include "AlertPlayer.h"
#include "BoardSimulator.h"
#include "CallActions.h"
#include "CallList.h"
#include "CallsPage.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "DefaultSounds.h"
#include "GridTools.h"
#include "GsmModemSimulator.h"
#include "SoundPlayback.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmCallStep.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "ui_CallsPage.h"
#include "ui_TFrmCallStep.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QtTest>

namespace {

const QString admin = QStringLiteral("Administrator");
const QString initialPassword = QStringLiteral("movexa1");
const QString Board = QStringLiteral("HLV0001");
const QString LiftPhone = QStringLiteral("+420601000001");
const QString LiftSerial = QStringLiteral("SN-A1");
const QString Client = QStringLiteral("Výtahy Brno s.r.o.");
const QString ClientPhone = QStringLiteral("603111222");
// Another lift, without a client, elsewhere.
const QString OtherPhone = QStringLiteral("+420601000003");
const QString OtherSerial = QStringLiteral("SN-C3");
constexpr int GsmPort = 4;

enum class Way
{
    Button,
    Menu,
    Key,
    Refresh // taken on another workstation: only its refresh request comes here
};

// The dispatcher with one emergency board, one GSM modem and a lift with its client.
class Desk
{
public:
    UsersFixture f;
    GsmModemSimulator modem;

    bool start()
    {
        if (!modem.open())
            return false;
        f.boards().addBoard(Board);
        f.addBoardLine(QStringLiteral("Tísňová 1"), Board, 0);
        f.addModemLine(QStringLiteral("GSM1"), GsmPort, modem.portName());
        const int lift = f.addLift(LiftPhone, LiftSerial);
        f.dm().ExecuteSql(QStringLiteral("UPDATE Mobily SET Ulice = 'Dlouhá 7', Obec = "
                                         "'Olomouc' WHERE IdMobil = ?"),
                          {f.addLift(OtherPhone, OtherSerial)});
        f.dm().ExecuteSql(QStringLiteral("INSERT INTO Klienti (Firma, Telefon) VALUES (?, ?)"),
                          {Client, ClientPhone});
        f.dm().ExecuteSql(QStringLiteral("UPDATE Mobily SET Ulice = 'Masarykova 5', Obec = "
                                         "'Brno', IdKlient = (SELECT max(IdKlient) FROM Klienti) "
                                         "WHERE IdMobil = ?"),
                          {lift});
        return f.startWindow() && f.pumpUntil([this] {
            return f.boardLine(Board).queueIdle() && f.modemLine(GsmPort).queueIdle();
        }) && f.logIn(admin, initialPassword);
    }

    CallsPage& page() { return f.window().alarmConsole().callsPage(); }
    Ui::CallsPage* ui() { return page().ui(); }

    qint64 call(const QString& phone = LiftPhone, const QString& serial = LiftSerial)
    {
        f.advance(10);
        const qint64 before = f.scalar(QStringLiteral("SELECT count(*) FROM Volani")).toLongLong();
        if (!f.boards().placeCall(Board, phone, serial) || !f.pumpUntil([&] {
                return f.scalar(QStringLiteral("SELECT count(*) FROM Volani")).toLongLong() >
                       before;
            }))
            return 0;
        const qint64 key =
            f.scalar(QStringLiteral("SELECT max(IdVolani) FROM Volani")).toLongLong();
        return f.pumpUntil([&] { return page().calls().locate(key) >= 0; }) ? key : 0;
    }

    QStringList trail(qint64 key)
    {
        QStringList rows;
        for (const CallActions::Entry& entry :
             CallActions::ForRecord(f.dm(), QStringLiteral("Volani"), key))
            rows << QStringLiteral("%1|%2|%3").arg(entry.action, entry.userLogin, entry.detail);
        return rows;
    }

    // The calls grid's cell of the call in the column titled title.
    QString cell(qint64 key, const QString& title)
    {
        QTableView* grid = ui()->DbGridCalling;
        const int row = page().calls().locate(key);
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (!grid->isColumnHidden(column) &&
                grid->model()->headerData(column, Qt::Horizontal).toString() == title)
                return grid->model()->index(row, column).data().toString();
        }
        return QStringLiteral("<no column %1>").arg(title);
    }

    // Presses the step's button and answers its dialog with answer.
    void step(QPushButton* button, const std::function<void(TFrmCallStep&)>& answer)
    {
        ModalAnswer modal("TFrmCallStep", [answer](QWidget* dialog) {
            answer(*static_cast<TFrmCallStep*>(dialog));
        });
        button->click();
        QCOMPARE(modal.answered(), 1);
    }
};

void pressOk(TFrmCallStep& dialog)
{
    QTest::mouseClick(dialog.ui()->BtnStepOk, Qt::LeftButton);
    if (dialog.isVisible())
        dialog.reject();
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestRescueSteps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("MOVEXA_SOUND_PLAYER", MOVEXA_SOUND_PLAYER_PATH);
        DefaultSounds::setFolder(QStringLiteral(MOVEXA_SHIPPED_SOUNDS));
    }

    void takingShowsTheTakerAndEndsTheAlarm_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("activatedFirst");
        QTest::newRow("button") << Way::Button << false;
        QTest::newRow("popup menu") << Way::Menu << false;
        QTest::newRow("Ctrl+P in the grid") << Way::Key << false;
        // The operator switched to the window first: that ended the flashing, not the sound.
        QTest::newRow("button after activation") << Way::Button << true;
        QTest::newRow("elsewhere after activation") << Way::Refresh << true;
    }
    void takingShowsTheTakerAndEndsTheAlarm()
    {
        QFETCH(Way, way);
        QFETCH(bool, activatedFirst);
        Desk d;
        QVERIFY(d.start());
        const qint64 key = d.call();
        QVERIFY(key > 0);
        AlarmConsole& console = d.f.window().alarmConsole();
        QVERIFY(console.alarm().AlarmActive());
        QVERIFY(console.player().MediaPlayer()->isPlaying());
        if (activatedFirst) {
            console.ApplicationActivate();
            QVERIFY(d.f.pumpUntil([&] { return !console.alarm().AlarmActive(); }));
            QVERIFY(console.player().MediaPlayer()->isPlaying());
        }
        QVERIFY(d.ui()->BtnTakeCall->isVisible());
        QCOMPARE(d.cell(key, QStringLiteral("Převzal")), QString());

        d.f.advance(35);
        switch (way) {
        case Way::Button:
            d.ui()->BtnTakeCall->click();
            break;
        case Way::Menu: {
            GridTools& tools = d.f.window().gridTools();
            tools.PMnGridsPopup(d.ui()->DbGridCalling);
            QAction* item = d.page().MnITakeCall();
            QVERIFY(tools.PMnGrids()->actions().contains(item));
            QVERIFY(item->isVisible() && item->isEnabled());
            item->trigger();
            break;
        }
        case Way::Key:
            d.ui()->DbGridCalling->setFocus();
            QTest::keyClick(d.ui()->DbGridCalling, Qt::Key_P, Qt::ControlModifier);
            break;
        case Way::Refresh:
            d.page().calls().TakeCallOfKey(key, 0);
            break;
        }
        QCOMPARE(d.trail(key).last(), QStringLiteral("taken|Administrator|"));
        QCOMPARE(d.trail(key).size(), activatedFirst ? 2 : 1); // the silencing comes first
        QCOMPARE(
            d.f.scalar(QStringLiteral("SELECT CasPrevzeti FROM Volani WHERE IdVolani = ?"), {key})
                .toDouble(),
            d.f.dayNumberNow());
        QVERIFY(d.f.pumpUntil([&] { return !d.cell(key, "Převzal").isEmpty(); }));
        QCOMPARE(d.cell(key, QStringLiteral("Převzal")), admin);
        QVERIFY2(d.ui()->DBEdtCallPrevzal->text().startsWith(admin + QStringLiteral(" (")),
                 qPrintable(d.ui()->DBEdtCallPrevzal->text()));
        QVERIFY(!d.ui()->DBEdtCallCasPrevzeti->text().isEmpty());
        // Its sound and its flashing end here as on every workstation the refresh reaches.
        QVERIFY(!console.alarm().AlarmActive());
        QVERIFY(!console.player().MediaPlayer()->isPlaying());
        QVERIFY(d.f.boxes.isEmpty());
        d.f.screenshot(QStringLiteral("calls-taken"));
        d.f.logOut();
    }

    // A second operator is asked before taking over a call the first one holds at another
    // workstation, with the first one named; "Ne" writes nothing, "Ano" records the take-over.
    void takingOverAsksFirst()
    {
        Desk d;
        QVERIFY(d.start());
        QVERIFY(d.f.addUser("novak", "Jan", "Novák", "heslo123", 0x18000000));
        const qint64 key = d.call();
        QVERIFY(key > 0);
        d.ui()->BtnTakeCall->click();
        // He has it at another workstation: logging out here does not release it.
        d.f.dm().ExecuteSql(
            QStringLiteral("UPDATE Volani SET PrevzatoZ = 'PC2' WHERE IdVolani = ?"), {key});
        d.f.logOut();
        QVERIFY(d.f.logIn(QStringLiteral("novak"), QStringLiteral("heslo123")));
        QVERIFY(d.page().MoveToCall(key));
        d.f.boxes.clear();
        d.f.answers = {QMessageBox::No};
        d.ui()->BtnTakeCall->click();
        QCOMPARE(d.f.boxes.size(), 1);
        QVERIFY2(d.f.lastBoxText().startsWith(QStringLiteral("Volání už převzal: Administrator")) &&
                     d.f.lastBoxText().contains(QStringLiteral("Masarykova 5")),
                 qPrintable(d.f.lastBoxText()));
        QCOMPARE(d.trail(key).size(), 1);
        d.f.answers = {QMessageBox::Yes};
        d.ui()->BtnTakeCall->click();
        QCOMPARE(d.trail(key), (QStringList{QStringLiteral("taken|Administrator|"),
                                            QStringLiteral("taken over|novak|")}));
        QVERIFY(d.f.pumpUntil([&] { return d.cell(key, "Převzal") == QLatin1String("novak"); }));
        d.f.logOut();
    }

    // The whole rescue: the technician chosen from the lift's client gets an SMS with the
    // lift's address through the GSM line, a wrong entry is refused in the dialog, each step is
    // one row at the time stated, the end of the alarm resolves the call and the detail shows
    // the time line with the minutes between the steps.
    void rescueStepsAreRecordedAndShown()
    {
        Desk d;
        QVERIFY(d.start());
        const qint64 key = d.call();
        QVERIFY(key > 0);
        const double received = d.f.dayNumberNow();
        d.f.advance(40);
        d.ui()->BtnTakeCall->click();

        d.f.advance(4 * 60);
        const double dispatched = d.f.dayNumberNow();
        d.step(d.ui()->BtnTechnician, [&](TFrmCallStep& dialog) {
            Ui::TFrmCallStep* ui = dialog.ui();
            QVERIFY(ui->ChBTechnicianSms->isEnabled());
            // Without a name the dialog says so and stays open.
            QTest::mouseClick(ui->BtnStepOk, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            QCOMPARE(d.f.lastBoxText(), QStringLiteral("Jméno technika musí být vyplněno."));
            QCOMPARE(ui->CmBTechnician->count(), 1);
            ui->CmBTechnician->setCurrentIndex(0);
            emit ui->CmBTechnician->activated(0);
            QCOMPARE(ui->EdtTechnicianPhone->text(), ClientPhone);
            ui->ChBTechnicianSms->setChecked(true);
            pressOk(dialog);
        });
        QVERIFY(d.f.pumpUntil(
            [&] { return !d.modem.sentSms().isEmpty() && d.f.modemLine(GsmPort).queueIdle(); }));
        const GsmModemSimulator::SentSms sms = d.modem.sentSms().last();
        QCOMPARE(sms.number, ClientPhone);
        QCOMPARE(sms.text, QStringLiteral("Tisnove volani %1, Masarykova 5, Brno, klient Vytahy "
                                          "Brno s.r.o.")
                               .arg(DayNumber::formatDateTime(received)));

        d.f.advance(19 * 60);
        const double freed = d.f.dayNumberNow();
        d.step(d.ui()->BtnPassengersFreed, pressOk);
        d.f.advance(60);
        d.step(d.ui()->BtnAlarmEnd, pressOk);
        QVERIFY(d.f.boxes.size() == 1); // only the refused empty name

        QCOMPARE(d.trail(key), (QStringList{QStringLiteral("taken|Administrator|"),
                                            QStringLiteral("technician dispatched|Administrator|") +
                                                Client + QStringLiteral(", ") + ClientPhone,
                                            QStringLiteral("passengers freed|Administrator|"),
                                            QStringLiteral("alarm ended|Administrator|")}));
        const QList<CallActions::Entry> rows =
            CallActions::ForRecord(d.f.dm(), QStringLiteral("Volani"), key);
        QCOMPARE(DayNumber::formatDateTime(rows.at(1).stepTime),
                 DayNumber::formatDateTime(dispatched));
        QCOMPARE(DayNumber::formatDateTime(rows.at(2).stepTime), DayNumber::formatDateTime(freed));
        QVERIFY(
            !d.f.scalar(QStringLiteral("SELECT CasVyrizeni FROM Volani WHERE IdVolani = ?"), {key})
                 .isNull());

        QVERIFY(d.f.pumpUntil([&] { return !d.page().calls().isOpenCall(d.page().currentRow()); }));
        QVERIFY(d.page().MoveToCall(key));
        QStringList timeline;
        for (int i = 0; i < d.ui()->LiBCallTimeline->count(); ++i)
            timeline << d.ui()->LiBCallTimeline->item(i)->text();
        QCOMPARE(timeline.size(), 5);
        QVERIFY2(timeline.at(0).contains(QStringLiteral("Přijato")), qPrintable(timeline.at(0)));
        QVERIFY2(timeline.at(1).endsWith(QStringLiteral("+40 s")), qPrintable(timeline.at(1)));
        QVERIFY2(timeline.at(2).endsWith(QStringLiteral("+4 min")), qPrintable(timeline.at(2)));
        QVERIFY2(timeline.at(3).endsWith(QStringLiteral("+19 min")), qPrintable(timeline.at(3)));
        QVERIFY2(timeline.at(4).contains(QStringLiteral("Konec alarmu")) &&
                     timeline.at(4).endsWith(QStringLiteral("+1 min")),
                 qPrintable(timeline.at(4)));
        d.f.screenshot(QStringLiteral("call-timeline"));
        d.f.logOut();
    }

    // While the technician's dialog is open for one call, another lift calls and its row is
    // selected: "OK" records the step for the call chosen, and the SMS names that call.
    void technicianSmsNamesTheCallChosen()
    {
        Desk d;
        QVERIFY(d.start());
        const qint64 chosen = d.call();
        QVERIFY(chosen > 0);
        const double received = d.f.dayNumberNow();
        d.f.advance(60);
        qint64 arrived = 0;
        qint64 selectedMeanwhile = 0;
        d.step(d.ui()->BtnTechnician, [&](TFrmCallStep& dialog) {
            arrived = d.call(OtherPhone, OtherSerial);
            selectedMeanwhile = d.page().currentKey();
            Ui::TFrmCallStep* ui = dialog.ui();
            ui->CmBTechnician->setCurrentIndex(0);
            emit ui->CmBTechnician->activated(0);
            ui->ChBTechnicianSms->setChecked(true);
            pressOk(dialog);
        });
        QVERIFY(arrived > 0);
        QCOMPARE(selectedMeanwhile, arrived);
        QCOMPARE(d.trail(chosen),
                 QStringList{QStringLiteral("technician dispatched|Administrator|") + Client +
                             QStringLiteral(", ") + ClientPhone});
        QCOMPARE(d.trail(arrived), QStringList());
        QVERIFY(d.f.pumpUntil(
            [&] { return !d.modem.sentSms().isEmpty() && d.f.modemLine(GsmPort).queueIdle(); }));
        QCOMPARE(d.modem.sentSms().size(), 1);
        QCOMPARE(d.modem.sentSms().last().number, ClientPhone);
        QCOMPARE(d.modem.sentSms().last().text,
                 QStringLiteral("Tisnove volani %1, Masarykova 5, Brno, klient Vytahy Brno s.r.o.")
                     .arg(DayNumber::formatDateTime(received)));
        d.f.logOut();
    }

    // The end of the alarm resolves a call once: the resolution time a report counts stays,
    // whether the end is recorded a second time or the call was resolved while the dialog was
    // open.
    void alarmEndKeepsTheResolutionTime_data()
    {
        QTest::addColumn<bool>("resolvedMeanwhile");
        QTest::newRow("recorded twice") << false;
        QTest::newRow("resolved while the dialog is open") << true;
    }
    void alarmEndKeepsTheResolutionTime()
    {
        QFETCH(bool, resolvedMeanwhile);
        Desk d;
        QVERIFY(d.start());
        const qint64 key = d.call();
        QVERIFY(key > 0);
        const auto resolution = [&] {
            return d.f
                .scalar(QStringLiteral("SELECT CasVyrizeni FROM Volani WHERE IdVolani = ?"), {key})
                .toDouble();
        };
        d.f.advance(120);
        double resolved = 0;
        if (!resolvedMeanwhile) {
            d.step(d.ui()->BtnAlarmEnd, pressOk);
            resolved = resolution();
            QVERIFY(resolved > 0);
            QVERIFY(
                d.f.pumpUntil([&] { return !d.page().calls().isOpenCall(d.page().currentRow()); }));
        }
        d.f.advance(600);
        d.f.boxes.clear();
        ModalAnswer modal("TFrmCallStep", [&](QWidget* dialog) {
            if (resolvedMeanwhile) {
                d.f.advance(60);
                d.page().calls().CloseCallOfKey(key); // "Vyřízeno" on another workstation
                resolved = resolution();
            }
            pressOk(*static_cast<TFrmCallStep*>(dialog));
        });
        d.ui()->BtnAlarmEnd->click();
        QVERIFY(resolved > 0);
        QCOMPARE(resolution(), resolved);
        QCOMPARE(d.trail(key).count(QStringLiteral("alarm ended|Administrator|")),
                 resolvedMeanwhile ? 0 : 1);
        // Refused where it happened: before the dialog, or by the database after it.
        QCOMPARE(d.f.boxes.size(), resolvedMeanwhile ? 1 : 0);
        d.f.logOut();
    }

    // A step the database refuses writes nothing, and the window says so.
    void refusedStepSaysSo()
    {
        Desk d;
        QVERIFY(d.start());
        const qint64 key = d.call();
        QVERIFY(key > 0);
        d.f.dm().ExecuteSql(QStringLiteral("CREATE TRIGGER RefuseStep BEFORE INSERT ON "
                                           "CallActions BEGIN SELECT RAISE(ABORT, 'odmítnuto "
                                           "databází'); END"));
        d.f.boxes.clear();
        d.step(d.ui()->BtnAlarmEnd, pressOk);
        QCOMPARE(d.f.boxes.size(), 1);
        QCOMPARE(d.f.boxes.first().icon, QMessageBox::Critical);
        QVERIFY2(d.f.lastBoxText().startsWith(QStringLiteral("Krok nebyl zapsán: ")) &&
                     d.f.lastBoxText().contains(QStringLiteral("odmítnuto databází")),
                 qPrintable(d.f.lastBoxText()));
        QVERIFY(d.trail(key).isEmpty());
        QVERIFY(
            d.f.scalar(QStringLiteral("SELECT CasVyrizeni FROM Volani WHERE IdVolani = ?"), {key})
                .isNull());
        d.f.logOut();
    }
};

QTEST_MAIN(TestRescueSteps)
#include "tst_rescuesteps.moc"
