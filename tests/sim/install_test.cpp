// The way the program's own tests reach the simulated instrument: installed as the link
// library's transport and driven through the C interface, the clock advanced by hand.
#include "api.h"
#include "hand_records.h"
#include "link/data_home.h"
#include "sim_instrument.h"
#include "tunvex.h"

#include <gtest/gtest.h>

using namespace sim;

namespace {

int post(int32_t id, const Message& m, bool need_reply = false) {
    return LX_post(id, m[0], static_cast<int16_t>(m.size() - 1), m.data() + 1, need_reply, 0);
}

// Takes the next message through the C interface, waiting for the reader to have it.
Message pull() {
    if (!eventually([] { return LX_inQuery(1) > 0; })) return {};
    int32_t device = 0;
    int16_t command = 0, length = 1024;
    std::vector<uint8_t> data(1024);
    if (LX_pull(1, &device, &command, &length, data.data()) <= 0) return {};
    Message m{static_cast<uint8_t>(command)};
    m.insert(m.end(), data.begin(), data.begin() + length);
    return m;
}

} // namespace

TEST(SimInstall, TheLinkLibraryOpensTheInstalledInstrument) {
    DataHome home(false);
    tunvex::reset_library();
    auto instrument = std::make_shared<Instrument>(ClockMode::Manual);
    install(instrument);

    int window = 0;
    ASSERT_EQ(LX_register(&window, 0), 1);
    const int32_t id = LX_openDev(1, 1, 0, 26, 0);
    ASSERT_GT(id, 0);
    EXPECT_GT(post(id, {1}, true), 0);
    EXPECT_EQ(pull(), (Message{1, '5', '1', '2', 's', 2}));

    // The manual clock: an alarm two seconds on comes when the test moves the clock.
    for (const Message& m :
         {hand::stored(25, 26, {88, 101}), hand::time_line({{25, 26, 2, 0}}), hand::tline_go()})
        EXPECT_GT(post(id, m), 0);
    EXPECT_EQ(LX_inQuery(1), 0);
    instrument->advance(2 * k_second);
    EXPECT_EQ(pull(), (Message{55, 88, 101}));

    EXPECT_EQ(LX_closeDev(id), 0);
    EXPECT_EQ(LX_deregister(1, 0), 0);
    uninstall();
    tunvex::reset_library();
    EXPECT_TRUE(instrument->protocol_errors().empty());
}
