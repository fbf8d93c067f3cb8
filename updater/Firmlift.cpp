// Firmlift: loads new firmware into the Quorvel instrument. It takes no arguments.
#include "Firmlift_Forms.h"
#include "TUpload_KVSreF.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Firmlift"));
    Firmlift_Forms forms = Create_Firmlift_Forms();
    forms.Upload_KVSreF->show();
    return QApplication::exec();
}
