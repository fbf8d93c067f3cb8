#include "datafiles/file_subtraction.h"

#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/run_data.h"
#include "workspace/data_views.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace golb;

namespace {

struct Pair {
    App_Globals g;
    std::unique_ptr<Exp_Data> w = std::make_unique<Exp_Data>();
    std::unique_ptr<Exp_Data> file = std::make_unique<Exp_Data>();

    explicit Pair(int16_t tech) {
        Init_New_Window(*w, g, tech);
        w->Slot = 0;
        g.Active_Slot = 6;
        Init_New_Window(*file, g, Tech_CV); // the spare window starts as a CV window
        Set_Technique_Defaults(*file, g, tech);
        file->Slot = 6;
        g.Active_Slot = 0;
        g.Take_Aux_Data(0);
        g.Take_Aux_Data(6);
    }
};

constexpr int16_t FS_100uA = 3, FS_10uA = 4;

TEST(File_Subtraction, ScalesTheFileToTheWindowsRangeOverTheSharedPoints) {
    Pair p(Tech_CV);
    p.w->CVParameters.Gain_Filter.FS_Index = FS_100uA;
    p.file->CVParameters.Gain_Filter.FS_Index = FS_10uA;
    p.w->EXParameters.Points_Expected = 10;
    p.file->EXParameters.Points_Expected = 4;
    p.w->EXParameters.Sign = -1;
    for (size_t i = 0; i <= 10; ++i) {
        p.w->Raw_Data[i] = 5000;
        p.file->Raw_Data[i] = 1000;
    }
    p.file->Raw_Data[3] = 1005; // 100.5 counts: half to even, 100 removed
    p.file->Raw_Data[4] = 1015; // 101.5: 102 removed

    ASSERT_TRUE(subtraction::Subtract_File(*p.w, *p.file, p.g));
    EXPECT_EQ(p.w->Raw_Data[0], 4900);
    EXPECT_EQ(p.w->Raw_Data[3], 4900);
    EXPECT_EQ(p.w->Raw_Data[4], 4898);
    EXPECT_EQ(p.w->Raw_Data[5], 5000); // beyond the file's points: untouched
    EXPECT_EQ(p.w->Y_Data[0], -4900);
    EXPECT_TRUE(p.w->EXParameters.Unsaved);
}

TEST(File_Subtraction, PotentialTechniquesKeepTheirSign) {
    for (int16_t tech : {Tech_CP, Tech_OP, Tech_DSCP}) {
        Pair p(tech);
        p.w->EXParameters.Sign = -1;
        p.w->EXParameters.Points_Expected = p.file->EXParameters.Points_Expected = 2;
        p.w->Raw_Data[1] = 300;
        p.file->Raw_Data[1] = 100;
        ASSERT_TRUE(subtraction::Subtract_File(*p.w, *p.file, p.g)) << tech;
        EXPECT_EQ(p.w->Raw_Data[1], 200) << tech;
        EXPECT_EQ(p.w->Y_Data[1], 200) << tech;
    }
}

TEST(File_Subtraction, SecondChannelIsSubtractedAtItsOwnScale) {
    Pair p(Tech_MCCV);
    p.w->MCCVParameters.Gain_Filter.FS_Index = FS_100uA;
    p.file->MCCVParameters.Gain_Filter.FS_Index = FS_100uA;
    p.w->MCCVParameters.Gain_Filter2.FS_Index = FS_100uA;
    p.file->MCCVParameters.Gain_Filter2.FS_Index = FS_10uA;
    p.w->EXParameters.Points_Expected = p.file->EXParameters.Points_Expected = 3;
    p.w->EXParameters.Channel_View = 1;
    p.w->EXParameters.Sign = 1;
    p.g.Aux_Data_1[0][2] = 700;
    p.g.Aux_Data_2[0][2] = 700;
    p.g.Aux_Data_1[6][2] = 1000;
    p.g.Aux_Data_2[6][2] = 1000;
    ASSERT_TRUE(subtraction::Subtract_File(*p.w, *p.file, p.g));
    EXPECT_EQ(p.g.Aux_Data_1[0][2], 600);
    EXPECT_EQ(p.g.Aux_Data_2[0][2], 700); // channel 2 as received stays as received
    EXPECT_EQ(p.w->Y_Data[2], 600);       // channel 2 is the one shown

    // The raw view brings back exactly what was received.
    p.w->Has_Data = true;
    ASSERT_TRUE(Rebuild_Raw_Data(*p.w, p.g));
    EXPECT_EQ(p.g.Aux_Data_1[0][2], 700);
    EXPECT_EQ(p.w->Y_Data[2], 700);
}

// MCA measures both channels in its one range: a 100 uA window minus a 10 uA file takes a
// tenth of the file's counts from each channel.
TEST(File_Subtraction, McaChannelsShareTheRangesRatio) {
    Pair p(Tech_MCA);
    p.w->MCAParameters.FS_Index = FS_100uA;
    p.file->MCAParameters.FS_Index = FS_10uA;
    p.w->EXParameters.Points_Expected = p.file->EXParameters.Points_Expected = 3;
    p.w->Raw_Data[2] = 5000;
    p.file->Raw_Data[2] = 1000;
    p.g.Aux_Data_1[0][2] = 5000;
    p.g.Aux_Data_1[6][2] = 1000;
    ASSERT_TRUE(subtraction::Subtract_File(*p.w, *p.file, p.g));
    EXPECT_EQ(p.w->Raw_Data[2], 4900);
    EXPECT_EQ(p.g.Aux_Data_1[0][2], 4900);
}

// SW and SWSV: the data are subtracted, never the views: the window in its forward view,
// the blank in its reverse view. Both samples of each pair are lowered by the blank's samples
// brought to the window's range, each rounded once; the processed curve is their difference
// (shown alike in the difference view and after "Processed Data"); the received pairs stay,
// and the raw view brings them back.
TEST(File_Subtraction, SquareWaveViewsShowTheSubtractionUntilRawData) {
    for (int16_t tech : {Tech_SW, Tech_SWSV}) {
        Pair p(tech);
        p.w->SWParameters.Gain_Filter.FS_Index = FS_100uA;
        p.w->SWSVParameters.Gain_Filter.FS_Index = FS_100uA;
        p.file->SWParameters.Gain_Filter.FS_Index = FS_10uA;
        p.file->SWSVParameters.Gain_Filter.FS_Index = FS_10uA;
        p.w->EXParameters.Points_Expected = p.file->EXParameters.Points_Expected = 1;
        p.w->EXParameters.Sign = p.file->EXParameters.Sign = 1;
        p.w->Has_Data = p.file->Has_Data = true;
        for (size_t i = 0; i <= 1; ++i) {
            p.w->Recv_Data[2 * i] = p.g.Aux_Data_1[0][i] = 5000;
            p.w->Recv_Data[2 * i + 1] = p.g.Aux_Data_2[0][i] = 3000;
            p.w->Raw_Data[i] = 2000;
            // The blank: forward 1015, reverse 5; its difference 1010.
            p.file->Recv_Data[2 * i] = p.g.Aux_Data_1[6][i] = 1015;
            p.file->Recv_Data[2 * i + 1] = p.g.Aux_Data_2[6][i] = 5;
            p.file->Raw_Data[i] = 1010;
        }
        Set_SW_View(*p.w, p.g, 1);
        Set_SW_View(*p.file, p.g, 2);
        ASSERT_TRUE(subtraction::Subtract_File(*p.w, *p.file, p.g)) << tech;
        // forward 5000 − round(101.5) = 4898, reverse 3000 − round(0.5) = 3000.
        EXPECT_EQ(p.g.Aux_Data_1[0][1], 4898) << tech;
        EXPECT_EQ(p.g.Aux_Data_2[0][1], 3000) << tech;
        EXPECT_EQ(p.w->Raw_Data[1], 1898) << tech;
        EXPECT_EQ(p.w->Y_Data[1], 4898) << tech << " the forward view shows the forward samples";
        EXPECT_EQ(p.w->Recv_Data[2], 5000) << tech;
        EXPECT_EQ(p.w->Recv_Data[3], 3000) << tech;
        struct View {
            int16_t view;
            int32_t subtracted, received;
        };
        // View 0 the difference, 1 the forward sample, 2 the reverse one.
        const View views[] = {{2, 3000, 3000}, {0, 1898, 2000}, {1, 4898, 5000}};
        for (const View& v : views) {
            Set_SW_View(*p.w, p.g, v.view);
            EXPECT_EQ(p.w->Y_Data[1], v.subtracted) << tech << " view " << v.view;
        }
        ASSERT_TRUE(Rebuild_Raw_Data(*p.w, p.g));
        EXPECT_EQ(p.w->Raw_Data[1], 2000) << tech;
        for (const View& v : views) {
            Set_SW_View(*p.w, p.g, v.view);
            EXPECT_EQ(p.w->Y_Data[1], v.received) << tech << " view " << v.view;
        }
    }
}

TEST(File_Subtraction, UnusableScaleChangesNothing) {
    Pair p(Tech_CV);
    p.w->Count_Span = 0;
    p.w->Raw_Data[1] = 10;
    p.file->Raw_Data[1] = 5;
    p.w->EXParameters.Points_Expected = p.file->EXParameters.Points_Expected = 2;
    EXPECT_FALSE(subtraction::Subtract_File(*p.w, *p.file, p.g));
    EXPECT_EQ(p.w->Raw_Data[1], 10);
    EXPECT_FALSE(p.w->EXParameters.Unsaved);
}

TEST(File_Compatibility, FirstFailingTestGivesTheResult) {
    struct Case {
        int16_t tech, file_tech;
        int16_t e_file; // the file's initial potential (the window's is 0)
        int dir_file;   // the file's first step (the window's is +1)
        int16_t expected;
    };
    const Case cases[] = {
        {Tech_LSV, Tech_LSV, 0, +1, 0},   {Tech_LSV, Tech_CV, 0, +1, 1},
        {Tech_LSV, Tech_LSV, 100, +1, 2}, {Tech_LSV, Tech_LSV, 0, -1, 3},
        {Tech_LSV, Tech_LSV, 0, 0, 3},    {Tech_NP, Tech_NP, 0, -1, 0}, // NP: no direction
        {Tech_CA, Tech_CA, 100, -1, 0},                                 // CA: neither
    };
    for (const Case& c : cases) {
        Pair p(c.tech);
        if (c.file_tech != c.tech) Set_Technique_Defaults(*p.file, p.g, c.file_tech);
        if (int16_t* e = Initial_Potential_Field(*p.w)) *e = 0;
        if (int16_t* e = Initial_Potential_Field(*p.file)) *e = c.e_file;
        p.w->X_Data[1] = 0;
        p.w->X_Data[2] = 1;
        p.file->X_Data[1] = 0;
        p.file->X_Data[2] = c.dir_file;
        EXPECT_EQ(subtraction::Check_File_Compatibility(*p.w, *p.file), c.expected)
            << c.tech << " " << c.file_tech << " " << c.e_file << " " << c.dir_file;
    }
}

TEST(File_Subtraction, ChannelScalesByTechnique) {
    Pair cv(Tech_CV);
    cv.w->CVParameters.Gain_Filter.FS_Index = FS_100uA;
    EXPECT_DOUBLE_EQ(subtraction::Current_Scale(*cv.w).ch1, 100e-6 * 2 / cv.w->Count_Span);
    EXPECT_DOUBLE_EQ(subtraction::Current_Scale(*cv.w).ch2, 1.0);
    cv.w->EXParameters.HCB9_Flag = 1;
    cv.w->CVParameters.Gain_Filter.FS_Index = 0;
    EXPECT_DOUBLE_EQ(subtraction::Current_Scale(*cv.w).ch1, HCB9_FS_Amps[0] * 2 / cv.w->Count_Span);

    Pair cp(Tech_CP);
    cp.w->CPParameters.E_Range = 1;
    EXPECT_DOUBLE_EQ(subtraction::Current_Scale(*cp.w).ch1, 2.0 / cp.w->Count_Span);
}

// Every technique's channel scales: the (channel-1) gain block's range, from the high-current
// table only for codes 0 to 4; MCA's own range; the potential range of the potential
// techniques; channel 2 from its own block for MCCV and MCCA, else 1.
TEST(File_Subtraction, ChannelScalesOfEveryTechnique) {
    enum Scale { None, HCB9_Table, Normal_Table, Volts };
    struct Case {
        int16_t tech;
        Scale scale;
        bool own_ch2;
    };
    const Case cases[] = {
        {Tech_CV, HCB9_Table, false},     {Tech_LSV, HCB9_Table, false},
        {Tech_CA, HCB9_Table, false},     {Tech_CPE, HCB9_Table, false},
        {Tech_DCPA, HCB9_Table, false},   {Tech_CP, Volts, false},
        {Tech_OP, Volts, false},          {Tech_SW, Normal_Table, false},
        {Tech_NP, Normal_Table, false},   {Tech_DSCP, Volts, false},
        {Tech_LSSV, Normal_Table, false}, {Tech_DP, Normal_Table, false},
        {Tech_SWSV, Normal_Table, false}, {Tech_DPSV, Normal_Table, false},
        {Tech_MCA, Normal_Table, false},  {Tech_SCP, Normal_Table, false},
        {Tech_MCCV, Normal_Table, true},  {Tech_SEQ, None, false},
        {Tech_MCCA, Normal_Table, true},  {Tech_DA, Volts, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tech);
        Pair p(c.tech == Tech_SEQ ? int16_t{Tech_CV} : c.tech);
        Exp_Data& w = *p.w;
        w.EXParameters.Tech = c.tech;
        w.EXParameters.HCB9_Flag = 1;
        w.Count_Span = 2000;
        for (int16_t tech : technique::window_techniques()) {
            const auto blocks = technique::gain_blocks(w, tech);
            if (blocks[0]) blocks[0]->FS_Index = 0;
            if (blocks[1]) blocks[1]->FS_Index = 1;
        }
        w.MCAParameters.FS_Index = 0;
        w.CPParameters.E_Range = w.OPParameters.E_Range = 1;
        w.DSCPParameters.E_Range = w.DAParameters.E_Range = 1;
        const double full = c.scale == HCB9_Table     ? HCB9_FS_Amps[0]
                            : c.scale == Normal_Table ? FS_Amps[0]
                            : c.scale == Volts        ? 1.0
                                                      : 0.0;
        const subtraction::Channel_Scales s = subtraction::Current_Scale(w);
        EXPECT_DOUBLE_EQ(s.ch1, full * 2 / 2000);
        EXPECT_DOUBLE_EQ(s.ch2, c.own_ch2 ? FS_Amps[1] * 2 / 2000 : 1.0);
    }
}

} // namespace

namespace {

// A window of the technique whose x axis its own derivation builds from the record.
std::unique_ptr<Exp_Data> derived_window(App_Globals& g, int16_t tech, int16_t slot,
                                         const std::function<void(Exp_Data&)>& set) {
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, tech);
    w->Slot = slot;
    set(*w);
    EXPECT_FALSE(Set_All_Para_to_Run_the_Exp(*w).Error.has_value()) << tech;
    // As a file holds them, also where the derivation would choose otherwise (CA's interval).
    set(*w);
    return w;
}

auto cv_sweep(int segments, int16_t e1, int16_t e2, int16_t e3, int16_t e4) {
    return [=](Exp_Data& w) {
        auto& r = w.CVParameters;
        r.Segments = static_cast<int16_t>(segments);
        r.E_Initial = e1;
        r.E_Switch1 = e2;
        r.E_Switch2 = e3;
        r.E_Final = e4;
        r.Scan_Rate = 100;
    };
}

} // namespace

// Points are paired by index, so two data sets are subtracted only where their points stand
// on the same x: a potential axis on the same potentials over the points the two share, a
// time axis at the same sample interval; points shown by number stand on no axis at all.
// Each pair refuses exactly when they do not, with the message that names what differs (the
// command that refuses, and leaves the window as it was, is tested with the main window).
TEST(File_Compatibility, OnlyPointsOnTheSameXAreSubtracted) {
    using Set = std::function<void(Exp_Data&)>;
    const Set lsv_500 = [](Exp_Data& w) {
        w.LSVParameters.E_Initial = 0;
        w.LSVParameters.E_Final = 500;
        w.LSVParameters.Scan_Rate = 100;
    };
    const Set lsv_800 = [](Exp_Data& w) {
        w.LSVParameters.E_Initial = 0;
        w.LSVParameters.E_Final = 800;
        w.LSVParameters.Scan_Rate = 100;
    };
    auto sw_step = [](int16_t step) {
        return Set([step](Exp_Data& w) {
            auto& r = w.SWParameters;
            r.E_Initial = 0;
            r.E_Final = 600;
            r.Step_E = step;
            r.SW_Amplitude = 25;
            r.SW_Frequency = 15;
        });
    };
    auto dp_step = [](int16_t step) {
        return Set([step](Exp_Data& w) {
            auto& r = w.DPParameters;
            r.E_Initial = 0;
            r.E_Final = 600;
            r.Step_E = step;
        });
    };
    auto np_step = [](int16_t step) {
        return Set([step](Exp_Data& w) {
            auto& r = w.NPParameters;
            r.E_Initial = 0;
            r.E_Final = 600;
            r.Step_E = step;
        });
    };
    auto mccv_sweep = [](int16_t vertex) {
        return Set([vertex](Exp_Data& w) {
            auto& r = w.MCCVParameters;
            r.Segments = 2;
            r.E_Initial = 0;
            r.E_Switch1 = vertex;
            r.E_Final = 0;
            r.Scan_Rate = 100;
        });
    };
    auto ca_interval = [](int16_t index, int16_t t1) {
        return Set([index, t1](Exp_Data& w) {
            w.CAParameters.Interval_Index = index;
            w.CAParameters.T1 = t1;
        });
    };
    auto cpe_sample = [](int16_t index) {
        return Set([index](Exp_Data& w) { w.CPEParameters.Sample_Index = index; });
    };
    auto mca_sample = [](int16_t index, int16_t seconds) {
        return Set([index, seconds](Exp_Data& w) {
            w.MCAParameters.Sample_Index = index;
            w.MCAParameters.Time_Limit = seconds;
        });
    };
    struct Case {
        const char* name;
        int16_t tech;
        Set window, file;
        int16_t expected;
        const char* message; // the whole text of a refusal
        // Data that do not fit the records, shown by point number over this last index.
        int32_t window_by_number = -1, file_by_number = -1;
    };
    const Case cases[] = {
        {"CV, the same sweep", Tech_CV, cv_sweep(2, 0, 800, 0, 0), cv_sweep(2, 0, 800, 0, 0), 0,
         ""},
        {"CV, other vertices", Tech_CV, cv_sweep(2, 0, 500, 0, 0), cv_sweep(2, 0, 800, 0, 0), 4,
         "Both data files must have the same potential steps: point 501 is at 499 mV here and "
         "at 501 mV in the file"},
        {"CV, more segments on the same potentials", Tech_CV, cv_sweep(2, 0, 800, 0, 0),
         cv_sweep(4, 0, 800, 0, 0), 0, ""},
        {"CV, another initial potential first", Tech_CV, cv_sweep(2, 0, 800, 0, 0),
         cv_sweep(2, 100, 800, 0, 0), 2, "Both files must have the same initial potential"},
        {"LSV, fewer points on the same potentials", Tech_LSV, lsv_500, lsv_800, 0, ""},
        {"LSV, more points on the same potentials", Tech_LSV, lsv_800, lsv_500, 0, ""},
        {"SW, the same step", Tech_SW, sw_step(4), sw_step(4), 0, ""},
        {"SW, another step", Tech_SW, sw_step(8), sw_step(4), 4,
         "Both data files must have the same potential steps: point 1 is at 8 mV here and at "
         "4 mV in the file"},
        {"DP, another step", Tech_DP, dp_step(5), dp_step(10), 4,
         "Both data files must have the same potential steps: point 1 is at 5 mV here and at "
         "10 mV in the file"},
        {"NP, another step", Tech_NP, np_step(10), np_step(5), 4,
         "Both data files must have the same potential steps: point 1 is at 10 mV here and at "
         "5 mV in the file"},
        {"MCCV, the same sweep", Tech_MCCV, mccv_sweep(800), mccv_sweep(800), 0, ""},
        {"MCCV, another vertex", Tech_MCCV, mccv_sweep(800), mccv_sweep(600), 4,
         "Both data files must have the same potential steps: point 601 is at 601 mV here and "
         "at 599 mV in the file"},
        {"CA, the same interval, other step times", Tech_CA, ca_interval(5, 100),
         ca_interval(5, 200), 0, ""},
        {"CA, another sample interval", Tech_CA, ca_interval(5, 100), ca_interval(6, 100), 5,
         "Both data files must have the same sample interval: 1 ms here and 2 ms in the file"},
        {"CPE, another sample interval", Tech_CPE, cpe_sample(5), cpe_sample(4), 5,
         "Both data files must have the same sample interval: 1 s here and 2 s in the file"},
        {"MCA, the same interval, another length", Tech_MCA, mca_sample(0, 20), mca_sample(0, 40),
         0, ""},
        {"MCA, another sample interval", Tech_MCA, mca_sample(0, 20), mca_sample(1, 20), 5,
         "Both data files must have the same sample interval: 1 s here and 500 ms in the file"},
        // Points shown by number stand at no potential: a 0 -> 500 -> 0 mV file and a
        // 0 -> 800 -> 0 mV window of 1600 points each would otherwise pair point by point.
        {"CV, both shown by number", Tech_CV, cv_sweep(2, 0, 800, 0, 0), cv_sweep(2, 0, 500, 0, 0),
         6,
         "Both data files must hold the points their parameters make: the points here and in "
         "the file are shown by number",
         1599, 1599},
        {"CV, the file shown by number", Tech_CV, cv_sweep(2, 0, 800, 0, 0),
         cv_sweep(2, 0, 800, 0, 0), 6,
         "Both data files must hold the points their parameters make: the points in the file "
         "are shown by number",
         -1, 1599},
        {"LSV shown by number, before its other start", Tech_LSV, lsv_800,
         [](Exp_Data& w) {
             w.LSVParameters.E_Initial = 100;
             w.LSVParameters.E_Final = 800;
         },
         6,
         "Both data files must hold the points their parameters make: the points here are shown "
         "by number",
         500},
        {"MCA shown by number", Tech_MCA, mca_sample(0, 20), mca_sample(0, 20), 6,
         "Both data files must hold the points their parameters make: the points here are shown "
         "by number",
         64000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App_Globals g;
        auto w = derived_window(g, c.tech, 0, c.window);
        auto file = derived_window(g, c.tech, 6, c.file);
        if (c.window_by_number >= 0) Show_By_Point_Number(*w, c.window_by_number);
        if (c.file_by_number >= 0) Show_By_Point_Number(*file, c.file_by_number);
        const int16_t r = subtraction::Check_File_Compatibility(*w, *file);
        EXPECT_EQ(r, c.expected);
        EXPECT_EQ(subtraction::Compatibility_Text(*w, *file, r), c.message);
    }
}
