// libudev as the udev layer sees it, over the nodes of a FakeKernel: the
// functions are defined in the test program itself, so the layer finds them
// in the process and opens no library. One source file of a program whose
// symbols are exported (ENABLE_EXPORTS) defines HUX_FAKE_UDEV_FUNCTIONS
// before it includes this.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "hux_fake_kernel.h"

// Stands in for libudev over the nodes of a FakeKernel, with the C entry points compiled in only
// where HUX_FAKE_UDEV_FUNCTIONS is defined. The C functions hold no state of their own: they reach
// the one live FakeUdev through a static pointer, so that object must exist before the first call
// and outlast the last one. Enumeration copies the syspaths of present nodes into a linked list,
// and a syspath is then turned into a device that points at the node itself. Hotplug takes another
// path: a notice is queued on each monitor and its eventfd is raised, and receiving takes one
// notice and builds a device from it. Live objects are counted as they are made and released, so a
// test can check for leaks.
struct udev {
    int refs = 1;
};
struct udev_list_entry {
    std::string name;
    udev_list_entry *next = nullptr;
};
struct udev_enumerate {
    std::vector<std::string> subsystems;
    // Owns the entries, while their next pointers only link them. Each entry has its own heap
    // block, so the links stay good when the vector grows.
    std::vector<std::unique_ptr<udev_list_entry>> entries;
};
struct udev_device {
    // Borrowed from the kernel or from the parents of FakeUdev. Getters read it live, so a change
    // to the node shows in devices already handed out.
    hux_test::FakeNode *node;
    std::string action;
    udev_device *parent = nullptr;  // owned by the device
};
struct udev_monitor {
    // An eventfd whose count follows the queued notices, which lets the caller poll it like the
    // real netlink socket.
    int fd;
    std::vector<std::string> subsystems;
    bool receiving = false;
    std::deque<std::pair<std::string, std::string>> queue;  // action, syspath
};

namespace hux_test {

// What the fake keeps and what a test can change.
class FakeUdev {
public:
    explicit FakeUdev(FakeKernel &kernel)
        : kernel_(kernel)
    {
        // The C functions take no FakeUdev argument and find it here, so only one can be in use at
        // a time.
        current_ = this;
    }
    ~FakeUdev() { current_ = nullptr; }

    bool fail_new = false;
    bool fail_monitor = false;
    bool fail_enumerate = false;
    int contexts = 0;      // live contexts
    int monitors = 0;      // live monitors
    int devices = 0;       // devices handed out and not released
    int enumerations = 0;  // live enumerations

    // A notice for every monitor, as udevd sends it.
    void Notify(const std::string &action, const FakeNode &node)
    {
        for (udev_monitor *m : monitors_) {
            // Queued before the eventfd is raised, so a reader woken by the fd finds the notice.
            // Only the syspath is kept, and the node is looked up again on receipt.
            m->queue.push_back({action, node.syspath});
            const uint64_t one = 1;
            (void)!write(m->fd, &one, sizeof(one));
        }
    }
    // A device of subsystem "input" without a node, above others.
    FakeNode &AddParent(const std::string &syspath)
    {
        parents_.push_back(std::make_unique<FakeNode>());
        parents_.back()->syspath = syspath;
        // With an empty path the device reports no devnode and is passed over in lookups by device
        // number.
        parents_.back()->path.clear();
        return *parents_.back();
    }

    static FakeUdev &U() { return *current_; }

    // Nodes marked gone are found too, unlike in Present(), so a notice about a node that has just
    // left can still yield a device.
    FakeNode *BySyspath(const std::string &syspath)
    {
        for (auto &n : kernel_.nodes()) {
            if (n->syspath == syspath) return n.get();
        }
        for (auto &n : parents_) {
            if (n->syspath == syspath) return n.get();
        }
        return nullptr;
    }
    std::vector<FakeNode *> Present()
    {
        std::vector<FakeNode *> out;
        for (auto &n : kernel_.nodes()) {
            if (!n->gone) out.push_back(n.get());
        }
        for (auto &n : parents_) out.push_back(n.get());
        return out;
    }
    udev_device *NewDevice(FakeNode *node, const std::string &action = "")
    {
        // Lets callers pass a failed lookup straight in: null comes back and the count stays as it
        // was.
        if (!node) return nullptr;
        ++devices;
        return new udev_device{node, action};
    }
    // Not owned: the C functions add a monitor when it is created and take it out when it is
    // released.
    std::vector<udev_monitor *> monitors_;

private:
    static inline FakeUdev *current_ = nullptr;
    FakeKernel &kernel_;
    std::vector<std::unique_ptr<FakeNode>> parents_;
};

}  // namespace hux_test

#ifdef HUX_FAKE_UDEV_FUNCTIONS
extern "C" {

using hux_test::FakeUdev;

// Turns an empty string into null, which is how libudev reports a missing value. The pointer is
// into the string itself, so it lasts only as long as that string is unchanged.
static const char *FakeText(const std::string &s)
{
    return s.empty() ? nullptr : s.c_str();
}

__attribute__((visibility("default"))) const char *udev_device_get_action(udev_device *d)
{
    return FakeText(d->action);
}
__attribute__((visibility("default"))) const char *udev_device_get_devnode(udev_device *d)
{
    return FakeText(d->node->path);
}
__attribute__((visibility("default"))) const char *udev_device_get_subsystem(udev_device *d)
{
    return FakeText(d->node->subsystem);
}
__attribute__((visibility("default"))) udev_device *
udev_device_get_parent_with_subsystem_devtype(udev_device *d, const char *subsystem, const char *)
{
    if (d->parent) return d->parent;
    hux_test::FakeNode *parent = FakeUdev::U().BySyspath(d->node->parent_syspath);
    if (!parent || parent->subsystem != subsystem) return nullptr;
    // Made directly and not through NewDevice, so it is missing from the devices count. It belongs
    // to the child and goes with it, so the caller must not release it.
    d->parent = new udev_device{parent, ""};
    return d->parent;
}
__attribute__((visibility("default"))) const char *udev_device_get_property_value(udev_device *d, const char *key)
{
    auto it = d->node->properties.find(key);
    // Null means the key is absent; a key stored with an empty value gives an empty string, not
    // null.
    return it == d->node->properties.end() ? nullptr : it->second.c_str();
}
__attribute__((visibility("default"))) const char *udev_device_get_sysattr_value(udev_device *d, const char *key)
{
    auto it = d->node->sysattrs.find(key);
    return it == d->node->sysattrs.end() ? nullptr : it->second.c_str();
}
__attribute__((visibility("default"))) udev_device *udev_device_new_from_syspath(udev *, const char *syspath)
{
    return FakeUdev::U().NewDevice(FakeUdev::U().BySyspath(syspath));
}
__attribute__((visibility("default"))) udev_device *udev_device_unref(udev_device *d)
{
    if (d) {
        --FakeUdev::U().devices;
        delete d->parent;
        delete d;
    }
    return nullptr;
}
__attribute__((visibility("default"))) int udev_enumerate_add_match_property(udev_enumerate *, const char *,
                                                                             const char *)
{
    // Accepted without effect: the scan filters by subsystem alone.
    return 0;
}
__attribute__((visibility("default"))) int udev_enumerate_add_match_subsystem(udev_enumerate *e, const char *s)
{
    e->subsystems.push_back(s);
    return 0;
}
__attribute__((visibility("default"))) udev_list_entry *udev_enumerate_get_list_entry(udev_enumerate *e)
{
    return e->entries.empty() ? nullptr : e->entries.front().get();
}
__attribute__((visibility("default"))) udev_enumerate *udev_enumerate_new(udev *)
{
    if (FakeUdev::U().fail_enumerate) return nullptr;
    ++FakeUdev::U().enumerations;
    return new udev_enumerate;
}
__attribute__((visibility("default"))) int udev_enumerate_scan_devices(udev_enumerate *e)
{
    // A new scan frees the old entries, so list pointers from an earlier scan must not be used
    // after it.
    e->entries.clear();
    for (hux_test::FakeNode *n : FakeUdev::U().Present()) {
        // No filter lets everything through; with several, one hit is enough. With "input" and
        // "hidraw" added, a node of either is listed.
        bool match = e->subsystems.empty();
        for (const std::string &s : e->subsystems) match = match || s == n->subsystem;
        if (!match) continue;
        e->entries.push_back(std::make_unique<udev_list_entry>());
        e->entries.back()->name = n->syspath;
        // Links the previous entry to the new one. When the second match arrives the size is 2, so
        // entries[0] gets entries[1] as its next; the last entry keeps null and ends the list.
        if (e->entries.size() > 1) e->entries[e->entries.size() - 2]->next = e->entries.back().get();
    }
    return 0;
}
__attribute__((visibility("default"))) udev_enumerate *udev_enumerate_unref(udev_enumerate *e)
{
    --FakeUdev::U().enumerations;
    // The entries go too, so names taken from the list must be copied before this.
    delete e;
    return nullptr;
}
__attribute__((visibility("default"))) const char *udev_list_entry_get_name(udev_list_entry *l)
{
    return l->name.c_str();
}
__attribute__((visibility("default"))) udev_list_entry *udev_list_entry_get_next(udev_list_entry *l)
{
    return l->next;
}
__attribute__((visibility("default"))) int udev_monitor_enable_receiving(udev_monitor *m)
{
    // Notices are queued whether or not this is set, but those read before it are dropped.
    m->receiving = true;
    return 0;
}
__attribute__((visibility("default"))) int udev_monitor_filter_add_match_subsystem_devtype(udev_monitor *m,
                                                                                           const char *s, const char *)
{
    m->subsystems.push_back(s);
    return 0;
}
__attribute__((visibility("default"))) int udev_monitor_get_fd(udev_monitor *m)
{
    return m->fd;
}
__attribute__((visibility("default"))) udev_monitor *udev_monitor_new_from_netlink(udev *, const char *name)
{
    // A refused monitor is neither counted nor registered. The name must not be null, as it goes
    // into a std::string.
    if (FakeUdev::U().fail_monitor || std::string(name) != "udev") return nullptr;
    ++FakeUdev::U().monitors;
    // In semaphore mode each read takes 1 off the count: after three notices the fd stays readable
    // until three reads are done. Non-blocking makes a read at zero fail at once instead of
    // hanging the caller.
    udev_monitor *m = new udev_monitor{eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC)};
    FakeUdev::U().monitors_.push_back(m);
    return m;
}
__attribute__((visibility("default"))) udev_device *udev_monitor_receive_device(udev_monitor *m)
{
    uint64_t count;
    // Takes one count to go with the one notice popped below, which keeps the fd and the queue in
    // step.
    if (read(m->fd, &count, sizeof(count)) != sizeof(count)) return nullptr;
    if (m->queue.empty()) return nullptr;
    const std::pair<std::string, std::string> notice = m->queue.front();
    m->queue.pop_front();
    hux_test::FakeNode *node = FakeUdev::U().BySyspath(notice.second);
    bool match = false;
    for (const std::string &s : m->subsystems) match = match || (node && s == node->subsystem);
    // The notice is used up by now even if it is filtered out, so null does not prove that the
    // queue is empty.
    return match && m->receiving ? FakeUdev::U().NewDevice(node, notice.first) : nullptr;
}
__attribute__((visibility("default"))) udev_monitor *udev_monitor_unref(udev_monitor *m)
{
    --FakeUdev::U().monitors;
    close(m->fd);
    auto &monitors = FakeUdev::U().monitors_;
    // The monitor must still be registered, since erasing at end() is undefined. Taking it out
    // before the delete keeps Notify from reaching a freed monitor.
    monitors.erase(std::find(monitors.begin(), monitors.end(), m));
    delete m;
    return nullptr;
}
__attribute__((visibility("default"))) udev *udev_new(void)
{
    if (FakeUdev::U().fail_new) return nullptr;
    ++FakeUdev::U().contexts;
    return new udev;
}
__attribute__((visibility("default"))) udev *udev_unref(udev *u)
{
    --FakeUdev::U().contexts;
    // The first release frees the context.
    delete u;
    return nullptr;
}
__attribute__((visibility("default"))) udev_device *udev_device_new_from_devnum(udev *, char, dev_t devnum)
{
    for (hux_test::FakeNode *n : FakeUdev::U().Present()) {
        // The path check skips devices without a node, whose rdev names no device file. Nodes that
        // are gone are not found here, though a lookup by syspath still finds them.
        if (n->rdev == devnum && !n->path.empty()) return FakeUdev::U().NewDevice(n);
    }
    return nullptr;
}
__attribute__((visibility("default"))) dev_t udev_device_get_devnum(udev_device *d)
{
    return d->node->rdev;
}

}  // extern "C"
#endif
