/* What the joystick, sensor and haptic cores share: the list of a kind's
   open records, which also tells a live handle from a closed or foreign one,
   device indices that count through an ordered table of drivers, and the
   mutex of a core's lock. */
#ifndef HUX_device_registry_h_
#define HUX_device_registry_h_

#include "HUX_internal.h"

#include <stddef.h>

#include <atomic>

namespace hux {

/* The mutex of a core's lock, made at the core's first start; false with
   the error when it cannot be. Before it, the lock takes nothing. */
inline bool EnsureCoreMutex(std::atomic<HUX_Mutex *> &slot)
{
    if (!slot.load(std::memory_order_acquire)) {
        HUX_Mutex *mutex = HUX_CreateMutex();
        if (!mutex) {
            return false;
        }
        slot.store(mutex, std::memory_order_release);
    }
    return true;
}

/* Takes the core's mutex when there is one; gives it, or NULL. */
inline HUX_Mutex *LockCoreMutex(const std::atomic<HUX_Mutex *> &slot)
{
    HUX_Mutex *mutex = slot.load(std::memory_order_acquire);
    if (mutex) {
        HUX_LockMutex(mutex);
    }
    return mutex;
}

/* The lock of a core that one thread at a time uses. */
struct NoLock {
    NoLock() { }
};

/* Open records, newest first, linked through Record::next. A handle is
   looked up by its address alone: a closed or foreign one is never read
   through. The kind's lock is held around every call. */
template <typename Record>
class OpenList {
public:
    Record *First() const { return head_; }

    bool Contains(const Record *handle) const
    {
        for (const Record *record = head_; record; record = record->next) {
            if (record == handle) {
                return true;
            }
        }
        return false;
    }

    /* The newest record for which pred(record) holds, or NULL. */
    template <typename P>
    Record *Find(P pred) const
    {
        for (Record *record = head_; record; record = record->next) {
            if (pred(record)) {
                return record;
            }
        }
        return nullptr;
    }

    void Add(Record *record)
    {
        record->next = head_;
        head_ = record;
    }

    void Remove(Record *record)
    {
        for (Record **link = &head_; *link; link = &(*link)->next) {
            if (*link == record) {
                *link = record->next;
                return;
            }
        }
    }

private:
    Record *head_ = nullptr;
};

/* What differs between the kinds: the error texts, and which listed records
   are open (a kind may keep a closed record listed for a while). */
template <typename Record>
struct DeviceKind {
    void (*index_error)(int total); /* for an index no driver takes */
    void (*handle_error)(void);     /* for a handle that is no open record */
    bool (*is_open)(const Record *listed);
};

/* A kind of device: the drivers that offer its devices, its open records
   and its lock. Device index 0 is the first driver's first device, and the
   devices of each driver (its GetCount) follow those of the drivers before
   it in the table. */
template <typename Record, typename Driver, size_t N, typename Lock>
class DeviceRegistry : public OpenList<Record> {
public:
    constexpr DeviceRegistry(Driver *(&drivers)[N], const DeviceKind<Record> &kind)
        : drivers_(drivers)
        , kind_(kind)
    { }

    /* Whether the handle is a listed record that is open. Lock held. */
    bool IsOpen(const Record *handle) const { return this->Contains(handle) && kind_.is_open(handle); }

    /* f(handle) under the lock for an open handle, else fail with the
       handle error. */
    template <typename R, typename F>
    R WithOpen(Record *handle, R fail, F f) const
    {
        const Lock lock;
        if (!IsOpen(handle)) {
            kind_.handle_error();
            return fail;
        }
        return f(handle);
    }

    /* The devices offered now, under the lock. */
    int Count() const
    {
        const Lock lock;
        int total = 0;
        for (Driver *driver : drivers_) {
            total += driver->GetCount();
        }
        return total;
    }

    /* The driver of a device index and the device's position there; false
       with the index error. Lock held. */
    bool FindDevice(int device_index, Driver **driver, int *local_index) const
    {
        int total = 0;
        for (Driver *d : drivers_) {
            const int count = d->GetCount();
            if (device_index >= 0 && device_index < count) {
                *driver = d;
                *local_index = device_index;
                return true;
            }
            if (device_index >= count) {
                device_index -= count; /* a negative index matches no driver */
            }
            total += count;
        }
        kind_.index_error(total);
        return false;
    }

    /* f(driver, local index) under the lock for a valid device index, else
       fail with the index error. */
    template <typename R, typename F>
    R WithDevice(int device_index, R fail, F f) const
    {
        const Lock lock;
        Driver *driver;
        int local_index;
        return FindDevice(device_index, &driver, &local_index) ? f(driver, local_index) : fail;
    }

private:
    Driver *(&drivers_)[N];
    DeviceKind<Record> kind_;
};

}  // namespace hux

#endif
