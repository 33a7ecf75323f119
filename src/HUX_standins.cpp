/* Services whose own layers are not in this build yet: each start succeeds
   and each stop is harmless when repeated. */
#include "HUX_internal.h"

HUX_INTERNAL void HUX_DBus_Init(void)
{
}

HUX_INTERNAL void HUX_DBus_Quit(void)
{
}

/* Like the real ones, the joystick and sensor starts hold the events subsystem. */
static bool joystick_running = false;
static bool sensor_running = false;

HUX_INTERNAL int HUX_JoystickInit(void)
{
    if (HUX_InitSubSystem(HUX_INIT_EVENTS) < 0) {
        return -1;
    }
    joystick_running = true;
    return 0;
}

HUX_INTERNAL void HUX_JoystickQuit(void)
{
    if (joystick_running) {
        joystick_running = false;
        HUX_QuitSubSystem(HUX_INIT_EVENTS);
    }
}

HUX_INTERNAL int HUX_GameControllerInit(void)
{
    return 0;
}

HUX_INTERNAL void HUX_GameControllerQuit(void)
{
}

HUX_INTERNAL int HUX_HapticInit(void)
{
    return 0;
}

HUX_INTERNAL void HUX_HapticQuit(void)
{
}

HUX_INTERNAL int HUX_SensorInit(void)
{
    if (HUX_InitSubSystem(HUX_INIT_EVENTS) < 0) {
        return -1;
    }
    sensor_running = true;
    return 0;
}

HUX_INTERNAL void HUX_SensorQuit(void)
{
    if (sensor_running) {
        sensor_running = false;
        HUX_QuitSubSystem(HUX_INIT_EVENTS);
    }
}
