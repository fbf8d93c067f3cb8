// "End of Experiment Condition" apart from its controls: the cell's state after a run, the
// cell lead (external or an internal dummy cell) and the cell stand's settings of the slot,
// with the checks of its two edits and which controls a stand and a lead allow.
#pragma once

#include "records/exp_records.h"

#include <string>

namespace cell_condition {

extern const char* const Text_Potential_Range; // "Error: Potential range: -3275 to 3275 mV"
extern const char* const Text_RPM_Range;       // "Error: RPM range: 0 or 50 to 10,000"

// The dialog's controls as they stand.
struct Cell_Text {
    std::string End_E, RPM;
    int End_State = 0; // 0 cell off, 1 on at the initial, 2 at the final potential, 3 at End_E
    int Cell = 0;      // 0 external lead, 1 internal 10 MOhm, 2 internal 10 kOhm dummy cell
    int Drops = 0;     // pre-run drops 0..9
    bool Knock = false;
    bool Rotate_QT_Exp = false;
};

enum class Field { None, End_E, RPM };

struct Apply_Outcome {
    Field Failed = Field::None;
    std::string Message;
};

// Checks the potential, then the rate (0, or 50 to 10000); when both pass, stores End_E,
// End_State (cell off with a dummy cell, whose group is disabled), Cell, and the slot's
// stand record (Drops, Knock, RPM, Rotate_QT_Exp). Nothing is stored when a check fails.
Apply_Outcome Apply_Cell_Condition(const Cell_Text& in, EXParameters& ex, StandParameters& stand);

// The window's settings as the dialog shows them.
Cell_Text Cell_Text_of(const EXParameters& ex, const StandParameters& stand);

// Which controls are enabled: the end-of-experiment group only with the external lead (and
// its edit only for End_State 3); the rotation controls with the RDE9 stand; the knock box
// with the QDME stand, and the drops list with it when "Knock" is checked.
struct Enables {
    bool End_Group = true;
    bool End_E_Edit = false;
    bool Rotation = false;
    bool Knock = false;
    bool Drops = false;
};
Enables Enables_of(const Cell_Text& in, int cell_stand_type);

} // namespace cell_condition
