#pragma once

#include "CallActions.h"
#include "CallRescue.h"

#include <QObject>
#include <QString>

class CallBackTarget;
class CallList;

// The selection of the calls page and what its buttons do, by key. An action reads the call
// when its button is pressed (Chosen) and, after any question or dialog, acts on that call and
// builds every text from it, whatever the list shows meanwhile: new calls arrive and the list
// refreshes while a dialog is open. No widgets: the page asks, shows and passes the answers.
class CallPageActions : public QObject
{
    Q_OBJECT

public:
    // The call as it was when the operator chose it.
    struct Chosen
    {
        qint64 key = 0;
        bool open = false;
        double casPrijmu = 0;
        QString described; // as a question or a dialog names it
        QString ulice;
        QString obec;
        QString firma;
        QString computerName; // the computer of the line that received it
        QString deviceName;   // the board of that line
        QString telefonniCislo;

        bool valid() const { return key > 0; }
    };

    // What "Převzít" does with the chosen call: nothing (resolved, gone, or the operator's
    // already), take it, or take it over after question (naming who has it) is answered Yes.
    struct TakePlan
    {
        bool take = false;
        QString question; // empty: no question
        int expectedTaker = 0;
    };

    // Before a step's dialog: refusal (a text) or what the dialog offers.
    struct StepPlan
    {
        QString refusal;
        CallRescue::Contact client;
        bool correcting = false; // the step is recorded already
    };

    enum class CallBackResult
    {
        Dialling,
        OtherComputer, // the call was received on another computer
        NoBoard        // no line has the call's board
    };

    explicit CallPageActions(CallList& calls, QObject* parent = nullptr);

    CallList& calls() const { return calls_; }

    // The selection follows the call, wherever a refresh puts its row.
    void select(int row);
    qint64 selectedKey() const { return selectedKey_; }
    int selectedRow() const; // -1 while the selected call is not listed
    // The selected call as it is now; invalid when none is selected or listed.
    Chosen choose() const;

    // Taking. Both throw std::runtime_error when the database refuses; Take writes nothing
    // when somebody else took the call since PrepareTake.
    TakePlan PrepareTake(const Chosen& call) const;
    CallRescue::TakeResult Take(const Chosen& call, const TakePlan& plan);

    // A step of the rescue. PrepareStep refuses the end of the alarm of a resolved call: its
    // resolution time stays what it is. RecordStep writes the step (a technician as name and
    // telephone). Both throw std::runtime_error when the database refuses.
    StepPlan PrepareStep(const Chosen& call, CallActions::Action step) const;
    void RecordStep(const Chosen& call, CallActions::Action step, double stepTime,
                    const QString& technician = {}, const QString& telephone = {});
    // The technician's SMS about the chosen call.
    static QString TechnicianSmsText(const Chosen& call);

    // Resolving ("Vyřízeno"): the question names the call; Resolve throws std::runtime_error,
    // with nothing written, when the database refuses.
    static QString ResolveQuestion(const Chosen& call);
    void Resolve(const Chosen& call);

    // The operator's note on the selected call.
    bool BeginNote();

    // Dials the lift of the chosen call back through the board of its line; *number gets the
    // number dialled. Then DialBackStarted writes its trail row (throws std::runtime_error when
    // the database refuses: the board dials anyway).
    static CallBackResult DialBack(const Chosen& call, CallBackTarget* target, QString* number);
    void DialBackStarted(const Chosen& call);

signals:
    // The logged-in user took the call here: its alarm ends on this workstation at once.
    void callTaken(qint64 idVolani);

private:
    CallList& calls_;
    qint64 selectedKey_ = 0;
};
