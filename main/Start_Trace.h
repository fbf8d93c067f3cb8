// The start trace shared by the program and the bare-window reference of bench/start_bench:
// "start-trace <step> <ns>" lines on standard error (ns: the system's monotonic clock), and
// an end of the program as soon as a window has painted itself.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace start_trace {

inline void print(const char* step) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "start-trace %s %lld\n", step,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

// Installed on a window: prints "shown" at its first paint, then ends the program.
class Quit_On_First_Paint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            print("shown");
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace start_trace
