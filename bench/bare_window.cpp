// The reference for the program's start time: a bare Qt main window, shown and closed again,
// printing the same "start-trace <step> <ns>" lines as Quorvel with QUORVEL_START_TRACE set.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

void trace(const char* step) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "start-trace %s %lld\n", step,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

} // namespace

int main(int argc, char* argv[]) {
    trace("main");
    QApplication app(argc, argv);
    trace("application");
    QMainWindow window;
    window.resize(1024, 720); // the main window's size
    trace("forms");
    window.show();
    QTimer::singleShot(0, &app, [] {
        trace("shown");
        QApplication::quit();
    });
    return app.exec();
}
