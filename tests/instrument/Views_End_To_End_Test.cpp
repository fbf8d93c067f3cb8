// The experiment window's popup views over real runs on the simulated instrument: the raw
// data brought back after smoothing (peaks found again), the square-wave sample views from
// the received pairs, and MCCV's channels.
#include "records/golb_var.h"
#include "sim_run_fixture.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QAction>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

using sim::k_second;
using namespace golb;

namespace {

std::vector<int32_t> part(const std::vector<int32_t>& a, size_t from, size_t n, size_t stride = 1,
                          int32_t factor = 1) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(factor * a[from + i * stride]);
    return out;
}

std::vector<int32_t> peak_points(const TChild_ExpF& w, int offset, int count) {
    return {w.Peak_Point.begin() + offset + 1, w.Peak_Point.begin() + offset + 1 + count};
}

class Views_End_To_End : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        main_ = new TMainForm;
        Start_Program(main_);
        connect_instrument();
    }
    // A window of the technique run to its end on the simulated couple.
    TChild_ExpF* run(int16_t tech, const std::function<void(TChild_ExpF&)>& before = {}) {
        EXPECT_TRUE(main_->Create_New(tech, false, ""));
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        if (!w) return nullptr;
        w->EXParameters.Quiet_Time = 0;
        if (before) before(*w);
        main_->RunStopBtn->click();
        EXPECT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
        sequencer();
        EXPECT_TRUE(run_until([] { return !G().Run_Active; }, 120 * k_second));
        for (int i = 0; i < 4; ++i)
            step();
        EXPECT_TRUE(w->Has_Data);
        return w;
    }
    TMainForm* main_ = nullptr;
};

} // namespace

// "Raw Data" after a 9-point smoothing restores the received curve exactly and finds the
// peaks again.
TEST_F(Views_End_To_End, RawDataUndoesSmoothingAndFindsThePeaksAgain) {
    TChild_ExpF* w = run(Tech_CV);
    ASSERT_NE(w, nullptr);
    const auto n = static_cast<size_t>(w->EXParameters.Points_Expected) + 1;
    const std::vector<int32_t> received = part(w->Recv_Data, 0, n);
    ASSERT_EQ(part(w->Raw_Data, 0, n), received);
    const int peaks = w->EXParameters.Peak_Count;
    ASSERT_GE(peaks, 2) << "the couple gives an oxidation and a reduction peak";
    const std::vector<int32_t> points = peak_points(*w, 0, peaks);

    w->Smooth_MPA(4);
    ASSERT_NE(part(w->Raw_Data, 0, n), received);
    w->EXParameters.Peak_Count = 0;
    std::fill(w->Peak_Point.begin(), w->Peak_Point.end(), 0);
    w->CVParameters.View = 1;

    w->RawData1->trigger();
    EXPECT_EQ(part(w->Raw_Data, 0, n), received);
    EXPECT_EQ(part(w->Y_Data, 0, n), part(received, 0, n, 1, w->EXParameters.Sign));
    EXPECT_EQ(w->CVParameters.View, 0);
    ASSERT_EQ(w->EXParameters.Peak_Count, peaks);
    EXPECT_EQ(peak_points(*w, 0, peaks), points);
}

// "&Forward" shows the forward samples (the first of every pair), "R&everse" the reverse ones
// (the second) and "&Processed Data " their difference; the processed curve, which the peaks
// and a save read, stays the difference in every view.
TEST_F(Views_End_To_End, SquareWaveSampleViews) {
    TChild_ExpF* w = run(Tech_SW, [](TChild_ExpF& w) {
        w.SWParameters.E_Initial = 0;
        w.SWParameters.E_Final = 200;
        w.SWParameters.Step_E = 4;
    });
    ASSERT_NE(w, nullptr);
    const auto n = static_cast<size_t>(w->EXParameters.Points_Expected) + 1;
    const int32_t sign = w->EXParameters.Sign;
    const std::vector<int32_t> firsts = part(w->Recv_Data, 0, n, 2);
    const std::vector<int32_t> seconds = part(w->Recv_Data, 1, n, 2);
    std::vector<int32_t> difference;
    for (size_t i = 0; i < n; ++i)
        difference.push_back(firsts[i] - seconds[i]);
    ASSERT_NE(firsts, seconds);

    struct Step {
        QAction* item;
        int16_t view;
        const std::vector<int32_t>& shown;
    };
    for (const Step& s : {Step{w->Reverse1, 2, seconds}, Step{w->Forward1, 1, firsts},
                          Step{w->Original1, 0, difference}, Step{w->Forward1, 1, firsts},
                          Step{w->RawData1, 0, difference}}) {
        ASSERT_TRUE(s.item->isEnabled()) << s.item->text().toStdString();
        s.item->trigger();
        EXPECT_EQ(w->EXParameters.Channel_View, s.view) << s.item->text().toStdString();
        EXPECT_EQ(part(w->Raw_Data, 0, n), difference) << s.item->text().toStdString();
        EXPECT_EQ(part(w->Y_Data, 0, n), part(s.shown, 0, n, 1, sign));
        // The peak item follows the view: only the difference has peaks to edit.
        EXPECT_EQ(w->ChangeCVPP1->isEnabled(), s.view == 0);
    }
}

// MCCV: "Raw Data" brings back both channels as received, searches each channel's peaks and
// shows both channels.
TEST_F(Views_End_To_End, MCCVRawDataAndChannels) {
    TChild_ExpF* w = run(Tech_MCCV, [](TChild_ExpF& w) {
        w.MCCVParameters.Ch2_Same = 0;
        w.MCCVParameters.E_Ch2 = 200;
        w.EXParameters.Channel_View = 0;
    });
    ASSERT_NE(w, nullptr);
    const auto n = static_cast<size_t>(w->EXParameters.Points_Expected) + 1;
    const int32_t sign = w->EXParameters.Sign;
    const auto slot = static_cast<size_t>(w->Slot);
    const std::vector<int32_t> ch1 = part(w->Recv_Data, 0, n);
    const std::vector<int32_t> ch2 = part(G().Aux_Data_2[slot], 0, n);
    ASSERT_NE(ch1, ch2);

    w->Smooth_MPA(4);
    G().Aux_Data_1[slot][n / 2] += 1000; // as a subtraction would
    w->EXParameters.Peak_Count = w->EXParameters.Peak_Count2 = 0;
    w->RawData1->trigger();
    EXPECT_EQ(part(w->Raw_Data, 0, n), ch1);
    EXPECT_EQ(part(G().Aux_Data_1[slot], 0, n), ch2);
    EXPECT_EQ(w->EXParameters.Channel_View, 2);
    EXPECT_GE(w->EXParameters.Peak_Count, 1);
    EXPECT_EQ(w->QvssqrtT1->text(), "Channel 2");

    w->QvssqrtT1->trigger();
    EXPECT_EQ(w->EXParameters.Channel_View, 1);
    EXPECT_EQ(part(w->Y_Data, 0, n), part(ch2, 0, n, 1, sign));
    w->Ivs1sqrtT1->trigger();
    w->QvsT1->trigger();
    EXPECT_EQ(w->EXParameters.Channel_View, 0);
    EXPECT_EQ(part(w->Y_Data, 0, n), part(ch1, 0, n, 1, sign));
}
