// The receiver: the incoming half of the link dialog. Every message the instrument sends is
// told apart here by its command code and handled: the firmware version, the start and stop
// of the external input, instrument errors, events (which move the run on to its next
// phase), accessory and IR-compensation answers, and data packets, which are stored sample
// by sample into the running window's arrays. The receiver also watches the data for
// overload and the CPE and CP end conditions, notices the end of a run and finishes it, and
// keeps the countdowns of the quiet and deposition waits.
//
// The decisions are plain functions over the running window (Exp_Data), the program's
// globals, the instrument settings and the receiver's own state. Whatever they do to the
// world outside those records (sending a command, a log line, a status panel, the lamp,
// drawing, stopping the run, a message box, another form) goes through a Receiver_Port, in
// the order it happens; the link dialog implements the port (TLX_LinkF_Receiver.cpp) and
// tests record it.
//
// Everything here runs on the user-interface thread.
#pragma once

#include "instrument/instrument_settings.h"
#include "instrument/record_encoding.h"
#include "workspace/app_globals.h"
#include "workspace/exp_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace instrument {

// The receiver's timer interval: every 250 ms during a run, every 1000 ms otherwise.
constexpr int receiver_run_ms = 250;
constexpr int receiver_idle_ms = 1000;

// ---- the receiver's state -----------------------------------------------------------------

struct Receiver_State {
    // ---- per run (the run start sets them: Begin_Run_Receiver) ----
    // Sequence number of the last accepted 24-bit packet, or the start index of the last
    // accepted 16-bit packet; −1 before the first.
    int32_t Last_Seq = -1;
    // The start index the next 16-bit packet carries (0..65535).
    int32_t Next_Start = 0;
    bool Overload_On = false;          // an overload was seen in this run; the lamp blinks
    int16_t Blink_Count = 0;           // 0..5, the lamp's blinking and the delayed status clear
    bool Status_Clear_Pending = false; // panel 1 of the active window is to be cleared
    int16_t Quiet_Count = 0;           // quiet time left, quarter seconds
    bool Quiet_Counting = false;
    bool Multi_Run_Gate = false; // the run start found more than one run asked for
    bool CPE_Cond_Stop = false;  // a CPE or CP run of a series ended by its own condition

    // ---- open-circuit measurement ----
    bool OCP_Measuring = false; // packets are averaged, not stored
    bool OCP_Valid = false;     // a packet with samples was averaged since OCP_Measuring was set
    int16_t OCP_Value = 0;      // mV

    // ---- other forms and the instrument ----
    bool Eng_Display = false;    // the engineering window lists the packets
    int16_t Eng_Layout = 0;      // its layout choice: 0 16-bit, 1 24-bit, other nothing
    int16_t Trigger_State = 0;   // external trigger: 0 waiting, 1 "Start IN", 2 aborted
    bool Has_Ch2_Board = false;  // a second analog board (the firmware reply says)
    bool Accessory_Busy = false; // an IR-compensation test is under way

    // ---- the receiver's watches (a run must never wait forever) ----
    bool Run_Seen = false;      // the tick has seen the current run active
    int16_t Awaited_Event = 0;  // 101, 102, 103 or 105 whose wait is timed; 0 none
    int32_t Event_Wait_ms = 0;  // time waited for it so far
    int32_t Event_Limit_ms = 0; // after this the run goes on without it
    int16_t Overdue_Event = 0;  // the run went on without this event: when it comes late
                                // it is not acted on a second time
    int32_t Silence_ms = 0;     // a run active and nothing heard from the instrument
    bool Probe_Pending = false; // a firmware request checks the link; its reply is quiet
};

// The one instance of the program.
Receiver_State& Recv();
// Puts Recv() back to its start state (for tests).
void Reset_Receiver_State();

// The receiver's part of a run start: Last_Seq −1, Next_Start 0, the window's Point_Index −1
// and Last_Plotted 0, and the watches restarted.
void Begin_Run_Receiver(Receiver_State& r, Exp_Data& w);

// ---- texts ----------------------------------------------------------------------------------

extern const char* const Text_Run_In_Progress;  // "Run in progress"
extern const char* const Text_Same_Packet;      // "Same data packet"
extern const char* const Text_Packets_Missing;  // "Auto Abort: Data packets are missing"
extern const char* const Text_Overload;         // "* Current Overload"
extern const char* const Text_CH2_Overload;     // "* CH2-Current Overload"
extern const char* const Text_End_Of_Run;       // "End of Run"
extern const char* const Text_Firmware_Warning; // the two lines joined by a carriage return
extern const char* const Text_Packet_Rejected;  // a packet that does not fit its length
extern const char* const Text_Packet_Past_End;  // a packet past the end of the arrays
extern const char* const Text_Link_Lost;        // the instrument no longer answers
// The failed set-up of a run: Text_Set_Up_Failed + the record's name + Text_Set_Up_Failed_End.
extern const char* const Text_Set_Up_Failed;
extern const char* const Text_Set_Up_Failed_End;

// Time the receiver waits, beyond the time it has counted down itself, for the event that
// ends a mercury-drop, quiet, deposition or between-runs wait before the run goes on without
// it.
constexpr int32_t Event_Grace_ms = 10000;
// The drop phase's time line: a knock every 0.3 s, one per drop, and event 103 0.3 s after
// the last.
constexpr int32_t Drop_Knock_ms = 300;
// Silence during a run after which the link is checked with a firmware request.
constexpr int32_t Silence_Probe_ms = 5000;

// ---- messages -------------------------------------------------------------------------------

// Message codes.
constexpr int Msg_Firmware = 1;
constexpr int Msg_Start_In = 3;
constexpr int Msg_Stop_In = 4;
constexpr int Msg_Error = 10;
constexpr int Msg_Answer = 55;
constexpr int Msg_Data = 255;

// Classes of code 55 (d[0]).
constexpr int Answer_Event = 88;     // 'X'
constexpr int Answer_Accessory = 97; // 'a'
constexpr int Answer_IR = 238;

// Accessories of a class-'a' answer.
constexpr int Accessory_HCB9 = 4;
constexpr int Accessory_RDE = 6;

// The firmware-version reply: the text d[2] "." d[1] d[0] and its decimal value (0 when the
// characters are no number); d[4] bit 1 tells a second analog board. Nothing for a message
// shorter than three bytes.
struct Firmware_Reply {
    std::string Version; // "2.15"
    double Number = 0.0;
    bool Has_Ch2_Board = false;
};
std::optional<Firmware_Reply> Parse_Firmware_Reply(const Link_Buf& m);
// The version warning: below 2.02 always, 9 and above unless in the engineering mode.
bool Firmware_Needs_Warning(double number, bool eng_mode);

// An instrument error: "Error # " + d[0] in decimal + the characters d[1] … d[length−1].
struct Instrument_Error {
    int Number = 0;
    std::string Text;
};
Instrument_Error Parse_Error(const Link_Buf& m);

// The IR-compensation result (class 238); nothing when the message is too short for it.
struct IR_Result {
    uint32_t R = 0, RC = 0, UCR = 0;
    uint8_t To_Compensate = 0;
    uint8_t Cap_Index = 0;
    int32_t User_R = 0; // R − UCR
};
std::optional<IR_Result> Parse_IR_Result(const Link_Buf& m);

// ---- data packets -----------------------------------------------------------------------------

enum class Packet_Layout { Bits16, Bits24 };

// The layout a technique's packets come in: 24 bits for CPE, DCPA, CP, OP and MCA.
Packet_Layout Layout_Of(int tech);

struct Data_Packet {
    uint16_t Index = 0;       // 16-bit: start index s; 24-bit: packet number, from 0 in a run
    std::vector<int32_t> Ch1; // signed samples
    std::vector<int32_t> Ch2; // second channel, where the layout has one
};

// Reads a data packet of the layout from the message's data. False, with the packet
// empty, when the message is shorter than the counts it states (a sample count that does
// not fit the length is never read past it).
bool Parse_Data_Packet(const Link_Buf& m, Packet_Layout layout, bool two_channels,
                       Data_Packet& out);

// ---- what the receiver does to the world ---------------------------------------------------

enum class Box_Kind { Information, Warning, Error };
enum class Lamp_Look { Red, Gray };

class Receiver_Port {
public:
    virtual ~Receiver_Port() = default;

    // ---- sending, logs and panels ----
    // Builds and posts the named record; true when the link library accepted it.
    virtual bool Send(const std::string& name, bool need_reply) = 0;
    // A line on top of the link dialog's log.
    virtual void Link_Log(const std::string& text) = 0;
    // A line below the last line of the link dialog's log.
    virtual void Link_Log_Append(const std::string& text) = 0;
    // A line in the running window's log.
    virtual void Run_Log(const std::string& text) = 0;
    // Status panels: the running window's, the active window's, the main window's.
    virtual void Run_Panel(int index, const std::string& text) = 0;
    virtual void Active_Panel(int index, const std::string& text) = 0;
    virtual void Main_Panel(int index, const std::string& text) = 0;
    // A message box that does not block the caller.
    virtual void Box(Box_Kind kind, const std::string& text) = 0;
    // The main window's overload lamp COL_LED: shown, and painted red or grey.
    virtual void Lamp_Show() = 0;
    virtual void Lamp_Paint(Lamp_Look look) = 0;
    // The main window's running animation.
    virtual void Animate(bool on) = 0;

    // ---- the run ----
    // The running window's live plot of the points received since the last call, drawn as
    // if Point_Index were `upto` (the pulse techniques draw only completed pairs).
    virtual void Plot_New_Points(int32_t upto) = 0;
    // TMainForm::RunStopBtnClick for an active run: stops it.
    virtual void Stop_Run() = 0;
    // The next run of a series: TMainForm::RunStopBtnClick once the handling of the
    // current message is over (a run start waits for the open-circuit measurement and the
    // trigger, which need this receiver), and only while no run is active by then.
    virtual void Start_Next_Run() = 0;
    // LX_State := Get_LX_State(kind) (which switches the sequencer on).
    virtual void Next_Phase(int kind) = 0;
    // The receiver's timer interval (250 ms during a run, 1000 ms otherwise).
    virtual void Receiver_Interval(int ms) = 0;
    // The main window's RUN button caption.
    virtual void Run_Button_Caption(const std::string& text) = 0;
    // The finished run's window: autoscale, screen variables, popup menu, the peak search
    // over points 0..count when find_peaks, and the whole plot drawn again.
    virtual void Show_Finished_Run(bool find_peaks, int32_t count) = 0;
    // Active_Slot is the running window's: it gets the focus.
    virtual void Focus_Run_Window() = 0;
    // Saves the active window to path (the main window's save routine); true when written.
    virtual bool Save_Run(const std::string& path) = 0;

    // ---- the "Please Wait" dialog ----
    virtual bool Please_Wait_Showing() = 0;
    virtual void Show_Please_Wait() = 0; // without blocking
    virtual void Close_Please_Wait() = 0;
    virtual void Please_Wait_Text(const std::string& text) = 0;

    // ---- other windows ----
    // The open-circuit window's label: the value with two decimals and " mV".
    virtual void Show_OCP(int16_t mv) = 0;
    // The engineering window's listing: one line per sample.
    virtual void Eng_Line(int32_t index, int32_t value) = 0;
    // The CPE runtime-data window: Add_Line(kind, x); Close at the end of the run.
    virtual void CPE_Add_Line(int kind, double x) = 0;
    virtual void CPE_Close() = 0;
    // The sequence window: showing, and its next step (step count reset, step timer on).
    virtual bool Sequence_Showing() = 0;
    virtual void Sequence_Next_Step() = 0;
    // The run-options dialog: its run-count edit, and its FormShow.
    virtual void Show_Run_Count(int16_t runs) = 0;
    virtual void Refresh_Run_Options() = 0;
    // The between-runs window: shown (without blocking) with the next run's number, and
    // told that the wait is over (its count −1, so its next tick closes it).
    virtual void Show_Between_Runs(int next_number) = 0;
    virtual void End_Between_Runs() = 0;
    // The link dialog after an instrument error: port label, port box, log toggle and Retry
    // hidden, shown (without blocking) when it is not showing.
    virtual void Show_Link_Error() = 0;
    // The About box's firmware label.
    virtual void About_Firmware(const std::string& text) = 0;
    // The manual I/O dialog: stir captions for the cell stand (true with the RDE), its
    // "HCB_9 Connected" box unchecked, the Q5 stand selected.
    virtual void Set_Stir_Captions(bool rde) = 0;
    virtual void HCB9_Box_Unchecked() = 0;
    virtual void Select_Q5_Stand() = 0;
    // Main status panel 2: "USB" with the cell stand and the HCB9 state.
    virtual void Show_Link_Status() = 0;
    // The IR settings dialog shows the test result (its fields, its IR block) and "DONE - IR
    // Compensation Test".
    virtual void Show_IR_Result(const IR_Result& result) = 0;
    // The instrument no longer answers: the run (when one is active) has been stopped; the
    // device is closed and the user told why.
    virtual void Link_Lost() = 0;
};

// What the handlers work on. Running is the window of Run_Slot and Active that of
// Active_Slot (null when there is none).
struct Receiver_Context {
    Exp_Data* Running = nullptr;
    Exp_Data* Active = nullptr;
    App_Globals& Globals;
    Instrument_Settings& Settings;
    Receiver_State& State;
    std::string Working_Dir; // the folder of a series' automatic saves
};

// ---- the dispatcher -------------------------------------------------------------------------

// ProcessMsg: dispatches one message by its code. Other codes, classes and event numbers
// are ignored.
void Process_Message(Receiver_Context& c, Receiver_Port& port, const Link_Buf& m);

// The handlers, one per code.
void Handle_Firmware(Receiver_Context& c, Receiver_Port& port, const Link_Buf& m);
void Handle_Start_In(Receiver_Context& c, Receiver_Port& port);
void Handle_Error(Receiver_Context& c, Receiver_Port& port, const Link_Buf& m);
// An instrument event 101 … 107.
void Handle_Event(Receiver_Context& c, Receiver_Port& port, int event);
void Handle_Accessory(Receiver_Context& c, Receiver_Port& port, int accessory, bool present);
void Handle_IR_Result(Receiver_Context& c, Receiver_Port& port, const Link_Buf& m);

// ---- data packets ---------------------------------------------------------------------------

// What became of a data packet.
enum class Packet_Fate {
    Listed,      // the engineering window listed it
    Averaged,    // an open-circuit value (or an empty packet that changed nothing)
    Ignored,     // no run is active, or no running window
    Dropped_Old, // 24-bit: a sequence number not above the last one
    Repeated,    // 16-bit: the packet came before ("Same data packet")
    Rejected,    // its counts do not fit its length, or it runs past the arrays
    Stored,      // stored; the run goes on
    Gap,         // came after a gap: not stored, the run was stopped ("Data packets are
                 // missing") and keeps the points before the gap
    Finished,    // stored, and the run has ended here
};

// Handles one data packet by the rules for the running technique: stores it, draws the new
// points, checks for overload and the CPE and CP end conditions, and finishes the run at its
// end. A packet that comes after a gap is not stored (its samples belong to points after the
// missing ones, and storing them next would put them at the wrong points): the run stops with
// the points before the gap, and the log says how many samples (16-bit: start indices count
// samples) or packets (24-bit: the sequence numbers count a run's packets from 0) were lost.
Packet_Fate Handle_Data_Packet(Receiver_Context& c, Receiver_Port& port, const Link_Buf& m);

// The end of a run: cell report, display, series. end_flag: the run ended by an end
// condition (Points_Received is then the last index but one). A series run whose automatic
// save fails ends the series there: the window keeps the data, unsaved, for the user.
void Finish_Run(Receiver_Context& c, Receiver_Port& port, bool end_flag);

// A run whose set-up could not be sent to the instrument (`record`: the record that failed)
// does not run: it ends on the host at once. Nothing waits any more for the phase that never
// started (the watch for its event, the countdowns, "Please Wait"), a late event or packet
// finds no run, and the series' gate is closed; the window keeps what it holds (nothing is
// stored, no end of run). The running window's log, the link log and a message say which
// record failed.
void End_Failed_Run(Receiver_Context& c, Receiver_Port& port, const std::string& record);

// The cell report of a finished run by End_State: what goes to the window's log, the link
// log and main status panel 1 (each empty when nothing goes there).
struct Cell_Report {
    std::string Run_Log, Link_Log, Main_Panel;
};
Cell_Report Cell_Report_Of(const Exp_Data& w);

// The technique's initial and final potentials as the cell report names them; nothing for
// DSCP, MCCV, DA and the techniques without a potential.
std::optional<int16_t> Report_Initial_Potential(const Exp_Data& w);
std::optional<int16_t> Report_Final_Potential(const Exp_Data& w);

// The file a series run is saved to: folder + "/" + Base_Name + the number in four digits
// (leading zeros below 1000) + "." + the technique's extension.
std::string Series_File_Name(const std::string& folder, const BetweenExp& b, int number, int tech);

// Copy_Raw_Data (MCA and MCCA windows): for indices 1..n, Raw_Data into Recv_Data and the
// slot's Aux_Data_1 into Aux_Data_2. Nothing for other techniques; n is kept within the
// arrays.
void Copy_Raw_Data(Exp_Data& w, App_Globals& g, int slot, int32_t n);

// ---- the timer tick -------------------------------------------------------------------------

// What the tick knows besides the records.
struct Tick_Input {
    int32_t Interval_ms = 1000;  // the receiver timer's interval
    int Messages = 0;            // messages handled in this tick
    bool Sequencer_Idle = true;  // the sequencer has nothing to send
    bool Instrument_Open = true; // a device is open to check
};

// The rest of Timer2Timer after the messages are handled: the lamp's blinking, the delayed
// status clear, the deposition and quiet countdowns (status panel and "Please Wait"), and
// the watches: an awaited event that does not come within its time plus Event_Grace_ms is
// acted on as though it had come (with a log line), and a run silent for Silence_Probe_ms
// has the link checked; a failed check ends the run (Receiver_Port::Link_Lost).
void Receiver_Tick(Receiver_Context& c, Receiver_Port& port, const Tick_Input& in);

} // namespace instrument
