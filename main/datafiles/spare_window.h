// The hidden spare window (slot 6) is a scratch window: the conversion, the overlay and the
// file subtraction load one file after another into it. Each load starts from a new
// window's state, so nothing of an earlier file (another technique's record, plot state,
// transformed views, second-channel data, the cell stand) shows through in the next one.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

namespace spare_window {

// Puts window w, which sits in slot `slot`, back to the state of a newly made spare window (a
// CV window with the program's grid, accessory and display settings): every field, the data
// arrays, the slot's cell-stand record and its second-channel arrays (kept, zeroed). The
// window keeps its slot. The program's globals are not touched beyond the slot's entries.
void Reset_For_Load(Exp_Data& w, App_Globals& g, int slot);

} // namespace spare_window
