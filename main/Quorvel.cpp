// The program entry: makes the application and its forms, then runs the message loop until
// the main window closes.
#include "workspace/App_Forms.h"
#include "workspace/TMainForm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Orvo"));
    // The main window decides when the program ends; a dialog left open must not keep it
    // running, and the last dialog closing must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    Create_App_Forms();
    TMainForm* main_form = Forms().MainForm;
    QObject::connect(main_form, &TMainForm::closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    main_form->show();
    const int result = app.exec();
    Destroy_App_Forms();
    return result;
}
