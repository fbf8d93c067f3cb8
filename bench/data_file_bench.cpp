// Reading a data file into a window that has its arrays, as the program's windows do: files
// of 12, 4000 and 64000 points. A short file should cost little more than its own points.
#include "datafiles/data_file.h"
#include "workspace/app_globals.h"
#include "workspace/exp_data.h"
#include "workspace/golb_var.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void BM_Decode_Data_File(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    App_Globals g;
    Exp_Data source;
    Init_New_Window(source, g, golb::Tech_CV);
    source.EXParameters.Points_Expected = n;
    source.EXParameters.Points_Received = n;
    for (int32_t i = 0; i <= n; ++i)
        source.Raw_Data[static_cast<size_t>(i)] = (i * 37) % 20001 - 10000;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ecfiles::Encode_Data_File(source, g, 0, true, bytes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    App_Globals g2;
    Exp_Data w;
    Init_New_Window(w, g2, golb::Tech_CV);
    for (auto _ : state) {
        const auto r = ecfiles::Decode_Data_File(bytes.data(), bytes.size(), w, g2, 0);
        benchmark::DoNotOptimize(r.ok);
    }
}

} // namespace

BENCHMARK(BM_Decode_Data_File)->Arg(12)->Arg(4000)->Arg(64000);

BENCHMARK_MAIN();
