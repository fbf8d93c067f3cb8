/*
 * Derives a CV window's run data. Build_Cyclic_Sweep walks the vertices segment by segment through
 * Add_CV_Segment, which shares a running point count n and segment number s with it.
 * Add_CV_Segment writes the 1 mV ramp into X_Data and each segment's end into Seg_Ends. After the
 * ramp come the sweep direction, the point count, the zero index and the label. Check_dt quantises
 * the sample interval, and the potentials rule refuses zero-length segments.
 * Set_All_CV_Para_to_Run_the_Exp builds the sweep from CVParameters, then adds the current label
 * and the sign panel text.
 */
#include "techniques/cv_run_data.h"

#include "records/golb_var.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

const char* const Potentials_Message = "Error: in Potential(s)";

namespace {

// Points_Expected of a run that does not fit: above the limit, so that the Apply reports it.
constexpr int32_t Overflow_Mark = 64010;
// The Zero_Index passed on for a ramp that never reaches 0 mV.
constexpr int32_t No_Zero_Point = -20000;

} // namespace

int16_t Check_dt(EXParameters& ex, int16_t scan_rate) {
    const int rate = std::max<int>(scan_rate, 1);
    double dt = 1.0 / (rate * 10.0);
    int16_t exponent = 0;
    int32_t mantissa = 0;
    golb::Round_to_16Bit(dt, exponent, mantissa);
    ex.Dt = dt;
    ex.Dt_Exp = exponent;
    ex.Dt_Mant = mantissa;
    // The rate is worked out again from the quantised dt, so the caller sees the rate the stored
    // interval really gives. The clamp keeps it within int16_t.
    const double real_rate = std::nearbyint(0.1 / dt);
    return static_cast<int16_t>(std::clamp(real_rate, 1.0, 32767.0));
}

void Add_CV_Segment(Exp_Data& w, int32_t& n, int& s, int16_t a, int16_t b) {
    const int d = static_cast<int>(b) - static_cast<int>(a);
    const int step = d > 0 ? 1 : (d < 0 ? -1 : 0);
    const int length = std::abs(d);
    // Once n has overflowed (64010), later segments write nothing but still advance n and s.
    if (n <= golb::Max_Points) {
        auto& x = w.X_Data;
        const auto at = [&](int32_t i) -> int32_t& { return x[static_cast<size_t>(i)]; };
        at(n) = a;
        // The cap stops the loop at index 64000 even when the segment crosses it. For example, n =
        // 63990 with length 20 writes 63991..64000, then n becomes 64010.
        const int32_t last = std::min<int32_t>(n + length, golb::Max_Points);
        for (int32_t i = n + 1; i <= last; ++i)
            at(i) = at(i - 1) + step;
    }
    n += length;
    if (n > golb::Max_Points) n = Overflow_Mark;
    ++s;
    // Consecutive segments share their vertex point, because the next call rewrites x[n] with the
    // same potential. So Seg_Ends[s] is one past that vertex: 0 → 100 mV gives x[0..100] and
    // Seg_Ends[1] = 101.
    if (s < Exp_Data::Seg_Ends_Size) w.Seg_Ends[static_cast<size_t>(s)] = n + 1;
}

CV_Vertex CV_Potentials_Fault(int segments, int16_t e_initial, int16_t e_switch1, int16_t e_switch2,
                              int16_t e_final) {
    if (segments <= 1) return e_initial == e_final ? CV_Vertex::Final : CV_Vertex::None;
    if (segments == 2)
        return e_switch1 == e_initial || e_switch1 == e_final ? CV_Vertex::Switch1
                                                              : CV_Vertex::None;
    // Segment 1 runs from E_Initial to E_Switch1, and segment 2 from E_Switch1 to E_Switch2.
    if (e_switch1 == e_initial || e_switch1 == e_switch2) return CV_Vertex::Switch1;
    // An even count ends with E_Switch1 → E_Final, an odd count with E_Switch2 → E_Final.
    if (segments % 2 == 0) return e_switch1 == e_final ? CV_Vertex::Switch1 : CV_Vertex::None;
    return e_switch2 == e_final ? CV_Vertex::Switch2 : CV_Vertex::None;
}

bool CV_Potentials_OK(int segments, int16_t e_initial, int16_t e_switch1, int16_t e_switch2,
                      int16_t e_final) {
    return CV_Potentials_Fault(segments, e_initial, e_switch1, e_switch2, e_final) ==
           CV_Vertex::None;
}

bool CV_Potentials_OK(const CVParameters& cv) {
    return CV_Potentials_OK(cv.Segments, cv.E_Initial, cv.E_Switch1, cv.E_Switch2, cv.E_Final);
}

std::string CV_Current_Label(int16_t hcb9_flag, int16_t fs_index) {
    if (hcb9_flag == 1) return fs_index == 0 ? "Current (Amp)" : "Current (mA)";
    return golb::Current_Label(fs_index);
}

void Set_Current_Label(Exp_Data& w) {
    w.Y_Label = CV_Current_Label(w.EXParameters.HCB9_Flag, w.CVParameters.Gain_Filter.FS_Index);
}

bool Build_Cyclic_Sweep(Exp_Data& w, const Cyclic_Sweep& cv) {
    const int segments = std::max(cv.Segments, 1);

    // 1. x range from the vertices the sweep visits.
    int lowest = 10000, highest = -10000;
    const auto visit = [&](int16_t e) {
        lowest = std::min<int>(lowest, e);
        highest = std::max<int>(highest, e);
    };
    visit(cv.E_Initial);
    visit(cv.E_Final);
    if (segments >= 2) visit(cv.E_Switch1);
    if (segments >= 3) visit(cv.E_Switch2);
    // Sign −1 puts the lowest potential on the left. Every other sign reverses the axis.
    if (w.EXParameters.Sign == -1) {
        w.X_Min = lowest;
        w.X_Max = highest;
    } else {
        w.X_Min = highest;
        w.X_Max = lowest;
    }

    // 2. The segments the plot shows.
    w.CV_Segments.reset();
    // Bit k stands for segment k; bit 0 stays clear.
    for (int k = 1; k <= std::min(segments, 255); ++k)
        w.CV_Segments.set(static_cast<size_t>(k));

    // 3. and 4. The ramp, one point per mV.
    int32_t n = 0;
    int s = 0;
    w.X_Data[0] = cv.E_Initial;
    w.Seg_Ends[0] = 0;
    if (segments == 1) {
        Add_CV_Segment(w, n, s, cv.E_Initial, cv.E_Final);
    } else {
        Add_CV_Segment(w, n, s, cv.E_Initial, cv.E_Switch1);
        // The middle segments alternate: 4 segments give I→S1, S1→S2, S2→S1, S1→F.
        for (int k = 2; k <= segments - 1; ++k) {
            if (k % 2 == 0)
                Add_CV_Segment(w, n, s, cv.E_Switch1, cv.E_Switch2);
            else
                Add_CV_Segment(w, n, s, cv.E_Switch2, cv.E_Switch1);
        }
        Add_CV_Segment(w, n, s, segments % 2 == 0 ? cv.E_Switch1 : cv.E_Switch2, cv.E_Final);
    }

    // 6. Direction of the first sweep and the point count.
    const int16_t first_end = segments == 1 ? cv.E_Final : cv.E_Switch1;
    // Equal potentials count as a positive first sweep.
    w.EXParameters.Init_Dir = first_end < cv.E_Initial ? -1 : 1;
    w.EXParameters.Points_Expected = n;
    // A run that does not fit returns here with Points_Expected 64010, before Zero_Index and the
    // labels are set.
    if (n > golb::Max_Points) return false;

    // 7. Zero point and x label.
    para_check::Set_Zero_Index(w, n, No_Zero_Point);
    w.X_Label = "Potential (mV)";
    return true;
}

Run_Data_Result Set_All_CV_Para_to_Run_the_Exp(Exp_Data& w) {
    const CVParameters& cv = w.CVParameters;
    Run_Data_Result result;
    if (!Build_Cyclic_Sweep(w,
                            {cv.Segments, cv.E_Initial, cv.E_Switch1, cv.E_Switch2, cv.E_Final})) {
        result.Too_Long = true;
        return result;
    }
    Set_Current_Label(w);
    result.Sign_Panel = para_check::Sign_Panel_Text(w.EXParameters.Sign);
    return result;
}
