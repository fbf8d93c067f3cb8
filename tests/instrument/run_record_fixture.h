// Shared set-up of the tests of a run's records: a running window made with a technique's
// defaults and the values its parameter dialog's Apply computes, the record builders by name,
// and small byte packers for writing expected records by hand.
#pragma once

#include "instrument/acquisition_records.h"
#include "instrument/command_catalog.h"
#include "instrument/list_records.h"
#include "instrument/waveform_records.h"
#include "records/golb_var.h"
#include "techniques/cv_run_data.h"
#include "techniques/gain_filter.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace run_records_test {

using namespace instrument;

using Bytes = std::vector<int>;

// ---- byte packers for expected records (little-endian) -----------------------------------

inline Bytes W(int32_t v) {
    return {v & 0xFF, (v >> 8) & 0xFF};
}
inline Bytes E(int32_t mv) {
    return W(mv * 10);
} // potential word
inline Bytes L32(int64_t v) {
    return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
            static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 24) & 0xFF)};
}
inline Bytes T(int64_t m, int e) { // time pair
    Bytes b = L32(m);
    b.push_back(e & 0xFF);
    return b;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A waveform segment and an acquisition phase.
inline Bytes seg(const Bytes& level, const Bytes& duration, const Bytes& step, int flag) {
    return cat({level, duration, step, {flag}});
}
inline Bytes phase(int count, const Bytes& pair, int flag) {
    return cat({W(count), pair, pair, {flag}});
}
// A time-line entry of slots n, n + 1.
inline Bytes entry(int n, const Bytes& at) {
    return cat({{n, n + 1}, at});
}

// ---- builders by name ----------------------------------------------------------------------

struct Builder_Entry {
    Record_Builder Build;
    Window_Need Reads;
};

// Every record of the waveform, acquisition and list families, with the window it reads.
inline const std::map<std::string, Builder_Entry>& Run_Record_Builders() {
    constexpr Window_Need None = Window_Need::None;
    constexpr Window_Need Running = Window_Need::Running;
    static const std::map<std::string, Builder_Entry> table = {
        // waveforms
        {"CV_Wave", {Build_CV_Wave, Running}},
        {"CV_Wave_34", {Build_CV_Wave_34, Running}},
        {"CV_Wave_35", {Build_CV_Wave_35, Running}},
        {"CV_Wave_36", {Build_CV_Wave_36, Running}},
        {"MCCV_Wave", {Build_MCCV_Wave, Running}},
        {"MCCV_Wave_34", {Build_MCCV_Wave_34, Running}},
        {"MCCV_Wave_35", {Build_MCCV_Wave_35, Running}},
        {"MCCV_Wave_36", {Build_MCCV_Wave_36, Running}},
        {"LSV_Wave", {Build_LSV_Wave, Running}},
        {"LSSV_Wave", {Build_LSSV_Wave, Running}},
        {"CA_MCCA_Wave", {Build_CA_MCCA_Wave, Running}},
        {"SW_Wave", {Build_SW_Wave, Running}},
        {"SW_Step", {Build_SW_Step, Running}},
        {"SWSV_Wave", {Build_SWSV_Wave, Running}},
        {"SWSV_Step", {Build_SWSV_Step, Running}},
        {"DP_Wave", {Build_DP_Wave, Running}},
        {"DP_Step", {Build_DP_Step, Running}},
        {"DPSV_Wave", {Build_DPSV_Wave, Running}},
        {"DPSV_Step", {Build_DPSV_Step, Running}},
        {"NP_Wave", {Build_NP_Wave, Running}},
        {"NP_Step", {Build_NP_Step, Running}},
        {"SCP_Wave", {Build_SCP_Wave, Running}},
        {"SCP_Step", {Build_SCP_Step, Running}},
        {"Gal_i_Step", {Build_Gal_i_Step, Running}},
        {"DSCP_i_Step", {Build_DSCP_i_Step, Running}},
        // acquisition records
        {"CV_Data", {Build_Sweep_Data, Running}},
        {"MCCV_Data", {Build_Sweep_Data, Running}},
        {"LSV_Data", {Build_Sweep_Data, Running}},
        {"LSSV_Data", {Build_Sweep_Data, Running}},
        {"CV_Data_062608", {Build_CV_Data_062608, Running}},
        {"DA_CA_MCCA_Data", {Build_DA_CA_MCCA_Data, Running}},
        {"SW_Data", {Build_SW_Data, Running}},
        {"SWSV_Data", {Build_SWSV_Data, Running}},
        {"DP_Data", {Build_DP_Data, Running}},
        {"DPSV_Data", {Build_DPSV_Data, Running}},
        {"NP_Data", {Build_NP_Data, Running}},
        {"SCP_Data", {Build_SCP_Data, Running}},
        {"CPE_Data", {Build_CPE_Data, Running}},
        {"DCPA_Data", {Build_DCPA_Data, Running}},
        {"OpenC_Data", {Build_OpenC_Data, Running}},
        {"Gal_Data", {Build_Gal_Data, Running}},
        {"RestE_Data", {Build_RestE_Data, None}},
        {"Rest_E_Data", {Build_Rest_E_Data, None}},
        // time lines
        {"Tline_ld", {Build_Tline_ld, Running}},
        {"Tline_QT", {Build_Tline_QT, Running}},
        {"Tline_DPT", {Build_Tline_DPT, Running}},
        {"Tline_BetExp", {Build_Tline_BetExp, Running}},
        {"Tline_PRD", {Build_Tline_PRD, Running}},
        {"Tline_ld_CPE", {Build_Tline_ld_CPE, Running}},
        {"Tline_ld_DCPA", {Build_Tline_ld_DCPA, Running}},
        {"DA_Tline_ld", {Build_DA_Tline_ld, Running}},
        {"OpenC_TLine_Load", {Build_OpenC_TLine_Load, Running}},
        {"Gal_TLine_Load", {Build_Gal_TLine_Load, Running}},
        {"RestE_TLine_Load", {Build_RestE_TLine_Load, None}},
        {"Rest_E_Tline_ld", {Build_Rest_E_Tline_ld, None}},
        // conditions, cell on, stop, end, abort, start, alarms, set-up, IR test, MCA
        {"Init_Cond_New", {Build_Init_Cond_New, Running}},
        {"Init_MCCV_C2", {Build_Init_MCCV_C2, Running}},
        {"Init_Cond_New_C2", {Build_Init_Cond_New_C2, Running}},
        {"Gain_Filt_irc", {Build_Gain_Filt_irc, Running}},
        {"Cell_On_New", {Build_Cell_On_New, Running}},
        {"CPE_W1_On", {Build_CPE_W1_On, Running}},
        {"CPE_Aux_Ref_ON", {Build_CPE_Aux_Ref_ON, Running}},
        {"MCCA_W1_On", {Build_MCCA_W1_On, None}},
        {"OpenC_Cell_ON", {Build_OpenC_Cell_ON, None}},
        {"Gal_Cell_ON", {Build_Gal_Cell_ON, Running}},
        {"DA_Cell_ON", {Build_DA_Cell_ON, Running}},
        {"TFunc_Stop", {Build_TFunc_Stop, Running}},
        {"TFunc_CPE_Stop", {Build_TFunc_CPE_Stop, Running}},
        {"TFunc_CPE_Stop1", {Build_TFunc_CPE_Stop1, Running}},
        {"DA_TFunc_Stop", {Build_DA_TFunc_Stop, None}},
        {"Gal_Stop", {Build_Gal_Stop, None}},
        {"OpenC_Stop", {Build_OpenC_Stop, None}},
        {"Cell_end", {Build_Cell_end, Running}},
        {"CPE_Exit_on_Condition", {Build_CPE_Exit_on_Condition, Running}},
        {"CPE_Exit_on_Condition1", {Build_CPE_Exit_on_Condition1, Running}},
        {"EC_Abort_New", {Build_EC_Abort_New, None}},
        {"CPE_Abort_New", {Build_CPE_Abort_New, None}},
        {"Gal_Abort", {Build_Gal_Abort, None}},
        {"OpenC_Abort", {Build_OpenC_Abort, None}},
        {"DA_Abort", {Build_DA_Abort, None}},
        {"TFunc_MS_Start", {Build_TFunc_MS_Start, Running}},
        {"OpenC_MS_Start", {Build_Gal_MS_Start, None}},
        {"Gal_MS_Start", {Build_Gal_MS_Start, None}},
        {"Gal_MS_Start_OLD", {Build_Gal_MS_Start, None}},
        {"ms_start", {Build_ms_start, None}},
        {"Set_Alarm_QT", {Build_Set_Alarm_QT, None}},
        {"Set_Alarm_DPT", {Build_Set_Alarm_DPT, None}},
        {"Set_Alarm_PRD", {Build_Set_Alarm_PRD, None}},
        {"Set_Alarm_BetExp", {Build_Set_Alarm_BetExp, None}},
        {"Set_Alarm_PTKSCA_QT_Start", {Build_Set_Alarm_PTKSCA_QT_Start, None}},
        {"Set_Alarm_PTKSCA_QT_End", {Build_Set_Alarm_PTKSCA_QT_End, None}},
        {"TFunc_Knock", {Build_TFunc_Knock, None}},
        {"RestE_Init", {Build_RestE_Init, None}},
        {"OpenC_Init", {Build_OpenC_Init, Running}},
        {"Gal_Init", {Build_Gal_Init, Running}},
        {"DA_Init", {Build_DA_Init, Running}},
        {"ir_comp", {Build_ir_comp, None}},
        {"BP_C1", {Build_BP_C1, None}},
        {"BP_C2", {Build_BP_C2, Running}},
        {"BP_Run", {Build_BP_Run, None}},
    };
    return table;
}

// ---- a running window ------------------------------------------------------------------

// A window of the technique in slot 0, both running and active, with the technique's defaults
// and then what the technique's parameter dialog's Apply computes from them (run length, sample
// interval, gains of the chosen full scale), filled in by hand where no run-data routine exists
// yet. The settings are the program's start values: Q5 stand, 50 Hz, no HCB9, external boxes
// clear.
struct Run_Fixture {
    App_Globals globals;
    Instrument_Settings settings;
    std::unique_ptr<Exp_Data> window = std::make_unique<Exp_Data>();
    bool with_running = true;
    bool with_active = true;

    explicit Run_Fixture(int16_t tech) {
        Reset_Run_Records();
        globals.Active_Slot = 0;
        globals.Run_Slot = 0;
        globals.Stand_Params[0] = New_Window_Stand_Params();
        window->Slot = 0;
        Init_New_Window(*window, globals, tech);
        Apply(tech);
    }

    Record_Sources sources() {
        return Record_Sources{with_running ? window.get() : nullptr,
                              with_active ? window.get() : nullptr, globals, settings};
    }

    Exp_Data& w() { return *window; }
    EXParameters& ex() { return window->EXParameters; }

    // A sweep's sample interval at the scan rate, as the sweep dialogs quantise it.
    void sweep_interval(int16_t rate) { Check_dt(window->EXParameters, rate); }

    static void gains(Gain_Filter_Cap& g) {
        double fs = 0;
        Set_Gains_val(g, fs, true, g.FS_Index, 0, 0);
    }

    void Apply(int16_t tech) {
        Exp_Data& d = *window;
        EXParameters& x = d.EXParameters;
        switch (tech) {
        case golb::Tech_CV:
            sweep_interval(d.CVParameters.Scan_Rate);
            Set_All_CV_Para_to_Run_the_Exp(d); // N = 1600
            gains(d.CVParameters.Gain_Filter);
            break;
        case golb::Tech_MCCV:
            sweep_interval(d.MCCVParameters.Scan_Rate);
            x.Points_Expected = 1600; // 0 → 800 → 0 in 1 mV steps
            gains(d.MCCVParameters.Gain_Filter);
            gains(d.MCCVParameters.Gain_Filter2);
            break;
        case golb::Tech_LSV:
            sweep_interval(d.LSVParameters.Scan_Rate);
            x.Points_Expected = 800;
            gains(d.LSVParameters.Gain_Filter);
            break;
        case golb::Tech_LSSV:
            sweep_interval(d.LSSVParameters.Scan_Rate);
            x.Points_Expected = 800;
            gains(d.LSSVParameters.Gain_Filter);
            break;
        case golb::Tech_CA:
            // 100 + 100 ms at the "4000" choice: interval 50 µs, 4000 points.
            d.CAParameters.Interval_Index = 1;
            d.CAParameters.Base_Interval = 5e-5;
            d.CAParameters.Run_Interval = 5e-5;
            x.Points_Expected = 4000;
            gains(d.CAParameters.Gain_Filter);
            break;
        case golb::Tech_MCCA:
            d.MCCAParameters.Interval_Index = 1;
            d.MCCAParameters.Base_Interval = 5e-5;
            d.MCCAParameters.Run_Interval = 5e-5;
            x.Points_Expected = 4000;
            gains(d.MCCAParameters.Gain_Filter);
            gains(d.MCCAParameters.Gain_Filter2);
            break;
        case golb::Tech_DSCP:
            // 10 + 10 ms: interval 20 µs, 1000 points.
            d.DSCPParameters.Interval_Index = 0;
            d.DSCPParameters.Base_Interval = 2e-5;
            d.DSCPParameters.Run_Interval = 2e-5;
            x.Points_Expected = 1000;
            break;
        case golb::Tech_CPE:
            x.Points_Expected = 10; // 10 s at 1 sample per second
            gains(d.CPEParameters.Gain_Filter);
            break;
        case golb::Tech_DCPA:
            x.Points_Expected = 10;
            gains(d.DCPAParameters.Gain_Filter);
            break;
        case golb::Tech_CP:
            x.Points_Expected = 10;
            d.CPParameters.Sample_Copy = d.CPParameters.Sample_Index;
            break;
        case golb::Tech_OP:
            x.Points_Expected = 10;
            d.OPParameters.Sample_Copy = d.OPParameters.Sample_Index;
            break;
        case golb::Tech_SW:
            x.Points_Expected = 200; // 800 mV in 4 mV steps
            gains(d.SWParameters.Gain_Filter);
            break;
        case golb::Tech_SWSV:
            x.Points_Expected = 200;
            gains(d.SWSVParameters.Gain_Filter);
            break;
        case golb::Tech_NP:
            x.Points_Expected = 200;
            gains(d.NPParameters.Gain_Filter);
            break;
        case golb::Tech_DP:
            x.Points_Expected = 200;
            gains(d.DPParameters.Gain_Filter);
            break;
        case golb::Tech_DPSV:
            x.Points_Expected = 200;
            gains(d.DPSVParameters.Gain_Filter);
            break;
        case golb::Tech_SCP:
            x.Points_Expected = 200;
            gains(d.SCPParameters.Gain_Filter);
            break;
        case golb::Tech_MCA:
            x.Points_Expected = 10; // 10 s at 1 sample per second
            break;
        case golb::Tech_DA:
            // 100 ms at 1 ms: 100 points.
            d.DAParameters.Run_Interval = 0.001;
            x.Points_Expected = 100;
            break;
        default:
            break;
        }
    }
};

// A built record: its outcome, code and bytes.
struct Built {
    bool Ok = false;
    int32_t Code = 0;
    std::vector<uint8_t> Data;
    Build_Notes Notes;

    Bytes ints() const { return Bytes(Data.begin(), Data.end()); }
};

// Builds the named record through the command catalog, as Send_File does. A name whose
// catalog entry has no builder yet is built the way the catalog would build it: a zero-filled
// buffer, the window check, then the builder.
inline Built Build(const std::string& name, const Record_Sources& s) {
    Built out;
    Link_Buf buf;
    buf.Bytes.fill(0xAA); // whatever the shared buffer held before
    const int index = Find_Command(name);
    if (index >= 0 && Command_Catalog()[static_cast<size_t>(index)].Build != nullptr) {
        out.Ok = Build_Command(name, s, buf, out.Notes) == Build_Outcome::Built;
    } else {
        const auto& table = Run_Record_Builders();
        const auto it = table.find(name);
        if (it == table.end()) return out;
        buf = Link_Buf{};
        if (it->second.Reads == Window_Need::Running && s.Running == nullptr) return out;
        out.Ok = it->second.Build(s, buf, out.Notes);
    }
    out.Code = buf.Link_Code;
    if (out.Ok) out.Data.assign(buf.Bytes.begin(), buf.Bytes.begin() + buf.Link_Len);
    return out;
}

} // namespace run_records_test
