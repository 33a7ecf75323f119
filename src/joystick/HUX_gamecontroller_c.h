/* The game-controller layer's internal interface: what the joystick core
   calls, and what the layer's files share (the mapping store, its lookup,
   the binding records and the device filters). */
#ifndef HUX_gamecontroller_c_h_
#define HUX_gamecontroller_c_h_

#include "HUX_internal.h"

#include "HUX_sysjoystick.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the joystick core calls. */

/* The mapping store, loaded at joystick start and dropped at its stop. */
int HUX_GameControllerInitMappings(void);
void HUX_GameControllerQuitMappings(void);

/* Sends a guide-button release that the layer held back. */
void HUX_GameControllerHandleDelayedGuideButton(HUX_Joystick *joystick);

/* The name rules and the "HUX_GAMECONTROLLER_IGNORE_DEVICES" lists. */
HUX_bool HUX_ShouldIgnoreGameController(const char *name, HUX_JoystickGUID guid);

/* The mapping store. */

/* An existing mapping gives way to one of equal or higher priority. */
typedef enum {
    HUX_CONTROLLER_MAPPING_PRIORITY_DEFAULT = 0, /* built in or generated */
    HUX_CONTROLLER_MAPPING_PRIORITY_API = 1,     /* added by the application or from a file */
    HUX_CONTROLLER_MAPPING_PRIORITY_USER = 2     /* "HUX_GAMECONTROLLERCONFIG" */
} HUX_ControllerMappingPriority;

typedef struct HUX_ControllerMapping {
    HUX_JoystickGUID guid; /* its CRC field always zero */
    char *name;
    char *mapping; /* the text after the name */
    HUX_ControllerMappingPriority priority;
    struct HUX_ControllerMapping *next;
    struct HUX_ControllerMapping *next_same_guid; /* the next node of this GUID in list order */
} HUX_ControllerMapping;

/* Nodes in order of first arrival; the nodes of "default" and "xinput"
   lines. Nodes with the zero GUID ("xinput") are never matched by GUID,
   counted or listed. */
extern HUX_ControllerMapping *s_pSupportedControllers;
extern HUX_ControllerMapping *s_pDefaultMapping;
extern HUX_ControllerMapping *s_pXInputMapping;

/* 1 stored, 0 an existing mapping was kept or replaced or the "hint:"
   condition is false, -1 with the error set. */
int HUX_PrivateGameControllerAddMapping(const char *mapping_string, HUX_ControllerMappingPriority priority);
/* Stores the name and text of a line under guid; *existing tells whether
   a node was there. NULL with the error set. */
HUX_ControllerMapping *HUX_PrivateAddMappingForGUID(HUX_JoystickGUID guid, const char *mapping_string,
                                                    HUX_bool *existing, HUX_ControllerMappingPriority priority);
/* The query text of a node: GUID text, name and mapping text, with the
   platform added when the text names none. NULL without memory. */
char *CreateMappingString(HUX_ControllerMapping *mapping, HUX_JoystickGUID guid);
/* The "crc:" value of a mapping text, 0 without one. */
uint16_t HUX_PrivateGetMappingCRC(const char *mapping);

/* Lookup. */

HUX_ControllerMapping *HUX_PrivateMatchControllerMappingForGUID(HUX_JoystickGUID guid, HUX_bool match_crc,
                                                                HUX_bool match_version);
/* The matching passes for one GUID; without exact_match also those that
   ignore the version, and the mappings generated from driver signatures. */
HUX_ControllerMapping *HUX_PrivateGetControllerMappingForGUID(HUX_JoystickGUID guid, HUX_bool exact_match);
/* The first node in list order whose GUID is guid's with the CRC field
   zeroed, through the store's index; NULL for none and for the zero GUID. */
HUX_ControllerMapping *HUX_PrivateFirstMappingWithGUID(HUX_JoystickGUID guid);
HUX_ControllerMapping *HUX_PrivateGetControllerMappingForNameAndGUID(const char *name, HUX_JoystickGUID guid);
HUX_bool HUX_IsGameControllerNameAndGUID(const char *name, HUX_JoystickGUID guid);
/* The full matching of a joystick device; may store a generated mapping. */
HUX_ControllerMapping *HUX_PrivateGetControllerMapping(int device_index);
HUX_ControllerMapping *HUX_PrivateGenerateAutomaticControllerMapping(const char *name, HUX_JoystickGUID guid,
                                                                     const HUX_GamepadMapping *raw_map);
HUX_ControllerMapping *HUX_CreateMappingForHIDAPIController(HUX_JoystickGUID guid);
HUX_ControllerMapping *HUX_CreateMappingForRAWINPUTController(HUX_JoystickGUID guid);
HUX_ControllerMapping *HUX_CreateMappingForWGIController(HUX_JoystickGUID guid);

/* Bindings. */

typedef struct HUX_ExtendedGameControllerBind {
    HUX_GameControllerBindType inputType;
    union {
        int button;
        struct {
            int axis;
            int axis_min;
            int axis_max;
        } axis;
        struct {
            int hat;
            int hat_mask;
        } hat;
    } input;

    HUX_GameControllerBindType outputType; /* button or axis */
    union {
        HUX_GameControllerButton button;
        struct {
            HUX_GameControllerAxis axis;
            int axis_min;
            int axis_max;
        } axis;
    } output;
} HUX_ExtendedGameControllerBind;
#ifdef __cplusplus
static_assert(sizeof(HUX_ExtendedGameControllerBind) == 8 * sizeof(int32_t), "eight words");
#endif

/* Appends the bindings of a mapping text to the array; a bad element only
   sets the error text, a key or value over 20 characters ends the parse. */
void HUX_PrivateParseGameControllerBindings(const char *mapping, HUX_ExtendedGameControllerBind **bindings,
                                            int *num_bindings);

/* Open controllers. */

/* Reloads every open controller that uses the node and tells the
   application. */
void HUX_PrivateGameControllerRefreshMapping(HUX_ControllerMapping *mapping);
/* Turns joystick events into controller events; registered by the
   controller start, removed with the mapping store. */
int HUX_GameControllerEventWatcher(void *userdata, HUX_Event *event);

/* The ignore lists follow their hints from the store's start to its end. */
void HUX_GameControllerInitIgnoreLists(void);
void HUX_GameControllerQuitIgnoreLists(void);

#ifdef __cplusplus
}

#include "HUX_scoped.h"

/* Runs f with the joystick lock held and gives its result. */
template <typename F>
auto HUX_WithJoysticksLocked(F f)
{
    const hux::JoystickLock lock;
    return f();
}
#endif

#endif
