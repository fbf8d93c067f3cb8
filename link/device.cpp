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
    {
        std::lock_guard<std::mutex> hold(r.lock);
        r.Stop = true;
        r.exit_code = -1;
        r.Msg_Ready.notify_all();
    }
    if (r.on_failure) r.on_failure();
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

Post_Outcome::Verdict Post_Outcome::verdict() const {
    return wait_for(std::chrono::milliseconds(0));
}

namespace {

Post_Outcome::Verdict verdict_of(Report_Fate::State state) {
    switch (state) {
    case Report_Fate::State::Taken:
        return Post_Outcome::Verdict::Sent;
    case Report_Fate::State::Dropped:
        return Post_Outcome::Verdict::Failed;
    case Report_Fate::State::Held:
        break;
    }
    return Post_Outcome::Verdict::Waiting;
}

} // namespace

Post_Outcome::Verdict Post_Outcome::wait_for(std::chrono::milliseconds timeout) const {
    std::shared_ptr<Report_Fate> held;
    std::shared_ptr<Report_Fate> end;
    Then if_taken = Then::Sent;
    Then if_dropped = Then::Failed;
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (!following_) {
            changed_.wait_for(hold, timeout, [&] { return verdict_ != Verdict::Waiting; });
            return verdict_;
        }
        if (verdict_ != Verdict::Waiting) return verdict_;
        held = held_;
        end = end_;
        if_taken = if_taken_;
        if_dropped = if_dropped_;
    }
    Then then = Then::End;
    if (held) {
        const Report_Fate::State state = held->wait_for(timeout);
        if (state == Report_Fate::State::Held) return Verdict::Waiting;
        then = state == Report_Fate::State::Taken ? if_taken : if_dropped;
        timeout = std::chrono::milliseconds(0);
    }
    switch (then) {
    case Then::Sent:
        return Verdict::Sent;
    case Then::Failed:
        return Verdict::Failed;
    case Then::End:
        break;
    }
    return end ? verdict_of(end->wait_for(timeout)) : Verdict::Failed;
}

void Post_Outcome::set(Verdict verdict) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        verdict_ = verdict;
    }
    changed_.notify_all();
}

void Post_Outcome::follow(std::shared_ptr<Report_Fate> held, Then if_taken, Then if_dropped,
                          std::shared_ptr<Report_Fate> end) {
    std::lock_guard<std::mutex> hold(lock_);
    following_ = true;
    held_ = std::move(held);
    if_taken_ = if_taken;
    if_dropped_ = if_dropped;
    end_ = std::move(end);
}

namespace {

using State = Report_Fate::State;
using Clock = std::chrono::steady_clock;

// What the system did with a write: the report's fate when it holds it. A report that was
// never handed over counts as refused.
struct Write_Try {
    WriteResult result = WriteResult::Failed;
    std::shared_ptr<Report_Fate> fate;
};

Write_Try try_write(HidDevice& device, const Link_Report& report) {
    Write_Try t;
    t.result = device.write_report(report.data(), k_write_timeout_ms);
    if (t.result == WriteResult::TimedOut) {
        t.fate = device.held_report();
        if (!t.fate || t.fate->state() == State::Dropped) {
            t.fate.reset();
            t.result = WriteResult::Failed;
        } else if (t.fate->state() == State::Taken) {
            t.result = WriteResult::Ok;
        }
    }
    return t;
}

// Whether report `index` is the closing empty report of a message of several reports: once
// every report before it was taken, the instrument has the whole message but its end.
bool closing_empty(const std::vector<Link_Report>& reports, size_t index) {
    return index > 0 && index + 1 == reports.size() && reports[index][1] == 0;
}

void settle_sent(Writer::Pending& p) {
    if (p.outcome) p.outcome->set(Post_Outcome::Verdict::Sent);
    if (p.end) p.end->settle(State::Taken);
}

void settle_failed(Writer::Pending& p) {
    if (p.outcome) p.outcome->set(Post_Outcome::Verdict::Failed);
    if (p.end) p.end->settle(State::Dropped);
}

// The end of a message the instrument has whole but for its closing empty report, to be
// written (again) at `when`: the message's verdict stays Waiting until it is taken.
Writer::Pending end_to_send(std::shared_ptr<Post_Outcome> outcome, std::shared_ptr<Report_Fate> end,
                            Clock::time_point when) {
    Writer::Pending p;
    p.reports = {Link_Report{}};
    p.outcome = std::move(outcome);
    p.end = std::move(end);
    p.ending = true;
    p.retry_at = when;
    return p;
}

// A refused end is written again after this pause (a dropped one at once).
constexpr auto k_end_retry = std::chrono::milliseconds(20);

// The finisher, for an end to be written (again): writes it when due. Called and returns with
// the lock held.
void finisher_write_end(Writer& w, std::unique_lock<std::mutex>& hold) {
    if (w.gone) {
        log_printf(w.log, "the device is gone: the message's end is never sent\n");
        settle_failed(*w.pending);
        w.pending.reset();
        w.changed.notify_all();
        return;
    }
    if (Clock::now() < w.pending->retry_at) {
        w.changed.wait_until(hold, w.pending->retry_at);
        return;
    }
    // While it writes, the caller's write_packet leaves the pending end alone.
    w.pending->writing = true;
    const Link_Report end = w.pending->reports[0];
    hold.unlock();
    const Write_Try t = try_write(*w.device, end);
    hold.lock();
    Writer::Pending& p = *w.pending;
    p.writing = false;
    w.changed.notify_all();
    switch (t.result) {
    case WriteResult::Ok:
        log_printf(w.log, "the message's end was sent again: message sent\n");
        settle_sent(p);
        w.pending.reset();
        return;
    case WriteResult::TimedOut:
        p.fate = t.fate;
        return;
    case WriteResult::Failed:
        p.retry_at = Clock::now() + k_end_retry;
        return;
    }
}

// The finisher: while the system holds a report of a message, it waits for that report's
// fate and then hands over the rest, one report at a time; a message's end that is to be
// sent again it writes until the system takes it.
void finisher_loop(Writer& w) {
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        w.changed.wait(hold, [&] { return w.stop || w.pending; });
        if (w.stop) return;
        if (!w.pending->fate) {
            finisher_write_end(w, hold);
            continue;
        }
        const std::shared_ptr<Report_Fate> fate = w.pending->fate;
        hold.unlock();
        const State state = fate->wait_for(k_finisher_slice);
        hold.lock();
        if (w.stop) return; // what is left is the close's to note
        if (state == State::Held) continue;
        Writer::Pending& p = *w.pending;
        const int count = static_cast<int>(p.reports.size());
        if (p.ending) {
            // The empty report that ends an earlier message.
            if (state == State::Taken) {
                log_printf(w.log, p.completes() ? "the message's end was taken: message sent\n"
                                                : "cut message ended by an empty report\n");
                w.cut = false;
                settle_sent(p);
                w.pending.reset();
            } else if (p.completes()) {
                log_printf(w.log, "the message's end was dropped: it is sent again\n");
                p.fate.reset();
                p.retry_at = Clock::now();
            } else {
                w.cut = true;
                log_printf(w.log, "the empty report was dropped: the cut message stays open\n");
                w.pending.reset();
            }
            w.changed.notify_all();
            continue;
        }
        if (state == State::Dropped) {
            if (closing_empty(p.reports, p.held)) {
                log_printf(w.log, "the message's end was dropped: it is sent again\n");
                w.pending = end_to_send(p.outcome, nullptr, Clock::now());
                w.changed.notify_all();
                continue;
            }
            log_printf(w.log, "report %d of %d was dropped by the system: not sent\n",
                       static_cast<int>(p.held) + 1, count);
            if (p.held > 0) {
                w.cut = true;
                log_printf(w.log, "message cut\n");
            }
            if (p.outcome) p.outcome->set(Post_Outcome::Verdict::Failed);
            w.pending.reset();
            w.changed.notify_all();
            continue;
        }
        size_t next = p.held + 1;
        bool waiting = false;
        while (next < p.reports.size() && !w.stop) {
            const Link_Report report = p.reports[next];
            hold.unlock();
            const Write_Try t = try_write(*w.device, report);
            hold.lock();
            if (t.result == WriteResult::Ok) {
                ++next;
                continue;
            }
            if (t.result == WriteResult::TimedOut) {
                p.held = next;
                p.fate = t.fate;
                waiting = true;
                break;
            }
            if (closing_empty(p.reports, next)) {
                log_printf(w.log, "the message's end was refused: it is sent again\n");
                w.pending = end_to_send(p.outcome, nullptr, Clock::now() + k_end_retry);
                waiting = true;
                break;
            }
            w.cut = true;
            log_printf(w.log, "write failed at report %d of %d: message cut\n",
                       static_cast<int>(next) + 1, count);
            if (p.outcome) p.outcome->set(Post_Outcome::Verdict::Failed);
            w.pending.reset();
            break;
        }
        if (waiting || !w.pending) {
            w.changed.notify_all();
            continue;
        }
        if (next < p.reports.size()) {
            // Stopped with the held report taken and the rest not handed over.
            p.held = next - 1;
            continue;
        }
        log_printf(w.log, "held message sent\n");
        if (p.outcome) p.outcome->set(Post_Outcome::Verdict::Sent);
        w.pending.reset();
        w.changed.notify_all();
    }
}

void finisher_run(Writer& w) {
    try {
        finisher_loop(w);
    } catch (...) {
        // Nothing may leave the thread; what is pending is noted at the close.
    }
}

using Open = Unfinished_Write::Open;
using Then = Post_Outcome::Then;

Then then_of(Open open) {
    switch (open) {
    case Open::None:
        return Then::Sent;
    case Open::Whole:
        return Then::End;
    case Open::Cut:
        break;
    }
    return Then::Failed;
}

// What a close leaves of a pending message or end: the note for the next open of the unit,
// and what the message's verdict follows meanwhile.
void note_pending(Writer::Pending& p, Unfinished_Write& left) {
    auto end = p.end ? p.end : std::make_shared<Report_Fate>();
    if (p.ending) {
        const Open open = p.completes() ? Open::Whole : Open::Cut;
        if (p.fate) {
            left.held = p.fate;
            left.if_taken = Open::None;
            left.if_dropped = open;
        } else {
            left.now = open;
        }
        if (open == Open::Whole) left.end = end;
        if (p.outcome) p.outcome->follow(p.fate, Then::Sent, Then::End, end);
        return;
    }
    // Of a message: the reports before the held one were taken, the ones after it not written.
    const size_t last = p.reports.size() - 1;
    left.held = p.fate;
    const Open before = p.held > 0 ? Open::Cut : Open::None; // when the held one is dropped
    if (closing_empty(p.reports, p.held)) {
        // The held report is the message's end: the instrument has the rest.
        left.if_taken = Open::None;
        left.if_dropped = Open::Whole;
    } else if (p.held == last) {
        left.if_taken = Open::None;
        left.if_dropped = before;
    } else if (closing_empty(p.reports, p.held + 1)) {
        // Only the end would be missing once the held report is taken.
        left.if_taken = Open::Whole;
        left.if_dropped = before;
    } else {
        left.if_taken = Open::Cut;
        left.if_dropped = before;
    }
    if (left.if_taken == Open::Whole || left.if_dropped == Open::Whole) left.end = end;
    if (!p.outcome) return;
    if (left.if_taken == Open::Cut && left.if_dropped != Open::Whole)
        p.outcome->set(Post_Outcome::Verdict::Failed); // never whole, whatever the fate
    else
        p.outcome->follow(p.fate, then_of(left.if_taken),
                          left.if_dropped == Open::Whole ? Then::End : Then::Failed, end);
}

} // namespace

Writer::~Writer() {
    writer_stop(*this);
}

void writer_init(Writer& writer, HidDevice* device, std::FILE* log,
                 std::shared_ptr<Unfinished_Writes> unfinished, const std::string& path,
                 const std::string& unit) {
    writer_stop(writer);
    Unfinished_Write left;
    if (unfinished) left = unfinished->take(path, unit);
    writer.device = device;
    writer.log = log;
    writer.unfinished = std::move(unfinished);
    writer.path = path;
    writer.unit = unit;
    writer.stop = false;
    writer.gone = false;
    writer.pending.reset();
    const Open open = left.open();
    writer.cut = open == Open::Cut;
    if (open == Open::Whole) {
        // The instrument has a message whole but for its end, which goes out first.
        writer.pending = end_to_send(nullptr, left.end, Clock::now());
        log_printf(log, "a message left without its end at the last close is ended first\n");
    } else {
        left.abandon(); // nothing waits for an end
    }
    if (writer.cut) log_printf(log, "a message cut before the last close is ended first\n");
    if (device) writer.finisher = std::thread(finisher_run, std::ref(writer));
}

void writer_stop(Writer& writer) {
    {
        std::lock_guard<std::mutex> hold(writer.lock);
        writer.stop = true;
    }
    writer.changed.notify_all();
    if (writer.finisher.joinable()) writer.finisher.join();

    // An end the instrument is owed (a message it has whole but for its closing empty
    // report, or one it holds cut) goes out now, once: the notes below live only as long as
    // this program, and the next program's first report would join the open message. A
    // report the system still holds is not waited for; an end that cannot go out is given
    // up here, with a log line (this program's next open of the unit still ends it first).
    const bool owed_end = writer.pending && writer.pending->ending && !writer.pending->fate;
    if (!writer.gone && writer.device && (owed_end || (writer.cut && !writer.pending))) {
        const Write_Try t = try_write(*writer.device, Link_Report{});
        if (t.result == WriteResult::Ok) {
            log_printf(writer.log, "close: the owed end of a message was sent\n");
            if (writer.pending) settle_sent(*writer.pending);
            writer.pending.reset();
            writer.cut = false;
        } else {
            log_printf(writer.log,
                       "close: the owed end of a message could not be sent: given up\n");
        }
    }

    Unfinished_Write left;
    left.unit = writer.unit;
    left.now = writer.cut ? Open::Cut : Open::None;
    if (writer.pending) {
        note_pending(*writer.pending, left);
        writer.pending.reset();
    }
    if (writer.gone)
        left.abandon(); // the unit is gone: nothing it held is ever ended
    else if (writer.unfinished)
        writer.unfinished->keep(writer.path, left);
    else
        left.abandon();
    writer.unfinished.reset();
    writer.device = nullptr;
    writer.cut = false;
    writer.gone = false;
}

void writer_device_gone(Writer& writer) {
    {
        std::lock_guard<std::mutex> hold(writer.lock);
        writer.gone = true;
    }
    writer.changed.notify_all();
}

int write_packet(Writer& writer, uint8_t command, const uint8_t* data, int data_length,
                 const std::shared_ptr<Post_Outcome>& outcome) {
    data_length = std::max(data_length, 0);
    // Everything that needs memory is made before the first report goes out.
    const int count = report_count(data_length);
    std::vector<Link_Report> reports(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        encode_report(command, data, data_length, i, reports[static_cast<size_t>(i)].data());
    log_packet(writer.log, Direction::Sent, command, data, data_length);

    std::unique_lock<std::mutex> hold(writer.lock);
    if (!writer.device) return Write_Failed;
    // Free to write unless the system holds a report, or the finisher is writing an end.
    auto free = [&] {
        return !writer.pending || (!writer.pending->fate && !writer.pending->writing);
    };
    if (!free()) {
        writer.changed.wait_for(hold, std::chrono::milliseconds(k_write_timeout_ms), free);
        if (!free()) {
            log_printf(writer.log, "the system still holds an earlier report: nothing sent\n");
            return Write_Busy;
        }
    }
    // An earlier message's end still to be sent: this write sends it first.
    std::optional<Writer::Pending> owed;
    if (writer.pending) {
        owed = std::move(writer.pending);
        writer.pending.reset();
    }
    // Only this thread starts work for the finisher, and it has none now: the writes need
    // no lock until one is held.
    hold.unlock();
    if (owed || writer.cut) {
        // The instrument holds an earlier message that never ended: an empty report ends it
        // there (cut short, or whole when only its end was missing), so it is never joined
        // to this one. Until that report is taken, nothing of this message is written.
        const Link_Report end{};
        const Write_Try t = try_write(*writer.device, end);
        if (t.result == WriteResult::Failed) {
            if (owed) {
                hold.lock();
                owed->retry_at = Clock::now() + k_end_retry;
                writer.pending = std::move(owed);
                writer.changed.notify_all();
                hold.unlock();
            }
            log_printf(writer.log, "the earlier message could not be ended: nothing sent\n");
            return Write_Failed;
        }
        if (t.result == WriteResult::TimedOut) {
            hold.lock();
            if (owed) {
                owed->fate = t.fate;
                writer.pending = std::move(owed);
            } else {
                Writer::Pending ending;
                ending.reports = {end};
                ending.fate = t.fate;
                ending.ending = true;
                writer.pending = std::move(ending);
            }
            writer.changed.notify_all();
            log_printf(writer.log, "the empty report that ends an earlier message is held: "
                                   "nothing sent\n");
            return Write_Busy;
        }
        if (owed) {
            settle_sent(*owed);
            log_printf(writer.log, "the earlier message's end was sent: message sent\n");
        } else {
            log_printf(writer.log, "cut message ended by an empty report\n");
        }
        writer.cut = false;
    }
    for (int i = 0; i < count; ++i) {
        const Write_Try t = try_write(*writer.device, reports[static_cast<size_t>(i)]);
        if (t.result == WriteResult::Ok) continue;
        if (t.result == WriteResult::TimedOut) {
            // The system holds it and cannot take it back: the finisher goes on.
            hold.lock();
            Writer::Pending held;
            held.reports = std::move(reports);
            held.held = static_cast<size_t>(i);
            held.fate = t.fate;
            held.outcome = outcome;
            writer.pending = std::move(held);
            writer.changed.notify_all();
            log_printf(writer.log, "report %d of %d held by the system: the rest follows it\n",
                       i + 1, count);
            return Write_Waiting;
        }
        if (closing_empty(reports, static_cast<size_t>(i))) {
            // The instrument has the whole message but its end: that is sent again, and the
            // message is not cut (posting it again would deliver it twice).
            hold.lock();
            writer.pending = end_to_send(outcome, nullptr, Clock::now() + k_end_retry);
            writer.changed.notify_all();
            log_printf(writer.log, "the message's end was refused: it is sent again\n");
            return Write_Waiting;
        }
        // Refused: the instrument never got this report.
        if (i > 0) {
            writer.cut = true;
            log_printf(writer.log, "write failed at report %d of %d: message cut\n", i + 1, count);
        }
        if (outcome) outcome->set(Post_Outcome::Verdict::Failed);
        return Write_Failed;
    }
    if (outcome) outcome->set(Post_Outcome::Verdict::Sent);
    return Write_Sent;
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
    if (failure.kind == OpenFailure::Kind::Busy && failure.report_held) {
        log_printf(log, "device busy: %s: the system still holds the last report written to it\n",
                   path.c_str());
        return;
    }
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
    // A handshake the system holds a while is still answered once the instrument takes it.
    const int written = write_packet(writer, k_handshake_command, nullptr, 0);
    if (written < 0) log_printf(log, "write error: %d\n", written);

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
                                    Reader& reader, Writer& writer, std::FILE* log,
                                    Open_Miss* miss) {
    Open_Miss why = Open_Miss::Other;
    log_printf(log, "dev_open(%d, %d)\n", product_id, device_number);
    std::vector<HidDeviceInfo> devices;
    if (!transport.enumerate(devices)) {
        log_printf(log, "SetupDiGetClassDevs() failed\n");
        if (miss) *miss = why;
        return nullptr;
    }
    // What was left unended at a unit no longer plugged in is gone with it.
    if (const auto unfinished = transport.unfinished_writes()) unfinished->forget_absent(devices);
    bool found = false;
    bool busy = false;
    for (const HidDeviceInfo& info : devices) {
        // The list already carries every device's ids, so only candidates are opened.
        if (info.vendor_id != k_vendor_id || info.product_id != product_id) continue;
        found = true;
        std::unique_ptr<HidDevice> handle;
        OpenFailure failure;
        for (int attempt = 0; attempt < k_open_attempts && !handle; ++attempt) {
            handle = transport.open_checked(info.path, failure);
            // A node held elsewhere or closed to this user stays so for the next attempt.
            if (!handle && failure.kind != OpenFailure::Kind::Other) break;
        }
        if (!handle) {
            log_open_failure(log, info.path, failure);
            busy = busy || failure.kind == OpenFailure::Kind::Busy;
            continue;
        }

        if (const int error = handle->set_input_buffers(k_batch_reports); error != 0) {
            log_printf(log, "error: HidD_SetNumInputBuffers() (%d)\n", error);
            continue;
        }
        const int granted = handle->input_buffers();
        log_printf(log, "number of buffers: %x\n", static_cast<unsigned>(granted));
        writer_init(writer, handle.get(), log, transport.unfinished_writes(), info.path, info.unit);
        reader.on_failure = [&writer] { writer_device_gone(writer); };
        reader_start(reader, handle.get(), log, granted);

        if (handshake(reader, writer, device_number, log) == Handshake::Found) {
            log_printf(log, "Found device: (%x, %x)\n", static_cast<unsigned>(product_id),
                       static_cast<unsigned>(device_number));
            return handle;
        }
        reader_stop(reader);
        writer_stop(writer);
    }
    if (!found) {
        // Told apart from an instrument that is there but may not be opened (the udev rule).
        log_printf(log, "no instrument found: no USB HID device %04x:%04x is plugged in\n",
                   static_cast<unsigned>(k_vendor_id), static_cast<unsigned>(product_id));
        why = Open_Miss::None_Found;
    } else if (busy) {
        why = Open_Miss::Busy;
    }
    if (miss) *miss = why;
    return nullptr;
}

// ---------------------------------------------------------------- device record

Device::~Device() {
    reader_stop(reader); // cancels the device's waits: the writer's finisher ends promptly
    writer_stop(writer);
    handle.reset();
}

int device_init(Device& device, Transport& transport, int product_id, int device_number,
                Open_Miss* miss) {
    char name[64];
    std::snprintf(name, sizeof name, "%04x-%02x.txt", static_cast<unsigned>(product_id),
                  static_cast<unsigned>(device_number));
    device.log = open_log(name);
    device.handle = dev_open(transport, product_id, device_number, device.reader, device.writer,
                             device.log.get(), miss);
    if (!device.handle) {
        device.log.reset();
        return -1;
    }
    return 0;
}

std::unique_ptr<Device> device_create(Transport& transport, int product_id, int device_number,
                                      Open_Miss* miss) {
    auto device = std::make_unique<Device>();
    if (device_init(*device, transport, product_id, device_number, miss) != 0) return nullptr;
    return device;
}

void device_destroy(std::unique_ptr<Device>& device) {
    device.reset();
}

} // namespace tunvex
