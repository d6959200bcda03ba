#include "fixture_intake.h"

#include "SupportMail.h"
#include "SupportMailPanel.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_SupportMailPanel.h"
#include "ui_TFrmMain.h"

#include <QDesktopServices>
#include <QSettings>
#include <QtTest>

// Takes the addresses the program opens instead of a mail program.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void open(const QUrl& url) { urls << url; }
    QList<QUrl> urls;
};

// The support e-mail of the page "System" through the main window on a real database.
class TestSupportMail : public QObject
{
    Q_OBJECT

    UrlRecorder recorder;
    std::unique_ptr<IntakeFixture> shared;

    static void setDefaultAddress(const QString& address)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Tervolt", "Movexa");
        if (address.isNull())
            settings.remove("Support/EmailTo");
        else
            settings.setValue("Support/EmailTo", address);
    }

    static Ui::SupportMailPanel* panel(IntakeFixture& fixture)
    {
        return fixture.window().supportMailPanel().ui();
    }

    // A text put into an edit as typing does, and the edit left (Enter ends the editing as
    // leaving does).
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        edit->setModified(true);
        QTest::keyClick(edit, Qt::Key_Return);
    }

private slots:
    void initTestCase() { QDesktopServices::setUrlHandler("mailto", &recorder, "open"); }
    void cleanupTestCase()
    {
        shared.reset();
        QDesktopServices::unsetUrlHandler("mailto");
    }
    void init() { recorder.urls.clear(); }

    void startAddress_data()
    {
        QTest::addColumn<QString>("stored");         // null: never stored
        QTest::addColumn<QString>("programDefault"); // Support/EmailTo, null: none
        QTest::addColumn<QString>("shown");
        QTest::newRow("never stored") << QString() << QString() << SupportMail::DefaultAddress;
        QTest::newRow("never stored, default set") << QString() << "servis@firma.cz"
                                                   << "servis@firma.cz";
        QTest::newRow("stored") << "jiny@firma.cz"
                                << "servis@firma.cz"
                                << "jiny@firma.cz";
        QTest::newRow("stored empty") << "" << QString() << "";
        QTest::newRow("stored blanks") << "   " << QString() << "   ";
    }
    // The page also names the build the workstation runs, as the program sets it at start.
    void versionShown()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0 (git 0123456789)"));
        IntakeFixture fixture;
        QVERIFY(fixture.startWindow());
        QCOMPARE(fixture.window().ui()->LblVersion->text(),
                 QStringLiteral("0.1.0 (git 0123456789)"));
        QCoreApplication::setApplicationVersion({});
    }

    // "Podpora" is shown only while the address, trimmed, is not empty.
    void startAddress()
    {
        QFETCH(QString, stored);
        QFETCH(QString, programDefault);
        QFETCH(QString, shown);
        setDefaultAddress(programDefault);
        IntakeFixture fixture;
        if (!stored.isNull())
            fixture.dm().SetSetting("EdtEmailTo", stored);
        QVERIFY(fixture.startWindow());
        QCOMPARE(panel(fixture)->EdtEmailTo->text(), shown);
        QCOMPARE(!panel(fixture)->PnlEmail->isHidden(), !shown.trimmed().isEmpty());
        const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            TFrmMain& window = fixture.window();
            window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtSettings);
            window.ui()->PgCtrlSettings->setCurrentWidget(window.ui()->TaShtSystem);
            // The page itself: the window shows the lock screen until somebody logs in.
            QVERIFY(window.ui()->TaShtSystem->grab().save(shots + "/system_page_" +
                                                          QTest::currentDataTag() + ".png"));
        }
        setDefaultAddress({});
    }

    // Each field is stored when left changed; an emptied address stays empty at the next start.
    void fieldsAreStored()
    {
        {
            IntakeFixture fixture;
            QVERIFY(fixture.startWindow());
            Ui::SupportMailPanel* ui = panel(fixture);
            type(ui->EdtEmailSubject, "Dotaz z dispečinku");
            ui->MemEmailBody->textCursor().insertText("Dobrý den");
            QFocusEvent focusOut(QEvent::FocusOut);
            QCoreApplication::sendEvent(ui->MemEmailBody, &focusOut);
            type(ui->EdtEmailTo, "");
            QVERIFY(ui->PnlEmail->isHidden());
            QCOMPARE(fixture.dm().GetSetting("EdtEmailTo"), QString());
            QCOMPARE(fixture.dm().GetSetting("EdtEmailSubject"), "Dotaz z dispečinku");
            QCOMPARE(fixture.dm().GetSetting("MemEmailBody"), "Dobrý den");
            type(ui->EdtEmailTo, "x@y.cz");
            QVERIFY(!ui->PnlEmail->isHidden());
            QCOMPARE(fixture.dm().GetSetting("EdtEmailTo"), "x@y.cz");
        }
    }

    void mailAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("Czech text, lines")
            << "podpora@tervolt.cz"
            << "Dotaz z dispečinku"
            << "Dobrý den,\nprosím o pomoc."
            << QByteArray("mailto:podpora@tervolt.cz?subject=Dotaz%20z%20dispe%C4%8Dinku&body="
                          "Dobr%C3%BD%20den%2C%0D%0Apros%C3%ADm%20o%20pomoc.");
        QTest::newRow("CR LF and CR")
            << "a@b.cz"
            << ""
            << "1\r\n2\r3" << QByteArray("mailto:a@b.cz?subject=&body=1%0D%0A2%0D%0A3");
        // Nothing typed adds a recipient, a header or a field.
        QTest::newRow("hostile")
            << " a@b.cz?cc=x@evil.cz "
            << "x&bcc=y@evil.cz"
            << "a=b&c+d%20"
            << QByteArray("mailto:a@b.cz%3Fcc%3Dx@evil.cz?subject=x%26bcc%3Dy%40evil.cz&body=a%3Db%"
                          "26c%2Bd%2520");
    }
    // "Podpora" opens the mail program with the address, subject and text.
    void mailAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QByteArray, url);
        // One window for all cases (nothing here is read at start); the last test to start one.
        if (!shared) {
            shared = std::make_unique<IntakeFixture>();
            QVERIFY(shared->startWindow());
            Ui::TFrmMain* main = shared->window().ui();
            QCOMPARE(main->LblLanguage->text(), "Jazyk zobrazení:");
            QCOMPARE(main->ChBLoggingToFile->text(), "Zápis událostí do souboru");
            QCOMPARE(main->ChBCallBackEnable->text(),
                     "Povolení zpětného vytočení u tísňového volání");
        }
        Ui::SupportMailPanel* ui = panel(*shared);
        ui->EdtEmailTo->setText(address);
        ui->EdtEmailSubject->setText(subject);
        ui->MemEmailBody->setPlainText(body);
        QTest::mouseClick(ui->BitBtnEmail, Qt::LeftButton);
        QCOMPARE(recorder.urls.size(), 1);
        QCOMPARE(recorder.urls.first().toEncoded(), url);
        const QUrlQuery query(recorder.urls.first());
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);
    }
};

QTEST_MAIN(TestSupportMail)
#include "tst_supportmail.moc"
