/*
 * Tests the parameter dialogs for controlled potential electrolysis and DC potential amperometry
 * through a shared fixture, which builds each dialog over a window record `w` and records the
 * messages it shows in `ui`. Each test sets controls directly, types into edits with `type`, and
 * calls `SBApplyClick`. It then checks `G().Para_OK`, the window's parameter records and the
 * derived run data such as the expected point count and the axis labels. A refused Apply is
 * expected to leave the record as it was. The end-condition tests also check how the three
 * condition boxes switch one another and their edits on and off.
 */
#include "techniques/TCPE_ParaF.h"
#include "techniques/TDCPA_ParaF.h"
#include "techniques/time_run_data.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using CPEDialog = Para_Dialog_Fixture<TCPE_ParaF, golb::Tech_CPE>;
using DCPADialog = Para_Dialog_Fixture<TDCPA_ParaF, golb::Tech_DCPA>;

} // namespace

// A new CPE window's dialog: window title, captions, list contents, which buttons are hidden, and
// the values loaded from a fresh record.
TEST_F(CPEDialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Controlled Potential Electrolysis Parameters");
    const std::pair<QLabel*, const char*> captions[] = {
        {dialog->Label_EdBEE1, "Applied Potential (mV)"},
        {dialog->Label_CbDR, "Sample Interval"},
        {dialog->Label_EdTL, "Time Limit"},
        {dialog->Label_CB_TU, "T-Units"},
        {dialog->Label_CR, "Full Scale (+/-)"},
        {dialog->Label_CB_ChLU, "Charge Units"},
        {dialog->Label_CB_CLU, "Current Units"},
        {dialog->Label_CB_Cap, "Stabilization Cap"},
    };
    for (const auto& [label, caption] : captions) {
        EXPECT_EQ(label->text(), caption);
        // Every caption must have a buddy so that its mnemonic moves focus to the control; the
        // caption is streamed so that a failure names the label.
        EXPECT_NE(label->buddy(), nullptr) << caption;
    }
    EXPECT_EQ(dialog->GB_End->title(), "End Condition:");
    EXPECT_EQ(dialog->CBCLim->text(), "Charge Limit");
    EXPECT_EQ(dialog->CBMCL->text(), "Minimum Current Limit");
    EXPECT_EQ(dialog->CBRio->text(), "Ratio - PPT (end/initial)");
    EXPECT_EQ(dialog->CB_CAPAuto->text(), "Auto");
    ASSERT_EQ(dialog->CbDR->count(), 10);
    EXPECT_EQ(dialog->CbDR->itemText(0), "60 sec");
    EXPECT_EQ(dialog->CbDR->itemText(9), "0.05 sec");
    EXPECT_EQ(dialog->CB_ChLU->itemText(2), "C");
    EXPECT_EQ(dialog->CB_CLU->itemText(1), "uA");
    EXPECT_EQ(dialog->CB_Cap->itemText(0), "NO Cap");
    EXPECT_EQ(dialog->CBExtIn_Run->text(), "Run - External Trigger ");
    EXPECT_FALSE(dialog->Bt_IRC->isHidden());
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
    // The dialog registers itself under its technique, so `Of` finds this instance.
    EXPECT_EQ(TPara_Dialog::Of(golb::Tech_CPE), dialog.get());
    // The new window's record: 10 Sec at "1 sec", no end condition, automatic capacitor.
    EXPECT_EQ(dialog->EdTL->text(), "10");
    EXPECT_EQ(dialog->CB_TU->currentText(), "Sec");
    EXPECT_EQ(dialog->CbDR->currentText(), "1 sec");
    // With no end condition ticked, the ratio edit stays disabled; with Auto ticked, the capacitor
    // list does too.
    EXPECT_FALSE(dialog->EdRio->isEnabled());
    EXPECT_FALSE(dialog->CB_Cap->isEnabled());
}

// Each case picks a sample interval index, a time and a unit (0 = Min, 1 = Sec) and expects either
// one error message or a point count of time divided by interval.
TEST_F(CPEDialog, PointCountsAndTheTimeChecks) {
    struct Case {
        int interval;
        const char* time;
        int unit;
        const char* message; // nullptr: accepted
        int32_t n;
    };
    // Index 5 is "1 sec", so 60 s gives 60 points; index 9 is "0.05 sec", so 3200 s gives 64000
    // and 3201 s exceeds the limit; index 0 is "60 sec", so 90 s is refused, 120 s gives 2, 2 min
    // gives 2 and 32000 min gives 32000.
    const Case cases[] = {
        {5, "60", 1, nullptr, 60},
        {9, "3200", 1, nullptr, 64000},
        {9, "3201", 1, "Error: File length can not exceed 64000 points", -1},
        {0, "90", 1, "Error: Time must be integer multiple of Sample Interval", -1},
        {0, "120", 1, nullptr, 2},
        {0, "2", 0, nullptr, 2},
        {0, "32000", 0, nullptr, 32000},
        // A run of no time has no axis to draw.
        {5, "0", 1, "Error: Step Time range: 1 to 32000 Sec", -1},
        {5, "0", 0, "Error: Step Time range: 1 to 32000 Min", -1},
        {5, "32001", 0, "Error: Step Time range: 1 to 32000 Min", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " unit " + std::to_string(c.unit));
        ui.clear();
        // Points_Expected is set to -1 first, so a refused Apply shows up as -1 left unchanged.
        w.EXParameters.Points_Expected = -1;
        dialog->CbDR->setCurrentIndex(c.interval);
        dialog->CB_TU->setCurrentIndex(c.unit);
        type(dialog->EdTL, c.time);
        dialog->SBApplyClick();
        if (c.message)
            EXPECT_EQ(ui.texts(), QStringList{c.message});
        else
            EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(" | ").toStdString();
        // Para_OK is true exactly when no message was shown.
        EXPECT_EQ(G().Para_OK, c.message == nullptr);
        EXPECT_EQ(w.EXParameters.Points_Expected, c.n);
        // The axis and interval fields are checked only for accepted cases, since a refusal writes
        // nothing.
        if (c.n > 0) {
            EXPECT_EQ(w.X_Max, c.n);
            EXPECT_EQ(w.X_Label, c.unit == 0 ? "Time (Min)" : "Time (Sec)");
            EXPECT_EQ(w.CPEParameters.Sample_Index, c.interval);
        }
    }
}

// Ticking one end condition unticks the other boxes and disables their edits and unit lists.
TEST_F(CPEDialog, TheConditionBoxesExcludeEachOther) {
    dialog->CBCLim->click();
    EXPECT_TRUE(dialog->EdClim->isEnabled());
    EXPECT_TRUE(dialog->CB_ChLU->isEnabled());
    w.CPEParameters.Min_Current_Counts = 77;
    dialog->CBRio->click();
    EXPECT_FALSE(dialog->CBCLim->isChecked());
    EXPECT_FALSE(dialog->EdClim->isEnabled());
    EXPECT_TRUE(dialog->EdRio->isEnabled());
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    // End_Flags stores the ticked condition as a flag value: the ratio gives 2, the charge limit 4
    // and the minimum current 1, as the tests below show.
    EXPECT_EQ(w.CPEParameters.End_Flags, 2);
    // The minimum current was not ticked, so its count set by hand survives the Apply.
    EXPECT_EQ(w.CPEParameters.Min_Current_Counts, 77);
    // Shown back from the record.
    w.CPEParameters.End_Flags = 4;
    // Loading flag 4 from the record ticks the charge limit box and enables its edit again.
    dialog->from_CPE_Values_to_Label();
    EXPECT_TRUE(dialog->CBCLim->isChecked());
    EXPECT_FALSE(dialog->CBRio->isChecked());
    EXPECT_TRUE(dialog->EdClim->isEnabled());
}

// The minimum current is stored as given and also turned into counts against the chosen full
// scale.
TEST_F(CPEDialog, MinimumCurrentInCountsAndBeyondTheFullScale) {
    dialog->CB_CR->setCurrentIndex(5); // "1 uA"
    dialog->CBMCL->click();
    type(dialog->EdMCL, "100");
    dialog->CB_CLU->setCurrentIndex(0); // nA
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(w.CPEParameters.End_Flags, 1);
    // 100 nA on the "1 uA" full scale is 0.1 of it, and 0.1 × 8388607 = 838860.7 rounds to 838861.
    EXPECT_EQ(w.CPEParameters.Min_Current_Counts, 838861);
    EXPECT_EQ(w.CPEParameters.Min_Current, 100);

    // 2 uA on "1 uA" could never end the run: refused, nothing stored.
    type(dialog->EdMCL, "2");
    // Unit index 1 is "uA", so the limit is now 2 uA, twice the full scale.
    dialog->CB_CLU->setCurrentIndex(1);
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Current Limit is OUT of Full Scale"});
    EXPECT_FALSE(G().Para_OK);
    // The refusal leaves the value, its unit index and its counts from the earlier Apply.
    EXPECT_EQ(w.CPEParameters.Min_Current, 100);
    EXPECT_EQ(w.CPEParameters.Min_Current_Unit, 0);
    EXPECT_EQ(w.CPEParameters.Min_Current_Counts, 838861);
}

// With the high-current accessory switched on after the window was made with a standard
// range, the index is taken into the accessory's three rows.
TEST_F(CPEDialog, HighCurrentFullScaleStaysInItsTable) {
    // The free function is checked against its expected values, 10e-3 × 8388607 divided by 0.01
    // for the first call and by 1.0 for the second, where the full-scale argument is -1.
    EXPECT_NEAR(CPE_Min_Current_Counts(10, 2, 8, 1, 8388607), 10e-3 * 8388607 / 0.01, 1e-6);
    EXPECT_NEAR(CPE_Min_Current_Counts(10, 2, -1, 1, 8388607), 10e-3 * 8388607 / 1.0, 1e-6);
    // The accessory is turned on both globally and for this window, while the record still holds
    // standard index 5 with manual full scale.
    G().HCB9_Setting = 1;
    w.EXParameters.HCB9_Flag = 1;
    w.CPEParameters.Gain_Filter.FS_Index = 5;
    w.CPEParameters.Gain_Filter.Auto_FS = false;
    // FormShow is called again so the full-scale list is rebuilt for the accessory before an index
    // is chosen.
    dialog->FormShow();
    dialog->CB_CR->setCurrentIndex(2); // "10 mA"
    dialog->CBMCL->click();
    type(dialog->EdMCL, "5");
    dialog->CB_CLU->setCurrentIndex(2); // mA
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    // The stored FS_Index is the row in the accessory's list, not a standard-table index.
    EXPECT_EQ(w.CPEParameters.Gain_Filter.FS_Index, 2);
    // 5 mA is half of 10 mA, and 0.5 × 8388607 = 4194303.5 is stored as 4194304.
    EXPECT_EQ(w.CPEParameters.Min_Current_Counts, 4194304); // half of "10 mA", rounded to even
}

// Only the ticked condition's edit is checked; an unticked edit with a bad value keeps the
// record's value and shows it again.
TEST_F(CPEDialog, BadValuesInUntickedConditionsDoNotBlockApply) {
    // The record's ratio is shown in the edit first, so the dialog has a good value to fall back
    // on.
    w.CPEParameters.End_Ratio = 10;
    dialog->from_CPE_Values_to_Label();
    dialog->CBRio->click();
    type(dialog->EdRio, "5000");
    dialog->CBMCL->click(); // unticks the ratio: its edit is disabled with 5000 in it
    ASSERT_FALSE(dialog->EdRio->isEnabled());
    type(dialog->EdClim, "abc");
    // The charge limit edit holds "abc" but is not ticked, so neither it nor the 5000 ratio stops
    // the Apply.
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_TRUE(ui.shown.empty());
    // The out-of-range ratio is not stored, and both bad edits are refilled from the record.
    EXPECT_EQ(w.CPEParameters.End_Ratio, 10);
    EXPECT_EQ(dialog->EdRio->text(), "10");
    EXPECT_EQ(dialog->EdClim->text(), QString::number(w.CPEParameters.Charge_Limit));
    // A good value in an unticked edit is kept.
    type(dialog->EdRio, "20");
    dialog->SBApplyClick();
    EXPECT_EQ(w.CPEParameters.End_Ratio, 20);
    // The ticked one is checked.
    type(dialog->EdMCL, "0");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Minimum Current Limit range: 1 to 10000"});
    EXPECT_FALSE(G().Para_OK);
    ui.clear();
    // Each click moves the tick, and only the newly ticked edit's range (1 to 10000, or 1 to 1000
    // PPT for the ratio) is tested.
    dialog->CBCLim->click();
    type(dialog->EdClim, "10001");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Charge Limit range: 1 to 10000"});
    ui.clear();
    dialog->CBRio->click();
    type(dialog->EdRio, "1001");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Ratio range: 1 to 1000 PPT"});
}

// Unticking Auto enables the capacitor list, and Apply stores the capacitor, potential, end
// condition and trigger fields.
TEST_F(CPEDialog, CapacitorAndTheStoredFields) {
    EXPECT_TRUE(dialog->CB_CAPAuto->isChecked());
    // The click unticks Auto, since a new window starts with it ticked.
    dialog->CB_CAPAuto->click();
    EXPECT_TRUE(dialog->CB_Cap->isEnabled());
    dialog->CB_Cap->setCurrentIndex(2);
    type(dialog->EdBEE1, "-250");
    dialog->CBExtIn_Run->setChecked(true);
    w.EXParameters.Use_OCP = 1;
    dialog->CBCLim->click();
    type(dialog->EdClim, "30");
    dialog->CB_ChLU->setCurrentIndex(1);
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    const CPEParameters& r = w.CPEParameters;
    EXPECT_EQ(r.E_Applied, -250);
    EXPECT_EQ(r.Cap_Auto, 0);
    EXPECT_EQ(r.Stab_Cap, 2);
    EXPECT_EQ(r.End_Flags, 4);
    EXPECT_EQ(r.Charge_Limit, 30);
    EXPECT_EQ(r.Charge_Unit, 1);
    // Apply clears Use_OCP, which was set on the record just before it.
    EXPECT_EQ(w.EXParameters.Use_OCP, 0);
    EXPECT_TRUE(w.EXParameters.Ext_Trigger);
    // Ticking Auto again disables the list but keeps its chosen row, index 2 "Small".
    dialog->CB_CAPAuto->click();
    EXPECT_FALSE(dialog->CB_Cap->isEnabled());
    EXPECT_EQ(dialog->CB_Cap->currentText(), "Small");
}

// The DCPA dialog: its captions, its checks in order, and the fields and run data of an accepted
// Apply.
TEST_F(DCPADialog, ControlsChecksAndPointCount) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - DC Potential Amperometry Parameters");
    EXPECT_EQ(dialog->Label_EdTL->text(), "Time Limit (Sec)");
    EXPECT_EQ(dialog->Label_EdBEE1->text(), "Applied Potential (mV)");
    EXPECT_EQ(dialog->Label_CbDR->text(), "Sample Interval");
    EXPECT_EQ(dialog->Label_CB_TU->text(), "T-Units");
    EXPECT_NE(dialog->Label_EdTL->buddy(), nullptr);
    EXPECT_FALSE(dialog->Bt_IRC->isHidden());
    EXPECT_EQ(TPara_Dialog::Of(golb::Tech_DCPA), dialog.get());
    EXPECT_EQ(dialog->EdBEE1->text(), "100");

    // A time of 0 is refused before the potential is looked at.
    type(dialog->EdTL, "0");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Step Time range: 1 to 32000 Sec"});
    ui.clear();
    // 4000 mV lies outside -3275 to 3275 and is refused once the time is valid.
    type(dialog->EdBEE1, "4000");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Potential range: -3275 to 3275 mV"});
    ui.clear();
    type(dialog->EdBEE1, "300");
    // With index 3 (5 sec), 12 s is not a whole multiple of the interval.
    dialog->CbDR->setCurrentIndex(3); // 5 sec
    type(dialog->EdTL, "12");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Time must be integer multiple of Sample Interval"});
    ui.clear();
    type(dialog->EdTL, "3");
    // Unit 0 is minutes: 3 min is 180 s, and 180 / 5 = 36 points.
    dialog->CB_TU->setCurrentIndex(0);
    w.EXParameters.Use_OCP = 1;
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(w.DCPAParameters.E_Applied, 300);
    EXPECT_EQ(w.DCPAParameters.Time_Limit, 3);
    EXPECT_EQ(w.DCPAParameters.Time_Unit, 0);
    EXPECT_EQ(w.DCPAParameters.Sample_Index, 3);
    // The derived run data follows from the stored values, and Apply clears Use_OCP here as it
    // does for CPE.
    EXPECT_EQ(w.EXParameters.Points_Expected, 36);
    EXPECT_EQ(w.X_Label, "Time (Min)");
    EXPECT_EQ(w.Y_Label, "Current (uA)");
    EXPECT_EQ(w.EXParameters.Use_OCP, 0);
    // One accepted Apply draws the graph frame exactly once.
    EXPECT_EQ(frames, 1);
}
