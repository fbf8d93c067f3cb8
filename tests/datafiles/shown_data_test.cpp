// What a window shows, saves and reports after an operation, whatever view was shown: the
// operation changes the window's data, the view is rebuilt from them, and the file holds
// the data. Expected values are computed here from that rule, not taken from the code.
#include "datafiles/data_file.h"
#include "datafiles/file_subtraction.h"
#include "datafiles/report_texts.h"
#include "experiment_fixture.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "techniques/ca_transform.h"
#include "techniques/semi_transform.h"
#include "workspace/data_views.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace golb;

namespace {

using Curve = std::vector<int32_t>;

constexpr int32_t N = 60; // points 0..N
constexpr int16_t FS_100uA = 3, FS_10uA = 4;
constexpr int16_t Spare = 6;

double bump(int32_t i, double centre, double width) {
    const double u = (i - centre) / width;
    return std::exp(-u * u);
}

// The forward and reverse samples of a run: the difference has a peak at point 36; the
// reverse samples alone have a dip at 16 and the forward ones a rise at 16, which a search
// of either sample curve would find instead.
Curve forward_samples() {
    Curve f(N + 1);
    for (int32_t i = 0; i <= N; ++i)
        f[static_cast<size_t>(i)] = static_cast<int32_t>(
            std::lround(1500.0 + 6000.0 * bump(i, 36, 4) + 4000.0 * bump(i, 16, 3)));
    return f;
}
Curve reverse_samples() {
    Curve r(N + 1);
    for (int32_t i = 0; i <= N; ++i)
        r[static_cast<size_t>(i)] =
            static_cast<int32_t>(std::lround(-800.0 + 4000.0 * bump(i, 16, 3)));
    return r;
}
// A blank: samples whose tenths round differently one by one than as a difference
// (15 → 2, 5 → 0, but (15 − 5) → 1).
Curve blank_forward() {
    Curve f(N + 1);
    for (int32_t i = 0; i <= N; ++i)
        f[static_cast<size_t>(i)] = 15 + 100 * (i % 7);
    return f;
}
Curve blank_reverse() {
    Curve r(N + 1);
    for (int32_t i = 0; i <= N; ++i)
        r[static_cast<size_t>(i)] = 5 - 100 * (i % 5);
    return r;
}

Curve minus(const Curve& a, const Curve& b) {
    Curve d(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

// a − round(blank / 10), halves to even: the blank was measured at a ten times smaller range.
Curve less_tenth(const Curve& a, const Curve& blank) {
    Curve d(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - static_cast<int32_t>(std::nearbyint(blank[i] / 10.0));
    return d;
}

// The 5-point moving average: points 1, 2 and the last two kept, point 0 never changed, the
// sum divided with the fraction dropped.
Curve smoothed5(const Curve& a) {
    Curve s = a;
    for (int32_t j = 3; j <= N - 2; ++j) {
        int64_t sum = 0;
        for (int32_t i = j - 2; i <= j + 2; ++i)
            sum += a[static_cast<size_t>(i)];
        s[static_cast<size_t>(j)] = static_cast<int32_t>(sum / 5);
    }
    return s;
}

Curve first_points(const std::vector<int32_t>& a) {
    return Curve(a.begin(), a.begin() + N + 1);
}

// A square-wave window in `slot` holding the samples: pairs received, the slot's sample
// arrays, the processed curve their difference; the plot maps a count to one pixel row
// (row = 15000 − y) and a point to ten columns, with a cross at every point.
std::unique_ptr<Exp_Data> sw_window(App_Globals& g, int16_t tech, int16_t slot, const Curve& f,
                                    const Curve& r, int16_t fs_index) {
    auto w = fixture::New_Window(g, tech, slot);
    w->Slot = slot;
    auto& ex = w->EXParameters;
    ex.Points_Expected = ex.Points_Received = N;
    ex.Sign = -1;
    (tech == Tech_SW ? w->SWParameters.Gain_Filter : w->SWSVParameters.Gain_Filter).FS_Index =
        fs_index;
    w->Has_Data = true;
    g.Take_Aux_Data(slot);
    for (size_t i = 0; i <= static_cast<size_t>(N); ++i) {
        w->Recv_Data[2 * i] = f[i];
        w->Recv_Data[2 * i + 1] = r[i];
        g.Aux_Data_1[static_cast<size_t>(slot)][i] = f[i];
        g.Aux_Data_2[static_cast<size_t>(slot)][i] = r[i];
        w->Raw_Data[i] = f[i] - r[i];
        w->Y_Data[i] = -w->Raw_Data[i];
        w->X_Data[i] = static_cast<int32_t>(i);
    }
    ex.Peak_Shape = 1;
    w->Peak_Min_Width = 4;
    w->Peak_Min_Height = 300;
    w->Plot_Left = 0;
    w->Plot_Right = 10 * N;
    w->Plot_Top = 0;
    w->Plot_Bottom = 30000;
    w->X_Min = 0;
    w->X_Max = N;
    w->Y_Min = -15000;
    w->Y_Max = 15000;
    w->Show_Points = true;
    return w;
}

// The drawn curves: their colour and the y value of each point's cross.
struct Drawn {
    Curve_Color color;
    Curve y;
};
std::vector<Drawn> drawn(const Exp_Data& w, const App_Globals& g) {
    std::vector<Drawn> out;
    for (const Curve_Trace& t : Data_Curves(w, g)) {
        Drawn d{t.color, {}};
        for (const Pixel& p : t.crosses)
            d.y.push_back(15000 - p.y);
        out.push_back(std::move(d));
    }
    return out;
}

struct Peaks {
    int16_t count = 0;
    std::vector<int32_t> points;
    bool operator==(const Peaks& o) const { return count == o.count && points == o.points; }
};
Peaks peaks_of(const Exp_Data& w) {
    Peaks p;
    p.count = w.EXParameters.Peak_Count;
    for (int k = 1; k <= p.count; ++k)
        p.points.push_back(w.Peak_Point[static_cast<size_t>(k)]);
    return p;
}
std::ostream& operator<<(std::ostream& os, const Peaks& p) {
    os << p.count << " peaks at";
    for (int32_t x : p.points)
        os << " " << x;
    return os;
}

// The peaks the rule gives: those of the processed curve f − r; and the report's results
// of that curve in the processed view.
Peaks processed_peaks(int16_t tech, const Curve& f, const Curve& r) {
    App_Globals g;
    auto w = sw_window(g, tech, 0, f, r, FS_100uA);
    ::Find_Peaks(*w, g, N);
    return peaks_of(*w);
}
std::vector<std::string> processed_results(int16_t tech, const Curve& f, const Curve& r) {
    App_Globals g;
    auto w = sw_window(g, tech, 0, f, r, FS_100uA);
    ::Find_Peaks(*w, g, N);
    return reports::Results_Lines(*w, 4, nullptr);
}

const char* view_name(int16_t v) {
    return v == 0 ? "processed" : v == 1 ? "forward" : "reverse";
}

// What the view shows of the data: the difference, the forward or the reverse samples.
const Curve& shown_of(int16_t view, const Curve& processed, const Curve& f, const Curve& r) {
    return view == 0 ? processed : view == 1 ? f : r;
}

enum class Op { View, Subtract, Smooth, Raw_After_Subtract, Processed_After_Smooth, Zoom };

const char* op_name(Op op) {
    switch (op) {
    case Op::View:
        return "view";
    case Op::Subtract:
        return "subtract";
    case Op::Smooth:
        return "smooth";
    case Op::Raw_After_Subtract:
        return "raw data after a subtraction";
    case Op::Processed_After_Smooth:
        return "processed data after smoothing";
    case Op::Zoom:
        return "zoom after a subtraction";
    }
    return "";
}

} // namespace

// Every operation the square-wave views allow, in each view of the window (and for the
// subtraction in each view of the blank): the data, the shown and drawn curve, the peaks and
// the saved file all follow from the samples.
TEST(Shown_Data, SquareWaveOperationsInEveryView) {
    const Curve F = forward_samples(), R = reverse_samples();
    const Curve Fb = blank_forward(), Rb = blank_reverse();
    for (int16_t tech : {Tech_SW, Tech_SWSV}) {
        for (Op op : {Op::View, Op::Subtract, Op::Smooth, Op::Raw_After_Subtract,
                      Op::Processed_After_Smooth, Op::Zoom}) {
            const bool subtracts =
                op == Op::Subtract || op == Op::Raw_After_Subtract || op == Op::Zoom;
            for (int16_t view : {0, 1, 2}) {
                for (int16_t blank_view : {0, 1, 2}) {
                    if (!subtracts && blank_view != 0) continue;
                    SCOPED_TRACE(std::string(tech == Tech_SW ? "SW " : "SWSV ") + op_name(op) +
                                 " in the " + view_name(view) + " view" +
                                 (subtracts ? std::string(", blank in the ") +
                                                  view_name(blank_view) + " view"
                                            : std::string()));
                    App_Globals g;
                    auto w = sw_window(g, tech, 0, F, R, FS_100uA);
                    auto blank = sw_window(g, tech, Spare, Fb, Rb, FS_10uA);
                    Set_SW_View(*blank, g, blank_view);
                    Set_SW_View(*w, g, view);

                    // The samples the rule leaves, and the view shown at the end.
                    Curve f = F, r = R;
                    int16_t final_view = view;
                    switch (op) {
                    case Op::View:
                        break;
                    case Op::Subtract:
                    case Op::Zoom:
                        ASSERT_TRUE(subtraction::Subtract_File(*w, *blank, g));
                        if (op == Op::Zoom) Show_From_Data(*w, g);
                        f = less_tenth(F, Fb);
                        r = less_tenth(R, Rb);
                        break;
                    case Op::Raw_After_Subtract:
                        ASSERT_TRUE(subtraction::Subtract_File(*w, *blank, g));
                        ASSERT_TRUE(Rebuild_Raw_Data(*w, g));
                        break;
                    case Op::Smooth:
                    case Op::Processed_After_Smooth:
                        ASSERT_TRUE(::Smooth_MPA(*w, g, 2).smoothed);
                        if (op == Op::Processed_After_Smooth) {
                            Set_SW_View(*w, g, 0);
                            final_view = 0;
                        }
                        f = smoothed5(F);
                        r = smoothed5(R);
                        break;
                    }
                    ::Find_Peaks(*w, g, N); // as every operation's end does
                    const Curve processed = minus(f, r);
                    const Curve& shown = shown_of(final_view, processed, f, r);

                    // The data.
                    EXPECT_EQ(first_points(g.Aux_Data_1[0]), f) << "forward samples";
                    EXPECT_EQ(first_points(g.Aux_Data_2[0]), r) << "reverse samples";
                    EXPECT_EQ(first_points(w->Raw_Data), processed) << "processed curve";
                    EXPECT_EQ(w->EXParameters.Channel_View, final_view);

                    // The shown curve, and the one drawn: the same one.
                    Curve y_shown;
                    for (int32_t v : shown)
                        y_shown.push_back(-v);
                    EXPECT_EQ(first_points(w->Y_Data), y_shown) << "Y_Data";
                    const auto d = drawn(*w, g);
                    ASSERT_EQ(d.size(), 1u);
                    EXPECT_EQ(d[0].color, final_view == 0   ? Curve_Color::Graph
                                          : final_view == 1 ? Curve_Color::Black
                                                            : Curve_Color::Blue);
                    EXPECT_EQ(d[0].y, Curve(y_shown.begin() + 1, y_shown.end())) << "drawn";

                    // The peaks are those of the processed curve, whatever the view, and so
                    // is the report's results text.
                    EXPECT_EQ(peaks_of(*w), processed_peaks(tech, f, r));
                    EXPECT_EQ(reports::Results_Lines(*w, 4, nullptr),
                              processed_results(tech, f, r));

                    // The saved file holds the data; reopened, the same view shows the same.
                    App_Globals g2;
                    auto back = fixture::New_Window(g2, tech, 3);
                    const auto bytes = fixture::Encode(*w, g, 0);
                    const auto read =
                        ecfiles::decode_data_file(bytes.data(), bytes.size(), *back, g2, 3);
                    ASSERT_TRUE(read.ok) << read.error;
                    EXPECT_EQ(first_points(back->Raw_Data), processed) << "saved curve";
                    EXPECT_EQ(first_points(g2.Aux_Data_1[3]), f) << "saved forward samples";
                    EXPECT_EQ(first_points(g2.Aux_Data_2[3]), r) << "saved reverse samples";
                    EXPECT_EQ(peaks_of(*back), processed_peaks(tech, f, r)) << "saved peaks";
                    Set_SW_View(*back, g2, final_view);
                    EXPECT_EQ(first_points(back->Y_Data), y_shown) << "reopened view";
                }
            }
        }
    }
}

namespace {

// A two-channel window in `slot`: channel 1 c1 and channel 2 c2 as received and as shown,
// at the full-scale indexes given (MCA has one range for both).
std::unique_ptr<Exp_Data> channel_window(App_Globals& g, int16_t tech, int16_t slot,
                                         const Curve& c1, const Curve& c2, int16_t fs1,
                                         int16_t fs2) {
    auto w = fixture::New_Window(g, tech, slot);
    w->Slot = slot;
    auto& ex = w->EXParameters;
    ex.Points_Expected = ex.Points_Received = N;
    ex.Sign = -1;
    ex.Peak_Shape = -1;
    if (tech == Tech_MCA) {
        w->MCAParameters.FS_Index = fs1;
    } else if (tech == Tech_MCCV) {
        w->MCCVParameters.Gain_Filter.FS_Index = fs1;
        w->MCCVParameters.Gain_Filter2.FS_Index = fs2;
    } else {
        w->MCCAParameters.Gain_Filter.FS_Index = fs1;
        w->MCCAParameters.Gain_Filter2.FS_Index = fs2;
    }
    w->Has_Data = true;
    g.Take_Aux_Data(slot);
    for (size_t i = 0; i <= static_cast<size_t>(N); ++i) {
        w->Raw_Data[i] = w->Recv_Data[i] = c1[i];
        w->Y_Data[i] = -c1[i];
        g.Aux_Data_1[static_cast<size_t>(slot)][i] = g.Aux_Data_2[static_cast<size_t>(slot)][i] =
            c2[i];
        w->X_Data[i] = static_cast<int32_t>(i);
    }
    w->Plot_Left = 0;
    w->Plot_Right = 10 * N;
    w->Plot_Top = 0;
    w->Plot_Bottom = 30000;
    w->X_Min = 0;
    w->X_Max = N;
    w->Y_Min = -15000;
    w->Y_Max = 15000;
    w->Show_Points = true;
    return w;
}

} // namespace

// The channel views of MCA, MCCV and MCCA under every operation: each channel of the data
// is changed by its own rule, the view shows (and, but for MCCV's segment curves, draws) the
// channel chosen, and the file holds both channels as processed and channel 2 as received.
TEST(Shown_Data, ChannelOperationsInEveryView) {
    Curve C1(N + 1), C2(N + 1), B1(N + 1), B2(N + 1);
    for (int32_t i = 0; i <= N; ++i) {
        const auto k = static_cast<size_t>(i);
        C1[k] = 3000 + (i * 37) % 500;
        C2[k] = -2000 + (i * 53) % 700;
        B1[k] = 15 + 100 * (i % 4);
        B2[k] = -25 + 100 * (i % 3);
    }
    for (int16_t tech : {Tech_MCA, Tech_MCCV, Tech_MCCA}) {
        const std::vector<int16_t> views =
            tech == Tech_MCA ? std::vector<int16_t>{1} : std::vector<int16_t>{0, 1, 2};
        for (Op op : {Op::View, Op::Subtract, Op::Smooth, Op::Raw_After_Subtract, Op::Zoom}) {
            for (int16_t view : views) {
                for (int16_t blank_view : views) {
                    const bool subtracts =
                        op == Op::Subtract || op == Op::Raw_After_Subtract || op == Op::Zoom;
                    if (!subtracts && blank_view != views[0]) continue;
                    SCOPED_TRACE(std::to_string(tech) + " " + op_name(op) + " in view " +
                                 std::to_string(view) + ", blank in view " +
                                 std::to_string(blank_view));
                    App_Globals g;
                    // The blank's ranges are ten times smaller: its counts count a tenth.
                    auto w = channel_window(g, tech, 0, C1, C2, FS_100uA, FS_10uA);
                    auto blank = channel_window(g, tech, Spare, B1, B2, FS_10uA, FS_10uA + 1);
                    if (tech != Tech_MCA) {
                        Set_Channel_View(*blank, g, blank_view);
                        Set_Channel_View(*w, g, view);
                    } else {
                        w->EXParameters.Channel_View = view;
                    }
                    Curve c1 = C1, c2 = C2;
                    switch (op) {
                    case Op::Subtract:
                    case Op::Zoom:
                        ASSERT_TRUE(subtraction::Subtract_File(*w, *blank, g));
                        if (op == Op::Zoom) Show_From_Data(*w, g);
                        c1 = less_tenth(C1, B1);
                        // MCA's channel 2 shares channel 1's range.
                        c2 = less_tenth(C2, B2);
                        break;
                    case Op::Raw_After_Subtract:
                        ASSERT_TRUE(subtraction::Subtract_File(*w, *blank, g));
                        ASSERT_TRUE(Rebuild_Raw_Data(*w, g));
                        break;
                    case Op::Smooth:
                        ASSERT_TRUE(::Smooth_MPA(*w, g, 2).smoothed);
                        c1 = smoothed5(C1);
                        c2 = smoothed5(C2);
                        break;
                    default:
                        break;
                    }
                    EXPECT_EQ(first_points(w->Raw_Data), c1) << "channel 1";
                    EXPECT_EQ(first_points(g.Aux_Data_1[0]), c2) << "channel 2";
                    EXPECT_EQ(first_points(g.Aux_Data_2[0]), C2) << "channel 2 as received";
                    EXPECT_EQ(first_points(w->Recv_Data), C1) << "channel 1 as received";

                    const bool shows_ch2 = tech != Tech_MCA && view == 1;
                    Curve y1, y2;
                    for (size_t i = 0; i <= static_cast<size_t>(N); ++i) {
                        y1.push_back(-c1[i]);
                        y2.push_back(-c2[i]);
                    }
                    EXPECT_EQ(first_points(w->Y_Data), shows_ch2 ? y2 : y1) << "Y_Data";
                    if (tech != Tech_MCCV) {
                        std::vector<Drawn> expected;
                        if (view != 1 || tech == Tech_MCA)
                            expected.push_back(
                                {Curve_Color::Graph, Curve(y1.begin() + 1, y1.end())});
                        if (view != 0 || tech == Tech_MCA)
                            expected.push_back(
                                {Curve_Color::Black, Curve(y2.begin() + 1, y2.end())});
                        const auto d = drawn(*w, g);
                        ASSERT_EQ(d.size(), expected.size());
                        for (size_t k = 0; k < d.size(); ++k) {
                            EXPECT_EQ(d[k].color, expected[k].color) << k;
                            EXPECT_EQ(d[k].y, expected[k].y) << "drawn " << k;
                        }
                    }

                    App_Globals g2;
                    auto back = fixture::New_Window(g2, tech, 3);
                    const auto bytes = fixture::Encode(*w, g, 0);
                    ASSERT_TRUE(
                        ecfiles::decode_data_file(bytes.data(), bytes.size(), *back, g2, 3).ok);
                    EXPECT_EQ(first_points(back->Raw_Data), c1) << "saved channel 1";
                    EXPECT_EQ(first_points(g2.Aux_Data_1[3]), c2) << "saved channel 2";
                    EXPECT_EQ(first_points(g2.Aux_Data_2[3]), C2) << "saved channel 2 as received";
                }
            }
        }
    }
}

// Files written while a sample view was shown hold that sample as their processed curve:
// reopened, the curve is the difference of the samples again.
TEST(Shown_Data, SquareWaveFileSavedInASampleViewReopensWithItsProcessedCurve) {
    const Curve F = forward_samples(), R = reverse_samples();
    for (int16_t tech : {Tech_SW, Tech_SWSV}) {
        for (const Curve* stored : {&F, &R, static_cast<const Curve*>(nullptr)}) {
            App_Globals g;
            auto w = sw_window(g, tech, 0, F, R, FS_100uA);
            if (stored) std::copy(stored->begin(), stored->end(), w->Raw_Data.begin());
            App_Globals g2;
            auto back = fixture::New_Window(g2, tech, 1);
            const auto bytes = fixture::Encode(*w, g, 0);
            ASSERT_TRUE(ecfiles::decode_data_file(bytes.data(), bytes.size(), *back, g2, 1).ok);
            EXPECT_EQ(first_points(back->Raw_Data), minus(F, R)) << tech;
            Curve y;
            for (int32_t v : minus(F, R))
                y.push_back(-v);
            EXPECT_EQ(first_points(back->Y_Data), y) << tech;
        }
    }
}

// MCA: subtract a blank, save, reopen; "Raw Data" brings back both channels as received.
TEST(Shown_Data, McaSubtractSaveReopenThenRawDataRestoresBothChannels) {
    App_Globals g;
    auto w = fixture::New_Window(g, Tech_MCA, 0);
    auto blank = fixture::New_Window(g, Tech_MCA, Spare);
    w->Slot = 0;
    blank->Slot = Spare;
    g.Take_Aux_Data(0);
    g.Take_Aux_Data(Spare);
    Curve ch1(N + 1), ch2(N + 1);
    for (auto* x : {w.get(), blank.get()}) {
        x->EXParameters.Points_Expected = x->EXParameters.Points_Received = N;
        x->Has_Data = true;
        x->MCAParameters.FS_Index = FS_100uA;
    }
    for (size_t i = 0; i <= static_cast<size_t>(N); ++i) {
        ch1[i] = 4000 + 10 * static_cast<int32_t>(i);
        ch2[i] = -3000 + 7 * static_cast<int32_t>(i);
        w->Raw_Data[i] = w->Recv_Data[i] = ch1[i];
        g.Aux_Data_1[0][i] = g.Aux_Data_2[0][i] = ch2[i];
        blank->Raw_Data[i] = blank->Recv_Data[i] = 500;
        g.Aux_Data_1[Spare][i] = g.Aux_Data_2[Spare][i] = -250;
    }
    ASSERT_TRUE(subtraction::Subtract_File(*w, *blank, g));
    EXPECT_EQ(g.Aux_Data_1[0][5], ch2[5] + 250);

    App_Globals g2;
    auto back = fixture::New_Window(g2, Tech_MCA, 2);
    const auto bytes = fixture::Encode(*w, g, 0);
    ASSERT_TRUE(ecfiles::decode_data_file(bytes.data(), bytes.size(), *back, g2, 2).ok);
    EXPECT_EQ(first_points(back->Raw_Data), minus(ch1, Curve(N + 1, 500)));
    EXPECT_EQ(first_points(g2.Aux_Data_1[2]), minus(ch2, Curve(N + 1, -250)));
    back->Has_Data = true;
    ASSERT_TRUE(Rebuild_Raw_Data(*back, g2));
    EXPECT_EQ(first_points(back->Raw_Data), ch1) << "channel 1 as received";
    EXPECT_EQ(first_points(g2.Aux_Data_1[2]), ch2) << "channel 2 as received";
}

// MCCA showing channel 2, smoothed, then transformed: the transform integrates channel 2.
TEST(Shown_Data, MccaChannel2SmoothedThenTransformedIsChannel2) {
    App_Globals g;
    auto w = fixture::New_Window(g, Tech_MCCA, 0);
    w->Slot = 0;
    g.Take_Aux_Data(0);
    auto& ex = w->EXParameters;
    ex.Points_Expected = ex.Points_Received = N;
    ex.Sign = -1;
    w->Has_Data = true;
    w->MCCAParameters.Gain_Filter.FS_Index = FS_100uA;
    w->MCCAParameters.Gain_Filter2.FS_Index = FS_10uA;
    constexpr int32_t ch1 = 12000, ch2 = -6000; // constant: the smoothing keeps them
    for (size_t i = 0; i <= static_cast<size_t>(N); ++i) {
        w->Raw_Data[i] = w->Recv_Data[i] = ch1;
        g.Aux_Data_1[0][i] = g.Aux_Data_2[0][i] = ch2;
    }
    Set_Channel_View(*w, g, 1);
    ASSERT_TRUE(::Smooth_MPA(*w, g, 2).smoothed);
    EXPECT_EQ(first_points(w->Y_Data), Curve(N + 1, -ch2)) << "channel 2 shown";

    w->MCCAParameters.Reg_On = 1;
    const ca_transform::Factors f = ca_transform::Convert_CA_Data(*w, 1);
    // Q(N) = N × Sign × ch2 × I / 32767 × Δt, with I channel 2's full scale.
    const double expected =
        N * (-1.0 * ch2) * FS_Amps[FS_10uA] / 32767.0 * ca_transform::Sample_Interval(*w);
    const double q = w->Alt_Y[static_cast<size_t>(N)] * f.y;
    EXPECT_NEAR(q, expected, std::fabs(expected) * 1e-9);
}

// The log's peak lines name the data's units also while a semi view shows.
TEST(Shown_Data, PeakLinesKeepTheCurrentUnitsInATransformedView) {
    App_Globals g;
    auto w = fixture::New_Window(g, Tech_CV, 0);
    w->EXParameters.Points_Expected = w->EXParameters.Points_Received = N;
    w->Has_Data = true;
    w->CVParameters.Gain_Filter.FS_Index = FS_100uA;
    w->Y_Label = "Current (uA)";
    w->FS_Value = 100.0;
    for (size_t i = 0; i <= static_cast<size_t>(N); ++i) {
        w->Raw_Data[i] = static_cast<int32_t>(i);
        w->Y_Data[i] = -w->Raw_Data[i];
    }
    w->EXParameters.Peak_Count = 1;
    w->Peak_Point[1] = 10;
    w->X_Data[10] = 250;
    w->Peak_Height[1] = 100;
    w->Peak_Area[1] = 0.5;
    w->EXParameters.Peak_Shape = 0;
    for (int16_t view : {1, 2}) {
        w->CVParameters.View = view;
        Cal_XY(*w, view);
        ASSERT_NE(w->Y_Label, "Current (uA)");
        const Peak_Listing l = ::Peak_List(*w, 0, 1);
        ASSERT_EQ(l.lines.size(), 1u);
        const std::string& line = l.lines[0];
        EXPECT_NE(line.find(" (uA), "), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 5), " (uC)") << line;
    }
}
