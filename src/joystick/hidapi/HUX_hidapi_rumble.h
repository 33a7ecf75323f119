/* The queue of controller output reports and its writer thread "HIDAPI
   Rumble", which writes the oldest report to its device every 10 ms; the
   guards of its lock, and of dev_lock given back inside an update. */
#ifndef HUX_hidapi_rumble_h_
#define HUX_hidapi_rumble_h_

#include "HUX_internal.h"

#include <memory>

#include "HUX_hidapijoystick_c.h"

/* The largest report the queue takes. */
constexpr int HUX_HIDAPI_RUMBLE_MAX_SIZE = 128;
/* The writer's pause after each report. */
constexpr uint32_t HUX_HIDAPI_RUMBLE_INTERVAL_MS = 10;

#ifdef __cplusplus
extern "C" {
#endif

/* Runs on the writer thread once the report was written, or dropped when
   the queue stops; it must not take the joystick lock. */
typedef void (*HUX_HIDAPI_RumbleSentCallback)(void *userdata);

/* The locked form, for hidapi::RumbleLock: 0 with the queue lock held
   (the first call starts the queue; a concurrent first caller waits for
   that start), -1 when the queue cannot start. */
int HUX_HIDAPI_LockRumble(void);
void HUX_HIDAPI_UnlockRumble(void);
/* With the lock held: the newest queued report of the device, whose data
   and size may be changed in place; false when it has none. */
HUX_bool HUX_HIDAPI_GetPendingRumbleLocked(HUX_HIDAPI_Device *device, uint8_t **data, int **size, int *maximum_size);
/* With the lock held: queues a report (size bytes, report id first), whose
   callback (or NULL) runs once it was written: size, or -1 with the error
   set. */
int HUX_HIDAPI_QueueRumbleLocked(HUX_HIDAPI_Device *device, const uint8_t *data, int size,
                                 HUX_HIDAPI_RumbleSentCallback callback, void *userdata);

/* Queues a report, or updates the device's newest queued report of the
   same size and report id: size, or -1 with the error set. */
int HUX_HIDAPI_SendRumble(HUX_HIDAPI_Device *device, const uint8_t *data, int size);

/* Stops the writer; every report still queued is dropped, its callback run.
   The next report starts the queue again. */
void HUX_HIDAPI_QuitRumble(void);

#ifdef __cplusplus
}
#endif

namespace hidapi {

/* The queue lock for a scope; false when the queue could not start (the
   error is set). */
class RumbleLock {
public:
    RumbleLock()
        : held_(HUX_HIDAPI_LockRumble() == 0)
    { }
    ~RumbleLock()
    {
        if (held_) {
            HUX_HIDAPI_UnlockRumble();
        }
    }
    RumbleLock(const RumbleLock &) = delete;
    RumbleLock &operator=(const RumbleLock &) = delete;

    explicit operator bool() const { return held_; }

    /* HUX_HIDAPI_QueueRumbleLocked. */
    int Queue(HUX_HIDAPI_Device *device, const uint8_t *data, int size,
              HUX_HIDAPI_RumbleSentCallback callback = nullptr, void *userdata = nullptr) const
    {
        return HUX_HIDAPI_QueueRumbleLocked(device, data, size, callback, userdata);
    }

private:
    bool held_;
};

/* Queues a report behind every other, never merged into a queued one:
   size, or -1 with the error set. */
inline int QueueReport(HUX_HIDAPI_Device *device, const uint8_t *data, int size)
{
    const RumbleLock queue;
    return queue ? queue.Queue(device, data, size) : -1;
}

/* Takes dev_lock again when it goes. */
struct Relock {
    void operator()(HUX_Mutex *mutex) const { HUX_LockMutex(mutex); }
};
using ReleasedLock = std::unique_ptr<HUX_Mutex, Relock>;

/* Inside the device's update, where dev_lock is held, gives it back until
   the result goes: the writer needs it to send what a call waits for.
   Outside an update it changes nothing. */
inline ReleasedLock ReleaseUpdateLock(const HUX_HIDAPI_Device *device)
{
    if (!device->updating) {
        return ReleasedLock();
    }
    HUX_UnlockMutex(device->dev_lock);
    return ReleasedLock(device->dev_lock);
}

}  // namespace hidapi

#endif
