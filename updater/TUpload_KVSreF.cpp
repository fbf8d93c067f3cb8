/*
 * The main window is also the upload machine's port: the machine's link calls go straight to the
 * library's LX_ functions, and its log, status, progress, control and timer calls land on the
 * widgets. FormCreate must follow construction to start the clock and the machine. Timer1 then
 * feeds ticks to the machine while the machine keeps it on. A close during a transfer is held in
 * close_after_transfer_ until close_if_asked finds the transfer over.
 */
#include "TUpload_KVSreF.h"

#include "tunvex.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Ui_Services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each byte becomes one character, and the length comes from the string rather than from a
// terminator.
QString text_of(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Returns the same pointer, so an object can be made, named and stored in one expression.
template <typename T> T* named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

TUpload_KVSreF::TUpload_KVSreF(QWidget* parent) : QMainWindow(parent), machine_(*this) {
    setObjectName(QStringLiteral("Upload_KVSreF"));
    setWindowTitle(QStringLiteral("Firmlift"));
    resize(640, 420);

    File1 = named(menuBar()->addMenu(QStringLiteral("&File")), "File1");
    ChangeCommPort1 =
        named(File1->addAction(QStringLiteral("&Change Comm Port")), "ChangeCommPort1");
    Reconnect1 = named(File1->addAction(QStringLiteral("&Reconnect Quorvel")), "Reconnect1");
    File1->addSeparator();
    Exit1 = named(File1->addAction(QStringLiteral("&Exit")), "Exit1");
    Update1 = named(menuBar()->addMenu(QStringLiteral("&Update")), "Update1");
    UpdateFirmware1 =
        named(Update1->addAction(QStringLiteral("Update Firmware")), "UpdateFirmware1");
    Help1 = named(menuBar()->addMenu(QStringLiteral("&Help")), "Help1");
    About2 = named(Help1->addAction(QStringLiteral("&About")), "About2");
    HelpOnFile1 = named(Help1->addAction(QStringLiteral("&Help on file")), "HelpOnFile1");

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    SBt_Upgrade_SRE =
        named(new QPushButton(QStringLiteral("Update Firmware"), central), "SBt_Upgrade_SRE");
    SBt_Help_File =
        named(new QPushButton(QStringLiteral("Help on file"), central), "SBt_Help_File");
    left->addWidget(SBt_Upgrade_SRE);
    left->addWidget(SBt_Help_File);
    left->addStretch();
    Memo1 = named(new QPlainTextEdit(central), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    row->addLayout(left);
    row->addWidget(Memo1, 1);
    outer->addLayout(row, 1);
    ProgressBar1 = named(new QProgressBar(central), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    outer->addWidget(ProgressBar1);
    // Panel 0 shows the clock and panel 1 the machine's status text.
    StatusBar1 = named(new Panel_Bar({150, 50}, central), "StatusBar1");
    outer->addWidget(StatusBar1);
    setCentralWidget(central);

    Timer1 = named(new QTimer(this), "Timer1");
    // Timer1 is not started here: the machine turns it on and off through timer, and may change
    // the 250 ms through timer_interval.
    Timer1->setInterval(250);
    Timer2 = named(new QTimer(this), "Timer2");
    Timer2->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, &TUpload_KVSreF::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TUpload_KVSreF::Timer2Timer);
    connect(SBt_Upgrade_SRE, &QPushButton::clicked, this, &TUpload_KVSreF::SBt_Upgrade_SREClick);
    connect(UpdateFirmware1, &QAction::triggered, this, &TUpload_KVSreF::SBt_Upgrade_SREClick);
    connect(SBt_Help_File, &QPushButton::clicked, this, &TUpload_KVSreF::SBt_Help_FileClick);
    connect(HelpOnFile1, &QAction::triggered, this, &TUpload_KVSreF::SBt_Help_FileClick);
    connect(Reconnect1, &QAction::triggered, this, &TUpload_KVSreF::Reconnect1Click);
    connect(ChangeCommPort1, &QAction::triggered, this, &TUpload_KVSreF::ChangeCommPort1Click);
    connect(About2, &QAction::triggered, this, &TUpload_KVSreF::About2Click);
    connect(Exit1, &QAction::triggered, this, &TUpload_KVSreF::Exit1Click);
}

TUpload_KVSreF::~TUpload_KVSreF() {
    // A window destroyed without its close query still leaves the link closed.
    machine_.shut_down();
}

// Calling Timer2Timer at once shows the clock before the first second passes; the machine starts
// last.
void TUpload_KVSreF::FormCreate() {
    // The link ignores the port, so there is nothing to choose.
    ChangeCommPort1->setEnabled(false);
    Timer2->start();
    Timer2Timer();
    machine_.start();
}

// Checking after every tick lets a close held back during a transfer happen on the first tick
// after the transfer ends.
void TUpload_KVSreF::Timer1Timer() {
    machine_.tick();
    close_if_asked();
}

// The request is cleared and the close allowed first, so the closeEvent raised by close() accepts
// without asking again. The link is shut down before the window goes.
void TUpload_KVSreF::close_if_asked() {
    if (!close_after_transfer_ || machine_.transferring()) return;
    close_after_transfer_ = false;
    closing_allowed_ = true;
    machine_.shut_down();
    close();
}

void TUpload_KVSreF::Timer2Timer() {
    StatusBar1->set_text(0, text_of(time_of_day()));
}

// The click is ignored while a transfer runs. Clearing the file name before the dialog means a
// cancelled dialog leaves none. A close asked for during upload is picked up once upload returns.
void TUpload_KVSreF::SBt_Upgrade_SREClick() {
    if (machine_.transferring()) return;
    machine_.Upd_Firmware_File.clear();
    File_Dialog_Request request;
    request.title = QStringLiteral("Please select *.SRE file");
    request.file_name = QStringLiteral("*.sre");
    request.filters = {QStringLiteral("S-record files (*.sre)"), QStringLiteral("All files (*)")};
    request.default_suffix = QStringLiteral("sre");
    if (!Ui().open_file(request)) return;
    machine_.upload(QFile::encodeName(request.file_name).toStdString());
    close_if_asked();
}

void TUpload_KVSreF::Reconnect1Click() {
    machine_.reconnect();
}

void TUpload_KVSreF::ChangeCommPort1Click() {
    if (Show_Port_Dialog) Show_Port_Dialog();
}

void TUpload_KVSreF::SBt_Help_FileClick() {
    if (Show_Help) Show_Help();
}

void TUpload_KVSreF::About2Click() {
    if (Show_About) Show_About();
}

void TUpload_KVSreF::Exit1Click() {
    close();
}

// A close already allowed passes at once; any other close asks the user first.
void TUpload_KVSreF::closeEvent(QCloseEvent* event) {
    if (closing_allowed_) {
        event->accept();
        return;
    }
    if (Ui().question(QStringLiteral("Do you wish to exit?"), false, QStringLiteral("Firmlift")) !=
        Answer::Yes) {
        event->ignore();
        return;
    }
    if (machine_.transferring()) {
        // The transfer's loop is still on the stack: it ends at its next poll, and the
        // window closes once it has returned.
        machine_.abort_transfer();
        close_after_transfer_ = true;
        event->ignore();
        return;
    }
    // Shutting the link down before allowing the close leaves a later closeEvent nothing to ask.
    machine_.shut_down();
    closing_allowed_ = true;
    event->accept();
}

// ---- Upload_Port ---------------------------------------------------------------------------

int16_t TUpload_KVSreF::LX_register() {
    return ::LX_register(this, 0);
}
int16_t TUpload_KVSreF::LX_Version(int16_t client) {
    return ::LX_Version(client, 0);
}
int32_t TUpload_KVSreF::LX_openDev(int16_t client, int16_t port) {
    return ::LX_openDev(client, port, 0, 26, 0);
}
void TUpload_KVSreF::LX_closeDev(int32_t device) {
    ::LX_closeDev(device);
}
int16_t TUpload_KVSreF::LX_post(int32_t device, int16_t command, int16_t length,
                                const uint8_t* data) {
    return ::LX_post(device, command, length, data, 1, 0);
}
int16_t TUpload_KVSreF::LX_outQuery(int32_t packet) {
    return ::LX_outQuery(packet);
}
int16_t TUpload_KVSreF::LX_inQuery(int16_t client) {
    return ::LX_inQuery(client);
}
int16_t TUpload_KVSreF::LX_pull(int16_t client, int16_t& command, int16_t& length,
                                uint8_t* buffer) {
    // The device the packet came from is read into a local and dropped; the machine gets only the
    // command, length and data.
    int32_t device = 0;
    return ::LX_pull(client, &device, &command, &length, buffer);
}
std::string TUpload_KVSreF::LX_Error(int16_t code) {
    // The zeroed buffer holds 256 bytes, but the library is given 255, and the returned count is
    // clamped to 0..255. So -3 gives an empty string and 300 gives 255 characters.
    char buffer[256] = {};
    const int32_t n = ::LX_Error(code, 255, buffer);
    return std::string(buffer, static_cast<size_t>(std::clamp<int32_t>(n, 0, 255)));
}
void TUpload_KVSreF::LX_deregister(int16_t client) {
    ::LX_deregister(client, 0);
}

void TUpload_KVSreF::log(const std::string& line) {
    Memo1->appendPlainText(text_of(line));
}
void TUpload_KVSreF::status(const std::string& text) {
    StatusBar1->set_text(1, text_of(text));
}
void TUpload_KVSreF::progress(int percent) {
    // Out-of-range values are held to the bar's 0..100: 120 shows as 100 and -5 as 0.
    ProgressBar1->setValue(std::clamp(percent, 0, 100));
}
void TUpload_KVSreF::controls_enabled(bool enabled) {
    // The whole menu bar is switched along with both buttons, so no menu action can start anything
    // while they are off.
    menuBar()->setEnabled(enabled);
    SBt_Upgrade_SRE->setEnabled(enabled);
    SBt_Help_File->setEnabled(enabled);
}
// Timer1_On always records the request. The timer runs only while Timer_Driven is set and the
// request is on, and a timer already running is left alone so its period is not restarted.
void TUpload_KVSreF::timer(bool on) {
    Timer1_On = on;
    if (!Timer_Driven || !on)
        Timer1->stop();
    else if (!Timer1->isActive())
        Timer1->start();
}
void TUpload_KVSreF::timer_interval(int ms) {
    Timer1->setInterval(ms);
}
void TUpload_KVSreF::process_events() {
    // Lets the window repaint and handle input, a close click included, while the machine's own
    // loop is running.
    QCoreApplication::processEvents();
}
std::string TUpload_KVSreF::time_of_day() {
    // Gives a 24-hour time to the second, which Timer2Timer shows in panel 0.
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
}
