// A scripted kernel behind the library's kernel-call table: input device
// nodes with their capability bits, ranges, key state, queued records and
// force-feedback memory; the /dev/input directory with its modification
// time; sysfs joydev links; an inotify descriptor; and a virtual console at
// /dev/tty. Scoped: it puts the system's calls back when it goes.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <linux/kd.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/linux/HUX_syscalls.h"

namespace hux_test {

// A virtual console's keyboard: its mode, keymaps (entries as the library
// keeps them; KDGKBENT answers them with 0xF000 flipped), accent table,
// lock flags and shift state.
struct FakeConsole {
    // Both values are what KDGKBENT answers, after the flip. Entries in the maps are stored before
    // the flip.
    static constexpr uint16_t kHole = 0x0200, kNoSuchMap = 0x027F;  // K_HOLE, K_NOSUCHMAP

    bool is_vt = true;  // answers KDGKBMODE
    int mode = K_UNICODE;
    std::vector<int> modes_set;  // every KDSKBMODE, in order
    // Negative means no pipe. The bytes go out through the system's write, not the scripted one.
    int mode_pipe = -1;          // also gets each KDSKBMODE value as a byte
    uint8_t shift_state = 0, led_flags = 0;
    std::vector<int> leds_set;                      // every KDSETLED
    std::map<int, std::array<uint16_t, 256>> maps;  // by shift combination
    bool has_accents = false;
    kbdiacrs accents{};

    // The map of a shift combination, made of holes when new.
    std::array<uint16_t, 256> &Map(int table)
    {
        auto it = maps.find(table);
        if (it == maps.end()) {
            it = maps.emplace(table, std::array<uint16_t, 256>{}).first;
            // A hole is stored as 0x0200 ^ 0xF000 = 0xF200, so the flip in KDGKBENT turns it back
            // into 0x0200. The returned reference stays valid when further maps are added, as
            // std::map does not move its elements.
            it->second.fill(kHole ^ 0xF000);
        }
        return it->second;
    }
};

// The state of one device node. A test fills in what the kernel should answer, the scripted calls
// read it, and what the library sends is recorded here for checks. One node can have several open
// descriptors, and they all share this state.
struct FakeNode {
    std::string path;
    dev_t rdev = 0;
    bool gone = false;  // unplugged: reads and requests fail with ENODEV
    bool can_open = true;
    int open_budget = -1;   // opens that may still succeed; -1 for any number
    bool can_write = true;  // O_RDWR allowed
    bool evdev = true;      // answers the EVIOC requests
    bool joydev = false;    // answers the JSIOC requests

    input_id id{};
    std::string name;
    // Bitmaps by event type; type 0 holds the event types.
    std::map<int, std::array<uint64_t, 12>> bits;
    std::map<int, input_absinfo> absinfo;
    std::array<uint64_t, 12> key_state{};
    // Matched against the complete request number, which includes the buffer size, so a request
    // with another size is not affected.
    std::set<unsigned long> failing;  // requests that fail with EIO
    int effect_capacity = 16;

    uint8_t js_axes = 0, js_buttons = 0;
    std::vector<uint8_t> js_axmap;
    std::vector<uint16_t> js_btnmap;

    // Raw records back to back. The queue belongs to the node, so bytes read through one
    // descriptor are gone for the others.
    std::string pending;  // what reads return
    int open_fds = 0;
    int opens = 0;  // successful opens so far

    // The effects held at the moment. An erased effect leaves this map, while uploads keeps each
    // accepted upload, updates included.
    std::map<int, ff_effect> effects;  // uploaded, by id
    std::vector<ff_effect> uploads;
    std::vector<int> erased;
    std::vector<input_event> written;
    // Multitouch slot values by axis, as EVIOCGMTSLOTS answers them.
    std::map<int, std::vector<int>> mt;
    std::shared_ptr<FakeConsole> console;  // answers the console requests

    // The udev view of the node.
    std::string syspath;
    std::string subsystem = "input";
    std::map<std::string, std::string> properties;
    std::map<std::string, std::string> sysattrs;
    std::string parent_syspath;  // a device of subsystem "input" above it
    std::string joydev_link;     // the "jsN" entry of its sysfs device folder

    // Sets the code's bit and also the bit of its type in entry 0, which is where a reader looks
    // up the supported types. Codes must be below 12 * 64 = 768. Code 304 lands in word 4, bit 48.
    FakeNode &Set(int type, int code)
    {
        bits[0][type / 64] |= 1ull << (type % 64);
        bits[type][code / 64] |= 1ull << (code % 64);
        return *this;
    }
    bool Has(int type, int code) const
    {
        // find() is used instead of [] so that asking about an unknown type answers false without
        // adding an empty bitmap.
        auto it = bits.find(type);
        return it != bits.end() && (it->second[code / 64] >> (code % 64) & 1);
    }
    FakeNode &Key(int code) { return Set(EV_KEY, code); }
    FakeNode &Abs(int code, int min, int max, int fuzz = 0, int flat = 0, int resolution = 0, int value = 0)
    {
        Set(EV_ABS, code);
        // The kernel's structure starts with the current value, although it is the last parameter
        // here.
        absinfo[code] = input_absinfo{value, min, max, fuzz, flat, resolution};
        return *this;
    }
    FakeNode &Rel(int code) { return Set(EV_REL, code); }
    FakeNode &FF(int code) { return Set(EV_FF, code); }
    FakeNode &Slot(int slot, int code, int value)
    {
        std::vector<int> &values = mt[code];
        // Slots skipped over are filled with the idle value: -1 for a tracking id, which means no
        // contact, and 0 for other axes. Setting slot 2 to id 7 on an empty axis gives -1, -1, 7.
        if ((int)values.size() <= slot) values.resize(slot + 1, code == ABS_MT_TRACKING_ID ? -1 : 0);
        values[slot] = value;
        return *this;
    }
    // Changes only the state that EVIOCGKEY reports. No record is queued, so a test that wants the
    // matching event pushes it as well.
    void Press(int code, bool down)
    {
        if (down) key_state[code / 64] |= 1ull << (code % 64);
        else key_state[code / 64] &= ~(1ull << (code % 64));
    }

    void Push(int type, int code, int value)
    {
        // The time stamp stays zero. The record is queued as raw bytes, so a read with a small
        // buffer can cut it in two.
        input_event e{};
        e.type = (uint16_t)type;
        e.code = (uint16_t)code;
        e.value = value;
        pending.append((const char *)&e, sizeof(e));
    }
    void Sync() { Push(EV_SYN, SYN_REPORT, 0); }
    void PushJs(int type, int number, int value)
    {
        js_event e{};
        e.type = (uint8_t)type;
        e.number = (uint8_t)number;
        e.value = (int16_t)value;
        pending.append((const char *)&e, sizeof(e));
    }
    // Writes of EV_FF records with this code.
    std::vector<int> FFWrites(int code) const
    {
        std::vector<int> values;
        for (const input_event &e : written) {
            if (e.type == EV_FF && e.code == code) values.push_back(e.value);
        }
        return values;
    }
};

// Installs static functions in the library's call table and answers them from the nodes,
// descriptors and directories it holds. The functions have no object argument and reach the
// instance through current_, so one FakeKernel can be active at a time. Tests add nodes first,
// then change them through the returned references.
class FakeKernel {
public:
    FakeKernel()
    {
        current_ = this;
        // Calls it does not script stay the system's.
        HUX_syscalls = HUX_default_syscalls;
        HUX_Syscalls &s = HUX_syscalls;
        s.open = Open;
        s.close = Close;
        s.read = Read;
        s.write = Write;
        s.ioctl = Ioctl;
        s.fcntl = Fcntl;
        s.stat = Stat;
        s.inotify_init1 = InotifyInit1;
        s.inotify_add_watch = InotifyWatch;
        s.opendir = OpenDir;
        s.readdir = ReadDir;
        s.closedir = CloseDir;
    }
    ~FakeKernel()
    {
        // The table is put back before the pointer is cleared, so no scripted function is left
        // installed without an instance behind it.
        HUX_syscalls = HUX_default_syscalls;
        current_ = nullptr;
    }
    // current_ holds this object's address and the descriptors point at its nodes, so a copy could
    // not stand in for it.
    FakeKernel(const FakeKernel &) = delete;
    FakeKernel &operator=(const FakeKernel &) = delete;

    // A node under /dev/input; event nodes get a sysfs path for udev.
    FakeNode &Add(const std::string &name)
    {
        // Each node has its own heap block, so the returned reference stays valid while nodes_
        // grows.
        auto node = std::make_unique<FakeNode>();
        node->path = "/dev/input/" + name;
        // The number is raised before use: the first node gets minor 65, and its sysfs path
        // contains input65.
        node->rdev = makedev(13, ++next_minor_);
        node->syspath = "/sys/devices/virtual/input/input" + std::to_string(next_minor_) + "/" + name;
        FakeNode &ref = *node;
        nodes_.push_back(std::move(node));
        Touch();
        return ref;
    }
    // A gamepad as the kernel's uinput pads look: sticks, triggers, a hat
    // pair, face and shoulder buttons.
    FakeNode &AddGamepad(const std::string &name, uint16_t vendor = 0x1234, uint16_t product = 0x5678)
    {
        FakeNode &n = Add(name);
        n.id = input_id{BUS_USB, vendor, product, 0x0111};
        n.name = "Test Pad";
        for (int code : {ABS_X, ABS_Y, ABS_RX, ABS_RY}) n.Abs(code, -32768, 32767, 16, 128);
        for (int code : {ABS_Z, ABS_RZ}) n.Abs(code, 0, 255);
        n.Abs(ABS_HAT0X, -1, 1).Abs(ABS_HAT0Y, -1, 1);
        for (int code : {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE,
                         BTN_THUMBL, BTN_THUMBR})
            n.Key(code);
        n.properties["ID_INPUT_JOYSTICK"] = "1";
        return n;
    }
    // A joydev node with these axis and button maps.
    FakeNode &AddJoydev(const std::string &name, std::vector<uint8_t> axes, std::vector<uint16_t> buttons)
    {
        FakeNode &n = Add(name);
        n.evdev = false;
        n.joydev = true;
        n.name = "Classic Pad";
        // The counts are taken before the vectors are moved from, as they would no longer be
        // reliable afterwards.
        n.js_axes = (uint8_t)axes.size();
        n.js_buttons = (uint8_t)buttons.size();
        n.js_axmap = std::move(axes);
        n.js_btnmap = std::move(buttons);
        return n;
    }
    FakeNode *Find(const std::string &path)
    {
        for (auto &n : nodes_) {
            // Unplugged nodes are passed over, so a node added later under the same path is found
            // in their place.
            if (n->path == path && !n->gone) return n.get();
        }
        if (console_node_ && console_node_->path == path) return console_node_.get();
        return nullptr;
    }
    // The terminal at /dev/tty, a virtual console unless told otherwise.
    FakeConsole &AddConsole()
    {
        console_node_ = std::make_unique<FakeNode>();
        console_node_->path = "/dev/tty";
        console_node_->evdev = false;
        console_node_->subsystem = "tty";
        console_node_->console = std::make_shared<FakeConsole>();
        return *console_node_->console;
    }
    FakeNode *console_node() { return console_node_.get(); }
    void Unplug(FakeNode &node)
    {
        // The node stays in nodes_ because open descriptors still point to it; their calls now
        // fail with ENODEV. New opens no longer find the path.
        node.gone = true;
        Touch();
    }
    // Every node, also those that are gone (for udev and checks).
    const std::vector<std::unique_ptr<FakeNode>> &nodes() const { return nodes_; }

    // The directory's modification time, in whole seconds.
    time_t input_dir_mtime = 1;
    // One step is a whole second, so each change shows in st_mtime, which Stat gives in seconds.
    void Touch() { ++input_dir_mtime; }
    bool input_dir_readable = true;

    bool inotify_fails = false;
    bool watch_fails = false;
    bool inotify_raw = false;  // reads give the pending bytes as they are, not whole records only
    int inotify_watches = 0;
    // A record for every inotify descriptor that watches the folder.
    void Inotify(uint32_t mask, const std::string &name, const std::string &dir = "/dev/input")
    {
        // Room for the name and at least one zero, rounded to a multiple of 4. "event3" takes (6 +
        // 4) & ~3 = 8 bytes, and a name of 4 characters also takes 8.
        const size_t len = (name.size() + 4) & ~size_t(3);
        inotify_event e{};
        e.wd = 1;
        e.mask = mask;
        e.len = (uint32_t)len;
        std::string record((const char *)&e, sizeof(e));
        record += name;
        record.resize(sizeof(e) + len, '\0');
        for (auto &[fd, file] : files_) {
            // Each watching descriptor gets its own copy, unlike device records, which are queued
            // once per node. Descriptors without a watch on the folder get nothing.
            if (!file.node && file.watched.count(dir)) file.inotify_pending += record;
        }
    }
    // Bytes for every inotify descriptor that watches the folder.
    void InotifyBytes(const std::string &bytes, const std::string &dir = "/dev/input")
    {
        for (auto &[fd, file] : files_) {
            if (!file.node && file.watched.count(dir)) file.inotify_pending += bytes;
        }
    }
    // Watches added on the folder, over all inotify descriptors.
    int Watches(const std::string &dir) const
    {
        int n = 0;
        // A descriptor counts once per folder, since watched is a set and a repeated watch adds
        // nothing to it.
        for (auto &[fd, file] : files_) n += !file.node && file.watched.count(dir);
        return n;
    }

    int open_fds() const { return (int)files_.size(); }

private:
    // What one descriptor refers to. The node is borrowed from the kernel object; with no node,
    // the two inotify members are the ones in use.
    struct File {
        FakeNode *node = nullptr;  // null: an inotify descriptor
        int flags = 0;
        std::set<std::string> watched;
        std::string inotify_pending;
    };
    struct Dir {
        std::vector<dirent> entries;
        size_t next = 0;
    };

    static FakeKernel &K() { return *current_; }
    static int Fail(int error)
    {
        // Sets errno and gives -1, so a scripted call can fail in a single return statement.
        errno = error;
        return -1;
    }
    static File *FileOf(int fd)
    {
        auto it = K().files_.find(fd);
        return it == K().files_.end() ? nullptr : &it->second;
    }
    int NewFd(File file)
    {
        // Numbers are not reused, so a descriptor used after its close is answered with EBADF
        // instead of reaching a newer file.
        const int fd = next_fd_++;
        files_[fd] = file;
        if (file.node) {
            file.node->open_fds++;
            file.node->opens++;
        }
        return fd;
    }

    static int Open(const char *path, int flags)
    {
        FakeNode *node = K().Find(path);
        if (!node) return Fail(ENOENT);
        // A budget of 0 refuses like a missing permission. Write access matters only when the
        // flags ask for it, so a node with can_write off still opens read-only.
        if (!node->can_open || node->open_budget == 0 || ((flags & O_ACCMODE) != O_RDONLY && !node->can_write))
            return Fail(EACCES);
        // Only a successful open uses up the budget: with 2, two opens work and the third gets
        // EACCES. The default -1 is never counted down.
        if (node->open_budget > 0) --node->open_budget;
        return K().NewFd(File{node, flags});
    }
    static int Close(int fd)
    {
        File *file = FileOf(fd);
        if (!file) return Fail(EBADF);
        if (file->node) file->node->open_fds--;
        K().files_.erase(fd);
        return 0;
    }
    static ssize_t Read(int fd, void *buf, size_t count)
    {
        File *file = FileOf(fd);
        if (!file) return Fail(EBADF);
        std::string &pending = file->node ? file->node->pending : file->inotify_pending;
        // Checked before the queue, so records still pending at the moment of unplugging are not
        // delivered.
        if (file->node && file->node->gone) return Fail(ENODEV);
        // An empty queue answers at once with EAGAIN, whatever flags the descriptor was opened
        // with.
        if (pending.empty()) return Fail(EAGAIN);
        size_t n = std::min(count, pending.size());
        if (!file->node && !K().inotify_raw) {
            // Whole inotify records only.
            size_t whole = 0;
            // Counts the records that fit completely. With two records of 16 + 8 bytes, a buffer
            // of 40 returns the first 24 and leaves the other queued, while a buffer of 20 fails
            // with EINVAL.
            while (whole + sizeof(inotify_event) <= n) {
                inotify_event e;
                memcpy(&e, pending.data() + whole, sizeof(e));
                if (whole + sizeof(e) + e.len > n) break;
                whole += sizeof(e) + e.len;
            }
            if (!whole) return Fail(EINVAL);
            n = whole;
        }
        memcpy(buf, pending.data(), n);
        pending.erase(0, n);
        return (ssize_t)n;
    }
    static ssize_t Write(int fd, const void *buf, size_t count)
    {
        File *file = FileOf(fd);
        if (!file || !file->node) return Fail(EBADF);
        if (file->node->gone) return Fail(ENODEV);
        // The access mode is the one this descriptor was opened with, not what the node would
        // allow.
        if ((file->flags & O_ACCMODE) == O_RDONLY) return Fail(EBADF);
        if (count != sizeof(input_event)) return Fail(EINVAL);
        input_event e;
        memcpy(&e, buf, sizeof(e));
        file->node->written.push_back(e);
        return (ssize_t)count;
    }
    static int Fcntl(int fd, int, int) { return FileOf(fd) ? 0 : Fail(EBADF); }

    static int CopyOut(void *arg, const void *data, size_t size, size_t room)
    {
        // Cuts the data to the caller's buffer and returns the bytes copied, as these requests do.
        // "Test Pad" with its zero is 9 bytes; a buffer of 4 gets "Test" without a terminator.
        const size_t n = std::min(size, room);
        memcpy(arg, data, n);
        return (int)n;
    }
    static int Ioctl(int fd, unsigned long request, void *arg)
    {
        File *file = FileOf(fd);
        if (!file || !file->node) return Fail(EBADF);
        FakeNode &n = *file->node;
        // Unplugging comes before the scripted failures, so a gone node reports ENODEV even for a
        // request listed in failing.
        if (n.gone) return Fail(ENODEV);
        if (n.failing.count(request)) return Fail(EIO);
        const unsigned type = _IOC_TYPE(request), nr = _IOC_NR(request), size = _IOC_SIZE(request);
        if (type == 'E' && n.evdev) return Evdev(n, request, nr, size, arg);
        // TIOCLINUX is named separately because its number does not carry the type 'K'.
        if ((type == 'K' || request == TIOCLINUX) && n.console) return Console(*n.console, request, arg);
        if (type == 'j' && n.joydev) return Joydev(n, nr, size, arg);
        return Fail(EINVAL);
    }
    static int Evdev(FakeNode &n, unsigned long request, unsigned nr, unsigned size, void *arg)
    {
        if (request == EVIOCGID) {
            memcpy(arg, &n.id, sizeof(n.id));
            return 0;
        }
        if (request == EVIOCGEFFECTS) {
            *(int *)arg = n.effect_capacity;
            return 0;
        }
        if (request == EVIOCSFF) {
            ff_effect effect;
            memcpy(&effect, arg, sizeof(effect));
            // An id of -1 asks for a new effect. It gets the lowest free id, written back to the
            // caller: with 0 and 2 in use it becomes 1. Any other id must exist already and is
            // updated in place, which takes no further capacity.
            if (effect.id == -1) {
                if ((int)n.effects.size() >= n.effect_capacity) return Fail(ENOSPC);
                int id = 0;
                while (n.effects.count(id)) ++id;
                effect.id = (int16_t)id;
                ((ff_effect *)arg)->id = effect.id;
            } else if (!n.effects.count(effect.id)) {
                return Fail(EINVAL);
            }
            n.effects[effect.id] = effect;
            n.uploads.push_back(effect);
            return 0;
        }
        if (request == EVIOCRMFF) {
            // The id is passed in the argument itself, not through a pointer.
            const int id = (int)(intptr_t)arg;
            if (!n.effects.erase(id)) return Fail(EINVAL);
            n.erased.push_back(id);
            return 0;
        }
        // From here on requests are told apart by number alone, because their size part depends on
        // the caller's buffer.
        if (nr == _IOC_NR(EVIOCGNAME(0))) return CopyOut(arg, n.name.c_str(), n.name.size() + 1, size);
        if (nr == _IOC_NR(EVIOCGMTSLOTS(0))) return MtSlots(n, size, arg);
        if (nr == _IOC_NR(EVIOCGKEY(0))) return CopyOut(arg, n.key_state.data(), sizeof(n.key_state), size);
        if (nr >= 0x20 && nr < 0x20 + EV_MAX) {
            std::array<uint64_t, 12> bits{};
            // A type without bits reads as all zeros and is not an error. The number minus 0x20 is
            // the event type, so 0x21 asks for the key bits.
            if (n.bits.count(nr - 0x20)) bits = n.bits[nr - 0x20];
            memset(arg, 0, size);
            return CopyOut(arg, bits.data(), sizeof(bits), size);
        }
        if (nr >= 0x40 && nr < 0x40 + ABS_CNT) {
            // The number minus 0x40 is the axis. An axis that was not added through Abs has no
            // range and fails with EINVAL.
            auto it = n.absinfo.find((int)(nr - 0x40));
            if (it == n.absinfo.end()) return Fail(EINVAL);
            memcpy(arg, &it->second, sizeof(it->second));
            return 0;
        }
        return Fail(EINVAL);
    }
    static int MtSlots(FakeNode &n, unsigned size, void *arg)
    {
        int32_t code;
        // The buffer starts with the axis code as input and is followed by one 32-bit value per
        // slot, which is why the values are written from byte 4.
        memcpy(&code, arg, sizeof(code));
        auto slots = n.absinfo.find(ABS_MT_SLOT);
        if (slots == n.absinfo.end() || code < ABS_MT_TOUCH_MAJOR || code > ABS_MT_TOOL_Y || size < 4)
            return Fail(EINVAL);
        const std::vector<int> &values = n.mt[code];
        // Bounded by the slots the device declares and by the buffer. With a maximum of 9 and a
        // buffer of 68 bytes, min(10, 16) = 10 values are written.
        const size_t count = std::min<size_t>(slots->second.maximum + 1, (size - 4) / 4);
        for (size_t i = 0; i < count; ++i) {
            const int32_t v = i < values.size() ? values[i] : code == ABS_MT_TRACKING_ID ? -1 : 0;
            memcpy((char *)arg + 4 + 4 * i, &v, sizeof(v));
        }
        return 0;
    }
    static int Console(FakeConsole &c, unsigned long request, void *arg)
    {
        switch (request) {
        case TIOCLINUX:
            // The first byte of the buffer selects the subfunction and is then overwritten with
            // the answer.
            if (*(char *)arg != 6) return Fail(EINVAL);  // TIOCL_GETSHIFTSTATE
            *(char *)arg = (char)c.shift_state;
            return 0;
        case KDGKBLED: *(char *)arg = (char)c.led_flags; return 0;
        case KDSETLED: c.leds_set.push_back((int)(intptr_t)arg); return 0;
        case KDGKBDIACR:
            if (!c.has_accents) return Fail(EINVAL);
            memcpy(arg, &c.accents, sizeof(c.accents));
            return 0;
        case KDGKBMODE:
            if (!c.is_vt) return Fail(ENOTTY);
            *(int *)arg = c.mode;
            return 0;
        case KDSKBMODE:
            if (!c.is_vt) return Fail(ENOTTY);
            c.mode = (int)(intptr_t)arg;
            c.modes_set.push_back(c.mode);
            if (c.mode_pipe >= 0) {
                const char byte = (char)c.mode;
                (void)!write(c.mode_pipe, &byte, 1);
            }
            return 0;
        case KDGKBENT: {
            if (!c.is_vt) return Fail(ENOTTY);
            kbentry *e = (kbentry *)arg;
            auto it = c.maps.find(e->kb_table);
            if (it == c.maps.end()) {
                // In a missing map, index 0 says that the whole map is absent; the other indexes
                // read as holes. This lets a caller probe a map with one request.
                e->kb_value = e->kb_index ? FakeConsole::kHole : FakeConsole::kNoSuchMap;
                return 0;
            }
            // A stored 0xFB61 becomes 0x0B61, key type 11, and is returned in each mode. A stored
            // 0x0041 becomes 0xF041, whose upper byte is at least 15, so it is visible in Unicode
            // mode only.
            const uint16_t value = it->second[e->kb_index] ^ 0xF000;
            // Outside the Unicode mode a character entry (no key type of
            // the 15) reads as a hole.
            e->kb_value = c.mode != K_UNICODE && (value >> 8) >= 15 ? FakeConsole::kHole : value;
            return 0;
        }
        }
        return Fail(EINVAL);
    }
    static int Joydev(FakeNode &n, unsigned nr, unsigned size, void *arg)
    {
        switch (nr) {
        case _IOC_NR(JSIOCGAXES): *(uint8_t *)arg = n.js_axes; return 0;
        case _IOC_NR(JSIOCGBUTTONS): *(uint8_t *)arg = n.js_buttons; return 0;
        case _IOC_NR(JSIOCGNAME(0)): return CopyOut(arg, n.name.c_str(), n.name.size() + 1, size);
        case _IOC_NR(JSIOCGAXMAP):
            memset(arg, 0, size);
            return CopyOut(arg, n.js_axmap.data(), n.js_axmap.size(), size);
        case _IOC_NR(JSIOCGBTNMAP):
            memset(arg, 0, size);
            // The size is in bytes, two for each button code. The memset before it leaves the rest
            // of the caller's map zero.
            return CopyOut(arg, n.js_btnmap.data(), n.js_btnmap.size() * 2, size);
        }
        return Fail(EINVAL);
    }

    static int Stat(const char *path, struct stat *buf)
    {
        memset(buf, 0, sizeof(*buf));
        if (std::string(path) == "/dev/input") {
            buf->st_mode = S_IFDIR | 0755;
            buf->st_mtime = K().input_dir_mtime;
            return 0;
        }
        // Gone nodes are not found, so a path disappears from stat as soon as it is unplugged.
        FakeNode *node = K().Find(path);
        if (!node) return Fail(ENOENT);
        buf->st_mode = S_IFCHR | 0660;
        buf->st_rdev = node->rdev;
        return 0;
    }

    static int InotifyInit1(int)
    {
        if (K().inotify_fails) return Fail(EMFILE);
        // A File without a node is what marks the descriptor as inotify in Read, Write and the
        // other calls.
        return K().NewFd(File{});
    }
    static int InotifyWatch(int fd, const char *path, uint32_t)
    {
        File *file = FileOf(fd);
        if (!file || file->node) return Fail(EBADF);
        if (K().watch_fails) return Fail(ENOSPC);
        file->watched.insert(path);
        // The running count doubles as the watch number. The first watch gets 1, the number that
        // Inotify puts in its records.
        return ++K().inotify_watches;
    }

    static void AddEntry(Dir &dir, const std::string &name)
    {
        dirent d{};
        snprintf(d.d_name, sizeof(d.d_name), "%s", name.c_str());
        dir.entries.push_back(d);
    }
    static DIR *OpenDir(const char *path)
    {
        const std::string p = path;
        auto dir = std::make_unique<Dir>();
        AddEntry(*dir, ".");
        AddEntry(*dir, "..");
        if (p == "/dev/input") {
            // The comma expression sets errno and yields the null pointer in one return. The
            // half-built listing is released by its unique_ptr.
            if (!K().input_dir_readable) return (DIR *)(errno = EACCES, nullptr);
            // An entry with no node behind it, so a scan of the folder also meets a name that is
            // not a device.
            AddEntry(*dir, "by-id");
            for (auto &n : K().nodes_) {
                if (!n->gone) AddEntry(*dir, n->path.substr(strlen("/dev/input/")));
            }
        } else {
            const std::string prefix = "/sys/class/input/", suffix = "/device";
            FakeNode *node = nullptr;
            // Accepts a path with a non-empty name between prefix and suffix:
            // "/sys/class/input/event3/device" is looked up as "/dev/input/event3". Other paths,
            // and names without a present node, give ENOENT.
            if (p.rfind(prefix, 0) == 0 && p.size() > prefix.size() + suffix.size() &&
                p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0) {
                node = K().Find("/dev/input/" + p.substr(prefix.size(), p.size() - prefix.size() - suffix.size()));
            }
            if (!node) return (DIR *)(errno = ENOENT, nullptr);
            AddEntry(*dir, "capabilities");
            if (!node->joydev_link.empty()) AddEntry(*dir, node->joydev_link);
        }
        K().dirs_.push_back(std::move(dir));
        // The DIR pointer is really a Dir kept in dirs_, so it is meant for the scripted ReadDir
        // and CloseDir alone. The listing is fixed at this point, and later plugging does not
        // change it.
        return (DIR *)K().dirs_.back().get();
    }
    static dirent *ReadDir(DIR *d)
    {
        Dir *dir = (Dir *)d;
        // The entry returned lives in the listing itself and stays valid until CloseDir. The end
        // gives null without touching errno.
        return dir->next < dir->entries.size() ? &dir->entries[dir->next++] : nullptr;
    }
    static int CloseDir(DIR *d)
    {
        auto &dirs = K().dirs_;
        for (auto it = dirs.begin(); it != dirs.end(); ++it) {
            // The pointer is only compared, so one that was already closed or is unknown ends in
            // EBADF.
            if (it->get() == (Dir *)d) {
                dirs.erase(it);
                return 0;
            }
        }
        return Fail(EBADF);
    }

public:
    // Together with open_fds this lets a test check that the library closed what it opened.
    int open_dirs() const { return (int)dirs_.size(); }

private:
    static inline FakeKernel *current_ = nullptr;
    std::vector<std::unique_ptr<FakeNode>> nodes_;
    std::unique_ptr<FakeNode> console_node_;
    std::map<int, File> files_;
    std::vector<std::unique_ptr<Dir>> dirs_;
    int next_fd_ = 1000;
    int next_minor_ = 64;
};

}  // namespace hux_test
