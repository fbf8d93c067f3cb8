/*
 * Checks App_Globals: its start state, the per-slot second-channel arrays, Reset_Globals on the
 * shared instance G(), and the stand parameters a new window gets.
 */
#include "records/app_globals.h"

#include <gtest/gtest.h>

TEST(AppGlobals, StartState) {
    const App_Globals g;
    EXPECT_EQ(g.Active_Slot, -1);
    EXPECT_EQ(g.Run_Slot, -1);
    EXPECT_FALSE(g.Run_Active);
    EXPECT_TRUE(g.Para_OK);
    // Every slot starts with state -1 and no channel-2 arrays.
    for (int s = 0; s < App_Globals::Slot_Count; ++s) {
        EXPECT_EQ(g.Slot_State[s], -1);
        EXPECT_FALSE(g.Has_Aux_Data(s));
    }
}

TEST(AppGlobals, SecondChannelArraysAreTakenOnceAndReleased) {
    App_Globals g;
    g.Take_Aux_Data(3);
    ASSERT_TRUE(g.Has_Aux_Data(3));
    // Each array has 64001 elements, indices 0..64000, and is zero-filled as shown by its last
    // element.
    EXPECT_EQ(g.Aux_Data_1[3].size(), 64001u);
    EXPECT_EQ(g.Aux_Data_2[3].size(), 64001u);
    EXPECT_EQ(g.Aux_Data_1[3][64000], 0);
    EXPECT_FALSE(g.Has_Aux_Data(2));

    // Taking arrays that exist keeps their data.
    g.Aux_Data_1[3][10] = 77;
    g.Take_Aux_Data(3);
    EXPECT_EQ(g.Aux_Data_1[3][10], 77);

    g.Release_Aux_Data(3);
    EXPECT_FALSE(g.Has_Aux_Data(3));
    EXPECT_TRUE(g.Aux_Data_1[3].empty());

    // Slots outside 0..6 are ignored.
    g.Take_Aux_Data(7);
    g.Take_Aux_Data(-1);
    g.Release_Aux_Data(7);
    EXPECT_FALSE(g.Has_Aux_Data(7));
}

TEST(AppGlobals, ResetRestoresTheStartState) {
    // G() is shared by all tests, so it is changed here and reset within the same test.
    G().Active_Slot = 4;
    G().Take_Aux_Data(6);
    G().HCB9_Setting = 1;
    Reset_Globals();
    EXPECT_EQ(G().Active_Slot, -1);
    EXPECT_FALSE(G().Has_Aux_Data(6));
    EXPECT_EQ(G().HCB9_Setting, 0);
}

TEST(AppGlobals, NewWindowStandParams) {
    const StandParameters s = New_Window_Stand_Params();
    EXPECT_EQ(s.RPM, 1000);
    EXPECT_EQ(s.Drops, 3);
    EXPECT_FALSE(s.Rotate_QT_Exp);
    EXPECT_TRUE(s.Knock);
}
