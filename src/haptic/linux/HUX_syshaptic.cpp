/* Force feedback on Linux event nodes: the nodes that offer it, found through
   udev, their capabilities, and effects converted into the kernel's records,
   uploaded, played, stopped and removed. */
#include "HUX_internal.h"

#include "HUX_syshaptic_c.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <math.h>
#include <string.h>

#include "core/linux/HUX_devicelist.h"
#include "core/linux/HUX_syscalls.h"
#include "core/linux/HUX_udev.h"
#include "haptic/HUX_syshaptic.h"
#include "joystick/linux/HUX_sysjoystick_c.h"
#include "HUX_scoped.h"

// Keeps a list of event nodes that report at least one known force-feedback capability, filled by
// probing a fixed range of paths at init and then kept current by udev events. Opening, by list
// index or by joystick path, ends in OpenFromFD and leaves in hwdata the descriptor that later
// device calls use. HUX_SYS_ToFFEffect converts an effect, EVIOCSFF uploads it, and the id then
// stored in the slot's driver_effect names it for update, run, stop and destroy, so the upload
// must come first. Starts, stops, gain and autocenter all go out as EV_FF events through WriteFF.
struct haptic_hwdata {
    int fd;
    char *path; /* compared with the paths of open joysticks */
};

struct haptic_effect {
    struct ff_effect effect; /* its id is the kernel's */
};

namespace {

// Init probes event0 to event31. The list itself has no such cap, since udev events can add nodes
// with higher numbers.
constexpr int MAX_HAPTICS = 32;
constexpr size_t NAME_SIZE = 128;
// The largest count that fits the signed 32-bit value of an input event.
constexpr int32_t MAX_ITERATIONS = 0x7FFFFFFF;
constexpr uint16_t MAX_TIME = 0x7FFF; /* the kernel's times are signed 16 bits */
// Quarter turns of a 16-bit circle, clockwise: 0x4000 is 90 degrees. North is plain 0.
constexpr uint16_t DIRECTION_EAST = 0x4000, DIRECTION_SOUTH = 0x8000, DIRECTION_WEST = 0xC000;

// Owns path, which FreeEntry releases with the entry. The position in the list is the device index
// callers use, so a removal shifts the indexes of later entries.
struct HapticListEntry {
    char *path;
    dev_t rdev;
    HapticListEntry *next;
};

HUX_DeviceList<HapticListEntry> hapticlist;
// Set only after a successful subscribe, so that quitting after a failed init does not unsubscribe
// a callback that was never registered.
bool udev_subscribed = false;
// Handed out by HUX_SYS_HapticName, so the next name query overwrites it.
char namebuf[NAME_SIZE];

/* The kernel's force-feedback bits and what they offer. */
struct Capability {
    // A bit number in the kernel's bitmap, while haptic_bit is a mask to be ORed in.
    int ff_bit;
    uint32_t haptic_bit;
};
// The waveforms are tested one by one rather than through FF_PERIODIC. A device whose bits all lie
// outside this table counts as having no force feedback.
constexpr Capability CAPABILITIES[] = {
    {FF_CONSTANT, HUX_HAPTIC_CONSTANT},     {FF_SINE, HUX_HAPTIC_SINE},
    {FF_TRIANGLE, HUX_HAPTIC_TRIANGLE},     {FF_SAW_UP, HUX_HAPTIC_SAWTOOTHUP},
    {FF_SAW_DOWN, HUX_HAPTIC_SAWTOOTHDOWN}, {FF_RAMP, HUX_HAPTIC_RAMP},
    {FF_SPRING, HUX_HAPTIC_SPRING},         {FF_FRICTION, HUX_HAPTIC_FRICTION},
    {FF_DAMPER, HUX_HAPTIC_DAMPER},         {FF_INERTIA, HUX_HAPTIC_INERTIA},
    {FF_CUSTOM, HUX_HAPTIC_CUSTOM},         {FF_GAIN, HUX_HAPTIC_GAIN},
    {FF_AUTOCENTER, HUX_HAPTIC_AUTOCENTER}, {FF_RUMBLE, HUX_HAPTIC_LEFTRIGHT},
};

/* The capability bits, 0 for none, or -1 with the error. */
int IsHaptic(int fd)
{
    // Zeroed because the kernel copies no more than it has; the bits beyond that must read as
    // absent.
    uint64_t features[HUX_BitWords(128 * 8)] = {};
    if (HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_FF, sizeof(features)), features) < 0) {
        return HUX_SetError("Haptic: Unable to get device's features: %s", strerror(errno));
    }
    uint32_t supported = 0;
    for (const Capability &c : CAPABILITIES) {
        if (HUX_TestBit(features, c.ff_bit)) {
            supported |= c.haptic_bit;
        }
    }
    // Negative results mean failure, so no haptic_bit may occupy the sign bit.
    return (int)supported;
}

/* 1 with a left mouse button, 0 without, -1 when the node cannot tell. */
int IsMouse(int fd)
{
    uint64_t keys[HUX_BitWords(320 * 8)] = {};
    if (HUX_syscalls.ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keys)), keys) < 0) {
        return -1;
    }
    return HUX_TestBit(keys, BTN_MOUSE) ? 1 : 0;
}

void FreeEntry(HapticListEntry *item)
{
    HUX_free(item->path);
    HUX_free(item);
}

// Write access is needed because effects are played by writing events to the node.
int OpenReadWrite(const char *path)
{
    return HUX_syscalls.open(path, O_RDWR | O_CLOEXEC);
}

// Call it directly after the failed open, before anything else can change errno.
int OpenFailed(const char *path)
{
    return HUX_SetError("Haptic: Unable to open %s: %s", path, strerror(errno));
}

// Returns the new device count, or -1 when the node is already listed, cannot be opened or has no
// known capability. The descriptor serves only for the probe and is closed before the entry is
// made.
int MaybeAddDevice(const char *path)
{
    dev_t rdev;
    if (!hapticlist.IsNewNode(path, &rdev)) {
        return -1;
    }
    const int fd = OpenReadWrite(path);
    if (fd < 0) {
        return -1;
    }
    const int success = IsHaptic(fd);
    HUX_syscalls.close(fd);
    // 0 is turned away along with errors: the query succeeded but found nothing from the table.
    if (success <= 0) {
        return -1;
    }

    HapticListEntry *item = hapticlist.NewEntry(path, rdev);
    if (!item) {
        return -1;
    }
    hapticlist.Append(item);
    return hapticlist.count;
}

/* An open device keeps its own descriptor. */
void MaybeRemoveDevice(const char *path)
{
    HapticListEntry *prev;
    // The list is singly linked, so the lookup also yields the predecessor that Unlink needs.
    HapticListEntry *item = hapticlist.FindPath(path, &prev);
    if (item) {
        hapticlist.Unlink(item, prev);
        FreeEntry(item);
    }
}

void UdevCallback(HUX_UDEV_deviceevent udev_type, int udev_class, const char *devpath)
{
    // Udev adds only joystick-class nodes. Nodes of other classes can enter the list solely
    // through the probing loop at init.
    if (!devpath || !(udev_class & HUX_UDEV_DEVICE_JOYSTICK)) {
        return;
    }
    switch (udev_type) {
    case HUX_UDEV_DEVICEADDED: MaybeAddDevice(devpath); break;
    case HUX_UDEV_DEVICEREMOVED: MaybeRemoveDevice(devpath); break;
    }
}

/* Takes over fd: on failure it is closed and nothing stays allocated. */
int OpenFromFD(HUX_Haptic *haptic, int fd)
{
    // Zeroed, so path stays NULL until OpenPath fills it in.
    haptic->hwdata = (struct haptic_hwdata *)HUX_calloc(1, sizeof(*haptic->hwdata));
    if (!haptic->hwdata) {
        HUX_OutOfMemory();
    } else {
        haptic->hwdata->fd = fd;
        const int supported = IsHaptic(fd);
        int neffects = 0;
        if (supported < 0) {
            /* the text of the query */
        } else if (HUX_syscalls.ioctl(fd, EVIOCGEFFECTS, &neffects) < 0) {
            HUX_SetError("Haptic: Unable to query device memory: %s", strerror(errno));
        } else {
            haptic->supported = (uint32_t)supported;
            // Matches the two axes that HUX_SYS_ToFFEffect fills for condition effects.
            haptic->naxes = 2;
            haptic->neffects = neffects;
            haptic->nplaying = neffects; /* the kernel does not say */
            // At least one slot is requested, because an allocation of size zero may return NULL
            // and would pass for lack of memory.
            haptic->effects =
                (HUX_HapticEffectSlot *)HUX_calloc((size_t)(neffects > 0 ? neffects : 1), sizeof(*haptic->effects));
            if (haptic->effects) {
                return 0;
            }
            HUX_OutOfMemory();
        }
    }
    // Every failure above ends here. The effects array is the last allocation, so it is NULL now,
    // and hwdata must be freed before the record holding its pointer is cleared.
    HUX_syscalls.close(fd);
    HUX_free(haptic->hwdata);
    haptic->hwdata = nullptr;
    HUX_zerop(haptic);
    return -1;
}

/* Opens path read-write as the device's node. */
int OpenPath(HUX_Haptic *haptic, const char *path)
{
    const int fd = OpenReadWrite(path);
    if (fd < 0) {
        return OpenFailed(path);
    }
    if (OpenFromFD(haptic, fd) < 0) {
        return -1;
    }
    // Done after OpenFromFD, which creates hwdata. If the copy fails, HUX_SYS_HapticClose releases
    // the descriptor, the slots and hwdata together.
    haptic->hwdata->path = HUX_strdup(path);
    if (!haptic->hwdata->path) {
        HUX_SYS_HapticClose(haptic);
        return HUX_OutOfMemory();
    }
    return 0;
}

const LINUX_JoystickHWData *LinuxJoystick(HUX_Joystick *joystick)
{
    // The cast below holds only for joysticks of this driver. For others the result is NULL, which
    // callers take as having no force feedback.
    if (joystick->driver != &HUX_LINUX_JoystickDriver) {
        return nullptr;
    }
    return (const LINUX_JoystickHWData *)joystick->hwdata;
}

/* Conversion into the kernel's records. */

uint16_t Limited(uint16_t value)
{
    // Used for envelope levels as well as times: 40000 becomes 32767.
    return value > MAX_TIME ? MAX_TIME : value;
}

uint16_t ReplayLength(uint32_t length)
{
    // Infinity is tested first, or it would be clamped like a finite length. A length of 0 gives
    // the same 0 as infinity.
    return length == HUX_HAPTIC_INFINITY ? 0 : (uint16_t)(length > MAX_TIME ? MAX_TIME : length);
}

uint16_t ToButton(uint16_t button)
{
    // Buttons count from 1, so 1 gives BTN_SOUTH and 3 gives BTN_SOUTH + 2. 0 means no trigger
    // button.
    return button ? (uint16_t)(BTN_SOUTH - 1 + button) : 0;
}

/* The kernel's direction: 0 to 0xFFFF for a full turn clockwise from north. */
int ToDirection(uint16_t *dest, const HUX_HapticDirection *src)
{
    switch (src->type) {
    // Hundredths of a degree: 9000 gives 9000 * 32768 / 18000 = 16384, which is east. The modulo
    // comes first to keep the product within 32 bits.
    case HUX_HAPTIC_POLAR: *dest = (uint16_t)(((src->dir[0] % 36000) * 32768) / 18000); return 0;
    // Adding 9000 moves the zero from east to north, in 64 bits so that it cannot overflow. The
    // second modulo brings negative angles into range: -18000 becomes -9000, then 27000, then
    // 0xC000, west.
    case HUX_HAPTIC_SPHERICAL: {
        /* Angles from the east; any number of turns either way. */
        const int64_t t = (((int64_t)src->dir[0] + 9000) % 36000 + 36000) % 36000;
        *dest = (uint16_t)((t * 32768) / 18000);
        return 0;
    }
    // Vectors along an axis get exact values without floating point. Negative y is north, and the
    // zero vector comes out as east.
    case HUX_HAPTIC_CARTESIAN:
        if (!src->dir[1]) {
            *dest = src->dir[0] < 0 ? DIRECTION_WEST : DIRECTION_EAST;
        } else if (!src->dir[0]) {
            *dest = src->dir[1] < 0 ? 0 : DIRECTION_SOUTH;
        } else {
            // With y pointing south, atan2 grows clockwise from east. 45000 is the quarter turn to
            // north plus a full turn that keeps the sum positive: (1, 1) gives 4500, then 13500
            // after the modulo, then 0x6000, south-east.
            const float f = (float)HUX_atan2(src->dir[1], src->dir[0]);
            const int t = ((int)(f * 18000.0 / M_PI) + 45000) % 36000;
            *dest = (uint16_t)((t * 32768) / 18000);
        }
        return 0;
    case HUX_HAPTIC_STEERING_AXIS: *dest = DIRECTION_EAST; return 0;
    default: return HUX_SetError("Haptic: Unsupported direction type.");
    }
}

/* The fields every effect with a direction shares. */
template <typename Effect>
int ToCommon(struct ff_effect *dest, const Effect &src, bool directed)
{
    // Condition effects pass false, which leaves direction at the zero set by the caller and makes
    // failure impossible.
    if (directed && ToDirection(&dest->direction, &src.direction) < 0) {
        return -1;
    }
    dest->replay.length = ReplayLength(src.length);
    dest->replay.delay = Limited(src.delay);
    dest->trigger.button = ToButton(src.button);
    dest->trigger.interval = Limited(src.interval);
    return 0;
}

template <typename Effect>
void ToEnvelope(struct ff_envelope *dest, const Effect &src)
{
    dest->attack_length = Limited(src.attack_length);
    dest->attack_level = Limited(src.attack_level);
    dest->fade_length = Limited(src.fade_length);
    dest->fade_level = Limited(src.fade_level);
}

uint16_t Doubled(uint16_t magnitude)
{
    // Stretches 0 to 0x7FFF over the kernel's 16 bits: 0x4000 becomes 0x8000. Larger input would
    // overflow when doubled, so it is held at 0xFFFE, the double of 0x7FFF.
    return magnitude > 0x7FFF ? 0xFFFE : (uint16_t)(magnitude * 2);
}

struct KernelType {
    uint32_t haptic_type;
    uint16_t ff_type;
    uint16_t waveform; /* periodic effects */
};
// Four wave types share FF_PERIODIC and differ only in waveform. A type without a row is refused
// by HUX_SYS_ToFFEffect.
constexpr KernelType KERNEL_TYPES[] = {
    {HUX_HAPTIC_CONSTANT, FF_CONSTANT, 0},
    {HUX_HAPTIC_SINE, FF_PERIODIC, FF_SINE},
    {HUX_HAPTIC_TRIANGLE, FF_PERIODIC, FF_TRIANGLE},
    {HUX_HAPTIC_SAWTOOTHUP, FF_PERIODIC, FF_SAW_UP},
    {HUX_HAPTIC_SAWTOOTHDOWN, FF_PERIODIC, FF_SAW_DOWN},
    {HUX_HAPTIC_SPRING, FF_SPRING, 0},
    {HUX_HAPTIC_DAMPER, FF_DAMPER, 0},
    {HUX_HAPTIC_INERTIA, FF_INERTIA, 0},
    {HUX_HAPTIC_FRICTION, FF_FRICTION, 0},
    {HUX_HAPTIC_RAMP, FF_RAMP, 0},
    {HUX_HAPTIC_LEFTRIGHT, FF_RUMBLE, 0},
};

}  // namespace

int HUX_SYS_ToFFEffect(struct ff_effect *dest, const HUX_HapticEffect *src)
{
    // Fields that a type does not use stay zero, the id among them, so the caller must set the id
    // after this call and before uploading.
    HUX_zerop(dest);
    const KernelType *kind = nullptr;
    for (const KernelType &k : KERNEL_TYPES) {
        if (k.haptic_type == src->type) {
            kind = &k;
        }
    }
    if (!kind) {
        return HUX_SetError("Haptic: Unknown effect type.");
    }
    dest->type = kind->ff_type;

    switch (kind->ff_type) {
    case FF_CONSTANT:
        if (ToCommon(dest, src->constant, true) < 0) {
            return -1;
        }
        dest->u.constant.level = src->constant.level;
        ToEnvelope(&dest->u.constant.envelope, src->constant);
        return 0;
    case FF_PERIODIC: {
        const HUX_HapticPeriodic &p = src->periodic;
        if (ToCommon(dest, p, true) < 0) {
            return -1;
        }
        dest->u.periodic.waveform = kind->waveform;
        dest->u.periodic.period = Limited(p.period);
        dest->u.periodic.magnitude = p.magnitude;
        dest->u.periodic.offset = p.offset;
        // Hundredths of a degree to 16 bits: 9000 becomes 16384. A full 36000 gives 65536, which
        // wraps to 0, the same point of the wave. The product needs unsigned arithmetic, as it can
        // exceed a signed 32-bit value.
        dest->u.periodic.phase = (uint16_t)(((uint32_t)p.phase * 65536u) / 36000u);
        ToEnvelope(&dest->u.periodic.envelope, p);
        return 0;
    }
    case FF_RAMP:
        if (ToCommon(dest, src->ramp, true) < 0) {
            return -1;
        }
        dest->u.ramp.start_level = src->ramp.start;
        dest->u.ramp.end_level = src->ramp.end;
        ToEnvelope(&dest->u.ramp.envelope, src->ramp);
        return 0;
    case FF_RUMBLE:
        // Only the length and two magnitudes are taken; direction, delay and trigger stay zero.
        dest->replay.length = ReplayLength(src->leftright.length);
        dest->u.rumble.strong_magnitude = Doubled(src->leftright.large_magnitude);
        dest->u.rumble.weak_magnitude = Doubled(src->leftright.small_magnitude);
        return 0;
    default: { /* the conditions, two axes of them */
        const HUX_HapticCondition &c = src->condition;
        // The result can be ignored, since only a direction can make ToCommon fail.
        ToCommon(dest, c, false);
        for (int i = 0; i < 2; ++i) {
            dest->u.condition[i].right_saturation = c.right_sat[i];
            dest->u.condition[i].left_saturation = c.left_sat[i];
            dest->u.condition[i].right_coeff = c.right_coeff[i];
            dest->u.condition[i].left_coeff = c.left_coeff[i];
            dest->u.condition[i].deadband = c.deadband[i];
            dest->u.condition[i].center = c.center[i];
        }
        return 0;
    }
    }
}

int HUX_SYS_HapticInit(void)
{
    for (int i = 0; i < MAX_HAPTICS; ++i) {
        char path[32];
        HUX_snprintf(path, sizeof(path), "/dev/input/event%d", i);
        // The result is ignored, as absent or unsuitable nodes are expected here.
        MaybeAddDevice(path);
    }
    const int status = HUX_UDEV_Subscribe(UdevCallback);
    // Only -2 gets a text here; other failures are passed on as -1.
    if (status < 0) {
        return status == -2 ? HUX_SetError("Could not setup haptic <-> udev callback") : -1;
    }
    udev_subscribed = true;
    // Comes after subscribing, so that devices it reports reach UdevCallback. The count is read
    // last to include them.
    HUX_UDEV_Scan();
    return hapticlist.count;
}

int HUX_SYS_NumHaptics(void)
{
    return hapticlist.count;
}

const char *HUX_SYS_HapticName(int index)
{
    HapticListEntry *item = hapticlist.At(index);
    if (!item) {
        return nullptr;
    }
    // Reading the name needs no write access, unlike playing effects.
    const int fd = HUX_syscalls.open(item->path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    HUX_memset(namebuf, 0, sizeof(namebuf));
    const bool named = HUX_syscalls.ioctl(fd, EVIOCGNAME(sizeof(namebuf)), namebuf) > 0;
    // The kernel cuts a long name at the buffer's size without a terminator.
    namebuf[sizeof(namebuf) - 1] = '\0';
    HUX_syscalls.close(fd);
    // The fallback path belongs to the list entry and lasts only until that entry is removed.
    return named ? namebuf : item->path;
}

int HUX_SYS_HapticOpen(HUX_Haptic *haptic)
{
    // The index must be within the list, because the entry is dereferenced at once.
    return OpenPath(haptic, hapticlist.At(haptic->index)->path);
}

int HUX_SYS_HapticMouse(void)
{
    int index = 0;
    // index advances with item, so the result can be used to open the device. A node whose keys
    // cannot be read counts as no mouse.
    for (HapticListEntry *item = hapticlist.head; item; item = item->next, ++index) {
        const int fd = OpenReadWrite(item->path);
        if (fd < 0) {
            return OpenFailed(item->path);
        }
        const int mouse = IsMouse(fd);
        HUX_syscalls.close(fd);
        if (mouse == 1) {
            return index;
        }
    }
    return -1;
}

int HUX_SYS_JoystickIsHaptic(HUX_Joystick *joystick)
{
    const LINUX_JoystickHWData *hw = LinuxJoystick(joystick);
    // Queries through the joystick's own descriptor, which stays open and remains the joystick's.
    return hw && hw->fd >= 0 && IsHaptic(hw->fd) > 0 ? 1 : 0;
}

int HUX_SYS_JoystickSameHaptic(HUX_Haptic *haptic, HUX_Joystick *joystick)
{
    const LINUX_JoystickHWData *hw = LinuxJoystick(joystick);
    return hw && hw->path && haptic->hwdata && HUX_strcmp(hw->path, haptic->hwdata->path) == 0 ? 1 : 0;
}

int HUX_SYS_HapticOpenFromJoystick(HUX_Haptic *haptic, HUX_Joystick *joystick)
{
    const LINUX_JoystickHWData *hw = LinuxJoystick(joystick);
    if (!hw || !hw->path) {
        return -1;
    }
    int index = 0;
    for (HapticListEntry *item = hapticlist.head; item && HUX_strcmp(item->path, hw->path) != 0; item = item->next) {
        ++index;
    }
    haptic->index = index;
    if (index >= MAX_HAPTICS) {
        return HUX_SetError("Haptic: Joystick doesn't have Haptic capabilities");
    }
    // Opens a descriptor of its own on the joystick's path, so closing the haptic device leaves
    // the joystick open.
    return OpenPath(haptic, hw->path);
}

void HUX_SYS_HapticClose(HUX_Haptic *haptic)
{
    // A record whose open failed has no hwdata and is merely cleared. Otherwise only the slot
    // array is freed here, so effects must be destroyed beforehand or their driver_effect records
    // are lost.
    if (haptic->hwdata) {
        HUX_free(haptic->effects);
        haptic->effects = nullptr;
        haptic->neffects = 0;
        HUX_syscalls.close(haptic->hwdata->fd);
        HUX_free(haptic->hwdata->path);
        HUX_free(haptic->hwdata);
        haptic->hwdata = nullptr;
    }
    HUX_zerop(haptic);
}

void HUX_SYS_HapticQuit(void)
{
    hapticlist.Clear(FreeEntry);
    if (udev_subscribed) {
        HUX_UDEV_Unsubscribe(UdevCallback);
        udev_subscribed = false;
    }
}

int HUX_SYS_HapticNewEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *slot, HUX_HapticEffect *base)
{
    slot->driver_effect = hux::HeapObject<haptic_effect>();
    if (!slot->driver_effect) {
        return -1;
    }
    struct ff_effect *effect = &slot->driver_effect->effect;
    if (HUX_SYS_ToFFEffect(effect, base) == 0) {
        // Must follow the conversion, which zeroes the id: 0 could name an existing effect, while
        // -1 asks for a new one. On success the kernel writes the assigned id back into this
        // record.
        effect->id = -1; /* the kernel gives it one */
        if (HUX_syscalls.ioctl(haptic->hwdata->fd, EVIOCSFF, effect) >= 0) {
            return 0;
        }
        HUX_SetError("Haptic: Error uploading effect to the device: %s", strerror(errno));
    }
    // Both a failed conversion and a failed upload arrive here with the error text already set.
    HUX_free(slot->driver_effect);
    slot->driver_effect = nullptr;
    return -1;
}

int HUX_SYS_HapticUpdateEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *slot, HUX_HapticEffect *data)
{
    // Built in a local record so that a failure leaves the slot describing what the device still
    // holds.
    struct ff_effect updated;
    if (HUX_SYS_ToFFEffect(&updated, data) < 0) {
        return -1;
    }
    // Uploading under the existing id replaces that effect instead of taking another place in
    // device memory.
    updated.id = slot->driver_effect->effect.id;
    if (HUX_syscalls.ioctl(haptic->hwdata->fd, EVIOCSFF, &updated) < 0) {
        return HUX_SetError("Haptic: Error updating the effect: %s", strerror(errno));
    }
    slot->driver_effect->effect = updated;
    // Success yields the id, which may be above 0, so callers must test for a negative result.
    return updated.id;
}

namespace {

/* One EV_FF record: play or stop an effect, or a device setting. */
bool WriteFF(HUX_Haptic *haptic, uint16_t code, int32_t value)
{
    // Effect ids and the setting codes share the code field without clashing, because the kernel
    // keeps effect ids below FF_GAIN. On failure errno is left for the caller's message.
    struct input_event run = {};
    run.type = EV_FF;
    run.code = code;
    run.value = value;
    return HUX_syscalls.write(haptic->hwdata->fd, &run, sizeof(run)) >= 0;
}

/* The 0 to 100 settings span the kernel's 16 bits. */
int32_t Scaled(int percent)
{
    // 100 gives 65535 and 50 gives 32767. Multiplying before dividing keeps the precision.
    return (int32_t)((percent * 0xFFFF) / 100);
}

}  // namespace

int HUX_SYS_HapticRunEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *slot, uint32_t iterations)
{
    // Without the clamp, counts above 0x7FFFFFFF would turn negative in the event. A count of 0
    // writes the same event as HUX_SYS_HapticStopEffect.
    const int32_t count = iterations > (uint32_t)MAX_ITERATIONS ? MAX_ITERATIONS : (int32_t)iterations;
    if (!WriteFF(haptic, (uint16_t)slot->driver_effect->effect.id, count)) {
        return HUX_SetError("Haptic: Unable to run the effect: %s", strerror(errno));
    }
    return 0;
}

int HUX_SYS_HapticStopEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *slot)
{
    if (!WriteFF(haptic, (uint16_t)slot->driver_effect->effect.id, 0)) {
        return HUX_SetError("Haptic: Unable to stop the effect: %s", strerror(errno));
    }
    return 0;
}

void HUX_SYS_HapticDestroyEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *slot)
{
    // The kernel takes the id itself as the argument, not a pointer to it. A refusal only sets the
    // error text; the record is freed either way, so the slot becomes free again.
    if (HUX_syscalls.ioctl(haptic->hwdata->fd, EVIOCRMFF, (void *)(intptr_t)slot->driver_effect->effect.id) < 0) {
        HUX_SetError("Haptic: Error removing the effect from the device: %s", strerror(errno));
    }
    HUX_free(slot->driver_effect);
    slot->driver_effect = nullptr;
}

int HUX_SYS_HapticGetEffectStatus(HUX_Haptic *, HUX_HapticEffectSlot *)
{
    // Playback state is not tracked here, so the answer is -1 for any effect.
    return -1;
}

int HUX_SYS_HapticSetGain(HUX_Haptic *haptic, int gain)
{
    // A device-wide setting, sent with FF_GAIN where an effect's id would otherwise stand.
    if (!WriteFF(haptic, FF_GAIN, Scaled(gain))) {
        return HUX_SetError("Haptic: Error setting gain: %s", strerror(errno));
    }
    return 0;
}

int HUX_SYS_HapticSetAutocenter(HUX_Haptic *haptic, int autocenter)
{
    // 0 turns the centering force off and 100 sends the full 65535.
    if (!WriteFF(haptic, FF_AUTOCENTER, Scaled(autocenter))) {
        return HUX_SetError("Haptic: Error setting autocenter: %s", strerror(errno));
    }
    return 0;
}

// Like HUX_SYS_HapticUnpause, returns -1 at once and sends nothing to the device.
int HUX_SYS_HapticPause(HUX_Haptic *)
{
    return -1;
}

int HUX_SYS_HapticUnpause(HUX_Haptic *)
{
    return -1;
}

int HUX_SYS_HapticStopAll(HUX_Haptic *haptic)
{
    for (int i = 0; i < haptic->neffects; ++i) {
        // Every uploaded effect gets a stop, whether or not it is playing. The first failure ends
        // the loop, leaving later slots untouched, and its text is replaced by the general one.
        if (haptic->effects[i].driver_effect && HUX_SYS_HapticStopEffect(haptic, &haptic->effects[i]) < 0) {
            return HUX_SetError("Haptic: Error while trying to stop all playing effects.");
        }
    }
    return 0;
}
