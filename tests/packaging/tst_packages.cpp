// The Debian packages as an administrator gets them: built by cpack from this build tree,
// unpacked into a temporary root and run from there; lintian on each; and, on a machine where
// the test runs as root (CI), installed with apt, run from /usr/bin and purged again.
#include "BuildVersion.h"
#include "DispatcherProcess.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <unistd.h>

namespace {

// Exactly five packages: initTestCase expects one .deb per name, and the apt test installs, checks
// and purges every one of them by these names.
const QStringList packageNames = {QStringLiteral("movexa"), QStringLiteral("movexa-reports"),
                                  QStringLiteral("movexa-language"),
                                  QStringLiteral("movexa-parvel"), QStringLiteral("movexa-tools")};

// Result of one external program; exitCode stays -1 unless the program ran and exited normally,
// and output holds stdout and stderr interleaved.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Runs a program to completion with merged channels, so callers can search one text for messages
// from either stream.
Run run(const QString& program, const QStringList& arguments, int timeoutMs = 60000,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    // On timeout the process is killed and waited for, so its output is still read; the prefix
    // marks the text as cut short.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("(timed out) ");
    }
    result.output += QString::fromUtf8(process.readAll());
    // A killed or crashed process reports CrashExit and gets -1 here, so a timed-out run never
    // reads as exit code 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// The package version cpack gives the build: written beside the build's version text.
QString packageVersion()
{
    QFile file(QStringLiteral(MOVEXA_BUILD_DIR "/version/PackageVersion.cmake"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Takes the quoted text after the variable name; a line such as MOVEXA_PACKAGE_VERSION
    // "2.1.0-1" gives 2.1.0-1. An unreadable file or a missing match gives an empty string, which
    // the check in initTestCase then rejects.
    const auto match = QRegularExpression(QStringLiteral("MOVEXA_PACKAGE_VERSION \"([^\"]+)\""))
                           .match(QString::fromUtf8(file.readAll()));
    return match.captured(1);
}

// Every file under a folder with its checksum: what a folder held, to compare later.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // Keys are paths relative to folder, and values are SHA-256 hashes of the contents. Because
    // QMap is ordered, two snapshots compare equal only when they hold the same files with the
    // same bytes. Hidden and system entries are included; files that cannot be opened are left
    // out.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path),
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return files;
}

QStringList reportPluginsIn(const QString& folder)
{
    // Sorted by name, so the lists for the build tree and the unpacked root can be compared as
    // they are.
    return QDir(folder).entryList({QStringLiteral("MXR*.so")}, QDir::Files, QDir::Name);
}

bool packageInstalled(const QString& name)
{
    // Only a fully configured package has the status "install ok installed"; an unknown or
    // half-installed package gives other text and counts as not installed.
    return run(QStringLiteral("dpkg-query"),
               {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), name})
        .output.contains(QLatin1String("install ok installed"));
}

// apt-get as an administrator runs it; it waits for another apt or dpkg to finish first.
Run apt(const QStringList& arguments)
{
    // The lock option lets apt wait up to 120 s for another package manager to finish, and the
    // whole call may take up to 300 s.
    return run(QStringLiteral("apt-get"),
               QStringList{QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=120")} +
                   arguments,
               300000);
}

// Purges what the test installed, whatever happens to the test meanwhile.
class PurgeAtEnd
{
public:
    // Runs when installUpgradeAndPurgeWithApt returns, including the early return of a failed
    // QVERIFY, so a failing test does not leave the packages installed.
    ~PurgeAtEnd()
    {
        if (!armed)
            return;
        apt(QStringList{QStringLiteral("purge"), QStringLiteral("-y")} + packageNames);
    }
    // Cleared after a purge that succeeded, so the destructor does not purge a second time.
    bool armed = false;
};

} // namespace

class TestPackages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void packages_data();
    void packages();
    void layout_data();
    void layout();
    void onlyTheirOwnFolders();
    void allReportPlugins();
    void versions_data();
    void versions();
    void desktopEntries_data();
    void desktopEntries();
    void dispatcherStartsOnAFreshDataFolder();
    void reportsViewerListsItsPlugins();
    void soundHelperFound();
    void lintianFindsNoError();
    void installUpgradeAndPurgeWithApt();

private:
    // Maps a path as the packages hold it to the same file under the unpacked root.
    QString installed(const QString& path) const { return root_ + QLatin1Char('/') + path; }
    QString debFor(const QString& package) const;
    QStringList repackedAsNewer();

    // Holds the cpack output, the unpacked root and the repacked trees, and is removed with the
    // test object.
    QTemporaryDir work_;
    // All packages are extracted into this one tree, as if all of them were installed side by
    // side.
    QString root_;
    QStringList debs_;
    QString version_;
    // The dispatcher's default data folder under this test's HOME; the dispatcher test needs it
    // absent, and the apt test empties it before starting.
    QString dataHome_;
};

// cpack names each file package_version_arch.deb. Matching on the name plus an underscore keeps
// "movexa" from matching "movexa-reports_…". Returns an empty string when no file matches.
QString TestPackages::debFor(const QString& package) const
{
    for (const QString& deb : debs_) {
        if (QFileInfo(deb).fileName().startsWith(package + QLatin1Char('_')))
            return deb;
    }
    return {};
}

// The same packages under the next version (the version and the dependency between them).
QStringList TestPackages::repackedAsNewer()
{
    // Appending ".1" gives a version that dpkg orders after the built one; for example, 3.0-1
    // becomes 3.0-1.1.
    const QString newerVersion = version_ + QStringLiteral(".1");
    QStringList newer;
    for (const QString& deb : std::as_const(debs_)) {
        // Each .deb gets its own tree named after the file without .deb, and the rebuilt package
        // is written beside that tree.
        const QString tree =
            work_.filePath(QStringLiteral("repack/") + QFileInfo(deb).completeBaseName());
        QDir().mkpath(tree);
        // -R unpacks the control files as well, so DEBIAN/control can be edited and packed again.
        const Run unpacked = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-R"), deb, tree});
        if (unpacked.exitCode != 0) {
            qWarning().noquote() << unpacked.output;
            return {};
        }
        QFile control(tree + QStringLiteral("/DEBIAN/control"));
        if (!control.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(control.readAll());
        control.close();
        // Only the exact Version line and exact-equal dependencies change: the tools' dependency
        // on the dispatcher of the same version. Dependencies with >= on libraries stay as they
        // were.
        text.replace(QStringLiteral("Version: ") + version_ + u'\n',
                     QStringLiteral("Version: ") + newerVersion + u'\n');
        text.replace(QStringLiteral("(= ") + version_ + u')',
                     QStringLiteral("(= ") + newerVersion + u')');
        if (!control.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        control.write(text.toUtf8());
        control.close();
        const QString built = tree + QStringLiteral(".deb");
        // --root-owner-group makes the packed files owned by root whatever user runs the test.
        const Run packed =
            run(QStringLiteral("dpkg-deb"),
                {QStringLiteral("--root-owner-group"), QStringLiteral("-b"), tree, built}, 120000);
        // Any failure returns an empty list, and the caller's size comparison with debs_ reports
        // it.
        if (packed.exitCode != 0) {
            qWarning().noquote() << packed.output;
            return {};
        }
        newer << built;
    }
    return newer;
}

void TestPackages::initTestCase()
{
    QVERIFY(work_.isValid());
    version_ = packageVersion();
    // The package version must begin with the program's version and may carry more after it.
    QVERIFY2(version_.startsWith(QStringLiteral(MOVEXA_VERSION)), qPrintable(version_));
    // cpack packs the programs built in this tree; it builds nothing.
    const QString out = work_.filePath(QStringLiteral("out"));
    // cpack may take up to 400 s, and -B sends the packages into the test's own folder rather than
    // the build tree.
    const Run packed =
        run(QStringLiteral(MOVEXA_CPACK),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
             QStringLiteral(MOVEXA_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out},
            400000);
    QVERIFY2(packed.exitCode == 0, qPrintable(packed.output));
    // Every .deb that cpack wrote is collected, and the count must equal the number of package
    // names.
    for (const QString& name : QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files))
        debs_ << QDir(out).filePath(name);
    QCOMPARE(debs_.size(), packageNames.size());

    root_ = work_.filePath(QStringLiteral("root"));
    for (const QString& deb : std::as_const(debs_)) {
        // -x extracts only the files, without running any maintainer scripts, so unpacking needs
        // no root.
        const Run unpacked = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root_});
        QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.output));
    }
    // The programs' data folder when none is named: the user's own, in this test's HOME.
    qunsetenv("MOVEXA_HOME");
    qunsetenv("MOVEXA_DATABASE");
    // Without XDG_DATA_HOME the default data location resolves under HOME, which is where
    // dataHome_ points.
    qunsetenv("XDG_DATA_HOME");
    // dispatcherStartsOnAFreshDataFolder runs before the apt test in declaration order and expects
    // this folder not to exist yet.
    dataHome_ = QDir::home().filePath(QStringLiteral(".local/share/Movexa"));
}

void TestPackages::packages_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("dependsAlso");
    // Every package depends on the Qt libraries its binaries link (found by dpkg-shlibdeps);
    // the tools need the dispatcher of the same version for the demo.
    QTest::newRow("dispatcher") << "movexa"
                                << "libqt6multimedia6";
    QTest::newRow("reports") << "movexa-reports"
                             << "libxlsxwriter";
    QTest::newRow("language") << "movexa-language"
                              << "libqt6widgets6";
    QTest::newRow("parvel") << "movexa-parvel"
                            << "libqt6serialport6";
    // The tools package must name the dispatcher with the same version, for example "movexa (=
    // 3.0-1)", as literal text in Depends.
    QTest::newRow("tools") << "movexa-tools"
                           << "movexa (= " + packageVersion() + ")";
}

void TestPackages::packages()
{
    QFETCH(QString, package);
    QFETCH(QString, dependsAlso);
    const QString deb = debFor(package);
    // An empty result lists the .deb files found, so the failure shows which package names cpack
    // used.
    QVERIFY2(!deb.isEmpty(), qPrintable(debs_.join(u' ')));
    const Run fields =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Package"),
                                         QStringLiteral("Version"), QStringLiteral("Depends")});
    QCOMPARE(fields.exitCode, 0);
    QVERIFY2(fields.output.contains(QStringLiteral("Package: ") + package + u'\n'),
             qPrintable(fields.output));
    QVERIFY2(fields.output.contains(QStringLiteral("Version: ") + version_ + u'\n'),
             qPrintable(fields.output));
    // "libc6 (>=" and libqt6core6 are expected in every package, as evidence that shared-library
    // dependencies were computed and not written by hand.
    for (const QString& dependency :
         {QStringLiteral("libc6 (>="), QStringLiteral("libqt6core6"), dependsAlso})
        QVERIFY2(fields.output.contains(dependency), qPrintable(fields.output));
}

void TestPackages::layout_data()
{
    QTest::addColumn<QString>("path");
    for (const char* path :
         {"usr/bin/Movexa", "usr/bin/MovexaReports", "usr/bin/MovexaLanguage", "usr/bin/Parvel",
          "usr/bin/movexa-boardsim", "usr/bin/movexa-gsmsim", "usr/bin/movexa-migrate",
          "usr/bin/movexa-demo", "usr/bin/movexa-backup", MOVEXA_PRIVATE_DIR "/MovexaSound",
          "usr/share/movexa/sounds/call.wav", "usr/share/movexa/autostart/movexa.desktop",
          "usr/lib/udev/rules.d/60-movexa.rules", "usr/lib/systemd/user/movexa.service",
          "usr/share/doc/movexa/README.md"})
        QTest::newRow(path) << QString::fromLatin1(path);
    for (const QString& package : packageNames) {
        for (const char* file : {"copyright", "changelog.gz"}) {
            const QString path =
                QStringLiteral("usr/share/doc/%1/%2").arg(package, QLatin1String(file));
            QTest::newRow(qPrintable(path)) << path;
        }
    }
    // The four programs with a menu entry each get a .desktop file, an SVG and four PNG sizes,
    // which adds 24 rows; the tools package has no entry.
    for (const char* icon : {"movexa", "movexa-reports", "movexa-language", "movexa-parvel"}) {
        const QString name = QString::fromLatin1(icon);
        QStringList paths = {
            QStringLiteral("usr/share/applications/%1.desktop").arg(name),
            QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(name)};
        for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
            paths << QStringLiteral("usr/share/icons/hicolor/%1/apps/%2.png")
                         .arg(QLatin1String(size), name);
        for (const QString& path : std::as_const(paths))
            QTest::newRow(qPrintable(path)) << path;
    }
}

void TestPackages::layout()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo::exists(installed(path)), qPrintable(path));
    // The sound helper lives outside usr/bin and must also be executable.
    if (path.startsWith(QLatin1String("usr/bin/")) || path.endsWith(QLatin1String("MovexaSound")))
        QVERIFY(QFileInfo(installed(path)).isExecutable());
    if (path.endsWith(QLatin1String(".png"))) {
        QFile png(installed(path));
        QVERIFY(png.open(QIODevice::ReadOnly));
        // The 8-byte PNG signature shows that the file really is a PNG and not just a file with
        // that extension.
        QCOMPARE(png.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
    }
}

void TestPackages::onlyTheirOwnFolders()
{
    // Nothing of the build, no data files: a package holds programs and what they read.
    static const QStringList allowed = {QStringLiteral("usr/bin/"),
                                        QStringLiteral(MOVEXA_PRIVATE_DIR "/"),
                                        QStringLiteral("usr/lib/udev/rules.d/"),
                                        QStringLiteral("usr/lib/systemd/user/"),
                                        QStringLiteral("usr/share/movexa/"),
                                        QStringLiteral("usr/share/applications/"),
                                        QStringLiteral("usr/share/icons/hicolor/"),
                                        QStringLiteral("usr/share/doc/")};
    const QStringList files = snapshot(root_).keys();
    // The layout rows alone name 49 files, so a count above 40 keeps an empty or truncated root
    // from passing the loop with nothing checked.
    QVERIFY(files.size() > 40);
    for (const QString& file : files) {
        const bool inPlace =
            std::any_of(allowed.begin(), allowed.end(),
                        [&](const QString& prefix) { return file.startsWith(prefix); });
        QVERIFY2(inPlace, qPrintable(file));
        // Even inside the allowed folders there must be no database, no settings file, no static
        // library and nothing from CMake.
        QVERIFY2(!file.contains(QLatin1String("Movexa.db")) &&
                     !file.endsWith(QLatin1String(".ini")) && !file.endsWith(QLatin1String(".a")) &&
                     !file.contains(QLatin1String("CMake")),
                 qPrintable(file));
    }
}

void TestPackages::allReportPlugins()
{
    const QStringList built = reportPluginsIn(QStringLiteral(MOVEXA_BUILD_DIR "/reports"));
    // At least four report plug-ins must have been built, and the installed folder must hold
    // exactly the same names.
    QVERIFY2(built.size() >= 4, qPrintable(built.join(u' ')));
    QCOMPARE(reportPluginsIn(installed(QStringLiteral(MOVEXA_PRIVATE_DIR))), built);
}

void TestPackages::versions_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"Movexa", "MovexaReports", "MovexaLanguage", "Parvel", "movexa-boardsim", "movexa-gsmsim",
          "movexa-migrate", "movexa-demo", "movexa-backup"})
        QTest::newRow(name) << QStringLiteral("usr/bin/") + QLatin1String(name)
                            << QString::fromLatin1(name);
    // The sound helper is not in usr/bin, so its row names the private folder.
    QTest::newRow("MovexaSound") << MOVEXA_PRIVATE_DIR "/MovexaSound"
                                 << "MovexaSound";
}

void TestPackages::versions()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    // Asked on a console without any display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, the program must answer --version without any GUI
    // platform. Because channels are merged, even a warning on stderr would break the exact
    // comparison below.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(variable));
    const Run asked = run(installed(program), {QStringLiteral("--version")}, 20000, environment);
    QCOMPARE(asked.exitCode, 0);
    QCOMPARE(asked.output, name + u' ' + QString::fromUtf8(BuildVersion::text()) + u'\n');
}

void TestPackages::desktopEntries_data()
{
    QTest::addColumn<QString>("entry");
    for (const char* entry : {"movexa", "movexa-reports", "movexa-language", "movexa-parvel"})
        QTest::newRow(entry) << QString::fromLatin1(entry);
}

void TestPackages::desktopEntries()
{
    QFETCH(QString, entry);
    const QString path = installed(QStringLiteral("usr/share/applications/%1.desktop").arg(entry));
    // A desktop entry passes only with exit code 0 and no line mentioning an error.
    const Run validated = run(QStringLiteral("desktop-file-validate"), {path});
    QVERIFY2(validated.exitCode == 0 && !validated.output.contains(QLatin1String("error")),
             qPrintable(validated.output));
    // The .desktop file is read as an INI file, and its keys sit in the "Desktop Entry" group.
    QSettings desktop(path, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    QVERIFY(!desktop.value(QStringLiteral("Name")).toString().isEmpty());
    QVERIFY(!desktop.value(QStringLiteral("Name[cs]")).toString().isEmpty());
    QVERIFY(!desktop.value(QStringLiteral("GenericName[cs]")).toString().isEmpty());
    QCOMPARE(desktop.value(QStringLiteral("Icon")).toString(), entry);
    // The program it starts is in the packages, by the name the menu runs it with.
    const QString exec = desktop.value(QStringLiteral("Exec")).toString();
    // Exec is joined to usr/bin as it stands, so it must be a bare program name with no path or
    // arguments.
    QVERIFY2(QFileInfo(installed(QStringLiteral("usr/bin/") + exec)).isExecutable(),
             qPrintable(exec));
}

void TestPackages::dispatcherStartsOnAFreshDataFolder()
{
    QVERIFY(!QFileInfo::exists(dataHome_));
    // Taken before the run, so the comparison afterwards shows the dispatcher wrote nothing under
    // its installed files.
    const auto programsBefore = snapshot(installed(QStringLiteral("usr")));
    DispatcherProcess movexa(installed(QStringLiteral("usr/bin/Movexa")), {});
    QVERIFY2(movexa.waitForEvent(QStringLiteral("Program spuštěn")), qPrintable(movexa.output()));
    // The second event must carry this build's version text, which shows that the unpacked program
    // and not some other copy was started.
    QVERIFY2(movexa.waitForEvent(QStringLiteral("Verze programu: Movexa %1")
                                     .arg(QString::fromUtf8(BuildVersion::text()))),
             qPrintable(movexa.output()));
    QVERIFY(movexa.stop());
    // Its data went to the user's folder, none beside the installed files.
    QVERIFY(QFileInfo::exists(dataHome_ + QStringLiteral("/Movexa.db")));
    QCOMPARE(snapshot(installed(QStringLiteral("usr"))), programsBefore);
}

void TestPackages::reportsViewerListsItsPlugins()
{
    const QString folder = installed(QStringLiteral(MOVEXA_PRIVATE_DIR));
    const Run listed =
        run(installed(QStringLiteral("usr/bin/MovexaReports")), {QStringLiteral("--list-reports")});
    QCOMPARE(listed.exitCode, 0);
    QStringList lines = listed.output.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // The viewer first names the folder it searched, then prints one line per plug-in: the
    // plug-in's path, a tab, and non-empty text.
    QCOMPARE(lines.takeFirst(), QStringLiteral("plug-ins in ") + folder);
    QCOMPARE(lines.size(), reportPluginsIn(folder).size());
    for (const QString& line : std::as_const(lines)) {
        const QStringList fields = line.split(u'\t');
        QCOMPARE(fields.size(), 2);
        QVERIFY2(fields[0].startsWith(folder + QStringLiteral("/MXR")), qPrintable(line));
        QVERIFY2(!fields[1].trimmed().isEmpty(), qPrintable(line));
    }
}

void TestPackages::soundHelperFound()
{
    // The demo from the unpacked packages starts the dispatcher beside it, which plays the
    // emergency call's sound through its helper; without the helper the same run reports an
    // alarm without sound, so the check can tell the two apart.
    const QString helper = installed(QStringLiteral(MOVEXA_PRIVATE_DIR "/MovexaSound"));
    // The same demo runs twice, once with the helper and once with it renamed away. It is renamed
    // back before any check, so a failing check cannot leave it missing for the tests that follow.
    for (const bool withHelper : {true, false}) {
        if (!withHelper)
            QVERIFY(QFile::rename(helper, helper + QStringLiteral(".away")));
        // Each run gets its own home through --home, so the demo never touches dataHome_.
        QTemporaryDir home;
        // Without a display the demo runs the dispatcher offscreen and shows its events.
        QProcessEnvironment console = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            console.remove(QLatin1String(variable));
        const Run demo =
            run(installed(QStringLiteral("usr/bin/movexa-demo")),
                {QStringLiteral("--home"), home.path(), QStringLiteral("--interval"),
                 QStringLiteral("60"), QStringLiteral("--duration"), QStringLiteral("14")},
                60000, console);
        if (!withHelper)
            QVERIFY(QFile::rename(helper + QStringLiteral(".away"), helper));
        QVERIFY2(demo.output.contains(QLatin1String("emergency call on board")),
                 qPrintable(demo.output));
        // The message about an alarm without sound must appear exactly when the helper is missing.
        QVERIFY2(demo.output.contains(QLatin1String("Alarm bez zvuku")) != withHelper,
                 qPrintable(demo.output));
    }
}

void TestPackages::lintianFindsNoError()
{
    // --fail-on error makes lintian exit non-zero on errors only, and a display limit of 0 shows
    // every occurrence of a tag.
    QStringList arguments = {QStringLiteral("--fail-on"), QStringLiteral("error"),
                             QStringLiteral("--tag-display-limit"), QStringLiteral("0")};
    arguments << debs_;
    const Run checked = run(QStringLiteral("lintian"), arguments, 400000);
    // Warnings are shown, not failed on.
    qInfo().noquote() << checked.output;
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.output));
    // Any line starting with "E: " also fails the test, independent of lintian's exit code.
    QVERIFY2(!checked.output.contains(
                 QRegularExpression(QStringLiteral("^E: "), QRegularExpression::MultilineOption)),
             qPrintable(checked.output));
}

void TestPackages::installUpgradeAndPurgeWithApt()
{
    if (::geteuid() != 0)
        QSKIP("installing with apt needs root (CI runs make test as root)");
    if (QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty())
        QSKIP("no apt-get on this machine");
    // When any of the packages is already installed, the test skips, so it never purges an
    // installation it did not make.
    for (const QString& name : packageNames) {
        if (packageInstalled(name))
            QSKIP(qPrintable(name + QStringLiteral(" is installed on this machine already: "
                                                   "left alone")));
    }
    // Armed before the install, so even a partly successful install is purged.
    PurgeAtEnd purge;
    purge.armed = true;
    // Installing local .deb paths lets apt pull in the library dependencies from its configured
    // sources.
    const Run install = apt(QStringList{QStringLiteral("install"), QStringLiteral("-y"),
                                        QStringLiteral("--no-install-recommends")} +
                            debs_);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    for (const QString& name : packageNames)
        QVERIFY2(packageInstalled(name), qPrintable(name));

    // A few seconds of the dispatcher from /usr/bin on the user's data folder.
    QDir(dataHome_).removeRecursively();
    {
        // The inner scope destroys the process object before the data folder is snapshotted.
        DispatcherProcess movexa(QStringLiteral("/usr/bin/Movexa"), {});
        QVERIFY2(movexa.waitForEvent(QStringLiteral("Verze programu: Movexa ")),
                 qPrintable(movexa.output()));
        // After 3 s the dispatcher must still be running, not just have printed its version.
        QTest::qWait(3000);
        QVERIFY2(movexa.isRunning(), qPrintable(movexa.output()));
        QVERIFY(movexa.stop());
    }
    const auto data = snapshot(dataHome_);
    QVERIFY(data.contains(QStringLiteral("Movexa.db")));
    // The user's settings folder is recorded so the purge can be shown to leave it untouched.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const auto settings = snapshot(config);

    // An upgrade to a later version of the same packages, and then the purge, leave the
    // user's data and settings as they were.
    const QStringList newer = repackedAsNewer();
    // A matching count means every package was repacked; repackedAsNewer returns an empty list on
    // any failure.
    QCOMPARE(newer.size(), debs_.size());
    const Run upgrade = apt(QStringList{QStringLiteral("install"), QStringLiteral("-y")} + newer);
    QVERIFY2(upgrade.exitCode == 0, qPrintable(upgrade.output));
    // apt's summary must count every package as upgraded; with five packages that reads "5
    // upgraded".
    QVERIFY2(upgrade.output.contains(QStringLiteral("%1 upgraded").arg(debs_.size())),
             qPrintable(upgrade.output));
    const Run upgraded =
        run(QStringLiteral("dpkg-query"),
            {QStringLiteral("-W"), QStringLiteral("-f=${Version}"), QStringLiteral("movexa")});
    // The dispatcher package must now report exactly the repacked version.
    QCOMPARE(upgraded.output, version_ + QStringLiteral(".1"));
    QCOMPARE(snapshot(dataHome_), data);

    const Run purged =
        apt(QStringList{QStringLiteral("purge"), QStringLiteral("-y")} + packageNames);
    QVERIFY2(purged.exitCode == 0, qPrintable(purged.output));
    // Disarmed only after a purge that succeeded; when the purge fails, QVERIFY returns and the
    // destructor tries again.
    purge.armed = false;
    for (const QString& name : packageNames)
        QVERIFY2(!packageInstalled(name), qPrintable(name));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/bin/Movexa")));
    // Purging must also remove the private folder that holds the helper and the report plug-ins.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/" MOVEXA_PRIVATE_DIR)));
    QCOMPARE(snapshot(dataHome_), data);
    QCOMPARE(snapshot(config), settings);
}

QTEST_GUILESS_MAIN(TestPackages)
#include "tst_packages.moc"
