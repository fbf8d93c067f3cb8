// Firmlift: loads new firmware into the Quorvel instrument. It takes no arguments.
//
// With QUORVEL_START_TRACE set in the environment it names the help page it found and ends
// as soon as its main window has painted itself (main/Start_Trace.h), as Quorvel does.
#include "Firmlift_Forms.h"
#include "Start_Trace.h"
#include "TREF.h"
#include "TUpload_KVSreF.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Firmlift"));
    Firmlift_Forms forms = Create_Firmlift_Forms();
    forms.Upload_KVSreF->show();
    if (start_trace::enabled()) {
        start_trace::print_file("help-page", QFile::encodeName(TREF::Help_File()).toStdString());
        // Its close asks "Do you wish to exit?"; the main window's destructor closes the link.
        forms.Upload_KVSreF->installEventFilter(new start_trace::Quit_On_First_Paint(
            &app, start_trace::Quit_On_First_Paint::Ending::End_Loop));
    }
    return QApplication::exec();
}
