#include "hid_transport.h"

#include "framing.h"

#include <hidapi.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tunvex {

namespace {

// How long the pump waits in one kernel read, so that closing is prompt.
constexpr int k_pump_wait_ms = 50;
// hidraw's reports: ours without the report-id byte.
constexpr int k_hidraw_report_size = k_report_size - 1;

struct HidClose {
    void operator()(hid_device* device) const { hid_close(device); }
};
using HidHandle = std::unique_ptr<hid_device, HidClose>;

// An open file descriptor on the device node that holds the node's lock.
class NodeLock {
public:
    NodeLock() = default;
    explicit NodeLock(int fd) : fd_(fd) {}
    NodeLock(NodeLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    NodeLock& operator=(NodeLock&&) = delete;
    ~NodeLock() {
        if (fd_ >= 0) ::close(fd_); // the lock goes with the last descriptor
    }

private:
    int fd_ = -1;
};

std::string system_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

OpenFailure::Kind kind_of(int error) {
    return error == EACCES || error == EPERM ? OpenFailure::Kind::Permission
                                             : OpenFailure::Kind::Other;
}

// hidapi's wide text as plain text; anything beyond ASCII shows as '?'.
std::string narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text > 0 && *text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

// Which unit is plugged in at a hidraw node: the kernel's name of the HID device behind it
// ("0003:3A5C:001A.0007", its last part new at every plug-in), else the node file's own
// identity (a node made anew has another), with the unit's serial number in front.
std::string unit_at(const std::string& path, const wchar_t* serial) {
    std::string unit = narrow(serial) + "@";
    const size_t slash = path.rfind('/');
    const std::string link =
        "/sys/class/hidraw/" + path.substr(slash == std::string::npos ? 0 : slash + 1) + "/device";
    char target[512];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0) {
        const std::string t(target, static_cast<size_t>(n));
        const size_t last = t.rfind('/');
        return unit + (last == std::string::npos ? t : t.substr(last + 1));
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return unit;
    return unit + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

// What an open device's threads share. The pump and the writer hold it too, so a writer
// still in the kernel's hands when the device closes keeps it (and with it the handles and
// the node's lock) until the kernel is done; the device's owner does not wait for that.
struct HidapiShared {
    HidapiShared(NodeLock lock, HidHandle input, HidHandle output)
        : lock_file(std::move(lock)), input(std::move(input)), output(std::move(output)),
          ring(static_cast<size_t>(k_batch_reports)) {}
    // The last holder goes once the kernel is done: the node is free again.
    ~HidapiShared() {
        if (!held_nodes) return;
        std::lock_guard<std::mutex> hold(held_nodes->lock);
        held_nodes->paths.erase(path);
    }

    void pump();
    void store(const uint8_t* report, int size);
    void write_loop();

    // Declared first, released last: the lock outlives the handles.
    NodeLock lock_file;
    HidHandle input;
    HidHandle output;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Link_Report> ring;
    int head = 0;
    int count = 0;
    int capacity = k_batch_reports;
    bool lost = false;
    bool lost_tail_follows = false;
    bool failed = false;
    bool cancelled = false;
    bool closing = false;

    Link_Report job{};
    bool job_waiting = false; // job waits for the writer
    bool write_busy = false;  // from a write's hand-over until the kernel is done with it
    bool job_written = false;
    std::shared_ptr<Report_Fate> job_fate;  // settled once the kernel is done with the job
    std::shared_ptr<Report_Fate> last_held; // of the last write that timed out

    // Set when the device closed with a report in the kernel: the node is listed there
    // until this state goes.
    std::string path;
    std::shared_ptr<HidapiTransport::Held_Nodes> held_nodes;
};

void HidapiShared::pump() {
    uint8_t buffer[k_hidraw_report_size];
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (closing) return;
        }
        // Read on even when the ring is full: the kernel's queue is the one that loses
        // reports without telling.
        const int got = hid_read_timeout(input.get(), buffer, sizeof buffer, k_pump_wait_ms);
        if (got == 0) continue;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (got < 0) {
                failed = true;
            } else {
                store(buffer, std::min(got, k_hidraw_report_size));
            }
        }
        changed.notify_all();
        if (got < 0) return;
    }
}

// Puts a report at the ring's tail, dropping the oldest when the ring is full.
void HidapiShared::store(const uint8_t* report, int size) {
    const int slots = static_cast<int>(ring.size());
    if (count >= capacity) {
        const Link_Report& oldest = ring[static_cast<size_t>(head)];
        lost = true;
        lost_tail_follows = oldest[1] == k_payload_max;
        head = (head + 1) % slots;
        --count;
    }
    Link_Report& slot = ring[static_cast<size_t>((head + count) % slots)];
    slot.fill(0);
    slot[0] = 0; // the report id hidraw leaves out
    std::memcpy(slot.data() + 1, report, static_cast<size_t>(size));
    ++count;
}

void HidapiShared::write_loop() {
    Link_Report report;
    for (;;) {
        std::shared_ptr<Report_Fate> fate;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return closing || job_waiting; });
            if (closing) {
                // A report not yet handed to the kernel is dropped.
                if (job_waiting && job_fate) job_fate->settle(Report_Fate::State::Dropped);
                return;
            }
            report = job;
            fate = job_fate;
            job_waiting = false;
        }
        // Byte 0 is the report id 0, which the kernel strips before the device sees it.
        const int written = hid_write(output.get(), report.data(), k_report_size);
        // The kernel is done with it: the device took it, or it never will.
        fate->settle(written >= 0 ? Report_Fate::State::Taken : Report_Fate::State::Dropped);
        {
            std::lock_guard<std::mutex> hold(lock);
            job_written = written >= 0;
            write_busy = false;
        }
        changed.notify_all();
    }
}

class HidapiDevice : public HidDevice {
public:
    // Two handles on the same device: hidapi keeps per-handle state that a read and a
    // write on different threads would share. Each hidraw handle has its own queue; the
    // one of the writing handle is never read and the kernel drops what it cannot hold.
    HidapiDevice(NodeLock lock, HidHandle input, HidHandle output, std::string path,
                 std::shared_ptr<HidapiTransport::Held_Nodes> held_nodes)
        : shared_(
              std::make_shared<HidapiShared>(std::move(lock), std::move(input), std::move(output))),
          path_(std::move(path)), held_nodes_(std::move(held_nodes)) {}

    // Starts the pump and the writer. When it throws, the destructor ends what started.
    void start() {
        pump_ = std::thread([shared = shared_] { shared->pump(); });
        writer_ = std::thread([shared = shared_] { shared->write_loop(); });
    }

    ~HidapiDevice() override {
        bool in_kernel = false;
        {
            std::lock_guard<std::mutex> hold(shared_->lock);
            shared_->closing = true;
            shared_->cancelled = true;
            in_kernel = shared_->write_busy && !shared_->job_waiting;
        }
        shared_->changed.notify_all();
        if (pump_.joinable()) pump_.join();
        if (!writer_.joinable()) return;
        // A report in the kernel's hands cannot be withdrawn and the handle cannot close
        // under it: the writer closes the device once the kernel is done (at most the USB
        // time-out). Until then the node stays locked against other opens.
        if (in_kernel) {
            {
                std::lock_guard<std::mutex> hold(held_nodes_->lock);
                held_nodes_->paths.insert(path_);
            }
            {
                std::lock_guard<std::mutex> hold(shared_->lock);
                shared_->path = path_;
                shared_->held_nodes = held_nodes_;
            }
            writer_.detach();
        } else {
            writer_.join();
        }
    }

    int set_input_buffers(int count) override {
        if (count <= 0) return EINVAL;
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->capacity = std::min(count, k_batch_reports);
        return 0;
    }

    int input_buffers() const override {
        std::lock_guard<std::mutex> hold(shared_->lock);
        return shared_->capacity;
    }

    int read_report(uint8_t* report, int timeout_ms) override {
        return read_reports(report, 1, timeout_ms);
    }

    // Without the loss: a caller that cares reads with read_batch.
    int read_reports(uint8_t* reports, int max_reports, int timeout_ms) override {
        ReportLoss ignored;
        return read_batch(reports, max_reports, timeout_ms, ignored);
    }

    int read_batch(uint8_t* reports, int max_reports, int timeout_ms, ReportLoss& loss) override {
        HidapiShared& s = *shared_;
        loss = ReportLoss{};
        std::unique_lock<std::mutex> hold(s.lock);
        s.changed.wait_for(hold, std::chrono::milliseconds(std::max(timeout_ms, 0)),
                           [&] { return s.count > 0 || s.failed || s.cancelled; });
        if (s.cancelled || max_reports <= 0) return 0;
        if (s.count == 0) return s.failed ? -1 : 0;
        // Reports are only ever dropped at the ring's head, so a loss lies just before
        // the first report taken now.
        loss.lost = s.lost;
        loss.tail_follows = s.lost_tail_follows;
        s.lost = false;
        const int n = std::min(max_reports, s.count);
        for (int i = 0; i < n; ++i) {
            std::memcpy(reports + i * k_report_size, s.ring[static_cast<size_t>(s.head)].data(),
                        k_report_size);
            s.head = (s.head + 1) % static_cast<int>(s.ring.size());
        }
        s.count -= n;
        return n;
    }

    WriteResult write_report(const uint8_t* report, int timeout_ms) override {
        HidapiShared& s = *shared_;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
        auto fate = std::make_shared<Report_Fate>();
        auto not_handed = std::make_shared<Report_Fate>(Report_Fate::State::Dropped);
        std::unique_lock<std::mutex> hold(s.lock);
        s.last_held = not_handed;
        // A report still in the kernel's hands (an earlier write timed out) goes first.
        s.changed.wait_until(hold, deadline,
                             [&] { return !s.write_busy || s.cancelled || s.failed; });
        if (s.failed) return WriteResult::Failed;
        if (s.cancelled || s.write_busy) return WriteResult::TimedOut;
        std::memcpy(s.job.data(), report, k_report_size);
        s.job_fate = fate;
        s.write_busy = true;
        s.job_waiting = true;
        s.changed.notify_all();
        s.changed.wait_until(hold, deadline, [&] { return !s.write_busy || s.cancelled; });
        if (s.write_busy) {
            s.last_held = fate; // the writer goes on with it
            return WriteResult::TimedOut;
        }
        return s.job_written ? WriteResult::Ok : WriteResult::Failed;
    }

    std::shared_ptr<Report_Fate> held_report() override {
        std::lock_guard<std::mutex> hold(shared_->lock);
        return shared_->last_held ? shared_->last_held
                                  : std::make_shared<Report_Fate>(Report_Fate::State::Dropped);
    }

    void cancel() override {
        {
            std::lock_guard<std::mutex> hold(shared_->lock);
            shared_->cancelled = true;
        }
        shared_->changed.notify_all();
    }

private:
    std::shared_ptr<HidapiShared> shared_;
    std::thread pump_;
    std::thread writer_;
    std::string path_;
    std::shared_ptr<HidapiTransport::Held_Nodes> held_nodes_;
};

} // namespace

HidapiTransport::HidapiTransport() : ready_(hid_init() == 0) {}

bool HidapiTransport::enumerate(std::vector<HidDeviceInfo>& devices) {
    devices.clear();
    if (!ready_) return false;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next)
        if (d->path)
            devices.push_back(HidDeviceInfo{d->path, d->vendor_id, d->product_id,
                                            unit_at(d->path, d->serial_number)});
    hid_free_enumeration(list);
    return true;
}

std::unique_ptr<HidDevice> HidapiTransport::open(const std::string& path) {
    OpenFailure ignored;
    return open_checked(path, ignored);
}

std::unique_ptr<HidDevice> HidapiTransport::open_checked(const std::string& path,
                                                         OpenFailure& failure) {
    failure = OpenFailure{};
    if (!ready_) {
        failure.text = "hid_init() failed";
        return nullptr;
    }
    HidHandle handles[2];
    for (HidHandle& handle : handles) {
        errno = 0;
        handle.reset(hid_open_path(path.c_str()));
        if (!handle) {
            const int error = errno;
            failure.kind = kind_of(error);
            failure.text = narrow(hid_error(nullptr));
            return nullptr;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        failure.kind = kind_of(error);
        failure.text = system_text(error);
        return nullptr;
    }
    NodeLock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        failure.kind = error == EWOULDBLOCK ? OpenFailure::Kind::Busy : OpenFailure::Kind::Other;
        failure.text = system_text(error);
        std::lock_guard<std::mutex> hold(held_nodes_->lock);
        failure.report_held = held_nodes_->paths.count(path) > 0;
        return nullptr;
    }
    auto device = std::make_unique<HidapiDevice>(std::move(lock), std::move(handles[0]),
                                                 std::move(handles[1]), path, held_nodes_);
    device->start();
    return device;
}

} // namespace tunvex
