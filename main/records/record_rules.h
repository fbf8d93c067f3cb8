// The value rules every record from outside the program passes before it is used: a data
// file, a sequence set-up file and an imported analyzer file all hold the same parameter
// records, and a value that indexes one of the program's tables, picks an end state or a
// sign convention, or counts segments must lie where the program can use it. Each reader
// checks its whole input with these rules before anything is made from it.
//
// The rules take the records by their member names (`EXParameters`, `CVParameters`, ...),
// so a window and a reader's own record set are checked by the same code; a record set
// without the MCCA and DA records (a sequence step) simply has no rules for them.
#pragma once

#include "records/exp_records.h"
#include "records/golb_var.h"

#include <string>
#include <type_traits>
#include <utility>

namespace record_rules {

// Sizes of the tables the parameters index (see the technique dialogs).
constexpr int Filter_Count = 6;               // "0.10 Hz" … "10 kHz"
constexpr int Sample_Rate_Count = 10;         // Sample_Rates: CPE, DCPA, CP, OP
constexpr int MCA_Sample_Count = 5;           // MCA: Sample_Rates entries 5..9
constexpr int DA_Interval_Count = 20;         // DA_Intervals
constexpr int Step_Interval_Count = 12;       // Step_Intervals
constexpr int Points_Choice_Count = 5;        // largest number of points in a step
constexpr int Current_Unit_Count = 4;         // mA, µA, nA, pA
constexpr int Cap_Count = 3;                  // "NO Cap", "Small Cap", "Large Cap"
constexpr int Max_Segments = 10000;           // the segment ends a window keeps, less two
constexpr int End_State_Last = 3;             // 0 cell off, 1 E initial, 2 E final, 3 End_E
constexpr int Drops_Last = 9;                 // pre-run mercury drops
constexpr int RPM_Low = 50, RPM_High = 10000; // rotation rate, or 0

// "what v is outside low..high" when v lies outside, else empty.
std::string Outside(long v, long low, long high, const std::string& what);

// The parts every record set shares: the common record (sign, end state, the
// IR-compensation capacitor), the cell stand and a gain/filter block.
std::string Common_Error(const EXParameters& ex);
std::string Stand_Error(const StandParameters& s);
std::string Gains_Error(const Gain_Filter_Cap& g, int fs_last);

// The technique records with indexes of their own.
std::string Record_Error(const CVParameters& r);
std::string Record_Error(const MCCVParameters& r);
std::string Record_Error(const CAParameters& r);
std::string Record_Error(const MCCAParameters& r);
std::string Record_Error(const CPEParameters& r);
std::string Record_Error(const DCPAParameters& r);
std::string Record_Error(const CPParameters& r);
std::string Record_Error(const OPParameters& r);
std::string Record_Error(const DSCPParameters& r);
std::string Record_Error(const MCAParameters& r);
std::string Record_Error(const DAParameters& r);

// The last full-scale index of a technique's records: 0..2 with the HCB9 accessory.
int FS_Last(int tech, int hcb9_flag);

namespace detail {
template <class R, class = void> struct Has_MCCA : std::false_type {};
template <class R>
struct Has_MCCA<R, std::void_t<decltype(std::declval<R&>().MCCAParameters),
                               decltype(std::declval<R&>().DAParameters)>> : std::true_type {};

template <class R> std::string First_Gains_Error(const R& r, int tech, int fs_last) {
    const auto one = [&](const Gain_Filter_Cap& g) { return Gains_Error(g, fs_last); };
    const auto two = [&](const Gain_Filter_Cap& a, const Gain_Filter_Cap& b) {
        std::string e = Gains_Error(a, fs_last);
        return e.empty() ? Gains_Error(b, fs_last) : e;
    };
    using namespace golb;
    switch (tech) {
    case Tech_CV:
        return one(r.CVParameters.Gain_Filter);
    case Tech_LSV:
        return one(r.LSVParameters.Gain_Filter);
    case Tech_CA:
        return one(r.CAParameters.Gain_Filter);
    case Tech_CPE:
        return one(r.CPEParameters.Gain_Filter);
    case Tech_DCPA:
        return one(r.DCPAParameters.Gain_Filter);
    case Tech_SW:
        return one(r.SWParameters.Gain_Filter);
    case Tech_NP:
        return one(r.NPParameters.Gain_Filter);
    case Tech_LSSV:
        return one(r.LSSVParameters.Gain_Filter);
    case Tech_DP:
        return one(r.DPParameters.Gain_Filter);
    case Tech_SWSV:
        return one(r.SWSVParameters.Gain_Filter);
    case Tech_DPSV:
        return one(r.DPSVParameters.Gain_Filter);
    case Tech_SCP:
        return one(r.SCPParameters.Gain_Filter);
    case Tech_MCCV:
        return two(r.MCCVParameters.Gain_Filter, r.MCCVParameters.Gain_Filter2);
    default:
        break;
    }
    if constexpr (Has_MCCA<R>::value) {
        if (tech == Tech_MCCA)
            return two(r.MCCAParameters.Gain_Filter, r.MCCAParameters.Gain_Filter2);
        if (tech == Tech_DA) return two(r.DAParameters.Gain_Filter, r.DAParameters.Gain_Filter2);
    }
    return {};
}

template <class R> std::string Technique_Error(const R& r, int tech) {
    using namespace golb;
    switch (tech) {
    case Tech_CV:
        return Record_Error(r.CVParameters);
    case Tech_MCCV:
        return Record_Error(r.MCCVParameters);
    case Tech_CA:
        return Record_Error(r.CAParameters);
    case Tech_CPE:
        return Record_Error(r.CPEParameters);
    case Tech_DCPA:
        return Record_Error(r.DCPAParameters);
    case Tech_CP:
        return Record_Error(r.CPParameters);
    case Tech_OP:
        return Record_Error(r.OPParameters);
    case Tech_DSCP:
        return Record_Error(r.DSCPParameters);
    case Tech_MCA:
        return Record_Error(r.MCAParameters);
    default:
        break;
    }
    if constexpr (Has_MCCA<R>::value) {
        if (tech == Tech_MCCA) return Record_Error(r.MCCAParameters);
        if (tech == Tech_DA) return Record_Error(r.DAParameters);
    }
    return {};
}
} // namespace detail

// The technique's own records of a record set: its gain/filter blocks and its indexes.
template <class R> std::string Technique_Records_Error(const R& r, int tech) {
    std::string e = detail::First_Gains_Error(r, tech, FS_Last(tech, r.EXParameters.HCB9_Flag));
    return e.empty() ? detail::Technique_Error(r, tech) : e;
}

// The first value of a record set of technique `tech` that the rules refuse, as a reason
// for the user ("the sign convention 0 is unknown"); empty when every value passes. The
// stand record is checked when one is given.
template <class R>
std::string Records_Error(const R& r, int tech, const StandParameters* stand = nullptr) {
    std::string e = Common_Error(r.EXParameters);
    if (e.empty() && stand) e = Stand_Error(*stand);
    return e.empty() ? Technique_Records_Error(r, tech) : e;
}

} // namespace record_rules
