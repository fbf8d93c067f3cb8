// Subtracting a background file from an experiment window: whether the two can be
// subtracted, the counts-to-amperes scale of each channel, and the subtraction itself.
// The file has already been loaded into another window (the spare window).
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <string>

namespace subtraction {

// 0 the two windows can be subtracted; 1 their techniques differ; 6 either holds data that
// do not fit its records, shown by point number (Points_By_Number: its points stand at no
// known potential or time, whatever the records say); 2 their initial potentials differ; 3
// their initial scan directions differ; 4 a technique of a potential axis has points on
// other potentials (X_Data, over the points the two share: another step, other vertices or
// segments); 5 a technique of a time axis samples at another interval (Compat_Msgs gives the
// texts). The first failing test in the order 1, 6, 2, 3, 4, 5 gives the result. The
// subtraction pairs points by index, so only points on the same x may be paired.
int16_t Check_File_Compatibility(const Exp_Data& w, const Exp_Data& file);

// The refusal's text of result r: Compat_Msgs' text, for 4 followed by the first point
// that differs (": point 501 is at 499 mV here and at 501 mV in the file"), for 5 by the
// two intervals, for 6 by the window or windows shown by number (": the points here are
// shown by number"). Empty for 0.
std::string Compatibility_Text(const Exp_Data& w, const Exp_Data& file, int16_t r);

// Amperes (or volts) per count of channel 1 and channel 2: the full scale × 2 / Count_Span.
// Channel 2 is 1.0 but for MCCV and MCCA; channel 1 is 0 for code 17 and unknown codes.
struct Channel_Scales {
    double ch1 = 0.0, ch2 = 1.0;
};
Channel_Scales Current_Scale(const Exp_Data& w);

// Subtracts the file's data from the window's, whatever view either shows: every point the
// two share is lowered by the file's counts brought to the window's scale (rounded half to
// even), each channel by the ratio of its own ranges. SW and SWSV lower their forward and
// reverse samples (the slot's arrays, each rounded once) and take their processed curve as
// the difference; the other techniques lower their processed curve and, where they have
// one, the slot's shown second channel (Aux_Data_1). What was received (Recv_Data, the
// received channel 2 in Aux_Data_2) is left as it is. Ends in Show_From_Data and marks the
// window unsaved. False (nothing changed) when a scale is not usable.
bool Subtract_File(Exp_Data& w, const Exp_Data& file, App_Globals& g);

} // namespace subtraction
