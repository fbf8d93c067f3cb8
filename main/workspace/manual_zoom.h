// The "Manual Zoom" dialog's arithmetic, with no controls: the four limits in the units of
// the axes as the edits show them, and the checks and mapping of typed limits back to the
// window's x and count ranges.
#pragma once

#include "records/exp_data.h"

#include <array>
#include <cstdint>
#include <string>

// Four limits, in the order the window keeps its ranges.
struct Zoom_Limits {
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// The window's four ranges.
Zoom_Limits Window_Ranges(const Exp_Data& w);

// The multiplier from x data units to the x units shown, by technique: CPE, DCPA, MCA the
// time limit per point, CP and OP the time per point, CA by its view from the run's sample
// interval (in ms with the millisecond unit; square root for view 2, reciprocal square root
// for view 3); 1 for every other technique and for a run without points.
double Zoom_Factor_Of(const Exp_Data& w);

// The limits the edits show for the saved ranges: x from the saved left edge across the
// plot's width, times the factor; y from the saved lower edge across the plot's height, in
// the y axis unit.
Zoom_Limits Shown_Limits(const Exp_Data& w, const Zoom_Limits& saved, double factor);

// The texts of the shown limits: x with no decimals, y with 1, each cut to 10 characters;
// in the order x left, x right, y lower, y upper.
std::array<std::string, 4> Shown_Texts(const Zoom_Limits& shown);

// The x axis is a potential reversed with the sign convention: its left limit is the smaller
// under IUPAC (Sign −1) and the larger under POLAROGRAPHIC.
bool Left_Is_Larger(const Exp_Data& w);

// What Apply makes of the four edits.
struct Manual_Zoom_Result {
    enum class Outcome { Not_A_Number, Too_Small, Applied } outcome = Outcome::Not_A_Number;
    bool swap_x = false, swap_y = false; // the pair was out of order: the edits exchange
    Zoom_Limits range;                   // the window's new ranges (Applied), rounded
};

// The edits (x left, x right, y lower, y upper) read as real numbers in the C locale, put in
// order, mapped linearly from the shown limits onto the window's current ranges; Applied
// when both new spans exceed 6 (x units and counts).
Manual_Zoom_Result Manual_Zoom_Apply(const Exp_Data& w, const Zoom_Limits& shown,
                                     const std::array<std::string, 4>& texts);

// The window's ranges := the limits, rounded to the nearest integer.
void Set_Window_Ranges(Exp_Data& w, const Zoom_Limits& r);
