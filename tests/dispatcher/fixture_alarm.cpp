/*
 * Inserts rows into a DispatcherFixture's database, writes sound files and answers dialogs for the
 * alarm console tests. Every insert goes through insertReturningKey, which runs an INSERT ...
 * RETURNING through the data module's SelectValue and stops the whole process when no key comes
 * back, so callers use the key unchecked. writeWav builds a silent mono 16-bit 8 kHz PCM file with
 * its header written field by field. answerNextBox arms a polling timer that clicks a button in
 * the next modal message box.
 */
#include "fixture_alarm.h"

#include "fixture_dispatcher.h"

#include "TDmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>

namespace AlarmRows {

namespace {

QVariant insertReturningKey(DispatcherFixture& fixture, const QString& sql,
                            const QVariantList& values)
{
    const QVariant key = fixture.dm().SelectValue(sql, values);
    // An invalid QVariant means the statement gave no row; qFatal ends the run, since every later
    // step would use a missing key.
    if (!key.isValid())
        qFatal("insert failed: %s", qPrintable(sql));
    return key;
}

} // namespace

int addLine(DispatcherFixture& fixture, const QString& computerName, const QString& dstComputer,
            int typeCall, const QString& deviceName)
{
    // ModemName is the device name after a fixed prefix, and ComPort is always 0.
    return insertReturningKey(
               fixture,
               QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, "
                              "TypeCall, DeviceName, DstComputer) VALUES (?, ?, 0, "
                              "?, ?, ?) RETURNING IdModem"),
               {QStringLiteral("Halvox ") + deviceName, computerName, typeCall, deviceName,
                dstComputer})
        .toInt();
}

int addLiftWithClient(DispatcherFixture& fixture, const QString& telefon, const QString& obec,
                      const QString& firma)
{
    // The client goes in first because the lift row takes its IdKlient.
    const int idKlient =
        insertReturningKey(fixture,
                           QStringLiteral("INSERT INTO Klienti (Firma, Obec, Ulice, Poznamka) "
                                          "VALUES (?, 'Praha', 'Klientská 1', 'klient') "
                                          "RETURNING IdKlient"),
                           {firma})
            .toInt();
    // The serial is built from the phone's last four characters, e.g. '123456789' gives 'SN-6789'.
    return insertReturningKey(
               fixture,
               QStringLiteral("INSERT INTO Mobily (IdKlient, TelefonniCislo, VyrobniCislo, Obec, "
                              "Ulice, Poznamka) VALUES (?, ?, ?, ?, 'Výtahová 5', 'výtah') "
                              "RETURNING IdMobil"),
               {idKlient, telefon, QStringLiteral("SN-") + telefon.right(4), obec})
        .toInt();
}

qint64 addCall(DispatcherFixture& fixture, int idModem, int idMobil, double casPrijmu,
               const QVariant& casVyrizeni)
{
    // An invalid casVyrizeni becomes a typed double null, so SQL NULL is bound and the call stays
    // open.
    return insertReturningKey(
               fixture,
               QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu, CasVyrizeni, "
                              "VyrizenoZ) VALUES (?, ?, ?, ?, 'kept') RETURNING IdVolani"),
               {idModem, idMobil, casPrijmu,
                casVyrizeni.isValid() ? casVyrizeni : QVariant(QMetaType(QMetaType::Double))})
        .toLongLong();
}

qint64 addRecord(DispatcherFixture& fixture, const QString& table, int idModem, int idMobil,
                 double casPrijmu)
{
    // The table name is one of the test's own constants.
    return insertReturningKey(fixture,
                              QStringLiteral("INSERT INTO %1 (IdModem, IdMobil, CasPrijmu) VALUES "
                                             "(?, ?, ?) RETURNING Id")
                                  .arg(table),
                              {idModem, idMobil, casPrijmu})
        .toLongLong();
}

QString writeWav(const QString& path, int milliseconds)
{
    // 8000 samples a second at 2 bytes each: 200 ms gives 8000*2*200/1000 = 3200 data bytes.
    const quint32 rate = 8000;
    const quint32 dataBytes = rate * 2 * quint32(milliseconds) / 1000;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts all that follows this field: 36 header bytes plus the data.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // fmt chunk: size 16, format 1 (PCM), one channel, the rate, byte rate rate*2, block align 2,
    // 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    // Zero bytes are silence for signed 16-bit samples.
    file.write(QByteArray(int(dataBytes), '\0'));
    return path;
}

void answerNextBox(QMessageBox::StandardButton button, QString* text)
{
    // A modal box blocks its caller, so the answer comes from a timer armed beforehand, polling
    // every 10 ms until a box is active.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (text)
            *text = box->text();
        // The timer deletes itself after its answer, so each call answers at most one box.
        timer->stop();
        timer->deleteLater();
        // The text is read before the click, which closes the box.
        box->button(button)->click();
    });
    timer->start();
}

} // namespace AlarmRows
