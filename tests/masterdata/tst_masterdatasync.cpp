// A lift entered on one workstation shows on another working on the same database, once the
// refresh request reaches it, without a restart. PC1 is this test's own window (as the operator
// uses it), PC2 a real Movexa process; both on loopback addresses, as in the workstation tests.
#include "fixture_dispatcherprocess.h"
#include "fixture_udp.h"
#include "fixture_users.h"

#include "LiftsPage.h"
#include "MasterDataPages.h"
#include "ProgramPaths.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_LiftsPage.h"
#include "ui_TFrmMain.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Hosts = QStringLiteral("PC1=127.0.0.2;PC2=127.0.0.3");
constexpr int WaitMs = 30000;
} // namespace

class TestMasterDataSync : public QObject
{
    Q_OBJECT

private slots:
    void liftAddedHereShowsOnTheOtherWorkstation()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const quint16 port = FreeUdpPort();
        qputenv("MOVEXA_COMPUTERNAME", "PC1");
        qputenv("MOVEXA_BIND", "127.0.0.2");
        qputenv("MOVEXA_HOSTS", Hosts.toUtf8());
        qputenv("MOVEXA_UDP_PORT", QByteArray::number(port));
        UsersFixture fixture;
        fixture.dm().SetSetting("PEERS", "PC2");
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn("Administrator", "movexa1"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = root.filePath("PC2");
        for (const char* folder : {"data", "home", "config", "cache", "runtime"})
            QDir().mkpath(home + u'/' + QLatin1String(folder));
        QFile::setPermissions(home + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home + "/home");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        env.insert("MOVEXA_HOME", home + "/data");
        env.insert("MOVEXA_DATABASE", ProgramPaths::databaseLocation());
        env.insert("MOVEXA_COMPUTERNAME", "PC2");
        env.insert("MOVEXA_BIND", "127.0.0.3");
        env.insert("MOVEXA_TRACE", "1");
        env.insert("MOVEXA_USB", "system");
        env.remove("MOVEXA_USB_SIM");
        DispatcherProcess pc2("PC2", env);
        pc2.start(QStringLiteral(MOVEXA_EXE));
        QVERIFY(pc2.waitFor(
            "started", [](const TraceLine&) { return true; }, WaitMs));

        // Entered on the lifts page of PC1.
        Ui::TFrmMain* ui = fixture.window().ui();
        ui->PgCtrlMain->setCurrentWidget(ui->TaShtLifts);
        Ui::LiftsPage* lifts = fixture.window().masterData().lifts().ui();
        lifts->BtnMobilAdd->click();
        lifts->DBEdtMobilUlice->setText("Kounicova 12");
        lifts->DBEdtMobilTelefonniCislo->setText("123456789");
        lifts->BtnMobilPost->click();
        const qint64 idMobil =
            fixture.scalar("SELECT IdMobil FROM Mobily WHERE Ulice = 'Kounicova 12'").toLongLong();
        QVERIFY(idMobil > 0);
        const auto announcedToPC2 = [&](const TraceLine& line) {
            return line.value("dataset") == "AQbeMobil" && line.number("key") == idMobil;
        };
        // The other workstations hear of it five seconds later (on this window's clock).
        QVERIFY(!pc2.waitFor("request", announcedToPC2, 1500));
        fixture.advance(6);

        const std::optional<TraceLine> shown = pc2.waitFor("request", announcedToPC2, WaitMs);
        QVERIFY2(shown, "PC2 got no refresh request for the lift");
        QCOMPARE(shown->value("listed"), QStringLiteral("1"));
        QCOMPARE(shown->number("lifts"), qint64(1));
        QVERIFY(pc2.stop());
    }
};

QTEST_MAIN(TestMasterDataSync)
#include "tst_masterdatasync.moc"
