/*
 * Tests the cyclic voltammetry dialog with its own fixture, which makes a CV window as a new
 * window and sends the dialog's window calls to lambdas that count frames, catch the sign panel
 * text and report the sequence window. Apply checks the edits in order, then the copy to integers,
 * the potential rule and the point limit, and stores nothing on any refusal. An accepted Apply
 * writes the record, clears the window's data and builds the segment and gain data. The segment
 * edit is checked while typing and enables the two switching edits. The Apply button also asks
 * whether to save unsaved data first, unlike the direct SBApplyClick call.
 */
#include "techniques/TCV_ParaF.h"

#include "records/app_globals.h"
#include "records/golb_var.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/cv_run_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A CV window made as the main window makes it, the dialog working on it, and the window
// operations the dialog calls recorded.
class CVDialog : public ::testing::Test {
protected:
    // Globals and hooks are reset before the window is made, so no state from another test reaches
    // it.
    void SetUp() override {
        Reset_Globals();
        Para_Hooks() = Para_Dialog_Hooks{};
        G().Active_Slot = 0;
        Init_New_Window(w, G(), golb::Tech_CV);
        // The dialog reaches its window only through Active_Window, so `w` must be in place before
        // the dialog is built.
        Para_Hooks().Active_Window = [this] { return &w; };
        Para_Hooks().Draw_Graph_Frame = [this](Exp_Data&) { ++frames; };
        // Only panel 2 is kept; the tests read it as the sign convention text.
        Para_Hooks().Set_Panel = [this](Exp_Data&, int panel, const std::string& text) {
            if (panel == 2) sign_panel = text;
        };
        Para_Hooks().Sequence_Showing = [this] { return sequence_showing; };
        // FormShow loads the controls from `w`, and `ui` is cleared after it so tests count only
        // their own messages.
        dialog = std::make_unique<TCV_ParaF>();
        dialog->FormShow();
        ui.clear();
    }
    void TearDown() override {
        // The dialog goes first, while the hooks that capture this fixture are still set.
        dialog.reset();
        Para_Hooks() = Para_Dialog_Hooks{};
    }

    void type(QLineEdit* edit, const char* text) { edit->setText(text); }
    // Fills the four potentials in the order initial, first switch, second switch, final, then the
    // segment count.
    void set_potentials(const char* ei, const char* e1, const char* e2, const char* ef,
                        const char* segments) {
        type(dialog->EdCVE1, ei);
        type(dialog->EdCVE2, e1);
        type(dialog->EdCVE3, e2);
        type(dialog->EdCVE4, ef);
        type(dialog->EDNS, segments);
    }

    // `ui` records each shown message and supplies the scripted answers to questions.
    Scripted_Ui_Services ui;
    Exp_Data w;
    std::unique_ptr<TCV_ParaF> dialog;
    int frames = 0;
    std::string sign_panel;
    bool sequence_showing = false;
};

} // namespace

// The CV dialog's title, object names, captions with buddies, button texts and registration.
TEST_F(CVDialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Cyclic Voltammetry Parameters");
    EXPECT_EQ(dialog->EdCVE1->objectName(), "EdCVE1");
    EXPECT_EQ(dialog->Label_EdCVE1->text(), "Initial Potential (mV)");
    EXPECT_EQ(dialog->Label_EdCVE1->buddy(), dialog->EdCVE1);
    EXPECT_EQ(dialog->Label_EDNS->text(), "# of Segments ");
    EXPECT_EQ(dialog->Label_QuiteTime->text(), "Quiet Time (Sec)");
    EXPECT_EQ(dialog->QuiteTime->objectName(), "QuiteTime");
    EXPECT_EQ(dialog->Label_CR->text(), "Full Scale (+/-)");
    EXPECT_EQ(dialog->CBResE->text(), "Apply Open Circuit Potential for Initial E");
    EXPECT_EQ(dialog->CBExtIn_Run->text(), "Run - External Trigger ");
    EXPECT_EQ(dialog->RunStopBtn->text(), "RUN");
    EXPECT_EQ(dialog->RunStopBtn->toolTip(), "to run the expriment or stop");
    EXPECT_EQ(dialog->Filt_FS->text(), "Filter / F.S.");
    EXPECT_EQ(dialog->Button1->text(), "MR");
    EXPECT_EQ(dialog->Bt_IRC->text(), "IR-COMP");
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
    EXPECT_EQ(TPara_Dialog::Of(golb::Tech_CV), dialog.get());
}

// Loading the record writes every edit, box and list, and also sets the window's current axis
// label.
TEST_F(CVDialog, ValuesToControls) {
    w.CVParameters.Segments = 3;
    w.CVParameters.E_Switch2 = -250;
    w.EXParameters.Quiet_Time = 7;
    w.EXParameters.Use_OCP = 1;
    w.EXParameters.Ext_Trigger = true;
    w.CVParameters.Gain_Filter.FS_Index = 5;
    dialog->from_CV_Values_to_Label();
    // The first switch potential was not set, so the record's own value of 800 shows.
    EXPECT_EQ(dialog->EdCVE2->text(), "800");
    EXPECT_EQ(dialog->EdCVE3->text(), "-250");
    EXPECT_EQ(dialog->EDNS->text(), "3");
    EXPECT_EQ(dialog->EdCVSR->text(), "100");
    EXPECT_EQ(dialog->QuiteTime->text(), "7");
    EXPECT_TRUE(dialog->CBResE->isChecked());
    EXPECT_TRUE(dialog->CBExtIn_Run->isChecked());
    EXPECT_EQ(dialog->CB_CR->currentIndex(), 5);
    EXPECT_EQ(w.Y_Label, "Current (uA)");
    EXPECT_TRUE(dialog->EdCVE3->isEnabled());
    // Loading one segment disables both switching edits through the change handler.
    w.CVParameters.Segments = 1;
    // Reloading with one segment goes through the segment edit's change handler.
    dialog->from_CV_Values_to_Label();
    EXPECT_FALSE(dialog->EdCVE2->isEnabled());
    EXPECT_FALSE(dialog->Label_EdCVE2->isEnabled());
    EXPECT_FALSE(dialog->EdCVE3->isEnabled());
}

// The segment edit is checked on each change: 1 to 999 passes silently, values out of range show a
// message and set 1, and text that does not read as a number sets 1.
TEST_F(CVDialog, SegmentCountWhileTyping) {
    // 999 is the largest count allowed, so no message is shown.
    type(dialog->EDNS, "999");
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(dialog->EdCVE3->isEnabled());
    type(dialog->EDNS, "2");
    // Two segments use only the first switch potential, so the second edit and its caption are
    // disabled.
    EXPECT_TRUE(dialog->EdCVE2->isEnabled());
    EXPECT_FALSE(dialog->EdCVE3->isEnabled());
    EXPECT_FALSE(dialog->Label_EdCVE3->isEnabled());

    // Each bad value is typed after a good 3, so the change is seen and the reset to 1 disables
    // both switching edits.
    for (const char* bad : {"1000", "0"}) {
        type(dialog->EDNS, "3");
        ui.clear();
        type(dialog->EDNS, bad);
        EXPECT_EQ(ui.texts(), QStringList{"Error: # of Segments  range: 1 to 999"}) << bad;
        EXPECT_EQ(dialog->EDNS->text(), "1");
        EXPECT_FALSE(dialog->EdCVE2->isEnabled());
        EXPECT_FALSE(dialog->EdCVE3->isEnabled());
    }
    ui.clear();
    // "4x" does not read as a number, so it becomes 1 without a message.
    type(dialog->EDNS, "4x");
    EXPECT_EQ(dialog->EDNS->text(), "1");
    EXPECT_TRUE(ui.shown.empty());
    // "007" reads as 7 and is written back without its zeros.
    type(dialog->EDNS, "007");
    EXPECT_EQ(dialog->EDNS->text(), "7");
    type(dialog->EDNS, ""); // an empty text is left alone
    EXPECT_EQ(dialog->EDNS->text(), "");
}

// An Apply of the record's defaults clears the window's old data and builds the run.
TEST_F(CVDialog, ApplyBuildsTheRunData) {
    w.Has_Data = true;
    w.EXParameters.Sign = -1;
    dialog->from_CV_Values_to_Label();
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(w.Has_Data);
    EXPECT_FALSE(w.Apply_Pending);
    // 1600 points, and the third segment end is one past them at 1601.
    EXPECT_EQ(w.EXParameters.Points_Expected, 1600);
    EXPECT_EQ(w.Seg_Ends[2], 1601);
    EXPECT_EQ(w.EXParameters.Init_Dir, 1);
    EXPECT_EQ(w.Zero_Index, 0);
    EXPECT_DOUBLE_EQ(w.EXParameters.Dt, 0.001);
    EXPECT_EQ(w.Count_Max, 32767);
    EXPECT_EQ(w.Y_Max, 32767);
    // The record's Sign of -1 shows "IUPAC" on the sign panel.
    EXPECT_EQ(sign_panel, "IUPAC");
    EXPECT_EQ(frames, 1);
}

// Each typed rate is stored and shown as the rate the chosen interval gives: 7000 reads back as
// 7143, 3000 as 3030, and 25000 is kept.
TEST_F(CVDialog, ScanRateIsWrittenBackAsTheIntervalGivesIt) {
    for (auto [typed, shown] : {std::pair{"7000", "7143"}, {"3000", "3030"}, {"25000", "25000"}}) {
        type(dialog->EdCVSR, typed);
        dialog->SBApplyClick();
        EXPECT_EQ(dialog->EdCVSR->text(), shown);
        EXPECT_EQ(QString::number(w.CVParameters.Scan_Rate), shown);
    }
}

// The scan rate is checked before the potentials, so 4000 mV is not reported while the rate is 0.
TEST_F(CVDialog, RangeChecksStopAtTheFirstBadEditInTheirOrder) {
    w.Has_Data = true;
    type(dialog->EdCVE1, "4000");
    type(dialog->EdCVSR, "0");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Scan Rate range: 1 to 25000 mV/Sec"});
    EXPECT_FALSE(G().Para_OK);
    // The refusal leaves the old data and the record's initial potential of 0.
    EXPECT_TRUE(w.Has_Data); // nothing cleared, nothing stored
    EXPECT_EQ(w.CVParameters.E_Initial, 0);

    ui.clear();
    type(dialog->EdCVSR, "100");
    type(dialog->EdCVE3, "-3276"); // disabled with two segments, checked all the same
    type(dialog->EdCVE1, "0");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Potential range: -3275 to 3275 mV"});

    ui.clear();
    type(dialog->EdCVE3, "0");
    // Once the potentials pass, the quiet time, limited to 0 to 3600, is next.
    type(dialog->QuiteTime, "3601");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Quiet Time range: 0 to 3600 Sec"});
}

// "12ab" passes no range check and fails only when the edits are copied as integers, shown as one
// Error-kind message.
TEST_F(CVDialog, LettersInAPotentialFailAtTheCopy) {
    w.Has_Data = true;
    type(dialog->EdCVE1, "-100");
    type(dialog->EdCVE4, "12ab");
    dialog->SBApplyClick();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "'12ab' is not a valid integer value");
    EXPECT_EQ(ui.shown[0].kind, Msg_Kind::Error);
    // A refusal: nothing stored, nothing of the window's data cleared, and no run.
    EXPECT_FALSE(G().Para_OK);
    EXPECT_TRUE(w.Has_Data);
    EXPECT_EQ(w.CVParameters.E_Initial, 0);
    EXPECT_EQ(frames, 0);
}

// Set_All_CV_Para_to_Run_the_Exp gives a baseline run of 1600 points to keep.
TEST_F(CVDialog, PotentialsRuleBeepsAndKeepsTheOldRunData) {
    Set_All_CV_Para_to_Run_the_Exp(w);
    // With 3 segments the sweeps go 0→500, 500→-200 and -200→500, ending at 500 while the final
    // potential is -200, so the dialog beeps and refuses.
    set_potentials("0", "500", "-200", "-200", "3");
    dialog->SBApplyClick();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].what, "beep");
    EXPECT_EQ(ui.shown[1].text, "Error: in Potential(s)");
    EXPECT_FALSE(G().Para_OK);
    EXPECT_EQ(w.CVParameters.E_Switch2, 0);          // the record keeps the old values
    EXPECT_EQ(w.EXParameters.Points_Expected, 1600); // and the run data the old one
    EXPECT_EQ(frames, 0);

    ui.clear();
    type(dialog->EDNS, "4");
    dialog->SBApplyClick();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(G().Para_OK);
    // With 4 segments the last sweep ends at -200, and the points add up as one per mV: 500 + 700
    // + 700 + 700 = 2600.
    EXPECT_EQ(w.EXParameters.Points_Expected, 500 + 700 + 700 + 700);
}

TEST_F(CVDialog, TooManyPointsIsRefusedAndNothingStored) {
    Set_All_CV_Para_to_Run_the_Exp(w);
    // 10 segments of 6550 mV each need 65500 points, more than 64000.
    set_potentials("-3275", "3275", "-3275", "-3275", "10");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: File length can not exceed 64000 points"});
    EXPECT_FALSE(G().Para_OK);
    EXPECT_EQ(w.EXParameters.Points_Expected, 1600);
    EXPECT_EQ(w.CVParameters.Segments, 2);
    EXPECT_EQ(frames, 0);
}

// While the sequence window shows, run, multi-run and IR compensation are disabled, but Apply
// stays available.
TEST_F(CVDialog, RunAndMultiRunFollowTheSequenceWindow) {
    sequence_showing = true;
    dialog->FormShow();
    EXPECT_FALSE(dialog->RunStopBtn->isEnabled());
    EXPECT_FALSE(dialog->Button1->isEnabled());
    EXPECT_FALSE(dialog->Bt_IRC->isEnabled());
    EXPECT_TRUE(dialog->SBApply->isEnabled());
    sequence_showing = false;
    // The buttons follow only the sequence window, not the global run flag.
    G().Run_Active = true; // another window running changes nothing
    dialog->FormShow();
    EXPECT_TRUE(dialog->RunStopBtn->isEnabled());
    EXPECT_TRUE(dialog->Button1->isEnabled());
    EXPECT_TRUE(dialog->Bt_IRC->isEnabled());
}

// The full-scale list is rebuilt from the window's high-current flag on each FormShow.
TEST_F(CVDialog, FullScaleListFollowsTheWindowsHighCurrentFlag) {
    w.EXParameters.HCB9_Flag = 1;
    w.CVParameters.Gain_Filter.FS_Index = 5; // from the standard table
    dialog->FormShow();
    ASSERT_EQ(dialog->CB_CR->count(), 3);
    EXPECT_EQ(dialog->CB_CR->itemText(0), "1 Amp");
    // Index 5 does not exist in the three-row list, so the last row, 2, is chosen.
    EXPECT_EQ(dialog->CB_CR->currentIndex(), 2); // the nearest row, not nothing
    EXPECT_EQ(w.Y_Label, "Current (mA)");

    // After Apply, the chosen row sets the label text, FS_Value and the Y axis unit.
    G().HCB9_Setting = 1;
    dialog->CB_CR->setCurrentIndex(0);
    dialog->SBApplyClick();
    const Gain_Filter_Cap& r = w.CVParameters.Gain_Filter;
    EXPECT_TRUE(r.Auto_FS);
    EXPECT_EQ(r.FS_Index, 0);
    EXPECT_EQ(r.FS_Label, "Full Scale = 1 Amp");
    EXPECT_DOUBLE_EQ(w.FS_Value, 1.0);
    EXPECT_EQ(w.Y_Label, "Current (Amp)");

    // Clearing the flag brings back the standard nine-row list.
    w.EXParameters.HCB9_Flag = 0;
    dialog->FormShow();
    EXPECT_EQ(dialog->CB_CR->count(), 9);
}

// With automatic gains the list sets FS_Index and the gains, and the filter follows the scan rate.
TEST_F(CVDialog, GainsAndFilterFromTheListAndTheScanRate) {
    Gain_Filter_Cap& r = w.CVParameters.Gain_Filter;
    r.Auto_FS = true;
    r.Auto_Filter = true;
    dialog->FormShow();
    EXPECT_TRUE(dialog->CB_CR->isEnabled());
    dialog->CB_CR->setCurrentIndex(4);
    type(dialog->EdCVSR, "25000");
    dialog->SBApplyClick();
    // Row 4 at 25000 mV/Sec gives gains 10 and -7, filter 5 and FS_Value 10.0.
    EXPECT_EQ(r.FS_Index, 4);
    EXPECT_EQ(r.Gain1, 10);
    EXPECT_EQ(r.Gain2, -7);
    EXPECT_EQ(r.Filter_Index, 5);
    EXPECT_DOUBLE_EQ(w.FS_Value, 10.0);

    // Manual gains: the list is disabled and the gains stay as the gain dialog left them.
    r.Auto_FS = false;
    // A gain set by hand is kept through Apply while Auto_FS is off.
    r.Gain1 = 1;
    dialog->FormShow();
    EXPECT_FALSE(dialog->CB_CR->isEnabled());
    EXPECT_FALSE(dialog->Label_CR->isEnabled());
    dialog->SBApplyClick();
    EXPECT_EQ(r.Gain1, 1);
}

// Apply copies the OCP box, the trigger box and the quiet time into the shared parameters.
TEST_F(CVDialog, CommonFieldsAreStored) {
    dialog->CBResE->setChecked(true);
    dialog->CBExtIn_Run->setChecked(true);
    type(dialog->QuiteTime, "12");
    dialog->SBApplyClick();
    EXPECT_EQ(w.EXParameters.Use_OCP, 1);
    EXPECT_TRUE(w.EXParameters.Ext_Trigger);
    EXPECT_EQ(w.EXParameters.Quiet_Time, 12);
}

// Clicking Apply with unsaved data asks first: Cancel applies nothing, Yes applies only if the
// save succeeds, and No applies and drops the data.
TEST_F(CVDialog, ApplyButtonAsksBeforeHidingUnsavedRunData) {
    w.Has_Data = true;
    w.EXParameters.Unsaved = true;
    w.Slot = 2;
    int saves = 0;
    bool save_works = false;
    // The save hook counts calls and clears Unsaved only when it is set to work.
    Para_Hooks().Save_Data = [&](Exp_Data& win) {
        ++saves;
        if (save_works) win.EXParameters.Unsaved = false;
        return save_works;
    };

    ui.answers = {Answer::Cancel};
    dialog->SBApply->click();
    // The question names the window by slot plus one, so slot 2 is "CW3".
    EXPECT_EQ(ui.texts(), QStringList{"CW3 - Do you wish to save this data file?"});
    EXPECT_TRUE(w.Has_Data);

    ui.answers = {Answer::Yes}; // the save was cancelled: nothing applied
    dialog->SBApply->click();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(w.Has_Data);

    save_works = true;
    ui.answers = {Answer::Yes};
    dialog->SBApply->click();
    EXPECT_EQ(saves, 2);
    EXPECT_FALSE(w.Has_Data);

    // "No" applies and drops the data; the run path's Apply never asks.
    w.Has_Data = true;
    w.EXParameters.Unsaved = true;
    ui.clear();
    ui.answers = {Answer::No};
    dialog->SBApply->click();
    EXPECT_FALSE(w.Has_Data);
    w.Has_Data = true;
    ui.clear();
    // SBApplyClick, called directly, never asks and drops the data.
    dialog->SBApplyClick();
    EXPECT_EQ(ui.count("question"), 0);
    EXPECT_FALSE(w.Has_Data);
}

// While the sequence window shows, Apply asks about unsaved data as it does everywhere
// else: only the sequence's own runs replace their steps' data without a question.
TEST_F(CVDialog, ApplyAsksWhileTheSequenceWindowShows) {
    // The sequence window does not stop the question; slot 0 gives "CW1".
    sequence_showing = true;
    w.Has_Data = true;
    w.EXParameters.Unsaved = true;
    w.Slot = 0;
    ui.answers = {Answer::Cancel};
    dialog->SBApply->click();
    EXPECT_EQ(ui.texts(), QStringList{"CW1 - Do you wish to save this data file?"});
    EXPECT_TRUE(w.Has_Data);
    sequence_showing = false;
}

// Each button calls its hook: IR compensation only while the instrument is open, and run through
// the Run_Stop hook.
TEST_F(CVDialog, ButtonsCallTheirForms) {
    int runs = 0, cells = 0, options = 0, irc = 0;
    bool open = false;
    // The start applies the dialog's window (as the run start's Apply does).
    Para_Hooks().Run_Stop = [&] {
        ++runs;
        dialog->Apply_Record(w);
    };
    Para_Hooks().Show_Cell_Dialog = [&] { ++cells; };
    Para_Hooks().Show_Run_Options = [&] { ++options; };
    Para_Hooks().Show_IR_Comp = [&] { ++irc; };
    Para_Hooks().Instrument_Open = [&] { return open; };
    dialog->show();
    dialog->RunStopBtn->click();
    EXPECT_EQ(runs, 1);
    // The run hook's Apply sets Para_OK, so the dialog hides itself after the click.
    EXPECT_FALSE(dialog->isVisible()); // Para_OK set: the dialog closes itself
    dialog->SBCell->click();
    dialog->Button1->click();
    dialog->Bt_IRC->click();
    // With the instrument closed, the IR button calls nothing.
    EXPECT_EQ(irc, 0); // no instrument open
    open = true;
    dialog->Bt_IRC->click();
    EXPECT_EQ(cells, 1);
    EXPECT_EQ(options, 1);
    EXPECT_EQ(irc, 1);
}

// Cal_XY recomputes the Y data and label for semi-integral (1) and semi-derivative (2) views.
TEST_F(CVDialog, SemiViewsOfTheActiveWindow) {
    dialog->SBApplyClick();
    // After a good Apply the run has points 0 to 1600, and all are filled with a constant so the
    // view has data to work on.
    for (int i = 0; i <= 1600; ++i)
        w.Y_Data[i] = 1000;
    dialog->Cal_XY(1);
    EXPECT_EQ(w.Y_Label.rfind("Semi-Integral (", 0), 0u) << w.Y_Label;
    EXPECT_GT(w.Y_Max, 0);
    dialog->Cal_XY(2);
    EXPECT_EQ(w.Y_Label.rfind("Semi-Derivative (", 0), 0u) << w.Y_Label;
}
