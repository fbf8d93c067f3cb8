// The link from the device to the caller, through the simulated device: how many messages
// a second reach LX_pull, and how long a report takes to show in LX_inQuery. The
// instrument sends at most 1000 reports a second; the library should keep up with ten
// times that on one core (run under `taskset -c 0` to see it on one).
#include "api.h"
#include "sim_device.h"
#include "tunvex.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace tunvex;

namespace {

// The library with one simulated instrument open, and no log folder (so no logs).
class OpenInstrument {
public:
    OpenInstrument() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tunvex-bench-XXXXXX").string();
        home_ = mkdtemp(pattern.data());
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        reset_library();
        auto transport = std::make_shared<SimTransport>();
        unit = transport->add_instrument();
        set_transport_factory([transport] { return transport; });
        static int window;
        LX_register(&window, 0);
        device = LX_openDev(1, 0, 0, 26, 0);
    }
    ~OpenInstrument() {
        LX_deregister(1, 0);
        reset_library();
        set_transport_factory({});
        std::filesystem::remove_all(home_);
    }

    std::shared_ptr<SimUnit> unit;
    int32_t device = -1;

private:
    std::string home_;
};

// Messages of `state.range(0)` bytes (command and data) pushed by a device thread as fast
// as the reader takes them, without ever filling its input buffers, and pulled by the
// caller.
void BM_DeviceToPull(benchmark::State& state) {
    OpenInstrument link;
    if (link.device <= 0) {
        state.SkipWithError("no simulated instrument");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    Message message(static_cast<size_t>(size), 0x42);
    message[0] = 255;
    const int per_message = report_count(size - 1);
    constexpr int batch_messages = 64;
    std::vector<Message> burst(batch_messages, message);
    // Never more than half the input buffers waiting, so no overflow marker appears.
    const size_t room = static_cast<size_t>(k_batch_reports / 2);

    std::atomic<bool> done{false};
    std::thread device([&] {
        while (!done.load()) {
            if (!link.unit->wait_until_queued_below(room, std::chrono::milliseconds(20))) continue;
            const int fit = std::max(1, static_cast<int>(room) / per_message / 2);
            link.unit->push_messages(
                std::vector<Message>(burst.begin(), burst.begin() + std::min(fit, batch_messages)));
        }
    });

    std::vector<uint8_t> data(k_message_max);
    int32_t id = 0;
    int16_t command = 0;
    int64_t messages = 0;
    for (auto _ : state) {
        int16_t length = static_cast<int16_t>(data.size());
        if (LX_pull(1, &id, &command, &length, data.data()) > 0) {
            ++messages;
            benchmark::DoNotOptimize(data.data());
        } else {
            std::this_thread::yield();
        }
    }
    done = true;
    device.join();
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
    state.counters["reports/s"] = benchmark::Counter(static_cast<double>(messages * per_message),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeviceToPull)->Arg(16)->Arg(1024)->UseRealTime()->MinTime(1.0);

// From a report queued at the device to LX_inQuery counting it, then pulled.
void BM_ArrivalToInQuery(benchmark::State& state) {
    OpenInstrument link;
    if (link.device <= 0) {
        state.SkipWithError("no simulated instrument");
        return;
    }
    const Message message{255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    uint8_t data[64];
    int32_t id = 0;
    int16_t command = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        link.unit->push_message(message);
        while (LX_inQuery(1) == 0)
            std::this_thread::yield();
        const auto seen = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(seen - start).count());
        int16_t length = sizeof data;
        LX_pull(1, &id, &command, &length, data);
    }
}
BENCHMARK(BM_ArrivalToInQuery)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
