// The sample-period choice of the staircase dialogs ("1 Point", "1 mSecond", "1 Line
// Period"): which of the three boxes a timing allows, and the choice an impossible one is
// corrected to. Two families: the square wave by its frequency, the pulses by their width.
#pragma once

#include <cstdint>

// A dialog's codes of "1 Point" and "1 mSecond"; "1 Line Period" is always -1.
struct Sample_Period_Codes {
    int16_t Point = 1;
    int16_t Msec = 50;
};
constexpr int16_t Line_Period_Code = -1;

// The boxes the timing allows and the choice after the correction.
struct Sample_Boxes {
    bool Point = true;
    bool Msec = true;
    bool Line = true;
    int16_t Choice = Line_Period_Code;
};

// Square wave (SW, SWSV) at frequency f Hz: "1 Point" for f <= 2000, "1 mSecond" for
// f <= 125, "1 Line Period" for f <= 15. Above 125 Hz a choice other than "1 Point" becomes
// "1 Point"; otherwise above 15 Hz "1 Line Period" becomes "1 mSecond".
Sample_Boxes Square_Wave_Sample_Boxes(int16_t frequency, int16_t choice, Sample_Period_Codes codes);

// Pulses (NP, DP, DPSV by the pulse width, SCP by the step width) of w ms under mains of
// exp_cycle Hz: "1 Point" for w <= 2000, "1 mSecond" for w > 2, "1 Line Period" only when w
// exceeds one mains period (w > 21 at 50 Hz, w > 17 at 60 Hz). "1 Line Period" that the
// width does not allow becomes "1 mSecond"; otherwise at w <= 2 a choice other than
// "1 Point" becomes "1 Point".
Sample_Boxes Pulse_Sample_Boxes(int16_t width, int16_t exp_cycle, int16_t choice,
                                Sample_Period_Codes codes);
