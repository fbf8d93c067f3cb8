// Start time of the program against a bare Qt main window: each iteration starts both, one
// after the other (the order alternates), offscreen, with the simulated instrument's link
// library, and measures from just before the process is made until it says its main window
// is shown (the "start-trace shown" line, QUORVEL_START_TRACE). Counters: the mean of each,
// and their ratio; every pair is also printed to standard error.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts the program and returns the nanoseconds until its "shown" line; −1 on failure.
long long time_to_shown(const char* program) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    const long long start = now_ns();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    long long shown = -1;
    if (failed == 0) {
        FILE* in = fdopen(out[0], "r");
        char line[512];
        while (in && std::fgets(line, sizeof line, in)) {
            long long at = 0;
            if (std::sscanf(line, "start-trace shown %lld", &at) == 1) shown = at;
        }
        if (in) std::fclose(in);
        int status = 0;
        waitpid(pid, &status, 0);
    } else {
        close(out[0]);
    }
    return shown < 0 ? -1 : shown - start;
}

void BM_Start_Against_Bare_Window(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QUORVEL_START_TRACE", "1", 1);
    setenv("LD_LIBRARY_PATH", QUORVEL_SIM_LIB, 1);
    double quorvel = 0, bare = 0;
    int pair = 0;
    for (auto _ : state) {
        long long q = 0, b = 0;
        if (pair % 2 == 0) {
            q = time_to_shown(QUORVEL_PROGRAM);
            b = time_to_shown(BARE_WINDOW_PROGRAM);
        } else {
            b = time_to_shown(BARE_WINDOW_PROGRAM);
            q = time_to_shown(QUORVEL_PROGRAM);
        }
        if (q < 0 || b < 0) {
            state.SkipWithError("a program did not report its window shown");
            break;
        }
        std::fprintf(stderr,
                     "pair %d (%s first): Quorvel %.1f ms, bare window %.1f ms, ratio %.2f\n",
                     pair + 1, pair % 2 == 0 ? "Quorvel" : "bare", q / 1e6, b / 1e6,
                     static_cast<double>(q) / static_cast<double>(b));
        quorvel += q / 1e6;
        bare += b / 1e6;
        ++pair;
    }
    if (pair > 0) {
        state.counters["quorvel_ms"] = quorvel / pair;
        state.counters["bare_ms"] = bare / pair;
        state.counters["ratio"] = quorvel / bare;
    }
}
BENCHMARK(BM_Start_Against_Bare_Window)->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
