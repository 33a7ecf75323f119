// FakeHID: a platform layer under the HID front with scripted devices. Each
// has ids, a bus and strings, a queue of input reports, a responder that
// sees every output and feature report and may queue replies, feature
// answers by report id, a log of what reached it (with the tick and the
// thread), and faults: unplugging (reads give -1, the device leaves the
// list; once closed it can be forgotten), failing and slow writes, failing
// opens, writes that wait for the test. Scoped: it puts the hidraw
// layer back when it goes. The front must be stopped around both.
#pragma once

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "hid/HUX_hidapi_c.h"

namespace hux_test {

using Report = std::vector<uint8_t>;

enum class HidCall { Write, SendFeature, GetFeature };

struct HidLogEntry {
    HidCall call;
    Report data;      // for GetFeature: the id asked for
    uint32_t tick;    // HUX_GetTicks() at the call
    int64_t time_us;  // the steady clock at the call
    HUX_threadID thread;
};

struct FakeHidDevice {
    std::string path;
    uint16_t vendor_id = 0, product_id = 0, release = 0;
    int bus = 3;  // for the reader of the test; the front does not see it
    int interface_number = -1;
    uint16_t usage_page = 0, usage = 0;
    std::wstring serial, manufacturer, product;
    bool null_strings = false;  // list NULL strings instead

    // What the device does; change these while nothing reads them.
    std::map<uint8_t, Report> feature_answers;  // GetFeature by report id; none: -1
    std::function<void(FakeHidDevice &, HidCall, const Report &)> responder;
    bool fail_writes = false;  // writes and feature sends give -1
    // A write takes this long of real time: the time is the point, a slow
    // device that holds up whoever writes to it.
    int write_delay_ms = 0;
    bool can_open = true;
    bool listed = true;              // false: left out of lists, still opens
    std::function<void()> on_open;   // runs inside the open, on its thread
    std::function<void()> on_write;  // runs inside a write, on its thread, without the device's lock

    // Queues an input report (any thread).
    void Input(const Report &report)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        input.push_back(report);
    }
    // A copy of the log (any thread).
    std::vector<HidLogEntry> Log()
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return log;
    }
    // The data of every entry of one kind.
    std::vector<Report> Logged(HidCall call)
    {
        std::vector<Report> out;
        for (const HidLogEntry &e : Log()) {
            if (e.call == call) out.push_back(e.data);
        }
        return out;
    }

    bool unplugged = false;
    int opens = 0, open_handles = 0;
    std::deque<Report> input;
    std::vector<HidLogEntry> log;
    std::recursive_mutex mutex;
};

class FakeHID {
public:
    FakeHID()
    {
        current_ = this;
        HUX_hid_SetPlatform(&platform_);
    }
    ~FakeHID()
    {
        HUX_hid_SetPlatform(nullptr);
        current_ = nullptr;
    }
    FakeHID(const FakeHID &) = delete;
    FakeHID &operator=(const FakeHID &) = delete;

    FakeHidDevice &Add(uint16_t vendor_id, uint16_t product_id, const std::wstring &product = L"Test Pad")
    {
        auto device = std::make_unique<FakeHidDevice>();
        device->path = "/dev/hidraw" + std::to_string(next_node_++);
        device->vendor_id = vendor_id;
        device->product_id = product_id;
        device->manufacturer = L"HUX";
        device->product = product;
        devices_.push_back(std::move(device));
        Changed();
        return *devices_.back();
    }
    // The device leaves the list; its open handles read -1.
    void Unplug(FakeHidDevice &device)
    {
        std::lock_guard<std::recursive_mutex> lock(device.mutex);
        device.unplugged = true;
        Changed();
    }
    // Forgets an unplugged device that has no open handle.
    void Remove(FakeHidDevice &device)
    {
        devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                      [&](const std::unique_ptr<FakeHidDevice> &d) {
                                          return d.get() == &device && d->unplugged && d->open_handles == 0;
                                      }),
                       devices_.end());
    }
    void Changed() { ++change_count; }

    uint32_t change_count = 1;
    bool start_fails = false;
    int starts = 0, stops = 0, enumerations = 0;
    int live_lists = 0;  // enumerations not freed yet

    static FakeHID &F() { return *current_; }

private:
    struct Handle {
        FakeHidDevice *device;
        bool nonblocking;
    };

    static FakeHidDevice &D(void *handle) { return *((Handle *)handle)->device; }
    static void Record(FakeHidDevice &d, HidCall call, const Report &data)
    {
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        d.log.push_back({call, data, HUX_GetTicks(), std::chrono::duration_cast<std::chrono::microseconds>(now).count(),
                         HUX_ThreadID()});
    }
    // Lists live in the C library's heap, so that allocator tests of the
    // front count only the front's blocks.
    static wchar_t *Wide(const std::wstring &s, bool null) { return null ? nullptr : wcsdup(s.c_str()); }

    static int Start() { return F().start_fails ? -1 : (++F().starts, 0); }
    static int Stop() { return ++F().stops, 0; }
    static uint32_t Count() { return F().change_count; }
    static HUX_hid_device_info *Enumerate(uint16_t vendor_id, uint16_t product_id)
    {
        ++F().enumerations;
        HUX_hid_device_info *head = nullptr, **tail = &head;
        for (auto &d : F().devices_) {
            if (d->unplugged || !d->listed || (vendor_id && vendor_id != d->vendor_id) ||
                (product_id && product_id != d->product_id))
                continue;
            auto *node = new HUX_hid_device_info{};
            node->path = strdup(d->path.c_str());
            node->vendor_id = d->vendor_id;
            node->product_id = d->product_id;
            node->release_number = d->release;
            node->interface_number = d->interface_number;
            node->usage_page = d->usage_page;
            node->usage = d->usage;
            node->serial_number = Wide(d->serial, d->null_strings);
            node->manufacturer_string = Wide(d->manufacturer, d->null_strings);
            node->product_string = Wide(d->product, d->null_strings);
            *tail = node;
            tail = &node->next;
        }
        F().live_lists += head != nullptr;
        return head;
    }
    static void FreeEnumeration(HUX_hid_device_info *devs)
    {
        F().live_lists -= devs != nullptr;
        while (devs) {
            HUX_hid_device_info *next = devs->next;
            free(devs->path);
            free(devs->serial_number);
            free(devs->manufacturer_string);
            free(devs->product_string);
            delete devs;
            devs = next;
        }
    }
    static void *OpenDevice(FakeHidDevice *d)
    {
        if (!d) return nullptr;
        if (d->on_open) d->on_open();
        if (d->unplugged || !d->can_open) return nullptr;
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        d->opens++;
        d->open_handles++;
        return new Handle{d, false};
    }
    static void *Open(uint16_t vendor_id, uint16_t product_id, const wchar_t *serial)
    {
        for (auto &d : F().devices_) {
            if (!d->unplugged && d->vendor_id == vendor_id && d->product_id == product_id &&
                (!serial || d->serial == serial))
                return OpenDevice(d.get());
        }
        return nullptr;
    }
    static void *OpenPath(const char *path, int)
    {
        for (auto &d : F().devices_) {
            if (d->path == path) return OpenDevice(d.get());
        }
        return nullptr;
    }

    static int Write(void *h, const unsigned char *data, size_t length)
    {
        FakeHidDevice &d = D(h);
        const Report report(data, data + length);
        Record(d, HidCall::Write, report);
        if (d.write_delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(d.write_delay_ms));
        if (d.on_write) d.on_write();
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        if (d.unplugged || d.fail_writes) return -1;
        if (d.responder) d.responder(d, HidCall::Write, report);
        return (int)length;
    }
    static int ReadTimeout(void *h, unsigned char *data, size_t length, int)
    {
        FakeHidDevice &d = D(h);
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        if (d.unplugged) return -1;
        if (d.input.empty()) return 0;
        const Report report = d.input.front();
        d.input.pop_front();
        const size_t n = std::min(length, report.size());
        if (n) memcpy(data, report.data(), n);
        return (int)n;
    }
    static int Read(void *h, unsigned char *data, size_t length) { return ReadTimeout(h, data, length, 0); }
    static int SetNonblocking(void *h, int nonblock)
    {
        ((Handle *)h)->nonblocking = nonblock != 0;
        return 0;
    }
    static int SendFeature(void *h, const unsigned char *data, size_t length)
    {
        FakeHidDevice &d = D(h);
        const Report report(data, data + length);
        Record(d, HidCall::SendFeature, report);
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        if (d.unplugged || d.fail_writes) return -1;
        if (d.responder) d.responder(d, HidCall::SendFeature, report);
        return (int)length;
    }
    static int GetFeature(void *h, unsigned char *data, size_t length)
    {
        FakeHidDevice &d = D(h);
        Record(d, HidCall::GetFeature, Report{data[0]});
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        if (d.responder) d.responder(d, HidCall::GetFeature, Report{data[0]});
        auto it = d.feature_answers.find(data[0]);
        if (d.unplugged || it == d.feature_answers.end()) return -1;
        const size_t n = std::min(length, it->second.size());
        if (n) memcpy(data, it->second.data(), n);
        return (int)n;
    }
    static void Close(void *h)
    {
        FakeHidDevice &d = D(h);
        {
            std::lock_guard<std::recursive_mutex> lock(d.mutex);
            d.open_handles--;
        }
        delete (Handle *)h;
    }
    static int String(const std::wstring &s, wchar_t *buffer, size_t maxlen)
    {
        if (maxlen == 0) return -1;
        const size_t n = std::min(s.size(), maxlen - 1);
        s.copy(buffer, n);
        buffer[n] = L'\0';
        return 0;
    }
    static int Manufacturer(void *h, wchar_t *s, size_t n) { return String(D(h).manufacturer, s, n); }
    static int Product(void *h, wchar_t *s, size_t n) { return String(D(h).product, s, n); }
    static int Serial(void *h, wchar_t *s, size_t n) { return String(D(h).serial, s, n); }
    static int Indexed(void *, int, wchar_t *, size_t) { return -1; }
    static const wchar_t *Error(void *) { return L"fake device failure"; }

    static inline FakeHID *current_ = nullptr;
    static inline const HUX_hid_backend backend_ = {Write,       ReadTimeout, Read,    SetNonblocking,
                                                    SendFeature, GetFeature,  Close,   Manufacturer,
                                                    Product,     Serial,      Indexed, Error};
    static inline const HUX_hid_platform platform_ = {Start,           Stop, Count,    Enumerate,
                                                      FreeEnumeration, Open, OpenPath, &backend_};
    std::vector<std::unique_ptr<FakeHidDevice>> devices_;
    int next_node_ = 0;
};

}  // namespace hux_test
