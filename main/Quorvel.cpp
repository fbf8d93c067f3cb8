// The program entry: makes the application and its forms, then runs the message loop until
// the main window closes.
//
// With QUORVEL_START_TRACE set in the environment, each step of the start prints
// "start-trace <step> <ns>" to standard error (ns: the system's monotonic clock) and the
// program ends as soon as the main window has painted itself; bench/start_bench times the
// start against a bare window's this way, and the installed-layout test also reads which
// help page the program found.
#include "Start_Trace.h"
#include "workspace/App_Forms.h"
#include "workspace/TMainForm.h"

#include <QApplication>

namespace {

const bool Start_Trace = start_trace::enabled();

void trace(const char* step) {
    if (Start_Trace) start_trace::print(step);
}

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
    if (Start_Trace) {
        start_trace::print_file("help-page", TMainForm::Help_Page());
        main_form->installEventFilter(new start_trace::Quit_On_First_Paint(&app));
    }
    const int result = app.exec();
    Destroy_App_Forms();
    return result;
}
