// Windows filled with a whole experiment, every stored field given a value of its own, for
// the data-file tests; and a small builder of hand-made word streams.
#pragma once

#include "datafiles/data_file.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace fixture {

using namespace golb;

// Builds a heap window for `tech` through Init_New_Window with the shared globals, and only then
// sets its slot; the caller owns the window through the returned pointer.
inline std::unique_ptr<Exp_Data> New_Window(App_Globals& g, int16_t tech, int16_t slot) {
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, tech);
    w->Slot = slot;
    return w;
}

// Gives each field a value of its own: first, first + 1, …
inline void Distinct(std::initializer_list<int16_t*> fields, int16_t first) {
    // Values follow the order of the list, so with first = -310 the five CV fields get -310, -309,
    // -308, -307 and -306; callers keep first plus the count of fields inside the int16_t range.
    for (int16_t* f : fields)
        *f = first++;
}

// Sets all four fields of one gain and filter block in a single call; Fill_Record passes indexes
// that lie within their tables.
inline void Fill_GFC(Gain_Filter_Cap& g, int16_t fs, int16_t filter, bool auto_fs,
                     bool auto_filter) {
    g.FS_Index = fs;
    g.Filter_Index = filter;
    g.Auto_FS = auto_fs;
    g.Auto_Filter = auto_filter;
}

// The technique record of `tech` with distinct values; table indexes within their tables.
inline void Fill_Record(Exp_Data& w, int16_t tech) {
    // Each case fills only the record of its own technique; the default case, which Tech_SEQ and
    // unknown codes reach, leaves the window as it is.
    switch (tech) {
    case Tech_CV: {
        auto& r = w.CVParameters;
        Distinct({&r.E_Initial, &r.E_Switch1, &r.E_Switch2, &r.E_Final, &r.Scan_Rate}, -310);
        r.Segments = 7;
        Fill_GFC(r.Gain_Filter, 6, 2, false, true);
        break;
    }
    case Tech_LSV: {
        auto& r = w.LSVParameters;
        Distinct({&r.E_Initial, &r.E_Final, &r.Scan_Rate}, 411);
        Fill_GFC(r.Gain_Filter, 2, 4, true, false);
        break;
    }
    case Tech_CA: {
        auto& r = w.CAParameters;
        Distinct({&r.E_Step1, &r.E_Step2, &r.E_Start, &r.T1, &r.T2, &r.Time_Unit}, 121);
        r.Points_Choice = 3;
        r.Run_Interval = 2.5e-5;
        Fill_GFC(r.Gain_Filter, 7, 1, false, false);
        // Each entry is the one before it times -1.75, starting from 0.125: -0.21875, then
        // 0.3828125, and so on, so the entries differ and their signs alternate.
        double v = 0.125;
        for (auto& x : r.Reg_Results)
            x = (v *= -1.75);
        break;
    }
    case Tech_CPE: {
        auto& r = w.CPEParameters;
        // These ten CPE fields get 31 to 40 in list order.
        Distinct({&r.E_Applied, &r.Time_Limit, &r.End_Ratio, &r.Min_Current, &r.Min_Current_Unit,
                  &r.Charge_Limit, &r.Charge_Unit, &r.Time_Unit, &r.End_Flags, &r.Cap_Auto},
                 31);
        r.Sample_Index = 8;
        r.Stab_Cap = 1;
        r.Run_Results = {1.25e-6, -3.5e-8, 28.5, 0.0125, -6.75e-4};
        Fill_GFC(r.Gain_Filter, 4, 3, true, true);
        break;
    }
    case Tech_DCPA: {
        auto& r = w.DCPAParameters;
        Distinct({&r.Time_Unit, &r.E_Applied, &r.Time_Limit}, 71);
        r.Sample_Index = 6;
        Fill_GFC(r.Gain_Filter, 5, 0, false, true);
        break;
    }
    case Tech_CP: {
        auto& r = w.CPParameters;
        Distinct({&r.I_Applied, &r.Time, &r.Time_Unit, &r.E_Range, &r.Upper_On, &r.E_Upper,
                  &r.Lower_On, &r.E_Lower},
                 -41);
        r.I_Unit = 2;
        r.Sample_Index = 4;
        r.Sample_Copy = 9;
        r.Filter_Index = 1;
        break;
    }
    case Tech_OP: {
        auto& r = w.OPParameters;
        Distinct({&r.Time, &r.Time_Unit, &r.E_Range}, 51);
        r.Sample_Index = 3;
        r.Sample_Copy = 7;
        r.Filter_Index = 2;
        break;
    }
    case Tech_SW: {
        auto& r = w.SWParameters;
        Distinct({&r.E_Initial, &r.E_Final, &r.Step_E, &r.SW_Amplitude, &r.SW_Frequency,
                  &r.Sample_Period},
                 -91);
        Fill_GFC(r.Gain_Filter, 3, 4, false, false);
        break;
    }
    case Tech_NP: {
        auto& r = w.NPParameters;
        Distinct({&r.E_Initial, &r.E_Final, &r.Step_E, &r.Pulse_Period, &r.Pulse_Width,
                  &r.Sample_Period, &r.NP_Type},
                 101);
        Fill_GFC(r.Gain_Filter, 8, 5, true, false);
        break;
    }
    case Tech_DSCP: {
        auto& r = w.DSCPParameters;
        Distinct({&r.I_Step1, &r.I_Step2, &r.T1, &r.T2, &r.Time_Unit, &r.E_Range}, 111);
        r.I_Unit = 3;
        r.Filter_Index = 4;
        r.Points_Choice = 1;
        r.Interval_Index = 11;
        r.Auto_Filter = false;
        break;
    }
    case Tech_LSSV: {
        auto& r = w.LSSVParameters;
        Distinct({&r.E_Dep, &r.E_Initial, &r.E_Final, &r.Scan_Rate}, -601);
        Fill_GFC(r.Gain_Filter, 1, 3, false, true);
        break;
    }
    case Tech_DP: {
        auto& r = w.DPParameters;
        Distinct({&r.E_Initial, &r.E_Final, &r.Step_E, &r.Pulse_Amplitude, &r.Pulse_Period,
                  &r.Pulse_Width, &r.Sample_Period, &r.DP_Type},
                 141);
        Fill_GFC(r.Gain_Filter, 2, 2, true, true);
        break;
    }
    case Tech_SWSV: {
        auto& r = w.SWSVParameters;
        Distinct({&r.E_Initial, &r.E_Final, &r.Step_E, &r.SW_Amplitude, &r.E_Dep, &r.SW_Frequency,
                  &r.Sample_Period},
                 131);
        Fill_GFC(r.Gain_Filter, 6, 1, false, false);
        break;
    }
    case Tech_DPSV: {
        auto& r = w.DPSVParameters;
        Distinct({&r.E_Initial, &r.E_Final, &r.Step_E, &r.Pulse_Amplitude, &r.E_Dep,
                  &r.Pulse_Period, &r.Pulse_Width, &r.Sample_Period, &r.DP_Type},
                 151);
        Fill_GFC(r.Gain_Filter, 7, 0, true, false);
        break;
    }
    case Tech_MCA: {
        auto& r = w.MCAParameters;
        Distinct({&r.E_Ch1, &r.E_Ch2, &r.Ch2_Same, &r.Time_Limit}, 161);
        r.Sample_Index = 4;
        r.Filter_Index = 3;
        r.FS_Index = 5;
        break;
    }
    case Tech_SCP: {
        auto& r = w.SCPParameters;
        Distinct({&r.E_Initial, &r.E_Final, &r.Step_E, &r.E_Fourth, &r.Step_Width, &r.Sample_Period,
                  &r.SCP_Type},
                 171);
        Fill_GFC(r.Gain_Filter, 0, 4, false, true);
        break;
    }
    case Tech_MCCV: {
        auto& r = w.MCCVParameters;
        Distinct({&r.E_Initial, &r.E_Switch1, &r.E_Switch2, &r.E_Final, &r.E_Ch2, &r.Scan_Rate,
                  &r.Ch2_Same},
                 -181);
        r.Segments = 300; // beyond the 255 segments the drawn set can hold
        Fill_GFC(r.Gain_Filter, 5, 2, true, false);
        Fill_GFC(r.Gain_Filter2, 7, 4, false, true);
        break;
    }
    case Tech_MCCA: {
        auto& r = w.MCCAParameters;
        Distinct({&r.Ext_Trigger_Mode, &r.E_Step1, &r.E_Step2, &r.E_Start, &r.E_Ch2, &r.T1, &r.T2,
                  &r.Time_Unit, &r.Ch2_Same},
                 191);
        r.Points_Choice = 4;
        r.Run_Interval = 5e-5;
        // Of all the cases, only MCCA also writes a field of the common record; Fill_Common calls
        // Fill_Record last, so this value is not overwritten afterwards.
        w.EXParameters.Incubation_Time = 65000;
        Fill_GFC(r.Gain_Filter, 1, 5, false, false);
        Fill_GFC(r.Gain_Filter2, 8, 3, true, true);
        break;
    }
    case Tech_DA: {
        auto& r = w.DAParameters;
        Distinct({&r.Sample_Period, &r.Time, &r.Time_Unit, &r.Ch2_Same, &r.E_Range, &r.E_Range2},
                 1201);
        r.Sample_Index = 19;
        r.Filter_Index = 0;
        r.Filter_Index2 = 5;
        // DA turns its second channel on, so that channel's own range and filter fields take part
        // too.
        r.Ch2_On = true;
        break;
    }
    default:
        break;
    }
}

// The common part, the cell stand of the slot and the notes.
inline void Fill_Common(Exp_Data& w, App_Globals& g, int16_t tech, int16_t slot) {
    // The technique code in the common record is set here to the same `tech` that picks the record
    // filled at the end.
    auto& ex = w.EXParameters;
    ex.Tech = tech;
    ex.HCB9_Flag = 0;
    ex.Sign = -1;
    ex.Cell = 2;
    auto& irc = ex.IRC;
    irc.Apply = true;
    irc.System_Calc = true;
    irc.User_R = 123456;
    irc.Cap_Index = 2;
    irc.Test_E = 95;
    irc.Comp_Percent = 85;
    irc.Overshoot_Percent = 15;
    irc.R = 70001;
    irc.RC = -70002;
    irc.To_Compensate = 70003;
    irc.UCR = 70004;
    // '#' is character 35, the same word that Stream writes before each item, so the title holds
    // text that looks like an item marker, along with a control character.
    ex.Title = "Title of run " + std::to_string(tech) + " with # and \x01 and 35";
    ex.Extra_Text = "extra";
    ex.Run_Stamp = "13/12/2024 14:51:02";
    ex.Use_OCP = 1;
    // Notes run from index 1 through NotesArray::Count inclusive; each line whose index is a
    // multiple of three (3, 6, …) is left empty, so empty strings are stored as well.
    for (int i = 1; i <= NotesArray::Count; ++i) {
        w.Notes_Info[i] = "info " + std::to_string(i);
        w.Notes_Lines[i] = i % 3 ? "line " + std::to_string(i) : "";
    }
    ex.Dep_Time = 17;
    ex.Quiet_Time = 13;
    ex.Stir_Dep = true;
    ex.Purge_Dep = false;
    ex.Ext_Trigger = true;
    ex.Ei_As_Dep_E = true;
    // The stand settings belong to the globals, not to the window, and are indexed by slot, so
    // `slot` must be a valid index into Stand_Params.
    auto& stand = g.Stand_Params[static_cast<size_t>(slot)];
    stand.RPM = 2500;
    stand.Drops = 7;
    stand.Rotate_QT_Exp = true;
    stand.Knock = false;
    // The record comes last, after every common field, so a record case can still set a common
    // field, as MCCA does.
    Fill_Record(w, tech);
}

// Peak shape used for a technique's data: tailing, symmetrical or sigmoidal by family.
inline int16_t Shape_Of(int16_t tech) {
    // Fill_Data gives peaks only where the result is zero or more; -1 marks the techniques that
    // get none.
    switch (tech) {
    case Tech_SW:
    case Tech_DP:
    case Tech_SWSV:
    case Tech_DPSV:
        return 1;
    case Tech_NP:
        return 2;
    case Tech_CA:
    case Tech_CPE:
    case Tech_DCPA:
    case Tech_CP:
    case Tech_OP:
    case Tech_DSCP:
    case Tech_MCA:
    case Tech_MCCA:
    case Tech_DA:
        return -1;
    default:
        return 0;
    }
}

// `e` is the index into the peak arrays and `k` seeds every value. For example, k = 2 gives height
// -2007, slope -0.75, point 42, direction 1, start 12, segment 2, end 62, end slope 3.0 and area
// 0.025.
inline void Fill_Peak(Exp_Data& w, int e, int k) {
    const auto i = static_cast<size_t>(e);
    w.Peak_Height[i] = static_cast<int16_t>(-1000 * k - 7);
    w.Peak_Slope[i] = -0.375 * k;
    w.Peak_Point[i] = 40 + k;
    w.Peak_Dir[i] = k % 2 ? -1 : 1;
    w.Peak_Start[i] = 10 + k;
    w.Peak_Segment[i] = static_cast<int16_t>(k);
    w.Peak_End[i] = 60 + k;
    w.Peak_End_Slope[i] = 1.5 * k;
    w.Peak_Area[i] = 0.0125 * k;
}

// Data of n + 1 points, the received samples, the slot's second-channel arrays and peaks.
inline void Fill_Data(Exp_Data& w, App_Globals& g, int16_t slot, int32_t n) {
    auto& ex = w.EXParameters;
    ex.Points_Expected = n;
    // Received is set one below expected, so the two counts differ in the file.
    ex.Points_Received = n - 1;
    // Fills indexes 0 through n, which is n + 1 points, with values from -10000 to 10000; i = 1
    // gives -9963. Y_Data holds the negation, and a negative n writes nothing.
    for (int32_t i = 0; i <= n; ++i) {
        w.Raw_Data[static_cast<size_t>(i)] = (i * 37 % 20001) - 10000;
        w.Y_Data[static_cast<size_t>(i)] = -w.Raw_Data[static_cast<size_t>(i)];
    }
    // Up to 2n + 3 received samples, stopping at index Max_Points; index 0 holds -3 and index 1
    // holds 8.
    for (int32_t i = 0; i <= 2 * n + 2 && i <= Max_Points; ++i)
        w.Recv_Data[static_cast<size_t>(i)] = i * 11 - 3;
    // The slot's second-channel rows are taken before they are written below.
    g.Take_Aux_Data(slot);
    for (int32_t i = 0; i <= n; ++i) {
        g.Aux_Data_1[static_cast<size_t>(slot)][static_cast<size_t>(i)] = 5000 - i;
        g.Aux_Data_2[static_cast<size_t>(slot)][static_cast<size_t>(i)] = -7000 + 3 * i;
    }
    const int16_t tech = ex.Tech;
    ex.Peak_Shape = Shape_Of(tech);
    w.Peak_Min_Width = 51;
    w.Peak_Min_Height = 301;
    ex.Paint_Peaks = true;
    // The peaks stand on the data (a reader refuses others): a short run's within its points.
    auto within = [&w, n](int e) {
        const auto i = static_cast<size_t>(e);
        for (int32_t* at : {&w.Peak_Point[i], &w.Peak_Start[i], &w.Peak_End[i]})
            *at = std::min(*at, std::max(n, 0));
    };
    // For shape -1 the peak count is left at whatever the window already held.
    if (ex.Peak_Shape >= 0) {
        ex.Peak_Count = 3;
        for (int k = 1; k <= 3; ++k) {
            Fill_Peak(w, k, k);
            within(k);
        }
        // MCCV's second-channel peaks go at indexes 128 and 129 with seeds 11 and 12, for example
        // height -11007, and are clamped the same way.
        if (tech == Tech_MCCV) {
            ex.Peak_Count2 = 2;
            for (int k = 1; k <= 2; ++k) {
                Fill_Peak(w, 127 + k, 10 + k);
                within(127 + k);
            }
        }
    }
}

// The techniques that have data files (every code but 17).
inline std::vector<int16_t> File_Techs() {
    // Counts up from 0 to Tech_Count - 1 and skips only Tech_SEQ.
    std::vector<int16_t> t;
    for (int16_t i = 0; i < Tech_Count; ++i)
        if (i != Tech_SEQ) t.push_back(i);
    return t;
}

// The error text is dropped, so a failed encoding comes back as an empty vector.
inline std::vector<uint8_t> Encode(const Exp_Data& w, const App_Globals& g, int slot,
                                   bool with_data = true) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ecfiles::encode_data_file(w, g, slot, with_data, bytes, error)) return {};
    return bytes;
}

// Pairs bytes low byte first, so {0x34, 0x12} becomes 0x1234; an odd trailing byte is ignored.
inline std::vector<uint16_t> Words_Of(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        words.push_back(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return words;
}

// A hand-made word stream.
class Stream {
public:
    Stream& Word(uint16_t w) {
        words.push_back(w);
        return *this;
    }
    // Writes the low word first, then the high one: 0x00012345 becomes 0x2345 and then 0x0001, and
    // -1 becomes two 0xFFFF words.
    Stream& Long(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        return Word(static_cast<uint16_t>(u & 0xFFFF)).Word(static_cast<uint16_t>(u >> 16));
    }
    // A length word, then one word per byte with no terminator: "ab" becomes 2, 97, 98. The length
    // is cut to 16 bits.
    Stream& Str(const std::string& text) {
        Word(static_cast<uint16_t>(text.size()));
        for (unsigned char c : text)
            Word(c);
        return *this;
    }
    // Each item is the marker word 35, then the tag, then the value; a short item keeps only the
    // low 16 bits of `v`.
    Stream& Short_Item(uint16_t tag, int v) {
        return Word(35).Word(tag).Word(static_cast<uint16_t>(v));
    }
    Stream& Long_Item(uint16_t tag, int32_t v) { return Word(35).Word(tag).Long(v); }
    Stream& Str_Item(uint16_t tag, const std::string& t) { return Word(35).Word(tag).Str(t); }
    // The version is item 0, a string holding the data file header text unless another is given.
    Stream& Version(const std::string& v = ecfiles::Header_Text) { return Str_Item(0, v); }

    // The reverse of Words_Of: each word is written low byte first.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b;
        for (uint16_t w : words) {
            b.push_back(static_cast<uint8_t>(w & 0xFF));
            b.push_back(static_cast<uint8_t>(w >> 8));
        }
        return b;
    }

    std::vector<uint16_t> words;
};

// Item 5 with n and the arrays a file of `layout` holds after it, every value `value`: the
// data, the received samples (2n + 2 for the two-sample techniques, in 16 bits) and the
// second-channel arrays. Code 17 and unknown codes hold no second channel.
inline void Data_Item(Stream& s, int16_t layout, int32_t n, int32_t value = 7) {
    s.Long_Item(5, n);
    // For Tech_SEQ and invalid codes, `has` is false for every flag, so only the data and n + 1
    // received values follow, with no second channel.
    const bool known = Valid_Tech(layout) && layout != Tech_SEQ;
    auto has = [&](technique::Flag f) { return known && technique::has(layout, f); };
    for (int32_t i = 0; i <= n; ++i)
        s.Long(value);
    // The received count goes through 16 bits as a signed value: n = 70000 gives 4464. For
    // two-sample techniques, 2·n16 + 2 is cut to 16 bits again, so n = 100 gives m = 202 and 203
    // received longs after the 101 data longs.
    const auto n16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(n)));
    const int32_t m = has(technique::Two_Samples_Per_Point)
                          ? static_cast<int16_t>(static_cast<uint16_t>(2 * n16 + 2))
                          : n16;
    for (int32_t i = 0; i <= m; ++i)
        s.Long(value);
    // First the Aux1 array and then the Aux2 array, each n + 1 longs, and only when the
    // technique's table has that flag.
    for (const auto f : {technique::Aux1_Array, technique::Aux2_Array})
        if (has(f))
            for (int32_t i = 0; i <= n; ++i)
                s.Long(value);
}

} // namespace fixture
