// The real library's default transport: USB HID devices through hidapi.
#include "hid_transport.h"

namespace tunvex {

std::shared_ptr<Transport> make_default_transport() {
    return std::make_shared<HidapiTransport>();
}

} // namespace tunvex
