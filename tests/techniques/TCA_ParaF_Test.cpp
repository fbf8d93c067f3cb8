/*
 * Drives the chronoamperometry parameter dialog through Para_Dialog_Fixture, which supplies the
 * dialog, its window record w, the scripted ui and typing helpers. The tests check captions and
 * lists, then Apply's derivation of sample interval, point count, caption and axis labels from the
 * two step times, the unit box and the points choice. Further tests cover rounding of long
 * millisecond times, the range checks with their focus, storing the boxes and reading them back,
 * and the high-current range list. Each test starts from the fixture's new window, whose defaults
 * some checks expect.
 */
#include "techniques/TCA_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using CADialog = Para_Dialog_Fixture<TCA_ParaF, golb::Tech_CA>;

} // namespace

TEST_F(CADialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Chronoamperometry / Chronocoulometry Parameters");
    // Every caption's label must have a buddy edit.
    const std::pair<QLabel*, const char*> captions[] = {
        {dialog->Label_EdCAE0, "Initial Potential (mV)"},
        {dialog->Label_EdCAE1, "First Step E (mV)"},
        {dialog->Label_EdCAE2, "Second Step E (mV)"},
        {dialog->Label_EdCAT1, "First Step Time"},
        {dialog->Label_EdCAT2, "Second Step Time"},
        {dialog->Label_QuiteTime, "Quiet Time (Sec)"},
        {dialog->Label_CR, "Full Scale (+/-)"},
        {dialog->Label_MdataPoints, "Max # of Points in a Step"},
    };
    for (const auto& [label, caption] : captions) {
        EXPECT_EQ(label->text(), caption);
        EXPECT_NE(label->buddy(), nullptr) << caption;
    }
    EXPECT_EQ(dialog->CBCATunit->objectName(), "CBCATunit");
    EXPECT_EQ(dialog->CBCATunit->itemText(0), "mSec");
    EXPECT_EQ(dialog->CBCATunit->itemText(1), "Sec");
    // Five point choices, the last being 16000.
    ASSERT_EQ(dialog->CB_MdataPoints->count(), 5);
    EXPECT_EQ(dialog->CB_MdataPoints->itemText(4), "16000");
    EXPECT_EQ(dialog->CBResE->text(), "Apply Open Circuit  Potential for Initial E");
    EXPECT_EQ(dialog->CBExtIn_Run->text(), "Run - External Trigger ");
    for (QPushButton* b : {dialog->RunStopBtn, dialog->SBApply, dialog->SBExit, dialog->Filt_FS,
                           dialog->SBCell, dialog->Button1, dialog->Bt_IRC})
        EXPECT_FALSE(b->isHidden()) << b->text().toStdString();
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
    EXPECT_EQ(TPara_Dialog::Of(golb::Tech_CA), dialog.get());
    // The new window's record shown.
    EXPECT_EQ(dialog->EdCAT1->text(), "100");
    EXPECT_EQ(dialog->CB_MdataPoints->currentIndex(), 2);
}

// The interval from the longer step and the points choice, the count and the caption; the
// seconds case needs the longer step in ms computed wider than 16 bits (65 s = 65000 ms).
TEST_F(CADialog, ApplyChoosesTheIntervalAndPointCount) {
    struct Case {
        const char *t1, *t2;
        int unit, points;
        int32_t n;
        int16_t index;
        const char* caption;
        const char* x_label;
    };
    // Points are total time over interval. 200 ms / 50 us = 4000. 130 s / 100 ms = 1300. 130 s / 5
    // ms = 26000. 100 ms / 50 us = 2000, with a zero second step still accepted.
    const Case cases[] = {
        {"100", "100", 0, 2, 4000, 1, "Sample Interval = 50 us ", "Time (mSec)"},
        {"65", "65", 1, 0, 1300, 11, "Sample Interval = 100 ms", "Time (Sec)"},
        {"65", "65", 1, 4, 26000, 7, "Sample Interval = 5 ms  ", "Time (Sec)"},
        {"100", "0", 0, 2, 2000, 1, "Sample Interval = 50 us ", "Time (mSec)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.t1) + "/" + c.t2 + " unit " + std::to_string(c.unit));
        ui.clear();
        type(dialog->EdCAT1, c.t1);
        type(dialog->EdCAT2, c.t2);
        dialog->CBCATunit->setCurrentIndex(c.unit);
        dialog->CB_MdataPoints->setCurrentIndex(c.points);
        dialog->SBApplyClick();
        EXPECT_TRUE(G().Para_OK);
        EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(" | ").toStdString();
        EXPECT_EQ(w.EXParameters.Points_Expected, c.n);
        EXPECT_EQ(w.CAParameters.Interval_Index, c.index);
        EXPECT_EQ(w.CAParameters.Time_Unit, c.unit);
        EXPECT_EQ(w.CAParameters.Points_Choice, c.points);
        EXPECT_EQ(dialog->Samp_I_S->text(), c.caption);
        EXPECT_EQ(w.X_Label, c.x_label);
        EXPECT_EQ(w.X_Max, c.n);
        // X_Data must hold more than n entries, and its entry at n equals n.
        EXPECT_EQ(w.X_Data[static_cast<size_t>(c.n)], c.n);
    }
    EXPECT_EQ(w.Y_Label, "Current (uA)");
}

// The record holds the rounded times the edits show, and the run is derived from them.
TEST_F(CADialog, LongMillisecondStepsAreStoredRounded) {
    type(dialog->EdCAT1, "1000");
    type(dialog->EdCAT2, "15");
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(w.CAParameters.T1, 1000);
    // With a 1000 ms first step, 15 ms is stored as 20 and shown as 20 in its edit.
    EXPECT_EQ(w.CAParameters.T2, 20);
    EXPECT_EQ(dialog->EdCAT2->text(), "20");
    // 1.02 s at 500 us (1000 ms at "4000" is index 4).
    EXPECT_EQ(w.CAParameters.Interval_Index, 4);
    // 1020 ms / 0.5 ms = 2040 points.
    EXPECT_EQ(w.EXParameters.Points_Expected, 2040);

    // A time above 1000 ms is shown rounded at its check, halves to even.
    type(dialog->EdCAT1, "1005");
    type(dialog->EdCAT2, "1015");
    dialog->SBApplyClick();
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(" | ").toStdString();
    // Rounding is to 10 ms with halves to even: 1005 becomes 1000 and 1015 becomes 1020.
    EXPECT_EQ(dialog->EdCAT1->text(), "1000");
    EXPECT_EQ(dialog->EdCAT2->text(), "1020");
    EXPECT_EQ(w.CAParameters.T1, 1000);
    EXPECT_EQ(w.CAParameters.T2, 1020);
    // Seconds are never rounded.
    dialog->CBCATunit->setCurrentIndex(1);
    type(dialog->EdCAT1, "15");
    type(dialog->EdCAT2, "7");
    dialog->SBApplyClick();
    EXPECT_EQ(w.CAParameters.T2, 7);
}

TEST_F(CADialog, RangesFollowTheUnitBoxAndTheZeroTimeIsRefused) {
    // Shown and active as the user has it: the focus goes where the user types next.
    show_active();
    ASSERT_TRUE(dialog->EdCAE0->hasFocus());
    dialog->CBCATunit->setCurrentIndex(1);
    type(dialog->EdCAT1, "10"); // in range in seconds: the second step time is the bad one
    type(dialog->EdCAT2, "66");
    dialog->SBApplyClick();
    // In seconds the step time limit is 65, so 66 fails; switching to mSec raises the limit to
    // 10000.
    EXPECT_EQ(ui.texts(), QStringList{"Error: Step Time range: 0 to 65 Sec"});
    EXPECT_FALSE(G().Para_OK);
    EXPECT_TRUE(dialog->EdCAT2->hasFocus());
    ui.clear();
    dialog->CBCATunit->setCurrentIndex(0);
    type(dialog->EdCAT2, "10001");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Step Time range: 0 to 10000 mSec"});
    ui.clear();
    type(dialog->EdCAT2, "100");
    // The potentials come first.
    type(dialog->EdCAE2, "3276");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Potential range: -3275 to 3275 mV"});
    EXPECT_TRUE(dialog->EdCAE2->hasFocus());
    ui.clear();
    type(dialog->EdCAE2, "100");
    type(dialog->QuiteTime, "3601");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Quiet Time range: 0 to 3600 Sec"});
    EXPECT_TRUE(dialog->QuiteTime->hasFocus());
    // A failed Apply leaves the record's quiet time at its earlier value of 2.
    EXPECT_EQ(w.EXParameters.Quiet_Time, 2); // nothing copied

    ui.clear();
    type(dialog->QuiteTime, "0");
    type(dialog->EdCAT1, "0");
    type(dialog->EdCAT2, "100");
    // A zero first step is refused with a beep and then the message, and the frame counter stays
    // unchanged.
    const int frames_before = frames;
    dialog->SBApplyClick();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].what, "beep");
    EXPECT_EQ(ui.shown[1].text, "Error: Total Run time OR First Step time can NOT be 0");
    EXPECT_FALSE(G().Para_OK);
    EXPECT_EQ(frames, frames_before);
}

TEST_F(CADialog, StoresTheBoxesAndShowsThemBack) {
    type(dialog->EdCAE0, "-50");
    type(dialog->EdCAE1, "-300");
    type(dialog->EdCAE2, "250");
    dialog->CBResE->setChecked(true);
    dialog->CBExtIn_Run->setChecked(true);
    dialog->CB_CR->setCurrentIndex(5);
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(w.CAParameters.E_Start, -50);
    EXPECT_EQ(w.CAParameters.E_Step1, -300);
    EXPECT_EQ(w.CAParameters.E_Step2, 250);
    // Ticking CBResE stores Use_OCP as 1.
    EXPECT_EQ(w.EXParameters.Use_OCP, 1);
    EXPECT_TRUE(w.EXParameters.Ext_Trigger);
    EXPECT_EQ(w.CAParameters.Gain_Filter.FS_Index, 5);
    EXPECT_EQ(w.Y_Label, "Current (uA)");
    // The sign panel reads IUPAC only when Sign is -1.
    EXPECT_EQ(sign_panel, w.EXParameters.Sign == -1 ? "IUPAC" : "POLAROGRAPHIC");

    w.CAParameters.Time_Unit = 1;
    w.CAParameters.Points_Choice = 4;
    w.CAParameters.Interval_Index = 7;
    w.CAParameters.Gain_Filter.FS_Index = 7;
    // Reading back uses the stored Interval_Index rather than recomputing it: index 7 shows 5 ms,
    // and full-scale index 7 gives nA.
    dialog->from_CA_Values_to_Label();
    EXPECT_EQ(dialog->CBCATunit->currentText(), "Sec");
    EXPECT_EQ(dialog->CB_MdataPoints->currentText(), "16000");
    EXPECT_EQ(dialog->Samp_I_S->text(), "Sample Interval = 5 ms  ");
    EXPECT_EQ(w.Y_Label, "Current (nA)");
}

// With the high-current accessory the list holds its three ranges and the gains come from
// its table.
TEST_F(CADialog, HighCurrentRanges) {
    // Both the record flag and the global setting are set before FormShow refills the range list.
    w.EXParameters.HCB9_Flag = 1;
    G().HCB9_Setting = 1;
    dialog->FormShow();
    ASSERT_EQ(dialog->CB_CR->count(), 3);
    dialog->CB_CR->setCurrentIndex(1);
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(w.CAParameters.Gain_Filter.FS_Index, 1);
    // In the high-current list, index 1 labels the axis in mA.
    EXPECT_EQ(w.Y_Label, "Current (mA)");
}
