/*
 * Tests the double-step chronopotentiometry parameter dialog through the shared parameter-dialog
 * fixture. The fixture supplies the dialog, the window record w it edits, a type helper for the
 * edits, and the scripted ui that records messages and beeps. Each test fills or types into the
 * controls, calls SBApplyClick, then reads G().Para_OK, the messages and the fields written into
 * w.
 */
#include "techniques/TDSCP_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using DSCPDialog = Para_Dialog_Fixture<TDSCP_ParaF, golb::Tech_DSCP>;

} // namespace

TEST_F(DSCPDialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Double Step Chronopotentiometry  Parameters");
    const std::pair<QLabel*, const char*> captions[] = {
        {dialog->Label_ED_Current1, "First Step Current"},
        {dialog->Label_ED_Current2, "Second Step Current"},
        {dialog->Label_ED_Time1, "First StepTime"},
        {dialog->Label_ED_Time2, "Second Step Time"},
    };
    for (const auto& [label, caption] : captions) {
        EXPECT_EQ(label->text(), caption);
        EXPECT_NE(label->buddy(), nullptr) << caption;
    }
    EXPECT_EQ(dialog->findChild<QLabel*>("Label_CB_IU")->text(), "Current  Units");
    EXPECT_EQ(dialog->findChild<QLabel*>("Label_CB_MdataPoints")->text(),
              "Max # of Points in a Step");
    EXPECT_EQ(dialog->CB_TU->itemText(0), "mSec");
    EXPECT_EQ(dialog->CB_MdataPoints->itemText(4), "16000");
    EXPECT_EQ(dialog->CB_Auto_Filter->text(), "(Auto Filter)");
    // The quiet-time edit is hidden but its label keeps the caption; the Apply test below shows
    // that the hidden edit's value still reaches the record.
    EXPECT_TRUE(dialog->QuiteTime->isHidden());
    EXPECT_EQ(dialog->Label_QuiteTime->text(), "Quiet Time (Sec)");
    // A null Filt_FS means this dialog has no gain/filter button.
    EXPECT_EQ(dialog->Filt_FS, nullptr);
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
}

TEST_F(DSCPDialog, ApplyRoundsTheTimesAndDerivesTheSteps) {
    dialog->from_DSCP_Values_to_Label();
    // A new window: "(Auto Filter)" ticked, the filter list disabled.
    EXPECT_TRUE(dialog->CB_Auto_Filter->isChecked());
    EXPECT_FALSE(dialog->CB_Fi->isEnabled());
    type(dialog->ED_Time1, "1000");
    type(dialog->ED_Time2, "15");
    type(dialog->ED_Current1, "-32");
    dialog->CB_IU->setCurrentIndex(0);
    w.EXParameters.Quiet_Time = 7;
    dialog->SBApplyClick();
    ASSERT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    // The second step time is rewritten in the edit, 15 to 20, before it is stored as T2.
    EXPECT_EQ(dialog->ED_Time2->text(), "20");
    const DSCPParameters& r = w.DSCPParameters;
    EXPECT_EQ(r.T1, 1000);
    EXPECT_EQ(r.T2, 20);
    EXPECT_EQ(r.I_Step1, -32);
    EXPECT_EQ(r.I_Unit, 0);
    EXPECT_EQ(w.EXParameters.Quiet_Time, 0); // the hidden edit's value
    // The longer step of 1000 ms at "4000" points: 500 us, 1.02 s in 2040 points.
    EXPECT_EQ(w.EXParameters.Points_Expected, 2040);
    EXPECT_EQ(w.X_Label, "Time (mSec)");
    EXPECT_EQ(sign_panel, "POLAROGRAPHIC"); // the window's convention, shown in the list
    EXPECT_EQ(dialog->CB_IUPAC->currentIndex(), 1);
    EXPECT_EQ(dialog->Samp_I_S->text().toStdString(), "Sample Interval = 500 us");

    // Two steps of 65 s at "1000" points: 1300 points at 0.1 s.
    type(dialog->ED_Time1, "65");
    type(dialog->ED_Time2, "65");
    // Index 1 of the time units gives the seconds of the comment above. Worked: 65 + 65 = 130 s at
    // 0.1 s is the 1300 points checked below.
    dialog->CB_TU->setCurrentIndex(1);
    dialog->CB_MdataPoints->setCurrentIndex(0);
    dialog->CB_Auto_Filter->setChecked(false);
    EXPECT_TRUE(dialog->CB_Fi->isEnabled());
    dialog->SBApplyClick();
    ASSERT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(w.EXParameters.Points_Expected, 1300);
    EXPECT_DOUBLE_EQ(r.Run_Interval, 0.1);
    EXPECT_FALSE(r.Auto_Filter);
}

TEST_F(DSCPDialog, ChecksAndTheZeroFirstStep) {
    struct Case {
        const char *current, *t1;
        int unit, time_unit;
        const char* message;
    };
    // Each case trips one check. The current's range depends on the unit index, so 33 is refused
    // at index 0 and -49 at index 3. The step-time limit follows the time unit, so 16001 is
    // refused at index 0 and 66 at index 1.
    const Case cases[] = {
        {"33", "10", 0, 0, "Error: Applied Current range: -32 to + 32 mA"},
        {"-49", "10", 3, 0, "Error: Applied Current range: -10000 to -50 and 50 to 10000 pA"},
        {"10", "16001", 1, 0, "Error: Step Time range: 0 to 16000 mSec"},
        {"10", "66", 1, 1, "Error: Step Time range: 0 to 65 Sec"},
    };
    for (const Case& c : cases) {
        ui.clear();
        type(dialog->ED_Current1, c.current);
        type(dialog->ED_Time1, c.t1);
        dialog->CB_IU->setCurrentIndex(c.unit);
        dialog->CB_TU->setCurrentIndex(c.time_unit);
        dialog->SBApplyClick();
        // Exactly one message per Apply: only the first failing check is reported.
        EXPECT_EQ(ui.texts(), QStringList{c.message});
    }
    // A zero first step passes the step-time range (0 is inside 0 to 16000). It is refused
    // afterwards with a beep before its message, and Para_OK stays false.
    ui.clear();
    type(dialog->ED_Current1, "10");
    type(dialog->ED_Time1, "0");
    dialog->SBApplyClick();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].what, "beep");
    EXPECT_EQ(ui.shown[1].text, "Error: Total Run time OR First Step time can NOT be 0");
    EXPECT_FALSE(G().Para_OK);
}
