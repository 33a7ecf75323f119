/* Library start-up and shut-down. */
#ifndef HUX_init_h_
#define HUX_init_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Subsystem flags. HUX_INIT_AUDIO always fails in this build ("HUX not built with audio
   support"), and so does HUX_INIT_EVERYTHING, which includes it. */
#define HUX_INIT_TIMER 0x00000001u
#define HUX_INIT_AUDIO 0x00000010u
#define HUX_INIT_VIDEO 0x00000020u
#define HUX_INIT_JOYSTICK 0x00000200u
#define HUX_INIT_HAPTIC 0x00001000u
#define HUX_INIT_GAMECONTROLLER 0x00002000u
#define HUX_INIT_EVENTS 0x00004000u
#define HUX_INIT_SENSOR 0x00008000u
#define HUX_INIT_EVERYTHING                                                                                     \
    (HUX_INIT_TIMER | HUX_INIT_AUDIO | HUX_INIT_VIDEO | HUX_INIT_EVENTS | HUX_INIT_JOYSTICK | HUX_INIT_HAPTIC | \
     HUX_INIT_GAMECONTROLLER | HUX_INIT_SENSOR)

/* Starts the subsystems of flags (the ones they need too), counting each; 0, or -1
   with what this call started undone. */
extern HUX_DECLSPEC int HUX_Init(uint32_t flags);
/* The same as HUX_Init. */
extern HUX_DECLSPEC int HUX_InitSubSystem(uint32_t flags);
/* Drops one start of each subsystem of flags; the last start stops it. */
extern HUX_DECLSPEC void HUX_QuitSubSystem(uint32_t flags);
/* The subsystems of flags that are running (every running one for 0). */
extern HUX_DECLSPEC uint32_t HUX_WasInit(uint32_t flags);
/* Stops every subsystem, forgets the stored hints and frees the library's thread-local values. */
extern HUX_DECLSPEC void HUX_Quit(void);
/* Has no effect on this platform. */
extern HUX_DECLSPEC void HUX_SetMainReady(void);

#ifdef __cplusplus
}
#endif

#endif
