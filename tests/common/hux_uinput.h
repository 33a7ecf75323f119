// Input devices made through /dev/uinput for the tests in the QEMU guest: a
// description of the device, its input, its event and joydev nodes, and a
// thread that answers the kernel's force-feedback requests and records what
// the device was asked to upload, erase and play.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <linux/uinput.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hux_wait_for.h"

namespace hux_test {

struct UinputAxis {
    int code;
    int minimum, maximum;
    int fuzz = 0, flat = 0;
    int value = 0;  // where it rests when the device is made
};

struct UinputDesc {
    std::string name = "HUX Guest Pad";
    uint16_t bus = BUS_USB, vendor = 0x1234, product = 0x5678, version = 0x0100;
    std::vector<int> keys;
    std::vector<UinputAxis> axes;
    std::vector<int> rel;
    std::vector<int> props;  // INPUT_PROP_* bits
    std::vector<int> ff;     // force-feedback bits; any makes the device serve uploads
    int ff_effects_max = 8;

    // A gamepad: two sticks, triggers, a d-pad hat and the usual buttons.
    static UinputDesc Gamepad()
    {
        UinputDesc d;
        d.keys = {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE};
        d.axes = {{ABS_X, -32768, 32767}, {ABS_Y, -32768, 32767}, {ABS_RX, -32768, 32767}, {ABS_RY, -32768, 32767},
                  {ABS_Z, 0, 255},        {ABS_RZ, 0, 255},       {ABS_HAT0X, -1, 1},      {ABS_HAT0Y, -1, 1}};
        return d;
    }
};

// What the device was asked through its force-feedback interface.
struct UinputFF {
    std::vector<ff_effect> uploads;
    std::vector<int> erased;
    std::vector<std::pair<int, int>> played;  // code (an effect id, FF_GAIN or FF_AUTOCENTER), value
};

class UinputDevice {
public:
    explicit UinputDevice(const UinputDesc &desc)
        : desc_(desc)
    {
        fd_ = open("/dev/uinput", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        auto set = [this](unsigned long request, int bit) { return ioctl(fd_, request, bit) == 0; };
        bool ok = set(UI_SET_EVBIT, EV_SYN);
        if (!desc.keys.empty()) ok = ok && set(UI_SET_EVBIT, EV_KEY);
        for (int key : desc.keys) ok = ok && set(UI_SET_KEYBIT, key);
        if (!desc.axes.empty()) ok = ok && set(UI_SET_EVBIT, EV_ABS);
        for (const UinputAxis &a : desc.axes) {
            uinput_abs_setup abs{};
            abs.code = (uint16_t)a.code;
            abs.absinfo.minimum = a.minimum;
            abs.absinfo.maximum = a.maximum;
            abs.absinfo.fuzz = a.fuzz;
            abs.absinfo.flat = a.flat;
            abs.absinfo.value = a.value;
            ok = ok && set(UI_SET_ABSBIT, a.code) && ioctl(fd_, UI_ABS_SETUP, &abs) == 0;
        }
        if (!desc.rel.empty()) ok = ok && set(UI_SET_EVBIT, EV_REL);
        for (int rel : desc.rel) ok = ok && set(UI_SET_RELBIT, rel);
        for (int prop : desc.props) ok = ok && set(UI_SET_PROPBIT, prop);
        if (!desc.ff.empty()) ok = ok && set(UI_SET_EVBIT, EV_FF);
        for (int ff : desc.ff) ok = ok && set(UI_SET_FFBIT, ff);

        uinput_setup setup{};
        setup.id = input_id{desc.bus, desc.vendor, desc.product, desc.version};
        snprintf(setup.name, sizeof(setup.name), "%s", desc.name.c_str());
        setup.ff_effects_max = desc.ff.empty() ? 0 : (uint32_t)desc.ff_effects_max;
        ok = ok && ioctl(fd_, UI_DEV_SETUP, &setup) == 0 && ioctl(fd_, UI_DEV_CREATE) == 0;
        if (!ok) {
            close(fd_);
            fd_ = -1;
            return;
        }
        char sysname[64] = "";
        if (ioctl(fd_, UI_GET_SYSNAME(sizeof(sysname)), sysname) >= 0)
            sysfs_ = "/sys/devices/virtual/input/" + std::string(sysname);
        if (!desc.ff.empty()) server_ = std::thread([this] { Serve(); });
    }
    ~UinputDevice() { Destroy(); }
    UinputDevice(const UinputDevice &) = delete;
    UinputDevice &operator=(const UinputDevice &) = delete;

    bool ok() const { return fd_ >= 0; }
    // Removes the device; its nodes go.
    void Destroy()
    {
        if (fd_ < 0) return;
        stop_ = true;
        if (server_.joinable()) server_.join();
        ioctl(fd_, UI_DEV_DESTROY);
        close(fd_);
        fd_ = -1;
    }

    void Emit(int type, int code, int value)
    {
        input_event e{};
        e.type = (uint16_t)type;
        e.code = (uint16_t)code;
        e.value = value;
        (void)!write(fd_, &e, sizeof(e));
    }
    void Sync() { Emit(EV_SYN, SYN_REPORT, 0); }

    // "/dev/input/eventN" or "/dev/input/jsN" once the kernel made it; "" until then.
    std::string Node(const char *prefix) const
    {
        std::string found;
        if (DIR *dir = opendir(sysfs_.c_str())) {
            while (dirent *entry = readdir(dir)) {
                if (strncmp(entry->d_name, prefix, strlen(prefix)) == 0)
                    found = std::string("/dev/input/") + entry->d_name;
            }
            closedir(dir);
        }
        return found.empty() || access(found.c_str(), F_OK) != 0 ? "" : found;
    }
    std::string EventNode() const { return Node("event"); }
    std::string JsNode() const { return Node("js"); }

    // A copy of what was asked so far.
    UinputFF FF()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ff_;
    }
    // Waits until pred(FF()) holds, at most timeout_ms.
    bool WaitFF(const std::function<bool(const UinputFF &)> &pred, int timeout_ms = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (pred(FF())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return pred(FF());
    }

private:
    // Answers uploads and erases (EVIOCSFF and EVIOCRMFF block until then)
    // and records plays.
    void Serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            input_event e;
            while (read(fd_, &e, sizeof(e)) == sizeof(e)) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (e.type == EV_UINPUT && e.code == UI_FF_UPLOAD) {
                    uinput_ff_upload up{};
                    up.request_id = (uint32_t)e.value;
                    if (ioctl(fd_, UI_BEGIN_FF_UPLOAD, &up) == 0) {
                        ff_.uploads.push_back(up.effect);
                        up.retval = 0;
                        ioctl(fd_, UI_END_FF_UPLOAD, &up);
                    }
                } else if (e.type == EV_UINPUT && e.code == UI_FF_ERASE) {
                    uinput_ff_erase erase{};
                    erase.request_id = (uint32_t)e.value;
                    if (ioctl(fd_, UI_BEGIN_FF_ERASE, &erase) == 0) {
                        ff_.erased.push_back((int)erase.effect_id);
                        erase.retval = 0;
                        ioctl(fd_, UI_END_FF_ERASE, &erase);
                    }
                } else if (e.type == EV_FF) {
                    ff_.played.emplace_back(e.code, e.value);
                }
            }
        }
    }

    UinputDesc desc_;
    int fd_ = -1;
    std::string sysfs_;
    std::thread server_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    UinputFF ff_;
};

}  // namespace hux_test
