// What is connected to the simulated instrument's cell leads, and the planar-diffusion
// model of a reversible one-electron couple that stands for a real electrochemical cell.
#ifndef QUORVEL_SIM_CELL_MODEL_H
#define QUORVEL_SIM_CELL_MODEL_H

#include <vector>

namespace sim {

// A reversible couple O + n e- <-> R in a still solution at a planar electrode.
struct Couple {
    double formal_potential_mv = 400; // E0'
    double oxidised_mM = 0;           // bulk concentration of O
    double reduced_mM = 1;            // bulk concentration of R
    double diffusion_cm2_s = 1e-5;    // the same for both forms
    double area_cm2 = 0.0707;         // a 3 mm disk
    double temperature_k = 298.15;
    int electrons = 1;
};

// The external cell, and the values the instrument reads besides currents.
struct CellModel {
    enum class External { Couple, Resistor, Open };
    External external = External::Couple;
    Couple couple;
    double external_resistance_ohm = 1e4; // with External::Resistor
    // Reported by the IR-compensation test: the solution resistance and, with the
    // double-layer capacitance, the cell's time constant.
    double solution_resistance_ohm = 100;
    double double_layer_uF = 1.4;
    // What the data-acquisition input reads.
    double external_input_mv = 0;
};

// Planar semi-infinite diffusion of the couple, solved with backward-Euler steps on an
// expanding grid (fine near the electrode, reaching centimetres into the solution), so any
// step length is stable and runs from microseconds to hours are followed. The two forms
// have the same diffusion coefficient, so their sum is the same everywhere and only O is
// tracked.
class DiffusionCell {
public:
    explicit DiffusionCell(const Couple& couple);

    // Bulk concentrations everywhere.
    void reset();

    // Advances by dt seconds with the electrode held at e_mv.
    void step_potential(double dt, double e_mv);
    // Advances by dt seconds with an anodic current (A; negative: cathodic) forced through.
    void step_current(double dt, double current_a);
    // Advances by dt seconds with no current (the cell switched off).
    void step_open(double dt);

    // The anodic current (A) with the electrode at e_mv, the solution as it stands.
    double current_a(double e_mv) const;
    // The electrode's potential (mV) by the surface concentrations. When one form is
    // exhausted there is none: ±1e9 mV, which any range clips.
    double potential_mv() const;
    // The open-circuit potential: as potential_mv, but with the surface ratio held
    // within 1e-6 .. 1e6, so a solution of one form alone still reads a finite value.
    double rest_potential_mv() const;

    const Couple& couple() const { return couple_; }

private:
    enum class Boundary { Potential, Current, None };
    void solve(double dt, Boundary boundary, double value);
    double surface_fraction(double e_mv) const; // share of O at the surface under Nernst

    Couple couple_;
    double total_ = 0;      // mol/cm3 of O and R together
    double bulk_o_ = 0;     // mol/cm3
    double nf_rt_ = 0;      // nF/RT per mV
    double nfa_ = 0;        // nFA, C/mol times cm2
    std::vector<double> h_; // h_[i] = x[i] - x[i-1], i >= 1
    std::vector<double> c_; // concentration of O at each node, node 0 at the electrode
    std::vector<double> lower_, diag_, upper_, rhs_; // scratch for the tridiagonal solve
};

} // namespace sim

#endif
