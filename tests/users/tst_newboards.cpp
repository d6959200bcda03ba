#include "fixture_users.h"

#include "BoardSimulator.h"
#include "LiftGlobal.h"
#include "LockScreen.h"
#include "ReceivingLines.h"
#include "TFrmMain.h"
#include "TFrmModem.h"
#include "TModemInfo.h"
#include "TModems.h"
#include "UserRights.h"
#include "ui_LockScreen.h"
#include "ui_TFrmModem.h"

#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace {
const QString admin = QStringLiteral("Administrator");
const QString initialPassword = QStringLiteral("movexa1");
const QString BoardA = BoardSimulator::boardSerial(1);
const QString BoardB = BoardSimulator::boardSerial(2);

// Answers every line dialog that comes up: the boards in toSave get a name and the emergency
// type and are saved, the others are cancelled. Notes each board offered and who was logged in.
class DialogWatcher : public QObject
{
public:
    struct Offer
    {
        QString serial;
        qint32 userLevel;
    };

    explicit DialogWatcher(QStringList toSave) : toSave_(std::move(toSave))
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &DialogWatcher::answer);
        timer_.start();
    }

    QList<Offer> offers;
    // Runs once while the next dialog is up, before it is answered (what happens meanwhile).
    std::function<void()> whileShown;
    QStringList serials() const
    {
        QStringList shown;
        for (const Offer& offer : offers)
            shown << offer.serial;
        return shown;
    }

private:
    void answer()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<TFrmModem*>(window);
            if (!dialog || !dialog->isVisible())
                continue;
            Ui::TFrmModem* ui = dialog->ui();
            const QString serial = ui->EdtDeviceName->text();
            offers.append({serial, LiftGlobal::CurrentUserLevel});
            if (whileShown)
                std::exchange(whileShown, {})();
            if (!dialog->isVisible())
                continue;
            if (!toSave_.contains(serial)) {
                ui->BtnCancel->click();
                continue;
            }
            ui->EdtModemName->setText(QStringLiteral("Ústředna ") + serial);
            ui->CmBTypeCall->setCurrentIndex(0);
            emit ui->CmBTypeCall->activated(0);
            ui->BtnSave->click();
        }
    }

    QStringList toSave_;
    QTimer timer_;
};

TModemInfo* lineOf(UsersFixture& fixture, const QString& serial)
{
    return fixture.window().receivingLines().lines().FindLineByDevice(serial);
}

bool hasRow(UsersFixture& fixture, const QString& serial)
{
    TModemInfo* line = lineOf(fixture, serial);
    return line && line->IdModem > 0;
}

int rowsOf(UsersFixture& fixture, const QString& serial)
{
    return fixture
        .scalar(QStringLiteral("SELECT count(*) FROM Modemy WHERE DeviceName = ?"), {serial})
        .toInt();
}

// An event line or box about a line without a name: "modem" and the state text with nothing
// between.
bool nameless(const QString& text)
{
    return text.contains(QLatin1String("modem  "));
}

} // namespace

class TestNewBoards : public QObject
{
    Q_OBJECT

private slots:
    void boardsAtFirstStartAreOfferedInTurnAfterLogIn()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Recursive call")));
        UsersFixture fixture;
        QVERIFY(fixture.boards().addBoard(BoardA));
        QVERIFY(fixture.boards().addBoard(BoardB));
        DialogWatcher dialogs({BoardA});
        QVERIFY(fixture.startWindow());
        TFrmMain& window = fixture.window();
        Ui::LockScreen* box = window.lockScreen().ui();

        // Nobody is logged in: both boards wait, and the lock screen says so.
        QVERIFY(
            fixture.pumpUntil([&] { return lineOf(fixture, BoardA) && lineOf(fixture, BoardB); }));
        QVERIFY(fixture.locked());
        QCOMPARE(dialogs.serials(), QStringList());
        QVERIFY(box->PnlBoardsWaiting->isVisibleTo(&window.lockScreen()));
        QVERIFY(box->PnlBoardsWaiting->text().contains(BoardA));
        QVERIFY(box->PnlBoardsWaiting->text().contains(BoardB));
        // What is typed reaches the log-in box.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClicks(QApplication::focusWidget(), admin);
        QCOMPARE(box->EdtLoginName->text(), admin);

        // The administrator gets one dialog after the other; the first is saved, the second
        // cancelled.
        QVERIFY(fixture.logIn(admin, initialPassword));
        QVERIFY(fixture.pumpUntil(
            [&] { return dialogs.offers.size() == 2 && hasRow(fixture, BoardA); }));
        QCOMPARE(dialogs.serials(), QStringList({BoardA, BoardB}));
        for (const DialogWatcher::Offer& offer : dialogs.offers)
            QCOMPARE(offer.userLevel, UserRights::Administrator);
        QVERIFY(!box->PnlBoardsWaiting->isVisibleTo(&window.lockScreen()));
        QCOMPARE(rowsOf(fixture, BoardA), 1);
        QCOMPARE(lineOf(fixture, BoardA)->ModemName, QStringLiteral("Ústředna ") + BoardA);
        QVERIFY(fixture.pumpUntil([&] { return lineOf(fixture, BoardA)->queueIdle(); }));

        // The cancelled board keeps a line without a row: never sent to, never reported.
        QCOMPARE(rowsOf(fixture, BoardB), 0);
        QVERIFY(!lineOf(fixture, BoardB)->Active);
        ReceivingLines& lines = window.receivingLines();
        for (int period = 0; period < 25; ++period) {
            fixture.advance(ReceivingLines::supervisionInterval);
            lines.QueryTick();
            lines.SupervisionTick();
            QCoreApplication::processEvents();
        }
        QVERIFY(fixture.boards().commandLog(BoardB).isEmpty());
        for (const QString& line : fixture.eventLines())
            QVERIFY2(!nameless(line), qPrintable(line));
        for (const UsersFixture::Box& shown : fixture.boxes)
            QVERIFY2(!nameless(shown.text), qPrintable(shown.text));
    }

    void operatorDoesNotGetTheLineDialog()
    {
        UsersFixture fixture;
        DialogWatcher dialogs({BoardA});
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        QVERIFY(fixture.addUser(QStringLiteral("olga"), QStringLiteral("Olga"),
                                QStringLiteral("Nová"), QStringLiteral("heslo-123"),
                                UserRights::Operator));
        fixture.logOut();
        QVERIFY(fixture.logIn(QStringLiteral("olga"), QStringLiteral("heslo-123")));

        // A board plugged in while the operator works: found, not offered to her.
        QVERIFY(fixture.boards().addBoard(BoardA));
        fixture.advance(3);
        const QString waits = GetMsg(1271) + BoardA;
        QVERIFY(fixture.pumpUntil([&] {
            return !dialogs.offers.isEmpty() || fixture.eventLines().filter(waits).size() == 1;
        }));
        QCOMPARE(dialogs.serials(), QStringList());
        QCOMPARE(rowsOf(fixture, BoardA), 0);

        // The next administrator gets it.
        fixture.logOut();
        QVERIFY(fixture.logIn(admin, initialPassword));
        QVERIFY(fixture.pumpUntil([&] { return hasRow(fixture, BoardA); }));
        QCOMPARE(dialogs.serials(), QStringList{BoardA});
        QCOMPARE(dialogs.offers.first().userLevel, UserRights::Administrator);
        QCOMPARE(rowsOf(fixture, BoardA), 1);
    }

    // The window locks (night mode) while the dialog is open: the dialog closes with it, and
    // the board waits for the next log-in.
    void lockClosesTheDialog()
    {
        UsersFixture fixture;
        DialogWatcher dialogs({BoardA});
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        dialogs.whileShown = [&] { fixture.window().BiBtnNightClick(); };
        QVERIFY(fixture.boards().addBoard(BoardA));
        fixture.advance(3);
        QVERIFY(fixture.pumpUntil([&] { return fixture.locked(); }));
        QCOMPARE(dialogs.serials(), QStringList{BoardA});
        QCOMPARE(rowsOf(fixture, BoardA), 0);
        QVERIFY(fixture.window().lockScreen().ui()->PnlBoardsWaiting->text().contains(BoardA));

        QVERIFY(fixture.logIn(admin, initialPassword));
        QVERIFY(fixture.pumpUntil([&] { return hasRow(fixture, BoardA); }));
        QCOMPARE(dialogs.serials(), QStringList({BoardA, BoardA}));
    }
};

QTEST_MAIN(TestNewBoards)
#include "tst_newboards.moc"
