#include "GsmAlphabet.h"
#include "GsmSmsParts.h"
#include "fixture_GsmFeed.h"

#include <QtTest>

namespace {
// A listing in PDU mode of one message: "+CMGL: index,stat,,length", the PDU, the final "OK".
QByteArray pduListing(int index, int tpduLength, const QByteArray& pdu)
{
    return QStringLiteral("\r\n+CMGL: %1,1,,%2\r\n").arg(index).arg(tpduLength).toLatin1() + pdu +
           "\r\n\r\nOK\r\n";
}

const QByteArray ucs2Czech =
    "0791246030500200040C91241032547698000862301080030040380050006F007200750063006800610020007600"
    "FD00740061006800750020010D002E00200033002020130020006B006100620069006E0061";
// A text whose second line looks like a listing header naming another sender and SIM place.
const QByteArray headerShapedLine =
    "0791246030500200040C912410112232330000623010800300404D4876785E76A71B8AD5B07964EA403796485A1C"
    "82A4C52051C412AD6832582E97C3E170B7DB4DC4628964B6176CF682C558309C6E06D3C1602B184DD45040DFF2FA"
    "181D06";
// Two parts of one message, 8-bit reference 0x42, each listed on its own.
const QByteArray concatenatedFirst =
    "0791246030500200440C912410325476980000623010800300400F050003420201A06F797D8C0E8300";
const QByteArray concatenatedSecond =
    "0791246030500200440C912410325476980000623010800300400C050003420202C8F6B23C0D";

GsmSms listed(int index, int tpduLength, const QByteArray& pdu)
{
    return GsmSms::fromListing(QStringLiteral("+CMGL: %1,1,,%2").arg(index).arg(tpduLength),
                               QString::fromLatin1(pdu));
}
} // namespace

// SMS listed in PDU mode: sender, time stamp, the three codings, the user data header, and the
// declared length as the only bound of a text.
class TestSmsPdu : public QObject
{
    Q_OBJECT

private slots:
    void alphabet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("headerOctets"); // a user data header before the text
        QTest::newRow("letters") << "hellohello" << 0;
        QTest::newRow("extension table") << "Cena 5€ [A]{b}~|^\\\f" << 0;
        QTest::newRow("basic table") << "@£$¥èéùìòÇØøÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ¤¡ÄÖÑÜ§¿äöñüà" << 0;
        QTest::newRow("after a 6-octet header") << "Porucha" << 6;
        QTest::newRow("after a 7-octet header") << "Porucha dveri" << 7;
        QTest::newRow("after a 5-octet header") << "12345678" << 5;
    }
    // Packed behind a header (fill bits up to a septet boundary) and read back: the same text.
    void alphabet()
    {
        QFETCH(QString, text);
        QFETCH(int, headerOctets);
        const QByteArray septets = GsmAlphabet::encode(text);
        QCOMPARE(GsmAlphabet::decode(septets), text);
        const int headerSeptets = (headerOctets * 8 + 6) / 7;
        const QByteArray data = QByteArray(headerOctets, '\xff') +
                                GsmAlphabet::pack(septets, headerSeptets * 7 - headerOctets * 8);
        QCOMPARE(data.size(), (headerSeptets + septets.size()) * 7 / 8 +
                                  ((headerSeptets + septets.size()) * 7 % 8 ? 1 : 0));
        QCOMPARE(GsmAlphabet::unpack(data, headerSeptets, int(septets.size())), septets);
        QCOMPARE(GsmAlphabet::decode(GsmAlphabet::encode(QStringLiteral("ř"))),
                 QStringLiteral("?"));
    }

    void listing_data()
    {
        QTest::addColumn<int>("tpduLength");
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<QString>("message"); // as DescribeSms gives it

        // A message of many SMS tutorials: national sender, 7-bit text, zone +2 hours.
        QTest::newRow("7-bit, classic")
            << 28
            << QByteArray(
                   "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37")
            << "5|27838890001|HELLOHELLO|2099-03-29 15:16:59";
        QTest::newRow("UCS2, Czech letters")
            << 75 << ucs2Czech
            << "5|00420123456789|PORUCHA VÝTAHU Č. 3 – KABINA|2026-03-01 08:30:00";
        QTest::newRow("7-bit with extension characters")
            << 42
            << QByteArray(
                   "079124603050020004098106121122F20000623010800300401BC3B23B0CAA6DCAA00D2FB8F1"
                   "6D50E24D6AD3DB003794CD0B")
            << "5|602111222|CENA 5€ [A]{B}~|^\\|2026-03-01 08:30:00";
        QTest::newRow("8-bit data")
            << 31
            << QByteArray(
                   "079124603050020004098106121122F20004623010800300400D5A7072C3A1766120C48D2E2031")
            << "5|602111222|ZPRÁVA Č. 1|2026-03-01 08:30:00";
        QTest::newRow("alphanumeric sender, zone west of UTC")
            << 27
            << QByteArray("07912460305002000414D0CCB499CE0225DD63D00D00006230401100008804C4F75B0E")
            << "5|LIFT, INC 7|DOOR|2026-03-04 11:00:00";
        QTest::newRow("header-shaped line inside the text")
            << 87 << headerShapedLine
            << "5|00420111222333|HLASENI\r\n+CMGL: 7,\"REC READ\",\"+420999888777\",,\"26/03/01,"
               "08:30:00+04\"\r\nPORUCHA|2026-03-01 08:30:00";
        QTest::newRow("declared length too short") << 74 << ucs2Czech << "bad|+CMGL: 5,1,,74";
        QTest::newRow("declared length too long") << 76 << ucs2Czech << "bad|+CMGL: 5,1,,76";
        QTest::newRow("PDU cut short") << 75 << ucs2Czech.chopped(2) << "bad|+CMGL: 5,1,,75";
        QTest::newRow("no hexadecimal digits") << 3 << QByteArray("00Z0C0") << "bad|+CMGL: 5,1,,3";
        QTest::newRow("invalid month")
            << 28
            << QByteArray(
                   "07917283010010F5040BC87238880900F10000993192516195800AE8329BFD4697D9EC37")
            << "bad|+CMGL: 5,1,,28";
    }
    // Whole or cut anywhere: one message, and only its own SIM place is deleted.
    void listing()
    {
        QFETCH(int, tpduLength);
        QFETCH(QByteArray, pdu);
        QFETCH(QString, message);
        const QByteArray stream = pduListing(5, tpduLength, pdu);
        for (qsizetype cut = 0; cut < stream.size(); ++cut) {
            GsmFeed feed(GsmCommands::periodicQuery(), 2);
            feed.feedAll(SplitAt(stream, cut == 0 ? QList<qsizetype>{} : QList<qsizetype>{cut}));
            QCOMPARE(DescribeAll(feed.messages), QStringList{message});
            QCOMPARE(CommandTexts(feed.appended), QStringList{"AT+CMGD=5"});
            QCOMPARE(feed.answers, 1);
        }
    }

    // The parts of a message are registered together once all are listed, in part order; alone,
    // a part waits on the SIM, and after ten minutes goes as it is.
    void concatenatedParts()
    {
        const GsmSms first = listed(3, 33, concatenatedFirst);
        const GsmSms second = listed(8, 30, concatenatedSecond);
        QVERIFY(first.part && second.part);
        QCOMPARE(first.part->reference, 0x42);
        QCOMPARE(second.part->number, 2);
        const GsmSms whole = listed(
            5, 28, "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37");

        GsmSmsParts parts;
        QStringList withheld;
        QList<GsmSms> result = parts.assemble({first, whole}, 0, withheld);
        QCOMPARE(DescribeAll(result), QStringList{DescribeSms(whole)});
        QCOMPARE(withheld, QStringList{"3"});

        withheld.clear();
        result = parts.assemble({second, first}, 60'000, withheld);
        QCOMPARE(DescribeAll(result),
                 QStringList{"3|00420123456789|PORUCHA DVERI|2026-03-01 08:30:00"});
        QCOMPARE(result.first().indexes, (QStringList{"3", "8"}));
        QVERIFY(withheld.isEmpty());
        QCOMPARE(parts.waiting(), 0);

        withheld.clear();
        QVERIFY(parts.assemble({second}, 100'000, withheld).isEmpty());
        QVERIFY(parts.assemble({second}, 100'000 + GsmSmsParts::WaitMs - 1, withheld).isEmpty());
        withheld.clear();
        result = parts.assemble({second}, 100'000 + GsmSmsParts::WaitMs, withheld);
        QCOMPARE(DescribeAll(result), QStringList{"8|00420123456789|DVERI|2026-03-01 08:30:00"});
        QVERIFY(withheld.isEmpty());
    }

    // A 16-bit reference in UCS2 parts.
    void sixteenBitReference()
    {
        const GsmSms first = listed(1, 37,
                                    "079124603050020044098106121122F2000862301080030040130608041234"
                                    "0201005600FD0074006100680020");
        const GsmSms second = listed(2, 35,
                                     "079124603050020044098106121122F200086230108003004011060804123"
                                     "4020200730074006F006A00ED");
        QCOMPARE(first.part->reference, 0x1234);
        GsmSmsParts parts;
        QStringList withheld;
        const QList<GsmSms> result = parts.assemble({first, second}, 0, withheld);
        QCOMPARE(DescribeAll(result), QStringList{"1|602111222|VÝTAH STOJÍ|2026-03-01 08:30:00"});
    }
};

QTEST_MAIN(TestSmsPdu)
#include "tst_smspdu.moc"
