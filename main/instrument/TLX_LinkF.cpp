/*
 * Connects the program to the instrument through the link library and runs the dialog that logs
 * the connection. The constructor builds the controls, then FormCreate leaves the dialog waiting
 * with no client or device and with the receiver timer on. Start_Connection or Reconnect puts the
 * sequencer (Timer1) at state 0; its ticks call Register_Client, which stores the client id and
 * moves to state 2, and Open_Device, which stores Dev_ID and moves to state 3. A failure at either
 * step sets State_Wait_Retry. Send_File builds each record by name, or reads it from a command
 * file, and posts it. Close_Instrument undoes the connection at shutdown.
 */
#include "instrument/TLX_LinkF.h"

#include "instrument/command_catalog.h"
#include "instrument/command_file.h"
#include "instrument/instrument_settings.h"
#include "instrument/link_notices.h"
#include "instrument/receiver.h"
#include "records/app_globals.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/main_hooks.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using instrument::Instr;
using instrument::Link_Buf;

namespace {

// Timer1's tick interval. Start_Connection, Reconnect and RT_BBtnClick set it back to this,
// because a hook may have changed the interval in between.
constexpr int k_sequencer_ms = 5;
constexpr int k_send_check_ms = 50;
// The device type and number are the third and fourth arguments that Open_Device passes to
// LX_openDev.
constexpr int32_t k_device_type = 0;
constexpr int32_t k_device_number = 26; // the instrument's product id

} // namespace

// The controls must exist before FormCreate runs, because it hides them and starts Timer2.
TLX_LinkF::TLX_LinkF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LX_LinkF"));
    setWindowTitle(QStringLiteral("LX Link Dialog"));
    create_controls();
    connect(this, &QDialog::finished, this, &TLX_LinkF::on_finished);
    FormCreate();
}

TLX_LinkF::~TLX_LinkF() = default;

void TLX_LinkF::create_controls() {
    resize(420, 300);
    auto* layout = new QVBoxLayout(this);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }"));
    // Key presses in the log reach eventFilter first, so Ctrl+Alt+Shift can open the engineering
    // window from a read-only widget.
    Memo1->installEventFilter(this);
    layout->addWidget(Memo1, 1);

    auto* panel = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Comm Port"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CB_CommPort = new QComboBox(this);
    CB_CommPort->setObjectName(QStringLiteral("CB_CommPort"));
    CB_CommPort->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    RT_BBtn = new QPushButton(QStringLiteral("Retry"), this);
    RT_BBtn->setObjectName(QStringLiteral("RT_BBtn"));
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The button is too small to notice and takes no focus. Clicking it is the only way to switch
    // the logging of every send on or off.
    Button1->setFixedSize(4, 4);
    Button1->setFocusPolicy(Qt::NoFocus);
    panel->addWidget(Label1);
    panel->addWidget(CB_CommPort);
    panel->addStretch(1);
    panel->addWidget(RT_BBtn);
    panel->addWidget(Button1);
    layout->addLayout(panel);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(k_sequencer_ms);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(instrument::receiver_idle_ms);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(k_send_check_ms);

    // activated is emitted only when the user picks an entry. The setCurrentIndex call in FormShow
    // therefore never writes back to PortNumber.
    connect(CB_CommPort, &QComboBox::activated, this, &TLX_LinkF::CB_CommPortChange);
    connect(RT_BBtn, &QPushButton::clicked, this, &TLX_LinkF::RT_BBtnClick);
    connect(Button1, &QPushButton::clicked, this, &TLX_LinkF::Button1Click);
    connect(Timer1, &QTimer::timeout, this, &TLX_LinkF::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TLX_LinkF::Timer2Timer);
}

// The dialog starts in State_Wait_Retry with no client and no device. The receiver polls from the
// start, and the sequencer stays off until a connection is started. Animate(true) runs until
// FormClose turns it off.
void TLX_LinkF::FormCreate() {
    Reg_Arg = 64;
    LX_State = State_Wait_Retry;
    Instr().Client_ID = -1;
    Dev_ID = -1;
    RT_BBtn->hide();
    Label1->hide();
    CB_CommPort->hide();
    Timer1->stop();
    Timer2->start();
    Animate(true);
}

// ---- showing and closing ---------------------------------------------------------------

void TLX_LinkF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

void TLX_LinkF::FormShow() {
    const int port = Instr().PortNumber;
    // PortNumber 1..4 selects entry 0..3. A port outside the list's range leaves the current
    // selection unchanged.
    if (port >= 1 && port <= CB_CommPort->count()) CB_CommPort->setCurrentIndex(port - 1);
}

void TLX_LinkF::FormClose() {
    Animate(false);
}

// The callback is moved out and cleared before it runs, so it runs only once. If it calls
// Start_Connection again, the new callback it installs is not wiped.
void TLX_LinkF::on_finished() {
    FormClose();
    if (on_closed_) {
        auto closed = std::move(on_closed_);
        on_closed_ = nullptr;
        closed();
    }
}

// open() shows the dialog modally without a nested event loop, so Timer1 keeps ticking. The caller
// learns about the close through on_closed, not through a return value.
void TLX_LinkF::Start_Connection(std::function<void()> on_closed) {
    on_closed_ = std::move(on_closed);
    LX_State = 0;
    Timer1->setInterval(k_sequencer_ms);
    Timer1->start();
    setModal(true);
    open();
}

// Reconnect drops the client and the device before restarting at state 0, so the sequencer
// registers again from scratch. Setting LX_State after starting the timer is harmless, because no
// tick can run before this function returns.
void TLX_LinkF::Reconnect() {
    auto& instr = Instr();
    LX_deregister(instr.Client_ID, 0);
    instr.Client_ID = -1;
    Dev_ID = -1;
    setModal(false);
    show();
    Timer1->setInterval(k_sequencer_ms);
    Timer1->start();
    LX_State = 0;
}

// ---- controls -----------------------------------------------------------------------------

void TLX_LinkF::CB_CommPortChange(int index) {
    // Entry 0 stores port 1, and so on. An index of -1, meaning no selection, is ignored.
    if (index >= 0) Instr().PortNumber = static_cast<int16_t>(index + 1);
}

void TLX_LinkF::Button1Click() {
    Instr().Log_Sends = !Instr().Log_Sends;
}

void TLX_LinkF::RT_BBtnClick() {
    // Without a client the opening step has nothing to open with: register again first.
    const int16_t client = Instr().Client_ID;
    // Client ids 1..15 are the range Open_Device accepts. With such a client, the retry goes
    // straight to the opening step, state 2; otherwise it goes to the registering step, state 1.
    LX_State = (client >= 1 && client <= 15) ? 2 : 1;
    RT_BBtn->hide();
    Timer1->setInterval(k_sequencer_ms);
    Timer1->start();
}

bool TLX_LinkF::Memo1KeyDown(int, Qt::KeyboardModifiers modifiers) {
    // Only the four modifier keys are compared, so the keypad flag does not matter.
    // Ctrl+Alt+Shift+E matches, but the same combination with Meta also held does not.
    const auto held =
        modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (held != (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
    Show_Eng_Window();
    return true;
}

bool TLX_LinkF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true consumes the key press, so it never reaches the read-only log.
        if (Memo1KeyDown(key->key(), key->modifiers())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the log ------------------------------------------------------------------------------

void TLX_LinkF::Add_Log_Line(const QString& text) {
    QStringList lines;
    // Splitting an empty document would yield one empty string and leave a blank line, so an empty
    // log starts with no lines.
    if (!Memo1->document()->isEmpty()) lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    // The newest line goes on top, below it at most Log_Keep older lines. For example, a log of 30
    // lines is cut to 25, and the new line makes 26.
    if (lines.size() > Log_Keep) lines.erase(lines.begin() + Log_Keep, lines.end());
    lines.prepend(text);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void TLX_LinkF::Add_Log_Line(const std::string& text) {
    // The link's own ASCII words, some with a command file's name: the file system's bytes.
    Add_Log_Line(Path_Text(text));
}

// ---- connection steps ---------------------------------------------------------------------

void TLX_LinkF::Register_Client() {
    auto& instr = Instr();
    QString text;
    QString about;
    const int16_t id = LX_register(Client_Window(), Reg_Arg);
    if (id < 1) {
        text = QStringLiteral("Error: LX_register");
        LX_State = State_Wait_Retry;
        instr.Client_ID = -1;
        about = text;
    } else {
        instr.Client_ID = id;
        const int16_t v = LX_Version(id, 0);
        instr.Server_Version = v;
        if (v < 1) {
            text = QStringLiteral("Error: LX_Version");
        } else {
            const QString version =
                QStringLiteral("%1.%2%3").arg(v / 100).arg((v % 100) / 10).arg(v % 10);
            text = QStringLiteral("* Client ID %1 - Travhub Ver. %2").arg(id).arg(version);
            about = QStringLiteral("Orvo Travhub Ver. ") + version;
        }
        LX_State = 2;
    }
    Set_Main_Panel(1, text);
    Add_Log_Line(text);
    Set_About_CommVer(about);
}

void TLX_LinkF::Open_Device() {
    const int16_t client = Instr().Client_ID;
    // Without a client in the valid range, nothing is tried and nothing is logged.
    if (client < 1 || client > 15) return;
    QString text;
    const int32_t d =
        LX_openDev(client, Instr().PortNumber, k_device_type, k_device_number, Open_Arg);
    if (d < 0) {
        text = QStringLiteral(">> Cannot initialize Quorvel");
        LX_State = State_Wait_Retry;
        Set_Main_Panel(2, QStringLiteral("DEMO"));
    } else {
        text = QStringLiteral("* Quorvel - connected and initialized");
        Dev_ID = d;
        // Requests made before the device was opened will never be answered, so they are dropped
        // before the sequencer moves to state 3.
        Forget_Requests();
        LX_State = 3;
    }
    Set_Main_Panel(1, text);
    Add_Log_Line(text);
}

// Any kind other than 1 or 2 leaves panel 2 unchanged. Kind 2 lists the stand only for the three
// known types.
void TLX_LinkF::Show_Link_Status(int kind) {
    if (kind == 1) {
        Set_Main_Panel(2, QStringLiteral("USB"));
    } else if (kind == 2) {
        QString text = QStringLiteral("USB");
        switch (Instr().Cell_Stand_Type) {
        case instrument::Stand_Q5:
            text += QStringLiteral(", Q5");
            break;
        case instrument::Stand_QDME_SMDE:
            text += QStringLiteral(", QDME_SMDE");
            break;
        case instrument::Stand_RDE9:
            text += QStringLiteral(", RDE9");
            break;
        default:
            break;
        }
        text += G().HCB9_Setting == 1 ? QStringLiteral(", HCB9-ON") : QStringLiteral(", HCB9-Off");
        Set_Main_Panel(2, text);
    }
}

// ---- sending ----------------------------------------------------------------------------------

instrument::Record_Sources TLX_LinkF::Sources() const {
    App_Globals& g = G();
    Exp_Data* running = Exp_Window(g.Run_Slot);
    Exp_Data* active = Exp_Window(g.Active_Slot);
    // An IR test's records are its dialog's window's, whichever window a series has made
    // the active one meanwhile.
    if (const auto& r = instrument::receiver_state(); r.Accessory_Busy)
        if (TChild_ExpF* ir = Exp_Window(r.IR_Slot); ir && ir == r.IR_Window) active = ir;
    return instrument::Record_Sources{running, active, g, Instr()};
}

bool TLX_LinkF::Read_Send_File(const std::string& name, Link_Buf& buf) {
    Add_Log_Line(">>" + name);
    std::string error;
    if (instrument::Read_Send_File(name, Instr().Slot_Table, buf, error)) return true;
    Add_Log_Line(error);
    return false;
}

bool TLX_LinkF::Send_File(const std::string& name, bool need_reply) {
    // Timer1 stays off while the record is built and posted. Each return path switches it on
    // again, including the failed build at 395.
    Timer1->stop();
    // A buffer of its own for every send: nothing of an earlier record or of a received
    // message can leak into this one, and a message pulled meanwhile cannot overwrite it.
    Link_Buf buf;
    instrument::Build_Notes notes;
    bool built = false;
    // A refused build is logged with its reason. A name the catalog does not build is read as a
    // command file, which logs its own lines.
    switch (instrument::Build_Command(name, Sources(), buf, notes)) {
    case instrument::Build_Outcome::Built:
        built = true;
        break;
    case instrument::Build_Outcome::Refused:
        Add_Log_Line(notes.Refusal);
        break;
    case instrument::Build_Outcome::Not_Built_In:
        built = Read_Send_File(name, buf);
        break;
    }
    if (!built) {
        Timer1->start();
        return false;
    }

    // Packets kept pending for the acquisition now ending are settled before its end goes out.
    if (instrument::Ends_Acquisition(name)) Settle_Pending();
    // The post carries the record's link code, its length and its bytes. The fifth argument asks
    // for a reply. A result above 0 counts as accepted.
    const int16_t result =
        LX_post(Dev_ID, static_cast<int16_t>(buf.Link_Code), static_cast<int16_t>(buf.Link_Len),
                buf.Bytes.data(), need_reply ? 1 : 0, 0);
    const bool sent = result > 0;
    const auto& instr = Instr();
    if (instr.Show_Send_Files || instr.Log_Sends) Add_Log_Line(">>Send file = " + name);
    if (!sent) {
        Add_Log_Line("LX_Error: Can't send file " + name);
    } else {
        // What the record did is told only once it was posted.
        for (const auto& line : notes.Log_Lines)
            Add_Log_Line(line);
        if (!notes.Status_Text.empty()) Set_Main_Panel(1, To_Q(notes.Status_Text));
        // An abort is followed by the request whose reply marks the end of what the ended
        // acquisition still sends.
        instrument::after_post(instrument::receiver_state(), name,
                               [this](const std::string& request, bool need_reply) {
                                   return Send_File(request, need_reply);
                               });
    }
    Timer1->start();
    return sent;
}

// The receiver (Timer2Timer, PullMsg, ProcessMsg) is in TLX_LinkF_Receiver.cpp.

// ---- shutdown -------------------------------------------------------------------------------

void TLX_LinkF::Stop_Timers() {
    // Only the receiver's timer and the send-check timer stop here. The sequencer has its own
    // call, Stop_Sequencer.
    Timer2->stop();
    Timer3->stop();
}

void TLX_LinkF::Stop_Sequencer() {
    Timer1->stop();
}

void TLX_LinkF::Close_Instrument() {
    auto& instr = Instr();
    // Each flag is cleared before its send, so the settings that Sources hands to the builder
    // already show it off. The flag is cleared even when no device is open to send to.
    if (instr.Purge_On) {
        instr.Purge_On = false;
        if (Instrument_Open()) Send_File("Set_Purge", false);
    }
    if (instr.Stir_On) {
        instr.Stir_On = false;
        if (Instrument_Open()) Send_File("Set_Stir", false);
    }
    // Both external I/O records go out when either flag is set. Their flags are left as they are.
    if (Instrument_Open() && (instr.Ext_E_In || instr.Ext_I_Out)) {
        Send_File("Set_Ext_E_In", false);
        Send_File("Set_Ext_I_Out", false);
    }
    // Let what is queued be handled before the device and the client go away.
    if (Instrument_Open()) {
        LX_closeDev(Dev_ID);
        // Dev_ID at -1 makes Instrument_Open false for every later call.
        Dev_ID = -1;
        Forget_Requests();
        QCoreApplication::processEvents();
    }
    // Deregistration needs only a client id above 0 and does not depend on whether a device was
    // open.
    if (instr.Client_ID > 0) {
        LX_deregister(instr.Client_ID, 0);
        instr.Client_ID = -1;
        QCoreApplication::processEvents();
    }
}

// ---- what the dialog does to other forms -----------------------------------------------------

void TLX_LinkF::Set_Main_Panel(int index, const QString& text) {
    // The main window's panels, caption and animation are reached only through main_hooks. These
    // wrappers are virtual so they can be replaced.
    main_hooks().set_panel(index, text);
}

void TLX_LinkF::Set_Main_Caption(const QString& text) {
    main_hooks().set_caption(text);
}

void TLX_LinkF::Animate(bool on) {
    main_hooks().animate(on);
}

void TLX_LinkF::Set_About_CommVer(const QString& text) {
    // The About texts are only stored here. The hooks read them back through about_comm_version
    // and about_firmware.
    About_CommVer = text;
}

void TLX_LinkF::Set_About_Firmware(const QString& text) {
    About_Firmware = text;
}

void TLX_LinkF::Select_Q5_Stand() {
    // The choice of the Q5 stand and the engineering window are both handed to link_notices rather
    // than opened here.
    link_notices().select_q5_stand();
}

// The PDF-report form is made at the first open-device step (when a printer was found at
// start); later users make it on first need.
void TLX_LinkF::Create_Report_Form() {
    Save_PDF_Form();
}

void TLX_LinkF::Show_Eng_Window() {
    link_notices().show_eng_window();
}

void* TLX_LinkF::Client_Window() {
    // The main window's handle is preferred. The dialog itself is passed only when main_hooks
    // gives none.
    if (void* main = main_hooks().window_handle()) return main;
    return this;
}
