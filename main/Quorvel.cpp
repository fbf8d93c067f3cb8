// The program entry: makes the application and its forms, then runs the message loop until
// the main window closes.
//
// With QUORVEL_START_TRACE set in the environment, each step of the start prints
// "start-trace <step> <ns>" to standard error (ns: the system's monotonic clock) and the
// program ends as soon as the main window is shown; bench/start_bench times the start
// against a bare window's this way.
#include "workspace/App_Forms.h"
#include "workspace/TMainForm.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const bool Start_Trace = std::getenv("QUORVEL_START_TRACE") != nullptr;

void trace(const char* step) {
    if (!Start_Trace) return;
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
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Orvo"));
    // The main window decides when the program ends; a dialog left open must not keep it
    // running, and the last dialog closing must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    trace("application");

    Create_App_Forms();
    trace("forms");
    TMainForm* main_form = Forms().MainForm;
    QObject::connect(main_form, &TMainForm::closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    main_form->show();
    if (Start_Trace) main_form->installEventFilter(new First_Paint(&app));
    const int result = app.exec();
    Destroy_App_Forms();
    return result;
}
