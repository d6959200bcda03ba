/*
 * Runs RunBoardLineFuzzInput on every corpus file and on hand-written inputs, and fails a row with
 * the text that function returns.
 */
#include "fixture_BoardLineFuzzHarness.h"

#include <QtTest>

// Replays the board inputs the fuzz target found worth keeping, with the same checks, and a few
// written by hand around the buffer's bound.
class TestBoardLineCorpus : public QObject
{
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QByteArray>("input");
        const QDir corpus(QFINDTESTDATA("corpus"));
        const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
        // Fails the data function when the folder has no files, instead of passing with zero rows.
        QVERIFY2(!names.isEmpty(), "the corpus is missing");
        for (const QString& name : names) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(name)) << file.readAll();
        }
        const QByteArray report = "CLIP 123456789\r\nID 4711\r\n";
        // The leading byte picks the call type: '\0' for emergency, '\1' for service.
        QTest::newRow("report") << '\0' + report;
        QTest::newRow("service report") << '\1' + report;
        for (const int run : {2045, 2046, 2047, 2048, 2049, 4096}) {
            QTest::newRow(qPrintable(QStringLiteral("run of %1 before a report").arg(run)))
                << '\0' + QByteArray(run, 'x') + "\r\n" + report;
            // For run 2048, this is 2047 'x' bytes followed by CR LF, so the CR is byte 2048 of
            // the line.
            QTest::newRow(qPrintable(QStringLiteral("run of %1 ending in CR").arg(run)))
                << '\0' + QByteArray(run - 1, 'x') + "\r\nID 1\r\n";
        }
        // 300 reports of 25 bytes each give 7500 bytes in one input.
        QTest::newRow("burst") << '\0' + report.repeated(300);
    }
    void replay()
    {
        QFETCH(QByteArray, input);
        const QString failure = RunBoardLineFuzzInput(input);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestBoardLineCorpus)
#include "tst_boardlinecorpus.moc"
