// The start trace shared by the programs and the bare-window reference of bench/start_bench:
// "start-trace <step> <ns>" lines on standard error (ns: the system's monotonic clock), and
// an end of the program as soon as a window has painted itself. A program traces when
// QUORVEL_START_TRACE is set in its environment; it may also name the files it found
// ("start-trace file <what> <path>"), which the installed-layout test checks.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace start_trace {

inline bool enabled() {
    return std::getenv("QUORVEL_START_TRACE") != nullptr;
}

inline void print_file(const char* what, const std::string& path) {
    std::fprintf(stderr, "start-trace file %s %s\n", what, path.c_str());
}

inline void print(const char* step) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "start-trace %s %lld\n", step,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

// Installed on a window: prints "shown" at its first paint, then ends the program: by
// QApplication::quit, which closes the windows as the desktop would, or, for a window whose
// close asks the user first, by ending the event loop (the program's destructors then clean
// up).
class Quit_On_First_Paint : public QObject {
public:
    enum class Ending { Close_Windows, End_Loop };
    explicit Quit_On_First_Paint(QObject* parent, Ending ending = Ending::Close_Windows)
        : QObject(parent), ending_(ending) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            print("shown");
            if (ending_ == Ending::Close_Windows)
                QTimer::singleShot(0, qApp, &QApplication::quit);
            else
                QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Ending ending_;
    bool seen_ = false;
};

} // namespace start_trace
