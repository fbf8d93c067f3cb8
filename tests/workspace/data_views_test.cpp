#include "workspace/data_views.h"
#include "workspace/graph_geometry.h"

#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/real_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace golb;

namespace {

std::vector<int32_t> first(const std::vector<int32_t>& a, size_t n) {
    return {a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n)};
}

// A window of the technique holding a run of points 0..N, in slot 0.
std::unique_ptr<Exp_Data> run_window(App_Globals& g, int16_t tech, int32_t N, int16_t sign) {
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, tech);
    w->Slot = 0;
    w->Has_Data = true;
    w->EXParameters.Points_Expected = N;
    w->EXParameters.Points_Received = N;
    w->EXParameters.Sign = sign;
    return w;
}

// ---- square-wave sample views ------------------------------------------------------------

// Each view shows its curve of the data, whatever the view shown before: the difference,
// the forward samples (the first of each pair) or the reverse samples (the second); the
// data themselves never change with the view.
TEST(Set_SW_View, Each_View_Shows_Its_Curve_Of_The_Data) {
    struct Case {
        int16_t view;
        std::vector<int32_t> shown;
    };
    // Pairs (forward, reverse): (10, 3), (-4, 6), (7, 7).
    const Case cases[] = {{1, {10, -4, 7}}, {0, {7, -10, 0}}, {2, {3, 6, 7}}, {1, {10, -4, 7}}};
    App_Globals g;
    g.Take_Aux_Data(0);
    for (int16_t tech : {Tech_SW, Tech_SWSV}) {
        auto w = run_window(g, tech, 2, -1);
        const std::vector<int32_t> pairs = {10, 3, -4, 6, 7, 7, 99, 99};
        std::copy(pairs.begin(), pairs.end(), w->Recv_Data.begin());
        const std::vector<int32_t> forward = {10, -4, 7}, reverse = {3, 6, 7},
                                   processed = {7, -10, 0};
        std::copy(forward.begin(), forward.end(), g.Aux_Data_1[0].begin());
        std::copy(reverse.begin(), reverse.end(), g.Aux_Data_2[0].begin());
        std::copy(processed.begin(), processed.end(), w->Raw_Data.begin());
        for (const Case& c : cases) {
            Set_SW_View(*w, g, c.view);
            EXPECT_EQ(w->EXParameters.Channel_View, c.view);
            EXPECT_EQ(first(w->Raw_Data, 3), processed) << c.view;
            EXPECT_EQ(first(g.Aux_Data_1[0], 3), forward) << c.view;
            EXPECT_EQ(first(g.Aux_Data_2[0], 3), reverse) << c.view;
            std::vector<int32_t> shown;
            for (int32_t v : c.shown)
                shown.push_back(-v);
            EXPECT_EQ(first(w->Y_Data, 3), shown) << c.view;
            EXPECT_EQ(w->Y_Data[3], 0) << "a point past the run";
        }
    }
}

// A record that claims more points than the received pairs can hold reads only the pairs
// the array has.
TEST(Set_SW_View, Stays_Within_The_Received_Pairs) {
    App_Globals g;
    auto w = run_window(g, Tech_SW, 64000, 1);
    Set_SW_View(*w, g, 2);
    EXPECT_EQ(Last_View_Index(*w), 31999);
    w->EXParameters.Points_Expected = -5;
    Set_SW_View(*w, g, 0);
    EXPECT_EQ(Last_View_Index(*w), -1);
}

// ---- channel views -----------------------------------------------------------------------

TEST(Set_Channel_View, Channel_1_Channel_2_And_Both) {
    App_Globals g;
    g.Take_Aux_Data(0);
    for (int16_t tech : {Tech_MCCV, Tech_MCCA}) {
        auto w = run_window(g, tech, 2, -1);
        const std::vector<int32_t> ch1 = {1, 2, 3}, ch2 = {-7, 8, 9};
        std::copy(ch1.begin(), ch1.end(), w->Raw_Data.begin());
        std::copy(ch2.begin(), ch2.end(), g.Aux_Data_1[0].begin());
        const std::vector<std::vector<int32_t>> shown = {{-1, -2, -3}, {7, -8, -9}, {-1, -2, -3}};
        for (int16_t view : {1, 0, 2}) {
            Set_Channel_View(*w, g, view);
            EXPECT_EQ(w->EXParameters.Channel_View, view);
            EXPECT_EQ(first(w->Y_Data, 3), shown[static_cast<size_t>(view)]) << tech << view;
        }
    }
}

TEST(Set_Channel_View, Without_Channel_2_Array_Shows_Channel_1) {
    App_Globals g;
    auto w = run_window(g, Tech_MCCV, 2, 1);
    w->Raw_Data[1] = 42;
    w->Y_Data[1] = 7;
    Set_Channel_View(*w, g, 1);
    EXPECT_EQ(w->EXParameters.Channel_View, 1);
    EXPECT_EQ(w->Y_Data[1], 42);
}

// Counts at the ends of 32 bits, as a file may hold them: the sign convention −1 turns
// −2147483648 into 2147483647 (the reader keeps them so), never into an overflow; SW's
// difference of its samples likewise.
TEST(Show_From_Data, Counts_Beyond_32_Bits_Under_The_Sign_Saturate) {
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t highest = std::numeric_limits<int32_t>::max();
    App_Globals g;
    auto w = run_window(g, Tech_CV, 2, -1);
    const std::vector<int32_t> raw = {lowest, highest, -5};
    std::copy(raw.begin(), raw.end(), w->Raw_Data.begin());
    Show_From_Data(*w, g);
    EXPECT_EQ(first(w->Y_Data, 3), (std::vector<int32_t>{highest, -highest, 5}));

    g.Take_Aux_Data(0);
    auto sw = run_window(g, Tech_SW, 1, 1);
    const std::vector<int32_t> pairs = {lowest, 1, highest, -1};
    std::copy(pairs.begin(), pairs.end(), sw->Recv_Data.begin());
    ASSERT_TRUE(Rebuild_Raw_Data(*sw, g));
    EXPECT_EQ(first(sw->Raw_Data, 2), (std::vector<int32_t>{lowest, highest}));
    Derive_Processed(*sw, g);
    EXPECT_EQ(first(sw->Raw_Data, 2), (std::vector<int32_t>{lowest, highest}));
}

// ---- raw data ----------------------------------------------------------------------------

// Received samples 10, 3, -4, 6, 7, 7: the rebuilt raw curve and the curve shown, per
// technique, after the processed curve was changed (smoothing, subtraction).
TEST(Rebuild_Raw_Data, From_The_Samples_As_Received) {
    struct Case {
        const char* name;
        int16_t tech;
        std::vector<int32_t> raw;
        int32_t factor; // of the shown curve
    };
    const Case cases[] = {
        {"CV", Tech_CV, {10, 3, -4}, -1},     {"LSV", Tech_LSV, {10, 3, -4}, -1},
        {"SW", Tech_SW, {7, -10, 0}, -1},     {"SWSV", Tech_SWSV, {7, -10, 0}, -1},
        {"DP", Tech_DP, {-7, 10, 0}, -1},     {"DPSV", Tech_DPSV, {-7, 10, 0}, -1},
        {"CP", Tech_CP, {10, 3, -4}, 1},      {"OP", Tech_OP, {10, 3, -4}, 1},
        {"DSCP", Tech_DSCP, {10, 3, -4}, 1},  {"MCA", Tech_MCA, {10, 3, -4}, -1},
        {"MCCV", Tech_MCCV, {10, 3, -4}, -1}, {"MCCA", Tech_MCCA, {10, 3, -4}, -1},
        {"CA", Tech_CA, {10, 3, -4}, -1},
    };
    for (const Case& c : cases) {
        App_Globals g;
        g.Take_Aux_Data(0);
        auto w = run_window(g, c.tech, 2, -1);
        const std::vector<int32_t> received = {10, 3, -4, 6, 7, 7};
        std::copy(received.begin(), received.end(), w->Recv_Data.begin());
        std::fill_n(w->Raw_Data.begin(), 3, 555);
        std::fill_n(w->Y_Data.begin(), 3, 555);
        w->CVParameters.View = 2;
        w->EXParameters.Channel_View = 0;
        const std::vector<int32_t> ch2 = {5, 6, 8};
        std::copy(ch2.begin(), ch2.end(), g.Aux_Data_2[0].begin());
        std::fill_n(g.Aux_Data_1[0].begin(), 3, 1);

        ASSERT_TRUE(Rebuild_Raw_Data(*w, g)) << c.name;
        EXPECT_EQ(first(w->Raw_Data, 3), c.raw) << c.name;
        std::vector<int32_t> shown;
        for (int32_t v : c.raw)
            shown.push_back(c.factor * v);
        EXPECT_EQ(first(w->Y_Data, 3), shown) << c.name;
        EXPECT_EQ(w->CVParameters.View, c.tech == Tech_CV ? 0 : 2) << c.name;
        const bool two = c.tech == Tech_MCA || c.tech == Tech_MCCV || c.tech == Tech_MCCA;
        const bool pairs = c.tech == Tech_SW || c.tech == Tech_SWSV;
        // Channel 2 as received; the square-wave sample arrays get the received pairs back.
        const std::vector<int32_t> aux1 = two     ? ch2
                                          : pairs ? std::vector<int32_t>{10, -4, 7}
                                                  : std::vector<int32_t>(3, 1);
        EXPECT_EQ(first(g.Aux_Data_1[0], 3), aux1) << c.name;
        if (pairs) {
            EXPECT_EQ(first(g.Aux_Data_2[0], 3), (std::vector<int32_t>{3, 6, 7})) << c.name;
        }
    }
}

// A two-channel window showing channel 2 shows channel 2 as received.
TEST(Rebuild_Raw_Data, Channel_2_Shown_Stays_Channel_2) {
    App_Globals g;
    g.Take_Aux_Data(0);
    auto w = run_window(g, Tech_MCCV, 1, 1);
    w->EXParameters.Channel_View = 1;
    g.Aux_Data_2[0][0] = 4;
    g.Aux_Data_2[0][1] = -9;
    ASSERT_TRUE(Rebuild_Raw_Data(*w, g));
    EXPECT_EQ(first(w->Y_Data, 2), (std::vector<int32_t>{4, -9}));
}

TEST(Rebuild_Raw_Data, Nothing_Without_Run_Data) {
    App_Globals g;
    auto w = run_window(g, Tech_CV, 2, 1);
    w->Has_Data = false;
    w->Recv_Data[1] = 5;
    w->Raw_Data[1] = 6;
    w->CVParameters.View = 1;
    EXPECT_FALSE(Rebuild_Raw_Data(*w, g));
    EXPECT_EQ(w->Raw_Data[1], 6);
    EXPECT_EQ(w->CVParameters.View, 1);
}

// A curve whose samples as received are all 0 (a file that keeps none) is never replaced by
// zeros: the raw view is refused with its reason and nothing changes. A curve with any
// sample received, or with nothing but zeros anyway, is rebuilt as before.
TEST(Rebuild_Raw_Data, Never_Replaces_A_Curve_By_Zeros) {
    struct Case {
        const char* name;
        int16_t tech;
        std::vector<int32_t> received, raw, aux1, aux2;
        bool refused;
    };
    const std::vector<int32_t> none(6, 0), curve = {5, 6, 7};
    const Case cases[] = {
        {"CV, nothing received", Tech_CV, none, curve, {}, {}, true},
        {"CV, one sample received", Tech_CV, {0, 0, 4, 0, 0, 0}, curve, {}, {}, false},
        {"CV, zeros throughout", Tech_CV, none, {0, 0, 0}, {}, {}, false},
        {"DP, no pair received", Tech_DP, none, curve, {}, {}, true},
        {"SW, samples but no pair received", Tech_SW, none, {0, 0, 0}, curve, {}, true},
        {"SW, pairs received", Tech_SW, {1, 2, 3, 4, 5, 6}, curve, curve, curve, false},
        {"MCCV, channel 2 without its received samples",
         Tech_MCCV,
         {1, 2, 3, 0, 0, 0},
         curve,
         curve,
         {},
         true},
        {"MCCV, both channels received", Tech_MCCV, {1, 2, 3, 0, 0, 0}, curve, curve, curve, false},
    };
    for (const Case& c : cases) {
        App_Globals g;
        g.Take_Aux_Data(0);
        auto w = run_window(g, c.tech, 2, -1);
        std::copy(c.received.begin(), c.received.end(), w->Recv_Data.begin());
        std::copy(c.raw.begin(), c.raw.end(), w->Raw_Data.begin());
        std::copy(c.aux1.begin(), c.aux1.end(), g.Aux_Data_1[0].begin());
        std::copy(c.aux2.begin(), c.aux2.end(), g.Aux_Data_2[0].begin());
        const std::vector<int32_t> raw = first(w->Raw_Data, 3), aux1 = first(g.Aux_Data_1[0], 3);
        EXPECT_EQ(Nothing_Received(*w, g).has_value(), c.refused) << c.name;
        EXPECT_EQ(Rebuild_Raw_Data(*w, g), !c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(first(w->Raw_Data, 3), raw) << c.name;
            EXPECT_EQ(first(g.Aux_Data_1[0], 3), aux1) << c.name;
        }
    }
}

// ---- semi export -------------------------------------------------------------------------

TEST(Semi_Export, Name_By_View) {
    App_Globals g;
    auto w = run_window(g, Tech_CV, 2, 1);
    w->CVParameters.View = 1;
    EXPECT_EQ(Semi_Export_Suffix(*w), "_Semi_Integral.dat");
    w->CVParameters.View = 2;
    EXPECT_EQ(Semi_Export_Suffix(*w), "_Semi_Derivative.dat");
    auto m = run_window(g, Tech_MCCV, 2, 1);
    m->MCCVParameters.View = 1;
    m->CVParameters.View = 2;
    m->EXParameters.Channel_View = 0; // channel 1 shown
    EXPECT_EQ(Semi_View_Shown(*m), 1);
    EXPECT_EQ(Semi_Export_Suffix(*m), "_Semi_Integral.dat");
    // Both channels shown: no semi curve is computed, so there is none to export.
    m->EXParameters.Channel_View = 2;
    EXPECT_EQ(Semi_View_Shown(*m), 0);
}

// Its own name, 32 dashes, then points 1..N (point 0 left out) as "x, y" with y in the
// program's real-number text, CR LF line ends.
TEST(Semi_Export, Text) {
    App_Globals g;
    auto w = run_window(g, Tech_CV, 3, 1);
    const int32_t x[] = {-5, 0, 10, -20};
    const double y[] = {9.0, 1.5, -0.002, 12345.678};
    for (size_t i = 0; i < 4; ++i) {
        w->X_Data[i] = x[i];
        w->Alt_Y[i] = y[i] * 10; // counts: 10 counts a unit of the axis
    }
    w->Count_Span = 20;
    w->FS_Value = 1.0;
    w->X_Label = "Potential (mV)";
    w->Y_Label = "Semi-Integral (uA*s^1/2)";
    const std::string expected = "/data/Run1_Semi_Integral.dat\r\n"
                                 "--------------------------------\r\n"
                                 "Potential (mV), Semi-Integral (uA*s^1/2)\r\n"
                                 "0,  1.50000000000000E+0000\r\n"
                                 "10, -2.00000000000000E-0003\r\n"
                                 "-20,  1.23456780000000E+0004\r\n";
    EXPECT_EQ(Semi_Export_Text(*w, "/data/Run1_Semi_Integral.dat"), expected);
    EXPECT_EQ(format_real(1.5), " 1.50000000000000E+0000");
}

// ---- popup -------------------------------------------------------------------------------

TEST(Popup_Enabling, By_Peak_Dialog_And_Run) {
    struct Case {
        bool peak_dialog, run_active, running_window;
        bool run, items;
    };
    const Case cases[] = {
        {true, false, false, false, false}, {true, true, false, false, false},
        {false, false, false, true, true},  {false, false, true, true, true},
        {false, true, false, false, true},  {false, true, true, false, false},
    };
    for (const Case& c : cases) {
        const Popup_Enabling e = Popup_Enabling_Of(c.peak_dialog, c.run_active, c.running_window);
        EXPECT_EQ(e.run, c.run) << c.peak_dialog << c.run_active << c.running_window;
        EXPECT_EQ(e.items, c.items) << c.peak_dialog << c.run_active << c.running_window;
    }
}

TEST(Click_Target_Slot, Running_Series_Keeps_The_Running_Window) {
    App_Globals g;
    g.Run_Slot = 2;
    g.Run_Active = true;
    EXPECT_EQ(Click_Target_Slot(4, g, true), 2);
    EXPECT_EQ(Click_Target_Slot(4, g, false), 4);
    g.Run_Active = false;
    EXPECT_EQ(Click_Target_Slot(4, g, true), 4);
}

} // namespace
