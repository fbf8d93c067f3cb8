// A build of the shared library whose default transport is simulated: the program sees an
// instrument through the C interface alone.
#include "data_home.h"
#include "tunvex.h"

#include <gtest/gtest.h>

TEST(LinkSimulatedLibrary, OpensPostsAndPulls) {
    DataHome home(false);
    int window = 0;
    ASSERT_EQ(LX_register(&window, 0), 1);
    const int32_t id = LX_openDev(1, 0, 0, 26, 0);
    EXPECT_EQ(id, 0x01000000 + 26 * 256 + 1);
    EXPECT_EQ(LX_post(id, 1, 0, nullptr, 1, 0), 1);
    ASSERT_TRUE(eventually([] { return LX_inQuery(1) == 1; }));
    int32_t device = 0;
    int16_t command = 0, length = 4;
    uint8_t data[4] = {};
    EXPECT_EQ(LX_pull(1, &device, &command, &length, data), 1);
    EXPECT_EQ(device, id);
    EXPECT_EQ(command, 1);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(data[1], 3);
    EXPECT_EQ(LX_closeDev(id), 0);
    EXPECT_EQ(LX_deregister(1, 0), 0);
}
