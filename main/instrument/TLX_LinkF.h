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
#include "instrument/run_sequencer.h"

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
struct IrResult;
} // namespace instrument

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
    QString About_Firmware; // the instrument's firmware text for the About box

    // The instrument is open.
    bool Instrument_Open() const { return Dev_ID >= 1; }

    // ---- operations ----
    void FormCreate();
    void Add_Log_Line(const QString& text);
    // The program's ASCII words and a name the file system knows (a command file), shown as
    // the name was typed.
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

    // ---- run sequencer ----
    // The sequencer (Timer1, one state per tick; the whole state table is in
    // instrument/run_sequencer.h, the tick in TLX_LinkF_Sequencer.cpp). Other forms start
    // instrument work by setting LX_State and switching Timer1 on: through Get_LX_State for
    // the phases of a run, through Start_Sequencer for the states they name themselves.
    //
    // States that other forms set:
    static constexpr int16_t State_EC_Abort = instrument::lx::EC_Abort;         // 400 most
    static constexpr int16_t State_CPE_Abort = instrument::lx::CPE_Abort;       // 401 CPE
    static constexpr int16_t State_DA_Abort = instrument::lx::DA_Abort;         // 410 DA
    static constexpr int16_t State_Gal_Abort = instrument::lx::Gal_Abort;       // 800 CP, DSCP
    static constexpr int16_t State_OpenC_Abort = instrument::lx::OpenC_Abort;   // 810 OP
    static constexpr int16_t State_OCP_Measure = instrument::lx::OCP_Measure;   // 500
    static constexpr int16_t State_OCP_Exit = instrument::lx::OCP_Exit;         // 510
    static constexpr int16_t State_IR_Test = instrument::lx::IR_Test;           // 600
    static constexpr int16_t State_Between_Runs = instrument::lx::Between_Runs; // 300

    // Chooses the first state of a phase, sends the accessory commands that belong to the
    // choice, sets Timer1 to 5 ms, switches it on and returns the state; the caller stores
    // it in LX_State. Kinds (instrument::State_Kind): 0 the run start (after Run_Active is
    // set), 1 event 103, 2 event 102, 3 event 101, 5 event 104 in a series or the stop of a
    // CPE run ended by its condition in a series (4 is the sequencer's own).
    // Kinds 1 to 4 while no run is active (a late event after a stop) send nothing, leave
    // the timer alone and return the current LX_State, so storing the result changes
    // nothing: the cell is not switched on again and a pending abort state is kept.
    int16_t Get_LX_State(int kind);
    // LX_State := state; Timer1 at 5 ms and on. The run stop's abort states, the
    // open-circuit measurement (500) and its Exit (510), the IR test (600). An abort still
    // waiting for its tick is sent first.
    void Start_Sequencer(int16_t state);
    // The abort of a stop that the sequencer has not sent yet is sent now.
    void Finish_Pending_Abort();

    // What the sequencer does to other forms; overridden by tests.
    // The "Please Wait" dialog closes when it is showing (the time line has started).
    virtual void Close_Please_Wait();
    // A phase that failed to start (a refused send): the countdowns end and "Please Wait"
    // closes.
    void Abandon_Waits();
    // A run whose set-up could not be sent ends here (instrument::End_Failed_Run); the
    // sequence window, when showing, is reset as after Abort Run.
    void End_Failed_Run(const std::string& record);
    // The receiver's open-circuit flag (states 505 and 510).
    virtual void Set_OCP_Measuring(bool on);
    // A line in the running window's log.
    virtual void Add_Run_Log_Line(const QString& text);

    friend class Link_Sequencer_Port;

    // ---- receiver ----
    // The receiver: Timer2 (1000 ms, 250 ms during a run) pulls every waiting message and
    // ProcessMsg dispatches it; the decisions are in instrument/receiver.h, the glue in
    // TLX_LinkF_Receiver.cpp.
    static constexpr int Receiver_Idle_ms = 1000;
    static constexpr int Receiver_Run_ms = 250;
    // Timer2's interval: Receiver_Run_ms at a run start, Receiver_Idle_ms at its end.
    void Set_Receiver_Interval(int ms);
    // MCA and MCCA windows: for indices 1..n, Raw_Data into Recv_Data and the slot's
    // Aux_Data_1 into Aux_Data_2.
    void Copy_Raw_Data(int slot, int32_t n);
    // A line below the last line of the log.
    void Append_Log_Line(const QString& text);
    // The instrument no longer answers: the device is closed (Dev_ID −1) and main status
    // panel 2 shows "DEMO"; Reconnect opens it again.
    void Close_Lost_Device();
    // An acquisition ends: packets still pending since the end of an earlier one are settled
    // (instrument::settle_pending_at_end). Before every record that ends an acquisition, and
    // at the stop of a run.
    void Settle_Pending();

    // What the receiver does to other forms; overridden by tests. The hooks whose form does
    // not exist yet do nothing.
    virtual void Stop_Run();       // TMainForm::RunStopBtnClick
    virtual void Start_Next_Run(); // the same, once the current message is handled
    virtual void Show_Lamp();      // the main window's COL_LED shown
    virtual void Paint_Lamp(bool red);
    virtual void Set_Run_Caption(const QString& text);
    virtual void Show_Box(int kind, const QString& text); // instrument::BoxKind, not blocking
    // TMainForm::SaveFile_and_Add_FN_to_the_Menu for the running window.
    virtual bool Save_Run_File(const std::string& path);
    virtual void Activate_Run_Window();
    // "Please Wait".
    virtual bool Please_Wait_Showing();
    virtual void Show_Please_Wait();
    virtual void Set_Please_Wait_Text(const QString& text);
    // The open-circuit window's label (TRest_EF).
    virtual void Show_OCP_Value(int16_t mv);
    // The engineering window's packet listing.
    virtual void Eng_List_Line(int32_t index, int32_t value);
    // The CPE runtime-data window (TCPE_RDF).
    virtual void CPE_Add_Line(int kind, double x);
    virtual void CPE_Close();
    // The sequence window: its next step.
    virtual void Sequence_Next_Step();
    // The run-options dialog (TMulRunF): its run-count edit and its FormShow.
    virtual void Show_Run_Count(int16_t runs);
    virtual void Refresh_Run_Options();
    // The between-runs window (TMR_WaitF): shown with the next run's number; told the wait
    // is over.
    virtual void Show_Between_Runs(int next_number);
    virtual void End_Between_Runs();
    // The manual I/O dialog (TManual_IOF).
    virtual void Set_Stir_Captions(bool rde);
    virtual void HCB9_Box_Unchecked();
    // The IR settings dialog: the test's result.
    virtual void Show_IR_Result(const instrument::IrResult& result);

    friend class LinkReceiverPorts;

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
    // The device was opened or closed: no request of before will be answered, and what was
    // held or pending is dropped (with a line in the log when there was any).
    void Forget_Requests();

    instrument::Sequencer_Context sequencer_context();
    void keep_sequencer_notes(const instrument::Sequencer_Context& c);

    bool report_form_tried_ = false;
    bool cell_switched_on_ = false; // the sequencer's notes of the run being set up
    std::string failed_record_;
    std::function<void()> on_closed_;
};
