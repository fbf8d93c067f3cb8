// Cyclic voltammograms of the simulated instrument's cell (a reversible one-electron couple,
// E0' 400 mV, planar diffusion) in a CV window: the window's sweep is built by its own
// derivation and each point's current is the cell's at that potential, in counts of the
// window's range (reduction current positive, as the instrument's counts are).
#pragma once

#include "cell_model.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "techniques/cv_run_data.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace simulated_cv {

// A CV window of segments e_initial → e_switch → e_final (two segments) at scan_rate mV/s,
// its points the cell's currents; the solution at rest at e_rest before the sweep. The
// range is 100 µA, so the couple's peaks (about 27 µA at 200 mV/s) stand some 9000 counts
// high. Peak search: tailing, the technique's own minimum width and height.
inline std::unique_ptr<Exp_Data> Window(App_Globals& g, int16_t e_initial, int16_t e_switch,
                                        int16_t e_final, int16_t scan_rate, double e_rest) {
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, golb::Tech_CV);
    auto& cv = w->CVParameters;
    cv.Segments = 2;
    cv.E_Initial = e_initial;
    cv.E_Switch1 = e_switch;
    cv.E_Final = e_final;
    cv.Scan_Rate = scan_rate;
    cv.Gain_Filter.FS_Index = 3; // 100 uA
    Check_dt(w->EXParameters, scan_rate);
    Set_All_CV_Para_to_Run_the_Exp(*w);
    w->FS_Value = 100.0;
    w->Y_Label = "Current (uA)";
    w->EXParameters.Peak_Shape = 0;
    w->Has_Data = true;
    const int32_t n = w->EXParameters.Points_Expected;
    w->EXParameters.Points_Received = n;

    // The solution's ratio of the two forms is the one at rest at e_rest.
    sim::Couple couple;
    couple.reduced_mM = 1.0;
    const double f_rt = 96485.33212 / (8.314462618 * couple.temperature_k) / 1000.0;
    couple.oxidised_mM = std::exp(f_rt * (e_rest - couple.formal_potential_mv));
    sim::DiffusionCell cell(couple);
    const double seconds_per_point = 1.0 / scan_rate;
    const double full_scale = 1e-4;
    for (int32_t i = 0; i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        const double e = w->X_Data[k];
        if (i > 0) cell.step_potential(seconds_per_point, e);
        const double counts = -cell.current_a(e) / full_scale * 32767.0;
        w->Raw_Data[k] = w->Recv_Data[k] = static_cast<int32_t>(std::lround(counts));
        w->Y_Data[k] = w->EXParameters.Sign * w->Raw_Data[k];
    }
    return w;
}

} // namespace simulated_cv
