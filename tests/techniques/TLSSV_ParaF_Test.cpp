/*
 * Tests the linear sweep stripping voltammetry dialog through the shared fixture. It covers the
 * captions, the order in which Apply checks the edits, the deposition potential that can follow
 * the initial potential, the open-circuit flag held by a hidden box, and the sweep Apply builds in
 * w. Each test types into the controls, calls SBApplyClick and reads Para_OK, the scripted
 * messages and the record.
 */
#include "techniques/TLSSV_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using LSSVDialog = Para_Dialog_Fixture<TLSSV_ParaF, golb::Tech_LSSV>;

} // namespace

TEST_F(LSSVDialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Linear Sweep Stripping Voltammetry Parameters");
    const std::pair<QLabel*, const char*> captions[] = {
        {dialog->Label_EdLSSVE0, "Deposition E (mV)"},
        {dialog->Label_EdLSSVE1, "Initial Potential (mV)"},
        {dialog->Label_EdLSSVE2, "Final Potential (mV)"},
        {dialog->Label_EdLSSVSR, "Scan Rate (mV/s)"},
        {dialog->Label_QuiteTime, "Quiet Time (Sec)"},
        {dialog->Label_Ed_dp_time, "Deposition Time (Sec)"},
        {dialog->Label_CR, "Full Scale (+/-)"},
    };
    for (const auto& [label, caption] : captions) {
        EXPECT_EQ(label->text(), caption);
        EXPECT_NE(label->buddy(), nullptr) << caption;
    }
    EXPECT_EQ(dialog->CB_IPDE->text(), "Use  Initial E as Deposition E");
    EXPECT_EQ(dialog->CB_Stir->text(), "Rotate during Deposition");
    EXPECT_EQ(dialog->CB_Purge->text(), "Purge during Deposition");
    // CBResE is hidden, yet it still carries Use_OCP, as OpenCircuitPassesThroughTheHiddenBox
    // shows.
    EXPECT_TRUE(dialog->CBResE->isHidden());
    EXPECT_FALSE(dialog->CBExtIn_Run->isHidden());
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
    EXPECT_FALSE(dialog->Bt_IRC->isHidden());
}

TEST_F(LSSVDialog, ChecksInTheirOrderWithTheirMessages) {
    struct Case {
        QLineEdit* edit;
        const char* bad;
        const char* message;
    };
    // Each case leaves a bad value in an edit checked later than the ones before it: the
    // first bad edit in the order is the one reported and takes the focus (neighbours with
    // the same message are told apart by it). The deposition edit is typed into, so it
    // keeps its own value.
    dialog->CB_IPDE->setChecked(false);
    // The bad values pile up over the loop, and each Apply reports and focuses the newest one. So
    // the checks run from the last row to the first: scan rate, initial potential, final
    // potential, quiet time, deposition time, then deposition potential. With both potentials at
    // -4000, the range message comes before any equal-potential check.
    const Case order[] = {
        {dialog->EdLSSVE0, "4000", "Error: Potential range: -3275 to 3275 mV"},
        {dialog->Ed_dp_time, "4000", "Error: Time range: 0 to 3600 Sec"},
        {dialog->QuiteTime, "4000", "Error: Time range: 0 to 3600 Sec"},
        {dialog->EdLSSVE2, "-4000", "Error: Potential range: -3275 to 3275 mV"},
        {dialog->EdLSSVE1, "-4000", "Error: Potential range: -3275 to 3275 mV"},
        {dialog->EdLSSVSR, "0", "Error: Scan Rate range: 1 to 25000 mV/Sec"},
    };
    for (const Case& c : order) {
        type(c.edit, c.bad);
        ui.clear();
        dialog->SBApplyClick();
        EXPECT_EQ(ui.texts(), QStringList{c.message}) << c.edit->objectName().toStdString();
        // Any refusal leaves Para_OK false.
        EXPECT_FALSE(G().Para_OK);
        EXPECT_EQ(dialog->focusWidget(), c.edit) << c.edit->objectName().toStdString();
    }
}

TEST_F(LSSVDialog, DepositionGroupFollowsItsBox) {
    // Ticked, the deposition edit and its label are disabled, and the edit follows each change
    // typed into the initial potential, 250 here.
    dialog->CB_IPDE->setChecked(true);
    EXPECT_FALSE(dialog->EdLSSVE0->isEnabled());
    EXPECT_FALSE(dialog->Label_EdLSSVE0->isEnabled());
    EXPECT_EQ(dialog->EdLSSVE0->text(), "-800");
    type(dialog->EdLSSVE1, "250");
    EXPECT_EQ(dialog->EdLSSVE0->text(), "250");
    dialog->CB_Stir->setChecked(true);
    type(dialog->Ed_dp_time, "30");
    // Apply stores the followed 250 as both E_Dep and E_Initial, and stores the box and the two
    // deposition options in EXParameters.
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(w.LSSVParameters.E_Dep, 250);
    EXPECT_EQ(w.LSSVParameters.E_Initial, 250);
    EXPECT_TRUE(w.EXParameters.Ei_As_Dep_E);
    EXPECT_TRUE(w.EXParameters.Stir_Dep);
    EXPECT_FALSE(w.EXParameters.Purge_Dep);
    EXPECT_EQ(w.EXParameters.Dep_Time, 30);

    // Unticked, the edit is enabled again and stops following: 300 typed as the initial potential
    // leaves it at 250.
    dialog->CB_IPDE->setChecked(false);
    EXPECT_TRUE(dialog->EdLSSVE0->isEnabled());
    type(dialog->EdLSSVE1, "300");
    EXPECT_EQ(dialog->EdLSSVE0->text(), "250");

    // A window whose record keeps its own deposition potential shows it, whatever the box
    // showed for the window before.
    dialog->CB_IPDE->setChecked(true);
    Exp_Data other;
    Init_New_Window(other, G(), golb::Tech_LSSV);
    other.LSSVParameters.E_Dep = -600;
    other.EXParameters.Ei_As_Dep_E = false;
    // The hook now returns the other record, so from_LSSV_Values_to_Label reads its fields instead
    // of w's.
    Para_Hooks().Active_Window = [&] { return &other; };
    dialog->from_LSSV_Values_to_Label();
    EXPECT_EQ(dialog->EdLSSVE0->text(), "-600");
    EXPECT_TRUE(dialog->EdLSSVE0->isEnabled());
    EXPECT_FALSE(dialog->CB_IPDE->isChecked());
}

TEST_F(LSSVDialog, OpenCircuitPassesThroughTheHiddenBox) {
    // The value goes from the record to the hidden box on load and back to the record on Apply,
    // for both 1 and 0.
    w.EXParameters.Use_OCP = 1;
    dialog->from_LSSV_Values_to_Label();
    dialog->SBApplyClick();
    EXPECT_EQ(w.EXParameters.Use_OCP, 1);
    w.EXParameters.Use_OCP = 0;
    dialog->from_LSSV_Values_to_Label();
    dialog->SBApplyClick();
    EXPECT_EQ(w.EXParameters.Use_OCP, 0);
}

TEST_F(LSSVDialog, ApplyBuildsTheSweepWithItsOwnLabels) {
    w.EXParameters.HCB9_Flag = 1; // no high-current case here
    G().HCB9_Setting = 1;
    w.LSSVParameters.Gain_Filter.Auto_FS = true;
    dialog->FormShow();
    EXPECT_EQ(dialog->CB_CR->count(), 9); // the list is not refilled
    dialog->CB_CR->setCurrentIndex(6);
    // Worked: -100 to 100 mV gives 200 points, and 0 mV lies 100 mV from the start, hence
    // Zero_Index 100. The typed rate 24000 is stored as 25000.
    type(dialog->EdLSSVE1, "-100");
    type(dialog->EdLSSVE2, "100");
    type(dialog->EdLSSVSR, "24000");
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(w.LSSVParameters.Gain_Filter.FS_Index, 6);
    EXPECT_EQ(w.LSSVParameters.Gain_Filter.FS_Label, "Full Scale = 100 nA");
    EXPECT_EQ(w.Y_Label, "Current (nA)");
    EXPECT_EQ(w.LSSVParameters.Scan_Rate, 25000);
    EXPECT_EQ(w.EXParameters.Points_Expected, 200);
    EXPECT_EQ(w.Zero_Index, 100);
    // Reversed, 100 to -100 mV, the 0 mV point is still 100 mV from the start.
    type(dialog->EdLSSVE1, "100");
    type(dialog->EdLSSVE2, "-100");
    dialog->SBApplyClick();
    EXPECT_EQ(w.Zero_Index, 100);
    // From 300 to -100 mV the 0 mV point is 300 mV in, so Zero_Index is 300.
    type(dialog->EdLSSVE1, "300");
    dialog->SBApplyClick();
    EXPECT_EQ(w.Zero_Index, 300);
    // From 300 to 200 mV the sweep never reaches 0 mV, and Zero_Index takes the value -2000.
    type(dialog->EdLSSVE2, "200");
    dialog->SBApplyClick();
    EXPECT_EQ(w.Zero_Index, -2000);
    // Equal potentials.
    ui.clear();
    // With equal potentials the ranges all pass and Apply is refused with its own message.
    type(dialog->EdLSSVE2, "300");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: in Potential(s)"});
}
