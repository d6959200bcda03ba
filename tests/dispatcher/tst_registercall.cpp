/*
 * Checks CallRegistration::RegisterCall against a fresh DispatcherFixture database. Each data row
 * seeds lifts in Mobily and registers one call for each of call types 0 to 2. Each pass then
 * checks the single row written to that type's table, the lift chosen by caller number and serial,
 * the text column, any change to the first lift's stored number, the refresh notice from TDmMain
 * and a conflict event sent as a string packet. The clock is fixed through Clock::setSource so the
 * received time can be compared exactly. Separate tests cover an error with no SMS time, an
 * unknown call type and, on SQLite only, the index used to look up a number by its tail.
 */
#include "fixture_dispatcher.h"

#include "CallRegistration.h"
#include "Clock.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "StringPacket.h"
#include "TDmMain.h"

#include <QSqlQuery>
#include <QtTest>

// One lift inserted before the call; registersOneRecord turns endsInDays into a day number
// relative to the fixed now.
struct LiftRow
{
    QString telefon; // null: no number stored
    QString serial;
    int endsInDays = 0; // 0: not ended; negative: ended in the past; positive: ends later
};
// Needed so QList<LiftRow> can be a QTest data column.
Q_DECLARE_METATYPE(QList<LiftRow>)

class TestRegisterCall : public QObject
{
    Q_OBJECT

    const QDateTime now{QDate(2026, 12, 12), QTime(10, 15, 30)};

private slots:
    // The received time is compared with now to the second, so the source stays fixed for the
    // whole run and is reset after it.
    void initTestCase() { Clock::setSource([this] { return now; }); }
    void cleanupTestCase() { Clock::resetSource(); }

    void registersOneRecord_data()
    {
        QTest::addColumn<QList<LiftRow>>("lifts");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("expectedLift"); // index into lifts, -1 none
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<bool>("conflictLogged");
        QTest::addColumn<QString>("phoneAfter"); // TelefonniCislo of lift 0 afterwards

        const QString none; // null: the text column stays null
        struct Case
        {
            const char* name;
            QList<LiftRow> lifts;
            QString caller, serial;
            int lift;
            QString text;
            bool conflict;
            QString phoneAfter;
        };
        // Worked cases: "found by caller only" matches no lift by serial 9999 and takes lift 0 by
        // its number, so the text is "SNo: 9999". "short caller matches suffix" finds stored
        // 0012345 from caller 12345. "shorter stored number" does not find stored 23456789 from
        // +420123456789. "wildcards are data" shows that a caller of "%" matches nothing.
        const QList<Case> cases = {
            {"clip and serial agree", {{"123456789", "4711"}}, "+420123456789", "4711", 0,
             "CLIP: 123456789, SNo: 4711", false, "123456789"},
            {"found by serial, empty number filled", {{QString(), "4711"}}, "+420123456789", "4711",
             0, "CLIP: 123456789", false, "123456789"},
            {"found by serial, number kept", {{"111111111", "4711"}}, "+420123456789", " 4711 ", 0,
             "CLIP: 123456789", false, "111111111"},
            {"found by caller only", {{"123456789", "1"}}, "00420123456789", "9999", 0,
             "SNo: 9999", false, "123456789"},
            {"different lifts", {{"123456789", "1"}, {"987654321", "4711"}}, "+420123456789",
             "4711", 0, "CLIP: 123456789", true, "123456789"},
            {"serial =NA", {{"987654321", "1"}}, "+420123456789", "=NA", -1, "CLIP: 123456789",
             false, "987654321"},
            {"serial =na only", {{"987654321", "1"}}, "", "=na", -1, none, false, "987654321"},
            {"neither given", {{"123456789", "4711"}}, "", "  ", -1, none, false, "123456789"},
            {"shorter stored number", {{"23456789", "1"}}, "+420123456789", "", -1,
             "CLIP: 123456789", false, "23456789"},
            {"short caller matches suffix", {{"0012345", "1"}}, "12345", "", 0, none, false,
             "0012345"},
            {"ended lift ignored", {{"123456789", "4711", -1}}, "+420123456789", "4711", -1,
             "CLIP: 123456789, SNo: 4711", false, "123456789"},
            {"lift ending later counts", {{"123456789", "4711", 3}}, "+420123456789", "4711", 0,
             "CLIP: 123456789, SNo: 4711", false, "123456789"},
            {"wildcards are data", {{"123456789", "1"}}, "%", "", -1, "CLIP: %", false,
             "123456789"},
        };
        // Found by the caller alone, the text keeps only the serial part (here: none).
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.lifts << c.caller << c.serial << c.lift << c.text
                                  << c.conflict << c.phoneAfter;
    }

    void registersOneRecord()
    {
        QFETCH(QList<LiftRow>, lifts);
        QFETCH(QString, caller);
        QFETCH(QString, serial);
        QFETCH(int, expectedLift);
        QFETCH(QString, expectedText);
        QFETCH(bool, conflictLogged);
        QFETCH(QString, phoneAfter);

        // Each call type gets a new fixture, so its table starts empty and a count of 1 proves
        // that exactly one row was written.
        for (int callType = 0; callType <= 2; ++callType) {
            DispatcherFixture fixture;
            QList<int> ids;
            for (const LiftRow& lift : lifts) {
                // endsInDays 0 stores a null end. Otherwise the end is today's day number plus the
                // offset, so -1 means yesterday and 3 means three days ahead.
                const QVariant ends = lift.endsInDays == 0
                                          ? QVariant()
                                          : QVariant(DayNumber::now() + lift.endsInDays);
                ids << fixture.addLift(lift.telefon, lift.serial, ends);
            }
            QStringList events;
            QObject receiver;
            // The receiver lives only inside this pass. It is unset again after the call so later
            // packets do not write into a destroyed events list.
            SetStringPacketReceiver(&receiver, [&events](std::unique_ptr<TStringPacket> packet) {
                events << packet->text;
            });
            QList<QVariant> announced;
            // Each refreshRequested notice is flattened into table, isNew and key; exactly one
            // notice is expected.
            connect(&fixture.dm(), &TDmMain::refreshRequested, &receiver,
                    [&announced](const QString&, const QString& table, bool isNew,
                                 const QVariant& key) { announced << table << isNew << key; });

            CallRegistration registration(fixture.dm());
            // Only call type 2 passes the SMS text "PORUCHA" and an SMS time half a day before
            // now; the other types pass an empty text and 0.
            const double smsTime = callType == 2 ? DayNumber::now() - 0.5 : 0;
            const RegisteredRecord record = registration.RegisterCall(
                caller, serial, 7, callType, callType == 2 ? "PORUCHA" : "", smsTime);
            // Delivers events posted during registration, so packets and notices that travel
            // through the event loop are collected before the checks run.
            QCoreApplication::sendPostedEvents();
            SetStringPacketReceiver(nullptr, {});

            const QString table = CallRegistration::tableOfCallType(callType);
            // Type 0 keeps its key in IdVolani and its text in PrijatyKod; the other types use Id
            // and Poznamka.
            const QString keyColumn = callType == 0 ? "IdVolani" : "Id";
            const QString textColumn = callType == 0 ? "PrijatyKod" : "Poznamka";
            QCOMPARE(record.table, table);
            QCOMPARE(fixture.scalar("SELECT count(*) FROM " + table).toInt(), 1);
            QSqlQuery row(fixture.dm().ADOConnMain());
            QVERIFY(row.exec(QStringLiteral("SELECT %1, IdModem, IdMobil, CasPrijmu, %2 FROM %3")
                                 .arg(keyColumn, textColumn, table)));
            QVERIFY(row.next());
            QCOMPARE(row.value(0).toLongLong(), record.key);
            QCOMPARE(row.value(1).toInt(), 7);
            // -1 in IdMobil is what the row holds when no lift was chosen.
            QCOMPARE(row.value(2).toInt(), expectedLift < 0 ? -1 : ids[expectedLift]);
            QCOMPARE(DayNumber::toDateTime(row.value(3).toDouble()), now);
            // Checked apart from the text because a null value and an empty string both give ""
            // from toString; the data column uses a null QString to mean a NULL column.
            QCOMPARE(row.value(4).isNull(), expectedText.isNull());
            QCOMPARE(row.value(4).toString(), expectedText);
            if (callType == 2) {
                QCOMPARE(fixture.scalar("SELECT SmsText FROM Errors").toString(),
                         QStringLiteral("PORUCHA"));
                QCOMPARE(fixture.scalar("SELECT CasSMS FROM Errors").toDouble(), smsTime);
            }
            // Only the first lift's number is checked. The case "found by serial, empty number
            // filled" changes it from null to 123456789, while "number kept" leaves 111111111.
            QCOMPARE(fixture.scalar("SELECT TelefonniCislo FROM Mobily WHERE IdMobil = ?",
                                    {ids[0]})
                         .toString(),
                     phoneAfter);
            QCOMPARE(announced, QList<QVariant>({table, true, record.key}));
            // A conflict counts only when it is the first event; its whole text is then compared.
            const bool conflict =
                !events.isEmpty() && events.first().contains(QStringLiteral("má různá vyhodnocení"));
            QCOMPARE(conflict, conflictLogged);
            if (conflictLogged)
                QCOMPARE(events.first(), QStringLiteral("Volání CLIP / SNo. 123456789 / 4711 má "
                                                        "různá vyhodnocení. Zvoleno dle CLIPu."));
        }
    }

    // Call type 2 with an SMS time of 0 must leave CasSMS NULL, not store 0.
    void errorWithoutSmsTimeLeavesCasSmsNull()
    {
        DispatcherFixture fixture;
        CallRegistration registration(fixture.dm());
        registration.RegisterCall("", "", 3, 2, "TEXT", 0);
        QVERIFY(fixture.scalar("SELECT CasSMS FROM Errors").isNull());
    }

    void unknownCallTypeWritesNothing()
    {
        DispatcherFixture fixture;
        CallRegistration registration(fixture.dm());
        // Type 5 is outside 0 to 2: the returned table is empty and none of the three tables gains
        // a row.
        QVERIFY(registration.RegisterCall("123456789", "", 3, 5, "", 0).table.isEmpty());
        QCOMPARE(fixture.scalar("SELECT (SELECT count(*) FROM Volani) + (SELECT count(*) FROM "
                                "Services) + (SELECT count(*) FROM Errors)")
                     .toInt(),
                 0);
    }

    // Runs only on SQLite, where EXPLAIN QUERY PLAN exists; other dialects skip the test.
    void tailLookupUsesTheIndex()
    {
        DispatcherFixture fixture;
        if (DatabaseConnection::dialect(fixture.dm().ADOConnMain()) !=
            DatabaseConnection::Dialect::SQLite)
            QSKIP("SQLite's query plan");
        QSqlQuery plan(fixture.dm().ADOConnMain());
        // The query looks up the last nine characters with substr and also uses a LIKE with an
        // escape character; the plan must use the Mobily_TelefonniTail index.
        QVERIFY(plan.exec("EXPLAIN QUERY PLAN SELECT IdMobil FROM Mobily WHERE "
                          "substr(TelefonniCislo, -9) = '123456789' COLLATE NOCASE AND "
                          "TelefonniCislo LIKE '%123456789' ESCAPE '\\'"));
        QString detail;
        while (plan.next())
            detail += plan.value(3).toString();
        QVERIFY2(detail.contains("Mobily_TelefonniTail"), qPrintable(detail));
    }
};

QTEST_GUILESS_MAIN(TestRegisterCall)
#include "tst_registercall.moc"
