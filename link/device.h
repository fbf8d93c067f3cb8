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
};

// The link's verdict on one posted message, which LX_outQuery reads. Any thread may use it.
class Post_Outcome {
public:
    enum class Verdict {
        Failed = -1, // nothing of the message will reach the instrument whole
        Waiting = 0, // the system holds a report of it; the rest follows once it is taken
        Sent = 1,    // every report was taken
    };
    Verdict verdict() const;
    // Waits at most `timeout` while the verdict is Waiting; returns the verdict then.
    Verdict wait_for(std::chrono::milliseconds timeout) const;
    void set(Verdict verdict);
    // The device closed while the system held the message's last report: its fate decides.
    void follow(std::shared_ptr<Report_Fate> last_report);

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    Verdict verdict_ = Verdict::Waiting;
    std::shared_ptr<Report_Fate> last_report_;
};

// The writer splits messages into reports and hands them to the device. A report the
// system holds past its time-out is not taken back (the system cannot withdraw it): the
// message is left to the writer's finisher thread, which waits for that report's fate and
// hands over the rest of the message, and settles the message's Post_Outcome. Until it is
// done, nothing of a later message is written. `lock` guards `cut`, `pending` and `stop`.
struct Writer {
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    // A message (or the empty report that ends a cut one) of which the system holds a report.
    struct Pending {
        std::vector<Link_Report> reports;
        size_t held = 0; // the report the system holds
        std::shared_ptr<Report_Fate> fate;
        std::shared_ptr<Post_Outcome> outcome; // when the poster asked for one
        bool ending = false;                   // the empty report that ends a cut message
    };

    HidDevice* device = nullptr;
    std::FILE* log = nullptr;
    std::shared_ptr<Unfinished_Writes> unfinished; // where the close notes what is left
    std::string path;

    std::thread finisher;
    std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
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

// Opens the device (log, discovery, handshake); null when none answers.
std::unique_ptr<Device> device_create(Transport& transport, int product_id, int device_number);
int device_init(Device& device, Transport& transport, int product_id, int device_number);
// Discovery, open and handshake; the reader and writer run on the device returned.
std::unique_ptr<HidDevice> dev_open(Transport& transport, int product_id, int device_number,
                                    Reader& reader, Writer& writer, std::FILE* log);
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

// Starts the writer (and its finisher thread) on a device. What an earlier close of the same
// device (its path in `unfinished`) left cut is ended before the first message.
void writer_init(Writer& writer, HidDevice* device, std::FILE* log,
                 std::shared_ptr<Unfinished_Writes> unfinished = nullptr,
                 const std::string& path = {});
// Stops the finisher without waiting for a report the system holds, and notes in
// `unfinished` what is left: a cut message, or a held report that would leave one. The
// outcome of a message whose report is still held follows that report's fate when it was
// the last one, and is Failed otherwise. Call it after the device's waits were cancelled.
void writer_stop(Writer& writer);

enum Write_Status {
    Write_Sent = 0,    // every report was taken
    Write_Waiting = 1, // the system holds a report; the finisher hands over the rest
    Write_Busy = -1,   // nothing of the message was handed over: a report of an earlier
                       // message, or the empty report that ends a cut one, is still held
    Write_Failed = -2, // a report was refused: nothing of the message will arrive whole
};
// Writes a message as reports and settles `outcome` (when given) as far as known on return:
// Sent, Waiting (the finisher settles it later) or Failed; with Write_Busy it is untouched.
// A message refused part-way is cut: an empty report ends it before the next message, and
// when that report is refused, the next message is not written (Write_Failed).
int write_packet(Writer& writer, uint8_t command, const uint8_t* data, int data_length,
                 const std::shared_ptr<Post_Outcome>& outcome = nullptr);

enum class Direction { Sent, Received };
// Hex dump of a message: ">" or "<", "%02x (%04x): " with command and data length, then
// the data bytes, 16 to a line, further lines indented by 12 blanks.
void log_packet(std::FILE* log, Direction direction, uint8_t command, const uint8_t* data,
                int data_length);

} // namespace tunvex

#endif
