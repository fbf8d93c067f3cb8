// The ".seq" set-up file of a sequence of techniques: the number of sets, the continuous-run
// flag, and for each step (at most six) its sequence values and the parameters of its
// experiment window (the common line, the cell-stand line and the technique's block). Text
// lines ending with CR LF; integers in decimal, reals as the program's real text.
//
// The reader checks the whole file before anything is made from it: the step count (at most
// six), each technique code (0..16, the techniques a sequence can run), every value's form
// and range; a file that fails gives its line and reason, and nothing of it is used.
#pragma once

#include "records/exp_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Exp_Data;

namespace sequence {

constexpr int Max_Steps = 6;
constexpr int Max_Tech = 16; // codes 0..16 can be steps

// A step's own values besides its window (the ".seq" file's step line).
struct Step_Values {
    int16_t Save = 1;     // 1 = save the step's data after its run
    int16_t Delay = 0;    // seconds to wait after the run (0 none)
    int16_t Event = 0;    // Event Out 1 after the run: 0 no change, 1 change state, 2 pulse
    int16_t Stir = 0;     // 1 = stir (rotate) during the delay
    int16_t Purge = 0;    // 1 = purge during the delay
    int16_t SR_Inc = 0;   // scan-rate increment, or minus the 1-2-5 index; -1 none
    int16_t E_Inc = 0;    // potential increment per set, mV
    int16_t Base = 0;     // scan rate when the increments were applied
    int16_t Inc_Mode = 0; // 0 none, 1 "SR by 1,2,5", 2 "SR by", 3 "E by"
    bool operator==(const Step_Values& o) const;
};

// The parameters of a step's window that the file holds. The technique records carry the
// same member names as Exp_Data, so one table of fields serves the window and the file.
struct Step_Records {
    ::EXParameters EXParameters;
    StandParameters Stand;
    ::CVParameters CVParameters;
    ::LSVParameters LSVParameters;
    ::CAParameters CAParameters;
    ::CPEParameters CPEParameters;
    ::DCPAParameters DCPAParameters;
    ::CPParameters CPParameters;
    ::OPParameters OPParameters;
    ::SWParameters SWParameters;
    ::NPParameters NPParameters;
    ::DSCPParameters DSCPParameters;
    ::LSSVParameters LSSVParameters;
    ::DPParameters DPParameters;
    ::SWSVParameters SWSVParameters;
    ::DPSVParameters DPSVParameters;
    ::MCAParameters MCAParameters;
    ::SCPParameters SCPParameters;
    ::MCCVParameters MCCVParameters;
};

struct File_Step {
    int16_t Tech = 0;
    Step_Values Values;
    Step_Records Records;
};

struct Seq_Setup {
    int16_t Total_Sets = 1;
    bool Continuous = false;
    std::vector<File_Step> Steps;
};

// The file's text (CR LF line ends).
std::string Write_Setup(const Seq_Setup& setup);

struct Read_Result {
    bool Ok = false;
    std::string Error; // "Line n: reason" when not Ok
    Seq_Setup Value;
};
Read_Result Read_Setup(const std::string& text);

// The file's values of a window (its technique's block, the common line) and of its slot's
// stand record; and back: only the values the file holds are written into the window.
Step_Records Records_Of(const Exp_Data& w, const StandParameters& stand);
void Put_Records(const Step_Records& r, int16_t tech, Exp_Data& w, StandParameters& stand);

// The gains and the filter of a loaded window's records set again from their stored
// choices (automatic or the manual indices), both channels for MCCV.
void Apply_Stored_Gains(Exp_Data& w);

} // namespace sequence
