/*
 * Tests how experiment windows are closed and what each close gives back: the slot, the active
 * slot, the Window menu entry, the second-channel arrays and the spare window. Closing goes
 * through a save question when data is unsaved and is refused while the window's run is active,
 * with Close_Refused recording the outcome. A new window's status panels, log and view items are
 * checked, as is the plot geometry FormShow derives from the frame size. The last test destroys
 * the main window while a peak dialog is open.
 */
#include "Main_Test_Support.h"
#include "workspace/TPeakF.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

using ExpWindow = Main_Fixture;

namespace {
// The text every close attempt on the running window must show, compared word for word.
const QString Running = QStringLiteral("Expriment is running, Please wait or \"Stop Run\" first");
}

TEST_F(ExpWindow, ClosingMovesTheActiveSlotToTheHighestWindowLeft) {
    auto* main = make_main();
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    // Five CV windows fill slots 0 to 4; closing 1 and 3 leaves gaps that the active-slot choice
    // must skip.
    close_slot(1);
    close_slot(3);
    ASSERT_EQ(used_slots(), (std::vector<int>{0, 2, 4}));
    ASSERT_EQ(G().Active_Slot, 4);

    // With 0, 2 and 4 open, closing 4 makes 2 active, the highest slot still in use, not the next
    // lower neighbour by chance.
    close_slot(4);
    EXPECT_EQ(G().Active_Slot, 2);
    EXPECT_EQ(main->Window_Items[4], nullptr);
    G().Active_Slot = 0;
    close_slot(0); // closing a lower window still makes the highest one active
    EXPECT_EQ(G().Active_Slot, 2);
    QStringList items;
    for (QAction* a : main->Window1->actions())
        if (!a->isSeparator()) items << a->text();
    // Only the three arrange items and one entry for the last window stay; that window sits in
    // slot 2 and is listed as number 3.
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("Tile &Horizontal"), QStringLiteral("Tile &Vertical"),
                           QStringLiteral("&Cascade"), QStringLiteral("CW&3 - Test3.CV0")}));
    close_slot(2);
    EXPECT_EQ(G().Active_Slot, -1);
    EXPECT_TRUE(used_slots().empty());
    EXPECT_TRUE(ui.shown.empty()); // windows without data close without asking
}

TEST_F(ExpWindow, RunningWindowAndUnsavedDataRefuseToClose) {
    auto* main = make_main();
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    G().Run_Active = true;
    G().Run_Slot = 0;
    // The refused close keeps both slots and shows only the running message, with no save
    // question.
    close_slot(0);
    EXPECT_EQ(ui.texts(), QStringList{Running});
    EXPECT_TRUE(G().Close_Refused);
    EXPECT_EQ(used_slots(), (std::vector<int>{0, 1}));
    G().Run_Active = false;

    // "Yes" and a save that wrote nothing: the window stays, also when an earlier save
    // left Save_OK set.
    give_unsaved_data(0);
    ui.clear();
    ui.answers = {Answer::Yes, Answer::Yes};
    window(0)->close();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("CW1 - Do you wish to save this data file?")});
    EXPECT_EQ(used_slots(), (std::vector<int>{0, 1}));
    G().Save_OK = true;
    main->leaves_flag = true;
    window(0)->close();
    // Save_OK left true by an earlier save must not let this close through when the save writes
    // nothing.
    EXPECT_EQ(used_slots(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(G().Close_Refused);
    main->leaves_flag = false;

    // The save works on the window being closed even when another one is active.
    main->save_succeeds = true;
    G().Active_Slot = 1;
    ui.answers = {Answer::Yes};
    G().Close_Refused = false;
    close_slot(0);
    EXPECT_EQ(main->saved_slots.back(), 0);
    EXPECT_FALSE(G().Close_Refused);
    EXPECT_EQ(used_slots(), std::vector<int>{1});
    EXPECT_EQ(G().Active_Slot, 1);
}

TEST_F(ExpWindow, SecondChannelArraysGoWithTheirTechniques) {
    auto* main = make_main();
    ASSERT_TRUE(main->Create_New(golb::Tech_MCA, false, {}));
    ASSERT_TRUE(main->Create_New(golb::Tech_CA, false, {}));
    G().Take_Aux_Data(0);
    G().Take_Aux_Data(1);
    // Closing the MCA window frees its second-channel arrays, while those of the closed CA window
    // in slot 1 stay.
    close_slot(0);
    close_slot(1);
    EXPECT_FALSE(G().Has_Aux_Data(0));
    EXPECT_TRUE(G().Has_Aux_Data(1));

    int16_t kept = -2;
    G().Active_Slot = -1;
    // The spare window takes slot 6; a second request fails while it is in use, and kept is left
    // as the call sets it.
    ASSERT_TRUE(main->Make_Spare_Window(QStringLiteral("Convert .."), kept));
    EXPECT_FALSE(main->Make_Spare_Window(QStringLiteral("Convert .."), kept));
    EXPECT_EQ(window(6)->windowTitle(), QStringLiteral("Convert .."));
    EXPECT_EQ(G().Active_Slot, 6);
    window(6)->FormActivate(); // the spare window is never the active one
    EXPECT_EQ(G().Active_Slot, 6);
    // Closing it returns the spare flag, its arrays and its slot state to unused.
    close_slot(6);
    EXPECT_FALSE(G().Spare_In_Use);
    EXPECT_FALSE(G().Has_Aux_Data(6));
    EXPECT_EQ(G().Slot_State[6], -1);
    EXPECT_EQ(window(6), nullptr);
}

TEST_F(ExpWindow, NewWindowShowsItsConventionCellLogAndDisabledViews) {
    auto* main = make_main();
    G().Default_Display_Type = 1;
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    ASSERT_TRUE(main->Create_New(golb::Tech_DCPA, false, {}));
    TChild_ExpF* cv = window(0);
    EXPECT_EQ(cv->Panel(2), QStringLiteral("IUPAC"));
    EXPECT_EQ(cv->Panel(3), QStringLiteral("External Cell"));
    EXPECT_EQ(window(1)->Panel(2), QString()); // DCPA ignores the convention
    EXPECT_EQ(cv->Memo1->toPlainText(), QStringLiteral("[Log]"));
    EXPECT_FALSE(cv->Memo1->isHidden());
    EXPECT_FALSE(cv->Run1->isEnabled());
    for (QAction* a : {cv->RawData1, cv->Original1, cv->QvsT1, cv->Forward1, cv->ChangeCVPP1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(cv->QvsT1->text(), QStringLiteral("SemiInt"));

    cv->Has_Data = true;
    cv->Set_Graph_Menu();
    EXPECT_TRUE(cv->RawData1->isEnabled());
    EXPECT_TRUE(cv->ChangeCVPP1->isEnabled());

    cv->EXParameters.Cell = 2;
    cv->Show_Cell_Type();
    EXPECT_EQ(cv->Panel(3), QStringLiteral("Internal Cell [10k]"));
    // A cell number beyond those handled shows the same text as cell 2.
    cv->EXParameters.Cell = 9;
    cv->Show_Cell_Type();
    EXPECT_EQ(cv->Panel(3), QStringLiteral("Internal Cell [10k]"));

    // FormShow rebuilds the bitmap at the frame size and blanks it white, dropping any band. The
    // plot keeps 40 pixels right and 70 below, so 400 × 300 gives right edge 360 and bottom 230,
    // and X_Scale is 280 pixels over the x range.
    cv->IMGFrame->resize(400, 300);
    cv->Plot_Bitmap.fill(Qt::black);
    cv->Band_Active = true;
    cv->FormShow();
    EXPECT_EQ(cv->Plot_Bitmap.size(), QSize(400, 300));
    EXPECT_EQ(cv->Plot_Bitmap.pixelColor(200, 150), QColor(Qt::white));
    EXPECT_FALSE(cv->Band_Active);
    EXPECT_EQ(cv->Plot_Right, 360);
    EXPECT_EQ(cv->Plot_Bottom, 230);
    EXPECT_DOUBLE_EQ(cv->X_Scale, (360.0 - 80.0) / (cv->X_Max - cv->X_Min));
}

// The main window destroyed with an experiment window and its peak dialog still open (its
// children go with it): the dialog lets go of the window without reaching the main window's
// menus, which are half gone by then.
TEST_F(ExpWindow, ThePeakDialogLetsGoOfAMainWindowBeingDestroyed) {
    auto* main = make_main();
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    TChild_ExpF* w = window(0);
    w->Has_Data = true;
    w->EXParameters.Peak_Shape = 0;
    w->Open_Peak_Dialog();
    ASSERT_NE(PeakF(), nullptr);
    ASSERT_TRUE(PeakF()->isVisible());
    // While the peak dialog shows, the main menu's first item is disabled.
    ASSERT_FALSE(main->menuBar()->actions().at(0)->isEnabled());

    delete main; // the other forms are its children
    EXPECT_EQ(PeakF(), nullptr);
    EXPECT_EQ(Exp_Window(0), nullptr);
    // The form registry is emptied so the fixture's teardown finds no pointers to the deleted
    // forms.
    Forms() = App_Forms{};
}
