/* The sensor core: the driver table and the sensor lock, device indices,
   open sensors, their samples and the update cycle. */
#include "HUX_internal.h"

#include "HUX_syssensor.h"

#include <algorithm>
#include <atomic>

#include "HUX_scoped.h"
#include "joystick/HUX_device_registry.h"

// Keeps one shared record per open device and fills it with samples from the drivers in this
// table. An open turns a device index into a driver and local index, then adds a reference to the
// existing record or creates one; drivers store samples there, and the getters read them through
// the registry's open test. An update cycle calls the drivers without the lock, so a final close
// meanwhile only drops the count, and the cycle destroys the record once it has taken the lock
// again. A start has to succeed before a stop does anything.
HUX_SensorDriver *HUX_sensor_drivers[HUX_SENSOR_DRIVER_COUNT] = {
    &HUX_DUMMY_SensorDriver,
};

namespace {

// Taken from the event type itself, so the copy into an event keeps to that array if its size
// changes.
constexpr int SENSOR_EVENT_VALUES = (int)HUX_arraysize(HUX_SensorEvent{}.data);

// Atomic because the unlock and the teardown read the pointer without holding the mutex it points
// to.
std::atomic<HUX_Mutex *> sensor_lock{nullptr};
bool sensors_initialized = false;
/* While set, the drivers' updates run without the lock and final closes
   wait for the end of the cycle. */
bool updating_sensor = false;
// Not reset by a stop, so ids from before a restart are not handed out again.
std::atomic<int> next_instance_id{0};

/* A final close during an update cycle leaves the sensor listed, closed,
   until the cycle ends. */
constexpr hux::DeviceKind<HUX_Sensor> SENSORS = {
    [](int total) { HUX_SetError("There are %d sensors available", total); },
    [] { HUX_SetError("Sensor hasn't been opened yet"); },
    [](const HUX_Sensor *listed) { return listed->ref_count > 0; },
};

/* The open sensors, newest first, and the device numbering. */
constinit hux::DeviceRegistry<HUX_Sensor, HUX_SensorDriver, HUX_SENSOR_DRIVER_COUNT, hux::SensorLock> registry{
    HUX_sensor_drivers, SENSORS};

// The shared path of the getters and the close: f runs only for a sensor that passes the open
// test, otherwise the caller gets fail.
template <typename R, typename F>
R WithSensor(HUX_Sensor *sensor, R fail, F f)
{
    return registry.WithOpen(sensor, fail, f);
}

/* Closes the driver's side, unlinks and frees; lock held. */
void DestroySensor(HUX_Sensor *sensor)
{
    // The driver closes first, while the record and its hwdata are still whole. A failed open also
    // comes here with a sensor that was not yet added to the registry.
    sensor->driver->Close(sensor);
    sensor->hwdata = nullptr;
    registry.Remove(sensor);
    HUX_free(sensor->name);
    HUX_free(sensor);
}

void DestroyLock(void)
{
    // The exchange hands the mutex to one caller only, so it cannot be destroyed twice.
    HUX_Mutex *mutex = sensor_lock.exchange(nullptr, std::memory_order_acq_rel);
    if (mutex) {
        HUX_DestroyMutex(mutex);
    }
}

/* The open sensor of the device with one more reference, or a newly
   opened one (opened set); NULL with the error set. */
HUX_Sensor *FindOrOpen(int device_index, bool &opened)
{
    HUX_SensorDriver *driver;
    int driver_index;

    // Held through the search and the creation, so two threads opening the same device cannot each
    // make a record.
    const hux::SensorLock lock;
    if (!HUX_GetDriverAndSensorIndex(device_index, &driver, &driver_index)) {
        return nullptr;
    }
    const int instance_id = driver->GetDeviceInstanceID(driver_index);
    /* One that waits for the end of an update cycle to close stays open. */
    if (HUX_Sensor *open = registry.Find([instance_id](HUX_Sensor *s) { return s->instance_id == instance_id; })) {
        // A sensor waiting to close goes from 0 back to 1, and the sweep at the cycle's end then
        // passes it over. The driver is not opened a second time.
        ++open->ref_count;
        return open;
    }

    HUX_Sensor *sensor = hux::HeapObject<HUX_Sensor>();
    if (!sensor) {
        return nullptr;
    }
    // These fields are filled in before the driver's Open, which receives the record.
    sensor->driver = driver;
    sensor->instance_id = instance_id;
    sensor->type = driver->GetDeviceType(driver_index);
    sensor->non_portable_type = driver->GetDeviceNonPortableType(driver_index);

    if (driver->Open(sensor, driver_index) < 0) {
        // The driver's side never opened and the sensor is not listed, so freeing the record is
        // all there is to undo.
        HUX_free(sensor);
        return nullptr;
    }
    const char *name = driver->GetDeviceName(driver_index);
    if (name) {
        sensor->name = HUX_strdup(name);
        if (!sensor->name) {
            HUX_OutOfMemory();
            // Here the driver has already opened the device, so its Close must run too; a plain
            // free would skip it.
            DestroySensor(sensor);
            return nullptr;
        }
    }
    sensor->ref_count = 1;
    registry.Add(sensor);
    // Tells the caller to fetch a first sample after the lock is released.
    opened = true;
    return sensor;
}

}  // namespace

void HUX_LockSensors(void)
{
    hux::LockCoreMutex(sensor_lock);
}

void HUX_UnlockSensors(void)
{
    HUX_Mutex *mutex = sensor_lock.load(std::memory_order_acquire);
    // Without a mutex, before a start or after a stop, there is nothing to unlock.
    if (mutex) {
        HUX_UnlockMutex(mutex);
    }
}

HUX_INTERNAL int HUX_SensorInit(void)
{
    if (!hux::EnsureCoreMutex(sensor_lock) || HUX_InitSubSystem(HUX_INIT_EVENTS) < 0) {
        return -1;
    }

    int status = -1;
    // One working driver is enough for success, but each one gets its Init even after another has
    // succeeded.
    for (HUX_SensorDriver *driver : HUX_sensor_drivers) {
        if (driver->Init() >= 0) {
            status = 0;
        }
    }
    if (status < 0) {
        /* A failed start keeps nothing: the stop is never called for it. */
        HUX_QuitSubSystem(HUX_INIT_EVENTS);
        DestroyLock();
        return -1;
    }
    sensors_initialized = true;
    return 0;
}

HUX_INTERNAL void HUX_SensorQuit(void)
{
    if (!sensors_initialized) {
        return; /* a repeated stop */
    }
    {
        // The inner scope releases the lock before DestroyLock removes the mutex under it.
        const hux::SensorLock lock;
        // During a cycle a close would leave the sensor listed, so First would keep returning it
        // and the loop would not end.
        HUX_assert(!updating_sensor);
        while (HUX_Sensor *sensor = registry.First()) {
            // Makes the next close the final one, however many opens are outstanding. It also lets
            // a sensor with count 0 pass the open test in that close.
            sensor->ref_count = 1;
            HUX_SensorClose(sensor);
        }
        // Drivers stop only after their sensors are closed, since closing calls into them.
        for (HUX_SensorDriver *driver : HUX_sensor_drivers) {
            driver->Quit();
        }
    }
    sensors_initialized = false;
    HUX_QuitSubSystem(HUX_INIT_EVENTS);
    DestroyLock();
}

HUX_INTERNAL HUX_bool HUX_GetDriverAndSensorIndex(int device_index, HUX_SensorDriver **driver, int *driver_index)
{
    return registry.FindDevice(device_index, driver, driver_index);
}

HUX_INTERNAL int HUX_GetNextSensorInstanceID(void)
{
    // Relaxed order is enough: the ids only have to differ, and no other data is published with
    // them.
    return next_instance_id.fetch_add(1, std::memory_order_relaxed);
}

HUX_INTERNAL HUX_bool HUX_PrivateSensorValid(HUX_Sensor *sensor)
{
    // The callback has nothing to do; reaching it already proves that the sensor is open.
    return WithSensor(sensor, HUX_FALSE, [](HUX_Sensor *) { return HUX_TRUE; });
}

int HUX_NumSensors(void)
{
    return registry.Count();
}

const char *HUX_SensorGetDeviceName(int device_index)
{
    return registry.WithDevice(device_index, (const char *)nullptr,
                               [](HUX_SensorDriver *d, int i) { return d->GetDeviceName(i); });
}

HUX_SensorType HUX_SensorGetDeviceType(int device_index)
{
    return registry.WithDevice(device_index, HUX_SENSOR_INVALID,
                               [](HUX_SensorDriver *d, int i) { return d->GetDeviceType(i); });
}

int HUX_SensorGetDeviceNonPortableType(int device_index)
{
    return registry.WithDevice(device_index, -1,
                               [](HUX_SensorDriver *d, int i) { return d->GetDeviceNonPortableType(i); });
}

int HUX_SensorGetDeviceInstanceID(int device_index)
{
    return registry.WithDevice(device_index, -1, [](HUX_SensorDriver *d, int i) { return d->GetDeviceInstanceID(i); });
}

HUX_Sensor *HUX_SensorOpen(int device_index)
{
    bool opened = false;
    HUX_Sensor *sensor = FindOrOpen(device_index, opened);
    // A new sensor gets a first reading at once instead of waiting for the next cycle. It runs
    // after the lock is released, as Update does in the cycle; a sensor that was already open is
    // not read again.
    if (opened) {
        sensor->driver->Update(sensor);
    }
    return sensor;
}

HUX_Sensor *HUX_SensorFromInstanceID(int instance_id)
{
    const hux::SensorLock lock;
    // The count test hides a sensor that waits for the cycle's end to close. An open, by contrast,
    // finds such a sensor and revives it.
    return registry.Find([instance_id](HUX_Sensor *s) { return s->instance_id == instance_id && s->ref_count > 0; });
}

const char *HUX_SensorGetName(HUX_Sensor *sensor)
{
    // The string belongs to the record and is freed with it, so it must not be used after the
    // final close.
    return WithSensor(sensor, (const char *)nullptr, [](HUX_Sensor *s) { return s->name; });
}

HUX_SensorType HUX_SensorGetType(HUX_Sensor *sensor)
{
    return WithSensor(sensor, HUX_SENSOR_INVALID, [](HUX_Sensor *s) { return s->type; });
}

int HUX_SensorGetNonPortableType(HUX_Sensor *sensor)
{
    return WithSensor(sensor, -1, [](HUX_Sensor *s) { return s->non_portable_type; });
}

int HUX_SensorGetInstanceID(HUX_Sensor *sensor)
{
    return WithSensor(sensor, -1, [](HUX_Sensor *s) { return s->instance_id; });
}

int HUX_SensorGetData(HUX_Sensor *sensor, float *data, int num_values)
{
    return HUX_SensorGetDataWithTimestamp(sensor, nullptr, data, num_values);
}

int HUX_SensorGetDataWithTimestamp(HUX_Sensor *sensor, uint64_t *timestamp, float *data, int num_values)
{
    return WithSensor(sensor, -1, [=](HUX_Sensor *s) {
        // A request for 20 values copies 16, and a negative one copies none. The caller is not
        // told of the shortening.
        const int count = std::clamp(num_values, 0, (int)HUX_arraysize(s->data));
        // A null buffer is an error only when something would be written to it, so a call for the
        // timestamp alone can pass one.
        if (!data && count > 0) {
            return HUX_InvalidParamError("data");
        }
        std::copy(s->data, s->data + count, data);
        if (timestamp) {
            *timestamp = s->timestamp_us;
        }
        return 0;
    });
}

// Each successful open needs its own close. Once the count is 0, a further close fails the open
// test and does not lower it again.
void HUX_SensorClose(HUX_Sensor *sensor)
{
    WithSensor(sensor, 0, [](HUX_Sensor *s) {
        /* During an update cycle the cycle closes it when it ends. */
        if (--s->ref_count <= 0 && !updating_sensor) {
            DestroySensor(s);
        }
        return 0;
    });
}

HUX_INTERNAL int HUX_PrivateSensorUpdate(HUX_Sensor *sensor, uint64_t timestamp_us, const float *data, int num_values)
{
    const int count = std::clamp(num_values, 0, (int)HUX_arraysize(sensor->data));
    // The sample is stored before the event check, so reading the sensor directly works even with
    // sensor events disabled.
    std::copy(data, data + count, sensor->data);
    sensor->timestamp_us = timestamp_us;

    if (HUX_EventState(HUX_SENSORUPDATE, HUX_QUERY) != HUX_ENABLE) {
        return 0;
    }
    HUX_Event event;
    // Values the driver did not supply stay 0 in the event: with 3 values, only the first three
    // entries are filled.
    HUX_zero(event);
    event.type = HUX_SENSORUPDATE;
    event.sensor.which = sensor->instance_id;
    std::copy(data, data + std::min(count, SENSOR_EVENT_VALUES), event.sensor.data);
    event.sensor.timestamp_us = timestamp_us;
    return HUX_PushEvent(&event) == 1;
}

void HUX_SensorUpdate(void)
{
    if (!HUX_WasInit(HUX_INIT_SENSOR)) {
        return;
    }
    HUX_Sensor *first;
    {
        // The scope is short on purpose: the flag and the list head are taken under the lock,
        // which is then released so that slow driver reads do not block other callers.
        const hux::SensorLock lock;
        if (updating_sensor) {
            return; /* another thread runs the cycle */
        }
        updating_sensor = true;
        first = registry.First();
    }

    /* Opens add at the head and closes wait, so the links stay put. */
    for (HUX_Sensor *sensor = first; sensor; sensor = sensor->next) {
        // A sensor closed during the cycle may still be updated here, which works because its
        // driver side stays open until the sweep. One opened meanwhile sits ahead of first and is
        // not visited.
        sensor->driver->Update(sensor);
    }

    const hux::SensorLock lock;
    // Cleared under the lock, so a later close destroys its sensor directly and none falls between
    // the two ways of closing.
    updating_sensor = false;
    for (HUX_Sensor *sensor = registry.First(), *next; sensor; sensor = next) {
        // Read before the sensor is destroyed, because the link is freed with it.
        next = sensor->next;
        if (sensor->ref_count <= 0) {
            DestroySensor(sensor);
        }
    }
    for (HUX_SensorDriver *driver : HUX_sensor_drivers) {
        driver->Detect();
    }
}
