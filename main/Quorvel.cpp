// The program entry: makes the application and its forms, then runs the message loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Orvo"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvel"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
