/*
 * Tests the health checks and the event file's rotation against scripted inputs. Each test gets a
 * fresh TDmMain and EventLog, with string packets routed into the log, and cleanup detaches the
 * receiver before destroying them. The disk and clock checks have their sources replaced by
 * lambdas, so each Check sees chosen numbers rather than the machine's. Events are posted, so they
 * reach the log only after sendPostedEvents, which must run before the log's lines or files are
 * read.
 */
#include "EventFileRotation.h"
#include "EventLog.h"
#include "HealthMonitor.h"
#include "TDmMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

namespace {

// Returns an empty list when the file cannot be opened. The empty piece after a final newline is
// dropped, so "a\nb\n" gives two lines.
QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The event texts (without their times) of the list.
QStringList eventTexts(EventLog& log)
{
    QStringList texts;
    // Skips the 20-character stamp "dd.mm.yyyy hh:mm:ss ", which is 10 + 1 + 8 + 1 characters.
    for (const QString& line : log.lines()->stringList())
        texts << line.mid(20);
    return texts;
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout, a crash or a nonzero exit code all count as failure.
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

class TestHealthMonitor : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TDmMain> dm;
    std::unique_ptr<EventLog> log;

private slots:
    void init()
    {
        dm = std::make_unique<TDmMain>();
        log = std::make_unique<EventLog>(*dm);
        SetStringPacketReceiver(log.get(), [this](std::unique_ptr<TStringPacket> packet) {
            log->AddEventLine(std::move(packet));
        });
    }
    void cleanup()
    {
        // The receiver is cleared before the log is destroyed, so no packet can be routed to a
        // deleted log.
        SetStringPacketReceiver(nullptr, {});
        log.reset();
        dm.reset();
    }

    void diskLimits_data()
    {
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("warns");
        const qint64 gb = 1024LL * 1024 * 1024;
        QTest::newRow("plenty") << 50 * gb << 100 * gb << false;
        QTest::newRow("under 1 GB of a large disk") << gb - 1 << 100 * gb << true;
        // 40 GB of 1000 GB is 4 %, under the 5 % limit even though it is far above 1 GB. In the
        // next row, 50 GB is exactly 5 % and does not warn.
        QTest::newRow("under 5 % of a huge disk") << 40 * gb << 1000 * gb << true;
        QTest::newRow("just 5 %") << 50 * gb << 1000 * gb << false;
        // -1 for both values means no answer from the disk, which gives no warning.
        QTest::newRow("disk not answering") << qint64(-1) << qint64(-1) << false;
    }
    // Either limit short is a warning (defaults 1 GB and 5 %).
    void diskLimits()
    {
        QFETCH(qint64, available);
        QFETCH(qint64, total);
        QFETCH(bool, warns);
        DiskSpaceCheck check(dir.path());
        check.setSource([=](const QString&) { return DiskSpaceCheck::Space{available, total}; });
        QCOMPARE(!check.Check().isEmpty(), warns);
    }

    // A disk running full and a clock out of step are each an event when they start and when
    // they end, and the warning lists whichever holds.
    void warningsComeAndGo()
    {
        HealthMonitor monitor(dir.path(), *log);
        // The shifts make GiB: 100 GiB free of 200 GiB is half the disk, so no warning.
        DiskSpaceCheck::Space space{100LL << 30, 200LL << 30};
        std::optional<bool> synchronised = true;
        monitor.diskCheck().setSource([&space](const QString&) { return space; });
        monitor.clockCheck().setSource([&synchronised] { return synchronised; });
        QSignalSpy changed(&monitor, &HealthMonitor::warningChanged);
        monitor.Check();
        // A first check with nothing wrong emits no change.
        QCOMPARE(changed.size(), 0);

        // 100 MiB free is under the 1 GB limit and appears as "100 MB" in the text.
        space.available = 100LL << 20;
        synchronised = false;
        monitor.Check();
        QCOMPARE(changed.size(), 1);
        const QString both = changed.last().first().toString();
        QVERIFY(both.contains(QStringLiteral("zbývá jen 100 MB")));
        QVERIFY(both.contains(QStringLiteral("nejsou synchronizované")));
        QVERIFY(monitor.diskLow() && monitor.clockUnsynchronised());

        synchronised = true;
        monitor.Check();
        QVERIFY(!changed.last().first().toString().contains(QStringLiteral("synchronizované")));
        space.available = 50LL << 30;
        synchronised = std::nullopt; // the kernel cannot be asked: no warning on a guess
        monitor.Check();
        // The warning text is empty once no condition holds.
        QCOMPARE(changed.last().first().toString(), QString());
        QCoreApplication::sendPostedEvents(log.get());
        const QStringList events = eventTexts(*log);
        // The events come in this order: disk low, clock unsynchronised, clock back, disk back.
        QCOMPARE(events.size(), 4);
        QVERIFY(events[0].startsWith(QStringLiteral("Na disku datové složky")));
        QVERIFY(events[1].startsWith(QStringLiteral("Systémové hodiny nejsou")));
        QCOMPARE(events[2], QStringLiteral("Systémové hodiny jsou opět synchronizované."));
        QVERIFY(events[3].startsWith(QStringLiteral("Na disku datové složky je opět dost místa")));
    }

    // The real disk: a small tmpfs filled up (needs root and mount; skipped elsewhere).
    void realSmallDiskFilledUp()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a tmpfs needs root");
        const QString mountPoint = dir.filePath(QStringLiteral("small"));
        QDir().mkpath(mountPoint);
        if (!run(QStringLiteral("mount"),
                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                  QStringLiteral("size=4m"), QStringLiteral("tmpfs"), mountPoint}))
            QSKIP("tmpfs cannot be mounted here");
        // The guard unmounts even when a later QVERIFY returns early.
        auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {mountPoint}); });
        DiskSpaceCheck check(mountPoint);
        // On a 4 MB tmpfs, 5 % is about 205 KiB, so the 1 MiB floor is the limit that matters. The
        // 3.5 MiB filler leaves less than that free.
        check.setLimits(1024 * 1024, 5);
        QCOMPARE(check.Check(), QString());
        QFile filler(QDir(mountPoint).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(3584 * 1024, 'x'));
        filler.close();
        QVERIFY(check.Check().contains(mountPoint));
        QVERIFY(check.lastSpace().available < 1024 * 1024);
        filler.remove();
        QCOMPARE(check.Check(), QString());
    }

    void rotation_data()
    {
        QTest::addColumn<int>("keep");
        QTest::newRow("all kept") << 1000;
        QTest::newRow("three kept") << 3;
    }
    // Events.txt at a small size: every line is in exactly one file, in order, and only the
    // set number of old files stay (the newest lines).
    void rotation()
    {
        QFETCH(int, keep);
        const QString path = dir.filePath(QStringLiteral("rot%1/Events.txt").arg(keep));
        QDir().mkpath(QFileInfo(path).path());
        log->setEventFilePath(path);
        log->setLoggingToFile(true);
        log->setRotation(2000, keep);
        QStringList written;
        for (int i = 1; i <= 500; ++i) {
            written << QStringLiteral("událost %1").arg(i);
            PostStringPacket(written.last());
        }
        QCoreApplication::sendPostedEvents(log.get());
        QStringList read;
        int files = 0;
        // Counts down from the highest number, so older files are read first. A file numbered keep
        // + 1 fails the test.
        for (int number = keep + 1; number >= 1; --number) {
            const QString old = EventFileRotation::numberedPath(path, number);
            if (!QFile::exists(old))
                continue;
            QVERIFY2(number <= keep, qPrintable(old));
            // Allows 40 bytes past the 2000-byte limit.
            QVERIFY(QFileInfo(old).size() <= 2000 + 40);
            read << linesOf(old);
            ++files;
        }
        read << linesOf(path);
        for (QString& line : read)
            line = line.mid(20);
        QVERIFY(files >= std::min(keep, 5));
        // With keep 1000 every line survives. Otherwise the lines read must be exactly the newest
        // read.size() lines written, so rotation only drops the oldest lines.
        QCOMPARE(read, keep >= 1000 ? written : written.mid(written.size() - read.size()));
        QVERIFY(read.size() < written.size() || keep >= 1000);
    }
};

QTEST_MAIN(TestHealthMonitor)
#include "tst_healthmonitor.moc"
