// HID devices emulated through /dev/uhid for the tests in the QEMU guest: a
// generic gamepad descriptor with or without report ids, input reports, and
// a thread that answers the kernel's feature requests and logs the output
// and feature reports the device receives.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hux_test {

using Bytes = std::vector<uint8_t>;

struct UhidDesc {
    std::string name = "HUX Guest HID Pad";
    std::string uniq = "aa:bb:cc:dd:ee:ff";
    uint16_t bus = 0x05;  // Bluetooth: uhid nodes have no USB parent
    uint32_t vendor = 0x1209, product = 0x4855, version = 0x0100;
    bool numbered = false;             // input report 1, output report 0x10, feature report 0x20
    Bytes descriptor;                  // when set, used instead of the generic one
    std::map<uint8_t, Bytes> answers;  // feature answers from the start (see Answer)

    // Eight buttons and two 8-bit axes in; two vendor bytes out; four
    // vendor feature bytes.
    Bytes Descriptor() const
    {
        if (!descriptor.empty()) return descriptor;
        Bytes d = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01};
        if (numbered) d.insert(d.end(), {0x85, 0x01});
        d.insert(d.end(), {0x05, 0x09, 0x19, 0x01, 0x29, 0x08, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01,
                           0x95, 0x08, 0x81, 0x02, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x00,
                           0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x06, 0x00, 0xFF});
        if (numbered) d.insert(d.end(), {0x85, 0x10});
        d.insert(d.end(), {0x09, 0x01, 0x95, 0x02, 0x91, 0x02});
        if (numbered) d.insert(d.end(), {0x85, 0x20});
        d.insert(d.end(), {0x09, 0x02, 0x95, 0x04, 0xB1, 0x02, 0xC0});
        return d;
    }
};

// What reached the device: output reports and feature sets as (type, data).
struct UhidReceived {
    uint8_t type;  // UHID_OUTPUT or UHID_SET_REPORT
    Bytes data;
    std::chrono::steady_clock::time_point time;  // when it was read from uhid
};

class UhidDevice;
// Runs on the device's thread for every output report, after it was logged.
using UhidOutputHandler = std::function<void(UhidDevice &, const Bytes &)>;

class UhidDevice {
public:
    explicit UhidDevice(const UhidDesc &desc, UhidOutputHandler on_output = nullptr)
        : desc_(desc)
        , on_output_(std::move(on_output))
        , answers_(desc.answers)
    {
        fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) return;
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        snprintf((char *)ev.u.create2.name, sizeof(ev.u.create2.name), "%s", desc.name.c_str());
        snprintf((char *)ev.u.create2.uniq, sizeof(ev.u.create2.uniq), "%s", desc.uniq.c_str());
        const Bytes rd = desc.Descriptor();
        memcpy(ev.u.create2.rd_data, rd.data(), rd.size());
        ev.u.create2.rd_size = (uint16_t)rd.size();
        ev.u.create2.bus = desc.bus;
        ev.u.create2.vendor = desc.vendor;
        ev.u.create2.product = desc.product;
        ev.u.create2.version = desc.version;
        if (!Send(ev)) {
            close(fd_);
            fd_ = -1;
            return;
        }
        thread_ = std::thread([this] { Serve(); });
    }
    ~UhidDevice() { Destroy(); }
    UhidDevice(const UhidDevice &) = delete;
    UhidDevice &operator=(const UhidDevice &) = delete;

    bool ok() const { return fd_ >= 0; }

    // Answers for feature requests by report number; none: refused (EIO).
    void Answer(uint8_t rnum, const Bytes &report)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[rnum] = report;
    }
    bool Input(const Bytes &report)
    {
        uhid_event ev{};
        ev.type = UHID_INPUT2;
        ev.u.input2.size = (uint16_t)report.size();
        memcpy(ev.u.input2.data, report.data(), report.size());
        return Send(ev);
    }
    std::vector<UhidReceived> Received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    void Destroy()
    {
        if (fd_ < 0) return;
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        uhid_event ev{};
        ev.type = UHID_DESTROY;
        Send(ev);
        close(fd_);
        fd_ = -1;
    }

    // The hidraw node of the device, or "" while it has none.
    std::string HidrawNode() const
    {
        const std::string base = "/sys/class/hidraw";
        DIR *dir = opendir(base.c_str());
        if (!dir) return "";
        std::string found;
        while (dirent *e = readdir(dir)) {
            if (strncmp(e->d_name, "hidraw", 6) != 0) continue;
            char uevent[4096] = {};
            const std::string path = base + "/" + e->d_name + "/device/uevent";
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            (void)!read(fd, uevent, sizeof(uevent) - 1);
            close(fd);
            char id[64];
            snprintf(id, sizeof(id), "HID_ID=%04X:%08X:%08X\n", desc_.bus, desc_.vendor, desc_.product);
            if (strstr(uevent, id) && strstr(uevent, ("HID_NAME=" + desc_.name + "\n").c_str())) {
                found = std::string("/dev/") + e->d_name;
            }
        }
        closedir(dir);
        return found;
    }

private:
    bool Send(const uhid_event &ev)
    {
        std::lock_guard<std::mutex> lock(write_mutex_);
        return write(fd_, &ev, sizeof(ev)) == (ssize_t)sizeof(ev);
    }
    void Serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            uhid_event ev{};
            if (read(fd_, &ev, sizeof(ev)) <= 0) continue;
            if (ev.type == UHID_OUTPUT) {
                const Bytes data(ev.u.output.data, ev.u.output.data + ev.u.output.size);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.push_back({UHID_OUTPUT, data, std::chrono::steady_clock::now()});
                }
                if (on_output_) on_output_(*this, data);
            } else if (ev.type == UHID_SET_REPORT) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    const auto &r = ev.u.set_report;
                    received_.push_back(
                        {UHID_SET_REPORT, Bytes(r.data, r.data + r.size), std::chrono::steady_clock::now()});
                }
                uhid_event reply{};
                reply.type = UHID_SET_REPORT_REPLY;
                reply.u.set_report_reply.id = ev.u.set_report.id;
                Send(reply);
            } else if (ev.type == UHID_GET_REPORT) {
                uhid_event reply{};
                reply.type = UHID_GET_REPORT_REPLY;
                reply.u.get_report_reply.id = ev.u.get_report.id;
                std::lock_guard<std::mutex> lock(mutex_);
                auto it = answers_.find(ev.u.get_report.rnum);
                if (it == answers_.end()) {
                    reply.u.get_report_reply.err = EIO;
                } else {
                    reply.u.get_report_reply.size = (uint16_t)it->second.size();
                    memcpy(reply.u.get_report_reply.data, it->second.data(), it->second.size());
                }
                Send(reply);
            }
        }
    }

    UhidDesc desc_;
    UhidOutputHandler on_output_;
    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_, write_mutex_;
    std::map<uint8_t, Bytes> answers_;
    std::vector<UhidReceived> received_;
};

}  // namespace hux_test
