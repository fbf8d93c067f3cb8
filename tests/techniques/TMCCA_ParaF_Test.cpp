/*
 * Drives the MCCA parameter dialog through Para_Dialog_Fixture, which builds the dialog for
 * golb::Tech_MCCA together with a window record w and a recorder ui of the messages shown. Each
 * test sets controls, calls SBApplyClick, then checks G().Para_OK, the fields stored in
 * w.MCCAParameters and w.EXParameters, and the exact texts ui recorded. from_MCCA_Values_to_Label
 * loads the record back into the controls, so a test can prove a value was stored by overwriting
 * its edit and reloading it. ui.clear() between steps keeps each expectation to the messages of
 * one Apply.
 */
#include "techniques/TMCCA_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using MCCADialog = Para_Dialog_Fixture<TMCCA_ParaF, golb::Tech_MCCA>;

} // namespace

// Besides the captions, this checks that the dialog is registered as the Tech_MCCA form, starts in
// "Normal" (index 0), and keeps the incubation edit hidden in that mode.
TEST_F(MCCADialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Multi-Channel Chronoamperometry Parameters");
    const std::pair<QLabel*, const char*> captions[] = {
        {dialog->Label_EdMCCAE0, "Initial Potential (mV)"},
        {dialog->Label_EdMCCAE1, "First Step E (mV)"},
        {dialog->Label_EdMCCAE2, "Second Step E (mV)"},
        {dialog->Label_EdMCCAT1, "First Step Time"},
        {dialog->Label_EdMCCAT2, "Second Step Time"},
        {dialog->Label_QuiteTime, "Quiet Time (Sec)"},
        {dialog->Label_EDMCCA_C2E, "Applied Potential (mV)"},
        {dialog->Label_Ed_Incu_Time, "Incubation Time (mSec):"},
        {dialog->Label_CR, "Full Scale (+/-)"},
        {dialog->Label_C2CR, "Full Scale (+/-)"},
        {dialog->Label_MdataPoints, "Max # of Points in a Step"},
    };
    for (const auto& [label, caption] : captions) {
        EXPECT_EQ(label->text(), caption);
        // Each caption label must have a buddy control, so the check runs for every entry of the
        // table.
        EXPECT_NE(label->buddy(), nullptr) << caption;
    }
    EXPECT_EQ(dialog->CBMCCATunit->objectName(), "CBMCCATunit");
    EXPECT_EQ(dialog->Label_Channel2->text(), "Channel 2:");
    EXPECT_EQ(dialog->CB_C2SameE1->text(), "Potential Scan Same as Channel 1 ");
    EXPECT_EQ(dialog->RG1->title(), "Select One");
    const char* const items[] = {"Normal", "Fast External Start",
                                 "Apply Open Circuit  Potential for IE", "Run - External Trigger "};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog->RG1_Items->button(i)->text(), items[i]);
    // Here Bt_IRC and CBResE are null pointers, while the MCCV dialog creates both and hides them.
    EXPECT_EQ(dialog->Bt_IRC, nullptr);
    EXPECT_EQ(dialog->CBResE, nullptr);
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
    EXPECT_EQ(TPara_Dialog::Of(golb::Tech_MCCA), dialog.get());
    EXPECT_EQ(dialog->RG1_Index(), 0);
    EXPECT_TRUE(dialog->Ed_Incu_Time->isHidden());
}

// MCCA never samples faster than 50 us; the rounded times are stored.
TEST_F(MCCADialog, IntervalFloorAndRoundedTimes) {
    type(dialog->EdMCCAT1, "10");
    type(dialog->EdMCCAT2, "5");
    // Index 0 of the points list is chosen so the interval is not limited by the point count.
    dialog->CB_MdataPoints->setCurrentIndex(0);
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    // The stored interval is index 1, 5e-5 s, which the caption shows as 50 us.
    EXPECT_EQ(w.MCCAParameters.Interval_Index, 1);
    EXPECT_DOUBLE_EQ(w.MCCAParameters.Base_Interval, 5e-5);
    EXPECT_EQ(w.EXParameters.Points_Expected, 300);
    EXPECT_EQ(dialog->Samp_I_S->text(), "Sample Interval = 50 us ");

    // The second Apply changes T2 from 15 to 20 and writes the rounded value back into the edit as
    // well as the record.
    type(dialog->EdMCCAT1, "1000");
    type(dialog->EdMCCAT2, "15");
    dialog->SBApplyClick();
    EXPECT_EQ(w.MCCAParameters.T2, 20);
    EXPECT_EQ(dialog->EdMCCAT2->text(), "20");

    // Two entries are recorded for a zero first step, and the message is the second of them.
    ui.clear();
    type(dialog->EdMCCAT1, "0");
    dialog->SBApplyClick();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text, "Error: Total Run time OR First Step time can NOT be 0");
}

TEST_F(MCCADialog, SelectOneAndTheIncubationTime) {
    // Button 1 is "Fast External Start": it forces the quiet time to "0", disables that edit and
    // shows the incubation edit.
    dialog->RG1_Items->button(1)->click();
    EXPECT_EQ(dialog->QuiteTime->text(), "0");
    EXPECT_FALSE(dialog->QuiteTime->isEnabled());
    EXPECT_FALSE(dialog->Ed_Incu_Time->isHidden());
    // 65000 is the top of the accepted range and is stored as given.
    type(dialog->Ed_Incu_Time, "65000");
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(w.MCCAParameters.Ext_Trigger_Mode, 1);
    EXPECT_EQ(w.EXParameters.Incubation_Time, 65000);
    EXPECT_EQ(w.EXParameters.Quiet_Time, 0);
    EXPECT_EQ(w.EXParameters.Use_OCP, 0);
    EXPECT_FALSE(w.EXParameters.Ext_Trigger);
    // Reloading after typing 1 brings back 65000, so the Apply stored it and a reload drops
    // unsaved text.
    type(dialog->Ed_Incu_Time, "1");
    dialog->from_MCCA_Values_to_Label();
    EXPECT_EQ(dialog->Ed_Incu_Time->text(), "65000");
    EXPECT_EQ(dialog->RG1_Index(), 1);

    // 65001, one past the limit, gives the single range message.
    type(dialog->Ed_Incu_Time, "65001");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Incubation Time range: 0 to 65000 mSec"});
    ui.clear();
    type(dialog->Ed_Incu_Time, "500");

    // "Apply Open Circuit" stores mode 0 with Use_OCP 1, and "Run - External Trigger" stores
    // Use_OCP 0 with Ext_Trigger set.
    dialog->RG1_Items->button(2)->click();
    EXPECT_TRUE(dialog->QuiteTime->isEnabled());
    EXPECT_TRUE(dialog->Ed_Incu_Time->isHidden());
    dialog->SBApplyClick();
    EXPECT_EQ(w.MCCAParameters.Ext_Trigger_Mode, 0);
    EXPECT_EQ(w.EXParameters.Use_OCP, 1);
    dialog->RG1_Items->button(3)->click();
    dialog->SBApplyClick();
    EXPECT_EQ(w.EXParameters.Use_OCP, 0);
    EXPECT_TRUE(w.EXParameters.Ext_Trigger);
    // Clicking "Normal" without an Apply is not stored: the reload shows index 3 again.
    dialog->RG1_Items->button(0)->click();
    dialog->from_MCCA_Values_to_Label();
    EXPECT_EQ(dialog->RG1_Index(), 3);
}

TEST_F(MCCADialog, ChannelTwoAndTheLabels) {
    EXPECT_TRUE(dialog->CB_C2SameE1->isChecked());
    EXPECT_FALSE(dialog->EDMCCA_C2E->isEnabled());
    dialog->CB_C2SameE1->setChecked(false);
    type(dialog->EDMCCA_C2E, "150");
    // Channel 1 at "1 uA", channel 2 at "100 nA" shown together: channel 1 labels the axis.
    w.EXParameters.Channel_View = 2;
    // Auto_FS is set on both channels so the full-scale lists decide the stored FS_Index values.
    w.MCCAParameters.Gain_Filter.Auto_FS = w.MCCAParameters.Gain_Filter2.Auto_FS = true;
    dialog->CB_CR->setCurrentIndex(5);
    dialog->CB_C2CR->setCurrentIndex(6);
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(w.MCCAParameters.Ch2_Same, 0);
    EXPECT_EQ(w.MCCAParameters.E_Ch2, 150);
    EXPECT_EQ(w.MCCAParameters.Gain_Filter.FS_Index, 5);
    EXPECT_EQ(w.MCCAParameters.Gain_Filter2.FS_Index, 6);
    EXPECT_EQ(w.Y_Label, "Current (uA)");
    EXPECT_DOUBLE_EQ(w.FS_Value, 1.0);
    EXPECT_DOUBLE_EQ(w.MCCAParameters.Ch1_Scale, 1.0);
    EXPECT_DOUBLE_EQ(w.MCCAParameters.Ch2_Scale, 10.0);
    EXPECT_EQ(w.EXParameters.Channel_View, 2);

    type(dialog->EDMCCA_C2E, "3300"); // checked while it is enabled
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Potential range: -3275 to 3275 mV"});
}

// The shared fixture helper also runs for MCCV, so both dialogs keep the same storage order.
TEST_F(MCCADialog, TheLargerRangeIsStoredLast) {
    Expect_Larger_Range_Stored_Last(*dialog, w);
}

// "Fast External Start" has no quiet time: a record that holds one shows 0 in the disabled
// edit and stores 0; in the other modes the record's quiet time shows and stays.
TEST_F(MCCADialog, FastExternalStartLoadsNoQuietTime) {
    struct Case {
        int16_t mode;
        const char* shown;
        int16_t stored;
    };
    // The quiet time is reset to 7 on each pass, so the mode 0 case does not see the 0 stored by
    // the mode 1 case.
    for (const Case c : {Case{1, "0", 0}, Case{0, "7", 7}}) {
        w.MCCAParameters.Ext_Trigger_Mode = c.mode;
        w.EXParameters.Quiet_Time = 7;
        dialog->from_MCCA_Values_to_Label();
        EXPECT_EQ(dialog->RG1_Index(), c.mode);
        EXPECT_EQ(dialog->QuiteTime->isEnabled(), c.mode == 0);
        EXPECT_EQ(dialog->QuiteTime->text(), c.shown);
        dialog->SBApplyClick();
        EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
        EXPECT_EQ(w.EXParameters.Quiet_Time, c.stored) << c.mode;
    }
}
