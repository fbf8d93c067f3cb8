#include "device.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tunvex {

// ---------------------------------------------------------------- packet dump

void log_packet(std::FILE* log, Direction direction, uint8_t command, const uint8_t* data,
                int data_length) {
    if (!log) return;
    data_length = std::max(data_length, 0);
    std::fprintf(log, "%c%02x (%04x): ", direction == Direction::Sent ? '>' : '<', command,
                 static_cast<unsigned>(data_length));
    for (int i = 0; i < data_length; ++i) {
        if (i > 0 && i % 16 == 0) std::fputs("\n            ", log);
        std::fprintf(log, "%02x ", data[i]);
    }
    std::fputc('\n', log);
    std::fflush(log);
}

// ---------------------------------------------------------------- reader

namespace {

// Ends the reader after a failed read: the device is gone, nothing more comes, and a
// waiting taker is released.
void reader_fail(Reader& r) {
    std::lock_guard<std::mutex> hold(r.lock);
    r.Stop = true;
    r.exit_code = -1;
    r.Msg_Ready.notify_all();
}

void reader_loop(Reader& r) {
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(r.lock);
            if (r.Stop) return;
        }
        ReportLoss loss;
        const int count =
            r.device->read_batch(r.batch.data(), k_batch_reports, k_read_wait_ms, loss);
        if (count < 0) {
            reader_fail(r);
            return;
        }
        if (count == 0) continue;

        r.messages.clear();
        r.assembler.feed(r.batch.data(), count, loss, r.messages);
        // Every message of the previous batch was taken before this read, so the count
        // is replaced, not added to.
        r.Msgs_Waiting.store(static_cast<int>(r.messages.size()));

        for (size_t i = 0; i < r.messages.size(); ++i) {
            std::unique_lock<std::mutex> hold(r.lock);
            const MessageList::Entry& e = r.messages.entry(i);
            std::memcpy(r.message.data(), r.messages.bytes(i), static_cast<size_t>(e.length));
            r.message_length = e.length;
            r.message_wire_length = e.wire_length;
            r.Msg_Pending = true;
            r.Msg_Ready.notify_one();
            r.Msg_Taken.wait(hold, [&] { return !r.Msg_Pending || r.Stop; });
            if (r.Stop) return;
        }
    }
}

void reader_run(Reader& r) {
    try {
        reader_loop(r);
    } catch (...) {
        // Nothing may leave the thread: a batch that cannot be read or held is a failed read.
        reader_fail(r);
    }
}

} // namespace

Reader::~Reader() {
    reader_stop(*this);
}

void reader_start(Reader& reader, HidDevice* device, std::FILE* log, int input_buffers) {
    reader_stop(reader);
    reader.device = device;
    reader.log = log;
    reader.input_buffers = input_buffers;
    reader.exit_code = 0;
    reader.batch.assign(static_cast<size_t>(k_batch_reports) * k_report_size, 0);
    reader.assembler.reset();
    reader.messages.clear();
    reader.Msg_Pending = false;
    reader.Stop = false;
    reader.message_length = 0;
    reader.message_wire_length = 0;
    reader.Msgs_Waiting.store(0);
    reader.thread = std::thread(reader_run, std::ref(reader));
}

void reader_stop(Reader& reader) {
    if (!reader.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(reader.lock);
        reader.Stop = true;
    }
    reader.Msg_Taken.notify_all();
    reader.Msg_Ready.notify_all();
    if (reader.device) reader.device->cancel();
    reader.thread.join();
    reader.Msgs_Waiting.store(0);
}

int reader_take_message(Reader& reader, uint8_t* command, uint8_t* data, int buffer_size) {
    std::unique_lock<std::mutex> hold(reader.lock);
    reader.Msg_Ready.wait(hold, [&] { return reader.Msg_Pending || reader.Stop; });
    if (!reader.Msg_Pending) return -1;

    const int data_length = reader.message_length - 1;
    const uint8_t* message_data = reader.message.data() + 1;
    *command = reader.message[0];
    const int copied = std::clamp(data_length, 0, std::max(buffer_size, 0));
    if (data && copied > 0) std::memcpy(data, message_data, static_cast<size_t>(copied));
    reader.Msgs_Waiting.fetch_sub(1);
    if (data_length > buffer_size)
        log_printf(reader.log, "Error - MessageLength = %d BufferLength = %d\n", data_length,
                   buffer_size);
    if (reader.message_wire_length > reader.message_length)
        log_printf(reader.log, "Error - MessageLength = %d cut to %d\n",
                   reader.message_wire_length - 1, data_length);
    // Dumped before the hand-over ends: afterwards the reader may reuse the buffer.
    log_packet(reader.log, Direction::Received, *command, message_data, data_length);

    reader.Msg_Pending = false;
    hold.unlock();
    reader.Msg_Taken.notify_one();
    return data_length;
}

// ---------------------------------------------------------------- writer

void writer_init(Writer& writer, HidDevice* device, std::FILE* log) {
    writer.device = device;
    writer.log = log;
    writer.cut = false;
}

int write_packet(Writer& writer, uint8_t command, const uint8_t* data, int data_length) {
    data_length = std::max(data_length, 0);
    log_packet(writer.log, Direction::Sent, command, data, data_length);
    if (writer.cut) {
        // The instrument may hold the first part of an earlier message that never ended:
        // an empty report ends it there, so the instrument sees it cut short, never joined
        // to this one. Until that report is written, nothing of this message is.
        Link_Report end{};
        const WriteResult result = writer.device->write_report(end.data(), k_write_timeout_ms);
        if (result != WriteResult::Ok) {
            log_printf(writer.log, "the cut message could not be ended: nothing sent\n");
            return result == WriteResult::TimedOut ? -1 : -2;
        }
        writer.cut = false;
        log_printf(writer.log, "cut message ended by an empty report\n");
    }
    const int reports = report_count(data_length);
    Link_Report report;
    for (int i = 0; i < reports; ++i) {
        encode_report(command, data, data_length, i, report.data());
        const WriteResult result = writer.device->write_report(report.data(), k_write_timeout_ms);
        if (result == WriteResult::Ok) continue;
        // A report that timed out may still reach the instrument (the system cannot take it
        // back), one that failed did not; either way a message of several reports may stay
        // open at the instrument. A single report either arrives whole or not at all.
        if (reports > 1 && (i > 0 || result == WriteResult::TimedOut)) {
            writer.cut = true;
            log_printf(writer.log, "write failed at report %d of %d: message cut\n", i + 1,
                       reports);
        }
        return result == WriteResult::TimedOut ? -1 : -2;
    }
    return 0;
}

// ---------------------------------------------------------------- open

namespace {

enum class Handshake { Found, BadNumber, BadLength, TimedOut };

HandshakeClock& handshake_clock() {
    static HandshakeClock clock;
    return clock;
}

std::chrono::steady_clock::time_point handshake_now() {
    const HandshakeClock& clock = handshake_clock();
    return clock ? clock() : std::chrono::steady_clock::now();
}

// Waits until a message is handed over, the reader stops or the deadline passes.
void reader_wait_message(Reader& reader, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(reader.lock);
    reader.Msg_Ready.wait_until(hold, deadline, [&] { return reader.Msg_Pending || reader.Stop; });
}

void log_open_failure(std::FILE* log, const std::string& path, const OpenFailure& failure) {
    const char* text = failure.text.empty() ? "no reason given" : failure.text.c_str();
    if (failure.kind == OpenFailure::Kind::Busy) {
        log_printf(log, "device busy: %s is already open elsewhere (%s)\n", path.c_str(), text);
        return;
    }
    log_printf(log, "open failed: %s: %s\n", path.c_str(), text);
    if (failure.kind == OpenFailure::Kind::Permission)
        log_printf(log,
                   "no permission to open %s: the udev rule for the instrument is missing "
                   "(see packaging/udev/70-quorvel.rules)\n",
                   path.c_str());
}

Handshake handshake(Reader& reader, Writer& writer, int device_number, std::FILE* log) {
    const int written = write_packet(writer, k_handshake_command, nullptr, 0);
    if (written != 0) log_printf(log, "write error: %d\n", written);

    std::array<uint8_t, k_message_max> answer{};
    // The budget alone decides when the handshake gives up: stray messages neither end it
    // early nor, however many come, keep it going past its time.
    const auto deadline = handshake_now() + k_handshake_budget;
    while (handshake_now() < deadline) {
        if (reader.Msgs_Waiting.load() == 0) {
            // Instead of a fixed pause, wait for an answer a short while at a time, looking
            // at the budget's clock in between: a device that answers at once is found at once.
            reader_wait_message(reader, std::chrono::steady_clock::now() + k_handshake_slice);
            continue;
        }
        uint8_t command = 0;
        const int length =
            reader_take_message(reader, &command, answer.data(), static_cast<int>(answer.size()));
        if (length < 0) break; // the reader ended: nothing more comes
        if (command != k_handshake_command) {
            log_printf(log, "bad returned command: got %x, expecting %x\n", command,
                       k_handshake_command);
            continue;
        }
        if (length != 1) {
            log_printf(log, "unexpected length with command %x: got %x, expecting %x\n",
                       k_handshake_command, static_cast<unsigned>(length), 1u);
            return Handshake::BadLength;
        }
        if (answer[0] != device_number) {
            log_printf(log, "bad device number: got (%x, %x), expecting (%x, %x)\n", command,
                       answer[0], k_handshake_command, static_cast<unsigned>(device_number));
            return Handshake::BadNumber;
        }
        return Handshake::Found;
    }
    log_printf(log, "timed out\n");
    return Handshake::TimedOut;
}

} // namespace

void set_handshake_clock(HandshakeClock clock) {
    handshake_clock() = std::move(clock);
}

std::unique_ptr<HidDevice> dev_open(Transport& transport, int product_id, int device_number,
                                    Reader& reader, Writer& writer, std::FILE* log) {
    log_printf(log, "dev_open(%d, %d)\n", product_id, device_number);
    std::vector<HidDeviceInfo> devices;
    if (!transport.enumerate(devices)) {
        log_printf(log, "SetupDiGetClassDevs() failed\n");
        return nullptr;
    }
    for (const HidDeviceInfo& info : devices) {
        // The list already carries every device's ids, so only candidates are opened.
        if (info.vendor_id != k_vendor_id || info.product_id != product_id) continue;
        std::unique_ptr<HidDevice> handle;
        OpenFailure failure;
        for (int attempt = 0; attempt < k_open_attempts && !handle; ++attempt) {
            handle = transport.open_checked(info.path, failure);
            // A node held elsewhere or closed to this user stays so for the next attempt.
            if (!handle && failure.kind != OpenFailure::Kind::Other) break;
        }
        if (!handle) {
            log_open_failure(log, info.path, failure);
            continue;
        }

        if (const int error = handle->set_input_buffers(k_batch_reports); error != 0) {
            log_printf(log, "error: HidD_SetNumInputBuffers() (%d)\n", error);
            continue;
        }
        const int granted = handle->input_buffers();
        log_printf(log, "number of buffers: %x\n", static_cast<unsigned>(granted));
        reader_start(reader, handle.get(), log, granted);
        writer_init(writer, handle.get(), log);

        if (handshake(reader, writer, device_number, log) == Handshake::Found) {
            log_printf(log, "Found device: (%x, %x)\n", static_cast<unsigned>(product_id),
                       static_cast<unsigned>(device_number));
            return handle;
        }
        reader_stop(reader);
        writer_init(writer, nullptr, log);
    }
    return nullptr;
}

// ---------------------------------------------------------------- device record

Device::~Device() {
    reader_stop(reader);
    handle.reset();
}

int device_init(Device& device, Transport& transport, int product_id, int device_number) {
    char name[64];
    std::snprintf(name, sizeof name, "%04x-%02x.txt", static_cast<unsigned>(product_id),
                  static_cast<unsigned>(device_number));
    device.log = open_log(name);
    device.handle = dev_open(transport, product_id, device_number, device.reader, device.writer,
                             device.log.get());
    if (!device.handle) {
        device.log.reset();
        return -1;
    }
    return 0;
}

std::unique_ptr<Device> device_create(Transport& transport, int product_id, int device_number) {
    auto device = std::make_unique<Device>();
    if (device_init(*device, transport, product_id, device_number) != 0) return nullptr;
    return device;
}

void device_destroy(std::unique_ptr<Device>& device) {
    device.reset();
}

} // namespace tunvex
