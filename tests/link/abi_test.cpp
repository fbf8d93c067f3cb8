// The shared library as a program sees it: the C interface by name, nothing else.
#include "data_home.h"
#include "tunvex.h"

#include <gtest/gtest.h>

TEST(LinkSharedLibrary, CallsThroughTheCInterface) {
    DataHome home(true);
    EXPECT_EQ(LX_Version(1, 0), 103);
    EXPECT_EQ(LX_register(nullptr, 0), -20);
    EXPECT_EQ(home.read_log("travic.txt"), "LX_register()\n");
    char text[32];
    EXPECT_EQ(LX_Error(-20, sizeof text, text), 15);
    EXPECT_STREQ(text, "hWnd is invalid");
    EXPECT_EQ(LX_outQuery(300), -30);
    EXPECT_EQ(LX_inQuery(1), 0);
}
