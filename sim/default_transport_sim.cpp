// The default transport of the simulated build of libtunvex.so (sim-lib/, used by
// scripts/run --simulated): the simulated instrument on the real-time clock, with its
// external cell a reversible couple. One instrument for the life of the process, so it
// keeps its state when the program closes the device and opens it again.
#include "sim_instrument.h"

namespace tunvex {

std::shared_ptr<Transport> make_default_transport() {
    static const auto instrument = std::make_shared<sim::Instrument>(sim::ClockMode::RealTime);
    return sim::make_transport(instrument);
}

} // namespace tunvex
