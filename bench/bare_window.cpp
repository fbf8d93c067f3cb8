// The reference for the program's start time: a bare Qt main window, shown and closed again,
// printing the same "start-trace <step> <ns>" lines as Quorvel with QUORVEL_START_TRACE set.
#include <QApplication>
#include <QEvent>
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

// Traces "shown" when the window first paints itself, then ends the program.
class First_Paint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            trace("shown");
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    trace("main");
    QApplication app(argc, argv);
    trace("application");
    QMainWindow window;
    window.resize(1024, 720); // the main window's size
    trace("forms");
    window.show();
    window.installEventFilter(new First_Paint(&app));
    return app.exec();
}
