// Linear sweep, square-wave and differential-pulse voltammograms of the simulated
// instrument's cell (the reversible couple of simulated_cv.h), in windows of their technique,
// and Gaussian noise to put on any window's curve. Each window's x axis is built by its own
// derivation; each point's counts are the cell's currents sampled as the technique samples
// them, in the window's range (reduction current positive, as the instrument's counts are).
#pragma once

#include "cell_model.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "techniques/cv_run_data.h"
#include "techniques/run_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace simulated_voltammetry {

// 1 mM of the couple, its two forms in the ratio they have at rest at e_rest (mV).
inline sim::DiffusionCell Cell_At_Rest(double e_rest) {
    sim::Couple couple;
    const double f_rt = 96485.33212 / (8.314462618 * couple.temperature_k) / 1000.0;
    const double ratio = std::exp(f_rt * (e_rest - couple.formal_potential_mv)); // O / R
    couple.oxidised_mM = ratio / (1.0 + ratio);
    couple.reduced_mM = 1.0 / (1.0 + ratio);
    return sim::DiffusionCell(couple);
}

// The cell's current at e after holding e for dt seconds (in `steps` steps), as counts of a
// 100 uA range.
inline double Held_Counts(sim::DiffusionCell& cell, double e, double dt, int steps) {
    for (int i = 0; i < steps; ++i)
        cell.step_potential(dt / steps, e);
    return -cell.current_a(e) / 1e-4 * 32767.0;
}

inline std::unique_ptr<Exp_Data> New_Window(App_Globals& g, int16_t tech) {
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, tech);
    return w;
}

// After the records are set: the run's axis, a 100 uA range and data to come.
inline void Derive(Exp_Data& w) {
    Set_All_Para_to_Run_the_Exp(w);
    w.FS_Value = 100.0;
    w.Y_Label = "Current (uA)";
    w.Has_Data = true;
    w.EXParameters.Points_Received = w.EXParameters.Points_Expected;
}

// The processed curve's point i (the received samples are the caller's).
inline void Store(Exp_Data& w, int32_t i, double counts) {
    const auto k = static_cast<size_t>(i);
    w.Raw_Data[k] = static_cast<int32_t>(std::lround(counts));
    w.Y_Data[k] = w.EXParameters.Sign * w.Raw_Data[k];
}

// e_initial → e_final at scan_rate mV/s, 1 mV per point.
inline std::unique_ptr<Exp_Data> LSV(App_Globals& g, int16_t e_initial, int16_t e_final,
                                     int16_t scan_rate, double e_rest) {
    auto w = New_Window(g, golb::Tech_LSV);
    auto& r = w->LSVParameters;
    r.E_Initial = e_initial;
    r.E_Final = e_final;
    r.Scan_Rate = scan_rate;
    r.Gain_Filter.FS_Index = 3;
    Check_dt(w->EXParameters, scan_rate);
    Derive(*w);
    sim::DiffusionCell cell = Cell_At_Rest(e_rest);
    for (int32_t i = 0; i <= w->EXParameters.Points_Expected; ++i) {
        const double e = w->X_Data[static_cast<size_t>(i)];
        Store(*w, i, Held_Counts(cell, e, i > 0 ? 1.0 / scan_rate : 0.0, i > 0 ? 1 : 0));
        w->Recv_Data[static_cast<size_t>(i)] = w->Raw_Data[static_cast<size_t>(i)];
    }
    return w;
}

// A staircase of step mV from e_initial to e_final with a square wave of amplitude mV at
// frequency Hz: the forward sample at the end of the half period a step ahead of the stair,
// the reverse at the end of the half period behind it; the point is forward − reverse.
inline std::unique_ptr<Exp_Data> SW(App_Globals& g, int16_t e_initial, int16_t e_final,
                                    int16_t step, int16_t amplitude, int16_t frequency,
                                    double e_rest) {
    auto w = New_Window(g, golb::Tech_SW);
    auto& r = w->SWParameters;
    r.E_Initial = e_initial;
    r.E_Final = e_final;
    r.Step_E = step;
    r.SW_Amplitude = amplitude;
    r.SW_Frequency = frequency;
    r.Gain_Filter.FS_Index = 3;
    Derive(*w);
    sim::DiffusionCell cell = Cell_At_Rest(e_rest);
    const double half = 0.5 / frequency;
    const int dir = e_final < e_initial ? -1 : 1;
    for (int32_t i = 0; i <= w->EXParameters.Points_Expected; ++i) {
        const auto k = static_cast<size_t>(i);
        const double e = w->X_Data[k];
        const auto forward =
            static_cast<int32_t>(std::lround(Held_Counts(cell, e + dir * amplitude, half, 4)));
        const auto reverse =
            static_cast<int32_t>(std::lround(Held_Counts(cell, e - dir * amplitude, half, 4)));
        Store(*w, i, forward - reverse);
        w->Recv_Data[2 * k] = forward;
        w->Recv_Data[2 * k + 1] = reverse;
    }
    return w;
}

// The points of a DP window whose records and axis are set: each step of its staircase held
// Pulse_Period − Pulse_Width ms (the first sample at its end), then a pulse of
// Pulse_Amplitude mV for Pulse_Width ms (the second sample); the point is the second sample −
// the first, the samples kept as received.
inline void Fill_DP(Exp_Data& w, double e_rest) {
    const auto& r = w.DPParameters;
    sim::DiffusionCell cell = Cell_At_Rest(e_rest);
    for (int32_t i = 0; i <= w.EXParameters.Points_Expected; ++i) {
        const auto k = static_cast<size_t>(i);
        const double e = w.X_Data[k];
        const auto base = static_cast<int32_t>(
            std::lround(Held_Counts(cell, e, (r.Pulse_Period - r.Pulse_Width) / 1000.0, 4)));
        const auto pulse = static_cast<int32_t>(
            std::lround(Held_Counts(cell, e + r.Pulse_Amplitude, r.Pulse_Width / 1000.0, 4)));
        Store(w, i, pulse - base);
        w.Recv_Data[2 * k] = base;
        w.Recv_Data[2 * k + 1] = pulse;
    }
}

// A DP window of a staircase of step mV from e_initial to e_final, pulses of amplitude mV
// for width_ms every period_ms (Fill_DP).
inline std::unique_ptr<Exp_Data> DP(App_Globals& g, int16_t e_initial, int16_t e_final,
                                    int16_t step, int16_t amplitude, int16_t period_ms,
                                    int16_t width_ms, double e_rest) {
    auto w = New_Window(g, golb::Tech_DP);
    auto& r = w->DPParameters;
    r.E_Initial = e_initial;
    r.E_Final = e_final;
    r.Step_E = step;
    r.Pulse_Amplitude = amplitude;
    r.Pulse_Period = period_ms;
    r.Pulse_Width = width_ms;
    r.Gain_Filter.FS_Index = 3;
    Derive(*w);
    Fill_DP(*w, e_rest);
    return w;
}

// Gaussian noise of standard deviation `fraction` of the curve's largest magnitude on the
// window's processed curve (Raw_Data, and Y_Data with it), from the seed. Box–Muller on the
// Mersenne twister, whose sequence the standard fixes, so a seed gives the same curve on
// every platform.
inline void Add_Noise(Exp_Data& w, double fraction, uint32_t seed) {
    const int32_t n = w.EXParameters.Points_Expected;
    double largest = 0.0;
    for (int32_t i = 0; i <= n; ++i)
        largest = std::max(largest, std::fabs(double(w.Raw_Data[static_cast<size_t>(i)])));
    const double sigma = fraction * largest;
    std::mt19937 random(seed);
    auto uniform = [&random] { return (random() + 0.5) / 4294967296.0; };
    for (int32_t i = 0; i <= n; ++i) {
        const double u1 = uniform(), u2 = uniform();
        const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
        const auto k = static_cast<size_t>(i);
        w.Raw_Data[k] = static_cast<int32_t>(std::lround(w.Raw_Data[k] + sigma * z));
        w.Y_Data[k] = w.EXParameters.Sign * w.Raw_Data[k];
    }
}

} // namespace simulated_voltammetry
