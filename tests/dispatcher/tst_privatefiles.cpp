// The dispatcher program on a data folder of its own: what it creates there is the user's alone,
// and what it finds open to others it closes, with one event.

#include "DispatcherProcess.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString Started = QStringLiteral("Program spuštěn");
const QString Tightened = QStringLiteral("byla přístupná i jiným účtům");

// Returns only the permission bits, e.g. 0644 for rw-r--r--. A failed stat gives 0, which matches
// neither 0600 nor 0700, so a missing path shows up in notPrivate.
mode_t modeOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

QString octal(mode_t mode)
{
    // Base 8, so 0644 appears as "644" in the failure list.
    return QString::number(mode, 8);
}

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    // The program's data folder, set in initTestCase; it does not exist until the first run
    // creates it.
    QString data;

    // Every home, config, cache and runtime path points inside root, so the program writes nothing
    // into the real account. The runtime folder is limited to its owner.
    QMap<QString, QString> environment()
    {
        for (const char* folder : {"home", "config/Tervolt", "cache", "runtime"})
            QDir().mkpath(root.filePath(QLatin1String(folder)));
        QFile::setPermissions(root.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program hashes the seeded password with the test's own low count.
        QFile config(root.filePath("config/Tervolt/Movexa.conf"));
        if (config.open(QIODevice::WriteOnly))
            config.write("[Security]\nPasswordIterations=1000\n");
        // Port 0 lets the system choose a free port; its number is passed on as MOVEXA_UDP_PORT.
        QUdpSocket probe;
        probe.bind(QHostAddress(QStringLiteral("127.0.0.6")), 0);
        return {{"HOME", root.filePath("home")},
                {"XDG_CONFIG_HOME", root.filePath("config")},
                {"XDG_CACHE_HOME", root.filePath("cache")},
                {"XDG_RUNTIME_DIR", root.filePath("runtime")},
                {"MOVEXA_HOME", data},
                {"MOVEXA_DATABASE", QString()},
                {"MOVEXA_COMPUTERNAME", "PC1"},
                {"MOVEXA_BIND", "127.0.0.6"},
                {"MOVEXA_UDP_PORT", QString::number(probe.localPort())},
                {"MOVEXA_USB", "system"}};
    }

    // Every file of the data folder with a mode other than 0600, and the folder unless 0700.
    QStringList notPrivate()
    {
        QStringList open;
        // The folder itself must be 0700; an open one is listed as its path and mode, e.g.
        // "…/pc1/data 755".
        if (modeOf(data) != 0700)
            open << data + u' ' + octal(modeOf(data));
        // Hidden is included so dot files are checked too; subfolders are not checked.
        const QFileInfoList files = QDir(data).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& file : files) {
            if (modeOf(file.absoluteFilePath()) != 0600)
                open << file.fileName() + u' ' + octal(modeOf(file.absoluteFilePath()));
        }
        return open;
    }

    // One run of the program until it has started, then a normal stop; its output.
    QString run()
    {
        DispatcherProcess movexa(QStringLiteral(MOVEXA_PROGRAM), environment());
        // A missing start event is only reported here. The output is still returned and the
        // caller's checks then fail on it.
        if (!movexa.waitForEvent(Started))
            qWarning("%s", qPrintable(movexa.output()));
        if (!movexa.stop())
            qWarning("the program did not stop cleanly");
        return movexa.output();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        data = root.filePath(QStringLiteral("pc1/data"));
    }

    // Relies on running first, since QtTest runs slots in declaration order: the folder is still
    // absent and the program creates it with private modes.
    void startOnAnEmptyFolder()
    {
        QVERIFY(!QDir(data).exists());
        const QString output = run();
        QVERIFY2(output.contains(Started), qPrintable(output));
        QVERIFY(!output.contains(Tightened));
        for (const char* name : {"Movexa.db", "LocalCopy.json"})
            QVERIFY2(QFile::exists(QDir(data).filePath(QLatin1String(name))), name);
        QCOMPARE(notPrivate(), QStringList());
    }

    // Files as an earlier version or another program left them: readable by every account.
    void startOnAnOpenFolder()
    {
        {
            // Adds a setting row for PC1, the name given in MOVEXA_COMPUTERNAME, to the database
            // the first test left. The test then relies on it when it expects the event in
            // Events.txt.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "settings");
            db.setDatabaseName(QDir(data).filePath(QStringLiteral("Movexa.db")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("INSERT INTO Settings (ComputerName, VariableName, VariableValue) "
                               "VALUES ('PC1', 'LOGGINGTOFILE', 'TRUE')"));
            // Closing inside the block and removing the connection after it keeps any QSqlDatabase
            // object from still using the connection when it is removed.
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("settings"));
        for (const char* name : {"HALV.ini", "DbGridCalling.cols", "Events.txt"}) {
            QFile file(QDir(data).filePath(QLatin1String(name)));
            // Opening for writing creates each file empty; it is closed when the QFile goes out of
            // scope.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QFileInfoList files = QDir(data).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& file : files)
            QVERIFY(::chmod(QFile::encodeName(file.absoluteFilePath()).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
        // Every entry now breaks the rule, so at least five entries are listed before the run.
        QVERIFY(notPrivate().size() >= 5);

        const QString output = run();
        // One event covers the folder and all the files together, not one per file.
        QCOMPARE(output.count(Tightened), 1);
        QCOMPARE(notPrivate(), QStringList());
        QFile events(QDir(data).filePath(QStringLiteral("Events.txt")));
        QVERIFY(events.open(QIODevice::ReadOnly));
        // The same event must also have been written into Events.txt in the data folder.
        QVERIFY(QString::fromUtf8(events.readAll()).contains(Tightened));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
