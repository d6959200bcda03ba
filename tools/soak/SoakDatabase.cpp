#include "SoakDatabase.h"

#include "DayNumber.h"
#include "LiftGlobal.h"
#include "Password.h"
#include "TDmMain.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

QString SoakDatabase::liftPhone(int lift)
{
    return QStringLiteral("6001%1").arg(lift, 5, 10, QLatin1Char('0'));
}

QString SoakDatabase::liftSerial(int lift)
{
    return QStringLiteral("SOAK-%1").arg(lift, 3, 10, QLatin1Char('0'));
}

QString SoakDatabase::emergencyBoard(int workstation)
{
    return QStringLiteral("HLV%1").arg(workstation, 4, 10, QLatin1Char('0'));
}

namespace {

void addLine(TDmMain& dm, const QString& computer, const QString& name, const QString& device,
             int port, int typeCall)
{
    dm.ExecuteSql(QStringLiteral("INSERT INTO Modemy (ModemName, TypeCall, ComPort, DeviceName, "
                                 "ComputerName, LengthRinging, Baud, DataBits, StopBits, Parity, "
                                 "IntervalSms, Pin, DstComputer) VALUES (?, ?, ?, ?, ?, 6, 9600, "
                                 "8, 1, 0, 5, '', '')"),
                  {name, typeCall, port, device, computer});
}

} // namespace

void SoakDatabase::prepare(TDmMain& dm, int workstations, const QString& modemDevice)
{
    dm.ExecuteSql(QStringLiteral("INSERT INTO Klienti (Firma, Ulice, Obec) VALUES ('Soak "
                                 "Výtahy', 'Dlouhá 1', 'Brno')"));
    const int client = dm.SelectValue(QStringLiteral("SELECT Max(IdKlient) FROM Klienti")).toInt();
    for (int lift = 0; lift < LiftCount; ++lift)
        dm.ExecuteSql(QStringLiteral("INSERT INTO Mobily (IdKlient, TelefonniCislo, VyrobniCislo, "
                                     "Ulice, Obec) VALUES (?, ?, ?, ?, 'Brno')"),
                      {client, liftPhone(lift), liftSerial(lift),
                       QStringLiteral("Zkušební %1").arg(lift + 1)});
    for (int n = 1; n <= workstations; ++n) {
        const QString computer = QStringLiteral("PC%1").arg(n);
        addLine(dm, computer, QStringLiteral("Nouze ") + computer, emergencyBoard(n), 0, 0);
    }
    addLine(dm, QStringLiteral("PC1"), QStringLiteral("Servis PC1"), ServiceBoard, 0, 1);
    addLine(dm, QStringLiteral("PC1"), QStringLiteral("GSM PC1"), QString(), ModemPort, 2);
    // The modem's port is a setting of its computer; this process runs as PC1.
    dm.SetSetting(QStringLiteral("COM%1").arg(ModemPort), modemDevice);
    dm.ExecuteSql(QStringLiteral("INSERT INTO Users (UserLogin, UserPsw, FstName, SecName, "
                                 "UserLevel, Inserted) VALUES (?, ?, 'Soak', 'Operátor', "
                                 "402653184, Now())"),
                  {OperatorLogin, HashPassword(OperatorPassword)});
}

void SoakDatabase::addHistory(TDmMain& dm, int calls, const QDateTime& before)
{
    if (calls <= 0)
        return;
    const auto lineOf = [&](const QString& device) {
        return dm.SelectValue(
            QStringLiteral("SELECT Min(IdModem) FROM Modemy WHERE DeviceName = ?"), {device});
    };
    const QVariant board = lineOf(emergencyBoard(1));
    const QVariant service = lineOf(QString(ServiceBoard));
    const QVariant modem =
        dm.SelectValue(QStringLiteral("SELECT Min(IdModem) FROM Modemy WHERE TypeCall = 2"));
    QList<QVariant> lifts;
    {
        QSqlQuery query(dm.ADOConnMain());
        if (!query.exec(QStringLiteral("SELECT IdMobil FROM Mobily WHERE VyrobniCislo LIKE "
                                       "'SOAK-%' ORDER BY IdMobil")))
            throw std::runtime_error("lifts cannot be read");
        while (query.next())
            lifts << query.value(0);
    }
    if (lifts.isEmpty())
        throw std::runtime_error("no lifts for the history");
    const qint64 spanSeconds = 30LL * 24 * 3600;
    const auto timeOf = [&](int n, int count) {
        return DayNumber::fromDateTime(before.addSecs(-spanSeconds + spanSeconds * n / count));
    };
    QSqlDatabase db = dm.ADOConnMain();
    if (!db.transaction())
        throw std::runtime_error("the history cannot be written");
    QSqlQuery call(db);
    QSqlQuery serviceCall(db);
    QSqlQuery error(db);
    bool written = call.prepare(QStringLiteral(
                       "INSERT INTO Volani (IdModem, IdMobil, CasPrijmu, CasVyrizeni, PrijatyKod, "
                       "Poznamka, VyrizenoZ) VALUES (?, ?, ?, ?, ?, ?, 'PC1')")) &&
                   serviceCall.prepare(QStringLiteral(
                       "INSERT INTO Services (CasPrijmu, IdMobil, IdModem) VALUES (?, ?, ?)")) &&
                   error.prepare(QStringLiteral("INSERT INTO Errors (CasPrijmu, CasSMS, IdMobil, "
                                                "IdModem, SmsText) VALUES (?, ?, ?, ?, ?)"));
    for (int n = 0; written && n < calls; ++n) {
        const double at = timeOf(n, calls);
        call.addBindValue(board);
        call.addBindValue(lifts[n % lifts.size()]);
        call.addBindValue(at);
        call.addBindValue(at + 10.0 / (24 * 60)); // resolved ten minutes later
        call.addBindValue(liftSerial(n % int(lifts.size())));
        call.addBindValue(QStringLiteral("Uvolněno technikem, výtah v provozu"));
        written = call.exec();
        if (written && n % 5 == 0) {
            serviceCall.addBindValue(at);
            serviceCall.addBindValue(lifts[(n / 5) % lifts.size()]);
            serviceCall.addBindValue(service);
            written = serviceCall.exec();
        }
        if (written && n % 10 == 0) {
            error.addBindValue(at);
            error.addBindValue(at);
            error.addBindValue(lifts[(n / 10) % lifts.size()]);
            error.addBindValue(modem);
            error.addBindValue(QStringLiteral("Porucha: dvere sachty"));
            written = error.exec();
        }
    }
    if (!written || !db.commit()) {
        db.rollback();
        throw std::runtime_error("the history cannot be written");
    }
}

QList<SoakDatabase::StoredRow> SoakDatabase::readRows(TDmMain& dm, qint64 sinceMs)
{
    QHash<qint64, int> liftOf;
    {
        QSqlQuery query(dm.ADOConnMain());
        if (!query.exec(QStringLiteral("SELECT IdMobil, VyrobniCislo FROM Mobily")))
            throw std::runtime_error("lifts cannot be read");
        while (query.next()) {
            const QString serial = query.value(1).toString();
            if (serial.startsWith(QLatin1String("SOAK-")))
                liftOf.insert(query.value(0).toLongLong(), serial.mid(5).toInt());
        }
    }
    QList<StoredRow> rows;
    for (const auto& [table, key] :
         {std::pair{QStringLiteral("Volani"), QStringLiteral("IdVolani")},
          std::pair{QStringLiteral("Services"), QStringLiteral("Id")},
          std::pair{QStringLiteral("Errors"), QStringLiteral("Id")}}) {
        QSqlQuery query(dm.ADOConnMain());
        query.prepare(QStringLiteral("SELECT r.%1, r.IdMobil, r.CasPrijmu, m.DeviceName FROM %2 r "
                                     "LEFT JOIN Modemy m ON m.IdModem = r.IdModem WHERE "
                                     "r.CasPrijmu >= ? ORDER BY r.CasPrijmu, r.%1")
                          .arg(key, table));
        query.addBindValue(DayNumber::fromDateTime(QDateTime::fromMSecsSinceEpoch(sinceMs)));
        if (!query.exec())
            throw std::runtime_error(QStringLiteral("%1 cannot be read").arg(table).toStdString());
        while (query.next()) {
            StoredRow row;
            row.table = table;
            row.key = query.value(0).toLongLong();
            row.lift = query.value(1).isNull() ? -1 : liftOf.value(query.value(1).toLongLong(), -1);
            row.timeMs = DayNumber::toDateTime(query.value(2).toDouble()).toMSecsSinceEpoch();
            // A board's line names the board; the modem's names no device.
            row.where = query.value(3).toString();
            if (row.where.isEmpty())
                row.where = QStringLiteral("SIM");
            rows.append(row);
        }
    }
    return rows;
}

QStringList SoakDatabase::leftInJournals(const QStringList& dataFolders)
{
    QStringList left;
    for (const QString& folder : dataFolders) {
        for (const QFileInfo& file :
             QDir(folder).entryInfoList({QStringLiteral("Journal-*.jsonl*")}, QDir::Files)) {
            // Committed registrations kept for a server that takes over, and the server last
            // reached, wait for nothing.
            if (file.fileName().endsWith(QLatin1String(".lock")) ||
                file.fileName().endsWith(QLatin1String(".committed")) ||
                file.fileName().endsWith(QLatin1String(".server")))
                continue;
            QFile content(file.filePath());
            if (!content.open(QIODevice::ReadOnly))
                continue;
            const int lines = int(content.readAll().count('\n'));
            if (lines > 0)
                left << QStringLiteral("%1: %2 line(s)").arg(file.filePath()).arg(lines);
        }
    }
    return left;
}
