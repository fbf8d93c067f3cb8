/*
 * Tests the manual gain and filter dialog on its own, with a bare Exp_Data record standing in as
 * the active window through the Para_Hooks callbacks. A CV parameter dialog exists beside it
 * because the gain dialog's Apply refills and reapplies the CV technique's dialog. FormShow loads
 * the controls from the record's gain/filter block for the window's technique and channel.
 * SBApplyClick writes them back and, for a CV window, runs the technique Apply, whose graph redraw
 * is counted in frames.
 */
#include "techniques/TFiFsF.h"

#include "records/app_globals.h"
#include "records/golb_var.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/gain_filter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

class GainDialog : public ::testing::Test {
protected:
    // Globals and hooks are reset before any dialog is built, so values left by an earlier test
    // are cleared first.
    void SetUp() override {
        Reset_Globals();
        Para_Hooks() = Para_Dialog_Hooks{};
        // The hook reads w on every call. It returns null until make_window runs, then whichever
        // record make_window built last.
        Para_Hooks().Active_Window = [this] { return w.get(); };
        Para_Hooks().Draw_Graph_Frame = [this](Exp_Data&) { ++frames; };
        cv_dialog = std::make_unique<TCV_ParaF>();
        dialog = std::make_unique<TFiFsF>();
    }
    // The dialogs go first and the hooks are cleared last, since both lambdas capture this and
    // must not be reached once the fixture is gone.
    void TearDown() override {
        dialog.reset();
        cv_dialog.reset();
        Para_Hooks() = Para_Dialog_Hooks{};
    }
    // Replaces the record, destroying the previous one, and starts it in slot 0 as a new window of
    // the given technique.
    void make_window(int16_t tech) {
        w = std::make_unique<Exp_Data>();
        G().Active_Slot = 0;
        Init_New_Window(*w, G(), tech);
    }

    Scripted_Ui_Services ui;
    std::unique_ptr<Exp_Data> w;
    std::unique_ptr<TCV_ParaF> cv_dialog;
    std::unique_ptr<TFiFsF> dialog;
    // Counts Draw_Graph_Frame calls, that is, how many times an Apply redrew the graph frame.
    int frames = 0;
};

} // namespace

TEST_F(GainDialog, FormAndItsLists) {
    EXPECT_EQ(dialog->windowTitle(), "Orvo Quorvel - EC - Manual Setting");
    EXPECT_EQ(dialog->GB_FS->title(), " Current Sensitivity");
    EXPECT_EQ(dialog->CB_FS_Automatic->text(), "(Automatic)");
    EXPECT_EQ(dialog->GB_Fi->title(), "Noise Filter Value");
    EXPECT_EQ(dialog->RG_Channel->title(), "Select the Channel");
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
    ASSERT_EQ(dialog->CB_Fi->count(), 6);
    EXPECT_EQ(dialog->CB_Fi->itemText(0), "0.10 Hz");
    EXPECT_EQ(dialog->CB_Fi->itemText(5), "10 kHz");
    ASSERT_EQ(dialog->CB_FS1->count(), 7);
    EXPECT_EQ(dialog->CB_FS1->itemText(6), "100 nA");
    ASSERT_EQ(dialog->CB_FS2->count(), 3);
    EXPECT_EQ(dialog->CB_FS2->itemText(0), "x 0.01");
    EXPECT_EQ(dialog->Label_FS1->buddy(), dialog->CB_FS1);
}

TEST_F(GainDialog, ShowsTheRecordAndEnablesByTheAutomaticBoxes) {
    make_window(golb::Tech_CV);
    Gain_Filter_Cap& r = w->CVParameters.Gain_Filter;
    // Automatic full scale at index 4 in the record; the dialog shows it as "10 uA", with the two
    // lists at indexes 4 and 2.
    Set_Gains_val(r, w->FS_Value, true, 4, 0, 0);
    r.Auto_Filter = false;
    r.Filter_Index = 2;
    dialog->FormShow();
    EXPECT_EQ(dialog->Label1->text(), "Full Scale = 10 uA");
    EXPECT_EQ(dialog->CB_FS1->currentIndex(), 4);
    EXPECT_EQ(dialog->CB_FS2->currentIndex(), 2);
    EXPECT_TRUE(dialog->CB_FS_Automatic->isChecked());
    EXPECT_FALSE(dialog->CB_FS1->isEnabled());
    EXPECT_FALSE(dialog->CB_Fi_Automatic->isChecked());
    EXPECT_TRUE(dialog->CB_Fi->isEnabled());
    EXPECT_EQ(dialog->CB_Fi->currentIndex(), 2);
    // A single-channel CV window leaves the channel choice disabled.
    EXPECT_FALSE(dialog->RG_Channel->isEnabled());

    dialog->CB_FS_Automatic->setChecked(false);
    EXPECT_TRUE(dialog->CB_FS1->isEnabled());
    EXPECT_TRUE(dialog->CB_FS2->isEnabled());
    dialog->CB_Fi_Automatic->setChecked(true);
    EXPECT_FALSE(dialog->CB_Fi->isEnabled());
}

TEST_F(GainDialog, ManualApplySetsTheGainsAndReappliesTheTechniqueDialog) {
    make_window(golb::Tech_CV);
    w->Has_Data = true;
    dialog->FormShow();
    dialog->CB_FS_Automatic->setChecked(false);
    // Worked: 100 mA scaled by x 0.01 is 1 mA, the label checked below. The record stores this as
    // FS_Index 2 with the gains 100, -4 and 100.
    dialog->CB_FS1->setCurrentIndex(0); // "100 mA"
    dialog->CB_FS2->setCurrentIndex(0); // "x 0.01"
    dialog->CB_Fi_Automatic->setChecked(false);
    dialog->CB_Fi->setCurrentIndex(1);
    cv_dialog->EdCVSR->setText("9"); // typed and not applied: replaced by the refill
    dialog->SBApplyClick();

    const Gain_Filter_Cap& r = w->CVParameters.Gain_Filter;
    EXPECT_FALSE(r.Auto_FS);
    EXPECT_EQ(r.FS_Index, 2);
    EXPECT_EQ(r.Gain1, 100);
    EXPECT_EQ(r.Gain2, -4);
    EXPECT_EQ(r.Gain3, 100);
    EXPECT_EQ(r.Filter_Index, 1);
    EXPECT_FALSE(r.Auto_Filter);
    EXPECT_EQ(dialog->Label1->text(), "Full Scale = 1 mA");
    // The CV dialog was refilled and applied again.
    EXPECT_EQ(cv_dialog->EdCVSR->text(), "100");
    // The reapply clears Has_Data, recomputes Points_Expected to the CV default and redraws the
    // frame once.
    EXPECT_FALSE(w->Has_Data);
    EXPECT_EQ(w->EXParameters.Points_Expected, 1600);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(r.FS_Index, 2); // the technique's Apply kept the manual gains
}

TEST_F(GainDialog, HighCurrentWindowsGetTheirListsAndOthersTheStandardOnes) {
    make_window(golb::Tech_CV);
    // With the window's high-current flag set, FormShow builds the shorter lists: three ranges
    // starting at "1 Amp" and a single "x 1" multiplier.
    w->EXParameters.HCB9_Flag = 1;
    dialog->FormShow();
    ASSERT_EQ(dialog->CB_FS1->count(), 3);
    EXPECT_EQ(dialog->CB_FS1->itemText(0), "1 Amp");
    ASSERT_EQ(dialog->CB_FS2->count(), 1);
    EXPECT_EQ(dialog->CB_FS2->itemText(0), "x 1");

    // The automatic box was left ticked, so Auto_FS stays true, while the chosen range index 1 is
    // still recorded in Gain1_Index.
    G().HCB9_Setting = 1;
    dialog->CB_FS1->setCurrentIndex(1);
    dialog->SBApplyClick();
    const Gain_Filter_Cap& r = w->CVParameters.Gain_Filter;
    EXPECT_TRUE(r.Auto_FS);
    EXPECT_EQ(r.Gain1_Index, 1);

    // A fresh SW window gets the standard lists of 7 and 3 back, so FormShow rebuilds the lists
    // for each window rather than keeping the last set.
    make_window(golb::Tech_SW);
    dialog->FormShow();
    EXPECT_EQ(dialog->CB_FS1->count(), 7);
    EXPECT_EQ(dialog->CB_FS2->count(), 3);
}

TEST_F(GainDialog, TwoChannelWindowsChooseTheirChannel) {
    make_window(golb::Tech_MCCV);
    w->EXParameters.Channel_View = 2; // both channels: the dialog opens on channel 1
    w->MCCVParameters.Gain_Filter2.FS_Label = "Full Scale = 1 uA";
    w->MCCVParameters.Gain_Filter.FS_Label = "Full Scale = 10 mA";
    dialog->FormShow();
    EXPECT_TRUE(dialog->RG_Channel->isEnabled());
    EXPECT_TRUE(dialog->RB_Channel1->isChecked());
    EXPECT_EQ(dialog->Label1->text(), "Full Scale = 10 mA");
    dialog->SBApplyClick();
    // Apply with channel 1 chosen stores Channel_View 0, replacing the 2 the window had.
    EXPECT_EQ(w->EXParameters.Channel_View, 0);

    dialog->RB_Channel2->click(); // shows channel 2's setting, stores nothing
    EXPECT_EQ(dialog->Label1->text(), "Full Scale = 1 uA");
    EXPECT_EQ(w->EXParameters.Channel_View, 0);
    dialog->CB_FS_Automatic->setChecked(false);
    dialog->CB_FS1->setCurrentIndex(6);
    dialog->CB_FS2->setCurrentIndex(2);
    // Applying with channel 2 chosen stores Channel_View 1 and writes the manual range into
    // Gain_Filter2.
    dialog->SBApplyClick();
    EXPECT_EQ(w->EXParameters.Channel_View, 1);
    EXPECT_EQ(w->MCCVParameters.Gain_Filter2.FS_Index, 6);
    // Channel_View 3 opens the dialog on channel 2, just as 2 opened it on channel 1.
    w->EXParameters.Channel_View = 3;
    dialog->FormShow();
    EXPECT_TRUE(dialog->RB_Channel2->isChecked());
}

TEST_F(GainDialog, TechniquesWithoutTheButtonAreLeftAlone) {
    make_window(golb::Tech_DA);
    // DA has no gain button. Apply without a FormShow must leave its record's automatic flag and
    // full-scale index as the new window set them.
    const Gain_Filter_Cap before = w->DAParameters.Gain_Filter;
    dialog->CB_FS_Automatic->setChecked(false);
    dialog->SBApplyClick();
    EXPECT_EQ(w->DAParameters.Gain_Filter.Auto_FS, before.Auto_FS);
    EXPECT_EQ(w->DAParameters.Gain_Filter.FS_Index, before.FS_Index);
}

TEST_F(GainDialog, TheTechniqueDialogsButtonShowsIt) {
    make_window(golb::Tech_CV);
    int shown = 0;
    // The scripted modal hook counts only showings of this gain dialog and returns 0 for every
    // modal call.
    ui.on_modal = [&](QDialog& d) {
        shown += &d == dialog.get();
        return 0;
    };
    // The CV dialog's Filt_FSClick is the path that shows the gain dialog.
    cv_dialog->Filt_FSClick();
    EXPECT_EQ(shown, 1);
}
