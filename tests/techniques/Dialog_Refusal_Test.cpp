// A refused Apply or RUN leaves the window as it was, in every technique dialog: a value that
// cannot be read, a value out of its range at either end, or one that does not fit another
// field stores nothing in the window's record, clears none of its data, starts no run, keeps
// the dialog open with what was typed and puts the focus on the edit the message is about.
#include "Dialog_Set.h"

#include "support/Scripted_Ui_Services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace dialog_set;

namespace {

enum class Press { Apply, Run };

struct Refusal_Case {
    const char* name;
    int tech;
    // Lists chosen first (name, index), then the edits typed (name, text).
    std::vector<std::pair<const char*, int>> lists;
    std::vector<std::pair<const char*, const char*>> typed;
    const char* message;
    const char* focus; // the edit the message is about; null: none in particular
};

// The refusals of each dialog: a text that cannot be read, one beyond each end of a range
// and a rule between fields, with the texts of the dialogs' descriptions.
std::vector<Refusal_Case> Refusals() {
    const char* potential = "Error: Potential range: -3275 to 3275 mV";
    const char* in_potentials = "Error: in Potential(s)";
    const char* zero_time = "Error: Total Run time OR First Step time can NOT be 0";
    const char* multiple = "Error: Time must be integer multiple of Sample Interval";
    return {
        {"CV scan rate unreadable",
         golb::Tech_CV,
         {},
         {{"EdCVE1", "100"}, {"EdCVSR", "2,5"}},
         "'2,5' is not a valid integer value",
         "EdCVSR"},
        {"CV scan rate 0",
         golb::Tech_CV,
         {},
         {{"EdCVE1", "100"}, {"EdCVSR", "0"}},
         "Error: Scan Rate range: 1 to 25000 mV/Sec",
         "EdCVSR"},
        {"CV scan rate 25001",
         golb::Tech_CV,
         {},
         {{"EdCVSR", "25001"}},
         "Error: Scan Rate range: 1 to 25000 mV/Sec",
         "EdCVSR"},
        {"CV one segment, initial = final",
         golb::Tech_CV,
         {},
         {{"EDNS", "1"}, {"EdCVE1", "100"}, {"EdCVE4", "100"}},
         in_potentials,
         "EdCVE4"},
        {"CV three segments, switch 2 = final",
         golb::Tech_CV,
         {},
         {{"EDNS", "3"},
          {"EdCVE1", "0"},
          {"EdCVE2", "500"},
          {"EdCVE3", "-200"},
          {"EdCVE4", "-200"}},
         in_potentials,
         "EdCVE3"},
        {"CV too many points",
         golb::Tech_CV,
         {},
         {{"EDNS", "10"},
          {"EdCVE1", "-3275"},
          {"EdCVE2", "3275"},
          {"EdCVE3", "-3275"},
          {"EdCVE4", "-3275"}},
         "Error: File length can not exceed 64000 points",
         nullptr},

        {"LSV unreadable",
         golb::Tech_LSV,
         {},
         {{"EdLSVE0", "1e3"}},
         "'1e3' is not a valid integer value",
         "EdLSVE0"},
        {"LSV -3276", golb::Tech_LSV, {}, {{"EdLSVE0", "-3276"}}, potential, "EdLSVE0"},
        {"LSV 3276", golb::Tech_LSV, {}, {{"EdLSVE0", "3276"}}, potential, "EdLSVE0"},
        {"LSV initial = final",
         golb::Tech_LSV,
         {},
         {{"EdLSVE0", "100"}, {"EdLSVE1", "100"}},
         in_potentials,
         "EdLSVE1"},

        {"CA unreadable",
         golb::Tech_CA,
         {},
         {{"QuiteTime", "x"}},
         "'x' is not a valid integer value",
         "QuiteTime"},
        {"CA quiet -1",
         golb::Tech_CA,
         {},
         {{"QuiteTime", "-1"}},
         "Error: Quiet Time range: 0 to 3600 Sec",
         "QuiteTime"},
        {"CA quiet 3601",
         golb::Tech_CA,
         {},
         {{"QuiteTime", "3601"}},
         "Error: Quiet Time range: 0 to 3600 Sec",
         "QuiteTime"},
        {"CA first step time 0", golb::Tech_CA, {}, {{"EdCAT1", "0"}}, zero_time, "EdCAT1"},

        {"CPE unreadable",
         golb::Tech_CPE,
         {},
         {{"EdBEE1", "1 0"}},
         "'1 0' is not a valid integer value",
         "EdBEE1"},
        {"CPE -3276", golb::Tech_CPE, {}, {{"EdBEE1", "-3276"}}, potential, "EdBEE1"},
        {"CPE 3276", golb::Tech_CPE, {}, {{"EdBEE1", "3276"}}, potential, "EdBEE1"},
        {"CPE time not a multiple",
         golb::Tech_CPE,
         {{"CbDR", 0}, {"CB_TU", 1}},
         {{"EdTL", "90"}},
         multiple,
         "EdTL"},

        {"DCPA unreadable",
         golb::Tech_DCPA,
         {},
         {{"EdTL", "--5"}},
         "'--5' is not a valid integer value",
         "EdTL"},
        {"DCPA -3276", golb::Tech_DCPA, {}, {{"EdBEE1", "-3276"}}, potential, "EdBEE1"},
        {"DCPA 3276", golb::Tech_DCPA, {}, {{"EdBEE1", "3276"}}, potential, "EdBEE1"},
        {"DCPA time not a multiple",
         golb::Tech_DCPA,
         {{"CbDR", 0}, {"CB_TU", 1}},
         {{"EdTL", "90"}},
         multiple,
         "EdTL"},

        {"CP unreadable",
         golb::Tech_CP,
         {},
         {{"ED_AC", "1.5"}},
         "'1.5' is not a valid integer value",
         "ED_AC"},
        {"CP -10001 uA",
         golb::Tech_CP,
         {{"CB_acU", 1}},
         {{"ED_AC", "-10001"}},
         "Error: Applied Current range: -10000 to + 10000 uA",
         "ED_AC"},
        {"CP 10001 uA",
         golb::Tech_CP,
         {{"CB_acU", 1}},
         {{"ED_AC", "10001"}},
         "Error: Applied Current range: -10000 to + 10000 uA",
         "ED_AC"},
        {"CP time not a multiple",
         golb::Tech_CP,
         {{"CB_SI", 0}, {"CB_TU", 1}},
         {{"ED_Time", "90"}},
         multiple,
         "ED_Time"},

        {"OP unreadable",
         golb::Tech_OP,
         {},
         {{"ED_Time", "ten"}},
         "'ten' is not a valid integer value",
         "ED_Time"},
        // A run of no time has no axis: the time starts at 1.
        {"OP 0 s",
         golb::Tech_OP,
         {{"CB_TU", 1}},
         {{"ED_Time", "0"}},
         "Error: Step Time range: 1 to 32000 Sec",
         "ED_Time"},
        {"OP 32001 min",
         golb::Tech_OP,
         {{"CB_TU", 0}},
         {{"ED_Time", "32001"}},
         "Error: Step Time range: 1 to 32000 Min",
         "ED_Time"},
        {"OP time not a multiple",
         golb::Tech_OP,
         {{"CB_SI", 0}, {"CB_TU", 1}},
         {{"ED_Time", "90"}},
         multiple,
         "ED_Time"},

        {"SW unreadable",
         golb::Tech_SW,
         {},
         {{"EdSWa", "25mV"}},
         "'25mV' is not a valid integer value",
         "EdSWa"},
        {"SW amplitude 0",
         golb::Tech_SW,
         {},
         {{"EdSWa", "0"}},
         "Error: S.W. Amplitude range: 1 to 250 mV",
         "EdSWa"},
        {"SW amplitude 251",
         golb::Tech_SW,
         {},
         {{"EdSWa", "251"}},
         "Error: S.W. Amplitude range: 1 to 250 mV",
         "EdSWa"},
        {"SW initial = final",
         golb::Tech_SW,
         {},
         {{"EdSWEi", "100"}, {"EdSWEf", "100"}},
         in_potentials,
         "EdSWEf"},

        {"NP unreadable",
         golb::Tech_NP,
         {},
         {{"EDNPPP", "4O"}},
         "'4O' is not a valid integer value",
         "EDNPPP"},
        {"NP period 39",
         golb::Tech_NP,
         {{"CB_NPType", 0}},
         {{"EDNPPP", "39"}},
         "Error: Pulse Period range: 40 to 6550 mSec",
         "EDNPPP"},
        {"NP period 6551",
         golb::Tech_NP,
         {},
         {{"EDNPPP", "6551"}},
         "Error: Pulse Period Upper Limit is 6550 mSec",
         "EDNPPP"},
        {"NP period below twice the width",
         golb::Tech_NP,
         {},
         {{"EDNPPW", "100"}, {"EDNPPP", "150"}},
         "Error: Pulse Period must be >= 2 * Pulse Width",
         "EDNPPP"},

        {"DSCP unreadable",
         golb::Tech_DSCP,
         {},
         {{"ED_Current1", "1O"}},
         "'1O' is not a valid integer value",
         "ED_Current1"},
        {"DSCP time -1 s",
         golb::Tech_DSCP,
         {{"CB_TU", 1}},
         {{"ED_Time1", "-1"}},
         "Error: Step Time range: 0 to 65 Sec",
         "ED_Time1"},
        {"DSCP time 66 s",
         golb::Tech_DSCP,
         {{"CB_TU", 1}},
         {{"ED_Time1", "66"}},
         "Error: Step Time range: 0 to 65 Sec",
         "ED_Time1"},
        {"DSCP first step time 0", golb::Tech_DSCP, {}, {{"ED_Time1", "0"}}, zero_time, "ED_Time1"},

        {"LSSV unreadable",
         golb::Tech_LSSV,
         {},
         {{"Ed_dp_time", "1,5"}},
         "'1,5' is not a valid integer value",
         "Ed_dp_time"},
        {"LSSV deposition -1",
         golb::Tech_LSSV,
         {},
         {{"Ed_dp_time", "-1"}},
         "Error: Time range: 0 to 3600 Sec",
         "Ed_dp_time"},
        {"LSSV deposition 3601",
         golb::Tech_LSSV,
         {},
         {{"Ed_dp_time", "3601"}},
         "Error: Time range: 0 to 3600 Sec",
         "Ed_dp_time"},
        {"LSSV initial = final",
         golb::Tech_LSSV,
         {},
         {{"EdLSSVE1", "100"}, {"EdLSSVE2", "100"}},
         in_potentials,
         "EdLSSVE2"},

        {"DP unreadable",
         golb::Tech_DP,
         {},
         {{"EdDPa", "5."}},
         "'5.' is not a valid integer value",
         "EdDPa"},
        {"DP amplitude -251",
         golb::Tech_DP,
         {},
         {{"EdDPa", "-251"}},
         "Error: D.P. Amplitude range: -250 to 250 mV",
         "EdDPa"},
        {"DP amplitude 251",
         golb::Tech_DP,
         {},
         {{"EdDPa", "251"}},
         "Error: D.P. Amplitude range: -250 to 250 mV",
         "EdDPa"},
        {"DP initial = final",
         golb::Tech_DP,
         {},
         {{"EdDPEi", "100"}, {"EdDPEf", "100"}},
         in_potentials,
         "EdDPEf"},

        {"SWSV unreadable",
         golb::Tech_SWSV,
         {},
         {{"EdSWf", "0x10"}},
         "'0x10' is not a valid integer value",
         "EdSWf"},
        {"SWSV frequency 0",
         golb::Tech_SWSV,
         {},
         {{"EdSWf", "0"}},
         "Error: Frequency range: 1 to 2000 Hz",
         "EdSWf"},
        {"SWSV frequency 2001",
         golb::Tech_SWSV,
         {},
         {{"EdSWf", "2001"}},
         "Error: Frequency range: 1 to 2000 Hz",
         "EdSWf"},
        {"SWSV initial = final",
         golb::Tech_SWSV,
         {},
         {{"EdSWEi", "100"}, {"EdSWEf", "100"}},
         in_potentials,
         "EdSWEf"},

        {"DPSV unreadable",
         golb::Tech_DPSV,
         {},
         {{"EdDPPP", "2e2"}},
         "'2e2' is not a valid integer value",
         "EdDPPP"},
        {"DPSV period 3",
         golb::Tech_DPSV,
         {},
         {{"EdDPPP", "3"}},
         "Error: Pulse Period range: 4 to 6550 mSec",
         "EdDPPP"},
        {"DPSV period 6551",
         golb::Tech_DPSV,
         {},
         {{"EdDPPP", "6551"}},
         "Error: Pulse Period upper limit : 6550 mSec",
         "EdDPPP"},
        {"DPSV initial = final",
         golb::Tech_DPSV,
         {},
         {{"EdDPEi", "100"}, {"EdDPEf", "100"}},
         in_potentials,
         "EdDPEf"},

        {"MCA unreadable",
         golb::Tech_MCA,
         {},
         {{"EdTL", "6O"}},
         "'6O' is not a valid integer value",
         "EdTL"},
        {"MCA time 4",
         golb::Tech_MCA,
         {},
         {{"EdTL", "4"}},
         "Error: Time range: 5 to 32000 Sec",
         "EdTL"},
        {"MCA time 32001",
         golb::Tech_MCA,
         {},
         {{"EdTL", "32001"}},
         "Error: Time range: 5 to 32000 Sec",
         "EdTL"},
        {"MCA too many points",
         golb::Tech_MCA,
         {{"CbDR", 4}},
         {{"EdTL", "3201"}},
         "Error: File length can not exceed 64000 points",
         nullptr},

        {"SCP unreadable",
         golb::Tech_SCP,
         {},
         {{"QuiteTime", "1_0"}},
         "'1_0' is not a valid integer value",
         "QuiteTime"},
        {"SCP quiet -1",
         golb::Tech_SCP,
         {},
         {{"QuiteTime", "-1"}},
         "Error: Quiet Time range: 0 to 3600 Sec",
         "QuiteTime"},
        {"SCP quiet 3601",
         golb::Tech_SCP,
         {},
         {{"QuiteTime", "3601"}},
         "Error: Quiet Time range: 0 to 3600 Sec",
         "QuiteTime"},
        {"SCP initial = final",
         golb::Tech_SCP,
         {},
         {{"EdSCPEi", "100"}, {"EdSCPEf", "100"}},
         in_potentials,
         "EdSCPEf"},

        {"MCCV unreadable",
         golb::Tech_MCCV,
         {},
         {{"EdMCCVSR", "50%"}},
         "'50%' is not a valid integer value",
         "EdMCCVSR"},
        {"MCCV -3276", golb::Tech_MCCV, {}, {{"EdMCCVE1", "-3276"}}, potential, "EdMCCVE1"},
        {"MCCV 3276", golb::Tech_MCCV, {}, {{"EdMCCVE1", "3276"}}, potential, "EdMCCVE1"},
        {"MCCV three segments, switch 2 = final",
         golb::Tech_MCCV,
         {},
         {{"EDNS", "3"},
          {"EdMCCVE1", "0"},
          {"EdMCCVE2", "500"},
          {"EdMCCVE3", "-200"},
          {"EdMCCVE4", "-200"}},
         in_potentials,
         "EdMCCVE3"},
        {"MCCV segments 900",
         golb::Tech_MCCV,
         {},
         {{"EDNS", "900"},
          {"EdMCCVE1", "0"},
          {"EdMCCVE2", "800"},
          {"EdMCCVE3", "-800"},
          {"EdMCCVE4", "0"}},
         "Error: File length can not exceed 64000 points",
         nullptr},

        {"MCCA unreadable",
         golb::Tech_MCCA,
         {},
         {{"EdMCCAE1", "--"}},
         "'--' is not a valid integer value",
         "EdMCCAE1"},
        {"MCCA -3276", golb::Tech_MCCA, {}, {{"EdMCCAE1", "-3276"}}, potential, "EdMCCAE1"},
        {"MCCA 3276", golb::Tech_MCCA, {}, {{"EdMCCAE1", "3276"}}, potential, "EdMCCAE1"},
        {"MCCA first step time 0", golb::Tech_MCCA, {}, {{"EdMCCAT1", "0"}}, zero_time, "EdMCCAT1"},

        {"DA unreadable",
         golb::Tech_DA,
         {},
         {{"ED_Time", "1h"}},
         "'1h' is not a valid integer value",
         "ED_Time"},
        {"DA time 0",
         golb::Tech_DA,
         {{"CB_TU", 1}},
         {{"ED_Time", "0"}},
         "Error: Time range: 1 to 32000 Sec",
         "ED_Time"},
        {"DA time 32001",
         golb::Tech_DA,
         {{"CB_TU", 1}},
         {{"ED_Time", "32001"}},
         "Error: Time range: 1 to 32000 Sec",
         "ED_Time"},
        {"DA one second at one second",
         golb::Tech_DA,
         {{"CB_TU", 1}, {"CB_SI", 5}},
         {{"ED_Time", "1"}},
         "Error: Number of data points must be more than 10",
         "ED_Time"},
    };
}

class Dialog_Refusal : public Dialog_Set_Fixture {
protected:
    void SetUp() override {
        Dialog_Set_Fixture::SetUp();
        Para_Hooks().Draw_Graph_Frame = [this](Exp_Data&) { ++frames; };
        Para_Hooks().Run_In_Hand = [] { return false; };
        // The run start: it applies the dialog's window as the start does.
        Para_Hooks().Run_Stop = [this] {
            ++runs;
            dialog->Apply_Record(w);
        };
    }

    // A window of the technique, applied and holding an unsaved run's data, and its dialog
    // shown on it with the keyboard focus.
    void open(int tech) {
        show_on_fresh(tech, w);
        ASSERT_NE(dialog, nullptr);
        dialog->SBApplyClick();
        ASSERT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
        for (size_t i = 0; i < w.Y_Data.size(); i += 97)
            w.Y_Data[i] = static_cast<int32_t>(i);
        w.Has_Data = true;
        w.EXParameters.Points_Received = w.EXParameters.Points_Expected;
        ui.clear();
        frames = runs = 0;
    }

    Exp_Data w;
    int frames = 0, runs = 0;
};

} // namespace

TEST_F(Dialog_Refusal, ARefusalLeavesTheWindowAsItWas) {
    std::vector<int> covered;
    for (const Refusal_Case& c : Refusals()) {
        for (Press press : {Press::Apply, Press::Run}) {
            SCOPED_TRACE(std::string(c.name) + (press == Press::Apply ? " / Apply" : " / RUN"));
            open(c.tech);
            if (HasFatalFailure()) return;
            const Window_State before = State_Of(w);
            for (const auto& [list, index] : c.lists)
                Choose(*dialog, list, index);
            std::vector<std::pair<QLineEdit*, QString>> typed;
            for (const auto& [name, text] : c.typed) {
                QLineEdit* edit = Edit(*dialog, name);
                ASSERT_NE(edit, nullptr);
                edit->setText(text);
            }
            for (const auto& [name, text] : c.typed)
                typed.emplace_back(Edit(*dialog, name), Edit(*dialog, name)->text());
            ui.clear();
            if (press == Press::Apply)
                dialog->SBApply->click();
            else
                dialog->RunStopBtn->click();

            EXPECT_FALSE(G().Para_OK);
            ASSERT_FALSE(ui.texts().isEmpty());
            EXPECT_EQ(ui.texts().last().toStdString(), c.message);
            EXPECT_TRUE(State_Of(w) == before) << "the window changed";
            EXPECT_EQ(frames, 0);
            EXPECT_EQ(runs, 0);
            EXPECT_TRUE(dialog->isVisible());
            for (const auto& [edit, text] : typed)
                EXPECT_EQ(edit->text().toStdString(), text.toStdString())
                    << edit->objectName().toStdString();
            if (c.focus) {
                QWidget* focus = dialog->focusWidget();
                EXPECT_EQ(focus ? focus->objectName().toStdString() : "none", c.focus);
            }
            dialog->hide();
        }
        covered.push_back(c.tech);
    }
    for (int tech : Techniques)
        EXPECT_NE(std::find(covered.begin(), covered.end(), tech), covered.end()) << tech;
}

// The neighbours: values that pass store everything, and RUN then starts the run and closes
// the dialog; a start that does not apply (no instrument, a "No" to its questions) leaves the
// window as it was and the dialog open with what was typed.
TEST_F(Dialog_Refusal, WhatPassesIsStoredAndRunOnlyWhenTheStartAppliesIt) {
    open(golb::Tech_CV);
    Edit(*dialog, "EdCVSR")->setText("7000");
    Edit(*dialog, "EdCVE1")->setText("100");
    dialog->SBApply->click();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(w.CVParameters.Scan_Rate, 7143);
    EXPECT_EQ(w.CVParameters.E_Initial, 100);
    EXPECT_EQ(Edit(*dialog, "EdCVSR")->text(), "7143");
    EXPECT_FALSE(w.Has_Data);
    EXPECT_EQ(frames, 1);

    open(golb::Tech_CV);
    Edit(*dialog, "EdCVE1")->setText("150");
    dialog->RunStopBtn->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(w.CVParameters.E_Initial, 150);
    EXPECT_FALSE(dialog->isVisible());

    open(golb::Tech_CV);
    const Window_State before = State_Of(w);
    Para_Hooks().Run_Stop = [this] { ++runs; }; // the start ended before its Apply
    Edit(*dialog, "EdCVE1")->setText("250");
    dialog->RunStopBtn->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(State_Of(w) == before);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Edit(*dialog, "EdCVE1")->text(), "250");
}
