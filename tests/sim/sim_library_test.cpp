// The simulated build of libtunvex.so (sim-lib/, what scripts/run --simulated loads): the
// program finds an instrument through the C interface alone, with the real-time clock.
#include "link/data_home.h"
#include "tunvex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> pull(int16_t& command) {
    std::vector<uint8_t> data(1024);
    if (!eventually([] { return LX_inQuery(1) > 0; })) return {};
    int32_t device = 0;
    int16_t length = 1024;
    if (LX_pull(1, &device, &command, &length, data.data()) <= 0) return {};
    data.resize(static_cast<size_t>(length));
    return data;
}

} // namespace

TEST(SimLibrary, ConnectsAnswersAndRunsATimeLineOnItsOwnClock) {
    DataHome home(false);
    int window = 0;
    ASSERT_EQ(LX_register(&window, 0), 1);
    const int32_t id = LX_openDev(1, 1, 0, 26, 0);
    ASSERT_GT(id, 0);
    // The link dialog's sequence.
    EXPECT_GT(LX_post(id, 1, 0, nullptr, 1, 0), 0);
    const uint8_t cell_off[] = {49, 68, 0};
    EXPECT_GT(LX_post(id, 48, 3, cell_off, 0, 0), 0);
    const uint8_t relays[] = {49, 72, 0};
    EXPECT_GT(LX_post(id, 48, 3, relays, 0, 0), 0);
    int16_t command = 0;
    EXPECT_EQ(pull(command), (std::vector<uint8_t>{'5', '1', '2', 's', 2}));
    EXPECT_EQ(command, 1);

    // An alarm 30 ms on arrives by itself.
    const uint8_t alarm[] = {57, 25, 26, 2, 0, 88, 101};
    const uint8_t line[] = {49, 69, 1, 25, 26, 30, 0, 0, 0, 253};
    const uint8_t go[] = {49, 70};
    EXPECT_GT(LX_post(id, 48, sizeof alarm, alarm, 0, 0), 0);
    EXPECT_GT(LX_post(id, 48, sizeof line, line, 0, 0), 0);
    EXPECT_GT(LX_post(id, 48, sizeof go, go, 0, 0), 0);
    EXPECT_EQ(pull(command), (std::vector<uint8_t>{88, 101}));
    EXPECT_EQ(command, 55);

    EXPECT_EQ(LX_closeDev(id), 0);
    EXPECT_EQ(LX_deregister(1, 0), 0);
}
