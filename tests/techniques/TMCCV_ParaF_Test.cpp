#include "techniques/TMCCV_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"
#include "techniques/TFiFsF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

using MCCVDialog = Para_Dialog_Fixture<TMCCV_ParaF, golb::Tech_MCCV>;

} // namespace

TEST_F(MCCVDialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Multi-Channel Cyclic Voltammetry Parameters");
    const std::pair<QLabel*, const char*> captions[] = {
        {dialog->Label_EdMCCVE1, "Initial Potential (mV)"},
        {dialog->Label_EdMCCVE2, "Switching Potential 1 (mV)"},
        {dialog->Label_EdMCCVE3, "Switching Potential 2 (mV)"},
        {dialog->Label_EdMCCVE4, "Final Potential (mV)"},
        {dialog->Label_EDNS, "# of Segments "},
        {dialog->Label_EdMCCVSR, "Scan Rate (mV/s)"},
        {dialog->Label_QuiteTime, "Quiet Time (Sec)"},
        {dialog->Label_EDMCCV_C2E, "Applied Potential (mV)"},
        {dialog->Label_CR, "Full Scale (+/-)"},
        {dialog->Label_C2CR, "Full Scale (+/-)"},
    };
    for (const auto& [label, caption] : captions) {
        EXPECT_EQ(label->text(), caption);
        EXPECT_NE(label->buddy(), nullptr) << caption;
    }
    EXPECT_EQ(dialog->Label_Channel2->text(), "Channel 2:");
    EXPECT_EQ(dialog->CB_C2SameE1->text(), "Potential Scan Same as Channel 1 ");
    EXPECT_EQ(dialog->CB_C2CR->objectName(), "CB_C2CR");
    EXPECT_EQ(dialog->CB_C2CR->count(), 9);
    EXPECT_TRUE(dialog->Bt_IRC->isHidden());
    EXPECT_TRUE(dialog->CBResE->isHidden());
    EXPECT_FALSE(dialog->CBResE->isChecked());
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
    EXPECT_FALSE(dialog->Filt_FS->isHidden());
}

// The count is refused on Apply as well as while typing, with the range that is enforced.
TEST_F(MCCVDialog, SegmentCountIsCheckedOnApplyToo) {
    type(dialog->EDNS, "900");
    EXPECT_TRUE(ui.shown.empty());
    type(dialog->EDNS, "901");
    EXPECT_EQ(ui.texts(), QStringList{"Error: # of Segments  range: 1 to 900"});
    EXPECT_EQ(dialog->EDNS->text(), "1");
    EXPECT_FALSE(dialog->EdMCCVE2->isEnabled());

    // A count that never passed the typing handler (a record from a file or a sequence).
    for (int16_t stored : {int16_t(0), int16_t(901), int16_t(-3)}) {
        w.MCCVParameters.Segments = stored;
        {
            const QSignalBlocker quiet(dialog->EDNS);
            dialog->EDNS->setText(QString::number(stored));
        }
        ui.clear();
        dialog->SBApplyClick();
        EXPECT_EQ(ui.texts(), QStringList{"Error: # of Segments  range: 1 to 900"}) << stored;
        EXPECT_FALSE(G().Para_OK);
        EXPECT_EQ(dialog->EDNS->text(), "1");
    }
}

// Apply leaves the window in the both-channels view, the one a new run is drawn in. The
// gain dialog's channel only chooses whose gains it edits: it never changes the view.
TEST_F(MCCVDialog, ApplyShowsBothChannels) {
    for (int16_t view : {int16_t(0), int16_t(1), int16_t(2)}) {
        w.EXParameters.Channel_View = view;
        dialog->SBApplyClick();
        EXPECT_TRUE(G().Para_OK);
        EXPECT_EQ(w.EXParameters.Channel_View, 2) << view;
    }
    Gain_Filter_Cap& c1 = w.MCCVParameters.Gain_Filter;
    Gain_Filter_Cap& c2 = w.MCCVParameters.Gain_Filter2;
    c1.Auto_FS = c2.Auto_FS = true;
    c1.FS_Index = 6; // "100 nA"
    c2.FS_Index = 5; // "1 uA"
    dialog->FormShow();
    TFiFsF gains;
    for (QRadioButton* channel : {gains.RB_Channel2, gains.RB_Channel1, gains.RB_Channel2}) {
        SCOPED_TRACE(channel->text().toStdString());
        gains.FormShow();
        channel->click();
        gains.SBApplyClick(); // applies this dialog again
        EXPECT_EQ(w.EXParameters.Channel_View, 2);
        // Both channels: channel 2's larger range labels the axis, channel 1 is scaled to it.
        EXPECT_EQ(w.Y_Label, "Current (uA)");
        EXPECT_DOUBLE_EQ(w.MCCVParameters.Ch1_Scale, 10.0);
    }
}

TEST_F(MCCVDialog, ChecksInTheirOrderAndThePotentialsRule) {
    type(dialog->EDMCCV_C2E, "4000"); // disabled while channel 2 follows, checked all the same
    type(dialog->EdMCCVSR, "0");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Scan Rate range: 1 to 25000 mV/Sec"});
    ui.clear();
    type(dialog->EdMCCVSR, "100");
    type(dialog->QuiteTime, "-1");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Quiet Time range: 0 to 3600 Sec"});
    ui.clear();
    type(dialog->QuiteTime, "2");
    dialog->CB_C2SameE1->setChecked(false);
    type(dialog->EDMCCV_C2E, "4000");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Potential range: -3275 to 3275 mV"});

    ui.clear();
    type(dialog->EDMCCV_C2E, "150");
    type(dialog->EDNS, "3");
    type(dialog->EdMCCVE3, "0"); // E_Switch2 = E_Final with an odd count
    dialog->SBApplyClick();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].what, "beep");
    EXPECT_EQ(ui.shown[1].text, "Error: in Potential(s)");
    // Nothing of a refused Apply is stored; the focus is on the switching potential.
    EXPECT_EQ(w.MCCVParameters.E_Ch2, 0);
    EXPECT_EQ(w.MCCVParameters.Ch2_Same, 1);
}

TEST_F(MCCVDialog, ChannelTwoFollowsOrHoldsItsPotential) {
    w.MCCVParameters.Ch2_Same = 0;
    w.MCCVParameters.E_Ch2 = 300;
    dialog->from_MCCV_Values_to_Label();
    EXPECT_TRUE(dialog->EDMCCV_C2E->isEnabled());
    EXPECT_EQ(dialog->EDMCCV_C2E->text(), "300");
    dialog->CB_C2SameE1->setChecked(true);
    EXPECT_FALSE(dialog->EDMCCV_C2E->isEnabled());
    EXPECT_EQ(dialog->EDMCCV_C2E->text(), "0");
    dialog->SBApplyClick();
    EXPECT_EQ(w.MCCVParameters.Ch2_Same, 1);
    EXPECT_EQ(w.MCCVParameters.E_Ch2, 0);
}

TEST_F(MCCVDialog, OpenCircuitIsNeverStored) {
    w.EXParameters.Use_OCP = 1;
    dialog->from_MCCV_Values_to_Label();
    dialog->SBApplyClick();
    EXPECT_EQ(w.EXParameters.Use_OCP, 0);
}

TEST_F(MCCVDialog, BothChannelsGainsInTheirOrder) {
    Gain_Filter_Cap& c1 = w.MCCVParameters.Gain_Filter;
    Gain_Filter_Cap& c2 = w.MCCVParameters.Gain_Filter2;
    c1.Auto_FS = c2.Auto_FS = true;
    c1.Auto_Filter = c2.Auto_Filter = true;
    w.EXParameters.Channel_View = 2;
    dialog->FormShow();
    EXPECT_TRUE(dialog->CB_C2CR->isEnabled());

    // Channel 1 at "1 uA", channel 2 at "100 nA": the controls are stored channel 2 first,
    // so that channel 1, the larger range, is set last and leaves its full scale (1 uA as
    // 1.0) in the window; channel 2 set last would leave 100 (nA).
    dialog->CB_CR->setCurrentIndex(5);
    dialog->CB_C2CR->setCurrentIndex(6);
    w.FS_Value = 0;
    dialog->Label_to_Values();
    EXPECT_DOUBLE_EQ(w.FS_Value, 1.0);
    // Apply then labels the axis with the larger range and draws channel 2 on its scale.
    type(dialog->EdMCCVSR, "3000");
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(c1.FS_Index, 5);
    EXPECT_EQ(c2.FS_Index, 6);
    EXPECT_EQ(c2.FS_Label, "Full Scale = 100 nA");
    EXPECT_EQ(c1.Filter_Index, 4);
    EXPECT_EQ(c2.Filter_Index, 4);
    EXPECT_EQ(w.Y_Label, "Current (uA)");
    EXPECT_DOUBLE_EQ(w.FS_Value, 1.0);
    EXPECT_DOUBLE_EQ(w.MCCVParameters.Ch2_Scale, 10.0);
    EXPECT_DOUBLE_EQ(w.MCCVParameters.Ch1_Scale, 1.0);

    // Manual channel 2: its list and label are disabled and its gains stay.
    c2.Auto_FS = false;
    c2.Gain1 = 100;
    dialog->FormShow();
    EXPECT_FALSE(dialog->CB_C2CR->isEnabled());
    EXPECT_FALSE(dialog->Label_C2CR->isEnabled());
    EXPECT_TRUE(dialog->CB_CR->isEnabled());
    dialog->SBApplyClick();
    EXPECT_EQ(c2.Gain1, 100);
}

TEST_F(MCCVDialog, ApplyBuildsTheCyclicRun) {
    dialog->SBApplyClick();
    EXPECT_EQ(w.EXParameters.Points_Expected, 1600);
    EXPECT_EQ(w.Seg_Ends[2], 1601);
    EXPECT_EQ(w.X_Data[800], 800);
    EXPECT_TRUE(w.CV_Segments.test(2));
    EXPECT_EQ(frames, 1);
    type(dialog->EdMCCVE1, "-3275");
    type(dialog->EdMCCVE2, "3275");
    type(dialog->EdMCCVE3, "-3275");
    type(dialog->EdMCCVE4, "-3275");
    type(dialog->EDNS, "10");
    ui.clear();
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: File length can not exceed 64000 points"});
    EXPECT_FALSE(G().Para_OK);
}

TEST_F(MCCVDialog, TheLargerRangeIsStoredLast) {
    Expect_Larger_Range_Stored_Last(*dialog, w);
}
