#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

bool create(const QString& path, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the umask the process started with is still in force.
    void folderAndItsFilesAreTightened()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        const QDir dir(folder);
        QVERIFY(create(dir.filePath("Movexa.db"), 0644));
        QVERIFY(create(dir.filePath("Movexa.db-wal"), 0664));
        QVERIFY(create(dir.filePath(".hidden"), 0604));
        QVERIFY(create(dir.filePath("private"), 0600));
        QVERIFY(create(dir.filePath("tool"), 0755));
        QVERIFY(create(root.filePath("outside"), 0644));
        QVERIFY(QFile::link(root.filePath("outside"), dir.filePath("link")));

        QStringList tightened = PrivateFiles::TightenFolder(folder);
        tightened.sort();
        QCOMPARE(tightened, QStringList({folder, dir.filePath(".hidden"), dir.filePath("Movexa.db"),
                                         dir.filePath("Movexa.db-wal"), dir.filePath("tool")}));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(dir.filePath("Movexa.db")), mode_t(0600));
        QCOMPARE(modeOf(dir.filePath("Movexa.db-wal")), mode_t(0600));
        QCOMPARE(modeOf(dir.filePath(".hidden")), mode_t(0600));
        QCOMPARE(modeOf(dir.filePath("tool")), mode_t(0700));
        // What a link points at lies outside: left as it was.
        QCOMPARE(modeOf(root.filePath("outside")), mode_t(0644));
        QCOMPARE(PrivateFiles::TightenFolder(folder), QStringList());

        // A folder that is not there yet is made private.
        const QString fresh = root.filePath(QStringLiteral("new/data"));
        QCOMPARE(PrivateFiles::TightenFolder(fresh), QStringList({fresh}));
        QCOMPARE(modeOf(fresh), mode_t(0700));
    }

    void aProgramFolderKeepsItsProgramsOpen()
    {
        // The default data folder is the program's own (/usr/bin for an installed program):
        // only the data files in it become private.
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        const QDir dir(folder);
        QVERIFY(create(dir.filePath("Movexa"), 0755));
        QVERIFY(create(dir.filePath("MovexaSound"), 0755));
        QVERIFY(create(dir.filePath("Movexa.db"), 0644));
        QVERIFY(create(dir.filePath("Events.txt"), 0644));
        QStringList tightened = PrivateFiles::TightenFolder(folder, true);
        tightened.sort();
        QCOMPARE(tightened, QStringList({dir.filePath("Events.txt"), dir.filePath("Movexa.db")}));
        QCOMPARE(modeOf(folder), mode_t(0755));
        QCOMPARE(modeOf(dir.filePath("Movexa")), mode_t(0755));
        QCOMPARE(modeOf(dir.filePath("MovexaSound")), mode_t(0755));
        QCOMPARE(modeOf(dir.filePath("Movexa.db")), mode_t(0600));
    }

    void newFilesArePrivateExportsFollowTheUser()
    {
        const mode_t userMask = ::umask(022);
        ::umask(userMask);
        PrivateFiles::RestrictNewFiles();
        QTemporaryDir root;
        const QString file = root.filePath(QStringLiteral("Events.txt"));
        QFile created(file);
        QVERIFY(created.open(QIODevice::WriteOnly));
        created.close();
        QCOMPARE(modeOf(file), mode_t(0600));
        QVERIFY(QDir().mkdir(root.filePath(QStringLiteral("folder"))));
        QCOMPARE(modeOf(root.filePath(QStringLiteral("folder"))), mode_t(0700));

        const QString exported = root.filePath(QStringLiteral("report.xls"));
        QFile sheet(exported);
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.close();
        PrivateFiles::ApplyUserPermissions(exported);
        QCOMPARE(modeOf(exported), mode_t(0666 & ~userMask));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
