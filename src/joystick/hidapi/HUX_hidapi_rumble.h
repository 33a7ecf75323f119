/* The queue of controller output reports and its writer thread "HIDAPI
   Rumble", which writes the oldest report to its device every 10 ms. */
#ifndef HUX_hidapi_rumble_h_
#define HUX_hidapi_rumble_h_

#include "HUX_internal.h"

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

/* The locked form: 0 with the queue lock held (the first call starts the
   queue; a concurrent first caller waits for that start), -1 when the queue
   cannot start. End it with exactly one of the three calls below. */
int HUX_HIDAPI_LockRumble(void);
/* With the lock held: the newest queued report of the device, whose data
   and size may be changed in place; false when it has none. */
HUX_bool HUX_HIDAPI_GetPendingRumbleLocked(HUX_HIDAPI_Device *device, uint8_t **data, int **size, int *maximum_size);
/* Queue a report (size bytes, report id first) and release the lock: size,
   or -1 with the error set. */
int HUX_HIDAPI_SendRumbleAndUnlock(HUX_HIDAPI_Device *device, const uint8_t *data, int size);
int HUX_HIDAPI_SendRumbleWithCallbackAndUnlock(HUX_HIDAPI_Device *device, const uint8_t *data, int size,
                                               HUX_HIDAPI_RumbleSentCallback callback, void *userdata);
void HUX_HIDAPI_UnlockRumble(void);

/* Queues a report, or updates the device's newest queued report of the
   same size and report id: size, or -1 with the error set. */
int HUX_HIDAPI_SendRumble(HUX_HIDAPI_Device *device, const uint8_t *data, int size);

/* Stops the writer; every report still queued is dropped, its callback run.
   The next report starts the queue again. */
void HUX_HIDAPI_QuitRumble(void);

#ifdef __cplusplus
}
#endif

#endif
