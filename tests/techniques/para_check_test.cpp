/*
 * Exercises the para_check helpers on fixed inputs: range checks with their messages, whole-number
 * parsing and its error text, the file length message, and the search for the first 0 mV point
 * before point N.
 */
#include "techniques/para_check.h"

#include <gtest/gtest.h>

#include <vector>

using namespace para_check;

TEST(RangeMessage, InsideOutsideAndTheLowerMessage) {
    const Range_Kind potential{-3275, 3275, "Error: Potential range: -3275 to 3275 mV", "", ""};
    EXPECT_FALSE(Range_Message(potential, -3275));
    EXPECT_FALSE(Range_Message(potential, 3275));
    EXPECT_EQ(Range_Message(potential, 3276), "Error: Potential range: -3275 to 3275 mV");
    EXPECT_EQ(Range_Message(potential, -3276), "Error: Potential range: -3275 to 3275 mV");

    // With a second message given, values below the minimum get it and values above get the first;
    // with that slot empty, as for the potential range, one message serves both sides.
    const Range_Kind period{40, 6550, "Error: Pulse Period Upper Limit is 6550 mSec",
                            "Error: Pulse Period range: 40 to 6550 mSec", ""};
    EXPECT_EQ(Range_Message(period, 39), "Error: Pulse Period range: 40 to 6550 mSec");
    EXPECT_EQ(Range_Message(period, 6551), "Error: Pulse Period Upper Limit is 6550 mSec");
}

TEST(TextToInt, WholeNumbersOnly) {
    long v = 0;
    EXPECT_TRUE(Text_to_Int("-3275", v));
    EXPECT_EQ(v, -3275);
    EXPECT_TRUE(Text_to_Int(" 12 ", v));
    EXPECT_EQ(v, 12);
    for (const char* bad : {"", " ", "abc", "12a", "1.5", "-", "99999999999"})
        EXPECT_FALSE(Text_to_Int(bad, v)) << bad;
    EXPECT_EQ(Conversion_Message("abc"), "'abc' is not a valid integer value");
    EXPECT_EQ(File_Length_Message(), "Error: File length can not exceed 64000 points");
}

TEST(FindZeroIndex, FirstZeroBeforeTheLastPoint) {
    const std::vector<int32_t> x{3, 2, 1, 0, -1, 0};
    EXPECT_EQ(Find_Zero_Index(x, 5, -20000), 3);
    // The search stops before n, so the zero at index 3 is not seen and the none value comes back.
    EXPECT_EQ(Find_Zero_Index(x, 3, -20000), -20000); // index 3 is point N itself
    EXPECT_EQ(Find_Zero_Index(x, 100, -1), 3);        // n beyond the array
}
