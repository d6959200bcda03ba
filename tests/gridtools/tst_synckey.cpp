/*
 * Checks the station-sync key panel of the System page. Without a key the channel reports itself
 * unprotected, and a key typed in is saved as this computer's setting, taking effect from the next
 * start. With a key in the environment variable, the channel is protected and the panel's edit and
 * save button are disabled. Each case builds its own fixture and window, and sets or clears the
 * variable before startWindow.
 */
#include "fixture_intake.h"

#include "SyncKeyPanel.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "UdpCast.h"
#include "ui_SyncKeyPanel.h"

#include <QtTest>

// "Synchronizace stanic" of the page "System": whether the channel has a shared key, and the
// key of this computer.
class TestSyncKey : public QObject
{
    Q_OBJECT

    static Ui::SyncKeyPanel* panel(IntakeFixture& fixture)
    {
        // Gives null when the window has no panel, so a case fails at QVERIFY(ui) rather than
        // crashing.
        auto* found = fixture.window().findChild<SyncKeyPanel*>();
        return found ? found->ui() : nullptr;
    }

private slots:
    void withoutKeyTheChannelIsUnprotected()
    {
        // Cleared first so that a variable set in the shell cannot protect the channel.
        qunsetenv("MOVEXA_SYNC_KEY");
        IntakeFixture fixture;
        QVERIFY(fixture.startWindow());
        Ui::SyncKeyPanel* ui = panel(fixture);
        QVERIFY(ui);
        QVERIFY(!fixture.dm().udpCast()->isProtected());
        QVERIFY2(ui->LblSyncProtection->text().startsWith(QStringLiteral("Nechráněná")),
                 qPrintable(ui->LblSyncProtection->text()));
        QVERIFY(ui->EdtSyncKey->isEnabled());
        QCOMPARE(ui->EdtSyncKey->echoMode(), QLineEdit::Password);

        // Stored as this computer's setting, shown nowhere, in force from the next start.
        ui->EdtSyncKey->setText(QStringLiteral("klic-centra"));
        ui->BtnSyncKeySave->click();
        QCOMPARE(fixture.dm().GetSetting(QStringLiteral("SYNCKEY")), QStringLiteral("klic-centra"));
        // The key does not stay in the edit after saving.
        QVERIFY(ui->EdtSyncKey->text().isEmpty());
        QVERIFY(ui->LblSyncProtection->text().contains(QStringLiteral("příštího spuštění")));
        // SyncKey already returns the saved setting, yet the channel was checked as unprotected
        // above, matching the label's "from the next start".
        QCOMPARE(fixture.dm().SyncKey(), QByteArray("klic-centra"));
    }

    void keyOfTheEnvironmentProtectsTheChannel()
    {
        qputenv("MOVEXA_SYNC_KEY", "klic-z-prostredi");
        IntakeFixture fixture;
        fixture.dm().SetSetting(QStringLiteral("SYNCKEY"), QStringLiteral("jiny-klic"));
        QVERIFY(fixture.startWindow());
        // The environment wins over the setting.
        QCOMPARE(fixture.dm().SyncKey(), QByteArray("klic-z-prostredi"));
        // Unset right after the check, so the variable cannot reach later cases even if a check
        // below fails.
        qunsetenv("MOVEXA_SYNC_KEY");
        Ui::SyncKeyPanel* ui = panel(fixture);
        QVERIFY(ui);
        QVERIFY(fixture.dm().udpCast()->isProtected());
        QVERIFY(ui->LblSyncProtection->text().startsWith(QStringLiteral("Chráněná")));
        QVERIFY(!ui->EdtSyncKey->isEnabled());
        QVERIFY(!ui->BtnSyncKeySave->isEnabled());
    }
};

QTEST_MAIN(TestSyncKey)
#include "tst_synckey.moc"
