/* Library start-up and shut-down, and the small process-wide queries. */
#include "HUX_internal.h"

#include <stdlib.h>

#include <atomic>

#include "HUX_scoped.h"
#include "thread/HUX_futexlock.h"

#ifndef HUX_REVISION
// Starts and stops subsystems by reference count and answers small process-wide queries. A start
// adds the flags that the requested ones imply, walks the start tables, runs a start function
// where the count is zero and then raises the count; a stop walks its own table and undoes this.
// Both hold the recursive init_lock, so a failed start can undo itself through HUX_QuitSubSystem
// without letting go of the lock. HUX_Quit stops whatever still has a count, then shuts down the
// shared services and clears the counts.
#define HUX_REVISION "HUX-2.4.0-g0000000"
#endif

namespace {

/* Starts, stops and the counts, one thread at a time: each start or stop
   runs whole before another begins. Recursive, for a subsystem's start
   starts those it needs. The counts are read without it. */
HUX_FutexLock init_lock;
/* One 8-bit count per bit of a flag word, changed under init_lock. */
std::atomic<uint8_t> subsystem_ref_count[32];
bool in_main_quit = false; /* under init_lock */
bool main_is_ready = true;

// Index of the highest set bit: 0x20 has 26 leading zeros, so 31 - 26 gives 5. Zero yields -1, as
// __builtin_clz is undefined for it; callers must rule that out before indexing.
int SubsystemIndex(uint32_t subsystem)
{
    return subsystem ? 31 - __builtin_clz(subsystem) : -1;
}

// A negative index passes the check but still yields false, so a zero flag is not counted and
// reports no failure.
HUX_bool RefCountBelowMax(int subsystem_index)
{
    HUX_assert((subsystem_index < 0) || (subsystem_ref_count[subsystem_index] < 255));
    return subsystem_index >= 0 && subsystem_ref_count[subsystem_index] < 255;
}

}  // namespace

HUX_INTERNAL HUX_bool HUX_PrivateShouldInitSubsystem(uint32_t subsystem)
{
    const int subsystem_index = SubsystemIndex(subsystem);
    // Called for its check alone, which reports a start attempted at a count of 255.
    RefCountBelowMax(subsystem_index);
    return subsystem_index >= 0 && subsystem_ref_count[subsystem_index] == 0;
}

HUX_INTERNAL void HUX_PrivateSubsystemRefCountIncr(uint32_t subsystem)
{
    const int subsystem_index = SubsystemIndex(subsystem);
    /* The count never wraps, even when a handler lets a failed check pass. */
    if (RefCountBelowMax(subsystem_index)) {
        subsystem_ref_count[subsystem_index].fetch_add(1, std::memory_order_relaxed);
    }
}

HUX_INTERNAL HUX_bool HUX_PrivateShouldQuitSubsystem(uint32_t subsystem)
{
    const int subsystem_index = SubsystemIndex(subsystem);
    if (subsystem_index < 0 || subsystem_ref_count[subsystem_index] == 0) {
        return HUX_FALSE;
    }
    // A count of 1 means the last user is leaving. During HUX_Quit a count of 3 also answers yes,
    // since a single pass has to end the subsystem.
    return subsystem_ref_count[subsystem_index] == 1 || in_main_quit;
}

HUX_INTERNAL void HUX_PrivateSubsystemRefCountDecr(uint32_t subsystem)
{
    const int subsystem_index = SubsystemIndex(subsystem);
    // Without the test for zero, an unmatched stop would wrap the count to 255, and the next start
    // would skip the start function.
    if (subsystem_index >= 0 && subsystem_ref_count[subsystem_index] > 0) {
        subsystem_ref_count[subsystem_index].fetch_sub(1, std::memory_order_relaxed);
    }
}

namespace {

// The start tables are read for init, which returns a negative value on failure, and the stop
// table for quit.
struct Subsystem {
    uint32_t flag;
    int (*init)(void);
    void (*quit)(void);
};

int VideoInitDefault(void)
{
    return HUX_VideoInit(nullptr);
}

/* Start order; audio is refused between video and joystick. */
constexpr Subsystem START_ORDER_BEFORE_AUDIO[] = {
    {HUX_INIT_EVENTS, HUX_EventsInit, HUX_EventsQuit},
    {HUX_INIT_TIMER, HUX_TimerInit, HUX_TimerQuit},
    {HUX_INIT_VIDEO, VideoInitDefault, HUX_VideoQuit},
};
constexpr Subsystem START_ORDER_AFTER_AUDIO[] = {
    {HUX_INIT_JOYSTICK, HUX_JoystickInit, HUX_JoystickQuit},
    {HUX_INIT_GAMECONTROLLER, HUX_GameControllerInit, HUX_GameControllerQuit},
    {HUX_INIT_HAPTIC, HUX_HapticInit, HUX_HapticQuit},
    {HUX_INIT_SENSOR, HUX_SensorInit, HUX_SensorQuit},
};

/* Haptic stops after joystick, unlike the reversed start order. */
constexpr Subsystem STOP_ORDER[] = {
    {HUX_INIT_SENSOR, HUX_SensorInit, HUX_SensorQuit},
    {HUX_INIT_GAMECONTROLLER, HUX_GameControllerInit, HUX_GameControllerQuit},
    {HUX_INIT_JOYSTICK, HUX_JoystickInit, HUX_JoystickQuit},
    {HUX_INIT_HAPTIC, HUX_HapticInit, HUX_HapticQuit},
    {HUX_INIT_VIDEO, VideoInitDefault, HUX_VideoQuit},
    {HUX_INIT_TIMER, HUX_TimerInit, HUX_TimerQuit},
    {HUX_INIT_EVENTS, HUX_EventsInit, HUX_EventsQuit},
};

/* Starts the listed subsystems that flags asks for; the flags counted so far
   go into counted. */
template <size_t N>
bool StartEach(const Subsystem (&list)[N], uint32_t flags, uint32_t &counted)
{
    for (const Subsystem &s : list) {
        if (!(flags & s.flag)) {
            continue;
        }
        // A subsystem already running just gains a count. One that fails is neither counted nor
        // added to counted, so the undo leaves it alone.
        if (HUX_PrivateShouldInitSubsystem(s.flag) && s.init() < 0) {
            return false;
        }
        HUX_PrivateSubsystemRefCountIncr(s.flag);
        counted |= s.flag;
    }
    return true;
}

}  // namespace

int HUX_InitSubSystem(uint32_t flags)
{
    const hux::LockGuard lock(init_lock);
    uint32_t counted = 0;

    HUX_LogInit();
    HUX_ClearError();
    HUX_DBus_Init();

    // This comes before the events test: a game controller request gains joystick here and,
    // through joystick, events below.
    if (flags & HUX_INIT_GAMECONTROLLER) {
        flags |= HUX_INIT_JOYSTICK;
    }
    if (flags & (HUX_INIT_JOYSTICK | HUX_INIT_VIDEO | HUX_INIT_AUDIO)) {
        flags |= HUX_INIT_EVENTS;
    }

    HUX_TicksInit();

    if (!StartEach(START_ORDER_BEFORE_AUDIO, flags, counted)) {
        goto undo;
    }
    // Events and video may be running by now; the undo drops them again, and nothing from the
    // second table has started.
    if (flags & HUX_INIT_AUDIO) {
        HUX_SetError("HUX not built with audio support");
        goto undo;
    }
    if (!StartEach(START_ORDER_AFTER_AUDIO, flags, counted)) {
        goto undo;
    }
    return 0;

undo:
    HUX_QuitSubSystem(counted);
    return -1;
}

int HUX_Init(uint32_t flags)
{
    return HUX_InitSubSystem(flags);
}

void HUX_QuitSubSystem(uint32_t flags)
{
    const hux::LockGuard lock(init_lock);
    for (const Subsystem &s : STOP_ORDER) {
        if (!(flags & s.flag)) {
            continue;
        }
        // The implied flags mirror those added at start. They take effect in this same pass
        // because joystick and events come later in STOP_ORDER.
        if (s.flag == HUX_INIT_GAMECONTROLLER) {
            flags |= HUX_INIT_JOYSTICK;
        } else if (s.flag == HUX_INIT_JOYSTICK || s.flag == HUX_INIT_VIDEO) {
            flags |= HUX_INIT_EVENTS;
        }
        if (HUX_PrivateShouldQuitSubsystem(s.flag)) {
            s.quit();
        }
        HUX_PrivateSubsystemRefCountDecr(s.flag);
    }
}

uint32_t HUX_WasInit(uint32_t flags)
{
    // A single bit leaves nothing after flags & (flags - 1), as in 0x20 & 0x1F, so one lookup
    // answers.
    if (flags && !(flags & (flags - 1))) {
        const int index = SubsystemIndex(flags);
        return subsystem_ref_count[index] ? flags : 0;
    }
    if (!flags) {
        flags = HUX_INIT_EVERYTHING;
    }
    uint32_t initialized = 0;
    const int highest = SubsystemIndex(flags);
    for (int i = 0; i <= highest; ++i) {
        const uint32_t bit = 1u << i;
        if ((flags & bit) && subsystem_ref_count[i]) {
            initialized |= bit;
        }
    }
    return initialized;
}

void HUX_Quit(void)
{
    const hux::LockGuard lock(init_lock);
    in_main_quit = true;

    HUX_QuitSubSystem(HUX_INIT_EVERYTHING);
    HUX_ResetEventStates();
    HUX_TicksQuit();
    HUX_ClearHints();
    // Has to precede HUX_LogQuit, because the assertion report is written through the log.
    HUX_AssertionsQuit();
    HUX_DBus_Quit();
    HUX_LogQuit();

    // The pass above lowers a count by one, so a subsystem started three times would still show 2
    // here.
    for (std::atomic<uint8_t> &count : subsystem_ref_count) {
        count.store(0, std::memory_order_relaxed);
    }

    HUX_TLSCleanup();

    in_main_quit = false;
}

void HUX_SetMainReady(void)
{
    main_is_ready = true;
}

namespace {
/* The legacy answer is read once, at the first query that fills a record. */
bool legacy_version_unread = true;
HUX_bool legacy_version = HUX_FALSE;
}  // namespace

void HUX_GetVersion(HUX_Version *ver)
{
    if (!ver) {
        return;
    }
    HUX_VERSION(ver);
    if (legacy_version_unread) {
        legacy_version_unread = false;
        legacy_version = HUX_GetHintBoolean(HUX_HINT_LEGACY_VERSION, HUX_FALSE);
    }
    if (legacy_version) {
        // The minor number is copied before it is cleared: 2.4.0 becomes 2.0.4.
        ver->patch = ver->minor;
        ver->minor = 0;
    }
}

const char *HUX_GetRevision(void)
{
    return HUX_REVISION;
}

int HUX_GetRevisionNumber(void)
{
    return 0;
}

const char *HUX_GetPlatform(void)
{
    return "Linux";
}

HUX_bool HUX_IsTablet(void)
{
    return HUX_FALSE;
}

HUX_INTERNAL void HUX_ExitProcess(int status)
{
    // Skips atexit handlers and static destructors, so a check that fails during shut-down can
    // still end the process.
    _Exit(status);
}

HUX_INTERNAL int HUX_powerof2(int x)
{
    if (x <= 0) {
        return 1;
    }
    // Subtracting one first keeps exact powers unchanged: 8 becomes 7 and returns to 8. For 5, the
    // shifts fill 4 (binary 100) to 7 (111), and adding one gives 8.
    unsigned value = (unsigned)x - 1;
    value |= value >> 1;
    value |= value >> 2;
    value |= value >> 4;
    value |= value >> 8;
    value |= value >> 16;
    return (int)(value + 1);
}
