#include "instrument/open_circuit.h"

#include <gtest/gtest.h>

TEST(OpenCircuit, TheValueAsShown) {
    EXPECT_EQ(instrument::OCP_Label(-123), "-123.00 mV");
    EXPECT_EQ(instrument::OCP_Label(0), "0.00 mV");
}

// A measurement started with no window open keeps nothing and puts nothing back.
TEST(OpenCircuit, TheYRangeGoesBackOnlyToTheWindowItCameFrom) {
    const auto none = instrument::Save_Y_Range(nullptr, -1);
    EXPECT_EQ(none.Slot, -1);
    Exp_Data w;
    EXPECT_FALSE(instrument::Restore_Y_Range(none, &w, 0));
    EXPECT_FALSE(instrument::Restore_Y_Range(none, nullptr, -1));

    w.Y_Min = -100;
    w.Y_Max = 200;
    const auto saved = instrument::Save_Y_Range(&w, 2);
    w.Y_Min = -5;
    w.Y_Max = 5;
    Exp_Data other;
    EXPECT_FALSE(instrument::Restore_Y_Range(saved, &other, 3));
    EXPECT_TRUE(instrument::Restore_Y_Range(saved, &w, 2));
    EXPECT_EQ(w.Y_Min, -100);
    EXPECT_EQ(w.Y_Max, 200);
}

// No value at all: the measurement ends after the limit instead of waiting for ever.
TEST(OpenCircuit, AMeasurementWithoutValuesGivesUp) {
    instrument::OCP_Watch watch;
    for (int i = 1; i < instrument::OCP_No_Data_Limit_s; ++i)
        EXPECT_FALSE(instrument::OCP_Gives_Up(watch, false)) << i;
    EXPECT_TRUE(instrument::OCP_Gives_Up(watch, false));

    instrument::OCP_Watch with_values;
    for (int i = 0; i < 3 * instrument::OCP_No_Data_Limit_s; ++i)
        EXPECT_FALSE(instrument::OCP_Gives_Up(with_values, true));
}
