/*
 * Tests the datagram and request text formats without sockets. UdpDatagram::Build and Parse are
 * checked for the three-line CR LF layout, the size limit, sender name rules and the code page
 * 1250 fallback. UdpRequest is checked for building and validating REFRESH and AFTERSCROLL
 * requests and for looking up values by name. Each _data table feeds its check slot row by row.
 * fuzzRegressionCases runs every file of the fuzz regression folder through
 * CheckDatagramInvariants and Parse.
 */
#include "fixture_datagram_check.h"

#include "UdpDatagram.h"
#include "UdpRequest.h"

#include <QDir>
#include <QtTest>

namespace {

// Builds a datagram of exactly size bytes: the 17-byte header "singlecast\r\nPC2\r\n", a payload
// of 'x' characters and the closing CR LF, so size must be at least 19.
QByteArray datagramOfSize(qsizetype size)
{
    QByteArray data = "singlecast\r\nPC2\r\n";
    // For size 8192 the payload is 8192 − 17 − 2 = 8173 characters.
    data += QByteArray(size - data.size() - 2, 'x') + "\r\n";
    return data;
}

} // namespace

class TestUdpDatagram : public QObject
{
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("presence") << int(CastKind::Singlecast) << QStringLiteral("starting")
                                  << QByteArray("singlecast\r\nPC1\r\nstarting\r\n");
        QTest::newRow("broadcast") << int(CastKind::Broadcast) << QStringLiteral("runing")
                                   << QByteArray("broadcast\r\nPC1\r\nruning\r\n");
        QTest::newRow("request lines")
            << int(CastKind::Singlecast) << QStringLiteral("UDPREQUEST=REFRESH\r\nKEY=1")
            << QByteArray("singlecast\r\nPC1\r\nUDPREQUEST=REFRESH\r\n"
                          "KEY=1\r\n");
        // Non-ASCII payload text goes onto the wire as UTF-8.
        QTest::newRow("sent as UTF-8") << int(CastKind::Singlecast) << QStringLiteral("DVEŘE")
                                       << QByteArray("singlecast\r\nPC1\r\nDVE\xc5\x98"
                                                     "E\r\n");
        // A bare LF and a bare CR in the payload each become CR LF.
        QTest::newRow("bare line feeds")
            << int(CastKind::Singlecast) << QStringLiteral("A=1\nB=2\rC=3")
            << QByteArray("singlecast\r\nPC1\r\nA=1\r\nB=2\r\nC=3\r\n");
    }
    void build()
    {
        QFETCH(int, kind);
        QFETCH(QString, payload);
        QFETCH(QByteArray, expected);
        QCOMPARE(UdpDatagram::Build(CastKind(kind), QStringLiteral("PC1"), payload), expected);
    }

    void parseAccepts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QStringList>("payload");
        // Dashes and dots inside a sender name are accepted.
        QTest::newRow("presence") << QByteArray("broadcast\r\nPC-2.site\r\nruning\r\n")
                                  << "broadcast"
                                  << "PC-2.site" << QStringList{"runing"};
        QTest::newRow("request") << QByteArray(
                                        "singlecast\r\nPC2\r\nUDPREQUEST=REFRESH\r\nKEY=4\r\n")
                                 << "singlecast"
                                 << "PC2" << QStringList{"UDPREQUEST=REFRESH", "KEY=4"};
        // The transport ignores other kinds itself, after noting the sender.
        QTest::newRow("other kind") << QByteArray("multicast\r\nPC2\r\nx\r\n") << "multicast"
                                    << "PC2" << QStringList{"x"};
        // An empty payload line is kept as one empty string, not dropped.
        QTest::newRow("empty payload line")
            << QByteArray("singlecast\r\nPC2\r\n\r\n") << "singlecast"
            << "PC2" << QStringList{""};
        QTest::newRow("non-ASCII name")
            << QByteArray("singlecast\r\nDispečink1\r\nx\r\n") << "singlecast"
            << QStringLiteral("Dispečink1") << QStringList{"x"};
        // Bytes that are no UTF-8 come from a workstation writing code page 1250.
        QTest::newRow("name in code page 1250")
            << QByteArray("singlecast\r\nDISPE\xc8INK\r\nx\r\n") << "singlecast"
            << QStringLiteral("DISPEČINK") << QStringList{"x"};
        QTest::newRow("payload in code page 1250")
            << QByteArray("singlecast\r\nPC2\r\nPORUCHA DVE\xd8\xcd\r\n") << "singlecast"
            << "PC2" << QStringList{QStringLiteral("PORUCHA DVEŘÍ")};
        // Bytes that fail UTF-8 decoding are read with code page 1250 instead of rejecting the
        // datagram.
        QTest::newRow("invalid UTF-8 read as 1250")
            << QByteArray("singlecast\r\nPC2\r\n\xff\xfe\r\n") << "singlecast"
            << "PC2" << QStringList{QStringLiteral("˙ţ")};
        // An overlong UTF-8 form counts as invalid UTF-8 and takes the same fallback.
        QTest::newRow("overlong UTF-8 read as 1250")
            << QByteArray("singlecast\r\nPC2\r\n\xc0\xbd\r\n") << "singlecast"
            << "PC2" << QStringList{QStringLiteral("Ŕ˝")};
        QByteArray largest = datagramOfSize(UdpDatagram::MaxSize);
        // The expected length assumes MaxSize is 8192: 8192 − 19 = 8173 characters.
        QTest::newRow("exactly the limit") << largest << "singlecast"
                                           << "PC2" << QStringList{QString(8192 - 19, u'x')};
    }
    void parseAccepts()
    {
        QFETCH(QByteArray, data);
        const std::optional<UdpDatagram> datagram = UdpDatagram::Parse(data);
        QVERIFY(datagram);
        QTEST(datagram->kind, "kind");
        QTEST(datagram->sender, "sender");
        QTEST(datagram->payload, "payload");
    }

    void parseRejects_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("one byte over the limit") << datagramOfSize(UdpDatagram::MaxSize + 1);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("singlecast\r\nPC2\r\nUDPREQUEST=REF");
        QTest::newRow("two lines") << QByteArray("singlecast\r\nPC2\r\n");
        // Line ends must be CR LF; LF alone is rejected.
        QTest::newRow("line feeds only") << QByteArray("singlecast\nPC2\nstarting\n");
        // One lone LF inside the payload rejects the whole datagram.
        QTest::newRow("lone line feed") << QByteArray("singlecast\r\nPC2\r\nKEY=1\nKEY=2\r\n");
        // The explicit length 23 keeps the NUL byte, which would otherwise end the literal.
        QTest::newRow("nul byte") << QByteArray("singlecast\r\nPC2\r\nst\0rting\r\n", 23);
        QTest::newRow("tab") << QByteArray("singlecast\r\nPC2\r\nKEY=\t1\r\n");
        // A leading byte order mark is not skipped; the first line must begin with the kind.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfsinglecast\r\nPC2\r\nx\r\n");
        QTest::newRow("binary") << QByteArray::fromHex("00ff13370d0a00000d0a41420d0a");
        QTest::newRow("empty sender") << QByteArray("singlecast\r\n\r\nstarting\r\n");
        QTest::newRow("sender with blank") << QByteArray("singlecast\r\nPC 2\r\nstarting\r\n");
        QTest::newRow("sender with equals") << QByteArray("singlecast\r\nKEY=1\r\nstarting\r\n");
        QTest::newRow("sender with path") << QByteArray("singlecast\r\n../PC2\r\nstarting\r\n");
        QTest::newRow("sender with dash first") << QByteArray("singlecast\r\n-PC2\r\nx\r\n");
        // A sender name of 254 characters is over the limit.
        QTest::newRow("sender too long")
            << QByteArray("singlecast\r\n" + QByteArray(254, 'a') + "\r\nx\r\n");
    }
    void parseRejects()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!UdpDatagram::Parse(data));
    }

    void buildRefresh_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("expected");
        // A table request carries TABLENAME; with newRecord it also carries NEWRECORD=1, and
        // SRCCOMPUTER always follows UDPREQUEST.
        QTest::newRow("new call") << ""
                                  << "Volani" << true << qint64(17)
                                  << "UDPREQUEST=REFRESH\r\nSRCCOMPUTER=PC1\r\nTABLENAME=Volani\r\n"
                                     "KEY=17\r\nNEWRECORD=1";
        QTest::newRow("closed call") << ""
                                     << "Volani" << false << qint64(5)
                                     << "UDPREQUEST=REFRESH\r\nSRCCOMPUTER=PC1\r\nTABLENAME=Volani"
                                        "\r\nKEY=5";
        // A non-empty data set yields a DATASET line in place of TABLENAME.
        QTest::newRow("master data") << "AQbeUsers"
                                     << "" << false << qint64(3)
                                     << "UDPREQUEST=REFRESH\r\nSRCCOMPUTER=PC1\r\nDATASET=AQbeUsers"
                                        "\r\nKEY=3";
    }
    void buildRefresh()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, table);
        QFETCH(bool, newRecord);
        QFETCH(qint64, key);
        QFETCH(QString, expected);
        const QString text =
            UdpRequest::BuildRefresh(QStringLiteral("PC1"), dataSet, table, newRecord, key);
        QCOMPARE(text, expected);
        // Round trip: Parse accepts what BuildRefresh produced and returns its lines split on CR
        // LF.
        QCOMPARE(UdpRequest::Parse(text), std::optional(expected.split(QStringLiteral("\r\n"))));
    }

    void buildAfterScroll()
    {
        const QString text = UdpRequest::BuildAfterScroll(QStringLiteral("AQbeUsers"));
        QCOMPARE(text, QStringLiteral("UDPREQUEST=AFTERSCROLL\r\nDATASET=AQbeUsers"));
        QVERIFY(UdpRequest::Parse(text));
    }

    void parseRequest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // The table name matches regardless of case, while the request value must be uppercase
        // (see "request in lower case").
        QTest::newRow("table in other case")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=errors\r\nKEY=2\r\nNEWRECORD=1" << true;
        QTest::newRow("negative key")
            << "UDPREQUEST=REFRESH\r\nDATASET=AQbeKlienti\r\nKEY=-1" << true;
        QTest::newRow("starting") << "starting" << false;
        QTest::newRow("stopping") << "stopping" << false;
        QTest::newRow("unknown request")
            << "UDPREQUEST=DELETE\r\nTABLENAME=Volani\r\nKEY=1" << false;
        QTest::newRow("request in lower case")
            << "UDPREQUEST=refresh\r\nTABLENAME=Volani\r\nKEY=1" << false;
        QTest::newRow("unknown table")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=Uzivatele\r\nKEY=1" << false;
        QTest::newRow("missing key")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nNEWRECORD=1" << false;
        QTest::newRow("key not a number")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=1 OR 1" << false;
        // A 19-digit key is rejected for its length.
        QTest::newRow("key too long")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=1234567890123456789" << false;
        QTest::newRow("new mark not 1")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=1\r\nNEWRECORD=0" << false;
        // NEWRECORD is only allowed together with TABLENAME.
        QTest::newRow("new record without table")
            << "UDPREQUEST=REFRESH\r\nDATASET=AQbeUsers\r\nKEY=1\r\nNEWRECORD=1" << false;
        QTest::newRow("neither table nor dataset") << "UDPREQUEST=REFRESH\r\nKEY=1" << false;
        // A name that appears twice rejects the request, rather than one value winning.
        QTest::newRow("duplicate line")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=1\r\nKEY=2" << false;
        QTest::newRow("unknown name")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=1\r\nX=1" << false;
        QTest::newRow("line without equals")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\nKEY=1\r\nNEWRECORD" << false;
        QTest::newRow("empty value")
            << "UDPREQUEST=REFRESH\r\nTABLENAME=\r\nDATASET=A\r\nKEY=1" << false;
        QTest::newRow("dataset not a name")
            << "UDPREQUEST=REFRESH\r\nDATASET=AQbe;DROP\r\nKEY=1" << false;
        QTest::newRow("source not a computer name")
            << "UDPREQUEST=REFRESH\r\nSRCCOMPUTER=a b\r\nTABLENAME=Volani\r\nKEY=1" << false;
        QTest::newRow("after scroll without dataset") << "UDPREQUEST=AFTERSCROLL" << false;
        QTest::newRow("after scroll with a row")
            << "UDPREQUEST=AFTERSCROLL\r\nDATASET=AQbeUsers\r\nKEY=1" << false;
    }
    void parseRequest()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(bool(UdpRequest::Parse(text)), accepted);
    }

    void valueOfLine()
    {
        // Value matches the whole name before '=', so "KEYS=3" is not taken for KEY.
        const QStringList lines{"UDPREQUEST=REFRESH", "KEY=17", "KEYS=3"};
        QCOMPARE(UdpRequest::Value(lines, QStringLiteral("KEY")), QStringLiteral("17"));
        // An absent name gives an empty QString.
        QCOMPARE(UdpRequest::Value(lines, QStringLiteral("TABLENAME")), QString());
    }

    // Inputs the fuzzer found interesting stay here as regression cases.
    void fuzzRegressionCases()
    {
        const QString folder = QFINDTESTDATA("fuzz/regression");
        QVERIFY(!folder.isEmpty());
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        // At least 10 files, so an emptied folder cannot pass unnoticed.
        QVERIFY(files.size() >= 10);
        int accepted = 0;
        for (const QFileInfo& file : files) {
            QFile input(file.filePath());
            QVERIFY(input.open(QIODevice::ReadOnly));
            const QByteArray data = input.readAll();
            // An empty result means every invariant held; otherwise the text describes the broken
            // one and is shown with the file name.
            const QString broken = CheckDatagramInvariants(data);
            QVERIFY2(broken.isEmpty(), qPrintable(file.fileName() + QStringLiteral(": ") + broken));
            accepted += UdpDatagram::Parse(data) ? 1 : 0;
        }
        // The set holds accepted datagrams as well as rejected bytes.
        QVERIFY(accepted > 0 && accepted < files.size());
    }
};

QTEST_GUILESS_MAIN(TestUdpDatagram)
#include "tst_udpdatagram.moc"
