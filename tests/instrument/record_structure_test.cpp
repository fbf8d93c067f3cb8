// The structural check of records by class and length (record_structure.h): it accepts every
// record a default window of each technique builds, and it rejects records that break a class
// or length rule, so it can stand in front of a simulated device's decoder.
#include "record_structure.h"
#include "records/technique_table.h"
#include "run_record_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace run_records_test;
using namespace instrument;

TEST(Record_Structure, EveryRecordOfEveryTechniquesDefaultWindowParses) {
    int checked = 0;
    for (int16_t tech = 0; tech < golb::Tech_Count; ++tech) {
        if (tech == golb::Tech_SEQ) continue;
        Run_Fixture f(tech);
        for (const auto& [name, builder] : Run_Record_Builders()) {
            const Built r = Build(name, f.sources());
            if (!r.Ok) {
                // Records of other techniques may refuse here (a pulse record of a window
                // whose step is 0); a refusal always says why.
                EXPECT_FALSE(r.Notes.Refusal.empty())
                    << name << " of " << technique::short_name(tech);
                continue;
            }
            EXPECT_EQ(record_structure::Check(r.Code, r.Data), "")
                << name << " of " << technique::short_name(tech);
            ++checked;
        }
    }
    EXPECT_GT(checked, 1500); // nearly all of 19 techniques × the family's records
}

TEST(Record_Structure, EverySplitAndHcb9FormParsesToo) {
    Run_Fixture f(golb::Tech_CV);
    f.globals.HCB9_Setting = 1;
    f.w().CVParameters.Segments = 7;
    f.w().CVParameters.E_Switch2 = -400;
    for (const auto& [name, builder] : Run_Record_Builders()) {
        const Built r = Build(name, f.sources());
        if (r.Ok) {
            EXPECT_EQ(record_structure::Check(r.Code, r.Data), "") << name;
        }
    }
}

namespace {

struct Broken {
    const char* what;
    int32_t code;
    std::function<void(std::vector<uint8_t>&)> damage;
};

// A valid record of each class, then damaged.
std::vector<uint8_t> valid(int32_t code, const char* name, int16_t tech) {
    Run_Fixture f(tech);
    const Built r = Build(name, f.sources());
    EXPECT_TRUE(r.Ok) << name;
    EXPECT_EQ(r.Code, code);
    return r.Data;
}

} // namespace

TEST(Record_Structure, ARecordThatBreaksItsClassOrLengthRuleIsRejected) {
    const std::vector<std::pair<const char*, int16_t>> sources = {
        {"CV_Wave", golb::Tech_CV},    {"SW_Step", golb::Tech_SW},  {"DP_Data", golb::Tech_DP},
        {"TFunc_Stop", golb::Tech_CV}, {"Tline_ld", golb::Tech_SW}, {"ir_comp", golb::Tech_CV},
    };
    const std::vector<Broken> damages = {
        {"one byte short", 48, [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"one byte long", 48, [](std::vector<uint8_t>& b) { b.push_back(0); }},
    };
    for (const auto& [name, tech] : sources) {
        for (const Broken& d : damages) {
            std::vector<uint8_t> b = valid(48, name, tech);
            ASSERT_EQ(record_structure::Check(48, b), "") << name;
            d.damage(b);
            EXPECT_NE(record_structure::Check(48, b), "") << name << ": " << d.what;
        }
    }

    const auto rejected = [](int32_t code, std::vector<uint8_t> b) {
        return !record_structure::Check(code, b).empty();
    };
    std::vector<uint8_t> wave = valid(48, "SW_Step", golb::Tech_SW);
    wave[2] = 25; // slot pair 23, 25
    EXPECT_TRUE(rejected(48, wave));
    wave = valid(48, "SW_Step", golb::Tech_SW);
    wave[10 + 6] = 0x80; // a time pair with a negative mantissa
    EXPECT_TRUE(rejected(48, wave));
    wave = valid(48, "SW_Step", golb::Tech_SW);
    wave[10 + 12] = 2; // a flag that is neither 0 nor 1
    EXPECT_TRUE(rejected(48, wave));

    std::vector<uint8_t> data = valid(48, "DP_Data", golb::Tech_DP);
    data[9 + 7] ^= 1; // the two pairs of a phase differ
    EXPECT_TRUE(rejected(48, data));
    data = valid(48, "DP_Data", golb::Tech_DP);
    data[6] = 20; // no such sample width
    EXPECT_TRUE(rejected(48, data));

    std::vector<uint8_t> list = valid(48, "TFunc_Stop", golb::Tech_CV);
    list[3] = 24; // L one less than the bytes that follow
    EXPECT_TRUE(rejected(48, list));

    EXPECT_TRUE(rejected(48, {50, 1, 2}));             // no such class
    EXPECT_TRUE(rejected(48, {49}));                   // an operation list without operations
    EXPECT_TRUE(rejected(48, {49, 69, 1, 25, 26, 0})); // a time line entry cut short
    EXPECT_TRUE(rejected(3, {0}));                     // "BP_Run" carries no bytes
    EXPECT_TRUE(rejected(11, std::vector<uint8_t>(41, 69)));
    EXPECT_TRUE(rejected(7, {})); // no such link code
}
