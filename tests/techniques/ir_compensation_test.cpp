/*
 * Tests the iR-compensation settings. Apply_IRC checks the test potential, overshoot percent,
 * compensation percent and user resistance in that order, and stops at the first failure with its
 * field and message, leaving IRCParameters unchanged. A full pass stores the edits but not the
 * measured results. IRC_Text_of gives the texts back from a block. Store_Result and
 * Result_Texts_of cover results, and Measure_Starts decides whether a measurement may begin.
 */
#include "techniques/ir_compensation.h"

#include "techniques/para_check.h"

#include <gtest/gtest.h>

namespace irc = ir_compensation;

namespace {

// Settings that pass every check; each case replaces only the four texts.
irc::IRC_Text good() {
    irc::IRC_Text t;
    t.Test_E = "-200";
    t.Overshoot_Percent = "10";
    t.Comp_Percent = "90";
    t.User_R = "150";
    t.Type_Index = 1;
    t.Cap_Index = 2;
    t.Apply = true;
    return t;
}

} // namespace

TEST(IRCompensation, ChecksInOrderAndLeavesTheBlockUnchangedOnAFailure) {
    struct Case {
        const char *e, *po, *pc, *r;
        irc::Field failed;
        std::string message;
    };
    // The potential limit is ±3275 and is checked before the percentages. Overshoot 101 fails,
    // while 100 passes and lets the compensation value of 150 fail. A resistance of "1.5" fails
    // conversion rather than a range check.
    const Case cases[] = {
        {"3276", "101", "150", "1", irc::Field::Test_E, irc::Text_Potential_Range},
        {"-3276", "0", "0", "1", irc::Field::Test_E, irc::Text_Potential_Range},
        {"3275", "101", "150", "1", irc::Field::Overshoot_Percent, irc::Text_Overshoot_Range},
        {"0", "100", "150", "1", irc::Field::Comp_Percent,
         "Error: Percentage compensation range: 0 to 100"},
        {"0", "0", "-1", "1", irc::Field::Comp_Percent, irc::Text_Comp_Range},
        {"0", "0", "0", "1.5", irc::Field::User_R, para_check::Conversion_Message("1.5")},
    };
    for (const Case& c : cases) {
        irc::IRC_Text t = good();
        t.Test_E = c.e;
        t.Overshoot_Percent = c.po;
        t.Comp_Percent = c.pc;
        t.User_R = c.r;
        IRCParameters block;
        block.Comp_Percent = 42;
        block.Test_E = 7;
        const auto out = irc::Apply_IRC(t, block);
        EXPECT_EQ(out.Failed, c.failed) << c.e << " " << c.po << " " << c.pc;
        EXPECT_EQ(out.Message, c.message);
        EXPECT_EQ(block.Comp_Percent, 42);
        EXPECT_EQ(block.Test_E, 7);
    }
}

// Type_Index 1 stores System_Calc as false. R is a result, so the apply keeps its preset 1234.
TEST(IRCompensation, AnApplyStoresTheEditsAndTheTextsComeBack) {
    IRCParameters block;
    block.R = 1234; // results are not the edits' to change
    ASSERT_EQ(irc::Apply_IRC(good(), block).Failed, irc::Field::None);
    EXPECT_EQ(block.Test_E, -200);
    EXPECT_EQ(block.Overshoot_Percent, 10);
    EXPECT_EQ(block.Comp_Percent, 90);
    EXPECT_EQ(block.User_R, 150);
    EXPECT_FALSE(block.System_Calc);
    EXPECT_EQ(block.Cap_Index, 2);
    EXPECT_TRUE(block.Apply);
    EXPECT_EQ(block.R, 1234);
    const irc::IRC_Text back = irc::IRC_Text_of(block);
    EXPECT_EQ(back.Test_E, "-200");
    EXPECT_EQ(back.Type_Index, 1);
    EXPECT_EQ(back.User_R, "150");
}

// Store_Result takes the resistance and capacitor index from the result but keeps the block's
// Test_E of -5. With true, an RC above 60000 reads "> 60000", while 60000 itself and any value
// with false read as the number.
TEST(IRCompensation, ResultTextsAndTheStoredResult) {
    IRCParameters result;
    result.R = 100;
    result.RC = 60001;
    result.UCR = 10;
    result.User_R = 90;
    result.To_Compensate = 90;
    result.Cap_Index = 1;
    IRCParameters block;
    block.Test_E = -5;
    irc::Store_Result(block, result);
    EXPECT_EQ(block.Test_E, -5);
    EXPECT_EQ(block.User_R, 90);
    EXPECT_EQ(block.Cap_Index, 1);
    EXPECT_EQ(irc::Result_Texts_of(block, true).RC, "> 60000");
    EXPECT_EQ(irc::Result_Texts_of(block, false).RC, "60001");
    block.RC = 60000;
    EXPECT_EQ(irc::Result_Texts_of(block, true).RC, "60000");
    EXPECT_EQ(irc::Result_Texts_of(block, true).To_Compensate, "90");
}

// "Measure" after a failed check must not start the test.
TEST(IRCompensation, MeasureStartsOnlyWithGoodSettingsAndNoRun) {
    // It is true only when the first argument is false and the second true.
    EXPECT_TRUE(irc::Measure_Starts(false, true));
    EXPECT_FALSE(irc::Measure_Starts(false, false));
    EXPECT_FALSE(irc::Measure_Starts(true, true));
}
