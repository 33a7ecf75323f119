/* The game-controller entries that the natives call, until the layer's
   public header declares them. The entries are exported already. */
#ifndef HUX_java_gamecontroller_standins_h_
#define HUX_java_gamecontroller_standins_h_

#include "HUX_gamecontroller.h"
#include "HUX_joystick.h"
#include "HUX_rwops.h"
#include "HUX_sensor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An incomplete type: callers can hold and pass pointers but not look inside. Repeating this same
   typedef is allowed in C++ and C11, so another header may declare it too. */
typedef struct HUX_GameController HUX_GameController;
/* A plain int in place of an enumeration. A header that declares this name as an enumeration
   conflicts with this line and stops the build. */
typedef int HUX_GameControllerAxis;
typedef int HUX_GameControllerButton;

/* With C linkage the linker compares names and not parameter types, so each declaration must match
   its exported function exactly; a wrong one would still link and fail at run time. */
extern HUX_DECLSPEC HUX_bool HUX_IsGameController(int joystick_index);
extern HUX_DECLSPEC const char *HUX_GameControllerNameForIndex(int joystick_index);
extern HUX_DECLSPEC HUX_GameController *HUX_GameControllerOpen(int joystick_index);
extern HUX_DECLSPEC HUX_GameController *HUX_GameControllerFromInstanceID(HUX_JoystickID joyid);
extern HUX_DECLSPEC HUX_GameController *HUX_GameControllerFromPlayerIndex(int player_index);
extern HUX_DECLSPEC void HUX_GameControllerClose(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC void HUX_GameControllerUpdate(void);
extern HUX_DECLSPEC int HUX_GameControllerEventState(int state);
extern HUX_DECLSPEC int HUX_GameControllerAddMapping(const char *mapping);
/* The Java native passes a freshly opened stream with freerw 1 and does not touch it afterwards. */
extern HUX_DECLSPEC int HUX_GameControllerAddMappingsFromRW(HUX_RWops *rw, int freerw);
/* The native copies the returned text into a Java String and never frees it. */
extern HUX_DECLSPEC const char *HUX_GameControllerGetStringForAxis(HUX_GameControllerAxis axis);
extern HUX_DECLSPEC const char *HUX_GameControllerGetStringForButton(HUX_GameControllerButton button);
extern HUX_DECLSPEC HUX_bool HUX_GameControllerGetAttached(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC HUX_Joystick *HUX_GameControllerGetJoystick(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC const char *HUX_GameControllerName(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC const char *HUX_GameControllerPath(HUX_GameController *gamecontroller);
/* HUX_GameControllerType is not declared here, so it has to come from one of the headers included
   above. */
extern HUX_DECLSPEC HUX_GameControllerType HUX_GameControllerGetType(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC int HUX_GameControllerGetPlayerIndex(HUX_GameController *gamecontroller);
extern HUX_DECLSPEC void HUX_GameControllerSetPlayerIndex(HUX_GameController *gamecontroller, int player_index);
/* Signed, so the native's widening to a Java int keeps negative positions. */
extern HUX_DECLSPEC int16_t HUX_GameControllerGetAxis(HUX_GameController *gamecontroller,
                                                      HUX_GameControllerAxis axis);
/* Unsigned, so the value reaches Java as 0 to 255 and never negative. */
extern HUX_DECLSPEC uint8_t HUX_GameControllerGetButton(HUX_GameController *gamecontroller,
                                                        HUX_GameControllerButton button);
/* The fixed widths are why the native cuts its Java ints down first, strengths to 16 bits and the
   duration to unsigned 32. */
extern HUX_DECLSPEC int HUX_GameControllerRumble(HUX_GameController *gamecontroller, uint16_t low_frequency_rumble,
                                                 uint16_t high_frequency_rumble, uint32_t duration_ms);
extern HUX_DECLSPEC int HUX_GameControllerRumbleTriggers(HUX_GameController *gamecontroller, uint16_t left_rumble,
                                                         uint16_t right_rumble, uint32_t duration_ms);
extern HUX_DECLSPEC HUX_bool HUX_GameControllerHasSensor(HUX_GameController *gamecontroller, HUX_SensorType type);
extern HUX_DECLSPEC int HUX_GameControllerSetSensorEnabled(HUX_GameController *gamecontroller, HUX_SensorType type,
                                                           HUX_bool enabled);
extern HUX_DECLSPEC HUX_bool HUX_GameControllerIsSensorEnabled(HUX_GameController *gamecontroller,
                                                               HUX_SensorType type);
extern HUX_DECLSPEC float HUX_GameControllerGetSensorDataRate(HUX_GameController *gamecontroller, HUX_SensorType type);
/* num_values counts floats, not bytes, and data must have room for that many; the native limits it
   to the length of the Java array. */
extern HUX_DECLSPEC int HUX_GameControllerGetSensorData(HUX_GameController *gamecontroller, HUX_SensorType type,
                                                        float *data, int num_values);

#ifdef __cplusplus
}
#endif

#endif
