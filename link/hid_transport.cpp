#include "hid_transport.h"

#include "framing.h"

#include <hidapi.h>

#include <fcntl.h>
#include <sys/file.h>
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

class HidapiDevice : public HidDevice {
public:
    // Two handles on the same device: hidapi keeps per-handle state that a read and a
    // write on different threads would share. Each hidraw handle has its own queue; the
    // one of the writing handle is never read and the kernel drops what it cannot hold.
    HidapiDevice(NodeLock lock, HidHandle input, HidHandle output)
        : lock_file_(std::move(lock)), input_(std::move(input)), output_(std::move(output)),
          ring_(static_cast<size_t>(k_batch_reports)) {}

    // Starts the pump and the writer. When it throws, the destructor ends what started.
    void start() {
        pump_ = std::thread([this] { pump(); });
        writer_ = std::thread([this] { write_loop(); });
    }

    ~HidapiDevice() override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            closing_ = true;
            cancelled_ = true;
        }
        changed_.notify_all();
        if (pump_.joinable()) pump_.join();
        // A report in the kernel's hands is waited for: the handle cannot close under it.
        if (writer_.joinable()) writer_.join();
    }

    int set_input_buffers(int count) override {
        if (count <= 0) return EINVAL;
        std::lock_guard<std::mutex> hold(lock_);
        capacity_ = std::min(count, k_batch_reports);
        return 0;
    }

    int input_buffers() const override {
        std::lock_guard<std::mutex> hold(lock_);
        return capacity_;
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
        loss = ReportLoss{};
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait_for(hold, std::chrono::milliseconds(std::max(timeout_ms, 0)),
                          [&] { return count_ > 0 || failed_ || cancelled_; });
        if (cancelled_ || max_reports <= 0) return 0;
        if (count_ == 0) return failed_ ? -1 : 0;
        // Reports are only ever dropped at the ring's head, so a loss lies just before
        // the first report taken now.
        loss.lost = lost_;
        loss.tail_follows = lost_tail_follows_;
        lost_ = false;
        const int n = std::min(max_reports, count_);
        for (int i = 0; i < n; ++i) {
            std::memcpy(reports + i * k_report_size, ring_[static_cast<size_t>(head_)].data(),
                        k_report_size);
            head_ = (head_ + 1) % static_cast<int>(ring_.size());
        }
        count_ -= n;
        return n;
    }

    WriteResult write_report(const uint8_t* report, int timeout_ms) override {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
        std::unique_lock<std::mutex> hold(lock_);
        // A report still in the kernel's hands (an earlier write timed out) goes first.
        changed_.wait_until(hold, deadline, [&] { return !write_busy_ || cancelled_ || failed_; });
        if (failed_) return WriteResult::Failed;
        if (cancelled_ || write_busy_) return WriteResult::TimedOut;
        std::memcpy(job_.data(), report, k_report_size);
        write_busy_ = true;
        job_waiting_ = true;
        changed_.notify_all();
        changed_.wait_until(hold, deadline, [&] { return !write_busy_ || cancelled_; });
        if (write_busy_) return WriteResult::TimedOut; // the writer goes on with it
        return job_written_ ? WriteResult::Ok : WriteResult::Failed;
    }

    void cancel() override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            cancelled_ = true;
        }
        changed_.notify_all();
    }

private:
    void pump() {
        uint8_t buffer[k_hidraw_report_size];
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (closing_) return;
            }
            // Read on even when the ring is full: the kernel's queue is the one that loses
            // reports without telling.
            const int got = hid_read_timeout(input_.get(), buffer, sizeof buffer, k_pump_wait_ms);
            if (got == 0) continue;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (got < 0) {
                    failed_ = true;
                } else {
                    store(buffer, std::min(got, k_hidraw_report_size));
                }
            }
            changed_.notify_all();
            if (got < 0) return;
        }
    }

    // Puts a report at the ring's tail, dropping the oldest when the ring is full.
    void store(const uint8_t* report, int size) {
        const int slots = static_cast<int>(ring_.size());
        if (count_ >= capacity_) {
            const Link_Report& oldest = ring_[static_cast<size_t>(head_)];
            lost_ = true;
            lost_tail_follows_ = oldest[1] == k_payload_max;
            head_ = (head_ + 1) % slots;
            --count_;
        }
        Link_Report& slot = ring_[static_cast<size_t>((head_ + count_) % slots)];
        slot.fill(0);
        slot[0] = 0; // the report id hidraw leaves out
        std::memcpy(slot.data() + 1, report, static_cast<size_t>(size));
        ++count_;
    }

    void write_loop() {
        Link_Report report;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock_);
                changed_.wait(hold, [&] { return closing_ || job_waiting_; });
                if (closing_) return; // a report not yet handed to the kernel is dropped
                report = job_;
                job_waiting_ = false;
            }
            // Byte 0 is the report id 0, which the kernel strips before the device sees it.
            const int written = hid_write(output_.get(), report.data(), k_report_size);
            {
                std::lock_guard<std::mutex> hold(lock_);
                job_written_ = written >= 0;
                write_busy_ = false;
            }
            changed_.notify_all();
        }
    }

    // Declared first, released last: the lock outlives the handles.
    NodeLock lock_file_;
    HidHandle input_;
    HidHandle output_;
    std::thread pump_;
    std::thread writer_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Link_Report> ring_;
    int head_ = 0;
    int count_ = 0;
    int capacity_ = k_batch_reports;
    bool lost_ = false;
    bool lost_tail_follows_ = false;
    bool failed_ = false;
    bool cancelled_ = false;
    bool closing_ = false;

    Link_Report job_{};
    bool job_waiting_ = false; // job_ waits for the writer
    bool write_busy_ = false;  // from a write's hand-over until the kernel is done with it
    bool job_written_ = false;
};

} // namespace

HidapiTransport::HidapiTransport() : ready_(hid_init() == 0) {}

bool HidapiTransport::enumerate(std::vector<HidDeviceInfo>& devices) {
    devices.clear();
    if (!ready_) return false;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next)
        if (d->path) devices.push_back(HidDeviceInfo{d->path, d->vendor_id, d->product_id});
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
        return nullptr;
    }
    auto device = std::make_unique<HidapiDevice>(std::move(lock), std::move(handles[0]),
                                                 std::move(handles[1]));
    device->start();
    return device;
}

} // namespace tunvex
