// Reading a data file into a window that has its arrays, as the program's windows do: files
// of 12, 4000 and 64000 points. A short file should cost little more than its own points.
//
// And what the format costs against its bytes: saving and loading a 64000-point CV file
// (Write_Data_File, then Read_Data_File) against writing the same number of bytes the same
// durable way (temporary file, flush to disk, rename) and reading them back whole. The
// first should stay within 3 times the second. The same pair in memory (encoding and
// decoding against two copies of the bytes) shows the format's own share without the disk.
#include "datafiles/data_file.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/file_io.h"
#include "records/golb_var.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A CV window of range(0) + 1 points and its file's bytes, and a new CV window of globals of
// its own to read them into. ok is false (and the state skipped) when the window cannot be
// written.
struct Cv_File {
    explicit Cv_File(benchmark::State& state) {
        const auto n = static_cast<int32_t>(state.range(0));
        Init_New_Window(source, g, golb::Tech_CV);
        source.EXParameters.Points_Expected = n;
        source.EXParameters.Points_Received = n;
        for (int32_t i = 0; i <= n; ++i)
            source.Raw_Data[static_cast<size_t>(i)] = (i * 37) % 20001 - 10000;
        std::string error;
        ok = ecfiles::encode_data_file(source, g, 0, true, bytes, error);
        if (!ok) state.SkipWithError(error.c_str());
        Init_New_Window(target, target_g, golb::Tech_CV);
    }
    // Bytes written and read back by the iterations so far.
    void Count_Bytes(benchmark::State& state) const {
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 *
                                static_cast<int64_t>(bytes.size()));
    }

    App_Globals g;
    Exp_Data source;
    std::vector<uint8_t> bytes;
    App_Globals target_g;
    Exp_Data target;
    bool ok = false;
};

// A temporary folder for the files of one benchmark, removed with them.
struct Temp_Folder {
    std::string path;
    Temp_Folder() {
        char name[] = "/tmp/quorvel_bench_XXXXXX";
        if (::mkdtemp(name)) path = name;
    }
    ~Temp_Folder() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

void BM_Decode_Data_File(benchmark::State& state) {
    const auto f = std::make_unique<Cv_File>(state);
    if (!f->ok) return;
    for (auto _ : state) {
        const auto r =
            ecfiles::decode_data_file(f->bytes.data(), f->bytes.size(), f->target, f->target_g, 0);
        benchmark::DoNotOptimize(r.ok);
    }
}

void BM_Data_File_Write_Read(benchmark::State& state) {
    const auto f = std::make_unique<Cv_File>(state);
    if (!f->ok) return;
    Temp_Folder folder;
    const std::string path = folder.path + "/run.CV0";
    for (auto _ : state) {
        const auto written = ecfiles::Write_Data_File(path, f->source, f->g, 0, true);
        const auto read = ecfiles::Read_Data_File(path, f->target, f->target_g, 0);
        if (!written.ok || !read.ok) {
            state.SkipWithError((written.error + read.error).c_str());
            break;
        }
    }
    f->Count_Bytes(state);
}

void BM_Raw_File_Write_Read(benchmark::State& state) {
    const auto f = std::make_unique<Cv_File>(state);
    if (!f->ok) return;
    Temp_Folder folder;
    const std::string path = folder.path + "/run.raw";
    for (auto _ : state) {
        std::string why;
        if (!file_io::replace_file(path, f->bytes.data(), f->bytes.size(), why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> back{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
        benchmark::DoNotOptimize(back.data());
    }
    f->Count_Bytes(state);
}

void BM_Encode_Decode(benchmark::State& state) {
    const auto f = std::make_unique<Cv_File>(state);
    if (!f->ok) return;
    std::string error;
    for (auto _ : state) {
        std::vector<uint8_t> bytes; // a buffer of its own each time, as a save has
        ecfiles::encode_data_file(f->source, f->g, 0, true, bytes, error);
        const auto r =
            ecfiles::decode_data_file(bytes.data(), bytes.size(), f->target, f->target_g, 0);
        benchmark::DoNotOptimize(r.ok);
    }
}

void BM_Raw_Copy(benchmark::State& state) {
    const auto f = std::make_unique<Cv_File>(state);
    if (!f->ok) return;
    std::vector<uint8_t> out(f->bytes.size());
    std::vector<uint8_t> back(f->bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), f->bytes.data(), f->bytes.size());
        benchmark::ClobberMemory();
        std::memcpy(back.data(), out.data(), out.size());
        benchmark::DoNotOptimize(back.data());
    }
}

} // namespace

BENCHMARK(BM_Decode_Data_File)->Arg(12)->Arg(4000)->Arg(64000);
BENCHMARK(BM_Data_File_Write_Read)->Arg(64000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw_File_Write_Read)->Arg(64000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode_Decode)->Arg(64000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw_Copy)->Arg(64000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
