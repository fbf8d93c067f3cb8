// The reference for the program's start time: a bare Qt main window, shown and closed again,
// printing the same "start-trace <step> <ns>" lines as Quorvel with QUORVEL_START_TRACE set.
// With "--text" the window also has a menu bar with one menu and a status bar with one line of
// text: any main window a user can work with pays for loading fonts and the menu bar's platform
// parts, which a window without text never loads.
#include "Start_Trace.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include <cstring>

int main(int argc, char* argv[]) {
    start_trace::print("main");
    QApplication app(argc, argv);
    start_trace::print("application");
    QMainWindow window;
    window.resize(1024, 720); // the main window's size
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Exit"));
        window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")));
    }
    start_trace::print("forms");
    window.show();
    window.installEventFilter(new start_trace::Quit_On_First_Paint(&app));
    return app.exec();
}
