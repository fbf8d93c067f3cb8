// The link's device layer: finding and opening the instrument with its handshake, the
// reader thread that reassembles incoming reports into messages and hands them over one
// at a time, the writer that splits a message into reports, and the device log.
#ifndef TUNVEX_DEVICE_H
#define TUNVEX_DEVICE_H

#include "framing.h"
#include "log_folder.h"
#include "transport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tunvex {

// The instrument's USB vendor id.
constexpr uint16_t k_vendor_id = 0x3A5C;
// The handshake's command: the instrument answers it with its device number.
constexpr uint8_t k_handshake_command = 12;
// The handshake's answer is waited for this long on the monotonic clock, so a device that
// answers its first report late (still starting up, or busy) is still found, and one that
// sends anything else, however much, is given up after this time.
constexpr std::chrono::milliseconds k_handshake_budget{1000};
// The handshake waits for an answer this long at a time before it looks at its clock again.
constexpr std::chrono::milliseconds k_handshake_slice{10};
constexpr int k_open_attempts = 10;
// A report not accepted within this time ends a write.
constexpr int k_write_timeout_ms = 250;
// The reader waits at most this long in one read, so a stop is never held up for long
// even by a transport that cannot cancel its reads.
constexpr int k_read_wait_ms = 100;
// The writer's finisher looks at its stop this often while the system holds a report.
constexpr std::chrono::milliseconds k_finisher_slice{20};

// One reader per open device, with its thread. The reader assembles each batch of reports
// into a list of messages, publishes its count as Msgs_Waiting and hands the messages over
// one at a time: it copies one into `message`, sets Msg_Pending and waits until the taker
// has cleared it. The message fields are written by the reader only while Msg_Pending is
// clear and read by the taker only while it is set, both under `lock`.
struct Reader {
    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader();

    HidDevice* device = nullptr;
    std::FILE* log = nullptr;
    int input_buffers = 0;
    std::thread thread;
    int exit_code = 0; // 0 when stopped, -1 after a failed read

    std::vector<uint8_t> batch;
    MessageAssembler assembler;
    MessageList messages;

    std::mutex lock;
    std::condition_variable Msg_Ready;
    std::condition_variable Msg_Taken;
    bool Msg_Pending = false;
    bool Stop = false;
    std::array<uint8_t, k_message_max> message{};
    int message_length = 0;
    int message_wire_length = 0;
    std::atomic<int> Msgs_Waiting{0};
    // Called on the reader's thread when a read fails (the device is gone); set it before
    // reader_start.
    std::function<void()> on_failure;
};

// The link's verdict on one posted message, which LX_outQuery reads. Any thread may use it.
class Post_Outcome {
public:
    enum class Verdict {
        Failed = -1, // nothing of the message will reach the instrument whole
        Waiting = 0, // the system holds a report of it, or its end is still to be sent again
        Sent = 1,    // every report was taken
    };
    // What the verdict becomes once a followed report is settled: Sent, Failed, or the fate
    // of the message's end, sent again at the next open of the unit.
    enum class Then { Sent, Failed, End };

    Verdict verdict() const;
    // Waits at most `timeout` while the verdict is Waiting; returns the verdict then.
    Verdict wait_for(std::chrono::milliseconds timeout) const;
    void set(Verdict verdict);
    // The device closed with the message unfinished: the verdict follows the report the system
    // still holds (none: the end's fate decides at once), and the end that completes the
    // message at the next open of the unit (none: Then::End reads Failed).
    void follow(std::shared_ptr<Report_Fate> held, Then if_taken, Then if_dropped,
                std::shared_ptr<Report_Fate> end);

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    Verdict verdict_ = Verdict::Waiting;
    bool following_ = false;
    std::shared_ptr<Report_Fate> held_;
    Then if_taken_ = Then::Sent;
    Then if_dropped_ = Then::Failed;
    std::shared_ptr<Report_Fate> end_;
};

// The writer splits messages into reports and hands them to the device. A report the
// system holds past its time-out is not taken back (the system cannot withdraw it): the
// message is left to the writer's finisher thread, which waits for that report's fate and
// hands over the rest of the message, and settles the message's Post_Outcome. Until it is
// done, nothing of a later message is written. The closing empty report of a message whose
// other reports were all taken is never a cut: the instrument has the whole message and
// needs only its end, so when that report is refused or dropped the finisher sends it again
// (and so does the next message's write, first), and the message's verdict is that report's
// fate. `lock` guards `cut`, `pending`, `stop` and `gone`.
struct Writer {
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    // A message of which the system holds a report, or an empty report that ends an earlier
    // message: one the system holds, or one still to be written (again).
    struct Pending {
        std::vector<Link_Report> reports;
        size_t held = 0; // the report the system holds (or, without `fate`, to be written)
        std::shared_ptr<Report_Fate> fate;     // none: not with the system, written at `retry_at`
        std::shared_ptr<Post_Outcome> outcome; // when the poster asked for one
        bool ending = false;                   // the one empty report that ends an earlier message
        // Of an ending: settled Taken when it completes a message noted at an earlier close.
        std::shared_ptr<Report_Fate> end;
        std::chrono::steady_clock::time_point retry_at{};
        bool writing = false; // the finisher writes it (with the lock released)

        // An ending that completes a whole message (not one that ends a cut one).
        bool completes() const { return ending && (outcome || end); }
    };

    HidDevice* device = nullptr;
    std::FILE* log = nullptr;
    std::shared_ptr<Unfinished_Writes> unfinished; // where the close notes what is left
    std::string path;
    std::string unit;

    std::thread finisher;
    std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    // The device's reads failed: it is gone, and nothing more reaches the unit.
    bool gone = false;
    // A message was cut part-way: the instrument holds its first reports and waits for the
    // rest. The next message is preceded by an empty report that ends it there.
    bool cut = false;
    std::optional<Pending> pending;
};

// One open device.
struct Device {
    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device();

    LogFile log;
    std::unique_ptr<HidDevice> handle;
    Reader reader;
    Writer writer;
};

// Why no device was opened: none with the wanted ids is plugged in, one is but is busy (open
// in another program, or the system still holds a report written to it), or none answered.
enum class Open_Miss { None_Found, Busy, Other };

// Opens the device (log, discovery, handshake); null when none answers (`miss`, when given,
// says why).
std::unique_ptr<Device> device_create(Transport& transport, int product_id, int device_number,
                                      Open_Miss* miss = nullptr);
int device_init(Device& device, Transport& transport, int product_id, int device_number,
                Open_Miss* miss = nullptr);
// Discovery, open and handshake; the reader and writer run on the device returned.
std::unique_ptr<HidDevice> dev_open(Transport& transport, int product_id, int device_number,
                                    Reader& reader, Writer& writer, std::FILE* log,
                                    Open_Miss* miss = nullptr);
// Stops the reader, then closes the device and its log.
void device_destroy(std::unique_ptr<Device>& device);

// The clock the handshake's budget runs on: the monotonic clock, or the one given here (for
// tests; an empty function brings the monotonic clock back). Set it while no open runs.
using HandshakeClock = std::function<std::chrono::steady_clock::time_point()>;
void set_handshake_clock(HandshakeClock clock);

void reader_start(Reader& reader, HidDevice* device, std::FILE* log, int input_buffers);
// Stops the reader thread and waits for it to end: the stop is signalled and the device's
// waits are cancelled first, so this never hangs on a blocked read.
void reader_stop(Reader& reader);
// Takes the message the reader hands over, waiting for it when needed. The command byte
// goes to `command`, at most buffer_size data bytes to `data`. Returns the message's data
// length (which may exceed buffer_size), or -1 when the reader has stopped.
int reader_take_message(Reader& reader, uint8_t* command, uint8_t* data, int buffer_size);

// Starts the writer (and its finisher thread) on a device. What an earlier close left
// unended at the same unit (the note in `unfinished` under `path`, when its `unit` is this
// one) is ended before the first message: a cut message short, a whole one by its end.
void writer_init(Writer& writer, HidDevice* device, std::FILE* log,
                 std::shared_ptr<Unfinished_Writes> unfinished = nullptr,
                 const std::string& path = {}, const std::string& unit = {});
// Stops the finisher without waiting for a report the system holds, and notes in
// `unfinished` what is left: a cut message, a whole one that waits for its end, or a held
// report that would leave one. The outcome of a message whose report is still held follows
// that report's fate when nothing but it (and, after it, the closing empty report) was left,
// and the end's fate at the next open when only the end is missing; it is Failed otherwise.
// After writer_device_gone nothing is noted (and what waited for its end fails). Call it
// after the device's waits were cancelled.
void writer_stop(Writer& writer);
// The device's reads failed: the unit is gone.
void writer_device_gone(Writer& writer);

enum Write_Status {
    Write_Sent = 0,    // every report was taken
    Write_Waiting = 1, // the system holds a report (the finisher hands over the rest), or
                       // every report but the closing empty one was taken and that one is
                       // sent again
    Write_Busy = -1,   // nothing of the message was handed over: a report of an earlier
                       // message, or the empty report that ends a cut one, is still held
    Write_Failed = -2, // a report was refused: nothing of the message will arrive whole
};
// Writes a message as reports and settles `outcome` (when given) as far as known on return:
// Sent, Waiting (the finisher settles it later) or Failed; with Write_Busy it is untouched.
// A message refused part-way is cut: an empty report ends it before the next message, and
// when that report is refused, the next message is not written (Write_Failed). An earlier
// message whose end is still to be sent again is ended first the same way (and settled).
int write_packet(Writer& writer, uint8_t command, const uint8_t* data, int data_length,
                 const std::shared_ptr<Post_Outcome>& outcome = nullptr);

enum class Direction { Sent, Received };
// Hex dump of a message: ">" or "<", "%02x (%04x): " with command and data length, then
// the data bytes, 16 to a line, further lines indented by 12 blanks.
void log_packet(std::FILE* log, Direction direction, uint8_t command, const uint8_t* data,
                int data_length);

} // namespace tunvex

#endif
