/*
 * Reads and changes the emergency calls of the data module's AQbeCallWithDet. Fields are named by
 * the Field enum and mapped to columns of the live record, since the joined statement repeats
 * column names. Resolving, taking, recording steps and writing notes go to the database, mostly
 * through the audit helper, and are then followed by a refresh request for that call. A note edit
 * is held as key and text between BeginEdit and Post or Cancel. Refresh does not reload under an
 * open edit unless asked to post it first.
 */
#include "CallList.h"

#include "AlertTarget.h"
#include "CallActions.h"
#include "DatabaseConnection.h"
#include "LiftGlobal.h"
#include "OpenCallsSummary.h"
#include "ReopenKeepingRecord.h"
#include "TDmMain.h"

#include <QSqlRecord>

#include <stdexcept>

namespace {

// Indexed by Field, so its order must match the enum; the qualified names mark the fields whose
// bare column name occurs twice.
const char* const fieldNames[CallList::FieldCount] = {
    "IdVolani",        "CasPrijmu",      "CasVyrizeni",      "PrijatyKod",
    "Volani.Poznamka", "VyrizenoZ",      "IdMobil",          "Obec",
    "Ulice",           "TelefonniCislo", "VyrobniCislo",     "TypVytahu",
    "TypKomunikatoru", "Pobocka",        "Mobily.Poznamka",  "Firma",
    "Klienti.Obec",    "Klienti.Ulice",  "Klienti.Poznamka", "ModemName",
    "ComputerName",    "DeviceName",     "DstComputer",      "Nazev",
    "CasPrevzeti",     "Prevzal",        "PrevzatoZ"};

// The statement lists six Volani columns, then Mobily.*, then nine columns of the client, the
// line and the service type and three of the call's taking. Names repeat, so the Volani and
// trailing columns are taken by position and the lift's columns by name within the Mobily block.
constexpr int volaniColumns = 6;
constexpr int trailingColumns = 12;

} // namespace

CallList::CallList(TDmMain& dataModule, QObject* parent) : QObject(parent), dm_(dataModule) {}

QString CallList::selectStatement()
{
    return QStringLiteral(
        "SELECT Volani.IdVolani, Volani.CasPrijmu, Volani.CasVyrizeni, Volani.PrijatyKod, "
        "Volani.Poznamka, Volani.VyrizenoZ, Mobily.*, Klienti.Firma, Klienti.Obec, "
        "Klienti.Ulice, Klienti.Poznamka, Modemy.ModemName, Modemy.ComputerName, "
        "Modemy.DeviceName, Modemy.DstComputer, TypSluzby.Nazev, Volani.CasPrevzeti, "
        "Users.UserLogin AS Prevzal, Volani.PrevzatoZ FROM ((((Volani LEFT JOIN Mobily ON "
        "Volani.IdMobil = Mobily.IdMobil) LEFT JOIN Modemy ON Volani.IdModem = Modemy.IdModem) "
        "LEFT JOIN Klienti ON Mobily.IdKlient = Klienti.IdKlient) LEFT JOIN TypSluzby ON "
        "Mobily.IdTypSluzby = TypSluzby.IdTypSluzby) LEFT JOIN Users ON Volani.IdUserPrevzal = "
        "Users.IdUser ORDER BY (Volani.CasVyrizeni IS NULL) DESC, Volani.CasVyrizeni DESC, "
        "Volani.CasPrijmu DESC");
}

SqlDataSet& CallList::dataSet() const
{
    return *dm_.AQbeCallWithDet;
}

QString CallList::fieldName(Field field)
{
    // Out-of-range values, FieldCount included, give an empty string instead of reading past the
    // array.
    return field >= 0 && field < FieldCount ? QLatin1String(fieldNames[field]) : QString();
}

int CallList::fieldOfName(const QString& name)
{
    // Case-insensitive linear search where the first match wins, so a bare "Obec" finds the lift's
    // field and not Klienti.Obec.
    for (int field = 0; field < FieldCount; ++field) {
        if (name.compare(QLatin1String(fieldNames[field]), Qt::CaseInsensitive) == 0)
            return field;
    }
    return -1;
}

int CallList::column(Field field) const
{
    const QSqlRecord fields = dataSet().record();
    const int count = fields.count();
    // A record shorter than eighteen columns cannot hold both fixed blocks, so every field reports
    // -1.
    if (count < volaniColumns + trailingColumns || field < 0 || field >= FieldCount)
        return -1;
    // The six Volani fields sit at their own index.
    if (field < IdMobil)
        return int(field);
    // Example: with 40 columns, Firma maps to column 28 and PrevzatoZ to column 39.
    if (field >= Firma)
        return count - trailingColumns + (int(field) - int(Firma));
    // The lift's fields are found by name between the two fixed blocks, with Mobily.Poznamka under
    // its bare name; -1 when the Mobily block lacks the column.
    const QString name =
        field == MobilPoznamka ? QStringLiteral("Poznamka") : QLatin1String(fieldNames[field]);
    for (int column = volaniColumns; column < count - trailingColumns; ++column) {
        if (fields.fieldName(column).compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

QVariant CallList::value(int row, Field field) const
{
    const int col = column(field);
    // An unmapped field or a row outside the open dataset gives an invalid QVariant, which reads
    // as 0 or empty further on.
    if (col < 0 || !hasRow(row))
        return {};
    return dataSet().data(dataSet().index(row, col));
}

bool CallList::hasRow(int row) const
{
    return dataSet().isOpen() && row >= 0 && row < dataSet().rowCount();
}

qint64 CallList::key(int row) const
{
    return value(row, IdVolani).toLongLong();
}

bool CallList::isOpenCall(int row) const
{
    // An empty resolution time marks an open call; a missing row never counts as open.
    return hasRow(row) && value(row, CasVyrizeni).isNull();
}

std::optional<qint64> CallList::CountOpenCalls() const
{
    // Read from the partial index of the open calls alone. A write-ahead log never makes it
    // wait; a rollback-journal file (network share) being written by another workstation makes
    // it wait a quarter second at most, as the window thread also takes the calls.
    const bool sqlite =
        DatabaseConnection::dialect(dm_.ADOConnMain()) == DatabaseConnection::Dialect::SQLite;
    const auto setWait = [this](int ms) {
        try {
            dm_.ExecuteSql(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    if (sqlite && !setWait(250))
        return std::nullopt;
    const QVariant count =
        dm_.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Volani WHERE CasVyrizeni IS NULL"));
    // The normal wait is restored before the count is checked, so a failed count still leaves the
    // usual timeout in place.
    if (sqlite)
        setWait(DatabaseConnection::busyTimeoutMs());
    // No answer gives no count rather than zero.
    if (!count.isValid())
        return std::nullopt;
    return count.toLongLong();
}

CallList::Shade CallList::shade(int row) const
{
    // A blank or empty DstComputer counts as here, so such calls are shaded as this workstation's
    // on every workstation.
    const bool here = AlertTarget::IsThisComputer(value(row, DstComputer).toString(),
                                                  LiftGlobal::LocalComputerName);
    if (isOpenCall(row))
        return here ? Shade::OpenHere : Shade::OpenElsewhere;
    return here ? Shade::ResolvedHere : Shade::ResolvedElsewhere;
}

void CallList::CloseCallOfKey(qint64 idVolani)
{
    // Keys of zero or below are ignored: nothing is written and no signal goes out.
    if (idVolani <= 0)
        return;
    // The update is handed to CallActions::Record as a callback run with the audit row; a throw
    // skips the signal and the refresh request below.
    CallActions::Record(dm_, QStringLiteral("Volani"), idVolani, CallActions::Action::Resolved,
                        [this, idVolani] {
                            dm_.ExecuteSql(QStringLiteral("UPDATE Volani SET CasVyrizeni =  "
                                                          "Now()  WHERE IdVolani = ?"),
                                           {idVolani});
                        });
    emit callResolved(idVolani);
    dm_.SendRefreshRequest({}, QStringLiteral("Volani"), false, idVolani);
}

CallRescue::TakeResult CallList::TakeCallOfKey(qint64 idVolani, int expectedTaker)
{
    const CallRescue::TakeResult result = CallRescue::Take(dm_, idVolani, expectedTaker);
    // AlreadyYours changed nothing, so no refresh request is sent for it.
    if (result != CallRescue::TakeResult::AlreadyYours)
        dm_.SendRefreshRequest({}, QStringLiteral("Volani"), false, idVolani);
    return result;
}

void CallList::RecordStepOfKey(qint64 idVolani, CallActions::Action step, double stepTime,
                               const QString& detail)
{
    CallRescue::RecordStep(dm_, idVolani, step, stepTime, detail);
    dm_.SendRefreshRequest({}, QStringLiteral("Volani"), false, idVolani);
}

QString CallList::describe(int row) const
{
    if (!hasRow(row))
        return {};
    return OpenCallsSummary::Describe(
        value(row, CasPrijmu).toDouble(), value(row, Ulice).toString(), value(row, Obec).toString(),
        value(row, PrijatyKod).toString(), value(row, ModemName).toString());
}

void CallList::CallBackStartedOfKey(qint64 idVolani)
{
    if (idVolani > 0)
        CallActions::Record(dm_, QStringLiteral("Volani"), idVolani,
                            CallActions::Action::CallBackStarted);
}

QList<CallActions::Entry> CallList::actions(int row) const
{
    if (!hasRow(row))
        return {};
    return CallActions::ForRecord(dm_, QStringLiteral("Volani"), key(row));
}

bool CallList::BeginEdit(int row)
{
    // A second BeginEdit while editing keeps the first call's edit and reports success, even for
    // another row.
    if (isEditing())
        return true;
    if (!hasRow(row) || key(row) <= 0)
        return false;
    // The key is held rather than the row, so a reload that moves the call keeps the edit on it.
    editedKey_ = key(row);
    noteText_ = value(row, Poznamka).toString();
    originalNote_ = noteText_;
    emit editingChanged(true);
    return true;
}

void CallList::Post()
{
    if (!isEditing())
        return;
    // The key is saved first because the edit state is cleared before the refresh request is sent.
    const qint64 idVolani = editedKey_;
    // writeNote throws before the edit state is cleared, so a refused write leaves the operator
    // editing.
    writeNote();
    editedKey_ = 0;
    noteText_.clear();
    emit editingChanged(false);
    // AQbeCallWithDetAfterPost: the other workstations see the note too.
    dm_.SendRefreshRequest({}, QStringLiteral("Volani"), false, idVolani);
}

void CallList::SaveNote()
{
    if (!isEditing())
        return;
    writeNote();
    dm_.SendRefreshRequest({}, QStringLiteral("Volani"), false, editedKey_);
}

void CallList::writeNote()
{
    const qint64 idVolani = editedKey_;
    const QString note = noteText_.left(noteLength);
    // An empty note is bound as a null QString-typed value, so the column becomes NULL rather than
    // empty text.
    const auto write = [this, &note, idVolani] {
        dm_.ExecuteSql(
            QStringLiteral("UPDATE Volani SET Poznamka = ? WHERE IdVolani = ?"),
            {note.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(note), idVolani});
    };
    // Only a note that changed is an action of the operator's.
    if (note == originalNote_.left(noteLength))
        write();
    else
        CallActions::Record(dm_, QStringLiteral("Volani"), idVolani,
                            CallActions::Action::NoteChanged, write);
    // The written text becomes the new baseline, so a later SaveNote or Post of the same text adds
    // no second audit row; a 300-character note matching the baseline in its first 255 characters
    // also counts as unchanged.
    originalNote_ = note;
}

void CallList::Cancel()
{
    if (!isEditing())
        return;
    // The typed text is dropped unwritten; originalNote_ stays until the next BeginEdit replaces
    // it.
    editedKey_ = 0;
    noteText_.clear();
    emit editingChanged(false);
}

int CallList::Refresh(int currentRow, bool postEdit)
{
    if (isEditing()) {
        // With an open edit and no postEdit, the list is not reloaded and currentRow comes back
        // unchanged.
        if (!postEdit)
            return currentRow;
        Post();
    }
    return Reload(currentRow);
}

int CallList::Reload(int currentRow)
{
    // ReopenKeepingRecord gives no row on failure, and the dataset's last error text becomes the
    // exception.
    const std::optional<int> row = ReopenKeepingRecord(dataSet(), currentRow);
    if (!row)
        throw std::runtime_error(dataSet().lastErrorText().toStdString());
    return *row;
}

int CallList::locate(qint64 key) const
{
    const int col = column(IdVolani);
    // A non-positive key or an unmapped key column gives -1 without searching.
    if (col < 0 || key <= 0)
        return -1;
    return dataSet().locate(dataSet().record().fieldName(col), key);
}
