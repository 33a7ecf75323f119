/* The haptic core: device indices, open devices with their reference counts,
   the effect slots, gain and autocenter, and the simple rumble. Every device
   operation goes through the platform driver. It has no lock: one thread at
   a time uses it. */
#include "HUX_internal.h"

#include "HUX_syshaptic.h"

#include <algorithm>

#include "HUX_scoped.h"
#include "joystick/HUX_device_registry.h"
#include "joystick/HUX_joystick_c.h"

namespace {

constexpr uint32_t RUMBLE_EFFECTS = HUX_HAPTIC_SINE | HUX_HAPTIC_LEFTRIGHT;
// Length and magnitude only fill the effect at upload, as HUX_HapticRumblePlay replaces both
// before it runs. The period is not replaced and holds for each rumble.
constexpr uint32_t RUMBLE_INIT_LENGTH_MS = 5000;
constexpr uint16_t RUMBLE_PERIOD_MS = 1000;
constexpr int16_t RUMBLE_INIT_MAGNITUDE = 0x4000;

/* The platform driver as a table of one. */
struct HapticDriver {
    // Only the device count goes through the table; the other driver operations are called
    // directly as HUX_SYS_ functions.
    int (*GetCount)(void);
};
HapticDriver platform_driver = {HUX_SYS_NumHaptics};
// The number of entries has to agree with the driver count of 1 in the registry's type.
HapticDriver *haptic_drivers[] = {&platform_driver};

constexpr hux::DeviceKind<HUX_Haptic> HAPTICS = {
    [](int total) { HUX_SetError("Haptic: There are %d haptic devices available", total); },
    [] { HUX_SetError("Haptic: Invalid haptic device identifier"); },
    [](const HUX_Haptic *) { return true; },
};

/* The open devices, newest first, and the device numbering. */
constinit hux::DeviceRegistry<HUX_Haptic, HapticDriver, 1, hux::NoLock> registry{haptic_drivers, HAPTICS};

// Tells an open handle from a stale or foreign one by looking it up in the registry, which is why
// records must be added before use and removed before they are freed.
bool ValidHaptic(HUX_Haptic *haptic)
{
    return registry.WithOpen(haptic, false, [](HUX_Haptic *) { return true; });
}

/* A slot of the device; with uploaded, one that holds an effect. */
bool ValidEffect(HUX_Haptic *haptic, int effect, bool uploaded = true)
{
    // The range is tested first, so effects is not indexed with a bad number. Callers that can
    // deal with an empty slot pass false for uploaded.
    if (effect < 0 || effect >= haptic->neffects || (uploaded && !haptic->effects[effect].driver_effect)) {
        HUX_SetError("Haptic: Invalid effect identifier.");
        return false;
    }
    return true;
}

bool ValidIndex(int device_index)
{
    HapticDriver *driver;
    int local_index;
    return registry.FindDevice(device_index, &driver, &local_index);
}

// Common entry of the calls that take a device: f runs only on an open one, otherwise fail is
// returned. The type of fail sets the result type.
template <typename R, typename F>
R WithHaptic(HUX_Haptic *haptic, R fail, F f)
{
    return registry.WithOpen(haptic, fail, f);
}

/* A zero-filled record without rumble, or NULL with the error. */
HUX_Haptic *NewHaptic(void)
{
    HUX_Haptic *haptic = hux::HeapObject<HUX_Haptic>();
    if (!haptic) {
        return nullptr;
    }
    // The record is zero-filled and 0 is a valid effect slot, so "no rumble yet" needs -1.
    haptic->rumble_id = -1;
    return haptic;
}

// Call this only once the driver has opened the device: from here on the registry finds the
// record, and HUX_HapticClose would hand it to the driver.
HUX_Haptic *AddOpened(HUX_Haptic *haptic)
{
    haptic->ref_count = 1;
    registry.Add(haptic);
    return haptic;
}

HUX_Haptic *FindOpened(int device_index)
{
    return registry.Find([device_index](HUX_Haptic *h) { return h->index == device_index; });
}

// type and supported share the same feature bits, so one common bit is enough.
bool HasEffect(HUX_Haptic *haptic, const HUX_HapticEffect *effect)
{
    return (effect->type & haptic->supported) != 0;
}

}  // namespace

HUX_INTERNAL int HUX_HapticInit(void)
{
    const int status = HUX_SYS_HapticInit();
    if (status < 0) {
        HUX_SYS_HapticQuit(); /* what the driver found before it failed */
        return status;
    }
    return 0;
}

HUX_INTERNAL void HUX_HapticQuit(void)
{
    // A close drops one reference, so a device opened twice comes up here twice before it leaves
    // the registry. The driver is shut down only after its last device is closed.
    while (HUX_Haptic *haptic = registry.First()) {
        HUX_HapticClose(haptic);
    }
    HUX_SYS_HapticQuit();
}

int HUX_NumHaptics(void)
{
    return registry.Count();
}

const char *HUX_HapticName(int device_index)
{
    return ValidIndex(device_index) ? HUX_SYS_HapticName(device_index) : nullptr;
}

HUX_Haptic *HUX_HapticOpen(int device_index)
{
    if (!ValidIndex(device_index)) {
        return nullptr;
    }
    // Opening the same index again returns the same handle with one more reference; each open
    // needs its own close.
    if (HUX_Haptic *open = FindOpened(device_index)) {
        ++open->ref_count;
        return open;
    }
    HUX_Haptic *haptic = NewHaptic();
    if (!haptic) {
        return nullptr;
    }
    haptic->index = device_index;
    // The index must be set before this call, as it is all that tells the driver which device to
    // open. On failure the record was not yet registered, so freeing it is enough.
    if (HUX_SYS_HapticOpen(haptic) < 0) {
        HUX_free(haptic);
        return nullptr;
    }
    // Must come before the gain and autocenter calls below, which look the handle up in the
    // registry and would reject it. Their results are ignored, so a device that refuses a setting
    // still opens.
    AddOpened(haptic);
    /* Full strength and no centring to begin with. */
    if (haptic->supported & HUX_HAPTIC_GAIN) {
        HUX_HapticSetGain(haptic, 100);
    }
    if (haptic->supported & HUX_HAPTIC_AUTOCENTER) {
        HUX_HapticSetAutocenter(haptic, 0);
    }
    return haptic;
}

int HUX_HapticOpened(int device_index)
{
    if (!ValidIndex(device_index)) {
        return 0;
    }
    return FindOpened(device_index) ? 1 : 0;
}

int HUX_HapticIndex(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) { return h->index; });
}

int HUX_MouseIsHaptic(void)
{
    return HUX_SYS_HapticMouse() >= 0 ? 1 : 0;
}

HUX_Haptic *HUX_HapticOpenFromMouse(void)
{
    const int device_index = HUX_SYS_HapticMouse();
    if (device_index < 0) {
        HUX_SetError("Haptic: Mouse isn't a haptic device.");
        return nullptr;
    }
    return HUX_HapticOpen(device_index);
}

/* The joystick stays open under its lock while the driver looks at it. */
int HUX_JoystickIsHaptic(HUX_Joystick *joystick)
{
    const hux::JoystickLock lock;
    if (!HUX_PrivateJoystickValid(joystick)) {
        return -1;
    }
    const int result = HUX_SYS_JoystickIsHaptic(joystick);
    // Reduces the driver's answer to 1, 0 or -1.
    return result > 0 ? 1 : result == 0 ? 0 : -1;
}

HUX_Haptic *HUX_HapticOpenFromJoystick(HUX_Joystick *joystick)
{
    const int count = HUX_NumHaptics();
    if (count <= 0) {
        HUX_SetError("Haptic: There are %d haptic devices available", count);
        return nullptr;
    }
    // Held until return, so the joystick cannot be closed between the check, the search and the
    // driver's open.
    const hux::JoystickLock lock;
    if (!HUX_PrivateJoystickValid(joystick)) {
        HUX_SetError("Haptic: Joystick isn't valid.");
        return nullptr;
    }
    if (HUX_SYS_JoystickIsHaptic(joystick) <= 0) {
        HUX_SetError("Haptic: Joystick isn't a haptic device.");
        return nullptr;
    }
    // There is no device index to compare here, so the driver is asked for each open device
    // whether it belongs to this joystick. A match shares the handle just as HUX_HapticOpen does.
    if (HUX_Haptic *open =
            registry.Find([joystick](HUX_Haptic *h) { return HUX_SYS_JoystickSameHaptic(h, joystick); })) {
        ++open->ref_count;
        return open;
    }
    HUX_Haptic *haptic = NewHaptic();
    if (!haptic) {
        return nullptr;
    }
    if (HUX_SYS_HapticOpenFromJoystick(haptic, joystick) < 0) {
        HUX_SetError("Haptic: HUX_SYS_HapticOpenFromJoystick failed.");
        HUX_free(haptic);
        return nullptr;
    }
    return AddOpened(haptic);
}

void HUX_HapticClose(HUX_Haptic *haptic)
{
    // The order matters: an invalid handle stops the test before its count is touched. With two
    // references the first close only lowers the count to 1.
    if (!ValidHaptic(haptic) || --haptic->ref_count > 0) {
        return;
    }
    // The effects go while the device is still registered, because HUX_HapticDestroyEffect checks
    // the handle again and would do nothing after the removal. The driver closes the device next,
    // and the memory is freed last.
    for (int i = 0; i < haptic->neffects; ++i) {
        HUX_HapticDestroyEffect(haptic, i);
    }
    registry.Remove(haptic);
    HUX_SYS_HapticClose(haptic);
    HUX_free(haptic);
}

int HUX_HapticNumEffects(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) { return h->neffects; });
}

int HUX_HapticNumEffectsPlaying(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) { return h->nplaying; });
}

uint32_t HUX_HapticQuery(HUX_Haptic *haptic)
{
    // The failure value is unsigned 0, so a bad handle gives the same result as a device without
    // features.
    return WithHaptic(haptic, 0u, [](HUX_Haptic *h) { return h->supported; });
}

int HUX_HapticNumAxes(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) { return h->naxes; });
}

int HUX_HapticEffectSupported(HUX_Haptic *haptic, HUX_HapticEffect *effect)
{
    return WithHaptic(haptic, -1, [effect](HUX_Haptic *h) {
        if (!effect) {
            return HUX_InvalidParamError("effect");
        }
        return HasEffect(h, effect) ? 1 : 0;
    });
}

int HUX_HapticNewEffect(HUX_Haptic *haptic, HUX_HapticEffect *effect)
{
    return WithHaptic(haptic, -1, [effect](HUX_Haptic *h) {
        if (!effect) {
            return HUX_InvalidParamError("effect");
        }
        if (!HasEffect(h, effect)) {
            return HUX_SetError("Haptic: Effect not supported by haptic device.");
        }
        // Takes the first slot without a driver effect and returns its index as the effect id. If
        // slots 0 and 2 are in use, the new effect gets 1. A device with no slots ends at the
        // error below.
        for (int i = 0; i < h->neffects; ++i) {
            HUX_HapticEffectSlot &slot = h->effects[i];
            if (slot.driver_effect) {
                continue;
            }
            if (HUX_SYS_HapticNewEffect(h, &slot, effect) != 0) {
                return -1;
            }
            // The copy is kept for the type check in HUX_HapticUpdateEffect, and is made only
            // after the driver accepted the effect.
            slot.effect = *effect;
            return i;
        }
        return HUX_SetError("Haptic: Device has no free space left.");
    });
}

int HUX_HapticUpdateEffect(HUX_Haptic *haptic, int effect, HUX_HapticEffect *data)
{
    return WithHaptic(haptic, -1, [effect, data](HUX_Haptic *h) {
        if (!ValidEffect(h, effect)) {
            return -1;
        }
        if (!data) {
            return HUX_InvalidParamError("data");
        }
        HUX_HapticEffectSlot &slot = h->effects[effect];
        // An effect keeps the type it was uploaded with; another type needs a new effect.
        if (data->type != slot.effect.type) {
            return HUX_SetError("Haptic: Updating effect type is illegal.");
        }
        if (HUX_SYS_HapticUpdateEffect(h, &slot, data) < 0) {
            return -1;
        }
        // Stored only on success, so after a refused update the slot still describes the last
        // effect the driver accepted.
        slot.effect = *data;
        return 0;
    });
}

int HUX_HapticRunEffect(HUX_Haptic *haptic, int effect, uint32_t iterations)
{
    return WithHaptic(haptic, -1, [effect, iterations](HUX_Haptic *h) {
        if (!ValidEffect(h, effect)) {
            return -1;
        }
        return HUX_SYS_HapticRunEffect(h, &h->effects[effect], iterations) < 0 ? -1 : 0;
    });
}

int HUX_HapticStopEffect(HUX_Haptic *haptic, int effect)
{
    return WithHaptic(haptic, -1, [effect](HUX_Haptic *h) {
        if (!ValidEffect(h, effect)) {
            return -1;
        }
        return HUX_SYS_HapticStopEffect(h, &h->effects[effect]) < 0 ? -1 : 0;
    });
}

void HUX_HapticDestroyEffect(HUX_Haptic *haptic, int effect)
{
    // Empty slots pass without an error, which lets HUX_HapticClose call this for each slot, used
    // or not.
    if (!ValidHaptic(haptic) || !ValidEffect(haptic, effect, false)) {
        return;
    }
    if (haptic->effects[effect].driver_effect) {
        HUX_SYS_HapticDestroyEffect(haptic, &haptic->effects[effect]);
    }
}

int HUX_HapticGetEffectStatus(HUX_Haptic *haptic, int effect)
{
    return WithHaptic(haptic, -1, [effect](HUX_Haptic *h) {
        if (!ValidEffect(h, effect, false)) {
            return -1;
        }
        if (!(h->supported & HUX_HAPTIC_STATUS)) {
            return HUX_SetError("Haptic: Device does not support status queries.");
        }
        return HUX_SYS_HapticGetEffectStatus(h, &h->effects[effect]);
    });
}

namespace {

/* A level from 0 to 100 of a feature the device may lack, named in the
   errors ("gain"), set through set(h, level). */
template <typename Set>
int SetLevel(HUX_Haptic *haptic, int level, unsigned int feature, const char *name, Set set)
{
    return WithHaptic(haptic, -1, [&](HUX_Haptic *h) {
        // A missing feature is reported before a bad level, so a level of 200 on a device without
        // gain gives the "does not support" error.
        if (!(h->supported & feature)) {
            return HUX_SetError("Haptic: Device does not support setting %s.", name);
        }
        if (level < 0 || level > 100) {
            // Capitalizes the name for the start of the sentence: "gain" is printed as "G"
            // followed by "ain".
            return HUX_SetError("Haptic: %c%s must be between 0 and 100.", HUX_toupper(name[0]), name + 1);
        }
        return set(h, level) < 0 ? -1 : 0;
    });
}

}  // namespace

int HUX_HapticSetGain(HUX_Haptic *haptic, int gain)
{
    return SetLevel(haptic, gain, HUX_HAPTIC_GAIN, "gain", [](HUX_Haptic *h, int level) {
        /* An upper limit that the user sets for every program. */
        if (const char *env = HUX_getenv("HUX_HAPTIC_GAIN_MAX")) {
            // The limit scales the level instead of cutting it off: gain 80 with a limit of 50
            // sets 40, and gain 100 sets 50. The clamp keeps the result within 0 to 100 whatever
            // number the variable holds.
            level = level * std::clamp(HUX_atoi(env), 0, 100) / 100;
        }
        return HUX_SYS_HapticSetGain(h, level);
    });
}

int HUX_HapticSetAutocenter(HUX_Haptic *haptic, int autocenter)
{
    return SetLevel(haptic, autocenter, HUX_HAPTIC_AUTOCENTER, "autocenter", HUX_SYS_HapticSetAutocenter);
}

int HUX_HapticPause(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) {
        // Pausing without the feature is an error, while HUX_HapticUnpause on the same device
        // succeeds and does nothing.
        if (!(h->supported & HUX_HAPTIC_PAUSE)) {
            return HUX_SetError("Haptic: Device does not support setting pausing.");
        }
        return HUX_SYS_HapticPause(h);
    });
}

int HUX_HapticUnpause(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) {
        /* Nothing to undo on a device that cannot pause. */
        return h->supported & HUX_HAPTIC_PAUSE ? HUX_SYS_HapticUnpause(h) : 0;
    });
}

int HUX_HapticStopAll(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) { return HUX_SYS_HapticStopAll(h); });
}

int HUX_HapticRumbleSupported(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) { return h->supported & RUMBLE_EFFECTS ? 1 : 0; });
}

int HUX_HapticRumbleInit(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) {
        // Rumble is already set up, so repeated calls do not use up another effect slot.
        if (h->rumble_id >= 0) {
            return 0;
        }
        HUX_HapticEffect *effect = &h->rumble_effect;
        HUX_zerop(effect);
        // A device with both features gets the sine effect. The type chosen here later tells
        // HUX_HapticRumblePlay which fields to fill.
        if (h->supported & HUX_HAPTIC_SINE) {
            HUX_HapticPeriodic &sine = effect->periodic;
            sine.type = HUX_HAPTIC_SINE;
            sine.direction.type = HUX_HAPTIC_CARTESIAN;
            sine.period = RUMBLE_PERIOD_MS;
            sine.magnitude = RUMBLE_INIT_MAGNITUDE;
            sine.length = RUMBLE_INIT_LENGTH_MS;
        } else if (h->supported & HUX_HAPTIC_LEFTRIGHT) {
            HUX_HapticLeftRight &motors = effect->leftright;
            motors.type = HUX_HAPTIC_LEFTRIGHT;
            motors.length = RUMBLE_INIT_LENGTH_MS;
            motors.large_magnitude = RUMBLE_INIT_MAGNITUDE;
            motors.small_magnitude = RUMBLE_INIT_MAGNITUDE;
        } else {
            return HUX_SetError("Device doesn't support rumble");
        }
        // Rumble takes one of the device's ordinary slots, so this fails when all are in use. The
        // id is then negative, and a later call tries again.
        h->rumble_id = HUX_HapticNewEffect(h, effect);
        return h->rumble_id >= 0 ? 0 : -1;
    });
}

int HUX_HapticRumblePlay(HUX_Haptic *haptic, float strength, uint32_t length)
{
    return WithHaptic(haptic, -1, [strength, length](HUX_Haptic *h) {
        if (h->rumble_id < 0) {
            return HUX_SetError("Haptic: Rumble effect not initialized on haptic device");
        }
        // Strength is limited to the range 0 to 1 so that the product fits 16 signed bits: 1.0
        // gives 32767, 0.5 gives 16383, and 3.0 counts as 1.0.
        const float clamped = strength > 1.0f ? 1.0f : strength < 0.0f ? 0.0f : strength;
        const int16_t magnitude = (int16_t)(32767.0f * clamped);
        HUX_HapticEffect *effect = &h->rumble_effect;
        if (effect->type == HUX_HAPTIC_SINE) {
            effect->periodic.magnitude = magnitude;
            effect->periodic.length = length;
        } else {
            effect->leftright.large_magnitude = (uint16_t)magnitude;
            effect->leftright.small_magnitude = (uint16_t)magnitude;
            effect->leftright.length = length;
        }
        // The new strength and length have to reach the driver before the effect is run; if that
        // fails, nothing is started.
        if (HUX_HapticUpdateEffect(h, h->rumble_id, effect) < 0) {
            return -1;
        }
        return HUX_HapticRunEffect(h, h->rumble_id, 1);
    });
}

int HUX_HapticRumbleStop(HUX_Haptic *haptic)
{
    return WithHaptic(haptic, -1, [](HUX_Haptic *h) {
        if (h->rumble_id < 0) {
            return HUX_SetError("Haptic: Rumble effect not initialized on haptic device");
        }
        // Stops the effect but leaves it uploaded, so HUX_HapticRumblePlay can be called again
        // without another init.
        return HUX_HapticStopEffect(h, h->rumble_id);
    });
}
