/*
 * Implements the diffusion model declared in cell_model.h. The constructor lays out a 201-node
 * grid whose intervals grow away from the electrode, converts the couple's concentrations to
 * mol/cm3 and sizes the scratch rows. Each step builds one tridiagonal backward-Euler system whose
 * row 0 depends on the boundary kind, and solves it in place into c_. The const readers derive the
 * current from the near-electrode profile and the potential from the surface concentration, so a
 * step must run before they see a change.
 */
#include "cell_model.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double k_faraday = 96485.33212; // C/mol
constexpr double k_gas = 8.314462618;     // J/(mol K)
constexpr int k_nodes = 200;
// Each interval is 6% longer than the one before, so the 200 intervals reach first·(1.06^200 −
// 1)/0.06, about 3.84 cm for D = 1e-5 cm2/s.
constexpr double k_growth = 1.06;
// The first interval for D = 1e-5 cm2/s: a few microseconds of diffusion.
constexpr double k_first_interval_cm = 2e-6;
constexpr double k_no_potential_mv = 1e9;

} // namespace

DiffusionCell::DiffusionCell(const Couple& couple) : couple_(couple) {
    // The floor keeps the square root and every d·dt/h term positive even for a zero or negative
    // coefficient.
    const double d = std::max(couple_.diffusion_cm2_s, 1e-12);
    couple_.diffusion_cm2_s = d;
    // The intervals scale with √(D/1e-5); for D = 4e-6 the first interval is about 1.26e-6 cm.
    const double first = k_first_interval_cm * std::sqrt(d / 1e-5);
    h_.assign(k_nodes + 1, 0);
    for (int i = 1; i <= k_nodes; ++i)
        h_[i] = first * std::pow(k_growth, i - 1);
    // 1 mM is 1e-6 mol/cm3; negative inputs count as zero.
    total_ = std::max(couple_.oxidised_mM + couple_.reduced_mM, 0.0) * 1e-6;
    bulk_o_ = std::max(couple_.oxidised_mM, 0.0) * 1e-6;
    const int n = std::max(couple_.electrons, 1);
    // Division by 1000 gives the factor per mV: for n = 1 at 298.15 K it is about 0.0389, so 59.16
    // mV changes the ratio tenfold.
    nf_rt_ = n * k_faraday / (k_gas * std::max(couple_.temperature_k, 1.0)) / 1000.0;
    nfa_ = n * k_faraday * std::max(couple_.area_cm2, 0.0);
    lower_.assign(k_nodes + 1, 0);
    diag_.assign(k_nodes + 1, 0);
    upper_.assign(k_nodes + 1, 0);
    rhs_.assign(k_nodes + 1, 0);
    reset();
}

void DiffusionCell::reset() {
    c_.assign(k_nodes + 1, bulk_o_);
}

double DiffusionCell::surface_fraction(double e_mv) const {
    // theta / (1 + theta) with theta = exp(nF/RT (E - E0')), without overflow.
    const double x = nf_rt_ * (e_mv - couple_.formal_potential_mv);
    // At E = E0' the fraction is 0.5; 59.16 mV above it x ≈ 2.303 and the fraction is 1/1.1 ≈
    // 0.909. The clamp keeps exp within double range.
    return 1.0 / (1.0 + std::exp(-std::clamp(x, -700.0, 700.0)));
}

void DiffusionCell::solve(double dt, Boundary boundary, double value) {
    // No time step or no couple at all leaves the profile unchanged.
    if (dt <= 0 || total_ <= 0) return;
    const double d = couple_.diffusion_cm2_s;
    const int m = k_nodes;
    // Interior nodes: control volume (h_i + h_i+1) / 2.
    for (int i = 1; i < m; ++i) {
        const double a = d * dt / h_[i];
        const double b = d * dt / h_[i + 1];
        const double v = 0.5 * (h_[i] + h_[i + 1]);
        lower_[i] = -a;
        upper_[i] = -b;
        // Backward Euler: v·c_new − a(c[i−1] − c[i]) − b(c[i+1] − c[i]) = v·c_old, so the rows are
        // diagonally dominant and the sweep below needs no pivoting.
        diag_[i] = v + a + b;
        rhs_[i] = v * c_[i];
    }
    // The far end stays at the bulk.
    lower_[m] = 0;
    diag_[m] = 1;
    rhs_[m] = bulk_o_;
    upper_[m] = 0;
    if (boundary == Boundary::Potential) {
        diag_[0] = 1;
        upper_[0] = 0;
        // The surface concentration is fixed by the Nernst share of the total.
        rhs_[0] = total_ * surface_fraction(value);
    } else {
        // Half a control volume at the electrode, with the flux of O the current makes.
        const double flux = boundary == Boundary::Current && nfa_ > 0 ? value / nfa_ : 0.0;
        const double b = d * dt / h_[1];
        diag_[0] = 0.5 * h_[1] + b;
        upper_[0] = -b;
        rhs_[0] = 0.5 * h_[1] * c_[0] + dt * flux;
    }
    lower_[0] = 0;
    // Thomas algorithm.
    for (int i = 1; i <= m; ++i) {
        const double w = lower_[i] / diag_[i - 1];
        diag_[i] -= w * upper_[i - 1];
        rhs_[i] -= w * rhs_[i - 1];
    }
    c_[m] = rhs_[m] / diag_[m];
    for (int i = m - 1; i >= 0; --i)
        c_[i] = (rhs_[i] - upper_[i] * c_[i + 1]) / diag_[i];
}

void DiffusionCell::step_potential(double dt, double e_mv) {
    solve(dt, Boundary::Potential, e_mv);
}

void DiffusionCell::step_current(double dt, double current_a) {
    solve(dt, Boundary::Current, current_a);
}

void DiffusionCell::step_open(double dt) {
    solve(dt, Boundary::None, 0);
}

double DiffusionCell::current_a(double e_mv) const {
    if (total_ <= 0) return 0;
    // Second-order one-sided gradient of O at the electrode on the uneven grid.
    const double c0 = total_ * surface_fraction(e_mv);
    const double h1 = h_[1], h2 = h_[2];
    // Fits a parabola through nodes 0, 1 and 2 at 0, h1 and h1 + h2, with node 0 taken from Nernst
    // at e_mv rather than from c_.
    const double gradient = -(2 * h1 + h2) / (h1 * (h1 + h2)) * c0 + (h1 + h2) / (h1 * h2) * c_[1] -
                            h1 / (h2 * (h1 + h2)) * c_[2];
    // O leaving the electrode is made by oxidation: an anodic current.
    return -nfa_ * couple_.diffusion_cm2_s * gradient;
}

double DiffusionCell::potential_mv() const {
    if (total_ <= 0) return 0;
    const double o = c_[0];
    const double r = total_ - o;
    // A zero or negative O or R surface amount has no logarithm, so the ±1e9 mV sentinel is
    // returned.
    if (o <= 0) return -k_no_potential_mv;
    if (r <= 0) return k_no_potential_mv;
    return couple_.formal_potential_mv + std::log(o / r) / nf_rt_;
}

double DiffusionCell::rest_potential_mv() const {
    if (total_ <= 0) return couple_.formal_potential_mv;
    const double o = std::clamp(c_[0], 0.0, total_);
    // The 1e-300 floor keeps the division finite when O fills the surface.
    const double ratio = std::clamp(o / std::max(total_ - o, 1e-300), 1e-6, 1e6);
    return couple_.formal_potential_mv + std::log(ratio) / nf_rt_;
}

} // namespace sim
