// The updater's logic: connecting to the instrument, the firmware upload, the reprogramming
// wait and the version check, driven by a timer whose ticks call Upload_Machine::tick().
//
// The machine decides; everything it does to the world (the link library's calls, the log,
// the status panel, the progress bar, the controls, the timer, the window's pending events)
// goes through an Upload_Port, which the main window implements and tests record or script.
//
// States (Upd_State): -2 register with the link library; -1 open the instrument; 0 ask for
// the firmware version; 5 six ticks of 1 s before the reprogram request; 6 21 ticks of 1 s
// while the instrument reprograms itself, then the link is closed; 7 open it again; 8 ask
// for the new version, to be compared; 8001 wait for a version reply; 200 resting: the timer
// keeps taking incoming messages (after a failure, and once a version reply has come).
//
// Every path ends with the controls usable again: a missing or invalid file, an upload
// started before the link was open (the upload follows the connection, or is dropped with a
// message when the connection fails), a transfer that fails or is aborted, a reprogram
// request that cannot be posted, an instrument that refuses the firmware, and a version
// reply that is late (the wait keeps polling, ends after Version_Wait_Ticks with a message,
// and a reply that still comes is handled then).
//
// Every post follows the link's verdict on it (tunvex.h): a firmware line is posted again
// while its post failed (nothing of it reached the instrument whole, so it cannot arrive
// twice), waited for while the system still holds it, and followed by the next line once it
// was sent. The reprogram request is posted once and waited for as if it arrived, unless its
// post failed or its verdict turns negative. An instrument that cannot be opened because it
// is busy (the link's open says so: another program has it open, or the system still holds
// a report written to it by any program, this one's last post included) is said to be
// busy, not missing.
//
// Everything runs on the user-interface thread.
#pragma once

#include "srecord.h"

#include <cstdint>
#include <string>

namespace firmlift {

constexpr int16_t Busy = -29;              // the link library's "output queue overflow"
constexpr int16_t Device_Busy = -25;       // LX_openDev: "device already open" (see tunvex.h)
constexpr int Busy_Retries = 500;          // busy results in a row before a request is dropped
constexpr int Packet_Posts = 100;          // posts of one packet before the transfer ends
constexpr long Packet_Idle_Polls = 100000; // "not yet sent" answers before the transfer ends
constexpr int Version_Wait_Ticks = 40;     // ticks of the version wait before it gives up
constexpr int Reply_Buffer = 1024;

class Upload_Port {
public:
    virtual ~Upload_Port() = default;
    // ---- the link library (tunvex.h), as the updater calls it ----
    virtual int16_t LX_register() = 0; // with the main window's handle
    virtual int16_t LX_Version(int16_t client) = 0;
    virtual int32_t LX_openDev(int16_t client, int16_t port) = 0; // type 0, number 26
    virtual void LX_closeDev(int32_t device) = 0;
    virtual int16_t LX_post(int32_t device, int16_t command, int16_t length,
                            const uint8_t* data) = 0; // a reply is asked for
    virtual int16_t LX_outQuery(int32_t packet) = 0;
    virtual int16_t LX_inQuery(int16_t client) = 0;
    // Takes one message into buffer (Reply_Buffer bytes); command and length out. Returns
    // as LX_pull: above 0 when a message was taken.
    virtual int16_t LX_pull(int16_t client, int16_t& command, int16_t& length, uint8_t* buffer) = 0;
    virtual std::string LX_Error(int16_t code) = 0;
    virtual void LX_deregister(int16_t client) = 0;
    // ---- the window ----
    virtual void log(const std::string& line) = 0;
    virtual void status(const std::string& text) = 0; // status panel 2
    virtual void progress(int percent) = 0;
    virtual void controls_enabled(bool enabled) = 0; // main menu and the two buttons
    virtual void timer(bool on) = 0;                 // Timer1
    virtual void timer_interval(int ms) = 0;
    virtual void process_events() = 0;
    virtual std::string time_of_day() = 0;
};

class Upload_Machine {
public:
    explicit Upload_Machine(Upload_Port& port);

    // Window creation: the start values, the first log line and Timer1 on.
    void start();
    // One tick of Timer1.
    void tick();
    // The upload command once a file has been chosen. The file is read and checked whole
    // first; nothing is sent when it is missing or invalid.
    void upload(const std::string& path);
    // "Reconnect Quorvel" and the port dialog's OK.
    void reconnect();
    // The close query said yes: closes the device and deregisters.
    void shut_down();
    // Asks a transfer in progress to end (it ends at its next poll, sending nothing more).
    void abort_transfer();
    bool transferring() const { return transferring_; }

    // Handles one incoming message (command code, data, data length).
    void process_message(int16_t command, const uint8_t* data, int length);
    // Takes one incoming message through the port (LX_pull) and handles it.
    void pull_message();

    // ---- state, for the form and tests ----
    int16_t Upd_Client = -1;
    int32_t Upd_Device = -1;
    int16_t Upd_Port = 1;
    int16_t Upd_State = -2;
    bool Upd_Reprogrammed = false;
    int16_t Upd_Version_Check = 0;
    std::string Upd_Old_Version, Upd_Version;
    std::string Upd_Firmware_File = "kv.sre";
    int16_t Upd_Counter = 0;
    int Upd_Lines_Read = 0, Upd_Lines_Sent = 0;
    int Upd_Retries = 0;
    Firmware_Image Image;        // the checked file being uploaded
    int16_t Last_Post = 0;       // the packet id of the last post that got one
    int16_t Reprogram_Post = 0;  // the reprogram request's packet id, 0 before it
    bool Upload_Pending = false; // a checked file waits for the connection
    int Version_Wait = 0;        // ticks spent in state 8001
    bool Refused = false;        // the instrument reported an error during this upgrade

private:
    enum class Request { None, Version, Reprogram };
    void register_client();
    void open_device();
    bool send_version_request();
    void send_reprogram_request();
    void transfer();
    void finish(const std::string& why); // ends an upgrade that cannot go on
    void finish_quietly_or_drop();       // a failed connection step
    void rest();                         // state 200 with the timer taking messages

    Upload_Port& port_;
    Request pending_ = Request::None;
    bool transferring_ = false;
    bool abort_ = false;
    bool in_tick_ = false;
    bool reconnect_asked_ = false;
};

// The version text of a firmware reply: byte 2, ".", bytes 1, 0 and 3. Empty when the reply
// holds fewer than 4 bytes.
std::string version_text(const uint8_t* data, int length);

} // namespace firmlift
