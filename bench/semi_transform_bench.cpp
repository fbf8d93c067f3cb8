// The semi-integral sums of a CV window's view at 4000, 16000 and 64000 points: the direct
// convolution (N²/2 multiply-adds) against the FFT convolution the view uses.
#include "techniques/semi_transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<int32_t> voltammogram(int n) {
    std::vector<int32_t> y(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        y[static_cast<size_t>(i)] =
            static_cast<int32_t>(20000 * std::sin(i * 0.002) + 3000 * std::cos(i * 0.07));
    return y;
}

void BM_Semi_Direct(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto y = voltammogram(n);
    std::vector<double> out;
    for (auto _ : state) {
        semi_transform::Semi_Sums_Direct(y.data(), n, out);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Semi_FFT(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto y = voltammogram(n);
    std::vector<double> out;
    for (auto _ : state) {
        semi_transform::Semi_Sums_FFT(y.data(), n, out);
        benchmark::DoNotOptimize(out.data());
    }
}

// The first view of a run of a new length: the FFT plans are made anew on every call.
void BM_Semi_FFT_New_Length(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto y = voltammogram(n);
    std::vector<double> out;
    int k = 0;
    for (auto _ : state) {
        const int points = n - (++k % 2) * n / 3; // alternates between two plan lengths
        semi_transform::Semi_Sums_FFT(y.data(), points, out);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

BENCHMARK(BM_Semi_Direct)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Semi_FFT)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Semi_FFT_New_Length)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
