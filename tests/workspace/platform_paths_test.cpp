#include "records/platform_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(PlatformPaths, DataFolderFollowsXdg) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/quorvel-xdg-test/", 1);
    EXPECT_EQ(platform::User_Data_Folder(), "/tmp/quorvel-xdg-test");
    const std::string own = platform::Program_Data_Folder();
    EXPECT_EQ(own, "/tmp/quorvel-xdg-test/Orvo/Quorvel/");
    EXPECT_TRUE(platform::Folder_Exists(own));
    // A relative value is not a valid XDG path and is ignored.
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_NE(platform::User_Data_Folder(), "relative");
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(PlatformPaths, ProgramFolderHoldsTheExecutable) {
    const std::string folder = platform::Program_Folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(platform::Folder_Exists(folder));
    EXPECT_FALSE(platform::File_Exists(folder));
}
