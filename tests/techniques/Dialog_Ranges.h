// The ranges of every technique dialog's edits, from the dialogs' descriptions: each row an
// edit, the lists and boxes that decide its range, its two ends and the texts one beyond
// each end is refused with.
#pragma once

#include "Dialog_Set.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QLineEdit>

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace dialog_set {

// Builds the table of dialog edit ranges: one row per edit and per choice of the lists that decide
// its range, giving the inclusive low and high ends and the texts a value one past each end is
// refused with. Rows() fills the table through small lambdas, one for each repeated shape:
// potential edits, edits with one message, step times and time techniques. Row_Edit finds a row's
// edit, with "<quiet>" standing for the quiet-time edit. Set_Up_Row chooses the row's lists, ticks
// its boxes and types its other edits before returning that edit, so the row's range is in force
// before a value is typed. Texts built at run time live in static deques, so the pointers the rows
// hold stay valid after Rows returns.
struct Range_Row {
    int tech;
    const char* edit; // "<quiet>": the dialog's quiet-time edit, whatever its name
    long low, high;
    const char* below; // the message one below low
    const char* above; // the message one above high
    // Pairs of a list's object name and the index Set_Up_Row chooses on it before typing.
    std::vector<std::pair<const char*, int>> lists = {};
    std::vector<const char*> boxes = {};   // check boxes ticked first
    // Every row that refuses at low - 1 and high + 1 leaves both at 0; only the pA halves and the
    // MCA potentials set them.
    long below_value = 0, above_value = 0; // when not low - 1 / high + 1
    // Other edits typed first (a unit that makes their default text out of range).
    std::vector<std::pair<const char*, const char*>> typed = {};
};

// Shared refusal texts, kept character for character as rows carry them, including the double
// space in Segments.
inline constexpr const char* Pot = "Error: Potential range: -3275 to 3275 mV";
inline constexpr const char* Quiet = "Error: Quiet Time range: 0 to 3600 Sec";
inline constexpr const char* Time_3600 = "Error: Time range: 0 to 3600 Sec";
inline constexpr const char* Scan = "Error: Scan Rate range: 1 to 25000 mV/Sec";
inline constexpr const char* Step = "Error: Step Potential range: 1 to 40 mV";
inline constexpr const char* Segments = "Error: # of Segments  range: 1 to 999";

inline std::vector<Range_Row> Rows() {
    using namespace golb;
    std::vector<Range_Row> rows;
    // Each named edit gets the range -3275..3275 with Pot at both ends.
    const auto potentials = [&](int tech, std::initializer_list<const char*> edits) {
        for (const char* e : edits)
            rows.push_back({tech, e, -3275, 3275, Pot, Pot});
    };
    // One edit whose two ends are refused with the same text.
    const auto same = [&](int tech, const char* edit, long low, long high, const char* text) {
        rows.push_back({tech, edit, low, high, text, text});
    };
    // Sweeps.
    potentials(Tech_CV, {"EdCVE1", "EdCVE2", "EdCVE3", "EdCVE4"});
    same(Tech_CV, "EDNS", 1, 999, Segments);
    same(Tech_CV, "EdCVSR", 1, 25000, Scan);
    same(Tech_CV, "<quiet>", 0, 3600, Quiet);
    potentials(Tech_LSV, {"EdLSVE0", "EdLSVE1"});
    same(Tech_LSV, "EdLSVSR", 1, 25000, Scan);
    same(Tech_LSV, "<quiet>", 0, 3600, Quiet);
    potentials(Tech_LSSV, {"EdLSSVE0", "EdLSSVE1", "EdLSSVE2"});
    same(Tech_LSSV, "EdLSSVSR", 1, 25000, Scan);
    // The stripping techniques' quiet edit is refused with the Time text, not Quiet, as at the SW
    // and DP stripping rows below.
    same(Tech_LSSV, "<quiet>", 0, 3600, Time_3600);
    same(Tech_LSSV, "Ed_dp_time", 0, 3600, Time_3600);
    potentials(Tech_MCCV, {"EdMCCVE1", "EdMCCVE2", "EdMCCVE3", "EdMCCVE4", "EDMCCV_C2E"});
    same(Tech_MCCV, "EdMCCVSR", 1, 25000, Scan);
    same(Tech_MCCV, "<quiet>", 0, 3600, Quiet);
    // Staircases.
    for (int tech : {Tech_SW, Tech_SWSV}) {
        // The stripping variant adds a deposition potential edit and "Ed_dp_time", and uses
        // Time_3600 on its quiet edit.
        const bool sv = tech == Tech_SWSV;
        potentials(tech, {"EdSWEi", "EdSWEf"});
        if (sv) potentials(tech, {"EdSWSVde"});
        same(tech, "<quiet>", 0, 3600, sv ? Time_3600 : Quiet);
        if (sv) same(tech, "Ed_dp_time", 0, 3600, Time_3600);
        same(tech, "EdSWEs", 1, 40, Step);
        same(tech, "EdSWa", 1, 250, "Error: S.W. Amplitude range: 1 to 250 mV");
        same(tech, "EdSWf", 1, 2000, "Error: Frequency range: 1 to 2000 Hz");
    }
    potentials(Tech_NP, {"EdNPEi", "EdNPEf"});
    same(Tech_NP, "<quiet>", 0, 3600, Quiet);
    same(Tech_NP, "EdNPEs", 1, 40, Step);
    same(Tech_NP, "EDNPPW", 3, 2000, "Error: Pulse Width  range: 3 to 2000 mV");
    // Both pulse period rows share this upper text; the low end follows CB_NPType: 40 at index 0,
    // 100 at index 1.
    const char* np_above = "Error: Pulse Period Upper Limit is 6550 mSec";
    rows.push_back({Tech_NP,
                    "EDNPPP",
                    40,
                    6550,
                    "Error: Pulse Period range: 40 to 6550 mSec",
                    np_above,
                    {{"CB_NPType", 0}}});
    rows.push_back({Tech_NP,
                    "EDNPPP",
                    100,
                    6550,
                    "Error: Pulse Period range: 100 to 6550 mSec",
                    np_above,
                    {{"CB_NPType", 1}}});
    for (int tech : {Tech_DP, Tech_DPSV}) {
        const bool sv = tech == Tech_DPSV;
        potentials(tech, {"EdDPEi", "EdDPEf"});
        if (sv) potentials(tech, {"EdDPSVde"});
        same(tech, "<quiet>", 0, 3600, sv ? Time_3600 : Quiet);
        if (sv) same(tech, "Ed_dp_time", 0, 3600, Time_3600);
        same(tech, "EdDPEs", 1, 40, Step);
        same(tech, "EdDPa", -250, 250, "Error: D.P. Amplitude range: -250 to 250 mV");
        same(tech, "EdDPPW", 3, 1000, "Error: Pulse Width range: 3 to 1000 mSec");
        const char* above = "Error: Pulse Period upper limit : 6550 mSec";
        // DPSV has no type list, so its row chooses nothing and starts at 4; DP gets this row with
        // CB_DPType 0 and the next one, starting at 100, with index 1.
        rows.push_back({tech, "EdDPPP", 4, 6550, "Error: Pulse Period range: 4 to 6550 mSec", above,
                        sv ? std::vector<std::pair<const char*, int>>{}
                           : std::vector<std::pair<const char*, int>>{{"CB_DPType", 0}}});
        if (!sv)
            rows.push_back({tech,
                            "EdDPPP",
                            100,
                            6550,
                            "Error: Pulse Period range: 100 to 6550 mSec",
                            above,
                            {{"CB_DPType", 1}}});
    }
    potentials(Tech_SCP, {"EdSCPEi", "EdSCPEf"});
    same(Tech_SCP, "<quiet>", 0, 3600, Quiet);
    same(Tech_SCP, "EdSCPEs", 1, 40, Step);
    const char* scp_above = "Error: Step width upper limit : 6550 mSec";
    rows.push_back({Tech_SCP,
                    "EdSCPSw",
                    4,
                    6550,
                    "Error: Step width range: 4 to 6550 mSec",
                    scp_above,
                    {{"CB_SCPType", 0}}});
    rows.push_back({Tech_SCP,
                    "EdSCPSw",
                    100,
                    6550,
                    "Error: Step width range: 100 to 6550 mSec",
                    scp_above,
                    {{"CB_SCPType", 1}}});
    // Steps: the time unit box decides the step times' range.
    const auto steps = [&](int tech, const char* e0, const char* e1, const char* e2, const char* t1,
                           const char* t2, const char* unit) {
        // Three potential edits, then two rows for each step-time edit: index 0 on the unit list
        // gives 0..10000 mSec, index 1 gives 0..65 Sec.
        potentials(tech, {e0, e1, e2});
        for (const char* t : {t1, t2}) {
            rows.push_back({tech,
                            t,
                            0,
                            10000,
                            "Error: Step Time range: 0 to 10000 mSec",
                            "Error: Step Time range: 0 to 10000 mSec",
                            {{unit, 0}}});
            // In seconds both step times are first typed as "1": under that unit their default
            // texts fall outside 0..65, and an Apply would be refused for the other edit rather
            // than the one under test.
            rows.push_back({tech,
                            t,
                            0,
                            65,
                            "Error: Step Time range: 0 to 65 Sec",
                            "Error: Step Time range: 0 to 65 Sec",
                            {{unit, 1}},
                            {},
                            0,
                            0,
                            {{t1, "1"}, {t2, "1"}}});
        }
        same(tech, "<quiet>", 0, 3600, Quiet);
    };
    steps(Tech_CA, "EdCAE0", "EdCAE1", "EdCAE2", "EdCAT1", "EdCAT2", "CBCATunit");
    steps(Tech_MCCA, "EdMCCAE0", "EdMCCAE1", "EdMCCAE2", "EdMCCAT1", "EdMCCAT2", "CBMCCATunit");
    potentials(Tech_MCCA, {"EDMCCA_C2E"});
    // The incubation time has no unit list: always 0..65000 mSec.
    same(Tech_MCCA, "Ed_Incu_Time", 0, 65000, "Error: Incubation Time range: 0 to 65000 mSec");
    // Time techniques. A run of no time has no axis: their times start at 1, not at 0.
    const auto times = [&](int tech, const char* edit, const char* interval, int whole) {
        // Minutes at CB_TU index 0; the seconds row at index 1 also chooses index `whole` on the
        // interval list, and every caller passes 5.
        rows.push_back({tech,
                        edit,
                        1,
                        32000,
                        "Error: Step Time range: 1 to 32000 Min",
                        "Error: Step Time range: 1 to 32000 Min",
                        {{"CB_TU", 0}}});
        rows.push_back({tech,
                        edit,
                        1,
                        32000,
                        "Error: Step Time range: 1 to 32000 Sec",
                        "Error: Step Time range: 1 to 32000 Sec",
                        {{"CB_TU", 1}, {interval, whole}}});
    };
    potentials(Tech_CPE, {"EdBEE1"});
    times(Tech_CPE, "EdTL", "CbDR", 5);
    // The ratio edit is only typed into with CBRio ticked, which Set_Up_Row does through `boxes`.
    rows.push_back({Tech_CPE,
                    "EdRio",
                    1,
                    1000,
                    "Error: Ratio range: 1 to 1000 PPT",
                    "Error: Ratio range: 1 to 1000 PPT",
                    {},
                    {"CBRio"}});
    rows.push_back({Tech_CPE,
                    "EdClim",
                    1,
                    10000,
                    "Error: Charge Limit range: 1 to 10000",
                    "Error: Charge Limit range: 1 to 10000",
                    {},
                    {"CBCLim"}});
    // The minimum current limit needs both CB_CR at index 0 and CBMCL ticked.
    rows.push_back({Tech_CPE,
                    "EdMCL",
                    1,
                    10000,
                    "Error: Minimum Current Limit range: 1 to 10000",
                    "Error: Minimum Current Limit range: 1 to 10000",
                    {{"CB_CR", 0}},
                    {"CBMCL"}});
    potentials(Tech_DCPA, {"EdBEE1"});
    times(Tech_DCPA, "EdTL", "CbDR", 5);
    times(Tech_CP, "ED_Time", "CB_SI", 5);
    times(Tech_OP, "ED_Time", "CB_SI", 5);
    const char* ua = "Error: Applied Current range: -10000 to + 10000 uA";
    const char* na = "Error: Applied Current range: -10000 to + 10000 nA";
    const char* pa = "Error: Applied Current range: -10000 to -50 and 50 to 10000 pA";
    // CP and DSCP share one unit layout: 0 mA, 1 uA, 2 nA, 3 pA. Only the mA bound differs, ±50
    // for CP and ±32 for DSCP, and so does the list's name.
    for (int tech : {Tech_CP, Tech_DSCP}) {
        const char* unit = tech == Tech_CP ? "CB_acU" : "CB_IU";
        const long ma = tech == Tech_CP ? 50 : 32;
        const std::string ma_text = "Error: Applied Current range: -" + std::to_string(ma) +
                                    " to + " + std::to_string(ma) + " mA";
        // push_back on a deque never moves earlier elements, so each c_str stays valid; being
        // static, the texts outlive Rows.
        static std::deque<std::string> keep; // the texts stay where they are
        keep.push_back(ma_text);
        const char* ma_message = keep.back().c_str();
        for (const char* edit : tech == Tech_CP
                                    ? std::vector<const char*>{"ED_AC"}
                                    : std::vector<const char*>{"ED_Current1", "ED_Current2"}) {
            rows.push_back({tech, edit, -ma, ma, ma_message, ma_message, {{unit, 0}}});
            rows.push_back({tech, edit, -10000, 10000, ua, ua, {{unit, 1}}});
            rows.push_back({tech, edit, -10000, 10000, na, na, {{unit, 2}}});
            rows.push_back({tech, edit, -10000, 10000, pa, pa, {{unit, 3}}});
            // 50 pA is the smallest current that is not 0.
            rows.push_back({tech, edit, 50, 10000, pa, pa, {{unit, 3}}, {}, 49, 10001});
            rows.push_back({tech, edit, -10000, -50, pa, pa, {{unit, 3}}, {}, -10001, -49});
        }
    }
    // The E limit edits follow CB_ADR: index 0 gives ±9999 and index 1 gives ±999, each with its
    // own text.
    for (int range : {0, 1}) {
        const long limit = range == 0 ? 9999 : 999;
        static std::deque<std::string> keep; // the texts stay where they are
        keep.push_back("Error: E Limit : -" + std::to_string(limit) + " to " +
                       std::to_string(limit));
        const char* text = keep.back().c_str();
        for (const char* edit : {"ED_UE", "ED_LE"})
            rows.push_back({Tech_CP, edit, -limit, limit, text, text, {{"CB_ADR", range}}});
    }
    // DSCP's two step times: 0..16000 mSec at CB_TU index 0 and 0..65 Sec at index 1.
    for (const char* t : {"ED_Time1", "ED_Time2"}) {
        rows.push_back({Tech_DSCP,
                        t,
                        0,
                        16000,
                        "Error: Step Time range: 0 to 16000 mSec",
                        "Error: Step Time range: 0 to 16000 mSec",
                        {{"CB_TU", 0}}});
        rows.push_back({Tech_DSCP,
                        t,
                        0,
                        65,
                        "Error: Step Time range: 0 to 65 Sec",
                        "Error: Step Time range: 0 to 65 Sec",
                        {{"CB_TU", 1}}});
    }
    // Multi-channel and acquisition: MCA's potentials are rounded to tens before the check.
    for (const char* e : {"EdBEE1", "EdBEE2"})
        rows.push_back({Tech_MCA,
                        e,
                        -2550,
                        2550,
                        "Error: Potential range: -2550 to 2550 mV",
                        "Error: Potential range: -2550 to 2550 mV",
                        {},
                        {},
                        -2560,
                        2560});
    // The MCA time starts at 5, not 1.
    same(Tech_MCA, "EdTL", 5, 32000, "Error: Time range: 5 to 32000 Sec");
    const char* units[] = {"Min", "Sec", "mSec"};
    // DA gets one row per time unit (Min, Sec, mSec), all 1..32000, with the unit's name in the
    // text.
    for (int unit = 0; unit < 3; ++unit) {
        static std::deque<std::string> keep; // the texts stay where they are
        keep.push_back(std::string("Error: Time range: 1 to 32000 ") + units[unit]);
        rows.push_back({Tech_DA,
                        "ED_Time",
                        1,
                        32000,
                        keep.back().c_str(),
                        keep.back().c_str(),
                        {{"CB_TU", unit}}});
    }
    return rows;
}

// The row's edit (the quiet-time edit for "<quiet>"), or null when there is none.
inline QLineEdit* Row_Edit(TPara_Dialog& dialog, const Range_Row& row) {
    // row.edit is a const char*, so it is compared as a std::string; comparing the pointer to a
    // literal would not match reliably.
    return std::string(row.edit) == "<quiet>" ? dialog.QuiteTime : Edit(dialog, row.edit);
}

// The row's dialog made ready to type into its edit: its lists chosen, its boxes ticked, its
// other edits typed. The edit (the quiet-time edit for "<quiet>"), or null when there is none.
inline QLineEdit* Set_Up_Row(TPara_Dialog& dialog, const Range_Row& row) {
    // Lists come first, then boxes, then the other edits: the choices set which range applies and
    // whether the edit takes typing at all.
    for (const auto& [list, index] : row.lists)
        Choose(dialog, list, index);
    for (const char* box : row.boxes)
        if (auto* b = dialog.findChild<QCheckBox*>(box)) b->setChecked(true);
    for (const auto& [name, text] : row.typed)
        Edit(dialog, name)->setText(text);
    // The returned edit may be disabled, for example when a limit's box was not ticked; callers
    // check isEnabled before typing.
    return Row_Edit(dialog, row);
}

} // namespace dialog_set
