// Start time of the program against a bare Qt main window, and against the same window with a
// menu bar and a line of text: each iteration starts all three, one after the other,
// offscreen, with the simulated instrument's link library, and measures from just before the
// process is made until it says its main window is shown (the "start-trace shown" line,
// QUORVEL_START_TRACE). Counters: the median of each and the program's ratio to each
// reference; every round is also printed to standard error.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
long long time_to_shown(const char* program, const char* argument) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each iteration starts the program, the bare window and the bare window with a menu bar and a
// status line, in an order that rotates so that none always runs first. Medians, since a
// start now and then lands behind another process on a shared machine.
void BM_Start_Against_Bare_Window(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QUORVEL_START_TRACE", "1", 1);
    setenv("LD_LIBRARY_PATH", QUORVEL_SIM_LIB, 1);
    struct Program {
        const char* name;
        const char* path;
        const char* argument;
        std::vector<double> ms;
    };
    Program programs[] = {{"Quorvel", QUORVEL_PROGRAM, nullptr, {}},
                          {"bare window", BARE_WINDOW_PROGRAM, nullptr, {}},
                          {"window with text", BARE_WINDOW_PROGRAM, "--text", {}}};
    int round = 0;
    for (auto _ : state) {
        std::fprintf(stderr, "round %d:", round + 1);
        for (int i = 0; i < 3; ++i) {
            Program& p = programs[(round + i) % 3];
            const long long ns = time_to_shown(p.path, p.argument);
            if (ns < 0) {
                state.SkipWithError("a program did not report its window shown");
                return;
            }
            p.ms.push_back(ns / 1e6);
            std::fprintf(stderr, "  %s %.1f ms", p.name, ns / 1e6);
        }
        std::fprintf(stderr, "\n");
        ++round;
    }
    const double quorvel = median(programs[0].ms);
    const double bare = median(programs[1].ms);
    const double text = median(programs[2].ms);
    state.counters["quorvel_ms"] = quorvel;
    state.counters["bare_ms"] = bare;
    state.counters["text_ms"] = text;
    state.counters["ratio_bare"] = quorvel / bare;
    state.counters["ratio_text"] = quorvel / text;
}
BENCHMARK(BM_Start_Against_Bare_Window)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
