/*
 * Tests two parameter dialogs through the shared fixture: multi-channel amperometry and data
 * acquisition. For MCA it covers when RUN and "MR" are enabled, potentials rounded to tens before
 * the range check, the point limit, and channel 2 following channel 1. For DA it covers the
 * point-count caption and its limits, the channel-2 controls loaded from the record and tied to
 * the second-board hook, the untouched gain blocks, the axis label and the sample-period boxes.
 * Each test types into the controls, calls SBApplyClick and reads Para_OK, the messages and the
 * record w.
 */
#include "techniques/TDA_ParaF.h"
#include "techniques/TMCA_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using MCADialog = Para_Dialog_Fixture<TMCA_ParaF, golb::Tech_MCA>;

// Adds a Has_Ch2_Board hook to the DA fixture. The lambda reads board on each call, so a test may
// flip board after SetUp.
class DADialog : public Para_Dialog_Fixture<TDA_ParaF, golb::Tech_DA> {
protected:
    void SetUp() override {
        Para_Dialog_Fixture::SetUp();
        // Installed after the base SetUp has run, so the hook is in place when the test body
        // starts.
        Para_Hooks().Has_Ch2_Board = [this] { return board; };
    }
    bool board = true;
};

} // namespace

TEST_F(MCADialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Multi-Channel Amperometry Parameters");
    EXPECT_EQ(dialog->Label_Channel1->text(), "Channel 1:");
    EXPECT_EQ(dialog->Label_Channel2->text(), "Channel 2:");
    EXPECT_EQ(dialog->Label_EdBEE1->text(), "Applied Potential (mV)");
    EXPECT_EQ(dialog->Label_EdBEE2->buddy(), dialog->EdBEE2);
    EXPECT_EQ(dialog->Label_EdTL->text(), "Time Limit (Sec)");
    EXPECT_EQ(dialog->Label_CR->text(), "Full Scale (+/-)");
    EXPECT_EQ(dialog->CB_CR->count(), 9);
    EXPECT_EQ(dialog->CbDR->count(), 5);
    EXPECT_EQ(dialog->CbDR->itemText(0), "1 sec");
    EXPECT_EQ(dialog->CheckBox1->text(), "E Same as Channel 1");
    EXPECT_FALSE(dialog->Button1->isHidden()); // "MR"
    EXPECT_EQ(dialog->Button1->text(), "MR");
    // Filt_FS, SBCell and Bt_IRC are null: the MCA dialog has no gain, cell or IR-compensation
    // button.
    EXPECT_EQ(dialog->Filt_FS, nullptr);
    EXPECT_EQ(dialog->SBCell, nullptr);
    EXPECT_EQ(dialog->Bt_IRC, nullptr);
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
}

// RUN is off while any run is active: pressed, it would stop another window's run. "MR"
// follows the sequence window alone.
TEST_F(MCADialog, RunIsOffWhileARunIsActive) {
    struct Case {
        bool running, sequence, run_on, mr_on;
    };
    // Read across the cases: RUN is on only when no run is active and no sequence window shows,
    // while "MR" is on only without the sequence window, whatever Run_Active holds.
    for (const Case c : {Case{false, false, true, true}, Case{true, false, false, true},
                         Case{false, true, false, false}, Case{true, true, false, false}}) {
        G().Run_Active = c.running;
        sequence_showing = c.sequence;
        dialog->FormShow();
        EXPECT_EQ(dialog->RunStopBtn->isEnabled(), c.run_on) << c.running << c.sequence;
        EXPECT_EQ(dialog->Button1->isEnabled(), c.mr_on) << c.running << c.sequence;
    }
}

TEST_F(MCADialog, PotentialsAreRoundedToTensThenChecked) {
    struct Case {
        const char* typed;
        const char* shown;
        bool ok;
    };
    // Worked: potentials are rounded to tens with halves going to the even ten. So 1225 (122.5
    // tens) gives 1220, 2555 (255.5 tens) gives 2560, and 1234 gives 1230. The rounded value, not
    // the typed one, is checked against ±2550, so 2555 is refused as 2560.
    for (const Case c : {Case{"1234", "1230", true}, Case{"2555", "2560", false},
                         Case{"-2555", "-2560", false}, Case{"1225", "1220", true}}) {
        ui.clear();
        type(dialog->EdBEE1, c.typed);
        dialog->SBApplyClick();
        EXPECT_EQ(dialog->EdBEE1->text(), c.shown);
        EXPECT_EQ(G().Para_OK, c.ok) << c.typed;
        if (!c.ok) {
            EXPECT_EQ(ui.texts(), QStringList{"Error: Potential range: -2550 to 2550 mV"});
        }
    }
    // With a valid potential the time limit is reached; 4 s is below its floor of 5.
    ui.clear();
    type(dialog->EdBEE1, "100");
    type(dialog->EdTL, "4");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Time range: 5 to 32000 Sec"});
}

TEST_F(MCADialog, ApplyDerivesTheRun) {
    // The record is loaded first, so the controls start from the window's values.
    dialog->from_MCA_Values_to_Label();
    w.EXParameters.Use_OCP = 1;
    // Worked: 3201 s at 0.05 s is 64020 points, over 64000, so Apply is refused. 3200 s at 0.05 s
    // is exactly 64000 and is accepted.
    type(dialog->EdTL, "3201");
    dialog->CbDR->setCurrentIndex(4); // 0.05 sec
    dialog->CB_CR->setCurrentIndex(7);
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: File length can not exceed 64000 points"});
    EXPECT_FALSE(G().Para_OK);
    EXPECT_EQ(w.EXParameters.Points_Expected, 10); // a refusal stores nothing: the default
    ui.clear();
    type(dialog->EdTL, "3200");
    dialog->SBApplyClick();
    ASSERT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(w.EXParameters.Points_Expected, 64000);
    EXPECT_EQ(w.MCAParameters.FS_Index, 7);
    EXPECT_EQ(w.MCAParameters.Sample_Index, 4);
    // The MCA Apply stores 0 in Use_OCP over the 1 set before it.
    EXPECT_EQ(w.EXParameters.Use_OCP, 0);
    EXPECT_EQ(w.Y_Label, "Current (nA)");
    // Full-scale index 7 labels the axis in nA and gives FS_Value 10.0.
    EXPECT_DOUBLE_EQ(w.FS_Value, 10.0);
    EXPECT_EQ(w.X_Label, "Time (Sec)");
    EXPECT_FALSE(sign_panel.empty());
}

// Ticked, channel 2 takes channel 1's potential at once and as it is typed.
TEST_F(MCADialog, SameAsChannelOneFollowsAsItIsTyped) {
    type(dialog->EdBEE1, "300");
    // Ticking copies channel 1's current text at once and disables the channel 2 edit and its
    // label; later typing in channel 1 keeps being copied.
    dialog->CheckBox1->setChecked(true);
    EXPECT_EQ(dialog->EdBEE2->text(), "300");
    EXPECT_FALSE(dialog->EdBEE2->isEnabled());
    EXPECT_FALSE(dialog->Label_EdBEE2->isEnabled());
    type(dialog->EdBEE1, "-40");
    EXPECT_EQ(dialog->EdBEE2->text(), "-40");
    dialog->SBApplyClick();
    // Apply stores the ticked box as Ch2_Same 1 and the copied -40 as E_Ch2.
    EXPECT_EQ(w.MCAParameters.Ch2_Same, 1);
    EXPECT_EQ(w.MCAParameters.E_Ch2, -40);
    dialog->CheckBox1->setChecked(false);
    EXPECT_TRUE(dialog->EdBEE2->isEnabled());
}

// The box shows each window's own choice: loading a record never keeps the form's last state.
TEST_F(MCADialog, SameAsChannelOneIsFilledFromTheRecord) {
    // The box is ticked first, so the unticked state after the load can only come from the
    // record's Ch2_Same 0.
    dialog->CheckBox1->setChecked(true);
    w.MCAParameters.Ch2_Same = 0;
    w.MCAParameters.E_Ch2 = 70;
    dialog->from_MCA_Values_to_Label();
    EXPECT_FALSE(dialog->CheckBox1->isChecked());
    EXPECT_EQ(dialog->EdBEE2->text(), "70");
    dialog->SBApplyClick();
    EXPECT_EQ(w.MCAParameters.Ch2_Same, 0);
    EXPECT_EQ(w.MCAParameters.E_Ch2, 70);
    w.MCAParameters.Ch2_Same = 1;
    // With Ch2_Same 1 the load ticks the box again, whatever it showed before.
    dialog->from_MCA_Values_to_Label();
    EXPECT_TRUE(dialog->CheckBox1->isChecked());
}

TEST_F(DADialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Data Acquisition Parameters");
    EXPECT_EQ(dialog->Label_ED_Time->text(), "Time");
    // The unit list's third item reads "mSes", and the cases below select it by index 2.
    EXPECT_EQ(dialog->CB_TU->itemText(2), "mSes");
    // The sample-interval list has 20 items running from slow to fast: item 6 is 500 ms and item
    // 19 is 20 us.
    ASSERT_EQ(dialog->CB_SI->count(), 20);
    EXPECT_EQ(dialog->CB_SI->itemText(6), "500 ms");
    EXPECT_EQ(dialog->CB_SI->itemText(19), "20 us");
    EXPECT_EQ(dialog->Label_CB_ADR2->text(), "Potential Range");
    EXPECT_EQ(dialog->Label_CB_Fi2->text(), "Noise Filter Value");
    EXPECT_EQ(dialog->CB_Ch2->text(), "Channel 2:");
    EXPECT_EQ(dialog->CB_C2Same->text(), "Potential Range and Filters Same as Channel 1 ");
    EXPECT_EQ(dialog->Label_Sample_Period->text(), "Sample Period");
    EXPECT_EQ(dialog->CB_1point->text(), "1 Point");
    EXPECT_EQ(dialog->Filt_FS, nullptr);
    EXPECT_EQ(dialog->Button1, nullptr);
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
}

TEST_F(DADialog, PointCountCaptionAndItsLimits) {
    struct Case {
        const char* time;
        int unit, interval;
        const char* caption;
        const char* message; // null: accepted
    };
    // Worked for the third case: 1 mSes at 20 us is 1 / 0.02 = 50 points. The time range is
    // checked before the caption is written, so its failures keep "-", while a point-count failure
    // still shows its count.
    const Case cases[] = {
        {"10", 1, 5, "10 points / Run", nullptr},
        {"9", 1, 5, "9 points / Run", "Error: Number of data points must be more than 10"},
        {"1", 2, 19, "50 points / Run", nullptr},
        // Far beyond 32 bits: shown as it is, refused as too long.
        {"32000", 0, 19, "96000000000 points / Run",
         "Error: File length can not exceed 64000 points"},
        {"0", 1, 5, nullptr, "Error: Time range: 1 to 32000 Sec"},
        {"32001", 2, 5, nullptr, "Error: Time range: 1 to 32000 mSec"},
    };
    for (const Case& c : cases) {
        ui.clear();
        dialog->Samp_I_S->setText("-");
        type(dialog->ED_Time, c.time);
        dialog->CB_TU->setCurrentIndex(c.unit);
        dialog->CB_SI->setCurrentIndex(c.interval);
        dialog->SBApplyClick();
        EXPECT_EQ(ui.texts(), c.message ? QStringList{c.message} : QStringList{}) << c.time;
        EXPECT_EQ(G().Para_OK, c.message == nullptr) << c.time;
        EXPECT_EQ(dialog->Samp_I_S->text(), c.caption ? c.caption : "-") << c.time;
    }
    // Refused Applies store nothing, so the Run_Interval left is that of the last accepted case:
    // 20 us, or 2e-5 s.
    EXPECT_DOUBLE_EQ(w.DAParameters.Run_Interval, 2e-5);
}

// "Channel 2:" and its "same" box show the record's choices, so a file's settings survive.
TEST_F(DADialog, ChannelTwoIsFilledFromTheRecord) {
    // The box is ticked before loading, so its unticked state after the load can only come from
    // Ch2_On false.
    dialog->CB_Ch2->setChecked(true);
    w.DAParameters.Ch2_On = false;
    dialog->from_DA_Values_to_Label();
    EXPECT_FALSE(dialog->CB_Ch2->isChecked());
    EXPECT_FALSE(dialog->CB_C2Same->isEnabled());
    EXPECT_FALSE(dialog->CB_ADR2->isEnabled());
    dialog->SBApplyClick();
    EXPECT_FALSE(w.DAParameters.Ch2_On);

    w.DAParameters.Ch2_On = true;
    w.DAParameters.Ch2_Same = 0;
    dialog->from_DA_Values_to_Label();
    EXPECT_TRUE(dialog->CB_Ch2->isChecked());
    EXPECT_TRUE(dialog->CB_C2Same->isEnabled());
    EXPECT_TRUE(dialog->CB_ADR2->isEnabled());
    // Without the second board channel 2's controls are never offered.
    board = false;
    // With board false, CB_Ch2Click turns channel 2's dependent controls off again, even though
    // the record had channel 2 on.
    dialog->CB_Ch2Click();
    EXPECT_FALSE(dialog->CB_C2Same->isEnabled());
    EXPECT_FALSE(dialog->CB_ADR2->isEnabled());
}

// DA sends no gains and its dialog has no full-scale list: Apply leaves the record's two
// gain/filter blocks as a new window made them (automatic, filter 5, full scale 4), which the
// data file keeps.
TEST_F(DADialog, ApplyLeavesTheGainBlocks) {
    // Gain_Filter_of_Channel gives no block for either DA channel, so Apply has none to write.
    EXPECT_EQ(dialog->Gain_Filter_of_Channel(w, 0), nullptr);
    EXPECT_EQ(dialog->Gain_Filter_of_Channel(w, 1), nullptr);
    dialog->SBApplyClick();
    ASSERT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    for (const Gain_Filter_Cap* b : {&w.DAParameters.Gain_Filter, &w.DAParameters.Gain_Filter2}) {
        EXPECT_TRUE(b->Auto_FS);
        EXPECT_TRUE(b->Auto_Filter);
        EXPECT_EQ(b->Filter_Index, 5);
        EXPECT_EQ(b->FS_Index, 4);
        EXPECT_EQ(b->Gain1, 0);
        EXPECT_EQ(b->Gain3, 0);
        EXPECT_EQ(b->FS_Label, "");
    }
}

// The axis is labelled and scaled by the channels really recorded.
TEST_F(DADialog, AxisLabelByTheChannelsShown) {
    dialog->from_DA_Values_to_Label();
    // Worked: channel 1 at index 1 alone labels the axis +/- 1 V, as the second Apply shows. So
    // the 10 V shown with both channels on comes from channel 2 at index 0.
    dialog->CB_ADR->setCurrentIndex(1);
    dialog->CB_C2Same->setChecked(false);
    dialog->CB_Ch2->setChecked(true);
    dialog->CB_ADR2->setCurrentIndex(0);
    dialog->SBApplyClick();
    ASSERT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(w.Y_Label, "Potential +/- 10 V");
    EXPECT_DOUBLE_EQ(w.FS_Value, 10.0);
    // Turning channel 2 off drops its range from both the label and FS_Value.
    dialog->CB_Ch2->setChecked(false);
    dialog->SBApplyClick();
    EXPECT_EQ(w.Y_Label, "Potential +/- 1 V");
    EXPECT_DOUBLE_EQ(w.FS_Value, 1.0);
}

TEST_F(DADialog, SameChannelFollowsAndSamplePeriodBoxes) {
    // With both boxes ticked, channel 2's range list is disabled and takes channel 1's range and
    // filter indexes as they change.
    dialog->CB_Ch2->setChecked(true);
    dialog->CB_C2Same->setChecked(true);
    EXPECT_FALSE(dialog->CB_ADR2->isEnabled());
    dialog->CB_ADR->setCurrentIndex(1);
    dialog->CB_Fi->setCurrentIndex(3);
    EXPECT_EQ(dialog->CB_ADR2->currentIndex(), 1);
    EXPECT_EQ(dialog->CB_Fi2->currentIndex(), 3);

    // "1 Line Period" needs 50 ms or more, "1 mSecond" 2 ms or more.
    dialog->CB_SI->setCurrentIndex(5);
    // Index 5 is slow enough for "1 Line Period". Moving to 10 ms disables it and moves the tick
    // to "1 mSecond", and 20 us disables that in turn and moves the tick to "1 Point".
    dialog->CB_1Line->setChecked(true);
    dialog->CB_SI->setCurrentIndex(11); // 10 ms
    EXPECT_FALSE(dialog->CB_1Line->isEnabled());
    EXPECT_TRUE(dialog->CB_1msec->isChecked());
    dialog->CB_SI->setCurrentIndex(19);
    EXPECT_FALSE(dialog->CB_1msec->isEnabled());
    EXPECT_TRUE(dialog->CB_1point->isChecked());
    // Worked: 100 mSes at 20 us is 5000 points, inside the limits, so this Apply is accepted and
    // stores Sample_Period 1 with "1 Point" ticked.
    type(dialog->ED_Time, "100");
    dialog->CB_TU->setCurrentIndex(2);
    dialog->SBApplyClick();
    EXPECT_EQ(w.DAParameters.Sample_Period, 1);
    // Loading Sample_Period -1 with index 2, slower than the 500 ms item, ticks "1 Line Period"
    // and leaves it enabled.
    w.DAParameters.Sample_Period = -1;
    w.DAParameters.Sample_Index = 2;
    dialog->from_DA_Values_to_Label();
    EXPECT_TRUE(dialog->CB_1Line->isChecked());
    EXPECT_TRUE(dialog->CB_1Line->isEnabled());
}

// A run time that is exactly half an interval beyond a whole count rounds to the even
// count: "mSes" 1900 at "200 ms" is 9.5 intervals, 10 points, which is enough.
TEST_F(DADialog, HalfAnIntervalRoundsToEven) {
    // Index 7 is 200 ms. Rounding 9.5 down to 9 would fall under the 10-point floor and be
    // refused, so Para_OK here shows the even rounding.
    dialog->CB_TU->setCurrentIndex(2);
    dialog->CB_SI->setCurrentIndex(7);
    type(dialog->ED_Time, "1900");
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(dialog->Samp_I_S->text(), "10 points / Run");
    EXPECT_EQ(w.EXParameters.Points_Expected, 10);
}
