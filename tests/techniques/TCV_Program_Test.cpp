// The CV dialog and the gain dialog inside the program: created with the application's forms,
// reached from the main window's commands and working on the active experiment window.
#include "techniques/TCV_ParaF.h"
#include "techniques/TFiFsF.h"
#include "workspace/Main_Test_Support.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class CVInProgram : public Program_Fixture {};

} // namespace

TEST_F(CVInProgram, NewWindowWithItsDialogFillsAppliesAndShowsIt) {
    ASSERT_NE(Forms().CV_ParaF, nullptr);
    ASSERT_NE(Forms().FiFsF, nullptr);
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, true, ""));
    TChild_ExpF* w = window(0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0], Forms().CV_ParaF);
    EXPECT_EQ(Forms().CV_ParaF->EdCVE2->text(), "800");
    EXPECT_FALSE(w->Apply_Pending);
    EXPECT_EQ(w->EXParameters.Points_Expected, 1600);
    EXPECT_EQ(w->Panel(2), w->EXParameters.Sign == -1 ? "IUPAC" : "POLAROGRAPHIC");

    main->ChangeParameters1Click();
    ASSERT_EQ(modal.size(), 2u);
    EXPECT_EQ(modal[1], Forms().CV_ParaF);

    // The gain dialog is the one "Filter / F.S." shows.
    Forms().CV_ParaF->Filt_FS->click();
    ASSERT_EQ(modal.size(), 3u);
    EXPECT_EQ(modal[2], Forms().FiFsF);
}

TEST_F(CVInProgram, ActivationRefillsTheDialogFromTheWindow) {
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, ""));
    window(0)->CVParameters.E_Initial = -150;
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, ""));
    EXPECT_EQ(G().Active_Slot, 1);
    main->Activate_Window(0);
    EXPECT_EQ(G().Active_Slot, 0);
    EXPECT_EQ(Forms().CV_ParaF->EdCVE1->text(), "-150");
}

// Exit, Escape and the close box abandon what was typed: the dialog shows the window's
// values again, so nothing (a run, a later Apply) can take the abandoned text for them.
TEST_F(CVInProgram, ExitAbandonsTypedText) {
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, ""));
    TCV_ParaF& cv = *Forms().CV_ParaF;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Exit");
        cv.show();
        cv.EdCVSR->setText("1000");
        cv.EdCVE2->setText("300");
        if (escape)
            cv.reject();
        else
            cv.SBExit->click();
        EXPECT_FALSE(cv.isVisible());
        EXPECT_EQ(cv.EdCVSR->text(), "100");
        EXPECT_EQ(cv.EdCVE2->text(), "800");
        EXPECT_EQ(window(0)->CVParameters.Scan_Rate, 100);
        EXPECT_EQ(window(0)->CVParameters.E_Switch1, 800);
    }
}

TEST_F(CVInProgram, ApplyOfUnsavedRunDataSavesThroughTheMainWindow) {
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, ""));
    give_unsaved_data(0);
    main->save_succeeds = true;
    ui.answers = {Answer::Yes};
    Forms().CV_ParaF->from_CV_Values_to_Label();
    Forms().CV_ParaF->SBApply->click();
    EXPECT_EQ(ui.count("question"), 1);
    EXPECT_EQ(main->saved_slots, std::vector<int>{0});
    EXPECT_FALSE(window(0)->Has_Data);
    // The window holds no unsaved data any more: closing it asks nothing.
    ui.clear();
    close_slot(0);
    EXPECT_EQ(ui.count("question"), 0);
}

TEST_F(CVInProgram, IrCompNeedsAnOpenInstrument) {
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, ""));
    TCV_ParaF* cv = Forms().CV_ParaF;
    // The IR-compensation dialog comes later; a stand-in counts its showings.
    int shown = 0;
    const auto kept = Para_Hooks().Show_IR_Comp;
    Para_Hooks().Show_IR_Comp = [&] { ++shown; };
    main->instrument_open = false;
    cv->Bt_IRC->click(); // closed: nothing
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(modal.empty());
    EXPECT_TRUE(ui.shown.empty());
    main->instrument_open = true;
    cv->Bt_IRC->click();
    EXPECT_EQ(shown, 1);
    Para_Hooks().Show_IR_Comp = kept;
}
