#include "datafiles/export_path.h"

#include "records/exp_data.h"
#include "records/platform_paths.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A new window, a loaded one and a saved one name their exports from the same place: the
// data file's folder and stem.
TEST(Export_Path, Beside_The_Data_File_Whatever_The_History) {
    struct Case {
        const char* file_name;
        const char* data_path;
        std::string expected;
    };
    const std::string cwd = platform::Current_Folder();
    const Case cases[] = {
        {"Test1.CV0", "", cwd + "Test1_Semi.dat"},                   // new window
        {"/data/Run1", "/data/Run1.CV0", "/data/Run1_Semi.dat"},     // loaded
        {"/data/Run1.CV0", "/data/Run1.CV0", "/data/Run1_Semi.dat"}, // saved
        {"Test2.CV0", "Test2.CV0", cwd + "Test2_Semi.dat"},          // renamed new window
        {"/d.v2/Zn.a.CV0", "/d.v2/Zn.a.CV0", "/d.v2/Zn.a_Semi.dat"}, // dots in names
        {"/d.v2/Zn", "/d.v2/Zn", "/d.v2/Zn_Semi.dat"},               // no extension
    };
    for (const Case& c : cases) {
        auto w = std::make_unique<Exp_Data>();
        w->EXParameters.File_Name = c.file_name;
        w->Data_Path = c.data_path;
        EXPECT_EQ(ecfiles::Export_Path(*w, "_Semi.dat"), c.expected) << c.file_name;
    }
}

} // namespace
