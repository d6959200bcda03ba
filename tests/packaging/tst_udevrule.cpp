// The udev rule of the dispatcher's package: its match keys as written, and udev's own verdict
// on a simulated FTDI receiver board (umockdev) and on a serial adapter of another vendor.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// A USB serial converter as the kernel shows it: the USB device, its interface, the
// usb-serial port and its tty.
QByteArray deviceDescription(const QString& vendor)
{
    return QStringLiteral(
               "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2\n"
               "N: bus/usb/001/005\n"
               "E: DEVNAME=/dev/bus/usb/001/005\n"
               "E: DEVTYPE=usb_device\n"
               "E: SUBSYSTEM=usb\n"
               "A: idVendor=%1\n"
               "A: idProduct=6001\n"
               "A: product=USB serial converter\n"
               "A: serial=HLV0001\n"
               "\n"
               "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0\n"
               "E: DEVTYPE=usb_interface\n"
               "E: SUBSYSTEM=usb\n"
               "A: bInterfaceClass=ff\n"
               "\n"
               "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB250\n"
               "E: SUBSYSTEM=usb-serial\n"
               "\n"
               "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB250/tty/ttyUSB250\n"
               "N: ttyUSB250\n"
               "E: DEVNAME=/dev/ttyUSB250\n"
               "E: MAJOR=188\n"
               "E: MINOR=250\n"
               "E: SUBSYSTEM=tty\n")
        .arg(vendor)
        .toUtf8();
}

const char* const ttyPath =
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB250/tty/ttyUSB250";

// The rule's lines without comments, each as its list of key-operator-value triples.
QList<QStringList> ruleKeys(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<QStringList> rules;
    static const QRegularExpression pair(
        QStringLiteral(R"(([A-Z_]+(?:\{[^}]+\})?)\s*(==|!=|\+=|:=|=)\s*"([^"]*)\")"));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QStringList keys;
        for (const auto& match : pair.globalMatch(line))
            keys << match.captured(1) + match.captured(2) + match.captured(3);
        rules << keys;
    }
    return rules;
}

// udevadm test keeps what it found about the device in udev's runtime database; the simulated
// port has a number no real one is likely to have, and its entries go before and after.
void forgetSimulatedPort()
{
    QFile::remove(QStringLiteral("/run/udev/data/c188:250"));
    const QDir tags(QStringLiteral("/run/udev/tags"));
    for (const QString& tag : tags.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QFile::remove(tags.filePath(tag + QStringLiteral("/c188:250")));
}

// Removes the rule put in udev's runtime folder for the test, whatever happens.
struct RuntimeRule
{
    QString path;
    ~RuntimeRule()
    {
        if (!path.isEmpty())
            QFile::remove(path);
        forgetSimulatedPort();
    }
};

} // namespace

class TestUdevRule : public QObject
{
    Q_OBJECT

private slots:
    void matchKeys();
    void udevAppliesItToTheBoards_data();
    void udevAppliesItToTheBoards();
};

void TestUdevRule::matchKeys()
{
    const QList<QStringList> rules = ruleKeys(QStringLiteral(MOVEXA_UDEV_RULE));
    QCOMPARE(rules.size(), 1);
    const QStringList expected = {QStringLiteral("SUBSYSTEM==tty"),
                                  QStringLiteral("SUBSYSTEMS==usb"),
                                  QStringLiteral("ATTRS{idVendor}==0403"),
                                  QStringLiteral("GROUP=dialout"),
                                  QStringLiteral("MODE=0660"),
                                  QStringLiteral("TAG+=uaccess")};
    QCOMPARE(rules.first(), expected);
    // Before 73-seat-late.rules, which turns the uaccess tag into the user's access.
    QVERIFY(QFileInfo(QStringLiteral(MOVEXA_UDEV_RULE)).fileName() < QStringLiteral("73"));
}

void TestUdevRule::udevAppliesItToTheBoards_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<bool>("applies");
    QTest::newRow("FTDI receiver board") << "0403" << true;
    QTest::newRow("serial adapter of another vendor") << "067b" << false;
}

void TestUdevRule::udevAppliesItToTheBoards()
{
    QFETCH(QString, vendor);
    QFETCH(bool, applies);
    const QString udevadm = QStandardPaths::findExecutable(QStringLiteral("udevadm"));
    const QString umockdev = QStandardPaths::findExecutable(QStringLiteral("umockdev-run"));
    if (udevadm.isEmpty() || umockdev.isEmpty())
        QSKIP("udevadm or umockdev-run missing (scripts/install-deps.sh installs them)");
    // udevadm test reads the rules only from udev's own folders; the runtime one is root's.
    if (::geteuid() != 0)
        QSKIP("putting the rule where udevadm test reads it needs root");

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString description = work.filePath(QStringLiteral("board.umockdev"));
    QFile file(description);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(deviceDescription(vendor));
    file.close();

    forgetSimulatedPort();
    RuntimeRule rule;
    const QString name = QStringLiteral("60-movexa-test-%1.rules").arg(::getpid());
    QVERIFY(QDir().mkpath(QStringLiteral("/run/udev/rules.d")));
    rule.path = QStringLiteral("/run/udev/rules.d/") + name;
    QVERIFY(QFile::copy(QStringLiteral(MOVEXA_UDEV_RULE), rule.path));

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(umockdev, {QStringLiteral("-d"), description, QStringLiteral("--"), udevadm,
                             QStringLiteral("test"), QStringLiteral("--action=add"),
                             QString::fromLatin1(ttyPath)});
    QVERIFY(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    QVERIFY2(process.exitCode() == 0, qPrintable(output));
    // udev read the rule and found nothing wrong in it.
    QVERIFY2(output.contains(QStringLiteral("Reading rules file: ") + rule.path),
             qPrintable(output));
    const QRegularExpression complaint(QRegularExpression::escape(name) +
                                       QStringLiteral(R"(:\d+ (Invalid|Unknown|Failed))"));
    QVERIFY2(!output.contains(complaint), qPrintable(output));

    const bool grouped = output.contains(
        QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(R"(:\d+ GROUP \d+)")));
    const bool moded = output.contains(
        QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(R"(:\d+ MODE 0660)")));
    QCOMPARE(grouped, applies);
    QCOMPARE(moded, applies);
    const QRegularExpression tags(QStringLiteral("^CURRENT_TAGS=(.*)$"),
                                  QRegularExpression::MultilineOption);
    const QString tagList = tags.match(output).captured(1);
    QCOMPARE(tagList.contains(QLatin1String(":uaccess:")), applies);
}

QTEST_GUILESS_MAIN(TestUdevRule)
#include "tst_udevrule.moc"
