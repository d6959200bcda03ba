/*
 * A Qt Test data-driven test that runs each file of the corpus test-data directory through
 * RunGsmFuzzInput, with one row per file in name order. A corpus with no files fails the data step
 * instead of passing with no rows at all. Each failing row reports the description that
 * RunGsmFuzzInput returned.
 */
#include "fixture_GsmFuzzHarness.h"

#include <QtTest>

// Replays the inputs the fuzz target found worth keeping, with the same checks.
class TestGsmCorpus : public QObject
{
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(QFINDTESTDATA("corpus"));
        const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!names.isEmpty(), "the corpus is missing");
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << corpus.filePath(name);
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        // An unreadable file fails its row instead of being fed as empty input.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString failure = RunGsmFuzzInput(file.readAll());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestGsmCorpus)
#include "tst_gsmcorpus.moc"
