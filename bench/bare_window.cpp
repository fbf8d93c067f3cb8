// The reference for the program's start time: a bare Qt main window, shown and closed again,
// printing the same "start-trace <step> <ns>" lines as Quorvel with QUORVEL_START_TRACE set.
#include "Start_Trace.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    start_trace::print("main");
    QApplication app(argc, argv);
    start_trace::print("application");
    QMainWindow window;
    window.resize(1024, 720); // the main window's size
    start_trace::print("forms");
    window.show();
    window.installEventFilter(new start_trace::Quit_On_First_Paint(&app));
    return app.exec();
}
