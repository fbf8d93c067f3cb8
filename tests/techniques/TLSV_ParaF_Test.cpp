/*
 * Tests the linear sweep voltammetry dialog through the shared fixture. It covers the captions and
 * buttons, the sweep Apply builds in w, the order of the checks, the scan rate as the sweep runs
 * it, a blank quiet time, the current-axis label, the high-current list and the sequence state.
 * Apply stops at the first failing check, and a refusal leaves the record's derived fields as they
 * were.
 */
#include "techniques/TLSV_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using LSVDialog = Para_Dialog_Fixture<TLSV_ParaF, golb::Tech_LSV>;

} // namespace

TEST_F(LSVDialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Linear Sweep Voltammetry Parameters");
    const std::pair<QLabel*, const char*> captions[] = {
        {dialog->Label_EdLSVE0, "Initial Potential (mV)"},
        {dialog->Label_EdLSVE1, "Final Potential (mV)"},
        {dialog->Label_EdLSVSR, "Scan Rate (mV/s)"},
        {dialog->Label_QuiteTime, "Quiet Time (Sec)"},
        {dialog->Label_CR, "Full Scale (+/-)"},
    };
    for (const auto& [label, caption] : captions) {
        EXPECT_EQ(label->text(), caption);
        EXPECT_NE(label->buddy(), nullptr) << caption;
    }
    // The edit's member name and its object name differ; the test pins the object name as
    // "EDQuiteTime".
    EXPECT_EQ(dialog->QuiteTime->objectName(), "EDQuiteTime");
    EXPECT_EQ(dialog->EdLSVSR->objectName(), "EdLSVSR");
    for (QPushButton* b : {dialog->RunStopBtn, dialog->SBApply, dialog->SBExit, dialog->Filt_FS,
                           dialog->SBCell, dialog->Button1, dialog->Bt_IRC})
        EXPECT_FALSE(b->isHidden()) << b->text().toStdString();
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
    EXPECT_FALSE(dialog->CBResE->isHidden());
    // TPara_Dialog::Of maps the technique to this dialog instance, so the dialog can be reached by
    // technique.
    EXPECT_EQ(TPara_Dialog::Of(golb::Tech_LSV), dialog.get());
}

TEST_F(LSVDialog, ApplyBuildsTheSweep) {
    // Sign -1 shows on the panel as the IUPAC convention, checked below.
    w.EXParameters.Sign = -1;
    dialog->from_LSV_Values_to_Label();
    EXPECT_EQ(dialog->EdLSVE1->text(), "800");
    // Worked: the sweep starts at 0 mV, where Zero_Index 0 places it, and runs up to 800 mV in 1
    // mV steps. So X_Data[800] holds 800, the segment end is recorded as 801, and Init_Dir is 1.
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(w.EXParameters.Points_Expected, 800);
    EXPECT_EQ(w.X_Data[800], 800);
    EXPECT_EQ(w.Seg_Ends[1], 801);
    EXPECT_EQ(w.EXParameters.Init_Dir, 1);
    EXPECT_EQ(w.Zero_Index, 0);
    EXPECT_EQ(w.X_Label, "Potential (mV)");
    EXPECT_EQ(sign_panel, "IUPAC");
    // One Apply redraws the graph frame once.
    EXPECT_EQ(frames, 1);

    // Downward: the only 0 mV point is the last.
    type(dialog->EdLSVE0, "800");
    type(dialog->EdLSVE1, "0");
    dialog->SBApplyClick();
    EXPECT_EQ(w.EXParameters.Init_Dir, -1);
    EXPECT_EQ(w.Zero_Index, -20000);
}

TEST_F(LSVDialog, ChecksInTheirOrderWithTheirMessages) {
    // Both edits are bad; the scan-rate message alone shows that the rate is checked before the
    // potential.
    type(dialog->EdLSVE0, "5000");
    type(dialog->EdLSVSR, "30000");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Scan Rate range: 1 to 25000 mV/Sec"});

    ui.clear();
    type(dialog->EdLSVSR, "100");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Potential range: -3275 to 3275 mV"});

    ui.clear();
    // With the potentials in range, the quiet time is checked next, against its 3600 s limit.
    type(dialog->EdLSVE0, "0");
    type(dialog->QuiteTime, "3601");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Quiet Time range: 0 to 3600 Sec"});

    // Equal potentials: the beep and the message after the copy.
    ui.clear();
    type(dialog->QuiteTime, "2");
    type(dialog->EdLSVE1, "0");
    // Points_Expected is read before the refused Apply, to show that nothing derived is stored.
    const int32_t before = w.EXParameters.Points_Expected;
    dialog->SBApplyClick();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].what, "beep");
    EXPECT_EQ(ui.shown[1].text, "Error: in Potential(s)");
    EXPECT_FALSE(G().Para_OK);
    EXPECT_EQ(w.EXParameters.Points_Expected, before);
}

TEST_F(LSVDialog, ScanRateShownAsTheSweepRunsIt) {
    // Each typed rate is replaced, in the edit and in the record, by the rate the sweep runs: 7000
    // becomes 7143, 3000 becomes 3030 and 24000 becomes 25000.
    for (auto [typed, shown] : {std::pair{"7000", "7143"}, {"3000", "3030"}, {"24000", "25000"}}) {
        type(dialog->EdLSVSR, typed);
        dialog->SBApplyClick();
        EXPECT_EQ(dialog->EdLSVSR->text(), shown);
        EXPECT_EQ(QString::number(w.LSVParameters.Scan_Rate), shown);
    }
    // Rewritten at the check itself, before anything is stored.
    type(dialog->EdLSVSR, "3000");
    dialog->SBApplyClick();
    type(dialog->EdLSVSR, "24000");
    type(dialog->QuiteTime, "4000");
    dialog->SBApplyClick();
    EXPECT_EQ(dialog->EdLSVSR->text(), "25000");
    EXPECT_EQ(w.LSVParameters.Scan_Rate, 3030);
}

TEST_F(LSVDialog, BlankQuietTimeIsStoredAsZero) {
    // An empty edit or a lone sign reads as zero: no message, 0 stored over the earlier 9, and the
    // edit rewritten to "0".
    for (const char* blank : {"", "-", "+"}) {
        w.EXParameters.Quiet_Time = 9;
        type(dialog->QuiteTime, blank);
        dialog->SBApplyClick();
        EXPECT_TRUE(ui.shown.empty()) << blank;
        EXPECT_EQ(w.EXParameters.Quiet_Time, 0) << blank;
        EXPECT_EQ(dialog->QuiteTime->text(), "0");
    }
}

// The current axis is labelled by the window's own high-current flag (the ranges its data
// were taken with), in the values-to-controls step and in the set-all step alike, and every
// full-scale index gives a label: none is left from an earlier range.
TEST_F(LSVDialog, CurrentLabelFollowsTheWindowsFlag) {
    struct Case {
        int16_t setting, flag, index;
        const char* label;
    };
    // The first four cases set HCB9_Setting opposite to the window's flag, so only the flag can
    // produce the expected unit. On the standard list index 5 gives uA and index 7 nA; on the
    // high-current list index 0 gives Amp and index 2 mA.
    for (const Case c : {Case{1, 0, 5, "Current (uA)"}, Case{1, 0, 7, "Current (nA)"},
                         Case{0, 1, 0, "Current (Amp)"}, Case{0, 1, 2, "Current (mA)"},
                         Case{0, 0, 4, "Current (uA)"}}) {
        G().HCB9_Setting = c.setting;
        w.EXParameters.HCB9_Flag = c.flag;
        w.LSVParameters.Gain_Filter.FS_Index = c.index;
        // "stale" is written before each step, so a label left unchanged would fail the check.
        w.Y_Label = "stale";
        dialog->from_LSV_Values_to_Label();
        EXPECT_EQ(w.Y_Label, c.label) << c.setting << c.flag << c.index;
        w.Y_Label = "stale";
        dialog->Set_All_LSV_Para_to_Run_the_Exp();
        EXPECT_EQ(w.Y_Label, c.label) << c.setting << c.flag << c.index;
    }
}

TEST_F(LSVDialog, HighCurrentListAndGains) {
    // FormShow builds the three-item high-current list for a flagged window, and the nine-item
    // standard list again once the flag is cleared.
    w.EXParameters.HCB9_Flag = 1;
    dialog->FormShow();
    ASSERT_EQ(dialog->CB_CR->count(), 3);
    EXPECT_EQ(dialog->CB_CR->itemText(0), "1 Amp");
    G().HCB9_Setting = 1;
    dialog->CB_CR->setCurrentIndex(1);
    dialog->SBApplyClick();
    // Index 1 of the high-current list stores a 100 mA full scale and an mA current label.
    const Gain_Filter_Cap& r = w.LSVParameters.Gain_Filter;
    EXPECT_EQ(r.FS_Index, 1);
    EXPECT_EQ(r.FS_Label, "Full Scale = 100 mA");
    EXPECT_EQ(w.Y_Label, "Current (mA)");
    w.EXParameters.HCB9_Flag = 0;
    dialog->FormShow();
    EXPECT_EQ(dialog->CB_CR->count(), 9);
}

TEST_F(LSVDialog, SequenceWindowDisablesRunMultiRunAndIrComp) {
    // While a sequence window is showing, RUN, the multi-run button and IR compensation are all
    // disabled.
    sequence_showing = true;
    dialog->FormShow();
    EXPECT_FALSE(dialog->RunStopBtn->isEnabled());
    EXPECT_FALSE(dialog->Button1->isEnabled());
    EXPECT_FALSE(dialog->Bt_IRC->isEnabled());
}
