/* The open force-feedback record and what the haptic core asks of the
   platform driver. */
#ifndef HUX_syshaptic_h_
#define HUX_syshaptic_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

struct haptic_effect; /* the driver's record of an uploaded effect */

typedef struct HUX_HapticEffectSlot {
    HUX_HapticEffect effect;             /* as last uploaded */
    struct haptic_effect *driver_effect; /* NULL: a free slot */
} HUX_HapticEffectSlot;

struct haptic_hwdata;

struct HUX_Haptic {
    int index;                     /* the driver's device index it was opened with */
    HUX_HapticEffectSlot *effects; /* neffects slots, allocated by the driver */
    int neffects;
    int nplaying;
    uint32_t supported; /* HUX_HAPTIC bits */
    int naxes;
    struct haptic_hwdata *hwdata;
    int ref_count;
    int rumble_id; /* the simple rumble's slot, -1 while none */
    HUX_HapticEffect rumble_effect;
    struct HUX_Haptic *next; /* next older open device */
};

/* The platform driver. Results below 0 come with the error text set unless
   noted. */
int HUX_SYS_HapticInit(void); /* the device count */
int HUX_SYS_NumHaptics(void);
const char *HUX_SYS_HapticName(int index); /* valid until the next query */
/* Opens the device at haptic->index; fills effects, neffects, nplaying,
   supported, naxes and hwdata. */
int HUX_SYS_HapticOpen(HUX_Haptic *haptic);
int HUX_SYS_HapticMouse(void); /* the index of a mouse with force feedback */
int HUX_SYS_JoystickIsHaptic(HUX_Joystick *joystick);
int HUX_SYS_JoystickSameHaptic(HUX_Haptic *haptic, HUX_Joystick *joystick);
/* Also sets index. */
int HUX_SYS_HapticOpenFromJoystick(HUX_Haptic *haptic, HUX_Joystick *joystick);
/* Frees what the driver allocated and clears the whole record. */
void HUX_SYS_HapticClose(HUX_Haptic *haptic);
void HUX_SYS_HapticQuit(void);
/* 0 with the slot's driver_effect set, else negative with it NULL. */
int HUX_SYS_HapticNewEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *effect, HUX_HapticEffect *base);
int HUX_SYS_HapticUpdateEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *effect, HUX_HapticEffect *data);
int HUX_SYS_HapticRunEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *effect, uint32_t iterations);
int HUX_SYS_HapticStopEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *effect);
/* Leaves driver_effect NULL, also when the device refuses. */
void HUX_SYS_HapticDestroyEffect(HUX_Haptic *haptic, HUX_HapticEffectSlot *effect);
int HUX_SYS_HapticGetEffectStatus(HUX_Haptic *haptic, HUX_HapticEffectSlot *effect);
int HUX_SYS_HapticSetGain(HUX_Haptic *haptic, int gain);             /* 0 to 100 */
int HUX_SYS_HapticSetAutocenter(HUX_Haptic *haptic, int autocenter); /* 0 to 100 */
int HUX_SYS_HapticPause(HUX_Haptic *haptic);
int HUX_SYS_HapticUnpause(HUX_Haptic *haptic);
int HUX_SYS_HapticStopAll(HUX_Haptic *haptic);

#ifdef __cplusplus
}
#endif

#endif
