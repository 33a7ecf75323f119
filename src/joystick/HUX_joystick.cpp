/* The joystick core: the driver table and the joystick lock, device indices,
   instance ids and player slots, open joysticks and their requests, and the
   update cycle. */
#include "HUX_internal.h"

#include "HUX_gamecontroller_c.h"
#include "HUX_sysjoystick.h"

#include <algorithm>
#include <atomic>

#include "HUX_device_registry.h"
#include "HUX_scoped.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"

// Table order is the order in which the drivers are initialised and asked to detect devices;
// shutdown walks it backwards. It must hold exactly HUX_JOYSTICK_DRIVER_COUNT entries: with fewer,
// the remaining slots would be null and the loops over the table would call through them.
HUX_JoystickDriver *HUX_joystick_drivers[HUX_JOYSTICK_DRIVER_COUNT] = {
    &HUX_HIDAPI_JoystickDriver,
    &HUX_LINUX_JoystickDriver,
    &HUX_VIRTUAL_JoystickDriver,
};

namespace {

// A running rumble is sent to the driver again this often, so a device that stops by itself keeps
// going until its expiration.
constexpr uint32_t RUMBLE_RESEND_MS = 2000;
// Longer requests are cut to this: 100000 ms becomes 65535 ms, a little over a minute.
constexpr uint32_t RUMBLE_MAX_DURATION_MS = 0xFFFF;
// An unchanged LED colour goes to the driver again only after this time; a changed one goes at
// once.
constexpr uint32_t LED_RESEND_MS = 5000;

/* The mutex exists from the first start until the last unlock after a
   shut-down; the depth changes only while it is held. */
std::atomic<HUX_Mutex *> joystick_lock{nullptr};
std::atomic<int> joysticks_locked{0};
// Set before the drivers start and cleared as the last step of the stop. HUX_UnlockJoysticks reads
// it to decide whether the final unlock also destroys the mutex.
std::atomic<bool> joysticks_initialized{false};
// True only while HUX_JoystickQuit runs, which holds the joystick lock throughout.
bool joysticks_quitting = false;
// Stopping does not reset the counter, so a joystick found after a restart does not get the id of
// one from before it.
std::atomic<HUX_JoystickID> next_instance_id{0};

// Only the address matters, not the value: a joystick's magic points here while its handle is good
// and is null once it is destroyed.
constexpr char JOYSTICK_MAGIC = 0;

/* From the start of its driver's Open to its last close a joystick is listed
   and carries the tag. */
constexpr hux::DeviceKind<HUX_Joystick> JOYSTICKS = {
    [](int total) { HUX_SetError("There are %d joysticks available", total); },
    [] { HUX_InvalidParamError("joystick"); },
    [](const HUX_Joystick *listed) { return listed->magic == &JOYSTICK_MAGIC; },
};

/* The open joysticks, newest first, and the device numbering. */
constinit hux::DeviceRegistry<HUX_Joystick, HUX_JoystickDriver, HUX_JOYSTICK_DRIVER_COUNT, hux::JoystickLock> registry{
    HUX_joystick_drivers, JOYSTICKS};

// Indexed by player, each slot holds the instance id of that player's joystick, or -1 when it is
// free. The table grows on demand and is freed only at shutdown, so a freed slot stays in it and
// is reused.
HUX_JoystickID *player_slots = nullptr;
int player_slot_count = 0;
// Atomic because HUX_JoystickAllowsBackgroundEvents reads it without taking the joystick lock.
std::atomic<bool> allows_background_events{false};

/* Lock held. */
bool IsOpen(const HUX_Joystick *joystick)
{
    return registry.IsOpen(joystick);
}

// Most public calls go through here: f runs for a joystick the registry knows as open, and any
// other handle yields fail. The check and f share one hold of the lock, so another thread can't
// close the joystick between them.
template <typename R, typename F>
R WithJoystick(HUX_Joystick *joystick, R fail, F f)
{
    return registry.WithOpen(joystick, fail, f);
}

// Copies one field out under the lock. R is deduced from both the field and fail, so the two types
// must match exactly; that is why callers pass casts such as (char *)nullptr. For a pointer field
// only the pointer is copied, and what it points to still belongs to the joystick.
template <typename R>
R Read(HUX_Joystick *joystick, R HUX_Joystick::*field, R fail)
{
    return WithJoystick(joystick, fail, [field](HUX_Joystick *j) { return j->*field; });
}

/* A tick deadline ms from now; 0 means none, so a deadline of 0 becomes 1. */
uint32_t Deadline(uint32_t now, uint32_t ms)
{
    // The 32-bit sum may wrap: 4294965296 + 2000 gives exactly 0, which would read as no deadline,
    // so the result is 1 and the event comes a millisecond late.
    const uint32_t deadline = now + ms;
    return deadline ? deadline : 1;
}

// A deadline of 0 is not set and therefore is not reached at any time.
bool Reached(uint32_t deadline, uint32_t now)
{
    return deadline && HUX_TICKS_PASSED(now, deadline);
}

void AllowBackgroundEventsChanged(void *, const char *, const char *, const char *hint)
{
    // HUX_FALSE is the default when the hint gives no value, so background events are off unless
    // asked for.
    allows_background_events.store(HUX_GetStringBoolean(hint, HUX_FALSE), std::memory_order_relaxed);
}

/* Frees what the core and a driver's Open allocated, and the record. */
void FreeJoystickMemory(HUX_Joystick *joystick)
{
    HUX_free(joystick->name);
    HUX_free(joystick->path);
    HUX_free(joystick->serial);
    HUX_free(joystick->axes);
    HUX_free(joystick->hats);
    HUX_free(joystick->balls);
    HUX_free(joystick->buttons);
    // The finger arrays hang off the touchpad records, so they have to go before the array that
    // holds their pointers.
    for (int i = 0; i < joystick->ntouchpads; ++i) {
        HUX_free(joystick->touchpads[i].fingers);
    }
    HUX_free(joystick->touchpads);
    HUX_free(joystick->sensors);
    HUX_free(joystick);
}

/* Closes the driver's side, invalidates the handle and frees it. */
void DestroyJoystick(HUX_Joystick *joystick)
{
    // The driver closes first, while the record is still listed and hwdata still points at its own
    // state.
    joystick->driver->Close(joystick);
    joystick->hwdata = nullptr;
    // The tag and the list entry both have to go before the memory does, or a later check of a
    // stale handle would read a freed record through the list.
    joystick->magic = nullptr;
    registry.Remove(joystick);
    FreeJoystickMemory(joystick);
}

/* Drops one reference; the last one stops the motors and destroys it. */
void ReleaseJoystick(HUX_Joystick *joystick)
{
    // Lock held. The count covers each HUX_JoystickOpen of the same device plus the temporary
    // reference HUX_JoystickUpdate takes, so a close from inside an update does not free the
    // record under the loop.
    if (--joystick->ref_count > 0) {
        return;
    }
    /* Motors stop whether or not their run had a duration. */
    if (joystick->low_frequency_rumble || joystick->high_frequency_rumble) {
        // This passes through SetMotors, which rejects a joystick that is not open, so the motors
        // must stop before DestroyJoystick unlists it.
        HUX_JoystickRumble(joystick, 0, 0, 0);
    }
    if (joystick->left_trigger_rumble || joystick->right_trigger_rumble) {
        HUX_JoystickRumbleTriggers(joystick, 0, 0, 0);
    }
    DestroyJoystick(joystick);
}

/* The open joystick of an instance; one whose driver's Open still runs has
   no reference yet and is not found. */
HUX_Joystick *FindOpenJoystick(HUX_JoystickID instance_id)
{
    return registry.Find([instance_id](HUX_Joystick *joystick) {
        return joystick->instance_id == instance_id && joystick->ref_count > 0;
    });
}

/* Copies a driver's text; NULL stays NULL. False when memory runs out. */
bool CopyText(const char *text, char **copy)
{
    *copy = text ? HUX_strdup(text) : nullptr;
    return !text || *copy;
}

// Zeroed state for count controls. A count of 0 or less leaves the array null and still succeeds,
// so false means that the allocation failed.
template <typename T>
bool AllocateState(int count, T **array)
{
    *array = count > 0 ? (T *)HUX_calloc((size_t)count, sizeof(T)) : nullptr;
    return count <= 0 || *array;
}

/* Grows the player table to count slots, the new ones free. */
bool GrowPlayerTable(int count)
{
    // The result goes to a local first: when realloc fails, the old table is still valid and still
    // referenced by player_slots.
    HUX_JoystickID *players = (HUX_JoystickID *)HUX_realloc(player_slots, (size_t)count * sizeof(*player_slots));
    if (!players) {
        HUX_OutOfMemory();
        return false;
    }
    // Growing from 2 to 5 slots marks slots 2, 3 and 4 free and leaves 0 and 1 as they were.
    std::fill(players + player_slot_count, players + count, -1);
    player_slots = players;
    player_slot_count = (int)count;
    return true;
}

}  // namespace

/* The lock. */

namespace {

/* The new depth. Under the mutex no other thread changes it, so a load and
   a store do; without one it takes an atomic addition. */
int ChangeDepth(const HUX_Mutex *held, int change)
{
    // A caller that has a mutex must already hold it, otherwise two threads could load the same
    // depth and lose one change.
    if (held) {
        const int depth = joysticks_locked.load(std::memory_order_relaxed) + change;
        joysticks_locked.store(depth, std::memory_order_relaxed);
        return depth;
    }
    return joysticks_locked.fetch_add(change, std::memory_order_relaxed) + change;
}

}  // namespace

// Works before the first start as well: without a mutex only the depth is counted, so the matching
// unlock still balances. The depth is raised after the mutex is taken, as the plain load and store
// in ChangeDepth require.
void HUX_LockJoysticks(void)
{
    ChangeDepth(hux::LockCoreMutex(joystick_lock), 1);
}

// Fails only when a mutex exists and can't be taken at once. Success, with or without a mutex,
// raises the depth and needs one HUX_UnlockJoysticks; failure must not be followed by one.
HUX_INTERNAL HUX_bool HUX_TryLockJoysticks(void)
{
    HUX_Mutex *mutex = joystick_lock.load(std::memory_order_acquire);
    if (mutex && HUX_TryLockMutex(mutex) != 0) {
        return HUX_FALSE;
    }
    ChangeDepth(mutex, 1);
    return HUX_TRUE;
}

void HUX_UnlockJoysticks(void)
{
    HUX_Mutex *mutex = joystick_lock.load(std::memory_order_acquire);
    // The depth drops while the mutex is still held, since after the release another thread may
    // change it.
    const int depth = ChangeDepth(mutex, -1);
    if (!mutex) {
        return;
    }
    /* The last unlock after a shut-down removes the mutex. */
    if (depth == 0 && !joysticks_initialized.load(std::memory_order_relaxed)) {
        // The pointer is cleared before the release, so a thread that loads it from then on finds
        // no mutex instead of the one about to be destroyed.
        joystick_lock.store(nullptr, std::memory_order_release);
        HUX_UnlockMutex(mutex);
        HUX_DestroyMutex(mutex);
        return;
    }
    HUX_UnlockMutex(mutex);
}

// Tells whether any thread holds the lock, not whether the caller does. The assertion built on it
// therefore misses a caller without the lock while some other thread has it.
HUX_INTERNAL HUX_bool HUX_JoysticksLocked(void)
{
    return joysticks_locked.load(std::memory_order_relaxed) > 0;
}

HUX_INTERNAL void HUX_AssertJoysticksLocked(void)
{
    HUX_assert(HUX_JoysticksLocked());
}

HUX_INTERNAL HUX_bool HUX_JoysticksInitialized(void)
{
    return joysticks_initialized.load(std::memory_order_relaxed);
}

HUX_INTERNAL HUX_bool HUX_JoysticksQuitting(void)
{
    return joysticks_quitting;
}

HUX_INTERNAL HUX_bool HUX_JoystickAllowsBackgroundEvents(void)
{
    return allows_background_events.load(std::memory_order_relaxed);
}

/* Start and stop. */

HUX_INTERNAL int HUX_JoystickInit(void)
{
    // The mutex has to exist before the JoystickLock below is taken, as the whole start runs under
    // it.
    if (!hux::EnsureCoreMutex(joystick_lock) || HUX_InitSubSystem(HUX_INIT_EVENTS) < 0) {
        return -1;
    }

    const hux::JoystickLock lock;
    // Set before the drivers start because the failure path calls HUX_JoystickQuit, which returns
    // at once while this flag is false.
    joysticks_initialized.store(true, std::memory_order_relaxed);
    HUX_GameControllerInitMappings();
    HUX_AddHintCallback("HUX_JOYSTICK_ALLOW_BACKGROUND_EVENTS", AllowBackgroundEventsChanged, nullptr);

    int status = -1;
    for (HUX_JoystickDriver *driver : HUX_joystick_drivers) {
        // One working driver is enough: the start fails only if every Init returns a negative
        // value.
        if (driver->Init() >= 0) {
            status = 0;
        }
    }
    if (status < 0) {
        // Runs with the lock from above still held, so the depth does not reach 0 inside it; the
        // mutex goes when this function's own lock is released.
        HUX_JoystickQuit();
    }
    return status;
}

HUX_INTERNAL void HUX_JoystickQuit(void)
{
    if (!joysticks_initialized.load(std::memory_order_relaxed)) {
        return; /* a repeated stop */
    }
    /* The last unlock after the stop removes the mutex. */
    const hux::JoystickLock lock;
    joysticks_quitting = true;

    /* Joysticks that applications still hold close whatever their count. */
    while (HUX_Joystick *joystick = registry.First()) {
        joystick->ref_count = 1;
        HUX_JoystickClose(joystick);
    }
    // Drivers stop in the reverse of their start order.
    for (int i = HUX_JOYSTICK_DRIVER_COUNT - 1; i >= 0; --i) {
        HUX_joystick_drivers[i]->Quit();
    }

    HUX_free(player_slots);
    player_slots = nullptr;
    player_slot_count = 0;
    HUX_JoystickForgetDevices();

    HUX_QuitSubSystem(HUX_INIT_EVENTS);
    HUX_DelHintCallback("HUX_JOYSTICK_ALLOW_BACKGROUND_EVENTS", AllowBackgroundEventsChanged, nullptr);
    HUX_GameControllerQuitMappings();

    joysticks_quitting = false;
    // Cleared while the lock is still held, so that the final unlock, here or in an outer caller,
    // sees it and destroys the mutex.
    joysticks_initialized.store(false, std::memory_order_relaxed);
}

/* Device indices and instance ids. */

HUX_INTERNAL HUX_JoystickID HUX_GetNextJoystickInstanceID(void)
{
    // Gives the value from before the addition, so the first id is 0 and concurrent callers get
    // different ids.
    return next_instance_id.fetch_add(1, std::memory_order_relaxed);
}

// The caller must hold the lock for the call and for as long as it uses the results, since device
// indices shift when devices come and go.
HUX_INTERNAL HUX_bool HUX_GetDriverAndJoystickIndex(int device_index, HUX_JoystickDriver **driver, int *driver_index)
{
    HUX_AssertJoysticksLocked();
    return registry.FindDevice(device_index, driver, driver_index);
}

int HUX_NumJoysticks(void)
{
    return registry.Count();
}

HUX_INTERNAL int HUX_JoystickGetDeviceIndexFromInstanceID(HUX_JoystickID instance_id)
{
    // One hold of the lock spans the count and the whole search; otherwise a device leaving midway
    // would shift the indices and the match could be missed. The result is -1 if no device has the
    // id, and outside the lock it may soon be out of date.
    const hux::JoystickLock lock;
    const int count = HUX_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (HUX_JoystickGetDeviceInstanceID(i) == instance_id) {
            return i;
        }
    }
    return -1;
}

const char *HUX_JoystickNameForIndex(int device_index)
{
    return registry.WithDevice(device_index, (const char *)nullptr,
                               [](HUX_JoystickDriver *d, int i) { return d->GetDeviceName(i); });
}

const char *HUX_JoystickPathForIndex(int device_index)
{
    const char *path = registry.WithDevice(device_index, (const char *)nullptr,
                                           [](HUX_JoystickDriver *d, int i) { return d->GetDevicePath(i); });
    // Both a bad index and a driver without a path arrive here as null and end in the unsupported
    // error.
    if (!path) {
        HUX_Unsupported();
    }
    return path;
}

// A bad index yields a zeroed GUID, which the vendor, product and version queries below then
// decode like any other.
HUX_JoystickGUID HUX_JoystickGetDeviceGUID(int device_index)
{
    return registry.WithDevice(device_index, HUX_JoystickGUID{},
                               [](HUX_JoystickDriver *d, int i) { return d->GetDeviceGUID(i); });
}

HUX_JoystickID HUX_JoystickGetDeviceInstanceID(int device_index)
{
    return registry.WithDevice(device_index, (HUX_JoystickID)-1,
                               [](HUX_JoystickDriver *d, int i) { return d->GetDeviceInstanceID(i); });
}

HUX_INTERNAL HUX_bool HUX_PrivateJoystickGetAutoGamepadMapping(int device_index, HUX_GamepadMapping *out)
{
    return registry.WithDevice(device_index, (HUX_bool)HUX_FALSE,
                               [out](HUX_JoystickDriver *d, int i) { return d->GetGamepadMapping(i, out); });
}

uint16_t HUX_JoystickGetDeviceVendor(int device_index)
{
    uint16_t vendor;
    HUX_GetJoystickGUIDInfo(HUX_JoystickGetDeviceGUID(device_index), &vendor, nullptr, nullptr, nullptr);
    return vendor;
}

uint16_t HUX_JoystickGetDeviceProduct(int device_index)
{
    uint16_t product;
    HUX_GetJoystickGUIDInfo(HUX_JoystickGetDeviceGUID(device_index), nullptr, &product, nullptr, nullptr);
    return product;
}

uint16_t HUX_JoystickGetDeviceProductVersion(int device_index)
{
    uint16_t version;
    HUX_GetJoystickGUIDInfo(HUX_JoystickGetDeviceGUID(device_index), nullptr, nullptr, &version, nullptr);
    return version;
}

HUX_JoystickType HUX_JoystickGetDeviceType(int device_index)
{
    HUX_JoystickGUID guid;
    // The bool result separates a bad index from a real device, and guid is read only after the
    // lambda has filled it.
    const bool valid = registry.WithDevice(device_index, false, [&guid](HUX_JoystickDriver *d, int i) {
        guid = d->GetDeviceGUID(i);
        return true;
    });
    if (!valid) {
        return HUX_JOYSTICK_TYPE_UNKNOWN;
    }
    const HUX_JoystickType type = HUX_GetJoystickGUIDType(guid);
    // The GUID decides first and the game-controller check matters only if it gives no type.
    // HUX_IsGameController now returns false for every index, so such devices stay unknown.
    if (type == HUX_JOYSTICK_TYPE_UNKNOWN && HUX_IsGameController(device_index)) {
        return HUX_JOYSTICK_TYPE_GAMECONTROLLER;
    }
    return type;
}

/* The player table. */

HUX_INTERNAL int HUX_FindFreePlayerIndex(void)
{
    // The lowest free slot wins: {4, -1, 6} gives 1. A full table such as {4, 5} gives 2, one past
    // its end, and HUX_SetJoystickIDForPlayerIndex then grows the table to fit.
    for (int i = 0; i < player_slot_count; ++i) {
        if (player_slots[i] == -1) {
            return i;
        }
    }
    return player_slot_count;
}

HUX_INTERNAL int HUX_GetPlayerIndexForJoystickID(HUX_JoystickID instance_id)
{
    // Free slots hold -1, so asking for id -1 would find the first free slot rather than nothing;
    // check the id before calling.
    for (int i = 0; i < player_slot_count; ++i) {
        if (player_slots[i] == instance_id) {
            return i;
        }
    }
    return -1;
}

HUX_INTERNAL HUX_JoystickID HUX_GetJoystickIDForPlayerIndex(int player_index)
{
    if (player_index < 0 || player_index >= player_slot_count) {
        return -1;
    }
    return player_slots[player_index];
}

// Moves a joystick to a player slot, takes it out of its earlier slot and gives any joystick it
// pushes out the lowest free one. With slots {5, 7}, putting 7 at index 0 leads to {7, 5}. A
// negative index just removes the joystick from the table. False means the index was too large or
// memory ran out, with the table unchanged.
HUX_INTERNAL HUX_bool HUX_SetJoystickIDForPlayerIndex(int player_index, HUX_JoystickID instance_id)
{
    if (player_index > HUX_MAX_PLAYER_INDEX) {
        HUX_SetError("Player index %d is too large (at most %d)", player_index, HUX_MAX_PLAYER_INDEX);
        return HUX_FALSE;
    }
    if (player_index < 0) {
        player_index = -1;
    }
    // Read before the slot is overwritten. It is -1 for a free slot, a negative index or one
    // beyond the table, and then nobody has to move.
    const HUX_JoystickID displaced = HUX_GetJoystickIDForPlayerIndex(player_index);

    if (player_index >= player_slot_count) {
        if (!GrowPlayerTable(player_index + 1)) {
            return HUX_FALSE;
        }
    } else if (player_index >= 0 && player_slots[player_index] == instance_id) {
        // Already in place, so the driver isn't told again.
        return HUX_TRUE;
    }

    const int previous = HUX_GetPlayerIndexForJoystickID(instance_id);
    // An id may sit in one slot at most, or the lookup by id would keep returning the lower one.
    // Freeing the old slot here also makes it available to the displaced joystick below.
    if (previous >= 0) {
        player_slots[previous] = -1;
    }
    if (player_index >= 0) {
        player_slots[player_index] = instance_id;
    }

    // The driver is told about the new player index only if the device is still present; the table
    // entry is made either way.
    const int device_index = HUX_JoystickGetDeviceIndexFromInstanceID(instance_id);
    HUX_JoystickDriver *driver;
    int driver_index;
    if (device_index >= 0 && HUX_GetDriverAndJoystickIndex(device_index, &driver, &driver_index)) {
        driver->SetDevicePlayerIndex(driver_index, player_index);
    }

    if (displaced >= 0) {
        // The recursion goes one level deep, because the target slot is free or new and so
        // displaces nobody.
        HUX_SetJoystickIDForPlayerIndex(HUX_FindFreePlayerIndex(), displaced);
    }
    return HUX_TRUE;
}

int HUX_JoystickGetDevicePlayerIndex(int device_index)
{
    const hux::JoystickLock lock;
    const HUX_JoystickID instance_id = HUX_JoystickGetDeviceInstanceID(device_index);
    // A bad device index gives id -1, which would match a free slot in the table, so it is
    // filtered out here.
    return instance_id >= 0 ? HUX_GetPlayerIndexForJoystickID(instance_id) : -1;
}

/* Open joysticks. */

HUX_INTERNAL HUX_bool HUX_PrivateJoystickIsOpen(const HUX_Joystick *joystick)
{
    return IsOpen(joystick);
}

// Takes the lock itself, whereas HUX_PrivateJoystickIsOpen expects the caller to hold it.
HUX_INTERNAL HUX_bool HUX_PrivateJoystickValid(HUX_Joystick *joystick)
{
    return WithJoystick(joystick, HUX_FALSE, [](HUX_Joystick *) { return HUX_TRUE; });
}

// Opening a device that is already open returns the same handle with one more reference, so every
// successful open needs its own HUX_JoystickClose. The lock is held throughout, which keeps the
// device index valid and stops two threads from creating two records for one device.
HUX_Joystick *HUX_JoystickOpen(int device_index)
{
    HUX_JoystickDriver *driver;
    int driver_index;

    const hux::JoystickLock joysticks;
    if (!HUX_GetDriverAndJoystickIndex(device_index, &driver, &driver_index)) {
        return nullptr;
    }
    const HUX_JoystickID instance_id = driver->GetDeviceInstanceID(driver_index);

    HUX_Joystick *joystick = FindOpenJoystick(instance_id);
    if (joystick) {
        ++joystick->ref_count;
        return joystick;
    }

    joystick = hux::HeapObject<HUX_Joystick>();
    if (!joystick) {
        return nullptr;
    }
    joystick->magic = &JOYSTICK_MAGIC;
    joystick->driver = driver;
    joystick->instance_id = instance_id;
    joystick->attached = HUX_TRUE;
    joystick->epowerlevel = HUX_JOYSTICK_POWER_UNKNOWN;
    // Already due, so the first HUX_JoystickSetLED reaches the driver even when it asks for black,
    // the colour a zeroed record holds.
    joystick->led_expiration = HUX_GetTicks();

    /* Listed for its driver's Open, which may report through it. */
    registry.Add(joystick);
    if (driver->Open(joystick, driver_index) < 0) {
        // After a failed Open the driver's Close is not called; the record is just unlisted and
        // freed. Later failures go through DestroyJoystick, which does call Close.
        registry.Remove(joystick);
        FreeJoystickMemory(joystick);
        return nullptr;
    }

    joystick->guid = driver->GetDeviceGUID(driver_index);
    // The state arrays are sized from the counts on the joystick, which its driver's Open fills
    // in, so they can't be allocated earlier. A device without a name or path is no error; only a
    // failed allocation is.
    if (!CopyText(driver->GetDeviceName(driver_index), &joystick->name) ||
        !CopyText(driver->GetDevicePath(driver_index), &joystick->path) ||
        !AllocateState(joystick->naxes, &joystick->axes) || !AllocateState(joystick->nhats, &joystick->hats) ||
        !AllocateState(joystick->nballs, &joystick->balls) || !AllocateState(joystick->nbuttons, &joystick->buttons)) {
        HUX_OutOfMemory();
        DestroyJoystick(joystick);
        return nullptr;
    }

    /* Axes that rest at zero start out with their initial value. */
    if (HUX_JoystickAxesCenteredAtZero(joystick)) {
        for (int i = 0; i < joystick->naxes; ++i) {
            joystick->axes[i].has_initial_value = HUX_TRUE;
        }
    }

    joystick->is_game_controller = HUX_IsGameController(device_index);
    joystick->ref_count = 1;

    /* The level the driver found at open, now that the joystick is listed. */
    const HUX_JoystickPowerLevel level = joystick->epowerlevel;
    // Clearing the stored level first makes the one found at open differ from it, so it is handled
    // as a change and not as already known.
    joystick->epowerlevel = HUX_JOYSTICK_POWER_UNKNOWN;
    HUX_PrivateJoystickBatteryLevel(joystick, level);

    // One update right away, so the caller's first reads needn't wait for the next
    // HUX_JoystickUpdate.
    driver->Update(joystick);
    return joystick;
}

// Adds no reference: the handle lasts only as long as somebody's open does, and the caller must
// not close it on account of this call. The same holds for HUX_JoystickFromPlayerIndex.
HUX_Joystick *HUX_JoystickFromInstanceID(HUX_JoystickID instance_id)
{
    const hux::JoystickLock lock;
    return FindOpenJoystick(instance_id);
}

HUX_Joystick *HUX_JoystickFromPlayerIndex(int player_index)
{
    const hux::JoystickLock lock;
    const HUX_JoystickID instance_id = HUX_GetJoystickIDForPlayerIndex(player_index);
    // A free or missing slot gives -1 and is not looked up.
    return instance_id >= 0 ? FindOpenJoystick(instance_id) : nullptr;
}

void HUX_JoystickClose(HUX_Joystick *joystick)
{
    // The 0 is there only because WithJoystick has to return a value; a handle that isn't open
    // releases nothing.
    WithJoystick(joystick, 0, [](HUX_Joystick *j) {
        ReleaseJoystick(j);
        return 0;
    });
}

// The string belongs to the joystick and is freed with it at the last close, so callers that need
// it longer must copy it. The path and the serial follow the same rule.
const char *HUX_JoystickName(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::name, (char *)nullptr);
}

const char *HUX_JoystickPath(HUX_Joystick *joystick)
{
    return WithJoystick(joystick, (const char *)nullptr, [](HUX_Joystick *j) -> const char * {
        if (!j->path) {
            HUX_Unsupported();
        }
        return j->path;
    });
}

// Returns -1 both for a bad handle and for an open joystick that has no player slot.
int HUX_JoystickGetPlayerIndex(HUX_Joystick *joystick)
{
    return WithJoystick(joystick, -1, [](HUX_Joystick *j) { return HUX_GetPlayerIndexForJoystickID(j->instance_id); });
}

void HUX_JoystickSetPlayerIndex(HUX_Joystick *joystick, int player_index)
{
    WithJoystick(joystick, HUX_FALSE, [player_index](HUX_Joystick *j) {
        return HUX_SetJoystickIDForPlayerIndex(player_index, j->instance_id);
    });
}

HUX_JoystickGUID HUX_JoystickGetGUID(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::guid, HUX_JoystickGUID{});
}

uint16_t HUX_JoystickGetVendor(HUX_Joystick *joystick)
{
    uint16_t vendor;
    HUX_GetJoystickGUIDInfo(HUX_JoystickGetGUID(joystick), &vendor, nullptr, nullptr, nullptr);
    return vendor;
}

uint16_t HUX_JoystickGetProduct(HUX_Joystick *joystick)
{
    uint16_t product;
    HUX_GetJoystickGUIDInfo(HUX_JoystickGetGUID(joystick), nullptr, &product, nullptr, nullptr);
    return product;
}

uint16_t HUX_JoystickGetProductVersion(HUX_Joystick *joystick)
{
    uint16_t version;
    HUX_GetJoystickGUIDInfo(HUX_JoystickGetGUID(joystick), nullptr, nullptr, &version, nullptr);
    return version;
}

uint16_t HUX_JoystickGetFirmwareVersion(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::firmware_version, (uint16_t)0);
}

const char *HUX_JoystickGetSerial(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::serial, (char *)nullptr);
}

HUX_JoystickType HUX_JoystickGetType(HUX_Joystick *joystick)
{
    return WithJoystick(joystick, HUX_JOYSTICK_TYPE_UNKNOWN, [](HUX_Joystick *j) {
        const HUX_JoystickType type = HUX_GetJoystickGUIDType(j->guid);
        // Uses the answer stored at open, so no device index is needed, which could have shifted
        // since.
        return type == HUX_JOYSTICK_TYPE_UNKNOWN && j->is_game_controller ? HUX_JOYSTICK_TYPE_GAMECONTROLLER : type;
    });
}

void HUX_JoystickGetGUIDString(HUX_JoystickGUID guid, char *pszGUID, int cbGUID)
{
    HUX_GUIDToString(guid, pszGUID, cbGUID);
}

HUX_JoystickGUID HUX_JoystickGetGUIDFromString(const char *pchGUID)
{
    return HUX_GUIDFromString(pchGUID);
}

HUX_bool HUX_JoystickGetAttached(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::attached, HUX_FALSE);
}

HUX_JoystickID HUX_JoystickInstanceID(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::instance_id, -1);
}

HUX_JoystickPowerLevel HUX_JoystickCurrentPowerLevel(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::epowerlevel, HUX_JOYSTICK_POWER_UNKNOWN);
}

/* State, as the last reports left it. */

int HUX_JoystickNumAxes(HUX_Joystick *joystick)
{
    // With -1 for a bad handle, callers can tell it from a joystick that has 0 axes; hats, balls
    // and buttons do the same.
    return Read(joystick, &HUX_Joystick::naxes, -1);
}

int HUX_JoystickNumHats(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::nhats, -1);
}

int HUX_JoystickNumBalls(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::nballs, -1);
}

int HUX_JoystickNumButtons(HUX_Joystick *joystick)
{
    return Read(joystick, &HUX_Joystick::nbuttons, -1);
}

namespace {

/* f(joystick) under the lock for an open joystick that has the control,
   else fail with the handle or the index error. */
template <typename R, typename F>
R WithControl(HUX_Joystick *joystick, int index, int HUX_Joystick::*count, const char *controls, R fail, F f)
{
    return WithJoystick(joystick, fail, [&](HUX_Joystick *j) {
        // Valid indices run from 0 to count - 1: with 6 axes, 5 passes while 6 and -1 set the
        // error. The error text takes the count from the joystick itself.
        if (index < 0 || index >= j->*count) {
            HUX_SetError("Joystick only has %d %s", j->*count, controls);
            return fail;
        }
        return f(j);
    });
}

}  // namespace

int16_t HUX_JoystickGetAxis(HUX_Joystick *joystick, int axis)
{
    return WithControl(joystick, axis, &HUX_Joystick::naxes, "axes", (int16_t)0,
                       [axis](HUX_Joystick *j) { return j->axes[axis].value; });
}

HUX_bool HUX_JoystickGetAxisInitialState(HUX_Joystick *joystick, int axis, int16_t *state)
{
    // state is filled in even when the result is false, so the value means something only together
    // with a true result.
    return WithControl(joystick, axis, &HUX_Joystick::naxes, "axes", HUX_FALSE, [axis, state](HUX_Joystick *j) {
        if (state) {
            *state = j->axes[axis].initial_value;
        }
        return j->axes[axis].has_initial_value;
    });
}

uint8_t HUX_JoystickGetHat(HUX_Joystick *joystick, int hat)
{
    return WithControl(joystick, hat, &HUX_Joystick::nhats, "hats", (uint8_t)0,
                       [hat](HUX_Joystick *j) { return j->hats[hat]; });
}

int HUX_JoystickGetBall(HUX_Joystick *joystick, int ball, int *dx, int *dy)
{
    return WithControl(joystick, ball, &HUX_Joystick::nballs, "balls", -1, [=](HUX_Joystick *j) {
        HUX_JoystickBallInfo &info = j->balls[ball];
        if (dx) {
            *dx = info.dx;
        }
        if (dy) {
            *dy = info.dy;
        }
        // Reading uses up the motion, even if dx or dy was null: a second call with no report in
        // between gives 0 and 0.
        info.dx = 0;
        info.dy = 0;
        return 0;
    });
}

uint8_t HUX_JoystickGetButton(HUX_Joystick *joystick, int button)
{
    return WithControl(joystick, button, &HUX_Joystick::nbuttons, "buttons", (uint8_t)0,
                       [button](HUX_Joystick *j) { return j->buttons[button]; });
}

/* Requests to the device. */

namespace {

/* A pair of motors: the stored strengths, their deadlines and the driver's
   operation. */
struct Motors {
    uint16_t HUX_Joystick::*first;
    uint16_t HUX_Joystick::*second;
    // A tick deadline, with 0 for a run that has no end.
    uint32_t HUX_Joystick::*expiration;
    uint32_t HUX_Joystick::*resend; /* NULL: never sent again */
    // Points to a function pointer within the driver record, which lets SetMotors serve both pairs
    // with the same code.
    int (*HUX_JoystickDriver::*send)(HUX_Joystick *joystick, uint16_t first, uint16_t second);
};

constexpr Motors RUMBLE_MOTORS = {&HUX_Joystick::low_frequency_rumble, &HUX_Joystick::high_frequency_rumble,
                                  &HUX_Joystick::rumble_expiration, &HUX_Joystick::rumble_resend,
                                  &HUX_JoystickDriver::Rumble};
constexpr Motors TRIGGER_MOTORS = {&HUX_Joystick::left_trigger_rumble, &HUX_Joystick::right_trigger_rumble,
                                   &HUX_Joystick::trigger_rumble_expiration, nullptr,
                                   &HUX_JoystickDriver::RumbleTriggers};

/* Only a new pair reaches the driver; an accepted one runs for duration ms,
   or until changed when that is 0. */
int SetMotors(HUX_Joystick *joystick, const Motors &motors, uint16_t first, uint16_t second, uint32_t duration_ms)
{
    const hux::JoystickLock lock;
    if (!IsOpen(joystick)) {
        return HUX_InvalidParamError("joystick");
    }
    const uint32_t now = HUX_GetTicks();
    int result = 0;
    // Repeating the running pair skips the driver and leaves result at 0, so it just sets a new
    // end time. Calling with the same strengths and 500 ms again and again keeps the motors on
    // without extra traffic.
    if (first != joystick->*motors.first || second != joystick->*motors.second) {
        result = (joystick->driver->*motors.send)(joystick, first, second);
        if (motors.resend) {
            joystick->*motors.resend = Deadline(now, RUMBLE_RESEND_MS);
        }
    }
    if (result == 0) {
        joystick->*motors.first = first;
        joystick->*motors.second = second;
        // A stop or a duration of 0 clears the deadlines. An endless run therefore is neither
        // expired nor sent again by HUX_JoystickUpdate.
        if ((first || second) && duration_ms) {
            joystick->*motors.expiration = Deadline(now, std::min(duration_ms, RUMBLE_MAX_DURATION_MS));
        } else {
            joystick->*motors.expiration = 0;
            if (motors.resend) {
                joystick->*motors.resend = 0;
            }
        }
    }
    return result;
}

}  // namespace

int HUX_JoystickRumble(HUX_Joystick *joystick, uint16_t low_frequency_rumble, uint16_t high_frequency_rumble,
                       uint32_t duration_ms)
{
    return SetMotors(joystick, RUMBLE_MOTORS, low_frequency_rumble, high_frequency_rumble, duration_ms);
}

int HUX_JoystickRumbleTriggers(HUX_Joystick *joystick, uint16_t left_rumble, uint16_t right_rumble,
                               uint32_t duration_ms)
{
    return SetMotors(joystick, TRIGGER_MOTORS, left_rumble, right_rumble, duration_ms);
}

namespace {

HUX_bool HasCapability(HUX_Joystick *joystick, uint32_t capability)
{
    return WithJoystick(joystick, HUX_FALSE, [capability](HUX_Joystick *j) -> HUX_bool {
        // The comparison turns whatever bit the capability uses into plain true or false.
        return (j->driver->GetCapabilities(j) & capability) != 0;
    });
}

}  // namespace

HUX_bool HUX_JoystickHasLED(HUX_Joystick *joystick)
{
    return HasCapability(joystick, HUX_JOYCAP_LED);
}

HUX_bool HUX_JoystickHasRumble(HUX_Joystick *joystick)
{
    return HasCapability(joystick, HUX_JOYCAP_RUMBLE);
}

HUX_bool HUX_JoystickHasRumbleTriggers(HUX_Joystick *joystick)
{
    return HasCapability(joystick, HUX_JOYCAP_RUMBLE_TRIGGERS);
}

int HUX_JoystickSetLED(HUX_Joystick *joystick, uint8_t red, uint8_t green, uint8_t blue)
{
    return WithJoystick(joystick, -1, [=](HUX_Joystick *j) {
        const uint32_t now = HUX_GetTicks();
        const bool fresh = red != j->led_red || green != j->led_green || blue != j->led_blue;
        int result = 0;
        // The same colour within 5000 ms of the last send returns 0 without touching the device,
        // so an application may set it every frame.
        if (fresh || HUX_TICKS_PASSED(now, j->led_expiration)) {
            result = j->driver->SetLED(j, red, green, blue);
            j->led_expiration = now + LED_RESEND_MS;
        }
        // Stored whatever the driver answered; repeating a refused colour therefore waits for the
        // resend time like any other repeat.
        j->led_red = red;
        j->led_green = green;
        j->led_blue = blue;
        return result;
    });
}

int HUX_JoystickSendEffect(HUX_Joystick *joystick, const void *data, int size)
{
    return WithJoystick(joystick, -1, [=](HUX_Joystick *j) {
        if (size < 0) {
            return HUX_InvalidParamError("size");
        }
        // Null data is accepted when size is 0, and then the driver gets both as they are.
        if (!data && size > 0) {
            return HUX_InvalidParamError("data");
        }
        return j->driver->SendEffect(j, data, size);
    });
}

/* The update cycle. */

void HUX_JoystickUpdate(void)
{
    if (!HUX_WasInit(HUX_INIT_JOYSTICK)) {
        return;
    }
    const hux::JoystickLock lock;

    // Runs before the walk over the open joysticks, so their drivers' updates below come after it.
    HIDAPI_UpdateDevices();

    for (HUX_Joystick *joystick = registry.First(); joystick;) {
        /* Held while its reports run: an event watcher may close it. */
        ++joystick->ref_count;
        // A detached joystick gets no more driver updates, but its motor deadlines below still run
        // until it is closed.
        if (joystick->attached) {
            joystick->driver->Update(joystick);
            if (joystick->delayed_guide_button) {
                HUX_GameControllerHandleDelayedGuideButton(joystick);
            }
        }

        const uint32_t now = HUX_GetTicks();
        if (Reached(joystick->rumble_expiration, now)) {
            HUX_JoystickRumble(joystick, 0, 0, 0);
            // If the stop failed, SetMotors kept the old strengths and armed a new resend, which
            // would restart the motors. Clearing it prevents that, while the untouched expiration
            // makes the next update try the stop again.
            joystick->rumble_resend = 0;
        }
        if (Reached(joystick->rumble_resend, now)) {
            joystick->driver->Rumble(joystick, joystick->low_frequency_rumble, joystick->high_frequency_rumble);
            joystick->rumble_resend = Deadline(now, RUMBLE_RESEND_MS);
        }
        if (Reached(joystick->trigger_rumble_expiration, now)) {
            HUX_JoystickRumbleTriggers(joystick, 0, 0, 0);
        }

        // Read after the reports, because a watcher may have closed the neighbour, and before the
        // release, because that may free this record.
        HUX_Joystick *next = joystick->next;
        ReleaseJoystick(joystick);
        joystick = next;
    }

    for (HUX_JoystickDriver *driver : HUX_joystick_drivers) {
        // Detection comes after the walk, so devices that appear or vanish here are dealt with in
        // the next update.
        driver->Detect();
    }
}
