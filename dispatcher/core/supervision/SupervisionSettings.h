#pragma once

class TDmMain;

// The per-computer settings of the supervision: SILENTHOURS (a lift silent for longer alarms,
// default 72) and ESCALATEMINUTES (an emergency call open for longer alerts every workstation,
// repeated at that interval; default 3, 0 switches escalation off) and TAKENMINUTES (a taken
// call without a further step of its rescue for longer alerts every workstation, repeated at
// that interval; default 5, 0 switches it off).
namespace SupervisionSettings {

constexpr int defaultSilentHours = 72;
constexpr int defaultEscalateMinutes = 3;
constexpr int defaultTakenMinutes = 5;

// The stored values; a missing or unreadable value (not a whole number, out of range) counts
// as the default. Throw std::runtime_error when the database refuses the read.
int silentHours(TDmMain& dm);
int escalateMinutes(TDmMain& dm);
int takenMinutes(TDmMain& dm);

// Stores the defaults for this computer where nothing is stored yet, so they can be seen and
// changed beside the other settings.
void StoreDefaults(TDmMain& dm);

} // namespace SupervisionSettings
