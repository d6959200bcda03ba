// The calls page's actions without a window: the call is chosen, a new call arrives and the list
// refreshes onto it (as while a question or a dialog is open), then the action acts on the call
// chosen, and every text it builds names that call.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"

#include "CallBack.h"
#include "CallList.h"
#include "CallPageActions.h"
#include "Clock.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace AlarmRows;
using CallActions::Action;
using Chosen = CallPageActions::Chosen;

namespace {

// The receiving lines as the page meets them: what was queued for which board.
class RecordingTarget : public CallBackTarget
{
public:
    bool QueueCallBack(const QString& deviceName, const QList<CallBackCommand>& commands) override
    {
        device = deviceName;
        queued = commands;
        return true;
    }
    QString device;
    QList<CallBackCommand> queued;
};

// What the operator confirms after the new call arrived; returns the text it built, if any.
using Act = std::function<QString(CallPageActions&, const Chosen&)>;

} // namespace

Q_DECLARE_METATYPE(Act)

class TestCallPageActions : public QObject
{
    Q_OBJECT

    QDateTime now{QDate(2026, 12, 12), QTime(10, 15, 30)};

    struct Desk
    {
        DispatcherFixture fixture;
        CallList calls{fixture.dm()};
        CallPageActions actions{calls};
        int line = 0;
        qint64 chosenCall = 0;
        qint64 newCall = 0;
        double received = 0;

        Desk()
        {
            LiftGlobal::LocalComputerName = QStringLiteral("PC1");
            LiftGlobal::CurrentUserId =
                fixture.scalar(QStringLiteral("SELECT Min(IdUser) FROM Users")).toInt();
            line = addLine(fixture, "PC1", "");
            received = DayNumber::now();
            chosenCall =
                addCall(fixture, line,
                        addLiftWithClient(fixture, "123456789", "Brno", "Firma a.s."), received);
            fixture.dm().AQbeCallWithDet->setStatement(CallList::selectStatement());
        }

        // The operator selects the call and presses the button; a new call from another lift
        // arrives and the list refreshes onto it before he confirms.
        Chosen chooseThenNewCallArrives()
        {
            if (!fixture.dm().AQbeCallWithDet->open())
                return {};
            actions.select(calls.locate(chosenCall));
            const Chosen chosen = actions.choose();
            newCall = addCall(fixture, line,
                              addLiftWithClient(fixture, "987654321", "Olomouc", "Jiná s.r.o."),
                              received + 30 / 86400.0);
            actions.select(calls.Reload(actions.selectedRow()));
            actions.select(calls.locate(newCall));
            return chosen;
        }

        QStringList trail(qint64 key)
        {
            QStringList rows;
            for (const CallActions::Entry& entry :
                 CallActions::ForRecord(fixture.dm(), QStringLiteral("Volani"), key))
                rows << entry.action;
            return rows;
        }
        QVariant volani(const char* column, qint64 key)
        {
            return fixture.scalar(QStringLiteral("SELECT %1 FROM Volani WHERE IdVolani = ?")
                                      .arg(QLatin1String(column)),
                                  {key});
        }
    };

private slots:
    void initTestCase()
    {
        Clock::setSource([this] { return now; });
    }
    void cleanupTestCase()
    {
        Clock::resetSource();
        LiftGlobal::CurrentUserId = -1;
    }

    void actsOnTheCallChosen_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("take") << Act([](CallPageActions& actions, const Chosen& call) {
            QSignalSpy taken(&actions, &CallPageActions::callTaken);
            actions.Take(call, actions.PrepareTake(call));
            return taken.size() == 1 ? QString::number(taken.first().first().toLongLong())
                                     : QStringLiteral("no signal");
        }) << QStringLiteral("taken")
                              << QStringLiteral("key");
        QTest::newRow("technician") << Act([](CallPageActions& actions, const Chosen& call) {
            if (!actions.PrepareStep(call, Action::TechnicianDispatched).refusal.isEmpty())
                return QStringLiteral("refused");
            actions.RecordStep(call, Action::TechnicianDispatched, DayNumber::now(),
                               QStringLiteral("Jan Dvořák"), QStringLiteral("603111222"));
            return CallPageActions::TechnicianSmsText(call);
        }) << QStringLiteral("technician dispatched")
                                    << QStringLiteral("Tísňové volání %1, Výtahová 5, Brno, "
                                                      "klient Firma a.s.");
        QTest::newRow("end of alarm") << Act([](CallPageActions& actions, const Chosen& call) {
            if (!actions.PrepareStep(call, Action::AlarmEnded).refusal.isEmpty())
                return QStringLiteral("refused");
            actions.RecordStep(call, Action::AlarmEnded, DayNumber::now());
            return QString();
        }) << QStringLiteral("alarm ended")
                                      << QString();
        QTest::newRow("resolve") << Act([](CallPageActions& actions, const Chosen& call) {
            actions.Resolve(call);
            return CallPageActions::ResolveQuestion(call);
        }) << QStringLiteral("resolved")
                                 << QStringLiteral("Opravdu je volání vyřízeno?\n\n%1, Výtahová "
                                                   "5, Brno, linka Halvox FT123");
        QTest::newRow("call back") << Act([](CallPageActions& actions, const Chosen& call) {
            RecordingTarget target;
            QString number;
            if (CallPageActions::DialBack(call, &target, &number) !=
                CallPageActions::CallBackResult::Dialling)
                return QStringLiteral("refused");
            actions.DialBackStarted(call);
            return target.device + u' ' + number + u' ' + target.queued.value(2).Command;
        }) << QStringLiteral("call-back started")
                                   << QStringLiteral("FT123 123456789 ATDE123456789");
    }
    void actsOnTheCallChosen()
    {
        QFETCH(Act, act);
        QFETCH(QString, action);
        QFETCH(QString, text);
        Desk d;
        const Chosen chosen = d.chooseThenNewCallArrives();
        QVERIFY(chosen.valid());
        // Meanwhile the list shows the new call where the chosen one was, and selects it.
        QCOMPARE(d.calls.key(0), d.newCall);
        QCOMPARE(d.actions.selectedKey(), d.newCall);

        const QString built = act(d.actions, chosen);
        QCOMPARE(d.trail(d.chosenCall), QStringList{action});
        QCOMPARE(d.trail(d.newCall), QStringList());
        if (text == QLatin1String("key"))
            QCOMPARE(built, QString::number(d.chosenCall));
        else if (text.contains(QLatin1String("%1")))
            QCOMPARE(built, text.arg(DayNumber::formatDateTime(d.received)));
        else
            QCOMPARE(built, text);
        QVERIFY(d.volani("CasVyrizeni", d.newCall).isNull());
        QVERIFY(d.volani("IdUserPrevzal", d.newCall).isNull());
    }

    // The note typed on the chosen call is written to it, whatever arrives meanwhile.
    void noteStaysOnTheCallChosen()
    {
        Desk d;
        QVERIFY(d.fixture.dm().AQbeCallWithDet->open());
        d.actions.select(d.calls.locate(d.chosenCall));
        QVERIFY(d.actions.BeginNote());
        d.calls.setNoteText(QStringLiteral("Technik na cestě"));
        d.chooseThenNewCallArrives();
        d.calls.Post();
        QCOMPARE(d.volani("Poznamka", d.chosenCall).toString(), QStringLiteral("Technik na cestě"));
        QVERIFY(d.volani("Poznamka", d.newCall).isNull());
    }

    // A call resolved before the end of its alarm is recorded keeps its resolution time: the
    // end is refused before the dialog, and by the database when the call was resolved since.
    void alarmEndOfAResolvedCallIsRefused()
    {
        Desk d;
        const Chosen chosen = d.chooseThenNewCallArrives();
        d.actions.Resolve(chosen);
        const double resolved = d.volani("CasVyrizeni", d.chosenCall).toDouble();
        now = now.addSecs(300);
        const QString refusal = d.actions.PrepareStep(chosen, Action::AlarmEnded).refusal;
        QVERIFY2(refusal.startsWith(QStringLiteral("Volání je už vyřízeno.")), qPrintable(refusal));
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, d.actions.RecordStep(chosen, Action::AlarmEnded, DayNumber::now()));
        QCOMPARE(d.volani("CasVyrizeni", d.chosenCall).toDouble(), resolved);
        QCOMPARE(d.trail(d.chosenCall), QStringList{QStringLiteral("resolved")});
        // Other steps may still be recorded on a resolved call.
        QVERIFY(d.actions.PrepareStep(chosen, Action::PassengersFreed).refusal.isEmpty());
    }
};

QTEST_MAIN(TestCallPageActions)
#include "tst_callpageactions.moc"
