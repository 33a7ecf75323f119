/* Force feedback: devices, effects uploaded into a device's slots, gain and
   autocenter, and a simple rumble built on one effect. */
#ifndef HUX_haptic_h_
#define HUX_haptic_h_

#include "HUX_stdinc.h"
#include "HUX_joystick.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open force-feedback device. */
typedef struct HUX_Haptic HUX_Haptic;

/* Effect types, also the capability bits of HUX_HapticQuery. */
#define HUX_HAPTIC_CONSTANT (1u << 0)
#define HUX_HAPTIC_SINE (1u << 1)
#define HUX_HAPTIC_LEFTRIGHT (1u << 2)
#define HUX_HAPTIC_TRIANGLE (1u << 3)
#define HUX_HAPTIC_SAWTOOTHUP (1u << 4)
#define HUX_HAPTIC_SAWTOOTHDOWN (1u << 5)
#define HUX_HAPTIC_RAMP (1u << 6)
#define HUX_HAPTIC_SPRING (1u << 7)
#define HUX_HAPTIC_DAMPER (1u << 8)
#define HUX_HAPTIC_INERTIA (1u << 9)
#define HUX_HAPTIC_FRICTION (1u << 10)
#define HUX_HAPTIC_CUSTOM (1u << 11)
/* Capabilities only. */
#define HUX_HAPTIC_GAIN (1u << 12)
#define HUX_HAPTIC_AUTOCENTER (1u << 13)
#define HUX_HAPTIC_STATUS (1u << 14)
#define HUX_HAPTIC_PAUSE (1u << 15)

/* Direction kinds. */
#define HUX_HAPTIC_POLAR 0
#define HUX_HAPTIC_CARTESIAN 1
#define HUX_HAPTIC_SPHERICAL 2
#define HUX_HAPTIC_STEERING_AXIS 3

/* An endless length or number of iterations. */
#define HUX_HAPTIC_INFINITY 4294967295U

/* Polar and spherical angles are hundredths of a degree in dir[0];
   cartesian directions are the vector dir[0], dir[1]. */
typedef struct HUX_HapticDirection {
    uint8_t type;
    int32_t dir[3];
} HUX_HapticDirection;

/* Times are milliseconds; button is the device button that triggers the
   effect (0 for none) and interval the least time between two triggers. */
typedef struct HUX_HapticConstant {
    uint16_t type; /* HUX_HAPTIC_CONSTANT */
    HUX_HapticDirection direction;
    uint32_t length;
    uint16_t delay;
    uint16_t button;
    uint16_t interval;
    int16_t level;
    uint16_t attack_length;
    uint16_t attack_level;
    uint16_t fade_length;
    uint16_t fade_level;
} HUX_HapticConstant;

/* A periodic force: wave type, direction, length, period, magnitude, offset and
   phase, with an envelope. */
typedef struct HUX_HapticPeriodic {
    uint16_t type; /* SINE, TRIANGLE, SAWTOOTHUP or SAWTOOTHDOWN */
    HUX_HapticDirection direction;
    uint32_t length;
    uint16_t delay;
    uint16_t button;
    uint16_t interval;
    uint16_t period;
    int16_t magnitude;
    int16_t offset;
    uint16_t phase; /* hundredths of a degree */
    uint16_t attack_length;
    uint16_t attack_level;
    uint16_t fade_length;
    uint16_t fade_level;
} HUX_HapticPeriodic;

/* A spring, damper, inertia or friction effect: per axis, saturation, coefficient, dead band and centre. */
typedef struct HUX_HapticCondition {
    uint16_t type; /* SPRING, DAMPER, INERTIA or FRICTION */
    HUX_HapticDirection direction;
    uint32_t length;
    uint16_t delay;
    uint16_t button;
    uint16_t interval;
    uint16_t right_sat[3];
    uint16_t left_sat[3];
    int16_t right_coeff[3];
    int16_t left_coeff[3];
    uint16_t deadband[3];
    int16_t center[3];
} HUX_HapticCondition;

/* A force that goes from start to end over its length, with an envelope. */
typedef struct HUX_HapticRamp {
    uint16_t type; /* HUX_HAPTIC_RAMP */
    HUX_HapticDirection direction;
    uint32_t length;
    uint16_t delay;
    uint16_t button;
    uint16_t interval;
    int16_t start;
    int16_t end;
    uint16_t attack_length;
    uint16_t attack_level;
    uint16_t fade_length;
    uint16_t fade_level;
} HUX_HapticRamp;

/* The two motors of a rumble device. */
typedef struct HUX_HapticLeftRight {
    uint16_t type; /* HUX_HAPTIC_LEFTRIGHT */
    uint32_t length;
    uint16_t large_magnitude;
    uint16_t small_magnitude;
} HUX_HapticLeftRight;

/* Samples of a custom waveform, channels per sample. */
typedef struct HUX_HapticCustom {
    uint16_t type; /* HUX_HAPTIC_CUSTOM */
    HUX_HapticDirection direction;
    uint32_t length;
    uint16_t delay;
    uint16_t button;
    uint16_t interval;
    uint8_t channels;
    uint16_t period;
    uint16_t samples;
    uint16_t *data;
    uint16_t attack_length;
    uint16_t attack_level;
    uint16_t fade_length;
    uint16_t fade_level;
} HUX_HapticCustom;

/* Every member begins with its type. */
typedef union HUX_HapticEffect {
    uint16_t type;
    HUX_HapticConstant constant;
    HUX_HapticPeriodic periodic;
    HUX_HapticCondition condition;
    HUX_HapticRamp ramp;
    HUX_HapticLeftRight leftright;
    HUX_HapticCustom custom;
} HUX_HapticEffect;

/* Devices, by an index from 0 to HUX_NumHaptics() - 1. */

/* The number of force-feedback devices. */
extern HUX_DECLSPEC int HUX_NumHaptics(void);
/* The name of device index, owned by the library; NULL for an index out of range. */
extern HUX_DECLSPEC const char *HUX_HapticName(int device_index);
/* Opening a device that is open already gives the same device with one more
   reference; each open wants one close. */

/* Opens device index (again: the same device, one more reference); NULL on failure. */
extern HUX_DECLSPEC HUX_Haptic *HUX_HapticOpen(int device_index);
/* 1 when device index is open, else 0. */
extern HUX_DECLSPEC int HUX_HapticOpened(int device_index);
/* The device index of an open device, -1 on failure. */
extern HUX_DECLSPEC int HUX_HapticIndex(HUX_Haptic *haptic);
/* 1 when a mouse has force feedback. */
extern HUX_DECLSPEC int HUX_MouseIsHaptic(void);
/* Opens the mouse's force feedback; NULL when it has none. */
extern HUX_DECLSPEC HUX_Haptic *HUX_HapticOpenFromMouse(void);
/* 1 when the open joystick has force feedback, 0 when not, -1 on error. */
extern HUX_DECLSPEC int HUX_JoystickIsHaptic(HUX_Joystick *joystick);
/* Opens the force feedback of an open joystick; NULL when it has none or on failure. */
extern HUX_DECLSPEC HUX_Haptic *HUX_HapticOpenFromJoystick(HUX_Joystick *joystick);
/* Drops one reference; the last stops and frees the device's effects and closes it. */
extern HUX_DECLSPEC void HUX_HapticClose(HUX_Haptic *haptic);

/* The number of effect slots, -1 on failure. */
extern HUX_DECLSPEC int HUX_HapticNumEffects(HUX_Haptic *haptic);
/* How many effects may play at once, -1 on failure. */
extern HUX_DECLSPEC int HUX_HapticNumEffectsPlaying(HUX_Haptic *haptic);
/* The effect types and capabilities (HUX_HAPTIC_ bits) of the device; 0 on failure. */
extern HUX_DECLSPEC uint32_t HUX_HapticQuery(HUX_Haptic *haptic);
/* The number of axes the device's effects act on, -1 on failure. */
extern HUX_DECLSPEC int HUX_HapticNumAxes(HUX_Haptic *haptic);
/* 1 when the device supports the effect's type, else 0; -1 on failure. */
extern HUX_DECLSPEC int HUX_HapticEffectSupported(HUX_Haptic *haptic, HUX_HapticEffect *effect);

/* Effects live in slots; a new effect gives its slot or -1. */

/* Uploads an effect into the lowest free slot; the slot, or -1. */
extern HUX_DECLSPEC int HUX_HapticNewEffect(HUX_Haptic *haptic, HUX_HapticEffect *effect);
/* Replaces the effect in a slot by one of the same type; 0 or -1. */
extern HUX_DECLSPEC int HUX_HapticUpdateEffect(HUX_Haptic *haptic, int effect, HUX_HapticEffect *data);
/* Plays the effect iterations times (HUX_HAPTIC_INFINITY: until stopped); 0 or -1. */
extern HUX_DECLSPEC int HUX_HapticRunEffect(HUX_Haptic *haptic, int effect, uint32_t iterations);
/* Stops the effect; 0 or -1. */
extern HUX_DECLSPEC int HUX_HapticStopEffect(HUX_Haptic *haptic, int effect);
/* Stops the effect and frees its slot. */
extern HUX_DECLSPEC void HUX_HapticDestroyEffect(HUX_Haptic *haptic, int effect);
/* 1 while the effect plays, 0 when not; -1 without HUX_HAPTIC_STATUS or on failure. */
extern HUX_DECLSPEC int HUX_HapticGetEffectStatus(HUX_Haptic *haptic, int effect);

/* Both 0 to 100. */

/* Sets the overall strength, 0 to 100 (scaled by "HUX_HAPTIC_GAIN_MAX"); 0, or -1
   without HUX_HAPTIC_GAIN. */
extern HUX_DECLSPEC int HUX_HapticSetGain(HUX_Haptic *haptic, int gain);
/* Sets the centring strength, 0 (off) to 100; 0, or -1 without HUX_HAPTIC_AUTOCENTER. */
extern HUX_DECLSPEC int HUX_HapticSetAutocenter(HUX_Haptic *haptic, int autocenter);
/* Pauses every effect; 0, or -1 without HUX_HAPTIC_PAUSE. */
extern HUX_DECLSPEC int HUX_HapticPause(HUX_Haptic *haptic);
/* Lets paused effects go on; 0 or -1. */
extern HUX_DECLSPEC int HUX_HapticUnpause(HUX_Haptic *haptic);
/* Stops every effect; 0 or -1. */
extern HUX_DECLSPEC int HUX_HapticStopAll(HUX_Haptic *haptic);

/* Rumble on one sine or left-right effect; strength 0 to 1. */

/* 1 when the device can rumble (a sine or left-right effect), else 0. */
extern HUX_DECLSPEC int HUX_HapticRumbleSupported(HUX_Haptic *haptic);
/* Uploads the rumble effect; 0 or -1. */
extern HUX_DECLSPEC int HUX_HapticRumbleInit(HUX_Haptic *haptic);
/* Rumbles at strength 0 to 1 for length ms; 0, or -1 before HUX_HapticRumbleInit. */
extern HUX_DECLSPEC int HUX_HapticRumblePlay(HUX_Haptic *haptic, float strength, uint32_t length);
/* Stops the rumble; 0 or -1. */
extern HUX_DECLSPEC int HUX_HapticRumbleStop(HUX_Haptic *haptic);

#ifdef __cplusplus
}
#endif

#endif
