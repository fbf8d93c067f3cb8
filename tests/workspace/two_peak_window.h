// The curve the peak tests share: two reduction peaks (2000 counts deep at points 150 and
// 300) on a background falling 5 counts per point, in a one-segment sweep window.
#pragma once

#include "records/exp_data.h"

#include <cmath>
#include <cstdint>

inline int32_t Two_Peak_Raw(int i) {
    const double g1 = std::exp(-(i - 150.0) * (i - 150.0) / 450.0);
    const double g2 = std::exp(-(i - 300.0) * (i - 300.0) / 450.0);
    return static_cast<int32_t>(std::lround(-5.0 * i - 2000 * g1 - 2000 * g2));
}

// Points 0..n of the curve in w (Y_Data = Sign × Raw_Data) on a plot 80..1160 × 40..730, x
// rising by `step` per point, or falling from n × step to 0 with `falling`; minimum peak
// width 50. The ranges are the caller's.
inline void Fill_Two_Peak_Sweep(Exp_Data& w, int n = 450, int step = 1, bool falling = false) {
    w.Plot_Left = 80;
    w.Plot_Right = 1160;
    w.Plot_Top = 40;
    w.Plot_Bottom = 730;
    w.Has_Data = true;
    w.EXParameters.Points_Expected = n;
    w.EXParameters.Points_Received = n;
    w.EXParameters.Init_Dir = falling ? -1 : 1;
    w.Seg_Ends[1] = n;
    w.Peak_Min_Width = 50;
    for (int i = 0; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        w.X_Data[k] = (falling ? n - i : i) * step;
        w.Raw_Data[k] = Two_Peak_Raw(i);
        w.Y_Data[k] = w.EXParameters.Sign * w.Raw_Data[k];
    }
}
