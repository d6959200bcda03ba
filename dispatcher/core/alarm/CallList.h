#pragma once

#include "CallActions.h"
#include "CallRescue.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class SqlDataSet;
class TDmMain;

// The emergency-call list of the console over the data module's AQbeCallWithDet: the fields of a
// call, its colour class, resolving it, the operator's note and the refresh that keeps the
// selected call. No widgets: the calls page shows what this reads and says what the operator did.
class CallList : public QObject
{
    Q_OBJECT

public:
    // The fields of the call dataset; several names occur twice (Mobily.* and Klienti.*).
    enum Field
    {
        IdVolani,
        CasPrijmu,
        CasVyrizeni,
        PrijatyKod,
        Poznamka, // Volani.Poznamka, the operator's note
        VyrizenoZ,
        IdMobil,
        Obec,
        Ulice,
        TelefonniCislo,
        VyrobniCislo,
        TypVytahu,
        TypKomunikatoru,
        Pobocka,
        MobilPoznamka,
        Firma,
        KlientObec,
        KlientUlice,
        KlientPoznamka,
        ModemName,
        ComputerName,
        DeviceName,
        DstComputer,
        Nazev,
        CasPrevzeti, // the first taking of the call
        Prevzal,     // who has the call now (Users.UserLogin)
        PrevzatoZ,   // and on which workstation
        FieldCount
    };

    // How a call is coloured: open or resolved, alerted here (target empty or this computer) or
    // on another computer.
    enum class Shade
    {
        OpenHere,
        OpenElsewhere,
        ResolvedHere,
        ResolvedElsewhere
    };

    static constexpr int noteLength = 255; // Volani.Poznamka is TEXT(255)

    explicit CallList(TDmMain& dataModule, QObject* parent = nullptr);

    // The statement of AQbeCallWithDet: calls with lift, client, line and service type, open
    // calls first, then resolved calls newest first.
    static QString selectStatement();

    SqlDataSet& dataSet() const;
    TDmMain& dm() const { return dm_; }

    // The field's name as controls bind it ("Obec", "Klienti.Obec", "Volani.Poznamka"...).
    static QString fieldName(Field field);
    static int fieldOfName(const QString& name); // -1 for none

    int column(Field field) const; // -1 while the dataset has no such column
    QVariant value(int row, Field field) const;
    bool hasRow(int row) const;
    qint64 key(int row) const;
    bool isOpenCall(int row) const;
    Shade shade(int row) const;
    // The open emergency calls of the whole database, counted there (the list holds only a
    // window of its rows); none when the database does not answer or is held by a writer.
    std::optional<qint64> CountOpenCalls() const;

    // Resolves the call with that key, wherever the list now shows it (what the operator
    // confirmed is what is resolved): CasVyrizeni := Now() with its audit row, then the change
    // is announced. Throws std::runtime_error, with nothing written, when the database refuses.
    void CloseCallOfKey(qint64 idVolani);
    // The call as a question or a notice names it: time of receipt, address (or what was
    // received, for a caller no lift matched) and line.
    QString describe(int row) const;

    // The logged-in user takes the call (expectedTaker: who had it when the operator decided,
    // 0 for nobody), then the change is announced. Throws std::runtime_error, with nothing
    // written, when the database refuses or somebody else took it meanwhile.
    CallRescue::TakeResult TakeCallOfKey(qint64 idVolani, int expectedTaker);
    // A step of the rescue of the call at stepTime, then the change is announced. Throws
    // std::runtime_error, with nothing written, when the database refuses.
    void RecordStepOfKey(qint64 idVolani, CallActions::Action step, double stepTime,
                         const QString& detail = {});
    bool isTaken(int row) const { return !value(row, CasPrevzeti).isNull(); }

    // The lift of the call is being dialled back: the audit row of that. Throws
    // std::runtime_error when the database refuses.
    void CallBackStartedOfKey(qint64 idVolani);
    // What was done to the call, oldest first (the audit trail). Throws std::runtime_error when
    // it cannot be read.
    QList<CallActions::Entry> actions(int row) const;

    // The operator's note. BeginEdit holds the row's key and note; Post writes the note (a
    // changed one with its audit row) and announces the change; Cancel drops it.
    bool BeginEdit(int row);
    bool isEditing() const { return editedKey_ > 0; }
    qint64 editedKey() const { return editedKey_; }
    void setNoteText(const QString& text) { noteText_ = text; }
    QString noteText() const { return noteText_; }
    void Post(); // throws std::runtime_error and stays editing when the database refuses
    // Writes the note typed so far and goes on editing it (a new call or an escalation must not
    // take the operator's text away). Throws std::runtime_error when the database refuses.
    void SaveNote();
    void Cancel();

    // Reloads the list and returns the row of the call that was at currentRow (the first row
    // when it is gone, -1 for an empty or closed list). While a note is edited the list stays
    // as it is, unless postEdit asks to save the note first. Throws std::runtime_error when the
    // note or the list cannot be written or read; the rows shown before stay.
    int Refresh(int currentRow, bool postEdit);
    // Reloads the list as Refresh does, whether or not a note is being edited (the edited call
    // keeps its key and text).
    int Reload(int currentRow);

    int locate(qint64 key) const;

signals:
    void editingChanged(bool editing);
    // The call was resolved here (CloseCallOfKey succeeded).
    void callResolved(qint64 idVolani);

private:
    void writeNote();

    TDmMain& dm_;
    qint64 editedKey_ = 0;
    QString noteText_;
    QString originalNote_;
};
