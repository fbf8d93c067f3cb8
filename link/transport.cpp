#include "transport.h"

namespace tunvex {

int HidDevice::read_reports(uint8_t* reports, int max_reports, int timeout_ms) {
    if (max_reports <= 0) return 0;
    int got = read_report(reports, timeout_ms);
    if (got <= 0) return got;
    int count = 1;
    // The rest only as far as they already wait; a failure shows on the next call.
    while (count < max_reports && read_report(reports + count * k_report_size, 0) == 1)
        ++count;
    return count;
}

int HidDevice::read_batch(uint8_t* reports, int max_reports, int timeout_ms, ReportLoss& loss) {
    const int count = read_reports(reports, max_reports, timeout_ms);
    loss = ReportLoss{};
    loss.lost = count > 0 && count == input_buffers();
    return count;
}

std::unique_ptr<HidDevice> Transport::open_checked(const std::string& path, OpenFailure& failure) {
    auto device = open(path);
    if (!device) failure = OpenFailure{};
    return device;
}

namespace {

TransportFactory& factory_slot() {
    static TransportFactory factory;
    return factory;
}

std::shared_ptr<Transport>& transport_slot() {
    static std::shared_ptr<Transport> transport;
    return transport;
}

} // namespace

void set_transport_factory(TransportFactory factory) {
    factory_slot() = std::move(factory);
    transport_slot().reset();
}

std::shared_ptr<Transport> current_transport() {
    auto& transport = transport_slot();
    if (!transport) transport = factory_slot() ? factory_slot()() : make_default_transport();
    return transport;
}

} // namespace tunvex
