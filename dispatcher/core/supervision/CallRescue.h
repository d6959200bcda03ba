#pragma once

#include "CallActions.h"

#include <QString>

class TDmMain;

// Taking an emergency call and the steps of its rescue. Each is one transaction: the change of
// the call (when there is one) and its CallActions row, or nothing when the database refuses.
// Nothing is announced here: the caller tells the other workstations.
namespace CallRescue {

// Who has the call now, as stored.
struct Taker
{
    bool exists = false;
    bool resolved = false;
    int idUser = 0; // 0: nobody has taken it
    QString login;
    QString computer;
    double time = 0; // day number of the first taking

    bool taken() const { return idUser > 0; }
};

// Throws std::runtime_error when the call cannot be read.
Taker TakerOf(TDmMain& dm, qint64 idVolani);

enum class TakeResult
{
    Taken,       // nobody had it
    TakenOver,   // expectedTaker had it; the operator confirmed taking it over
    AlreadyYours // the logged-in user has it already: nothing written
};

// The logged-in user takes the open call (refused when nobody is logged in). expectedTaker is who
// had it when the operator decided (0 for nobody): if somebody else took it meanwhile, or it was
// resolved, nothing is written and std::runtime_error says so. The time of the first taking stays;
// a take-over changes who has it and where, and is a row of its own.
TakeResult Take(TDmMain& dm, qint64 idVolani, int expectedTaker);

// Gives a taken, open call back to nobody, guarded by who had it (taker and computer): the
// call is untaken again (its times of taking cleared; the CallActions rows keep them) and alarms
// as an untaken call does. The "released" row names idUser (the taker who logged out, or 0 when
// another workstation found the taker gone) with the taker and reason in its detail. False,
// with nothing written, when the call is no longer held so (resolved, taken over, released by
// another workstation); throws std::runtime_error when the database refuses.
bool Release(TDmMain& dm, qint64 idVolani, int taker, const QString& computer, int idUser,
             const QString& reason);

// The open calls the user has taken on the computer, oldest first. Throws std::runtime_error.
QList<qint64> HeldBy(TDmMain& dm, int idUser, const QString& computer);

// A step of the rescue (TechnicianDispatched, PassengersFreed, AlarmEnded) happened at
// stepTime (a day number). AlarmEnded resolves the call at that time, and is refused for a
// resolved call. Recording a step again corrects it: the later row counts. Throws
// std::runtime_error, with nothing written, when the database refuses, the call does not exist
// or nobody is logged in.
void RecordStep(TDmMain& dm, qint64 idVolani, CallActions::Action step, double stepTime,
                const QString& detail = {});

// The text of a technician's row: "name, telephone".
QString TechnicianDetail(const QString& name, const QString& telephone);

// The client of the call's lift, offered as the technician to send. Empty when the call has
// no lift or the lift no client; throws std::runtime_error when it cannot be read.
struct Contact
{
    QString name;
    QString telephone;
};
Contact ClientContact(TDmMain& dm, qint64 idVolani);

// What the technician's SMS says: "Tísňové volání 12.12.2026 10:15:30, Masarykova 5, Brno,
// klient Firma a.s." (the SMS itself loses the accents).
QString TechnicianSmsText(double casPrijmu, const QString& ulice, const QString& obec,
                          const QString& firma);

} // namespace CallRescue
