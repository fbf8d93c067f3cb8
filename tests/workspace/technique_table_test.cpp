/*
 * Checks the technique table against lists written out by hand. First, each code's row name and
 * extension, and the short name and file-dialog texts derived from the extension. Next, the
 * membership of every flag group, checked in both directions. Then the record fields that each
 * row's accessors point into. Last, how last_whole_point turns a sample index into a point index
 * for techniques that take two samples per point. Codes outside the table are expected to give
 * empty strings, null accessors or no flags.
 */
#include "records/exp_data.h"
#include "records/technique_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace golb;

namespace {

// One expected row. The extension is the short name with "0" appended. Code 17 has an empty
// extension.
struct Names {
    int code;
    const char* extension;
    const char* name;
};

// The technique names and data-file extensions as the program shows and writes them.
const std::vector<Names> All_Names = {
    {0, "CV0", "Cyclic Voltammetry (CV)"},
    {1, "LSV0", "Linear Sweep Voltammetry (LSV)"},
    {2, "CA0", "Chronoamperometry / Chronocoulometry (CA)"},
    {3, "CPE0", "Controlled Potential Electrolysis (CPE)"},
    {4, "DCPA0", "DC Potential Amperometry (DCPA)"},
    {5, "CP0", "Chronopotentiometry (CP)"},
    {6, "OP0", "Open Circuit Potential Vs Time (OP)"},
    {7, "SW0", "Square Wave Voltammetry (SW)"},
    {8, "NP0", "Normal Pulse Voltammetry / Polarography (NP)"},
    {9, "DSCP0", "Double Step Chronopotentiometry (DSCP)"},
    {10, "LSSV0", "Linear Sweep Stripping Voltammetry (LSSV)"},
    {11, "DP0", "Differential Pulse Voltammetry/Polarography (DP)"},
    {12, "SWSV0", "Square Wave Stripping Voltammetry (SWSV)"},
    {13, "DPSV0", "Differential Pulse Stripping Voltammetry (DPSV)"},
    {14, "MCA0", "Multi-Channel Amperometry (MCA)"},
    {15, "SCP0", "Sampled Current Polarography (SCP)"},
    {16, "MCCV0", "Multi-Channel Cyclic Voltammetry (MCCV)"},
    {17, "", "Sequential Techniques"},
    {18, "MCCA0", "Multi-Channel Chronoamperometry (MCCA)"},
    {19, "DA0", "External Data Acquisition (DA)"},
};

} // namespace

// Traced for code 0: "CV0" gives short name "CV", pattern "*.CV0", open title "Open a CV-data
// file" and save title "Save a CV-data file to disk". For code 17, every derived text is expected
// to be empty.
TEST(TechniqueTable, NamesExtensionsAndFileDialogTexts) {
    for (const Names& n : All_Names) {
        SCOPED_TRACE(n.name);
        const technique::Row& r = technique::row(n.code);
        EXPECT_EQ(r.code, n.code);
        EXPECT_STREQ(r.extension, n.extension);
        EXPECT_STREQ(r.name, n.name);
        const technique::File_Type f = technique::file_type(n.code);
        std::string s = n.extension;
        // pop_back on an empty string is undefined, so code 17's empty extension is left as it is.
        if (!s.empty()) s.pop_back();
        EXPECT_EQ(technique::short_name(n.code), s);
        EXPECT_EQ(f.Extension, n.extension);
        EXPECT_EQ(f.Pattern, s.empty() ? "" : "*." + std::string(n.extension));
        EXPECT_EQ(f.Open_Title, s.empty() ? "" : "Open a " + s + "-data file");
        EXPECT_EQ(f.Save_Title, s.empty() ? "" : "Save a " + s + "-data file to disk");
        // Code 17 is the only row that is expected not to count as a technique.
        EXPECT_EQ(r.is_technique(), n.code != 17);
    }
    // These are the codes just below and just past the table, and the int16_t maximum.
    for (int code : {-1, 20, 32767}) {
        EXPECT_STREQ(technique::row(code).name, "");
        EXPECT_EQ(technique::short_name(code), "");
        EXPECT_EQ(technique::file_type(code).Pattern, "");
    }
    // Every code from 0 to 19 except 17, in ascending order, so 19 entries.
    const std::array<int16_t, 19> codes = {0,  1,  2,  3,  4,  5,  6,  7,  8, 9,
                                           10, 11, 12, 13, 14, 15, 16, 18, 19};
    EXPECT_EQ(technique::window_techniques(), codes);
}

// Each group written out as the program's behaviour lists it, not as the table builds it.
TEST(TechniqueTable, EveryGroupHoldsExactlyItsTechniques) {
    using namespace technique;
    // The flag, a label for the trace, and the exact set of codes expected to carry it.
    struct Group {
        Flag flag;
        const char* what;
        std::set<int> codes;
    };
    const std::vector<Group> groups = {
        {Data_24Bit, "24-bit samples", {Tech_CPE, Tech_DCPA, Tech_CP, Tech_OP, Tech_MCA}},
        {Two_Samples_Per_Point, "two samples per point", {Tech_SW, Tech_DP, Tech_SWSV, Tech_DPSV}},
        {Second_Channel, "second channel", {Tech_MCA, Tech_MCCV, Tech_MCCA}},
        {Aux1_Array, "Aux_Data_1", {Tech_SW, Tech_SWSV, Tech_MCA, Tech_MCCV, Tech_MCCA}},
        {Aux2_Array, "Aux_Data_2", {Tech_SW, Tech_SWSV, Tech_MCCV, Tech_MCCA}},
        {Forward_Reverse, "forward and reverse", {Tech_SW, Tech_SWSV}},
        {Potential_Axis,
         "potential axis",
         {Tech_CV, Tech_LSV, Tech_SW, Tech_NP, Tech_LSSV, Tech_DP, Tech_SWSV, Tech_DPSV, Tech_SCP,
          Tech_MCCV}},
        {HCB9, "high-current accessory", {Tech_CV, Tech_LSV, Tech_CA, Tech_CPE, Tech_DCPA}},
        {Ignores_Sign,
         "sign convention ignored",
         {Tech_DCPA, Tech_CP, Tech_OP, Tech_DSCP, Tech_MCA, Tech_SEQ, Tech_DA}},
        {technique::IRC_Defaults,
         "IR-compensation defaults",
         {Tech_CV, Tech_LSV, Tech_CA, Tech_CPE, Tech_DCPA, Tech_SW, Tech_NP, Tech_LSSV, Tech_DP,
          Tech_SWSV, Tech_DPSV, Tech_SCP, Tech_MCCV}},
        {IRC_In_Run,
         "IR compensation in a run",
         {Tech_CV, Tech_LSV, Tech_CA, Tech_CPE, Tech_DCPA, Tech_SW, Tech_NP, Tech_LSSV, Tech_DP,
          Tech_SWSV, Tech_DPSV, Tech_SCP}},
        {IRC_In_File, "IR compensation in the file", {Tech_CV, Tech_LSV, Tech_LSSV, Tech_MCCV}},
        {Sends_Gains,
         "gains sent",
         {Tech_CV, Tech_LSV, Tech_CA, Tech_CPE, Tech_DCPA, Tech_SW, Tech_NP, Tech_LSSV, Tech_DP,
          Tech_SWSV, Tech_DPSV, Tech_SCP, Tech_MCCV, Tech_MCCA}},
        {Deposition, "deposition", {Tech_LSSV, Tech_SWSV, Tech_DPSV}},
        {Wide_Y_Margin,
         "wide y margin",
         {Tech_CV, Tech_LSV, Tech_SW, Tech_LSSV, Tech_DP, Tech_SWSV, Tech_DPSV, Tech_SCP}},
        {Channel_Scales, "channel scales", {Tech_MCCV, Tech_MCCA}},
        {Potential_Y, "potential y", {Tech_CP, Tech_OP, Tech_DSCP}},
        {Semi_Views, "semi-integral and semi-derivative views", {Tech_CV, Tech_MCCV}},
        {CA_Views, "charge and Cottrell views", {Tech_CA, Tech_MCCA}},
    };
    // Every code below Tech_Count is checked against the set in both directions, so a missing
    // member fails and so does an extra one.
    for (const Group& g : groups) {
        SCOPED_TRACE(g.what);
        for (int code = 0; code < Tech_Count; ++code)
            EXPECT_EQ(has(code, g.flag), g.codes.count(code) == 1) << "code " << code;
        // Code -1 is expected to carry Ignores_Sign and none of the other flags listed here.
        EXPECT_EQ(has(-1, g.flag), g.flag == Ignores_Sign);
    }
}

// The expectations compare addresses, so each accessor must return a pointer into this window's
// own records.
TEST(TechniqueTable, RecordFieldsTheRowsReach) {
    auto w = std::make_unique<Exp_Data>();
    // The gain-filter blocks expected for a code. The entry is null where the technique has no
    // block. A second block appears only for MCCV, MCCA and DA.
    struct Blocks {
        int code;
        const Gain_Filter_Cap* first;
        const Gain_Filter_Cap* second;
    };
    const std::vector<Blocks> blocks = {
        {Tech_CV, &w->CVParameters.Gain_Filter, nullptr},
        {Tech_CA, &w->CAParameters.Gain_Filter, nullptr},
        {Tech_CP, nullptr, nullptr},
        {Tech_OP, nullptr, nullptr},
        {Tech_DSCP, nullptr, nullptr},
        {Tech_MCA, nullptr, nullptr},
        {Tech_SCP, &w->SCPParameters.Gain_Filter, nullptr},
        {Tech_MCCV, &w->MCCVParameters.Gain_Filter, &w->MCCVParameters.Gain_Filter2},
        {Tech_SEQ, nullptr, nullptr},
        {Tech_MCCA, &w->MCCAParameters.Gain_Filter, &w->MCCAParameters.Gain_Filter2},
        {Tech_DA, &w->DAParameters.Gain_Filter, &w->DAParameters.Gain_Filter2},
        {-1, nullptr, nullptr},
    };
    for (const Blocks& b : blocks) {
        const auto got = technique::gain_blocks(*w, b.code);
        EXPECT_EQ(got[0], b.first) << b.code;
        EXPECT_EQ(got[1], b.second) << b.code;
        // The const overload must reach the same first block as the non-const one.
        const auto got_const = technique::gain_blocks(std::as_const(*w), b.code);
        EXPECT_EQ(got_const[0], b.first) << b.code;
    }
    // Where each technique starts and ends its run.
    struct Potentials {
        int code;
        const int16_t* initial;
        const int16_t* final;
    };
    // CPE and MCA start and end at the same field. CA and MCCA end at E_Step2. CP and DA have no
    // potential fields.
    const std::vector<Potentials> potentials = {
        {Tech_CV, &w->CVParameters.E_Initial, &w->CVParameters.E_Final},
        {Tech_CA, &w->CAParameters.E_Start, &w->CAParameters.E_Step2},
        {Tech_CPE, &w->CPEParameters.E_Applied, &w->CPEParameters.E_Applied},
        {Tech_CP, nullptr, nullptr},
        {Tech_SWSV, &w->SWSVParameters.E_Initial, &w->SWSVParameters.E_Final},
        {Tech_MCA, &w->MCAParameters.E_Ch1, &w->MCAParameters.E_Ch1},
        {Tech_SCP, &w->SCPParameters.E_Initial, &w->SCPParameters.E_Final},
        {Tech_MCCA, &w->MCCAParameters.E_Start, &w->MCCAParameters.E_Step2},
        {Tech_DA, nullptr, nullptr},
    };
    for (const Potentials& p : potentials) {
        const technique::Row& r = technique::row(p.code);
        // A row without the accessor counts as null, so leaving an accessor out is the same as
        // declaring no field.
        EXPECT_EQ(r.initial_potential ? r.initial_potential(*w) : nullptr, p.initial) << p.code;
        EXPECT_EQ(r.final_potential ? r.final_potential(*w) : nullptr, p.final) << p.code;
    }
    // The potential of the deposition before the run: the stripping techniques' E_Dep.
    for (int code = -1; code <= Tech_Count; ++code) {
        // The loop runs from -1 through Tech_Count, so both out-of-range codes are included as
        // well. Only the three stripping techniques are expected to give a deposition potential.
        const technique::Row& r = technique::row(code);
        const int16_t* dep = r.deposition_potential ? r.deposition_potential(*w) : nullptr;
        const int16_t* want = code == Tech_LSSV   ? &w->LSSVParameters.E_Dep
                              : code == Tech_SWSV ? &w->SWSVParameters.E_Dep
                              : code == Tech_DPSV ? &w->DPSVParameters.E_Dep
                                                  : nullptr;
        EXPECT_EQ(dep, want) << code;
    }
    // The visit reaches the record of the code and nothing for code 17.
    const void* seen = nullptr;
    // The visitor is generic because each technique's record has its own type. The call returns
    // true once it has passed the SCP record.
    EXPECT_TRUE(technique::visit_record(*w, Tech_SCP, [&](auto& rec) { seen = &rec; }));
    EXPECT_EQ(seen, &w->SCPParameters);
    // The code's comment says code 17 has no record to visit, so the call is expected to return
    // false.
    EXPECT_FALSE(technique::visit_record(*w, Tech_SEQ, [&](auto& rec) { seen = &rec; }));
    // Tech_SEQ is the only code below Tech_Count whose row is expected to have a null set_all.
    for (int code = 0; code < Tech_Count; ++code)
        EXPECT_EQ(technique::row(code).set_all == nullptr, code == Tech_SEQ) << code;
}

// For one-sample techniques, the index comes back unchanged. For SW, DP, SWSV and DPSV the
// argument is the last sample index, and the result is the index of the last complete pair of
// samples, or -1 when there is none.
TEST(TechniqueTable, LastWholePointCountsPairsForTheTwoSampleTechniques) {
    EXPECT_EQ(technique::last_whole_point(Tech_CV, -1), -1);
    EXPECT_EQ(technique::last_whole_point(Tech_CV, 9), 9);
    EXPECT_EQ(technique::last_whole_point(Tech_SW, -1), -1);
    EXPECT_EQ(technique::last_whole_point(Tech_SW, 0), -1); // half a pair
    EXPECT_EQ(technique::last_whole_point(Tech_SW, 1), 0);
    // Indices 0 to 100 are 101 samples, which make 50 whole pairs with one sample left over, so
    // the last whole point is 49.
    EXPECT_EQ(technique::last_whole_point(Tech_DPSV, 100), 49);
    // With 102 samples there are 51 pairs, so the last whole point is 50.
    EXPECT_EQ(technique::last_whole_point(Tech_DPSV, 101), 50);
}
