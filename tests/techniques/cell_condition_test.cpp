/*
 * Tests how the cell-condition texts are checked and stored into the window's EXParameters and the
 * stand's StandParameters, and which controls are enabled for a given cell and lead.
 * Apply_Cell_Condition parses the potential and the rotation rate, reports the first field out of
 * range with its message, and on a failure writes nothing. On success it also decides the stored
 * end state from the chosen cell. Enables_of derives the enabled controls from the same texts and
 * a second number.
 */
#include "techniques/cell_condition.h"

#include <gtest/gtest.h>

namespace cc = cell_condition;

// The potential limit is ±3275 mV, both ends included. The rate must be 0 or 50 to 10000, so 30,
// 49, 10001 and -50 fail. The row with both a bad potential and a bad rate reports End_E, so the
// potential is checked first.
TEST(CellCondition, PotentialAndRateChecks) {
    struct Case {
        const char *e, *rpm;
        cc::Field failed;
    };
    const Case cases[] = {
        {"3275", "0", cc::Field::None},  {"-3275", "50", cc::Field::None},
        {"0", "10000", cc::Field::None}, {"3276", "30", cc::Field::End_E},
        {"0", "30", cc::Field::RPM},     {"0", "49", cc::Field::RPM},
        {"0", "10001", cc::Field::RPM},  {"0", "-50", cc::Field::RPM},
    };
    for (const Case& c : cases) {
        cc::Cell_Text t;
        t.End_E = c.e;
        t.RPM = c.rpm;
        t.End_State = 3;
        EXParameters ex;
        StandParameters stand;
        stand.RPM = 77;
        const auto out = cc::Apply_Cell_Condition(t, ex, stand);
        EXPECT_EQ(out.Failed, c.failed) << c.e << " " << c.rpm;
        if (c.failed == cc::Field::RPM) {
            EXPECT_EQ(out.Message, "Error: RPM range: 0 or 50 to 10,000");
        }
        if (c.failed == cc::Field::End_E) {
            EXPECT_EQ(out.Message, "Error: Potential range: -3275 to 3275 mV");
        }
        // On a failure the stand keeps its preset 77, and the text's end state of 3 is not copied
        // into the window.
        if (c.failed != cc::Field::None) {
            EXPECT_EQ(stand.RPM, 77);
            EXPECT_EQ(ex.End_State, 0);
        }
    }
}

TEST(CellCondition, ApplyStoresTheWindowAndTheStandAndADummyCellEndsOff) {
    cc::Cell_Text t;
    t.End_E = "-150";
    t.RPM = "500";
    t.End_State = 3;
    t.Cell = 0;
    t.Drops = 4;
    t.Knock = true;
    t.Rotate_QT_Exp = true;
    EXParameters ex;
    StandParameters stand;
    ASSERT_EQ(cc::Apply_Cell_Condition(t, ex, stand).Failed, cc::Field::None);
    EXPECT_EQ(ex.End_E, -150);
    EXPECT_EQ(ex.End_State, 3);
    EXPECT_EQ(ex.Cell, 0);
    EXPECT_EQ(stand.RPM, 500);
    EXPECT_EQ(stand.Drops, 4);
    EXPECT_TRUE(stand.Knock);
    EXPECT_TRUE(stand.Rotate_QT_Exp);

    // The same texts with Cell 1 store the cell but give End_State 0, although the text still asks
    // for 3.
    t.Cell = 1;
    ASSERT_EQ(cc::Apply_Cell_Condition(t, ex, stand).Failed, cc::Field::None);
    EXPECT_EQ(ex.Cell, 1);
    EXPECT_EQ(ex.End_State, 0);
}

// With cell 0 and 0 as the second argument, the end-state controls are on and rotation is off.
// Cell 1 with 2 turns this around. Drops is enabled only while Knock is checked.
TEST(CellCondition, WhichControlsAStandAndALeadAllow) {
    cc::Cell_Text t;
    t.End_State = 3;
    auto e = cc::Enables_of(t, 0);
    EXPECT_TRUE(e.End_Group);
    EXPECT_TRUE(e.End_E_Edit);
    EXPECT_FALSE(e.Rotation);
    EXPECT_FALSE(e.Knock);
    t.Cell = 1;
    e = cc::Enables_of(t, 2);
    EXPECT_FALSE(e.End_Group);
    EXPECT_FALSE(e.End_E_Edit);
    EXPECT_TRUE(e.Rotation);
    t.Knock = true;
    e = cc::Enables_of(t, 1);
    EXPECT_TRUE(e.Knock);
    EXPECT_TRUE(e.Drops);
    t.Knock = false;
    EXPECT_FALSE(cc::Enables_of(t, 1).Drops);
}
