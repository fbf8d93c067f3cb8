// Writes the seed corpus of the data-file fuzzers into a folder: a file of every technique
// with data and peaks, each one also parameters-only, files of the older layouts, and files
// at the reader's limits: square-wave runs whose received samples the file cannot hold (the
// fewest pairs of such a file, rebuilt from the pairs, and the most pairs the received array
// can take) and a run of the most points a window holds.
#include "datafiles/experiment_fixture.h"
#include "records/technique_table.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace fixture;

namespace {

bool Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (int16_t tech : File_Techs()) {
        App_Globals g;
        auto w = New_Window(g, tech, 0);
        Fill_Common(*w, g, tech, 0);
        // Few points keep the seeds small; the fuzzer grows them where it pays.
        Fill_Data(*w, g, 0, 12);
        const std::string name = folder + "/" + technique::short_name(tech);
        ok &= Put(name + ".data", Encode(*w, g, 0, true));
        ok &= Put(name + ".params", Encode(*w, g, 0, false));
    }
    // At the limits: 16383 pairs (the first count whose sample count the file's 16-bit field
    // cannot name), 32000 pairs (the most the received array holds) and 64000 points.
    for (const auto& [tech, n] : {std::pair<int16_t, int32_t>{Tech_SW, 16383},
                                  std::pair<int16_t, int32_t>{Tech_SWSV, 32000},
                                  std::pair<int16_t, int32_t>{Tech_CV, Max_Points}}) {
        App_Globals g;
        auto w = New_Window(g, tech, 0);
        Fill_Common(*w, g, tech, 0);
        Fill_Data(*w, g, 0, n);
        ok &= Put(folder + "/" + technique::short_name(tech) + "_" + std::to_string(n) + ".data",
                  Encode(*w, g, 0, true));
    }
    // Older layouts: shifted sample choices, one-word peak values, no version at all.
    Stream old_cpe;
    old_cpe.Version("Orvo Quorvel-EC - Ver. 1.30.01_USB").Short_Item(1, Tech_CPE);
    old_cpe.Short_Item(8, 1).Short_Item(302, 10).Short_Item(304, 2).Long_Item(4, 2).Long_Item(5, 2);
    for (int i = 0; i < 6; ++i)
        old_cpe.Long(i * 1000);
    ok &= Put(folder + "/old_cpe", old_cpe.Bytes());
    Stream old_sw;
    old_sw.Version("Orvo Quorvel-EC - Ver. 2.00.01_USB").Short_Item(1, Tech_SW).Short_Item(32, 1);
    old_sw.Short_Item(6, 1).Word(100).Str("1.5").Word(4).Word(1).Word(2).Word(1).Word(6);
    old_sw.Short_Item(36, 1).Str(" 2.5E-0003").Short_Item(13, 2).Str("a").Str("b");
    ok &= Put(folder + "/old_sw", old_sw.Bytes());
    return ok ? 0 : 1;
}
