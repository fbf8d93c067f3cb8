/*
 * Tests the chronopotentiometry and open circuit potential dialogs through the shared fixture:
 * captions and buddies, which buttons exist, and what Apply stores. A CP Apply runs its checks in
 * a fixed order, shows only the first failing message, and stores nothing when a check fails, the
 * potential range box included. An accepted Apply writes the record and derives the run data:
 * limit counts, sign convention, point count and full-scale value. The OP dialog has no current or
 * limit controls and does not touch the sign panel.
 */
#include "techniques/TCP_ParaF.h"
#include "techniques/TOP_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using CPDialog = Para_Dialog_Fixture<TCP_ParaF, golb::Tech_CP>;
using OPDialog = Para_Dialog_Fixture<TOP_ParaF, golb::Tech_OP>;

// The label of a list (its buddy) by the list's objectName.
QString caption_of(QWidget& form, QComboBox* list) {
    // A list's caption is found by naming: "Label_" followed by the list's objectName.
    auto* label = form.findChild<QLabel*>("Label_" + list->objectName());
    EXPECT_NE(label, nullptr) << list->objectName().toStdString();
    if (!label) return {};
    // The label must be the list's buddy as well as be named after it; on a missing label an empty
    // string is returned after the failure is recorded.
    EXPECT_EQ(label->buddy(), list);
    return label->text();
}

} // namespace

// A new CP window's dialog: title, captions, list items, and the buttons it has and lacks.
TEST_F(CPDialog, ControlsCaptionsAndNames) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Chronopotentiometry Parameters");
    EXPECT_EQ(dialog->Label_ED_AC->text(), "Applied Current");
    EXPECT_EQ(dialog->Label_ED_AC->buddy(), dialog->ED_AC);
    EXPECT_EQ(dialog->Label_ED_Time->text(), "Time");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_acU), "I - Units");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_TU), "T-Units");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_ADR), "Potential Range");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_SI), "Sample Interval");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_Fi), "Noise Filter Value");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_IUPAC), "Applied Current Convention");
    EXPECT_EQ(dialog->CB_SI->count(), 10);
    EXPECT_EQ(dialog->CB_SI->itemText(9), "0.05 sec");
    EXPECT_EQ(dialog->CB_Fi->itemText(0), "0.10 Hz");
    EXPECT_EQ(dialog->CB_acU->itemText(3), "pA");
    EXPECT_EQ(dialog->Label_End->text(), "End Condition E Limit:");
    EXPECT_EQ(dialog->CB_UPL->text(), "Upper Limit (mV):");
    EXPECT_EQ(dialog->CB_LOL->text(), "Lower Limit (mV):");
    EXPECT_EQ(dialog->CBExtIn_Run->text(), "Run - External Trigger ");
    // The run, apply and exit buttons are shown.
    for (QPushButton* b : {dialog->RunStopBtn, dialog->SBApply, dialog->SBExit})
        EXPECT_FALSE(b->isHidden());
    // The filter, cell, multi-run and IR buttons are never created for CP, so their pointers are
    // null.
    for (QPushButton* b : {dialog->Filt_FS, dialog->SBCell, dialog->Button1, dialog->Bt_IRC})
        EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(dialog->HelpBitBtn4->isHidden());
    EXPECT_EQ(TPara_Dialog::Of(golb::Tech_CP), dialog.get());
}

// An accepted Apply with the upper limit ticked, a negative current and the polarographic
// convention.
TEST_F(CPDialog, ApplyStoresTheRecordAndDerivesTheRun) {
    // The edits are loaded from the record first, so the untouched fields hold its defaults.
    dialog->from_CP_Values_to_Label();
    EXPECT_EQ(dialog->ED_Time->text(), "10");
    EXPECT_FALSE(dialog->ED_UE->isEnabled()); // limits off in a new window
    dialog->CB_UPL->setChecked(true);
    EXPECT_TRUE(dialog->ED_UE->isEnabled());
    type(dialog->ED_AC, "-250");
    type(dialog->ED_UE, "1000");
    dialog->CB_ADR->setCurrentIndex(0);
    dialog->CB_SI->setCurrentIndex(8); // 0.1 sec
    dialog->CB_Fi->setCurrentIndex(4);
    dialog->CB_IUPAC->setCurrentIndex(1);
    dialog->SBApplyClick();
    ASSERT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    const CPParameters& r = w.CPParameters;
    EXPECT_EQ(r.I_Applied, -250);
    EXPECT_EQ(r.Sample_Index, 8);
    EXPECT_EQ(r.Sample_Copy, 8);
    EXPECT_EQ(r.Filter_Index, 4);
    EXPECT_EQ(r.Upper_On, 1);
    EXPECT_EQ(r.Lower_On, 0);
    // 1000 mV on range 0, which gives FS_Value 10.0, is a tenth of full scale: 0.1 × 8388607 =
    // 838860.7 becomes 838861.
    EXPECT_EQ(r.E_Upper_Counts, 838861);
    // The lower limit is unticked but still converted: -100 mV gives -83886.
    EXPECT_EQ(r.E_Lower_Counts, -83886); // -100 mV
    // Convention index 1 stores Sign 1 and writes "POLAROGRAPHIC" to panel 2.
    EXPECT_EQ(w.EXParameters.Sign, 1);
    EXPECT_EQ(sign_panel, "POLAROGRAPHIC");
    // 10 s at 0.1 sec gives 100 points.
    EXPECT_EQ(w.EXParameters.Points_Expected, 100);
    EXPECT_EQ(w.X_Label, "Time (Sec)");
    EXPECT_EQ(w.Y_Label, "Potential (V)");
    EXPECT_DOUBLE_EQ(w.FS_Value, 10.0);
    EXPECT_EQ(w.Count_Span, 16777215);
    EXPECT_EQ(frames, 1);
}

// Each case fails exactly one check; the earlier fields are valid, so the message shows which
// check runs next.
TEST_F(CPDialog, ChecksInTheirOrderWithTheirMessages) {
    struct Case {
        const char *current, *time, *upper, *lower;
        int unit, time_unit, interval, range;
        const char* message;
    };
    // In the first two cases unit 0 allows up to 50 mA while unit 3 (pA) needs at least 50, so 51
    // and 49 fail; 32001 min is too long; 90 s on "60 sec" is not a multiple; 20000 mV exceeds
    // ±9999 on range 0; on range 1, 999 fits but -1000 does not fit ±999.
    const Case cases[] = {
        {"51", "10", "1000", "-1000", 0, 1, 5, 0, "Error: Applied Current range: -50 to + 50 mA"},
        {"49", "10", "1000", "-1000", 3, 1, 5, 0,
         "Error: Applied Current range: -10000 to -50 and 50 to 10000 pA"},
        {"0", "32001", "1000", "-1000", 1, 0, 5, 0, "Error: Step Time range: 1 to 32000 Min"},
        {"0", "90", "1000", "-1000", 1, 1, 0, 0,
         "Error: Time must be integer multiple of Sample Interval"},
        // A limit is tested whether or not its box is ticked, against the range chosen now.
        {"0", "10", "20000", "-1000", 1, 1, 5, 0, "Error: E Limit : -9999 to 9999"},
        {"0", "10", "999", "-1000", 1, 1, 5, 1, "Error: E Limit : -999 to 999"},
    };
    for (const Case& c : cases) {
        ui.clear();
        type(dialog->ED_AC, c.current);
        type(dialog->ED_Time, c.time);
        type(dialog->ED_UE, c.upper);
        type(dialog->ED_LE, c.lower);
        dialog->CB_acU->setCurrentIndex(c.unit);
        dialog->CB_TU->setCurrentIndex(c.time_unit);
        dialog->CB_SI->setCurrentIndex(c.interval);
        dialog->CB_ADR->setCurrentIndex(c.range);
        dialog->SBApplyClick();
        // Exactly one message is shown, and Para_OK is false for every case.
        EXPECT_EQ(ui.texts(), QStringList{c.message});
        EXPECT_FALSE(G().Para_OK);
    }
    // 120 s on "60 sec" is a whole multiple; 2 minutes are never tested.
    for (auto [time, unit] : {std::pair{"120", 1}, {"2", 0}}) {
        ui.clear();
        // The last case left -1000 in the lower edit with range 1 chosen, so -999 is typed to make
        // both limits fit.
        type(dialog->ED_LE, "-999");
        type(dialog->ED_Time, time);
        dialog->CB_TU->setCurrentIndex(unit);
        dialog->CB_SI->setCurrentIndex(0);
        dialog->SBApplyClick();
        EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    }
}

// A failed Apply stores nothing, the potential range included: the limit check reads the
// range box, not a record written before the checks.
TEST_F(CPDialog, AFailedApplyStoresNothing) {
    // A first good Apply gives a stored record to compare against.
    dialog->from_CP_Values_to_Label();
    dialog->SBApplyClick();
    ASSERT_TRUE(G().Para_OK);
    const CPParameters before = w.CPParameters;
    // Range 1 allows only ±999, so 5000 mV fails, and neither the new range nor the limit reaches
    // the record.
    dialog->CB_ADR->setCurrentIndex(1);
    type(dialog->ED_UE, "5000");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: E Limit : -999 to 999"});
    EXPECT_EQ(w.CPParameters.E_Range, before.E_Range);
    EXPECT_EQ(w.CPParameters.E_Upper, before.E_Upper);
}

// A time of 0 makes an axis of no width: refused in both units.
TEST_F(CPDialog, ATimeOfZeroIsRefused) {
    // Unit 0 (Min) and unit 1 (Sec) each name their own unit in the message.
    for (int unit : {0, 1}) {
        ui.clear();
        type(dialog->ED_Time, "0");
        dialog->CB_TU->setCurrentIndex(unit);
        dialog->SBApplyClick();
        EXPECT_EQ(ui.texts(), QStringList{unit == 0 ? "Error: Step Time range: 1 to 32000 Min"
                                                    : "Error: Step Time range: 1 to 32000 Sec"});
    }
}

// OP dialog: its captions, an accepted Apply, and a zero time refused without changing the stored
// run.
TEST_F(OPDialog, ControlsApplyAndTheZeroTime) {
    EXPECT_EQ(dialog->windowTitle(), "CW1 - Open Circuit Potential Vs Time Parameters");
    EXPECT_EQ(dialog->Label_ED_Time->text(), "Time");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_TU), "T-Units");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_SI), "Sample Interval");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_ADR), "Potential Range");
    EXPECT_EQ(caption_of(*dialog, dialog->CB_Fi), "Noise Filter Value");
    EXPECT_EQ(dialog->Filt_FS, nullptr);
    EXPECT_EQ(dialog->Button1, nullptr);

    dialog->from_OP_Values_to_Label();
    // A marker is put in the sign panel text, so any write by Apply would show.
    sign_panel = "untouched";
    dialog->CB_SI->setCurrentIndex(9);
    dialog->CB_ADR->setCurrentIndex(1);
    dialog->SBApplyClick();
    ASSERT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(w.OPParameters.Sample_Index, 9);
    EXPECT_EQ(w.OPParameters.Sample_Copy, 9);
    EXPECT_EQ(w.OPParameters.E_Range, 1);
    // 10 s at index 9 ("0.05 sec") gives 200 points, and range 1 gives FS_Value 1.0.
    EXPECT_EQ(w.EXParameters.Points_Expected, 200);
    EXPECT_DOUBLE_EQ(w.FS_Value, 1.0);
    EXPECT_EQ(sign_panel, "untouched");

    type(dialog->ED_Time, "0");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Step Time range: 1 to 32000 Sec"});
    // After the refusal, the stored time and point count are still those of the accepted Apply.
    EXPECT_EQ(w.OPParameters.Time, 10);
    EXPECT_EQ(w.EXParameters.Points_Expected, 200);
}
