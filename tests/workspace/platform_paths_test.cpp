#include "records/platform_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A page that comes with the program is read from beside it (the build tree), else from the
// data folder of an installed tree (<prefix>/share/quorvel for <prefix>/bin); when neither has
// it, the path beside the program is what a message names.
TEST(PlatformPaths, ProgramFileBesideTheProgramElseInTheInstalledDataFolder) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/program_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path prefix = pattern;
    const fs::path bin = prefix / QUORVEL_TEST_BINDIR;
    const fs::path data = prefix / QUORVEL_TEST_DATADIR / "quorvel";
    const std::string name = "html/index.html";
    platform::Set_Program_Folder(bin.string());
    struct Case {
        bool beside, installed;
        fs::path expected;
    };
    const Case cases[] = {
        {false, false, bin / name},
        {false, true, data / name},
        {true, true, bin / name},
        {true, false, bin / name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "beside " << c.beside << ", installed " << c.installed);
        for (const auto& [wanted, folder] :
             {std::pair{c.beside, bin}, std::pair{c.installed, data}}) {
            fs::remove_all(folder);
            fs::create_directories(folder / "html");
            if (wanted) std::ofstream(folder / name) << "<html></html>";
        }
        const std::string found = platform::Program_File(name);
        if (c.beside || c.installed) {
            std::error_code error;
            EXPECT_EQ(fs::canonical(found, error), fs::canonical(c.expected)) << found;
        } else {
            EXPECT_EQ(found, c.expected.string());
        }
    }
    platform::Set_Program_Folder({});
    fs::remove_all(prefix);
}
