#include "DatabaseSchema.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlRecord>

#include <algorithm>

namespace DatabaseSchema {

const std::vector<Table>& tables()
{
    static const std::vector<Table> list = {
        {QStringLiteral("Settings"),
         {QStringLiteral("CREATE TABLE Settings (IdModem COUNTER, ComputerName TEXT(50), "
                         "VariableName TEXT(50), VariableValue TEXT(250),CONSTRAINT IdModem "
                         "PRIMARY KEY (IdModem))")},
         {}},
        {QStringLiteral("Udalosti"),
         {QStringLiteral("CREATE TABLE Udalosti (Cas DATETIME, ComputerName TEXT(50), IdModem "
                         "LONG, ModemName TEXT(50), Udalost TEXT(255))")},
         {}},
        {QStringLiteral("Klienti"),
         {QStringLiteral("CREATE TABLE Klienti (IdKlient COUNTER, Firma TEXT(120), ICO TEXT(15), "
                         "DIC TEXT(15), Ulice TEXT(50), Obec TEXT(50), Psc TEXT(6), Telefon "
                         "TEXT(50), Fax TEXT(50), Email TEXT(50), Poznamka TEXT(255), Ukonceno "
                         "DATETIME, CONSTRAINT IdKlient PRIMARY KEY (IdKlient))"),
          QStringLiteral("CREATE  INDEX Firma ON Klienti (Firma)")},
         {}},
        {QStringLiteral("Mobily"),
         {QStringLiteral("CREATE TABLE Mobily (IdMobil COUNTER, IdKlient LONG, MobilCislo "
                         "TEXT(15), IdTypObjektu SHORT, IdTypSluzby SHORT, Ulice TEXT(50), Obec "
                         "TEXT(50), TelefonniCislo TEXT(15), Pobocka TEXT(10), TypVytahu "
                         "TEXT(25), TypKomunikatoru TEXT(25), VyrobniCislo TEXT(25), "
                         "DatumMontaze DATETIME, Montoval TEXT(25), Ukonceno DATETIME, Poznamka "
                         "TEXT(255), CONSTRAINT IdMobil PRIMARY KEY (IdMobil))"),
          QStringLiteral("CREATE  INDEX MobilCislo ON Mobily (MobilCislo)"),
          QStringLiteral("CREATE  INDEX IdKlient ON Mobily (IdKlient)")},
         {}},
        {QStringLiteral("Revize"),
         {QStringLiteral("CREATE TABLE Revize (IdRevize COUNTER, IdMobil LONG, DatumRevize "
                         "DATETIME, Provedl TEXT(25), Poznamka TEXT(255), Deleted LOGICAL, "
                         "CONSTRAINT IdRevize PRIMARY KEY (IdRevize))"),
          QStringLiteral("CREATE  INDEX IdMobil ON Revize (IdMobil)")},
         {}},
        {QStringLiteral("InterLngs"),
         {QStringLiteral("CREATE TABLE InterLngs (Id COUNTER, IdLanguage SHORT, LanguageName "
                         "TEXT(50), CONSTRAINT Id PRIMARY KEY (Id))")},
         {}},
        {QStringLiteral("Modemy"),
         {QStringLiteral("CREATE TABLE Modemy (IdModem COUNTER, ModemName TEXT(50), ComputerName "
                         "TEXT(50), ComPort BYTE, PhoneNumber TEXT(50), TypeCall BYTE, DeviceName "
                         "TEXT(50), LengthRinging BYTE, Baud SHORT, DataBits BYTE, StopBits BYTE, "
                         "Parity BYTE, Deleted LOGICAL, ReceiveSMS LOGICAL, Pin TEXT(10), "
                         "IntervalSms BYTE, DstComputer TEXT(50), CONSTRAINT IdModem PRIMARY KEY "
                         "(IdModem))"),
          QStringLiteral("CREATE  INDEX ComputerName ON Modemy (ComputerName)")},
         {{QStringLiteral("DstComputer"),
           QStringLiteral("ALTER TABLE Modemy ADD COLUMN DstComputer TEXT(50)")}}},
        {QStringLiteral("TypSluzby"),
         {QStringLiteral("CREATE TABLE TypSluzby (IdTypSluzby COUNTER, Nazev TEXT(50), CONSTRAINT "
                         "IdTypSluzby PRIMARY KEY (IdTypSluzby))"),
          QStringLiteral("CREATE  INDEX Nazev ON TypSluzby (Nazev)")},
         {}},
        // Read by the object-type views and referenced by Mobily.IdTypObjektu; earlier
        // versions never created it, so it is made here like its twin TypSluzby.
        {QStringLiteral("TypObjektu"),
         {QStringLiteral("CREATE TABLE TypObjektu (IdTypObjektu COUNTER, Nazev TEXT(50), "
                         "CONSTRAINT IdTypObjektu PRIMARY KEY (IdTypObjektu))"),
          QStringLiteral("CREATE  INDEX Nazev ON TypObjektu (Nazev)")},
         {}},
        {QStringLiteral("InterTexts"),
         {QStringLiteral("CREATE TABLE InterTexts (Id COUNTER, IdLanguage SHORT, ControlName "
                         "TEXT(50), DisplayName TEXT(150), Hint TEXT(150), CONSTRAINT Id PRIMARY "
                         "KEY (Id))"),
          QStringLiteral("CREATE  INDEX IdLanguage ON InterTexts (IdLanguage)"),
          QStringLiteral("CREATE  INDEX IdLanguageControlName ON InterTexts (IdLanguage, "
                         "ControlName)")},
         {}},
        {QStringLiteral("Volani"),
         {QStringLiteral(
              "CREATE TABLE Volani (IdVolani COUNTER, IdModem LONG, IdMobil LONG, "
              "CasPrijmu DATETIME, CasVyrizeni DATETIME, PrijatyKod TEXT(255), "
              "Poznamka TEXT(255), VyrizenoZ TEXT(50), CasPrevzeti DATETIME, IdUserPrevzal "
              "LONG, PrevzatoZ TEXT(50), CONSTRAINT IdVolani PRIMARY KEY (IdVolani))"),
          QStringLiteral("CREATE  INDEX IdModem ON Volani (IdModem)"),
          QStringLiteral("CREATE  INDEX IdMobil ON Volani (IdMobil)"),
          QStringLiteral("CREATE  INDEX CasPrijmu ON Volani (CasPrijmu)")},
         {{QStringLiteral("Poznamka"),
           QStringLiteral("ALTER TABLE Volani ADD COLUMN Poznamka TEXT(255)")},
          {QStringLiteral("VyrizenoZ"),
           QStringLiteral("ALTER TABLE Volani ADD COLUMN VyrizenoZ TEXT(50)")},
          // Who took the call, when and where; the rescue's later steps are in CallActions.
          {QStringLiteral("CasPrevzeti"),
           QStringLiteral("ALTER TABLE Volani ADD COLUMN CasPrevzeti DATETIME")},
          {QStringLiteral("IdUserPrevzal"),
           QStringLiteral("ALTER TABLE Volani ADD COLUMN IdUserPrevzal LONG")},
          {QStringLiteral("PrevzatoZ"),
           QStringLiteral("ALTER TABLE Volani ADD COLUMN PrevzatoZ TEXT(50)")}}},
        {QStringLiteral("Services"),
         {QStringLiteral("CREATE TABLE Services (Id COUNTER, CasPrijmu DATETIME, IdMobil LONG, "
                         "IdModem LONG, Poznamka TEXT(255), CONSTRAINT Id PRIMARY KEY (Id))"),
          QStringLiteral("CREATE  INDEX CasPrijmu ON Services (CasPrijmu)"),
          QStringLiteral("CREATE  INDEX IdMobilControlName ON Services (IdMobil)")},
         {{QStringLiteral("Poznamka"),
           QStringLiteral("ALTER TABLE Services ADD COLUMN Poznamka TEXT(255)")}}},
        {QStringLiteral("Errors"),
         {QStringLiteral("CREATE TABLE Errors (Id COUNTER, CasPrijmu DATETIME, CasSMS DATETIME, "
                         "IdMobil LONG, IdModem LONG, SmsText TEXT(255), Poznamka TEXT(255), "
                         "CONSTRAINT Id PRIMARY KEY (Id))"),
          QStringLiteral("CREATE  INDEX CasPrijmu ON Errors (CasPrijmu)"),
          QStringLiteral("CREATE  INDEX IdMobilControlName ON Errors (IdMobil)")},
         {{QStringLiteral("Poznamka"),
           QStringLiteral("ALTER TABLE Errors ADD COLUMN Poznamka TEXT(255)")}}},
        {QStringLiteral("Users"),
         {QStringLiteral("CREATE TABLE Users (IdUser COUNTER, UserLogin TEXT(50), UserPsw "
                         "TEXT(50), FstName TEXT(50), SecName TEXT(50), Inserted DATETIME, "
                         "Changed DATETIME, UserLevel LONG, PswChangedTime DATETIME, PswChangedId "
                         "LONG, Removed DATETIME, CONSTRAINT IdUser PRIMARY KEY (IdUser))")},
         {}},
        {QStringLiteral("UsersLog"),
         {QStringLiteral("CREATE TABLE UsersLog (IdUser LONG, ActionTime DATETIME, ActionTxt "
                         "TEXT(50), CONSTRAINT IdUserActionTime PRIMARY KEY (IdUser, "
                         "ActionTime))")},
         {}},
        // The ids of locally journaled registrations whose records are written, each in the
        // transaction of its record: a journal replayed again after a crash writes nothing twice.
        {QStringLiteral("JournalReplays"),
         {QStringLiteral("CREATE TABLE JournalReplays (EntryId TEXT(40), TableName TEXT(20), "
                         "RecordKey LONG, Replayed DATETIME, ComputerName TEXT(50), CONSTRAINT "
                         "EntryId PRIMARY KEY (EntryId))")},
         {}},
        // Who did what to a call (or a lift's silence) and from which workstation; each row
        // is written in the transaction of the change it records.
        {QStringLiteral("CallActions"),
         {QStringLiteral("CREATE TABLE CallActions (IdAction COUNTER, TableName TEXT(20), "
                         "RecordKey LONG, ActionTime DATETIME, IdUser LONG, ComputerName "
                         "TEXT(50), Action TEXT(30), StepTime DATETIME, Detail TEXT(255), "
                         "CONSTRAINT IdAction PRIMARY KEY (IdAction))"),
          QStringLiteral("CREATE  INDEX TableNameRecordKey ON CallActions (TableName, "
                         "RecordKey)")},
         // A step of the rescue: when it happened (as the operator states it) and to whom.
         {{QStringLiteral("StepTime"),
           QStringLiteral("ALTER TABLE CallActions ADD COLUMN StepTime DATETIME")},
          {QStringLiteral("Detail"),
           QStringLiteral("ALTER TABLE CallActions ADD COLUMN Detail TEXT(255)")}}},
        // One row per dispatcher workstation, rewritten by it while it runs: a beat that
        // changes, its time and the user logged in there (0 nobody); LastSeen is empty once it
        // stopped. The others see from it who is gone without depending on the datagrams.
        {QStringLiteral("Workstations"),
         {QStringLiteral("CREATE TABLE Workstations (ComputerName TEXT(50), Beat LONG, LastSeen "
                         "DATETIME, IdUser LONG, CONSTRAINT ComputerName PRIMARY KEY "
                         "(ComputerName))")},
         {}},
        // SMS registered from a line's SIM whose deletion the modem has not confirmed yet, by
        // the SIM place and a hash of sender, time stamp and text: after a restart such a
        // message is deleted, not registered again.
        {QStringLiteral("SmsRegistered"),
         {QStringLiteral("CREATE TABLE SmsRegistered (IdModem LONG, SimIndex TEXT(10), SmsKey "
                         "TEXT(64), ComputerName TEXT(50))"),
          QStringLiteral("CREATE  INDEX IdModem ON SmsRegistered (IdModem)")},
         {}},
        // The silence supervision of a lift: when a check first saw it (the creation of a lift
        // that never called and has no installation date) and the acknowledged silence, named
        // by the time it is counted from, with who acknowledged it, when and where.
        {QStringLiteral("LiftSilence"),
         {QStringLiteral("CREATE TABLE LiftSilence (IdMobil LONG, FirstSeen DATETIME, "
                         "AckSilentSince DATETIME, AckTime DATETIME, AckIdUser LONG, "
                         "AckComputer TEXT(50), CONSTRAINT IdMobil PRIMARY KEY (IdMobil))")},
         {}},
    };
    return list;
}

QStringList CreateMissing(const QSqlDatabase& db,
                          const std::function<void(const QString& statement)>& execute)
{
    const auto dialect = DatabaseConnection::dialect(db);
    // PostgreSQL reports unquoted names in lower case, so presence ignores case.
    const QStringList present = db.tables(QSql::Tables);
    QStringList created;
    for (const Table& table : tables()) {
        const auto stored =
            std::find_if(present.begin(), present.end(), [&table](const QString& name) {
                return name.compare(table.name, Qt::CaseInsensitive) == 0;
            });
        if (stored == present.end()) {
            for (const QString& statement : table.createStatements)
                execute(translate(statement, dialect));
            created << table.name;
            continue;
        }
        if (table.lateColumns.empty())
            continue;
        const QSqlRecord columns = db.record(*stored);
        for (const LateColumn& late : table.lateColumns) {
            bool found = false;
            for (int i = 0; i < columns.count() && !found; ++i)
                found = columns.fieldName(i).compare(late.column, Qt::CaseInsensitive) == 0;
            if (!found)
                execute(translate(late.statement, dialect));
        }
    }
    for (const QString& statement : performanceIndexes(dialect))
        execute(statement);
    return created;
}

QString counterColumn(const Table& table)
{
    static const QRegularExpression counter(QStringLiteral("(\\w+) COUNTER\\b"));
    return table.createStatements.isEmpty()
               ? QString()
               : counter.match(table.createStatements.first()).captured(1);
}

QStringList performanceIndexes(DatabaseConnection::Dialect dialect)
{
    // The call list's order (open calls first, then resolved ones newest first) read backwards,
    // so that a million calls are neither read nor sorted to show the first screen.
    const QString callOrder = QStringLiteral("CREATE INDEX IF NOT EXISTS Volani_CallOrder ON "
                                             "Volani ((CasVyrizeni IS NULL), CasVyrizeni, "
                                             "CasPrijmu)");
    // Serial numbers, computer names and setting names are compared as UPPER(column) =
    // UPPER(value) on both engines, as the original engine compared texts without regard to
    // case; these indexes hold exactly that expression. Databases of earlier versions carry an
    // index on the plain serial number, which no statement uses any more.
    const QStringList byUpperCase = {
        QStringLiteral("DROP INDEX IF EXISTS Mobily_VyrobniCislo"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Mobily_VyrobniCisloUpper ON Mobily "
                       "(UPPER(VyrobniCislo))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Modemy_ComputerNameUpper ON Modemy "
                       "(UPPER(ComputerName))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Settings_ComputerVariableUpper ON Settings "
                       "(UPPER(ComputerName), UPPER(VariableName))")};
    // One lift's calls of a period (the reports' lift filter) and a lift's latest service call
    // (the silent-lifts report) without reading the lift's whole history.
    const QStringList liftHistory = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS Errors_IdMobilCasPrijmu ON Errors (IdMobil, "
                       "CasPrijmu)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Services_IdMobilCasPrijmu ON Services "
                       "(IdMobil, CasPrijmu)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Volani_IdMobilCasPrijmu ON Volani (IdMobil, "
                       "CasPrijmu)"),
        // A period's service calls and errors straight from the index, in time order, with the
        // lift to join: the reports read no table row of a call.
        QStringLiteral("CREATE INDEX IF NOT EXISTS Errors_CasPrijmuIdMobil ON Errors (CasPrijmu, "
                       "IdMobil)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Services_CasPrijmuIdMobil ON Services "
                       "(CasPrijmu, IdMobil)"),
        // The escalation's look for open calls: only the few open ones are in it.
        QStringLiteral("CREATE INDEX IF NOT EXISTS Volani_OpenCasPrijmu ON Volani (CasPrijmu) "
                       "WHERE CasVyrizeni IS NULL")};
    if (dialect == DatabaseConnection::Dialect::PostgreSQL)
        return QStringList{QStringLiteral("CREATE INDEX IF NOT EXISTS Mobily_TelefonniTail ON "
                                          "Mobily (right(TelefonniCislo, 9))"),
                           callOrder} +
               byUpperCase + liftHistory;
    return QStringList{QStringLiteral("CREATE INDEX IF NOT EXISTS Mobily_TelefonniTail ON Mobily "
                                      "(substr(TelefonniCislo, -9) COLLATE NOCASE)"),
                       callOrder} +
           byUpperCase + liftHistory;
}

QString translate(const QString& jet, DatabaseConnection::Dialect dialect)
{
    const bool postgres = dialect == DatabaseConnection::Dialect::PostgreSQL;
    QString sql = jet;

    static const QRegularExpression tableName(
        QStringLiteral("^(?:CREATE TABLE|ALTER TABLE)\\s+(\\w+)"));
    const QString table = tableName.match(sql).captured(1);

    static const QRegularExpression index(
        QStringLiteral("^(CREATE\\s+INDEX)\\s+(\\w+)\\s+ON\\s+(\\w+)"));
    sql.replace(index, QStringLiteral("\\1 \\3_\\2 ON \\3"));
    if (!table.isEmpty()) {
        static const QRegularExpression constraint(QStringLiteral("CONSTRAINT\\s+(\\w+)"));
        sql.replace(constraint, QStringLiteral("CONSTRAINT %1_\\1").arg(table));
    }

    struct Mapping
    {
        const char* jetType;
        const char* sqlite;
        const char* postgres;
    };
    static const Mapping mappings[] = {
        {"COUNTER", "INTEGER", "SERIAL"},
        {"LONG", "INTEGER", "INTEGER"},
        {"SHORT", "SMALLINT", "SMALLINT"},
        {"BYTE", "TINYINT", "SMALLINT"},
        {"LOGICAL", "BOOLEAN NOT NULL DEFAULT 0", "BOOLEAN NOT NULL DEFAULT FALSE"},
        {"DATETIME", "DOUBLE", "DOUBLE PRECISION"},
    };
    for (const Mapping& m : mappings) {
        const QRegularExpression word(
            QStringLiteral("(?<=\\w )%1(?=[,)\\s]|$)").arg(QLatin1String(m.jetType)));
        sql.replace(word, QLatin1String(postgres ? m.postgres : m.sqlite));
    }
    if (postgres) {
        static const QRegularExpression text(QStringLiteral("\\bTEXT\\((\\d+)\\)"));
        sql.replace(text, QStringLiteral("VARCHAR(\\1)"));
    }
    return sql;
}

int textWidth(const QString& table, const QString& column)
{
    static const QHash<QString, int> widths = [] {
        QHash<QString, int> found;
        static const QRegularExpression textColumn(QStringLiteral("(\\w+) TEXT\\((\\d+)\\)"));
        for (const Table& t : tables()) {
            QStringList statements = t.createStatements;
            for (const LateColumn& late : t.lateColumns)
                statements << late.statement;
            for (const QString& statement : std::as_const(statements)) {
                for (const QRegularExpressionMatch& match : textColumn.globalMatch(statement))
                    found.insert((t.name + QLatin1Char('.') + match.captured(1)).toLower(),
                                 match.captured(2).toInt());
            }
        }
        return found;
    }();
    return widths.value((table + QLatin1Char('.') + column).toLower());
}

QString fitColumn(const QString& table, const QString& column, const QString& text)
{
    const int width = textWidth(table, column);
    if (width <= 0 || text.size() <= width)
        return text;
    // Both engines count characters; a pair of surrogates is never split.
    qsizetype end = width;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace DatabaseSchema
