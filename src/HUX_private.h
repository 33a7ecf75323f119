/* Internal functions of the foundation that other layers call. */
#ifndef HUX_private_h_
#define HUX_private_h_

#ifdef __cplusplus
extern "C" {
#endif

/* Ends the process at once: no exit handlers, no flushing. */
[[noreturn]] void HUX_ExitProcess(int status);

/* Smallest power of two >= x; 1 for x <= 0. x must be at most 2^30. */
int HUX_powerof2(int x);

/* Subsystem reference counts (one flag bit each). */
HUX_bool HUX_PrivateShouldInitSubsystem(uint32_t subsystem);
HUX_bool HUX_PrivateShouldQuitSubsystem(uint32_t subsystem);
void HUX_PrivateSubsystemRefCountIncr(uint32_t subsystem);
void HUX_PrivateSubsystemRefCountDecr(uint32_t subsystem);

/* Boolean reading of a hint text: NULL or "" give the default; "0..." and
   "false" in any case give false; anything else true. */
HUX_bool HUX_GetStringBoolean(const char *value, HUX_bool default_value);

/* Video core: the window with input focus, or NULL. */
HUX_Window *HUX_GetFocusWindow(void);
/* Video core: true when a video device has at least one window. */
HUX_bool HUX_HasWindows(void);

/* Process-wide services started at every start-up call. */
void HUX_LogInit(void);
void HUX_LogQuit(void);
void HUX_TicksInit(void);
void HUX_TicksQuit(void);
void HUX_AssertionsQuit(void);
void HUX_DBus_Init(void);
void HUX_DBus_Quit(void);

/* Subsystem start (0, or negative with the error text set) and stop. */
int HUX_EventsInit(void);
void HUX_EventsQuit(void);
/* Enables every event type again; shut-down calls it for types disabled
   while the event loop never ran. */
void HUX_ResetEventStates(void);
int HUX_TimerInit(void);
void HUX_TimerQuit(void);
int HUX_JoystickInit(void);
void HUX_JoystickQuit(void);
int HUX_GameControllerInit(void);
void HUX_GameControllerQuit(void);
int HUX_HapticInit(void);
void HUX_HapticQuit(void);
int HUX_SensorInit(void);
void HUX_SensorQuit(void);

#ifdef __cplusplus
}
#endif

#endif
