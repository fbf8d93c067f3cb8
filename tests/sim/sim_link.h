// A simulated instrument on the manual clock, opened through the link's own device layer
// (discovery, handshake, reader thread, framing), as the program reaches it.
#ifndef TESTS_SIM_SIM_LINK_H
#define TESTS_SIM_SIM_LINK_H

#include "device.h"
#include "link/data_home.h"
#include "sim_instrument.h"

#include <gtest/gtest.h>

#include <algorithm>

class SimLink : public testing::Test {
protected:
    void SetUp() override {
        transport = sim::make_transport(instrument);
        device = tunvex::device_create(*transport, 26, 0);
        ASSERT_NE(device, nullptr);
        consumed_ = instrument->sent().size(); // the handshake's answer, taken by the link
    }

    // Posts a message as the link library does.
    int post(const sim::Message& m) {
        return tunvex::write_packet(device->writer, m[0], m.data() + 1,
                                    static_cast<int>(m.size()) - 1);
    }
    void post_all(const std::vector<sim::Message>& messages) {
        for (const auto& m : messages)
            ASSERT_EQ(post(m), 0);
    }

    // Every message the instrument has sent since the last call, as the link hands them
    // over.
    std::vector<sim::Message> take() {
        const size_t target = instrument->sent().size();
        std::vector<sim::Message> got;
        while (consumed_ < target) {
            if (!eventually([&] { return device->reader.Msgs_Waiting.load() > 0; })) break;
            std::vector<uint8_t> data(1024);
            uint8_t command = 0;
            const int n = tunvex::reader_take_message(device->reader, &command, data.data(),
                                                      static_cast<int>(data.size()));
            if (n < 0) break;
            sim::Message m{command};
            m.insert(m.end(), data.begin(), data.begin() + std::min(n, 1024));
            got.push_back(std::move(m));
            ++consumed_;
        }
        return got;
    }

    static std::vector<sim::Message> of_code(const std::vector<sim::Message>& all, uint8_t code) {
        std::vector<sim::Message> some;
        for (const auto& m : all)
            if (m[0] == code) some.push_back(m);
        return some;
    }

    DataHome home{false};
    std::shared_ptr<sim::Instrument> instrument =
        std::make_shared<sim::Instrument>(sim::ClockMode::Manual);
    std::shared_ptr<tunvex::Transport> transport;
    std::unique_ptr<tunvex::Device> device;

private:
    size_t consumed_ = 0;
};

#endif
