/*
 * Tests the journal file on its own. Each entry must survive a trip through a single JSON line.
 * Appends must read back in order, and rewrite must replace the file or delete it. Lines that do
 * not parse are reported as damaged or as a torn tail, and a disk that refuses a write makes
 * append throw with the system's reason and the path. Every slot works on Journal.jsonl inside one
 * temporary folder, and cleanup removes it and its .damaged file between slots.
 */
#include "fixture_faults.h"

#include "DayNumber.h"
#include "JournalFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Builds a board call at one fixed moment on modem 7, line Deska1, so entries made here differ
// only in caller, serial and callType.
JournalEntry entry(const QString& caller, const QString& serial, int callType = 0)
{
    JournalEntry e = JournalEntry::create(
        JournalEntry::Kind::BoardCall,
        DayNumber::fromDateTime(QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30, 125))));
    e.caller = caller;
    e.serial = serial;
    e.idModem = 7;
    e.lineName = QStringLiteral("Deska1");
    e.callType = callType;
    return e;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields empty bytes, so a comparison with the expected content
    // fails instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open returns from this helper alone; the slot goes on but is already marked as
    // failed.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList callers(const QList<JournalEntry>& entries)
{
    QStringList list;
    for (const JournalEntry& e : entries)
        list << e.caller;
    return list;
}

} // namespace

// The journal file on its own: its lines, what survives a cut-off write, and the real errors of
// a disk that cannot take an entry.
class TestJournalFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The temporary folder lives as long as the test object, so every slot uses the same journal
    // path.
    QString path() const { return dir.filePath(QStringLiteral("Journal.jsonl")); }

private slots:
    // Runs after every slot and every data row, so no row sees lines left by an earlier one.
    void cleanup()
    {
        QFile::remove(path());
        QFile::remove(path() + QStringLiteral(".damaged"));
    }

    void entryKeepsEveryField()
    {
        JournalEntry sms = entry(QStringLiteral("00420602111222"), {}, 2);
        sms.kind = JournalEntry::Kind::Sms;
        // Quotes, a line break and a backslash must all be escaped so that the entry stays on one
        // line, as the next check requires.
        sms.smsText = QStringLiteral("VÝTAH \"A\"\nSTOJÍ, \\ 100%");
        sms.smsTime = 46368.5;
        sms.reason = QStringLiteral("database is locked");
        const QByteArray line = sms.toJsonLine();
        QVERIFY(!line.contains('\n'));
        const std::optional<JournalEntry> back = JournalEntry::fromJsonLine(line);
        QVERIFY(back);
        QCOMPARE(*back, sms);
        // In this test an Sms entry belongs to the Errors table.
        QCOMPARE(back->table(), QStringLiteral("Errors"));
        QCOMPARE(sms.describe(), QStringLiteral("12.12.2026 10:15:30, Chybové hlášení, CLIP: "
                                                "00420602111222, SMS: VÝTAH \"A\"\nSTOJÍ, \\ "
                                                "100%, linka Deska1"));
        // Without its id or its time an entry is no entry.
        QVERIFY(!JournalEntry::fromJsonLine(QByteArray(line).replace(sms.id.toUtf8(), "")));
    }

    void appendedEntriesComeBackInOrder()
    {
        // This object only reads; each append uses a fresh JournalFile, so nothing held inside one
        // object can make the read pass.
        const JournalFile file(path());
        QVERIFY(file.read().entries.isEmpty());
        QList<JournalEntry> written;
        for (const JournalEntry& e : {first, second, third}) {
            written << e;
            JournalFile(path()).append(e);
        }
        JournalFile::Contents contents = file.read();
        QCOMPARE(contents.entries, written);
        QVERIFY(contents.damaged.isEmpty());
        // Three appends give exactly three line ends, because each append ends its own line.
        QCOMPARE(fileBytes(path()).count('\n'), 3);

        JournalFile(path()).rewrite(written.mid(1));
        QCOMPARE(file.read().entries, written.mid(1));
        // Rewriting with no entries removes the file, and no .new file may be left beside it.
        JournalFile(path()).rewrite({});
        QVERIFY(!QFile::exists(path()));
        QVERIFY(!QFile::exists(path() + QStringLiteral(".new")));
    }

    void linesThatAreNoEntry_data()
    {
        QTest::addColumn<QByteArray>("tail");     // what follows the first two entries
        QTest::addColumn<bool>("torn");           // reported as a cut-off last line
        QTest::addColumn<int>("damaged");         // lines reported as no entry
        QTest::addColumn<QStringList>("callers"); // the entries read

        // The rows show the rules for the tail. Half of the third line at the end counts as torn
        // and damaged, while the whole line without its line end still reads as an entry. A
        // garbage line counts as damaged without hiding the entry after it, and a repeated entry
        // is dropped silently.
        const QByteArray line = third.toJsonLine();
        QTest::newRow("write cut off in the last line")
            << line.left(line.size() / 2) << true << 1 << QStringList{"111111111", "222222222"};
        QTest::newRow("last line whole but without its line end")
            << line << false << 0 << QStringList{"111111111", "222222222", "333333333"};
        QTest::newRow("garbage line in between")
            << QByteArray("\x01\x02garbage\n") + line + '\n'
            << false << 1 << QStringList{"111111111", "222222222", "333333333"};
        QTest::newRow("entry written twice") << first.toJsonLine() + '\n'
                                             << false << 0 << QStringList{"111111111", "222222222"};
    }
    void linesThatAreNoEntry()
    {
        QFETCH(QByteArray, tail);
        QFETCH(bool, torn);
        QFETCH(int, damaged);
        QFETCH(QStringList, callers);
        // Every row starts with the same two complete lines, so only the tail decides the outcome.
        writeBytes(path(), firstTwo() + tail);
        const JournalFile::Contents contents = JournalFile(path()).read();
        QCOMPARE(::callers(contents.entries), callers);
        QCOMPARE(contents.tornTail, torn);
        QCOMPARE(contents.damaged.size(), damaged);
    }

    // A new entry after a cut-off line is a line of its own: neither is glued to the other.
    void appendAfterCutOffLine()
    {
        // The first 40 bytes of the third line are too short to be an entry.
        const QByteArray cut = third.toJsonLine().left(40);
        writeBytes(path(), firstTwo() + cut);
        JournalFile(path()).append(entry("444444444", "4714"));
        const JournalFile::Contents contents = JournalFile(path()).read();
        QCOMPARE(::callers(contents.entries), QStringList({"111111111", "222222222", "444444444"}));
        // After the append the cut line is no longer last, so it counts as damaged instead of as a
        // torn tail.
        QCOMPARE(contents.damaged, QList<QByteArray>{cut});
        QVERIFY(!contents.tornTail);

        JournalFile(path()).keepDamaged(contents.damaged);
        // keepDamaged stores each damaged line with its own line end in the .damaged file.
        QCOMPARE(fileBytes(path() + QStringLiteral(".damaged")), cut + '\n');
    }

    void diskThatTakesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full (small tmpfs)") << "tmpfs"
                                                 << "No space left on device";
        QTest::newRow("disk full (/dev/full)") << "devfull"
                                               << "No space left on device";
        QTest::newRow("read-only folder") << "readonly"
                                          << "Permission denied";
    }
    // The append fails with the system's reason and leaves no part of the entry behind.
    void diskThatTakesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        // Each fault gets its own folder, so a mount or a read-only mode never touches the shared
        // journal path.
        const QString folder = dir.filePath(QStringLiteral("fault-") + fault);
        QDir().mkpath(folder);
        const QString journal = folder + QStringLiteral("/Journal.jsonl");
        QByteArray before;
        std::unique_ptr<FullDisk> disk;
        std::unique_ptr<FilePermissionsApply> permissions;
        if (fault == u"tmpfs") {
            disk = std::make_unique<FullDisk>(folder);
            if (!disk->mounted())
                QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + disk->error()));
        } else if (fault == u"devfull") {
            // The journal path links to /dev/full, where every write fails for lack of space.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), journal));
        } else {
            JournalFile(journal).append(first);
            before = fileBytes(journal);
            // A read-only file in a read-only folder means neither the file nor a new file beside
            // it can be written.
            QVERIFY(::chmod(QFile::encodeName(journal).constData(), 0444) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
            permissions = std::make_unique<FilePermissionsApply>();
        }

        QString failure;
        try {
            JournalFile(journal).append(second);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        permissions.reset();
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        QVERIFY(failure.contains(journal));
        // For tmpfs the journal must stay empty, and for the read-only folder it must keep exactly
        // its first entry.
        if (fault != u"devfull")
            QCOMPARE(fileBytes(journal), before);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

private:
    // These are built once per test object, so each of them keeps one id across all slots.
    JournalEntry first = entry("111111111", "4711");
    JournalEntry second = entry("222222222", "4712");
    JournalEntry third = entry("333333333", "4713");

    // Two complete lines, each ending in a line end, form the common head of the damaged-line
    // rows.
    QByteArray firstTwo() const { return first.toJsonLine() + '\n' + second.toJsonLine() + '\n'; }
};

QTEST_GUILESS_MAIN(TestJournalFile)
#include "tst_journalfile.moc"
