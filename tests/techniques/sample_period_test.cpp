/*
 * Checks the rules that enable the Point, Msec and Line sample-period boxes and correct the chosen
 * period. Square waves are judged by frequency in Hz; pulses by width in ms and the mains
 * frequency. Each case gives the timing, the choice, the expected boxes and the choice after
 * correction.
 */
#include "techniques/sample_period.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    int16_t timing;
    int16_t choice;
    bool point, msec, line;
    int16_t corrected;
};

void expect(const Sample_Boxes& b, const Case& c) {
    EXPECT_EQ(b.Point, c.point);
    EXPECT_EQ(b.Msec, c.msec);
    EXPECT_EQ(b.Line, c.line);
    EXPECT_EQ(b.Choice, c.corrected);
}

} // namespace

TEST(SamplePeriodRules, SquareWaveByFrequency) {
    // A choice of -1 survives only while Line stays enabled; otherwise it becomes 50 while Msec is
    // enabled and 1 once Msec is not, as a choice of 50 does.
    const Sample_Period_Codes codes{1, 50};
    const Case cases[] = {
        {15, -1, true, true, true, -1},
        {16, -1, true, true, false, 50}, // beyond the line period
        {16, 1, true, true, false, 1},
        {125, 50, true, true, false, 50},
        {126, 50, true, false, false, 1}, // beyond a millisecond
        {126, -1, true, false, false, 1},
        {2000, 1, true, false, false, 1},
        {2001, 1, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " Hz, choice " + std::to_string(c.choice));
        expect(Square_Wave_Sample_Boxes(c.timing, c.choice, codes), c);
    }
}

TEST(SamplePeriodRules, PulsesByWidthAndMains) {
    // At 2 ms a -1 becomes 50 even though Msec is off: the Line correction comes first, and its
    // result is not corrected again.
    const Sample_Period_Codes codes{2, 50};
    const Case at_50[] = {
        {22, -1, true, true, true, -1},
        {21, -1, true, true, false, 50}, // within one mains period
        {20, 2, true, true, false, 2},
        {3, 50, true, true, false, 50},
        {2, 50, true, false, false, 2},
        {2, -1, true, false, false, 50}, // the line rule first
        {2001, 50, false, true, true, 50},
    };
    for (const Case& c : at_50) {
        SCOPED_TRACE("50 Hz, " + std::to_string(c.timing) + " ms, choice " +
                     std::to_string(c.choice));
        expect(Pulse_Sample_Boxes(c.timing, 50, c.choice, codes), c);
    }
    // At 60 Hz Line stays enabled down to 18 ms and goes at 17, against 22 and 21 at 50 Hz.
    const Case at_60[] = {
        {20, -1, true, true, true, -1},
        {18, -1, true, true, true, -1},
        {17, -1, true, true, false, 50},
    };
    for (const Case& c : at_60) {
        SCOPED_TRACE("60 Hz, " + std::to_string(c.timing) + " ms");
        expect(Pulse_Sample_Boxes(c.timing, 60, c.choice, codes), c);
    }
}
