// The run-time figures of a controlled-potential electrolysis: elapsed time, initial and
// present current, their ratio and the charge passed, worked out from the samples the
// receiver hands over, and the summary written when the run ends.
#pragma once

#include "records/exp_data.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace instrument {

struct CPE_Runtime {
    // Factors of the run.
    double Sec_Per_Sample = 1.0;
    double Amps_Per_Count = 0.0;
    double Coulombs_Per_Count_Sample = 0.0;
    double Charge_Limit_C = 0.0;
    // Running figures.
    double Initial_Counts = 0.0; // the initial current as the receiver gave it
    double Initial_A = 0.0;
    double End_A = 0.0;
    double Ratio = 0.0;       // parts per thousand
    bool Ratio_Known = false; // an initial current other than 0 was given
    double Charge_C = 0.0;
    int32_t Last_Index = 0;
};

// The CPE record's charge limit in coulombs (its unit: 0 µC, 1 mC, 2 C).
double Charge_Limit_Coulombs(const CPEParameters& p);

// The factors for the window's run: seconds per sample from its sample interval, amperes
// per count from its full scale (the HCB9 ranges when hcb9_setting is 1) and count span, the
// charge limit in coulombs. The window's average current and charge start at 0.
CPE_Runtime Begin_CPE_Runtime(Exp_Data& w, int16_t hcb9_setting);

// The value labels of the window.
enum class CPE_Label { Time, Initial_Current, Current, Ratio, Charge };

// What one Add_Line shows: a label and its text (Ratio comes with Current).
struct CPE_Shown {
    CPE_Label Label = CPE_Label::Time;
    std::string Text;
};

// The receiver's sample figures: kind 0 x the sample index (elapsed time), 1 x the initial
// current in counts, 2 x the present current in counts (and the ratio to the initial
// current, which is unknown while that is 0), 3 x the mean of the last two samples in counts
// (the charge grows by x × coulombs per count-sample; the window keeps it).
std::vector<CPE_Shown> CPE_Add_Line(CPE_Runtime& r, Exp_Data& w, int kind, double x);

// The summary at the end of the run: the lines for the window's log (between two dashed
// lines: initial and end current, end ratio as shown, charge, net charge). The net charge
// takes off the background, the mean of the last five samples when more than five came; the
// results go into the window's CPE record.
std::vector<std::string> CPE_Summary(CPE_Runtime& r, Exp_Data& w, const std::string& ratio_text);

// Whether sample k meets the record's end condition (End_Flags, one at a time: 1 the
// minimum current, 2 the ratio to the initial current, 4 the charge limit), the test the
// receiver makes on each sample of a run: raw the sample as received (Raw_Data[k]),
// initial_current the initial current (|Y_Data| at index 1, at 0 for k = 0), charge_c the
// charge counted before sample k. A ratio to no initial current ends nothing.
bool CPE_End_Condition_Met(const CPEParameters& p, double raw, double initial_current,
                           double charge_c);

// The run's five results (initial current A, end current A, end ratio PPT, charge C, net
// charge C) worked out again from the data the window holds, as the run worked them out
// sample by sample and in its summary: over samples 0..k of Y_Data, k the last point
// received (Points_Received, within the data) or, where the record's end condition is met
// on the way (CPE_End_Condition_Met), the sample before the first that meets it, where the
// run's figures ended; the initial current the sample at index 1 (at 0 for a run of one
// sample), the end current the one at k, their ratio (0 when the initial current is 0),
// the charge the mean of each sample and the one before it (index 1 alone) times the
// coulombs per count-sample, summed from index 1, and the net charge as the summary takes
// it. The factors are the record's (its full scale by the window's HCB9_Flag). On the data
// as received they are the run's own figures; after a change of the data (a subtraction, a
// smoothing, Raw Data) the results describe the curve the window then holds.
std::array<double, 5> CPE_Results_Of_Data(const Exp_Data& w);

// Whole seconds as hh:mm:ss (hours with at least two digits).
std::string Sec_to_HMS(long seconds);
// A current or charge as the window shows it: the sign place, one digit, the point, seven
// digits, "E", the exponent's sign and four digits.
std::string CPE_Number(double value);
// The ratio as shown: no decimals; "---" while it is unknown.
std::string CPE_Ratio_Text(const CPE_Runtime& r);

} // namespace instrument
