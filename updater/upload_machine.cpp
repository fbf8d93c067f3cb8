/*
 * Runs a firmware upgrade of the instrument as a timer-driven state machine over Upload_Port,
 * which provides the link calls, log, status, progress and controls. Each tick runs the step for
 * Upd_State: register a client (-2), open the device (-1 or 7), ask for the version and wait
 * (8001), transfer the checked image (4), wait while it is taken (5), send the reprogram request
 * and wait (6), reopen, then read the new version (8) and rest (200). upload checks the file first
 * and either transfers at once or connects first with Upload_Pending set. transfer posts packets
 * synchronously, and in_tick_ and transferring_ keep ticks and new uploads out while a step runs.
 */
#include "upload_machine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace firmlift {

namespace {

const char* const Banner = "Update Quorvel: Ver 1.61.70_USB";
constexpr int Messages_Per_Tick = 256; // a flood of messages cannot hold a tick forever

std::string num(long value) {
    return std::to_string(value);
}

// Rounds to nearest (ties to even in the default mode); whole must not be zero. 1 of 6 gives
// 16.67, shown as 17.
int rounded_percent(long part, long whole) {
    return static_cast<int>(std::nearbyint(static_cast<double>(part) * 100.0 / whole));
}

// Sets a flag for the length of a scope.
class Flag_Guard {
public:
    // The flag is cleared on every way out of the scope, early returns in tick and transfer
    // included, so ticks are not locked out after an error.
    explicit Flag_Guard(bool& flag) : flag_(flag) { flag_ = true; }
    ~Flag_Guard() { flag_ = false; }
    Flag_Guard(const Flag_Guard&) = delete;
    Flag_Guard& operator=(const Flag_Guard&) = delete;

private:
    bool& flag_;
};

} // namespace

// Builds the text from the first four reply bytes as characters: byte 2, a dot, then bytes 1, 0
// and 3, so bytes '2','0','1','5' give "1.025". A shorter reply gives an empty string, which
// process_message reports.
std::string version_text(const uint8_t* data, int length) {
    if (!data || length < 4) return {};
    std::string v;
    v += static_cast<char>(data[2]);
    v += '.';
    v += static_cast<char>(data[1]);
    v += static_cast<char>(data[0]);
    v += static_cast<char>(data[3]);
    return v;
}

Upload_Machine::Upload_Machine(Upload_Port& port) : port_(port) {}

void Upload_Machine::start() {
    // State -2 makes the first tick register the client; the interval 250 holds until transfer or
    // state 6 sets 1000.
    Upd_State = -2;
    port_.timer_interval(250);
    port_.timer(true);
    port_.log(std::string(Banner) + " - Please Wait .........");
}

// Runs the step for the state, sends at most one queued request, drains up to Messages_Per_Tick
// replies, checks the version wait and re-arms the timer. The timer is stopped during the step,
// and in_tick_ keeps out a tick started from process_events inside a post.
void Upload_Machine::tick() {
    if (in_tick_ || transferring_) return;
    Flag_Guard busy(in_tick_);
    port_.timer(false);
    switch (Upd_State) {
    case -2:
        register_client();
        break;
    case -1:
    case 7:
        open_device();
        break;
    // The device has just been opened: the version is asked for and state 8001 waits;
    // process_message moves on when the reply comes.
    case 0:
        pending_ = Request::Version;
        Upd_State = 8001;
        Version_Wait = 0;
        break;
    case 4:
        // State 4 follows a version reply with an upload waiting; without one the machine rests.
        if (Upload_Pending) {
            Upload_Pending = false;
            transfer();
        } else {
            rest();
        }
        break;
    case 5:
        // An error the instrument sent meanwhile is read before the reprogram request.
        for (int n = 0; n < Messages_Per_Tick && port_.LX_inQuery(Upd_Client) > 0; ++n)
            pull_message();
        if (Refused) {
            finish("ERROR: The instrument refused the firmware; it is not reprogrammed");
            break;
        }
        // Six ticks after the transfer, at the interval transfer set, the reprogram request is
        // queued for the send below and state 6 follows.
        ++Upd_Counter;
        port_.progress(rounded_percent(Upd_Counter, 6));
        if (Upd_Counter >= 6) {
            Upd_State = 6;
            Upd_Counter = 0;
            port_.progress(0);
            port_.log("* Step 2 is completed : (LX/HW)");
            port_.log("* Please wait! Start - REPROGRAMMING");
            port_.status("Step 2 is completed : (LX/HW)");
            pending_ = Request::Reprogram;
        }
        break;
    case 6:
        // The reprogram request is waited for as if it arrived, unless the link says it
        // did not.
        if (Reprogram_Post > 0 && port_.LX_outQuery(Reprogram_Post) < 0) {
            finish("ERROR: The reprogram request did not reach the instrument; it is not "
                   "reprogrammed");
            break;
        }
        port_.timer_interval(1000);
        ++Upd_Counter;
        port_.progress(rounded_percent(Upd_Counter, 30));
        // Progress counts toward 30 but the wait ends at 21 ticks, so the bar stops at 70 %; the
        // device is closed and state 7 reopens it.
        if (Upd_Counter >= 21) {
            port_.LX_closeDev(Upd_Device);
            Upd_Device = -1;
            Upd_Reprogrammed = true;
            Upd_State = 7;
            Upd_Counter = 0;
            port_.progress(0);
        }
        break;
    case 8:
        port_.log("* Trying to get the NEW Firmware Version Number");
        pending_ = Request::Version;
        // 8000 marks the coming version reply as the one after the upgrade, so process_message
        // ends the upgrade on it.
        Upd_Version_Check = 8000;
        Upd_State = 8001;
        Version_Wait = 0;
        break;
    default: // 8001 waits below; 200 rests
        break;
    }

    // States queue requests and they are sent here in one place; pending_ is cleared first so a
    // failed send is not repeated on the next tick.
    if (pending_ != Request::None) {
        const Request request = pending_;
        pending_ = Request::None;
        if (request == Request::Reprogram)
            send_reprogram_request();
        else if (!send_version_request())
            finish("ERROR: The firmware version could not be asked for");
    }

    for (int n = 0; n < Messages_Per_Tick && port_.LX_inQuery(Upd_Client) > 0; ++n)
        pull_message();

    // The version wait polls on every tick; a reply that never comes ends it, and one that
    // comes later still is handled in the resting state.
    if (Upd_State == 8001 && ++Version_Wait >= Version_Wait_Ticks) {
        finish(Upload_Pending ? "ERROR: The instrument did not answer the firmware version "
                                "request; the firmware was not sent"
                              : "ERROR: The instrument did not answer the firmware version "
                                "request");
    }
    if (!transferring_) port_.timer(true);
    // A reconnect asked for during this tick runs now; in_tick_ is cleared by hand first because
    // reconnect would otherwise defer it again.
    if (reconnect_asked_) {
        reconnect_asked_ = false;
        in_tick_ = false;
        reconnect();
    }
}

void Upload_Machine::register_client() {
    // LX_register gives the client id, or a value below 1 on failure; a failed LX_Version is only
    // logged. A version of 215 is shown as 2.15.
    const int16_t n = port_.LX_register();
    if (n < 1) {
        Upd_Client = -1;
        port_.log("Error: LX_register " + num(n));
        finish_quietly_or_drop();
        return;
    }
    Upd_Client = n;
    const int16_t v = port_.LX_Version(n);
    if (v < 1)
        port_.log("Error: LX_Version, Can not find \"Travic\" program");
    else
        port_.log("* Client ID " + num(n) + " - Travhub Ver. " + num(v / 100) + "." +
                  num((v % 100) / 10) + num(v % 10));
    Upd_State = -1;
}

void Upload_Machine::open_device() {
    // With a client id outside 1-15 the state is left as it is and nothing is logged.
    if (Upd_Client < 1 || Upd_Client > 15) return;
    port_.log("Checking for Orvo - Quorvel (USB)");
    const int32_t d = port_.LX_openDev(Upd_Client, Upd_Port);
    if (d < 0) {
        // The system may still hold a report of the last post to the instrument (for up to
        // its USB time-out, about 5 s): the device is busy until then, not missing.
        if (Last_Post > 0 && port_.LX_outQuery(Last_Post) == 0)
            port_.log(">> The instrument is still taking the last report; try again in a few "
                      "seconds");
        else if (d == Device_Busy)
            // Another program's last report (Quorvel's, say) may still be held, or that
            // program still has the instrument open.
            port_.log(">> The instrument is busy: another program has it open, or it is still "
                      "taking the last report written to it; try again in a few seconds");
        else
            port_.log(">> Can NOT find Orvo - Quorvel (USB)");
        if (Upd_Reprogrammed)
            port_.log("* Use Reconnect Quorvel once the instrument is back to read its version");
        finish_quietly_or_drop();
        return;
    }
    Upd_Device = d;
    port_.log("* Quorvel - connected and initialized");
    // After a reprogram the reopened device goes to state 8 to read the new version; otherwise
    // state 0 reads the current one.
    Upd_State = Upd_Reprogrammed ? 8 : 0;
}

// A failure with an upload waiting ends it with an error; otherwise the machine rests with the
// controls back on.
void Upload_Machine::finish_quietly_or_drop() {
    if (Upload_Pending)
        finish("ERROR: No connection to the instrument; the firmware was not sent");
    else {
        port_.controls_enabled(true);
        rest();
    }
}

// Posts command 1 with no data, retrying while the link reports Busy up to Busy_Retries, with
// events processed before each try; the id goes to Last_Post for the busy check in open_device.
bool Upload_Machine::send_version_request() {
    // A version request repeated after a time-out is harmless: the instrument answers each.
    for (int busy = 0;;) {
        port_.process_events();
        const int16_t r = port_.LX_post(Upd_Device, 1, 0, nullptr);
        if (r > 0) Last_Post = r;
        if (r > 0) return true;
        if (r == Busy) {
            port_.timer_interval(1000);
            port_.status("Waiting to send files .. ");
            if (++busy < Busy_Retries) continue;
            port_.log(">Error: Post (Retry) :" + port_.LX_Error(r));
            return false;
        }
        port_.log(">Error: " + num(r) + " Post :" + port_.LX_Error(r));
        return false;
    }
}

void Upload_Machine::send_reprogram_request() {
    static const uint8_t reprogram = 0x45; // "E"
    port_.process_events();
    // Posted once: a second request could reach an instrument that is reprogramming. A
    // failed post delivered nothing of it (the link's verdict), so the upgrade ends there.
    const int16_t r = port_.LX_post(Upd_Device, 48, 1, &reprogram);
    // Reprogram_Post lets state 6 ask the link whether the request arrived.
    if (r > 0) {
        Reprogram_Post = Last_Post = r;
        return;
    }
    port_.log(">Error: " + num(r) + " Post :" + port_.LX_Error(r));
    finish("ERROR: The reprogram request could not be sent; the instrument is not "
           "reprogrammed");
}

void Upload_Machine::pull_message() {
    // length goes in as the buffer size and comes back as the reply size; it is clamped to
    // 0..Reply_Buffer before process_message reads the buffer.
    uint8_t buffer[Reply_Buffer] = {};
    int16_t command = 0;
    int16_t length = Reply_Buffer;
    if (port_.LX_pull(Upd_Client, command, length, buffer) <= 0) return;
    process_message(command, buffer, length < 0 ? 0 : std::min<int>(length, Reply_Buffer));
}

// Command 1 is a version reply and command 10 an error from the instrument; any other command is
// passed over.
void Upload_Machine::process_message(int16_t command, const uint8_t* data, int length) {
    if (!data) length = 0;
    if (command == 1) {
        const std::string v = version_text(data, length);
        if (v.empty()) {
            port_.log(">Error: a firmware version reply of " + num(length) +
                      " bytes, too short to read");
            return;
        }
        // The earlier version is kept for comparing after the upgrade; it is empty when none was
        // read before.
        Upd_Old_Version = Upd_Version;
        Upd_Version = v;
        port_.log("* Current Firmware Version #: " + v);
        if (Upd_Version_Check == 8000) {
            Upd_Version_Check = -1;
            Upd_Reprogrammed = false; // the upgrade is over; a reconnect only reads the version
            port_.log("End : Upgrade procedure completed, you may exit now");
            port_.log(std::string(41, '='));
            port_.status("END");
            if (Upd_Old_Version.empty())
                port_.log("Firmware - the version before the upgrade is not known, so the "
                          "versions could not be compared");
            else
                port_.log(Upd_Old_Version != Upd_Version ? "Firmware - Upgraded"
                                                         : "Firmware - NOT Upgraded");
            port_.controls_enabled(true);
            // Only state 8001 is left; a late reply while resting changes the version text but not
            // the state.
            if (Upd_State == 8001) rest();
            return;
        }
        port_.log(">>> OK <<<");
        port_.log(std::string(42, '='));
        port_.log("| WARNING : Do NOT turn off power to     |");
        port_.log("| instrument until upgrade is completed  |");
        port_.log(std::string(42, '='));
        // A version reply in the wait either starts the waiting transfer on the next tick (state
        // 4) or rests.
        if (Upd_State == 8001) {
            if (Upload_Pending)
                Upd_State = 4;
            else
                rest();
        }
        return;
    }
    if (command == 10) {
        // Byte 0 is the error number; byte 1 is skipped, and the rest, zero bytes dropped, is
        // added as text.
        std::string line = ">Error # " + (length >= 1 ? num(data[0]) : std::string());
        for (int i = 2; i < length; ++i)
            if (data[i] != 0) line += static_cast<char>(data[i]);
        port_.log(line);
        // Refused is set only while the firmware is being taken, where transfer and state 5 check
        // it.
        if (transferring_ || Upd_State == 5) Refused = true;
    }
}

// Refused during a tick or transfer, which share the machine's state. The file is checked whole
// before anything is sent, and the flags of an earlier upgrade are reset before the transfer
// starts or connecting begins.
void Upload_Machine::upload(const std::string& path) {
    if (in_tick_ || transferring_) {
        port_.log("* Please wait: the updater is busy");
        return;
    }
    port_.controls_enabled(false);
    Upd_Firmware_File = path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        port_.log("ERROR: Quorvel Firmware file(s) is(are) NOT available");
        port_.controls_enabled(true);
        return;
    }
    Firmware_Image image;
    std::string error;
    if (!read_srecord_file(path, image, error)) {
        port_.log("ERROR: The firmware file is not valid: " + error);
        port_.log("* Nothing was sent to the instrument");
        port_.controls_enabled(true);
        return;
    }
    Image = std::move(image);
    Upd_Reprogrammed = false;
    Upd_Version_Check = 0;
    Refused = false;
    Reprogram_Post = 0;
    if (Upd_Client < 1 || Upd_Device < 1) {
        Upload_Pending = true;
        // With a client but no device only the open is needed.
        Upd_State = Upd_Client < 1 ? -2 : -1;
        port_.log("* Connecting first; the firmware is sent once the instrument answers");
    } else {
        Upload_Pending = false;
        transfer();
    }
    if (!transferring_) port_.timer(true);
}

// Posts each packet in order and polls the link until it is taken; process_events between polls
// lets abort_transfer set abort_. Each failure ends through end_with, which clears transferring_
// before finish so rest can re-arm the timer.
void Upload_Machine::transfer() {
    Flag_Guard busy(transferring_);
    abort_ = false;
    Refused = false;
    port_.timer(false);
    port_.log("* Setting up for downloading Firmware");
    Upd_Lines_Read = Image.lines_read;
    Upd_Lines_Sent = 0;
    port_.log("* Start downloading the Firmware");
    port_.log(std::string(49, '-'));
    port_.log("Please wait!  this process may take a few minutes");
    const std::string start_time = port_.time_of_day();
    Upd_Retries = 0;

    auto end_with = [&](const std::string& error) {
        port_.log(error);
        port_.log("========= END ==========");
        transferring_ = false;
        finish("* Nothing more was sent; the instrument is not reprogrammed");
    };
    for (const std::vector<uint8_t>& packet : Image.packets) {
        if (abort_) return end_with("ERROR: The firmware transfer was aborted");
        ++Upd_Lines_Sent;
        port_.status("Firmware data lines : " + num(Upd_Lines_Sent) + " (" +
                     num(rounded_percent(Upd_Lines_Sent, Upd_Lines_Read)) + " %)");
        port_.progress(static_cast<int>(static_cast<long>(Upd_Lines_Sent) * 100 / Upd_Lines_Read));
        const auto length = static_cast<int16_t>(packet.size());
        int posts = 0;
        long idle = 0;
        int16_t id = 0;
        // Each post, reposts included, adds to Upd_Retries and each line taken removes one, so
        // what remains counts the extra posts.
        auto post = [&] {
            id = port_.LX_post(Upd_Device, 48, length, packet.data());
            ++posts;
            ++Upd_Retries;
            if (id > 0) Last_Post = id;
        };
        post();
        for (;;) {
            if (abort_) return end_with("ERROR: The firmware transfer was aborted");
            // Packet_Posts limits reposts after failed posts, Packet_Idle_Polls the polls that
            // find the report still held.
            if (posts > Packet_Posts) {
                if (id <= 0) port_.log(">Error: " + num(id) + " Post :" + port_.LX_Error(id));
                return end_with("ERROR: Can not send SRE file");
            }
            if (idle > Packet_Idle_Polls) return end_with("ERROR: TRAV_Hub_Error");
            // The link's verdict on the post: a failed post (no id) delivered nothing of
            // the line, as a negative verdict says, so the line is posted again; 0 while the
            // system still holds a report of it.
            const int16_t s = id > 0 ? port_.LX_outQuery(id) : id;
            // The window stays responsive (and can ask the transfer to end) between polls.
            port_.process_events();
            if (s > 0) {
                --Upd_Retries;
                break;
            }
            if (s < 0)
                post();
            else
                ++idle;
        }
        // The instrument says at once when it cannot take a line.
        for (int n = 0; n < Messages_Per_Tick && port_.LX_inQuery(Upd_Client) > 0; ++n)
            pull_message();
        if (Refused) return end_with("ERROR: The instrument refused the firmware");
    }
    // Every line is posted: state 5 waits six ticks at interval 1000 before the reprogram request.
    port_.log("* Step 1 is completed : (Host/LX)");
    port_.log("* Please wait! Travic Still downloading the file Firmware");
    port_.progress(0);
    Upd_Counter = 0;
    port_.log("Start time = " + start_time);
    port_.log("End time   = " + port_.time_of_day());
    port_.status("End of State 4 and went to 5 ");
    Upd_State = 5;
    if (Upd_Retries > 0) port_.log("Retries = " + num(Upd_Retries));
    transferring_ = false;
    port_.timer_interval(1000);
    port_.timer(true);
}

// Ends any upgrade under way: logs the reason, drops a waiting upload, clears progress and enables
// the controls before resting.
void Upload_Machine::finish(const std::string& why) {
    port_.log(why);
    Upload_Pending = false;
    port_.progress(0);
    port_.controls_enabled(true);
    rest();
}

void Upload_Machine::rest() {
    // The switch has no case for 200, so ticks while resting only drain messages; inside a tick or
    // transfer the timer is left for them to re-arm.
    Upd_State = 200;
    if (!in_tick_ && !transferring_) port_.timer(true);
}

void Upload_Machine::reconnect() {
    if (transferring_) return;
    if (in_tick_) {
        // Asked for from a post's wait inside a tick: done once the tick is over, so the
        // tick's own ending does not undo it.
        reconnect_asked_ = true;
        return;
    }
    // Upd_Reprogrammed is kept, so a reconnect after a reprogram reads the new version in state 8.
    if (Upd_Device > 0) port_.LX_closeDev(Upd_Device);
    Upd_Device = -1;
    Upd_Counter = 0;
    Version_Wait = 0;
    // Without a client there is nothing to open the instrument with: register again.
    Upd_State = Upd_Client < 1 ? -2 : -1;
    port_.timer(true);
}

void Upload_Machine::abort_transfer() {
    // Only sets the flag; transfer checks it before each line and each poll.
    abort_ = true;
}

void Upload_Machine::shut_down() {
    // abort_ ends a transfer still running under process_events, and the timer stops before the
    // device and client are released.
    abort_ = true;
    port_.timer(false);
    if (Upd_Device > 0) port_.LX_closeDev(Upd_Device);
    Upd_Device = -1;
    if (Upd_Client > 0) port_.LX_deregister(Upd_Client);
    Upd_Client = -1;
}

} // namespace firmlift
