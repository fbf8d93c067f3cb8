// The link dialog: the program's one connection to the instrument. It owns the link
// library's client and device handles, the sequencer (Timer1), the receiver (Timer2) and the
// log in which every connection step, instrument message and send failure is written; and
// Send_File, through which every part of the program asks for an instrument action by name.
//
// Everything runs on the user-interface thread. Timer handlers never block in a nested
// event loop: the dialog is shown with open()/show(), and the start-up connection continues
// from the dialog's finished() signal.
#pragma once

#include "instrument/record_encoding.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace instrument {
struct Record_Sources;
}

class TLX_LinkF : public QDialog {
    Q_OBJECT
public:
    // Sequencer states of the connection (the run states come with the run sequencer).
    static constexpr int16_t State_Idle = -3000;
    static constexpr int16_t State_Send_Failed = -2;
    static constexpr int16_t State_Wait_Retry = -1;

    static constexpr int Log_Keep = 25; // lines kept below each new line of the log
    static constexpr const char* Version_Caption = "Orvo Quorvel-EC - Ver. 2.12.76_USB";

    explicit TLX_LinkF(QWidget* parent = nullptr);
    ~TLX_LinkF() override;

    // ---- controls ----
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label1 = nullptr;         // "Comm Port"
    QComboBox* CB_CommPort = nullptr; // "1" … "4"
    QPushButton* RT_BBtn = nullptr;   // "Retry"
    QPushButton* Button1 = nullptr;   // 4 × 4 pixels: toggles the logging of sends
    QTimer* Timer1 = nullptr;         // 5 ms, off: the sequencer
    QTimer* Timer2 = nullptr;         // 1000 ms, on: the receiver
    QTimer* Timer3 = nullptr;         // 50 ms, never switched on

    // ---- fields ----
    int16_t Pending_In = 0; // messages waiting in the link library
    int16_t LX_State = -1;  // sequencer state
    int32_t Dev_ID = -1;    // device id from LX_openDev; −1 when none
    int16_t Reg_Arg = 64;   // second argument of LX_register
    int16_t Open_Arg = 0;   // fifth argument of LX_openDev
    bool Drop_Done = false; // the mercury-drop phase has sent the initial conditions
    QString About_CommVer;  // the link library's version text for the About box

    // The instrument is open.
    bool Instrument_Open() const { return Dev_ID >= 1; }

    // ---- operations ----
    void FormCreate();
    void Add_Log_Line(const QString& text);
    void Add_Log_Line(const std::string& text);
    void Register_Client();
    void Open_Device();
    // Kind 1: "USB"; kind 2: "USB" with the cell stand and the HCB9 state. Main status panel 2.
    void Show_Link_Status(int kind);
    // Builds the named record (or reads the command file of that name) and posts it; true
    // when the link library accepted it. The sequencer's timer is off for the time of the
    // build and post and is on again afterwards, whatever the outcome.
    bool Send_File(const std::string& name, bool need_reply);
    // Reads the command file `name` into buf, logging ">>" and the name first; false (with
    // the reason in the log) when it cannot be read.
    bool Read_Send_File(const std::string& name, instrument::Link_Buf& buf);

    // The start-up connection: state 0, the sequencer on, the dialog shown modally without
    // blocking; on_closed runs once when the dialog has closed.
    void Start_Connection(std::function<void()> on_closed);
    // Reconnect: deregisters, forgets the client and the device, shows the dialog
    // non-modally and starts the connection sequence again.
    void Reconnect();
    // Shutdown: purge and stir off, the external I/O sent again when on, the device closed
    // and the client deregistered.
    void Close_Instrument();
    // Shutdown: the receiver's and the send-check timers off.
    void Stop_Timers();
    void Stop_Sequencer();

    // What a record is built from: the running and active windows, the program's globals
    // and the instrument settings.
    virtual instrument::Record_Sources Sources() const;

public slots:
    void FormShow();
    void FormClose();
    void CB_CommPortChange(int index);
    void Button1Click();
    void RT_BBtnClick();
    // Ctrl+Alt+Shift with any key opens the engineering window. True when it was that key.
    bool Memo1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void Timer1Timer();
    void Timer2Timer();
    // Takes one message from the link library into a buffer of its own and dispatches it.
    // False when none was waiting.
    bool PullMsg();
    void ProcessMsg(const instrument::Link_Buf& message);

protected:
    // ---- what the dialog does to other forms; overridden by tests ----
    virtual void Set_Main_Panel(int index, const QString& text);
    virtual void Set_Main_Caption(const QString& text);
    virtual void Animate(bool on);
    virtual void Set_About_CommVer(const QString& text);
    virtual void Set_About_Firmware(const QString& text);
    virtual void Select_Q5_Stand();
    virtual void Create_Report_Form();
    virtual void Show_Eng_Window();
    // The opaque window handle given to LX_register.
    virtual void* Client_Window();

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create_controls();
    void on_finished();

    bool report_form_tried_ = false;
    std::function<void()> on_closed_;
};
