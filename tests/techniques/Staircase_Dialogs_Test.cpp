// The six staircase dialogs (SW, SWSV, NP, DP, DPSV, SCP): captions, range checks in their
// order, consistency rules, the sample-period rules of the two families, the type lists,
// the scan-rate label and the minimum peak width of the square waves.
#include "techniques/TDPSV_ParaF.h"
#include "techniques/TDP_ParaF.h"
#include "techniques/TNP_ParaF.h"
#include "techniques/TSCP_ParaF.h"
#include "techniques/TSWSV_ParaF.h"
#include "techniques/TSW_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "instrument/instrument_settings.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace {

// One range check: the edit to spoil, the out-of-range text typed into it, and the single message
// Apply must then show.
struct Check {
    const char* edit;
    const char* bad;
    const char* message;
};

// Describes one dialog for the tests below. Each caption is looked up as the QLabel named "Label_"
// plus the edit name. The stripping flag marks the dialogs that have CB_IPDE and a hidden CBResE.
struct Dialog_Case {
    int16_t tech;
    std::function<TPara_Dialog*()> make;
    const char* title;
    std::vector<std::pair<const char*, const char*>> captions; // edit -> caption
    std::vector<Check> order;                                  // the range checks in Apply's order
    bool stripping;
    const char* focus; // null: no focus
};

// The stripping dialogs report both the quiet time and the deposition time with T. The others
// report the quiet time with Q.
const char* const P = "Error: Potential range: -3275 to 3275 mV";
const char* const Q = "Error: Quiet Time range: 0 to 3600 Sec";
const char* const T = "Error: Time range: 0 to 3600 Sec";
const char* const S = "Error: Step Potential range: 1 to 40 mV";

// Built once and returned by reference. Later tests index it directly (0 SW, 1 SWSV, 2 NP, 3 DP, 4
// DPSV, 5 SCP) and also rely on positions within order. For example, order[3], or order[5] in a
// stripping dialog, is the step edit. Reordering entries breaks those tests.
const std::vector<Dialog_Case>& cases() {
    static const std::vector<Dialog_Case> list = {
        {golb::Tech_SW,
         [] { return new TSW_ParaF; },
         "Square Wave Voltammetry Parameters",
         {{"EdSWEi", "Initial Potential (mV)"},
          {"EdSWEf", "Final Potential (mV)"},
          {"EdSWEs", "Step E (mV)"},
          {"EdSWa", "S.W. Amplitude (mV)"},
          {"EdSWf", "S.W. Frequency (Hz)"},
          {"QuiteTime", "Quiet Time (Sec)"}},
         {{"EdSWEi", "4000", P},
          {"EdSWEf", "-4000", P},
          {"QuiteTime", "3601", Q},
          {"EdSWEs", "41", S},
          {"EdSWa", "0", "Error: S.W. Amplitude range: 1 to 250 mV"},
          {"EdSWf", "2001", "Error: Frequency range: 1 to 2000 Hz"}},
         false,
         "EdSWEi"},
        {golb::Tech_SWSV,
         [] { return new TSWSV_ParaF; },
         "Square Wave Stripping Voltammetry Parameters",
         {{"EdSWSVde", "Deposition E (mV)"}, {"Ed_dp_time", "Deposition Time (Sec)"}},
         {{"EdSWEi", "4000", P},
          {"EdSWEf", "-4000", P},
          {"EdSWSVde", "4000", P},
          {"QuiteTime", "-1", T},
          {"Ed_dp_time", "3601", T},
          {"EdSWEs", "0", S},
          {"EdSWa", "251", "Error: S.W. Amplitude range: 1 to 250 mV"},
          {"EdSWf", "0", "Error: Frequency range: 1 to 2000 Hz"}},
         true,
         "EdSWEi"},
        {golb::Tech_NP,
         [] { return new TNP_ParaF; },
         "Normal Pulse Voltammetry/Polarography Parameters",
         {{"EDNPPW", "Pulse Width (ms)"}, {"EDNPPP", "Pulse Period (ms)"}},
         {{"EdNPEi", "4000", P},
          {"EdNPEf", "-4000", P},
          {"QuiteTime", "3601", Q},
          {"EdNPEs", "41", S},
          {"EDNPPW", "2", "Error: Pulse Width  range: 3 to 2000 mV"},
          {"EDNPPP", "39", "Error: Pulse Period range: 40 to 6550 mSec"}},
         false,
         "EdNPEi"},
        {golb::Tech_DP,
         [] { return new TDP_ParaF; },
         "Differential Pulse Voltammetry/Polarography Parameters",
         {{"EdDPa", "Pulse Amplitude (mV)"}, {"EdDPPW", "Pulse Width (ms)"}},
         {{"EdDPEi", "4000", P},
          {"EdDPEf", "-4000", P},
          {"QuiteTime", "3601", Q},
          {"EdDPEs", "41", S},
          {"EdDPa", "-251", "Error: D.P. Amplitude range: -250 to 250 mV"},
          {"EdDPPW", "1001", "Error: Pulse Width range: 3 to 1000 mSec"},
          {"EdDPPP", "6551", "Error: Pulse Period upper limit : 6550 mSec"}},
         false,
         "EdDPEi"},
        {golb::Tech_DPSV,
         [] { return new TDPSV_ParaF; },
         "Differential Pulse Stripping Voltammetry Parameters",
         {{"EdDPSVde", "Deposition E (mV)"}, {"EdDPPP", "Pulse Period (ms)"}},
         {{"EdDPEi", "4000", P},
          {"EdDPEf", "-4000", P},
          {"EdDPSVde", "4000", P},
          {"QuiteTime", "3601", T},
          {"Ed_dp_time", "-1", T},
          {"EdDPEs", "41", S},
          {"EdDPa", "251", "Error: D.P. Amplitude range: -250 to 250 mV"},
          {"EdDPPW", "2", "Error: Pulse Width range: 3 to 1000 mSec"},
          {"EdDPPP", "3", "Error: Pulse Period range: 4 to 6550 mSec"}},
         true,
         nullptr},
        {golb::Tech_SCP,
         [] { return new TSCP_ParaF; },
         "Sampled Current Polarography Parameters",
         {{"EdSCPSw", "Step Width (ms)"}},
         {{"EdSCPEi", "4000", P},
          {"EdSCPEf", "-4000", P},
          {"QuiteTime", "3601", Q},
          {"EdSCPEs", "41", S},
          // A new window is of the polarography type.
          {"EdSCPSw", "99", "Error: Step width range: 100 to 6550 mSec"}},
         false,
         "EdSCPEi"},
    };
    return list;
}

// One window of the technique and its dialog, as Para_Dialog_Fixture makes them.
class Staircase_Dialog : public ::testing::Test {
protected:
    // Resets globals, instrument settings and hooks first, so cases run in one loop start from the
    // same state. The Active_Window hook points at w before the dialog is created and shown.
    // Clearing ui afterwards drops anything FormShow reported, so later text checks see only
    // Apply's output.
    void make(const Dialog_Case& c) {
        Reset_Globals();
        instrument::Reset_Instrument_Settings();
        Para_Hooks() = Para_Dialog_Hooks{};
        G().Active_Slot = 0;
        w = std::make_unique<Exp_Data>();
        Init_New_Window(*w, G(), c.tech);
        Para_Hooks().Active_Window = [this] { return w.get(); };
        dialog.reset(c.make());
        dialog->FormShow();
        ui.clear();
    }
    // The dialog is destroyed before the hooks are reset, while the Active_Window lambda that
    // captures this still exists.
    void TearDown() override {
        dialog.reset();
        Para_Hooks() = Para_Dialog_Hooks{};
    }
    // Uses EXPECT rather than ASSERT, so a missing name records a failure and returns null instead
    // of ending the test.
    QLineEdit* edit(const char* name) const {
        auto* e = dialog->findChild<QLineEdit*>(name);
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // An unchecked downcast: the caller must pass the dialog class matching the case given to
    // make.
    template <class D> D& as() { return *static_cast<D*>(dialog.get()); }

    Scripted_Ui_Services ui;
    std::unique_ptr<Exp_Data> w;
    std::unique_ptr<TPara_Dialog> dialog;
};

} // namespace

TEST_F(Staircase_Dialog, ControlsCaptionsAndButtons) {
    for (const Dialog_Case& c : cases()) {
        SCOPED_TRACE(c.title);
        make(c);
        // The title carries the window name "CW1 - " in front of the technique's caption.
        EXPECT_EQ(dialog->windowTitle(),
                  "CW1 - " + QString::fromLatin1(c.title)); // its window named
        for (const auto& [name, caption] : c.captions) {
            auto* label = dialog->findChild<QLabel*>(QString("Label_") + name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->text(), caption);
            EXPECT_EQ(label->buddy(), edit(name));
        }
        EXPECT_EQ(dialog->CB_1point->text(), "1 Point");
        EXPECT_EQ(dialog->CB_1msec->text(), "1 mSecond");
        EXPECT_EQ(dialog->CB_1Line->text(), "1 Line Period");
        for (QPushButton* b : {dialog->RunStopBtn, dialog->SBApply, dialog->SBExit, dialog->Filt_FS,
                               dialog->SBCell, dialog->Button1, dialog->Bt_IRC})
            ASSERT_NE(b, nullptr);
        EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
        // Only the stripping dialogs hide CBResE and create CB_IPDE; the other dialogs have a null
        // CB_IPDE.
        EXPECT_EQ(dialog->CBResE->isHidden(), c.stripping);
        EXPECT_EQ(dialog->CB_IPDE != nullptr, c.stripping);
        EXPECT_EQ(TPara_Dialog::Of(c.tech), dialog.get());
        // IR-COMP stays usable while the sequence window shows.
        Para_Hooks().Sequence_Showing = [] { return true; };
        dialog->FormShow();
        EXPECT_FALSE(dialog->RunStopBtn->isEnabled());
        EXPECT_TRUE(dialog->Bt_IRC->isEnabled());
        // DPSV has a null focus, so its focus is not checked.
        if (c.focus) {
            EXPECT_EQ(dialog->focusWidget(), edit(c.focus));
        }
    }
}

TEST_F(Staircase_Dialog, ChecksInTheirOrderWithTheirMessages) {
    for (const Dialog_Case& c : cases()) {
        SCOPED_TRACE(c.title);
        make(c);
        // The stripping dialogs' initial and deposition edits: first and third in the order.
        const char* const initial = c.order[0].edit;
        const char* const dep = c.stripping ? c.order[2].edit : "";
        // From the last to the first: each bad value is checked before the ones left behind,
        // and the failing edit takes the focus. The stripping dialogs keep their box ticked (a
        // new window's choice), so the deposition edit mirrors the initial one, except while
        // the deposition potential is typed itself.
        for (auto it = c.order.rbegin(); it != c.order.rend(); ++it) {
            const bool deposition = std::string(it->edit) == dep;
            // Clearing the box only while testing the deposition edit lets its typed value stand.
            // Otherwise it would be overwritten by the initial potential.
            if (c.stripping) dialog->CB_IPDE->setChecked(!deposition);
            edit(it->edit)->setText(it->bad);
            ui.clear();
            dialog->SBApplyClick();
            EXPECT_EQ(ui.texts(), QStringList{it->message}) << it->edit;
            EXPECT_FALSE(G().Para_OK);
            EXPECT_EQ(dialog->focusWidget(), edit(it->edit)) << it->edit;
            if (c.stripping && !deposition) {
                // On the last step, the initial edit holds "4000" and the deposition edit must
                // mirror it.
                EXPECT_EQ(edit(dep)->text(), edit(initial)->text()) << it->edit;
            }
        }
    }
}

TEST_F(Staircase_Dialog, ConsistencyRules) {
    struct Rule {
        int16_t tech;
        std::vector<std::pair<const char*, const char*>> values;
        const char* message; // null: accepted
    };
    // NP requires the period to be at least twice the width: 90 is refused for width 50 and 100 is
    // accepted. DP has no such rule and accepts 90 with width 50. Equal initial and final
    // potentials are refused in every dialog listed.
    const Rule rules[] = {
        {golb::Tech_SW, {{"EdSWEi", "100"}, {"EdSWEf", "100"}}, "Error: in Potential(s)"},
        {golb::Tech_NP,
         {{"EDNPPP", "90"}, {"EDNPPW", "50"}},
         "Error: Pulse Period must be >= 2 * Pulse Width"},
        {golb::Tech_NP, {{"EDNPPP", "100"}, {"EDNPPW", "50"}}, nullptr},
        {golb::Tech_NP, {{"EdNPEi", "5"}, {"EdNPEf", "5"}}, "Error: in Potential(s)"},
        {golb::Tech_DP, {{"EdDPPP", "90"}, {"EdDPPW", "50"}}, nullptr},
        {golb::Tech_DPSV, {{"EdDPEi", "-5"}, {"EdDPEf", "-5"}}, "Error: in Potential(s)"},
        {golb::Tech_SCP, {{"EdSCPEi", "0"}, {"EdSCPEf", "0"}}, "Error: in Potential(s)"},
    };
    for (const Rule& r : rules) {
        // There is no end check: every tech in rules must appear in cases().
        const auto c = std::find_if(cases().begin(), cases().end(),
                                    [&](const Dialog_Case& d) { return d.tech == r.tech; });
        SCOPED_TRACE(c->title);
        make(*c);
        for (const auto& [name, text] : r.values)
            edit(name)->setText(text);
        dialog->SBApplyClick();
        if (r.message) {
            EXPECT_EQ(ui.texts(), QStringList{r.message});
            // A rejected rule sounds exactly one beep besides its message.
            EXPECT_EQ(ui.count("beep"), 1);
            EXPECT_FALSE(G().Para_OK);
        } else {
            EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(" | ").toStdString();
            EXPECT_TRUE(G().Para_OK);
        }
    }
}

// The choice the dialog corrects is stored at once: a RUN right after the Apply sends the
// period the dialog now shows, not the one it has just called impossible.
TEST_F(Staircase_Dialog, SamplePeriodCorrectionReachesTheRecord) {
    // At 200 Hz, Apply replaces the 1 mSecond choice with 1 Point. It disables 1 mSecond and 1
    // Line Period, and stores 1 in the record within the same Apply.
    make(cases()[0]); // SW
    dialog->CB_1msec->click();
    edit("EdSWf")->setText("200");
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_TRUE(dialog->CB_1point->isChecked());
    EXPECT_FALSE(dialog->CB_1msec->isChecked());
    EXPECT_FALSE(dialog->CB_1msec->isEnabled());
    EXPECT_FALSE(dialog->CB_1Line->isEnabled());
    EXPECT_EQ(w->SWParameters.Sample_Period, 1);

    make(cases()[2]); // NP: a 20 ms width is within one 50 Hz period, not one 60 Hz period
    // With Exp_Cycle 60, 1 Line stays enabled and checked and the record stores -1. With 50, the
    // box is disabled and unchecked and the record stores 10.
    for (int16_t mains : {60, 50}) {
        instrument::Instr().Exp_Cycle = mains;
        dialog->CB_1Line->click();
        edit("EDNPPW")->setText("20");
        dialog->SBApplyClick();
        EXPECT_TRUE(G().Para_OK);
        EXPECT_EQ(dialog->CB_1Line->isEnabled(), mains == 60) << mains;
        EXPECT_EQ(dialog->CB_1Line->isChecked(), mains == 60) << mains;
        EXPECT_EQ(w->NPParameters.Sample_Period, mains == 60 ? -1 : 10) << mains;
    }

    // The stored codes come back as their boxes.
    make(cases()[3]); // DP
    // Codes 2 and 50 show as 1 Point and 1 mSecond. Both -1 and 7 show as 1 Line, and for those
    // Sample_Choice becomes -1 rather than the code.
    const std::pair<int16_t, QCheckBox*> codes[] = {{2, dialog->CB_1point},
                                                    {50, dialog->CB_1msec},
                                                    {-1, dialog->CB_1Line},
                                                    {7, dialog->CB_1Line}};
    for (const auto& [code, box] : codes) {
        w->DPParameters.Sample_Period = code;
        dialog->Values_to_Label();
        EXPECT_TRUE(box->isChecked()) << code;
        EXPECT_EQ(dialog->Sample_Choice, box == dialog->CB_1Line ? -1 : code);
    }
}

TEST_F(Staircase_Dialog, TypeListSetsThePeriodLimitAtTheCheck) {
    make(cases()[2]); // NP
    edit("EDNPPP")->setText("50");
    edit("EDNPPW")->setText("20");
    // With NP type 0, a 50 ms period with a 20 ms width is accepted.
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    // Changing the type reports nothing by itself. Only the next Apply checks the period against
    // the type's 100 ms minimum.
    as<TNP_ParaF>().CB_NPType->setCurrentIndex(1);
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Pulse Period range: 100 to 6550 mSec"});
    edit("EDNPPP")->setText("100");
    dialog->SBApplyClick();
    EXPECT_EQ(w->NPParameters.NP_Type, 1);

    make(cases()[5]); // SCP
    as<TSCP_ParaF>().CB_SCPType->setCurrentIndex(1);
    edit("EdSCPSw")->setText("99");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Step width range: 100 to 6550 mSec"});
    // Writing the record and calling Values_to_Label moves the type list back to index 0.
    w->SCPParameters.SCP_Type = 0;
    dialog->Values_to_Label();
    EXPECT_EQ(as<TSCP_ParaF>().CB_SCPType->currentIndex(), 0);
}

TEST_F(Staircase_Dialog, ScanRateLabelAndCurrentLabel) {
    make(cases()[3]); // DP
    edit("EdDPEs")->setText("4");
    edit("EdDPPP")->setText("200");
    dialog->CB_CR->setCurrentIndex(6);
    dialog->SBApplyClick();
    // Scan rate is step over period: 4 mV / 0.2 s = 20.
    EXPECT_EQ(as<TDP_ParaF>().LBDPSr->text(), "20");
    // Full-scale index 6 makes the current axis nA.
    EXPECT_EQ(w->Y_Label, "Current (nA)");
    w->SCPParameters.Step_E = 5;
    make(cases()[5]); // SCP: by the step width
    // SCP divides by the step width instead: 3 mV / 0.008 s = 375.
    w->SCPParameters.Step_E = 3;
    w->SCPParameters.Step_Width = 8;
    dialog->Values_to_Label();
    EXPECT_EQ(as<TSCP_ParaF>().LBSCPSr->text(), "375");
}

// A minimum peak width counted in points keeps its millivolts when the step changes, and a
// width that would pass 16 bits stops at their largest value.
TEST_F(Staircase_Dialog, SquareWavePeakWidthFollowsTheStep) {
    struct Case {
        size_t dialog;
        int16_t width, old_step;
        const char* new_step;
        int16_t expected;
    };
    // Width in points times the old step gives millivolts, divided by the new step. 50 × 4 / 2 =
    // 100. 50 × 4 / 3 = 66.7, truncated to 66. 30000 × 40 / 1 = 1,200,000, held at 32767. DP
    // leaves 50 unchanged.
    const Case steps[] = {
        {0, 50, 4, "2", 100},
        {1, 50, 4, "3", 66},
        {0, 30000, 40, "1", 32767},
        {3, 50, 4, "2", 50}, // DP keeps its width
    };
    for (const Case& s : steps) {
        const Dialog_Case& c = cases()[s.dialog];
        SCOPED_TRACE(c.title);
        make(c);
        w->Peak_Min_Width = s.width;
        // Setting the old step in every record and then calling Values_to_Label puts it in the
        // step edit. Apply then sees a real change of step.
        if (c.tech == golb::Tech_DP) w->DPParameters.Step_E = s.old_step;
        w->SWParameters.Step_E = s.old_step;
        w->SWSVParameters.Step_E = s.old_step;
        dialog->Values_to_Label();
        // Index 3, or 5 in a stripping dialog, selects the step edit: EdSWEs or EdDPEs.
        edit(c.order[3 + (c.stripping ? 2 : 0)].edit)->setText(s.new_step);
        dialog->SBApplyClick();
        EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
        EXPECT_EQ(w->Peak_Min_Width, s.expected);
    }
}
