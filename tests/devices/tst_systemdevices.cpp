// The kernel-driver backend, as far as it can be tried without a board attached.

#include "FT232.h"
#include "FTDeviceList.h"
#include "FTStatus.h"
#include "SystemUsbBackend.h"

#include <QtTest>

// Runs only while no board is needed: every check holds on a machine with any number of attached
// devices, including none.
class TestSystemDevices : public QObject
{
    Q_OBJECT

private slots:
    // install returns the backend it replaced; keeping it in m_previous lets cleanupTestCase put
    // it back after the last test.
    void initTestCase() { m_previous = UsbBackend::install(std::make_unique<SystemUsbBackend>()); }
    void cleanupTestCase() { UsbBackend::install(std::move(m_previous)); }
    // Clears the reporter after each test, because a test's lambda captures that test's local list
    // by reference and must not be called once the list is gone.
    void cleanup() { SetFTListingErrorReporter({}); }

    void listingWorks()
    {
        QStringList reported;
        SetFTListingErrorReporter([&](const QString& text) { reported << text; });
        int status = -1;
        // The count may be 0; each index below it must still give a description without error.
        const int count = GetFTDeviceCount(&status);
        QCOMPARE(status, FTStatus::Ok);
        QVERIFY(count >= 0);
        for (int index = 0; index < count; ++index) {
            GetFTDeviceDescription(index, &status);
            QCOMPARE(status, FTStatus::Ok);
        }
        // Valid indexes report nothing, so the only report expected comes from the lookup below.
        QVERIFY(reported.isEmpty());
        // Index count is one past the last device, so it names no device on any machine.
        QCOMPARE(GetFTDeviceSerialNo(count, &status), QString());
        QCOMPARE(status, FTStatus::DeviceNotFound);
        QCOMPARE(reported,
                 QStringList{QStringLiteral("GetFTDeviceSerialNo - Device Not Found....")});
    }

    void openingAnAbsentSerialFails_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("texts");
        QTest::addColumn<QString>("message");
        // The process id keeps the serial apart from any real device's serial.
        const QString absent = QStringLiteral("ABSENT-%1").arg(QCoreApplication::applicationPid());
        QTest::newRow("dispatcher") << absent << int(TFT232::Texts::Dispatcher)
                                    << QStringLiteral("Zařízení %1 nelze otevřít").arg(absent);
        QTest::newRow("setup tool") << absent << int(TFT232::Texts::SetupTool)
                                    << QStringLiteral("Device %1 can not open").arg(absent);
        QTest::newRow("empty serial") << QString() << int(TFT232::Texts::Dispatcher)
                                      << QStringLiteral("Zařízení  nelze otevřít");
    }
    void openingAnAbsentSerialFails()
    {
        QFETCH(QString, serial);
        QFETCH(int, texts);
        QFETCH(QString, message);
        try {
            // Construction opens the device, so reaching the next line means an absent serial was
            // opened.
            TFT232 device(serial, TFT232::Texts(texts));
            QFAIL("opened");
        } catch (const TFT232Exception& error) {
            // Texts picks the message's language: Dispatcher gives the Czech text, SetupTool the
            // English one.
            QCOMPARE(error.message(), message);
        }
    }

private:
    std::unique_ptr<UsbBackend> m_previous;
};

QTEST_GUILESS_MAIN(TestSystemDevices)
#include "tst_systemdevices.moc"
