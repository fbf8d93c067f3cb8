#include "techniques/run_options.h"

#include "instrument/receiver.h"
#include "records/golb_var.h"
#include "techniques/para_check.h"

#include <gtest/gtest.h>

using run_options::Field;

namespace {

run_options::Run_Options_Text good() {
    run_options::Run_Options_Text t;
    t.Delay = "5";
    t.Runs = "3";
    t.Start_Run_Number = "7";
    t.Base_Name = "Zn";
    return t;
}

} // namespace

TEST(RunOptions, EachEditIsCheckedInOrderAndNothingIsStoredOnAFailure) {
    struct Case {
        const char *delay, *runs, *start, *name;
        Field failed;
        std::string message;
    };
    const Case cases[] = {
        {"1", "3", "7", "Zn", Field::Delay, "Error: Delay Time, range: 2 to 3600 Sec"},
        {"3601", "99999", "7", "Zn", Field::Delay, "Error: Delay Time, range: 2 to 3600 Sec"},
        {"2", "10000", "7", "Zn", Field::Runs, "Error: ,Number of Runs, range: 0 to 9999"},
        {"2", "-1", "7", "Zn", Field::Runs, "Error: ,Number of Runs, range: 0 to 9999"},
        {"3600", "9999", "30001", "Zn", Field::Start_Run_Number, run_options::Text_Start_Range},
        {"3600", "9999", "-1", "Zn", Field::Start_Run_Number, run_options::Text_Start_Range},
        {"x", "3", "7", "Zn", Field::Delay, para_check::Conversion_Message("x")},
        {"5", "", "7", "Zn", Field::Runs, para_check::Conversion_Message("")},
        {"5", "3", "7", "../up", Field::Base_Name, run_options::Text_Base_Name},
        {"5", "3", "7", "a\\b", Field::Base_Name, run_options::Text_Base_Name},
    };
    for (const Case& c : cases) {
        run_options::Run_Options_Text t = good();
        t.Delay = c.delay;
        t.Runs = c.runs;
        t.Start_Run_Number = c.start;
        t.Base_Name = c.name;
        t.Auto_Save = true;
        BetweenExp b;
        b.Delay = 9;
        b.Base_Name = "kept";
        const auto out = run_options::Apply_Run_Options(t, b);
        EXPECT_EQ(out.Failed, c.failed) << c.delay << " " << c.runs << " " << c.start;
        EXPECT_EQ(out.Message, c.message);
        EXPECT_EQ(b.Delay, 9);
        EXPECT_EQ(b.Base_Name, "kept");
        EXPECT_FALSE(b.Series_Armed);
    }
}

TEST(RunOptions, AnApplyStoresEveryValueAndArmsTheSeriesWithAutoSave) {
    run_options::Run_Options_Text t = good();
    t.Stir = true;
    t.Purge = false;
    t.Auto_Save = true;
    BetweenExp b;
    b.Spare_Flag = true;
    b.Purge = 1;
    const auto out = run_options::Apply_Run_Options(t, b);
    EXPECT_EQ(out.Failed, Field::None);
    EXPECT_FALSE(out.Runs_Set_To_One);
    EXPECT_EQ(b.Delay, 5);
    EXPECT_EQ(b.Runs, 3);
    EXPECT_EQ(b.Start_Run_Number, 7);
    EXPECT_EQ(b.Base_Name, "Zn");
    EXPECT_EQ(b.Stir, 1);
    EXPECT_EQ(b.Purge, 0);
    EXPECT_TRUE(b.Auto_Save);
    EXPECT_TRUE(b.Series_Armed);
    EXPECT_FALSE(b.Spare_Flag);

    // The limits themselves are accepted; without Auto Save the series is not armed.
    t = good();
    t.Delay = "2";
    t.Runs = "0";
    t.Start_Run_Number = "30000";
    EXPECT_EQ(run_options::Apply_Run_Options(t, b).Failed, Field::None);
    EXPECT_EQ(b.Runs, 0);
    EXPECT_EQ(b.Start_Run_Number, 30000);
    EXPECT_FALSE(b.Series_Armed);
    EXPECT_EQ(run_options::Run_Options_of(b).Start_Run_Number, "30000");
}

TEST(RunOptions, AutoSaveOfNoRunsStoresOneRun) {
    run_options::Run_Options_Text t = good();
    t.Runs = "0";
    t.Auto_Save = true;
    BetweenExp b;
    const auto out = run_options::Apply_Run_Options(t, b);
    EXPECT_TRUE(out.Runs_Set_To_One);
    EXPECT_EQ(b.Runs, 1);
}

// A base name with a folder separator in it must not put the series' files elsewhere.
TEST(RunOptions, ASeriesFileStaysInItsFolderWhateverTheBaseName) {
    EXPECT_TRUE(run_options::Base_Name_Is_Safe("Zn-Cu .. run"));
    EXPECT_FALSE(run_options::Base_Name_Is_Safe("../../etc/x"));
    EXPECT_EQ(run_options::Safe_Base_Name("../../etc/x\\y"), ".._.._etc_x_y");

    BetweenExp b;
    b.Base_Name = "../../tmp/evil";
    EXPECT_EQ(instrument::series_file_name("/data/runs", b, 7, golb::Tech_CV),
              "/data/runs/.._.._tmp_evil0007.CV0");
    b.Base_Name = "Zn";
    EXPECT_EQ(instrument::series_file_name("/data/runs/", b, 12345, golb::Tech_CV),
              "/data/runs/Zn12345.CV0");
}

// The file name is refused at Apply when the last run's file (name + number + "." +
// extension) would be longer than the file system takes (255 bytes), counted in bytes, so a
// name of three-byte letters is refused at a third of the letters; a name that fits is
// stored. Nothing is stored on a refusal.
TEST(RunOptions, ANameTheFileSystemCannotTakeIsRefusedAtApply) {
    const std::string cjk = "\xe4\xba\x9c"; // one letter, three bytes in UTF-8
    auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case {
        std::string name;
        const char *start, *runs;
        bool fits;
    };
    // "0001.CV0" is 8 bytes; "10000.CV0" 9.
    const Case cases[] = {
        {std::string(247, 'a'), "1", "1", true},     // 255 bytes
        {std::string(248, 'a'), "1", "1", false},    // 256
        {std::string(246, 'a'), "9999", "2", true},  // the second run's number has 5 digits
        {std::string(247, 'a'), "9999", "2", false}, // 256 with that number
        {std::string(247, 'a'), "9999", "1", true},  // a single run stays at 4 digits
        {repeat(cjk, 82), "1", "3", true},           // 246 + 8
        {repeat(cjk, 83), "1", "3", false},          // 249 + 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + " bytes, start " + c.start);
        run_options::Run_Options_Text t = good();
        t.Base_Name = c.name;
        t.Start_Run_Number = c.start;
        t.Runs = c.runs;
        t.Auto_Save = true;
        t.Folder = "/tmp";
        t.Tech = golb::Tech_CV;
        BetweenExp b;
        b.Base_Name = "kept";
        const auto out = run_options::Apply_Run_Options(t, b);
        if (c.fits) {
            EXPECT_EQ(out.Failed, Field::None) << out.Message;
            EXPECT_EQ(b.Base_Name, c.name);
        } else {
            EXPECT_EQ(out.Failed, Field::Base_Name);
            EXPECT_EQ(out.Message, run_options::Text_Name_Long);
            EXPECT_EQ(b.Base_Name, "kept");
            EXPECT_FALSE(b.Series_Armed);
        }
    }
}

// The run start's Apply takes the window's stored options as the dialog's Apply would: the
// same store and the same refusals, and nothing stored after a refusal.
TEST(RunOptions, TheRunStartsApplyTakesTheStoredOptions) {
    BetweenExp b;
    b.Auto_Save = true;
    b.Runs = 0;
    b.Delay = 5;
    b.Start_Run_Number = 7;
    b.Base_Name = "Zn";
    b.Series_Armed = false;
    b.Spare_Flag = true;
    EXPECT_EQ(run_options::Apply_For_Run(b, "/tmp", golb::Tech_CV).Failed, Field::None);
    EXPECT_EQ(b.Runs, 1);
    EXPECT_TRUE(b.Series_Armed);
    EXPECT_FALSE(b.Spare_Flag);
    EXPECT_EQ(b.Base_Name, "Zn");
    EXPECT_EQ(b.Start_Run_Number, 7);

    b.Delay = 1; // a stored delay the dialog would refuse
    b.Series_Armed = false;
    const auto out = run_options::Apply_For_Run(b, "/tmp", golb::Tech_CV);
    EXPECT_EQ(out.Failed, Field::Delay);
    EXPECT_EQ(out.Message, run_options::Text_Delay_Range);
    EXPECT_FALSE(b.Series_Armed);
}
