// The library's C interface and its global state: the registered window, the device map
// and pull cursor, the packet-id counters with the verdict of every id, and the library log.
// Only the calling thread touches this state (see tunvex.h), so it has no lock.
#include "api.h"

#include "device.h"
#include "log_folder.h"
#include "transport.h"
#include "tunvex.h"

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <map>
#include <thread>

namespace tunvex {

namespace {

// The id LX_register returns on success; LX_openDev, LX_inQuery and LX_pull refuse any other
// client value with ERR_BADCLID.
constexpr int16_t k_client_id = 1;
constexpr int16_t k_version = 103;
constexpr int k_post_max = 1024;
// Packet ids split into two ranges: posts that ask for a reply cycle through 1..64, all other
// posts through 65..255.
constexpr int k_reply_ids = 64;
constexpr int k_last_packet_id = 255;
// LX_openDev retries every 500 ms until a device opens or 2 s have passed since the first try, so
// a device that keeps missing gets about four attempts.
constexpr auto k_open_retry_pause = std::chrono::milliseconds(500);
constexpr auto k_open_retry_time = std::chrono::seconds(2);

constexpr int16_t ERR_HARDWARE = -17;
constexpr int16_t ERR_BADLEN = -18;
constexpr int16_t ERR_NOMEM = -23;
constexpr int16_t ERR_BADHWND = -20;
constexpr int16_t ERR_DUPHWND = -21;
constexpr int16_t ERR_BADCLID = -24;
constexpr int16_t ERR_DEVOPEN = -25;
constexpr int16_t ERR_BADPORT = -26;
constexpr int16_t ERR_BADDEV = -27;
constexpr int16_t ERR_OUTQ = -29;
constexpr int16_t ERR_BADPKTID = -30;
constexpr int16_t ERR_MAXDEV = -48;

// Indexed through error_text_index, not by the code itself: for example ERR_HARDWARE (-17) gives 5
// - (-17) = 22, "hardware is not available", and ERR_MAXDEV (-48) gives 53, the last text but one.
constexpr std::array<const char*, 55> k_error_texts = {
    "send busy",
    "no echo",
    "can't send",
    "no ack/nak",
    "neg. ack",
    "undefined error",
    "bad device",
    "arg error",
    "bad commdrv",
    "read busy",
    "slow read",
    "can't read",
    "bad checksum",
    "device identifier is invalid",
    "device is already open",
    "device is not open",
    "cannot allocate the queues",
    "(default) parameter error",
    "",
    "",
    "",
    "",
    "hardware is not available",
    "byte length is invalid",
    "baud rate is unsupported",
    "hWnd is invalid",
    "duplicate client hWnd",
    "too many clients",
    "can't allocate memory",
    "unregistered clientID",
    "device already open",
    "port is invalid",
    "device is invalid",
    "packet list is full",
    "output queue overflow",
    "packetID is invalid",
    "queue error",
    "input queue underflow",
    "send busy",
    "WriteComm buffer full",
    "no echo",
    "negative ack",
    "no acknowledge",
    "read busy",
    "slow reply",
    "slow input",
    "bad checksum",
    "input queue overflow",
    "device not in list",
    "Start run pre-empted",
    "wrong Quillport.sys",
    "Travic is busy.",
    "can't deallocate memory",
    "more than 64 devices",
    "COM port error",
};

// Every one of the 55 entries is given (an empty text is "", never missing).
static_assert(k_error_texts[54] != nullptr, "error text table is short");

// How long LX_outQuery waits for the verdict of a message the system still holds, so a
// caller that polls in a tight loop neither spins nor counts its polls too fast.
constexpr auto k_verdict_wait = std::chrono::milliseconds(1);

using DeviceMap = std::map<int32_t, std::unique_ptr<Device>>;

// devices must stay declared before cursor: cursor is initialised from devices.end(), and members
// are built in declaration order.
struct Library {
    void* window = nullptr;
    LogFile log;
    DeviceMap devices;
    DeviceMap::iterator cursor = devices.end();
    uint8_t serial = 1;
    // These two counters advance only on a successful LX_post, and only reset_library puts them
    // back; LX_deregister leaves them as they are.
    int next_reply_id = 1;
    int next_other_id = k_reply_ids + 1;
    // The verdict of the message posted under each packet id (1..255), none before its
    // first post.
    std::array<std::shared_ptr<Post_Outcome>, k_last_packet_id> outcomes{};

    // Devices are closed before the rest goes, each reader joined.
    ~Library() { devices.clear(); }
};

Library& library() {
    // A function-local static, built on the first call from any entry point, so LX_Version works
    // even before LX_register.
    static Library state;
    return state;
}

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...) {
    std::FILE* log = library().log.get();
    // Without an open log, which is the case before LX_register and after LX_deregister, tracing
    // costs nothing and writes nothing.
    if (!log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    // Each entry gets its own line and is flushed at once, so the log is complete up to the last
    // call even if the process dies.
    std::fputc('\n', log);
    std::fflush(log);
}

unsigned hex(int32_t value) {
    // Reinterprets the bits for %x, so a negative code such as -17 is logged as ffffffef.
    return static_cast<unsigned>(value);
}

int32_t make_device_id(const DeviceWanted& wanted, uint8_t serial) {
    const uint32_t base =
        static_cast<uint32_t>(wanted.product_id) + static_cast<uint32_t>(wanted.device_number);
    // For example product 30 and device number 2 with serial 1 give base 32, then (32 << 8) |
    // 0x01000000 | 1 = 0x01002001; only the low byte changes between opens of the same device.
    return static_cast<int32_t>((base << 8) | 0x01000000u | serial);
}

int16_t messages_waiting() {
    int total = 0;
    for (const auto& entry : library().devices)
        total += entry.second->reader.Msgs_Waiting.load();
    // The result is clamped to the int16_t range, because LX_inQuery and LX_pull return it as
    // int16_t.
    return static_cast<int16_t>(std::min(total, 32767));
}

// Called in a catch handler of an LX_ function: logs what was thrown (memory or a thread
// that could not be had) and gives the code the function returns instead. Nothing thrown
// may cross the C interface.
int16_t failed_call(const char* function) noexcept {
    try {
        // Rethrows the exception that is being handled; this only works inside a catch block,
        // which is why every caller is a function-try-block handler.
        throw;
    } catch (const std::exception& e) {
        trace("%s: %s", function, e.what());
    } catch (...) {
        trace("%s: exception", function);
    }
    return ERR_NOMEM;
}

} // namespace

DeviceWanted map_device_type(int32_t device_type, int32_t device_number) {
    // Device types of 100 and above are taken as product ids as they stand. With type 0, the
    // number carries the type and the device number becomes 0: (0, 42) becomes type 42, then {40,
    // 2}.
    if (device_type >= 100) return {device_type, device_number};
    if (device_type == 0) {
        device_type = device_number;
        device_number = 0;
    }
    const int t = device_type / 10;
    const int u = device_type % 10;
    if (t == 2 && u == 6) return {26, device_number};
    // The units digit, when it is non-zero, is the device number: type 35 gives {30, 5}; type 30
    // with number 2 gives {30, 2}.
    if (t == 3 || t == 4 || t == 7) return {t * 10, u > 0 ? u : device_number};
    return {0, device_number};
}

int error_text_index(int code) {
    // The codes -48..-8 map to indices 53..13. Codes -12..-9 land on 14..17, but -13..-16 land on
    // the empty texts 18..21, which LX_error reports as "No such string index!".
    if (code >= -48 && code <= -8) return 5 - code;
    if (code >= -5 && code <= -2) return 8 - code;
    // Anything unknown, including 0, -1, -6 and -7, falls back to "undefined error" at index 5;
    // positive codes 1..5 map to 0..4, and 6..8 map to themselves.
    if (code <= 0) return 5;
    if (code <= 5) return code - 1;
    if (code <= 8) return code;
    return 5;
}

void reset_library() {
    Library& lib = library();
    lib.devices.clear();
    lib.cursor = lib.devices.end();
    lib.window = nullptr;
    lib.log.reset();
    lib.serial = 1;
    lib.next_reply_id = 1;
    lib.next_other_id = k_reply_ids + 1;
    // Unlike LX_deregister, this also forgets every verdict and restarts the id counters and the
    // serial.
    lib.outcomes = {};
}

} // namespace tunvex

using namespace tunvex;

extern "C" {

int16_t LX_register(void* window, int32_t /*reserved*/) try {
    Library& lib = library();
    // A program already registered keeps its registration and its log as they are.
    if (lib.window) return window ? ERR_DUPHWND : ERR_BADHWND;
    lib.log = open_log("travic.txt");
    trace("LX_register()");
    if (!window) {
        // A null window is refused, but only after the attempt is logged; the log is then closed
        // again, since nothing is registered.
        lib.log.reset();
        return ERR_BADHWND;
    }
    lib.window = window;
    lib.cursor = lib.devices.end();
    trace("exit LX_register()");
    return k_client_id;
} catch (...) {
    return failed_call("LX_register");
}

int16_t LX_Version(int16_t /*client*/, int32_t /*reserved*/) try {
    trace("LX_Version()");
    return k_version;
} catch (...) {
    return failed_call("LX_Version");
}

int32_t LX_openDev(int16_t client, int16_t port, int32_t device_type, int32_t device_number,
                   int32_t /*reserved*/) try {
    Library& lib = library();
    if (client != k_client_id) {
        trace("LX_openDev(): ERR_BADCLID");
        return ERR_BADCLID;
    }
    trace("LX_openDev()");
    if (port < 0 || port > 4) {
        trace("LX_openDev(): ERR_BADPORT");
        return ERR_BADPORT;
    }
    const DeviceWanted wanted = map_device_type(device_type, device_number);
    // With no transport the loop only sleeps until the retry time runs out, and the call ends in
    // ERR_BADDEV.
    std::shared_ptr<Transport> transport = current_transport();
    std::unique_ptr<Device> device;
    Open_Miss miss = Open_Miss::Other;
    const auto first_attempt = std::chrono::steady_clock::now();
    for (;;) {
        if (transport)
            device = device_create(*transport, wanted.product_id, wanted.device_number, &miss);
        if (device) break;
        std::this_thread::sleep_for(k_open_retry_pause);
        if (std::chrono::steady_clock::now() - first_attempt >= k_open_retry_time) break;
    }
    // miss holds the result of the last attempt only, so a device that was busy on an earlier try
    // but missing on the last one is reported as ERR_BADDEV.
    if (!device && miss == Open_Miss::Busy) {
        // There, but open elsewhere or still taking a report written to it: busy, not missing.
        trace("LX_openDev(): ERR_DEVOPEN");
        return ERR_DEVOPEN;
    }
    if (!device) {
        trace("LX_openDev(): ERR_BADDEV");
        return ERR_BADDEV;
    }
    // Up to 255 serials are tried, one after another, skipping ids still in use by open devices;
    // the serial carries on from here at the next open.
    for (int tries = 0; tries < 255; ++tries) {
        const int32_t id = make_device_id(wanted, lib.serial);
        ++lib.serial; // wraps from 255 to 0
        if (lib.devices.count(id) == 0) {
            lib.devices.emplace(id, std::move(device));
            trace("exit LX_openDev(): %x", hex(id));
            return id;
        }
    }
    device.reset(); // closed again: the caller never gets an id for it
    trace("LX_openDev(): ERR_MAXDEV");
    return ERR_MAXDEV;
} catch (...) {
    return failed_call("LX_openDev");
}

int16_t LX_priority(int16_t /*client*/, int32_t /*priority*/) try {
    trace("LX_priority()");
    return 0;
} catch (...) {
    return failed_call("LX_priority");
}

int16_t LX_post(int32_t device_id, int16_t command, int16_t length, const uint8_t* data,
                int32_t need_reply, int32_t no_yield) try {
    Library& lib = library();
    trace("LX_post(devID=%x, command=%x, length=%x, bNeedReply=%x, bNoYield=%x)", hex(device_id),
          hex(command), hex(length), hex(need_reply), hex(no_yield));
    auto it = lib.devices.find(device_id);
    if (it == lib.devices.end()) return ERR_BADDEV;
    // A zero length with null data is accepted and sends a command with no data.
    if (length > k_post_max || length < 0 || (length > 0 && !data)) return ERR_BADLEN;

    auto outcome = std::make_shared<Post_Outcome>();
    // Only the low byte of command is sent. Failures return before a packet id is taken, so the
    // counters advance only for posts that were sent or are still held by the writer.
    const int written = write_packet(it->second->writer, static_cast<uint8_t>(command & 0xFF), data,
                                     length, outcome);
    if (written == Write_Busy) return ERR_OUTQ;
    if (written == Write_Failed) return ERR_HARDWARE;

    // Sent, or with the system and followed by the writer: the id tells which, later too.
    int id;
    if (need_reply) {
        id = lib.next_reply_id;
        lib.next_reply_id = id == k_reply_ids ? 1 : id + 1;
    } else {
        id = lib.next_other_id;
        lib.next_other_id = id == k_last_packet_id ? k_reply_ids + 1 : id + 1;
    }
    // The slot is overwritten without regard to its old contents, so once its range wraps, an id's
    // earlier verdict can no longer be queried.
    lib.outcomes[static_cast<size_t>(id - 1)] = std::move(outcome);
    trace("exit LX_post(): %d", id);
    return static_cast<int16_t>(id);
} catch (...) {
    return failed_call("LX_post");
}

int16_t LX_outQuery(int32_t packet_id) try {
    trace("LX_outQuery(%x)", hex(packet_id));
    if (packet_id < 1 || packet_id > k_last_packet_id) return ERR_BADPKTID;
    const std::shared_ptr<Post_Outcome>& outcome =
        library().outcomes[static_cast<size_t>(packet_id - 1)];
    int16_t status;
    if (!outcome) {
        // Never posted: nothing is under way for it (a reply id reads 0, as it always has).
        status = packet_id <= k_reply_ids ? 0 : 1;
    } else {
        // Waits at most 1 ms: the result is 1 once sent, 0 while still waiting, and ERR_HARDWARE
        // once failed.
        switch (outcome->wait_for(k_verdict_wait)) {
        case Post_Outcome::Verdict::Sent:
            status = 1;
            break;
        case Post_Outcome::Verdict::Waiting:
            status = 0;
            break;
        case Post_Outcome::Verdict::Failed:
        default:
            status = ERR_HARDWARE;
            break;
        }
    }
    trace("exit LX_outQuery(): %x", hex(status));
    return status;
} catch (...) {
    return failed_call("LX_outQuery");
}

int16_t LX_inQuery(int16_t client) try {
    if (client != k_client_id) return ERR_BADCLID;
    trace("LX_inQuery()");
    const int16_t waiting = messages_waiting();
    trace("exit LX_inQuery(): %x", hex(waiting));
    return waiting;
} catch (...) {
    return failed_call("LX_inQuery");
}

int16_t LX_pull(int16_t client, int32_t* device_id, int16_t* command, int16_t* length,
                uint8_t* data) try {
    Library& lib = library();
    if (client != k_client_id) return ERR_BADCLID;
    trace("LX_pull()");
    // This count is taken before the message is taken, so it includes the message this call hands
    // over.
    int16_t waiting = LX_inQuery(k_client_id);
    if (waiting > 0 && !lib.devices.empty()) {
        // From the cursor on, wrapping at the end, to the first device with a message.
        auto it = lib.cursor == lib.devices.end() ? lib.devices.begin() : lib.cursor;
        bool found = false;
        // Visits each device at most once, so the search ends even if every reader has drained its
        // queue since the count was taken.
        for (size_t k = 0; k < lib.devices.size(); ++k) {
            if (it->second->reader.Msgs_Waiting.load() > 0) {
                found = true;
                break;
            }
            if (++it == lib.devices.end()) it = lib.devices.begin();
        }
        uint8_t message_command = 0;
        int message_length = -1;
        if (found) {
            // The cursor stays on the device just served, so the next pull looks there first, and
            // a device is drained before the next one is read.
            lib.cursor = it;
            // On input *length is the buffer size; without both length and data, the message's
            // data is dropped, while its command and length are still reported.
            const int size = (length && data) ? *length : 0;
            message_length = reader_take_message(it->second->reader, &message_command, data, size);
        }
        if (message_length >= 0) {
            if (device_id) *device_id = it->first;
            if (command) *command = message_command;
            if (length) *length = static_cast<int16_t>(message_length);
            trace("exit LX_pull(): %d (pdevid=%x, pcommand=%x, plength=%x)", waiting,
                  hex(it->first), hex(message_command), hex(message_length));
            return waiting;
        }
        // reader_take_message returns -1 when the reader stopped before a message was handed over.
        waiting = 0; // the reader stopped before handing the message over
    }
    trace("exit LX_pull(): %d", waiting);
    return waiting > 0 ? waiting : 0;
} catch (...) {
    return failed_call("LX_pull");
}

int32_t LX_Error(int16_t code, int16_t buffer_length, char* buffer) try {
    trace("LX_Error(%x)", hex(code));
    if (buffer_length <= 0 || !buffer) {
        trace("exit LX_Error(): %s", "");
        return 0;
    }
    const int index = error_text_index(code);
    char missing[40];
    const char* text = k_error_texts[static_cast<size_t>(index)];
    if (!*text) {
        std::snprintf(missing, sizeof missing, "No such string index! %d", index);
        text = missing;
    }
    buffer[buffer_length - 1] = 0;
    // The text is truncated to fit, leaving room for the terminator; the return value is the
    // number of characters copied, without the terminator.
    const size_t room = static_cast<size_t>(buffer_length) - 1;
    const size_t n = std::min(std::strlen(text), room);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    trace("exit LX_Error(): %s", buffer);
    return static_cast<int32_t>(n);
} catch (...) {
    failed_call("LX_Error");
    return 0;
}

int16_t LX_closeDev(int32_t device_id) try {
    Library& lib = library();
    trace("LX_closeDev()");
    // Moving the cursor before the erase keeps it valid, because erasing from a std::map
    // invalidates only iterators to the erased element.
    if (lib.cursor != lib.devices.end() && lib.cursor->first == device_id) ++lib.cursor;
    auto it = lib.devices.find(device_id);
    if (it != lib.devices.end()) {
        device_destroy(it->second);
        lib.devices.erase(it);
    }
    trace("exit LX_closeDev()");
    // An unknown device id is not an error here: the call still returns 0.
    return 0;
} catch (...) {
    return failed_call("LX_closeDev");
}

int16_t LX_deregister(int16_t /*client*/, int32_t /*reserved*/) try {
    Library& lib = library();
    trace("LX_deregister()");
    // Each device is closed and its reader joined while the log is still open for their traces.
    lib.devices.clear();
    lib.cursor = lib.devices.end();
    lib.window = nullptr;
    trace("close logFile");
    lib.log.reset();
    return 0;
} catch (...) {
    return failed_call("LX_deregister");
}

} // extern "C"
