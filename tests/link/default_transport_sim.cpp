// The default transport of a simulated build of the library, as a later simulated
// instrument plugs in: one instrument that answers the handshake and replies to command 1.
#include "sim_device.h"

namespace tunvex {

std::shared_ptr<Transport> make_default_transport() {
    auto transport = std::make_shared<SimTransport>();
    transport->add_instrument()->set_reply(1, {{1, 0x01, 0x03}});
    return transport;
}

} // namespace tunvex
