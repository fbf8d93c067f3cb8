/*
 * Maps each built-in record name to its builder and to the window that record reads, and builds a
 * named record through that table. Build_Command is the one path that builds. It clears the
 * buffer, finds the name by a linear search, and refuses a null builder or a missing window before
 * the builder runs. When a build fails, it empties the buffer, log lines and status text, so a
 * refused record leaves no partial output behind. Ends_Acquisition keeps its own list of names and
 * does not consult the table.
 */
#include "instrument/command_catalog.h"

#include "instrument/acquisition_records.h"
#include "instrument/control_records.h"
#include "instrument/list_records.h"
#include "instrument/waveform_records.h"

namespace instrument {

namespace {

// Short aliases so each table row fits on one line.
constexpr Window_Need None = Window_Need::None;
constexpr Window_Need Running = Window_Need::Running;
constexpr Window_Need Active = Window_Need::Active;

// The built-in names in lookup order. An entry whose builder is null is a name whose record
// is not built yet: it is refused, never read from a command file. Each entry also names the
// window its record reads, so a record is never built from a window that is not there.
const std::vector<Catalog_Entry> k_catalog = {
    // ---- data acquisition: abort, cell, set-up, stop list, time line ----
    {"DA_Abort", None, Build_DA_Abort},
    {"DA_Cell_ON", Running, Build_DA_Cell_ON},
    {"DA_Init", Running, Build_DA_Init},
    {"DA_TFunc_Stop", None, Build_DA_TFunc_Stop},
    {"DA_Tline_ld", Running, Build_DA_Tline_ld},
    // ---- accessories, purge and stir, external I/O, firmware, time-line start ----
    {"Read_HCB9", None, Build_Read_HCB9},
    {"Read_RDE", None, Build_Read_RDE},
    {"RDE_Purge_ON", None, Build_RDE_Purge_ON},
    {"RDE_Purge_Off", None, Build_RDE_Purge_Off},
    {"RDE_RPM", None, Build_RDE_RPM},
    {"Set_Purge", None, Build_Set_Purge},
    {"Set_Stir", None, Build_Set_Stir},
    {"Set_Purge_and_Stir", None, Build_Set_Purge_and_Stir},
    {"Set_Ext_E_In", None, Build_Set_Ext_E_In},
    {"Set_Ext_I_Out", None, Build_Set_Ext_I_Out},
    {"FW_Ver_N", None, Build_FW_Ver_N},
    {"Tline_go", None, Build_Tline_go},
    {"Tline_PTKSCA_go", None, Build_Tline_PTKSCA_go},
    // ---- sweep waves and their acquisition ----
    {"MCCV_Wave", Running, Build_MCCV_Wave},
    {"MCCV_Wave_34", Running, Build_MCCV_Wave_34},
    {"MCCV_Wave_35", Running, Build_MCCV_Wave_35},
    {"MCCV_Wave_36", Running, Build_MCCV_Wave_36},
    {"CV_Data", Running, Build_Sweep_Data},
    {"MCCV_Data", Running, Build_Sweep_Data},
    {"LSV_Data", Running, Build_Sweep_Data},
    {"LSSV_Data", Running, Build_Sweep_Data},
    {"CV_Wave", Running, Build_CV_Wave},
    {"CV_Wave_34", Running, Build_CV_Wave_34},
    {"CV_Wave_35", Running, Build_CV_Wave_35},
    {"CV_Wave_36", Running, Build_CV_Wave_36},
    {"CV_Data_062608", Running, Build_CV_Data_062608},
    // ---- step and pulse waves with their acquisition (a run's records read the running window)
    // ----
    {"CA_MCCA_Wave", Running, Build_CA_MCCA_Wave},
    {"DA_CA_MCCA_Data", Running, Build_DA_CA_MCCA_Data},
    {"LSSV_Wave", Running, Build_LSSV_Wave},
    {"LSV_Wave", Running, Build_LSV_Wave},
    {"SW_Wave", Running, Build_SW_Wave},
    {"SW_Step", Running, Build_SW_Step},
    {"SW_Data", Running, Build_SW_Data},
    {"SWSV_Wave", Running, Build_SWSV_Wave},
    {"SWSV_Step", Running, Build_SWSV_Step},
    {"SWSV_Data", Running, Build_SWSV_Data},
    {"DP_Data", Running, Build_DP_Data},
    {"DP_Step", Running, Build_DP_Step},
    {"DP_Wave", Running, Build_DP_Wave},
    {"SCP_Data", Running, Build_SCP_Data},
    {"SCP_Step", Running, Build_SCP_Step},
    {"SCP_Wave", Running, Build_SCP_Wave},
    {"DPSV_Data", Running, Build_DPSV_Data},
    {"DPSV_Step", Running, Build_DPSV_Step},
    {"DPSV_Wave", Running, Build_DPSV_Wave},
    {"NP_Wave", Running, Build_NP_Wave},
    {"NP_Step", Running, Build_NP_Step},
    {"NP_Data", Running, Build_NP_Data},
    // ---- time lines of the runs and phases ----
    {"Tline_ld", Running, Build_Tline_ld},
    {"Tline_QT", Running, Build_Tline_QT},
    {"Tline_BetExp", Running, Build_Tline_BetExp},
    {"Tline_DPT", Running, Build_Tline_DPT},
    {"TFunc_Knock", None, Build_TFunc_Knock},
    {"Tline_PRD", Running, Build_Tline_PRD},
    // ---- controlled-potential electrolysis ----
    {"CPE_Aux_Ref_ON", Running, Build_CPE_Aux_Ref_ON},
    {"CPE_W1_On", Running, Build_CPE_W1_On},
    {"MCCA_W1_On", None, Build_MCCA_W1_On},
    {"CPE_Abort_New", None, Build_CPE_Abort_New},
    {"TFunc_CPE_Stop1", Running, Build_TFunc_CPE_Stop1},
    {"TFunc_CPE_Stop", Running, Build_TFunc_CPE_Stop},
    {"CPE_Exit_on_Condition", Running, Build_CPE_Exit_on_Condition},
    {"CPE_Exit_on_Condition1", Running, Build_CPE_Exit_on_Condition1},
    {"Tline_ld_CPE", Running, Build_Tline_ld_CPE},
    {"Tline_ld_DCPA", Running, Build_Tline_ld_DCPA},
    {"CPE_Data", Running, Build_CPE_Data},
    {"DCPA_Data", Running, Build_DCPA_Data},
    // ---- lamp and electrodes ----
    {"COL_LED_ON", None, Build_COL_LED_ON},
    {"Ref_Elec_ON", None, Build_Ref_Elec_ON},
    {"Select_Ref_Elec", None, Build_Select_Ref_Elec},
    {"Select_W_Elec", None, Build_Select_W_Elec},
    {"Rest_E_Data", None, Build_Rest_E_Data},
    {"Rest_E_Tline_ld", None, Build_Rest_E_Tline_ld},
    // ---- IR test, phase alarms, abort ----
    {"ir_comp", None, Build_ir_comp}, // reads the active window when there is one
    {"Set_Alarm_PTKSCA_QT_Start", None, Build_Set_Alarm_PTKSCA_QT_Start},
    {"Set_Alarm_PTKSCA_QT_End", None, Build_Set_Alarm_PTKSCA_QT_End},
    {"Set_Alarm_QT", None, Build_Set_Alarm_QT},
    {"Set_Alarm_DPT", None, Build_Set_Alarm_DPT},
    {"Set_Alarm_PRD", None, Build_Set_Alarm_PRD},
    {"Set_Alarm_BetExp", None, Build_Set_Alarm_BetExp},
    {"EC_Abort_New", None, Build_EC_Abort_New},
    // ---- relays, cell on and off, initial conditions, stop and start lists ----
    {"Set_Bk_Pan_Relays", None, Build_Set_Bk_Pan_Relays},
    {"Cell_On_New", Running, Build_Cell_On_New},
    {"Cell_Off_New", None, Build_Cell_Off_New},
    {"Init_MCCV_C2", Running, Build_Init_MCCV_C2},
    {"Init_Cond_New", Running, Build_Init_Cond_New},
    {"TFunc_Stop", Running, Build_TFunc_Stop},
    {"TFunc_MS_Start", Running, Build_TFunc_MS_Start},
    // ---- rest and open-circuit potential ----
    {"RestE_Init", None, Build_RestE_Init},
    {"RestE_Data", None, Build_RestE_Data},
    {"RestE_TLine_Load", None, Build_RestE_TLine_Load},
    {"OpenC_Abort", None, Build_OpenC_Abort},
    {"OpenC_Cell_ON", None, Build_OpenC_Cell_ON},
    {"OpenC_Init", Running, Build_OpenC_Init},
    {"OpenC_Data", Running, Build_OpenC_Data},
    {"OpenC_MS_Start", None, Build_Gal_MS_Start},
    {"OpenC_Stop", None, Build_OpenC_Stop},
    {"OpenC_TLine_Load", Running, Build_OpenC_TLine_Load},
    // ---- galvanostatic techniques ----
    {"Gal_Abort", None, Build_Gal_Abort},
    {"Gal_Cell_ON", Running, Build_Gal_Cell_ON},
    {"Gal_Init", Running, Build_Gal_Init},
    {"Gal_Data", Running, Build_Gal_Data},
    {"Gal_MS_Start_OLD", None, Build_Gal_MS_Start},
    {"Gal_MS_Start", None, Build_Gal_MS_Start},
    {"Gal_i_Step", Running, Build_Gal_i_Step},
    {"DSCP_i_Step", Running, Build_DSCP_i_Step},
    {"Gal_Stop", None, Build_Gal_Stop},
    {"Gal_TLine_Load", Running, Build_Gal_TLine_Load},
    // ---- cell on and off by hand ----
    {"Cell_1off", None, Build_Cell_1off},
    {"Cell_1on", Active, Build_Cell_1on},
    {"Cell_on_Static", None, Build_Cell_on_Static}, // reads the active window when there is one
    {"Cell_end", Running, Build_Cell_end},
    {"Gain_Filt_irc", Running, Build_Gain_Filt_irc},
    {"ms_start", None, Build_ms_start},
    {"Abort_EC", None, Build_Abort_EC},
    // ---- multi-channel acquisition ----
    {"BP_C1", None, Build_BP_C1},
    {"Init_Cond_New_C2", Running, Build_Init_Cond_New_C2},
    {"BP_C2", Running, Build_BP_C2},
    {"BP_Run", None, Build_BP_Run},
};

} // namespace

// Returns the table itself, in lookup order; the index Find_Command gives is a position in this
// vector.
const std::vector<Catalog_Entry>& Command_Catalog() {
    return k_catalog;
}

// The search is linear and the comparison exact and case-sensitive, so the first matching entry
// wins. Several names share one builder (the four sweep data names all use Build_Sweep_Data), but
// each name is looked up on its own.
int Find_Command(const std::string& name) {
    for (size_t i = 0; i < k_catalog.size(); ++i)
        if (name == k_catalog[i].Name) return static_cast<int>(i);
    // −1 tells Build_Command that the name is not built in, which is distinct from a refusal.
    return -1;
}

// These names are matched exactly against a fixed list that is separate from the catalog, so
// adding an ending record to the table does not add it here.
bool Ends_Acquisition(const std::string& name) {
    static const char* const k_ending[] = {"EC_Abort_New",
                                           "CPE_Abort_New",
                                           "Gal_Abort",
                                           "OpenC_Abort",
                                           "DA_Abort",
                                           "Abort_EC",
                                           "CPE_Exit_on_Condition",
                                           "CPE_Exit_on_Condition1"};
    for (const char* ending : k_ending)
        if (name == ending) return true;
    return false;
}

// Outcomes: Not_Built_In leaves notes untouched, Refused always leaves a refusal text and an empty
// buffer, and Built leaves buf and notes as the builder filled them.
Build_Outcome Build_Command(const std::string& name, const Record_Sources& sources, Link_Buf& buf,
                            Build_Notes& notes) {
    // The buffer is reset before anything else, so every outcome, including an unknown name,
    // starts from an empty buffer.
    buf = Link_Buf{};
    const int index = Find_Command(name);
    if (index < 0) return Build_Outcome::Not_Built_In;
    const Catalog_Entry& entry = k_catalog[static_cast<size_t>(index)];

    // The null-builder check comes before the window checks, so a name whose record is not built
    // yet gets the "not available" text even when no experiment is running.
    if (entry.Build == nullptr) {
        notes.Refusal = "Error: " + name + " not sent: its record is not available";
        return Build_Outcome::Refused;
    }
    // A Window_Need of None skips both window checks, so those builders are called with whatever
    // windows are present, possibly none.
    if (entry.Reads == Window_Need::Running && sources.Running == nullptr) {
        notes.Refusal = "Error: " + name + " not sent: no experiment is running";
        return Build_Outcome::Refused;
    }
    // Only Cell_1on needs the active window; the other entries either need the running window or
    // read the active one only when present.
    if (entry.Reads == Window_Need::Active && sources.Active == nullptr) {
        notes.Refusal = "Error: " + name + " not sent: no experiment window is active";
        return Build_Outcome::Refused;
    }
    // A builder that returns false may already have written its own refusal; that text is kept.
    // Only when it wrote none is the size of the record given as the reason.
    if (!entry.Build(sources, buf, notes)) {
        if (notes.Refusal.empty())
            notes.Refusal = "Error: " + name + " not sent: the record does not fit 1024 bytes";
        // Clearing here drops anything the builder wrote before failing, so a caller never posts a
        // half-built record or shows log or status lines for a record that was not sent.
        buf = Link_Buf{};
        notes.Log_Lines.clear();
        notes.Status_Text.clear();
        return Build_Outcome::Refused;
    }
    return Build_Outcome::Built;
}

} // namespace instrument
