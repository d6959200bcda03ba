// HALV.ini: the terminal's commands and the last paths stored and read back, a missing file,
// a file that is no profile and one written by hand.

#include "HalvIni.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestHalvIni : public QObject
{
    Q_OBJECT

private slots:
    void commandsRoundTrip()
    {
        QTemporaryDir folder;
        HalvIni ini(folder.filePath(QStringLiteral("HALV.ini")));
        QStringList commands;
        // Fills every slot with AT@P01, AT@P02 and so on: index 0 gives argument 1, padded to two
        // digits with '0'.
        for (int index = 0; index < HalvIni::CommandCount; ++index)
            commands << QStringLiteral("AT@P%1").arg(index + 1, 2, 10, QLatin1Char('0'));
        // texts a profile file holds specially
        commands[0] = QStringLiteral("AT@P16*66#");
        // Commas, outer spaces, '=', ';', quotes, an empty value, a section-like text and
        // non-ASCII letters must all come back unchanged.
        commands[1] = QStringLiteral("a,b");
        commands[2] = QStringLiteral("  leading and trailing  ");
        commands[3] = QStringLiteral("x=y;z \"quoted\"");
        commands[4] = QString();
        commands[5] = QStringLiteral("[Setup]");
        commands[6] = QStringLiteral("Příliš");
        QVERIFY(ini.writeCommands(commands));
        // A second HalvIni on the same path reads the file itself, so the compared commands cannot
        // come from the first object's memory.
        QCOMPARE(HalvIni(ini.path()).readCommands(), commands);
        // Writing a value into the PATH section must leave the Setup commands as they were.
        QVERIFY(ini.writeText(QStringLiteral("PATH"), QStringLiteral("FIRM"),
                              QStringLiteral("/home/tech/fw/halvox 1.3.hex")));
        QCOMPARE(ini.readText(QStringLiteral("PATH"), QStringLiteral("FIRM")),
                 QStringLiteral("/home/tech/fw/halvox 1.3.hex"));
        QCOMPARE(ini.readCommands(), commands); // other sections untouched
    }

    void missingFileReadsEmpty()
    {
        QTemporaryDir folder;
        HalvIni ini(folder.filePath(QStringLiteral("HALV.ini")));
        // A missing file gives CommandCount empty commands rather than an empty list, and empty
        // text for any other key.
        QCOMPARE(ini.readCommands(), QStringList(HalvIni::CommandCount, QString()));
        QCOMPARE(ini.readText(QStringLiteral("PATH"), QStringLiteral("AUDIO")), QString());
    }

    void handWrittenFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("HALV.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Hand-written keys E1 to E30 in [Setup] fill commands 0 to 29. E3 is absent, so its slot
        // stays empty, and the doubled backslashes in FIRM read back as single ones.
        file.write(
            "[PATH]\r\nFIRM=C:\\\\fw\\\\a.hex\r\n[Setup]\r\nE1=AT@NORM\r\nE2=AT,1\r\nE30=last\r\n");
        file.close();
        HalvIni ini(path);
        const QStringList commands = ini.readCommands();
        QCOMPARE(commands[0], QStringLiteral("AT@NORM"));
        QCOMPARE(commands[1], QStringLiteral("AT,1"));
        QCOMPARE(commands[2], QString());
        QCOMPARE(commands[29], QStringLiteral("last"));
        QCOMPARE(ini.readText(QStringLiteral("PATH"), QStringLiteral("FIRM")),
                 QStringLiteral("C:\\fw\\a.hex"));
    }

    void malformedFileReadsEmpty()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("HALV.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An unclosed section header and non-text bytes make the whole file unreadable, so every
        // command reads as empty.
        file.write("[Setup\nE1=broken\n\xff\xfe\x00garbage=\n");
        file.close();
        HalvIni ini(path);
        QCOMPARE(ini.readCommands(), QStringList(HalvIni::CommandCount, QString()));
        // storing replaces what could not be read
        QStringList commands(HalvIni::CommandCount, QString());
        commands[0] = QStringLiteral("AT");
        QVERIFY(ini.writeCommands(commands));
        QCOMPARE(ini.readCommands(), commands);
    }

    void unwritableFolderIsReported()
    {
        // As root, the folder's permissions would not stop the write, and the test would prove
        // nothing.
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        QTemporaryDir folder;
        QVERIFY(
            QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        HalvIni ini(folder.filePath(QStringLiteral("HALV.ini")));
        const bool written =
            ini.writeCommands(QStringList(HalvIni::CommandCount, QStringLiteral("AT")));
        // Permissions are given back before any check. A failed QVERIFY returns at once, and
        // QTemporaryDir must still be able to remove the folder.
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        QVERIFY(!written);
        // The error text names the file that could not be written.
        QVERIFY(ini.errorString().contains(QStringLiteral("HALV.ini")));
    }
};

QTEST_MAIN(TestHalvIni)
#include "tst_halvini.moc"
