// The simulated board's settings as the setup tool writes them: kept, refused, restored.

#include "BoardSimControl.h"
#include "FT232.h"
#include "fixture_simbus.h"

#include <QtTest>

namespace {

// boardSerial(1) is the serial of the first board; the control-channel test below names the same
// board by its literal serial HLV0001.
const QString Board = BoardSimulator::boardSerial(1);

// Sends one command ended by CR LF and returns the reply up to and including the first CR LF. A
// failed write returns the text "write failed", so the comparison with the expected reply fails at
// once instead of waiting on a board that never got the command.
QByteArray command(TFT232& device, const QByteArray& text)
{
    if (!writeBytes(device, text + "\r\n"))
        return "write failed";
    return readUntil(device, "\r\n");
}

} // namespace

class TestBoardSimParameters : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds the command sent, the reply expected, the setting it touches and the value
    // the board holds afterwards. For a refused command the kept value is the one a freshly added
    // board starts with, e.g. P01 stays 3 after AT@P010 is refused.
    void commands_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        QTest::newRow("P01 last item") << QByteArray("AT@P019") << QByteArray("OK\r\n") << "P01"
                                       << "9";
        QTest::newRow("P01 position 0") << QByteArray("AT@P010") << QByteArray("ERR\r\n") << "P01"
                                        << "3";
        QTest::newRow("P02 position 0") << QByteArray("AT@P020") << QByteArray("ERR\r\n") << "P02"
                                        << "4";
        QTest::newRow("P05 past its list")
            << QByteArray("AT@P057") << QByteArray("ERR\r\n") << "P05"
            << "1";
        // P06 takes a two-digit value but refuses one written with a leading zero, so AT@P0605
        // leaves the starting 5 in place.
        QTest::newRow("P06 two digits") << QByteArray("AT@P0610") << QByteArray("OK\r\n") << "P06"
                                        << "10";
        QTest::newRow("P06 leading zero")
            << QByteArray("AT@P0605") << QByteArray("ERR\r\n") << "P06"
            << "5";
        QTest::newRow("P09 off") << QByteArray("AT@P090") << QByteArray("OK\r\n") << "P09"
                                 << "0";
        // P12 needs exactly two digits: 59 is taken, while a single 5 is refused and 24 remains.
        QTest::newRow("P12 two digits") << QByteArray("AT@P1259") << QByteArray("OK\r\n") << "P12"
                                        << "59";
        QTest::newRow("P12 one digit") << QByteArray("AT@P125") << QByteArray("ERR\r\n") << "P12"
                                       << "24";
        QTest::newRow("P15 past its list")
            << QByteArray("AT@P1531") << QByteArray("ERR\r\n") << "P15"
            << "24";
        // P16 keeps text as sent, symbols included; an empty value and the seven-character value
        // below are both refused and leave 66.
        QTest::newRow("P16 text") << QByteArray("AT@P16*12#") << QByteArray("OK\r\n") << "P16"
                                  << "*12#";
        QTest::newRow("P16 empty") << QByteArray("AT@P16") << QByteArray("ERR\r\n") << "P16"
                                   << "66";
        QTest::newRow("P16 too long")
            << QByteArray("AT@P161234567") << QByteArray("ERR\r\n") << "P16"
            << "66";
        QTest::newRow("night") << QByteArray("AT@MOD0") << QByteArray("OK\r\n") << "MOD"
                               << "0";
        QTest::newRow("service calls") << QByteArray("AT@TYPE0") << QByteArray("OK\r\n") << "TYPE"
                                       << "0";
        // TYPG takes 0 but refuses 2, which leaves its starting 1.
        QTest::newRow("no acknowledgement")
            << QByteArray("AT@TYPG0") << QByteArray("OK\r\n") << "TYPG"
            << "0";
        QTest::newRow("TYPG 2") << QByteArray("AT@TYPG2") << QByteArray("ERR\r\n") << "TYPG"
                                << "1";
    }
    void commands()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, name);
        QFETCH(QString, kept);
        // Every row builds its own bus and board, so a refused command is checked against the
        // starting values and never against an earlier row's change.
        SimBus bus;
        QVERIFY(bus.simulator().addBoard(Board));
        TFT232 device(Board);
        QCOMPARE(::command(device, command), reply);
        // parameters reads the settings straight from the simulator, so the check does not depend
        // on any query command of the board.
        QCOMPARE(bus.simulator().parameters(Board).value(name), kept);
    }

    void defaultRestoresTheFactoryValues()
    {
        SimBus bus;
        QVERIFY(bus.simulator().addBoard(Board));
        TFT232 device(Board);
        // Snapshot of the 19 starting settings, taken before any command changes them.
        const QMap<QString, QString> factory = bus.simulator().parameters(Board);
        QCOMPARE(factory.size(), 19);
        QCOMPARE(command(device, "AT@P1301"), QByteArray("OK\r\n"));
        QCOMPARE(command(device, "AT@MOD0"), QByteArray("OK\r\n"));
        // The mode query answers the value immediately followed by OK, here 0OK after AT@MOD0.
        QCOMPARE(command(device, "AT@MOD?"), QByteArray("0OK\r\n"));
        // P13 and MOD were just changed, so the map must now differ and the restore below has
        // something to undo.
        QVERIFY(bus.simulator().parameters(Board) != factory);
        QCOMPARE(command(device, "AT@DEFAULT"), QByteArray("OK\r\n"));
        QCOMPARE(bus.simulator().parameters(Board), factory);
    }

    void controlChannelShowsTheSettings()
    {
        SimBus bus;
        // The control channel runs text commands against the same simulator object; "board" adds a
        // board with the given serial and answers OK.
        BoardSimControl control(bus.simulator());
        QCOMPARE(control.execute(QStringLiteral("board HLV0001")), QStringList{"OK"});
        const QStringList lines = control.execute(QStringLiteral("params HLV0001"));
        // 20 lines are the 19 settings of a fresh board, one per line as name=value, followed by
        // the closing OK; MOD comes first.
        QCOMPARE(lines.size(), 20);
        QCOMPARE(lines.first(), QStringLiteral("MOD=1"));
        QVERIFY(lines.contains(QStringLiteral("P12=24")));
        QCOMPARE(lines.last(), QStringLiteral("OK"));
        // An unknown serial answers with an ERR line that names it.
        QCOMPARE(control.execute(QStringLiteral("params NOPE")).value(0),
                 QStringLiteral("ERR no device NOPE"));
    }
};

QTEST_MAIN(TestBoardSimParameters)
#include "tst_boardsimparameters.moc"
