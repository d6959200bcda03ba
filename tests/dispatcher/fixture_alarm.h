#pragma once

#include <QMessageBox>
#include <QString>
#include <QVariant>

class DispatcherFixture;

// Rows and files for the alarm console's tests, on a DispatcherFixture database.
namespace AlarmRows {

// A receiving line; returns its IdModem.
int addLine(DispatcherFixture& fixture, const QString& computerName, const QString& dstComputer,
            int typeCall = 0, const QString& deviceName = QStringLiteral("FT123"));

// A client with one lift; returns the lift's IdMobil.
int addLiftWithClient(DispatcherFixture& fixture, const QString& telefon, const QString& obec,
                      const QString& firma);

// A Volani row; casVyrizeni null for an open call. Returns IdVolani.
qint64 addCall(DispatcherFixture& fixture, int idModem, int idMobil, double casPrijmu,
               const QVariant& casVyrizeni = {});

// A Services or Errors row; returns its Id.
qint64 addRecord(DispatcherFixture& fixture, const QString& table, int idModem, int idMobil,
                 double casPrijmu);

// A silent PCM wave file of that length.
QString writeWav(const QString& path, int milliseconds);

// Answers the next message box with button; its text goes to *text. Call before the action
// that opens the box.
void answerNextBox(QMessageBox::StandardButton button, QString* text = nullptr);

} // namespace AlarmRows
