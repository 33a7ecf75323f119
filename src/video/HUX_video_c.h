/* Internal helpers shared by the parts of the video core. */
#ifndef HUX_video_c_h_
#define HUX_video_c_h_

#include "HUX_internal.h"

#include "HUX_sysvideo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The device, or NULL with "Video subsystem has not been initialized". */
HUX_VideoDevice *HUX_CheckVideo(void);
/* The device when window is one of its live windows, else NULL with the
   uninitialised-video error or "Invalid window". The list is searched, so a
   stale handle is never read. */
HUX_VideoDevice *HUX_CheckWindow(HUX_Window *window);
/* The device when index names one of its displays, else NULL with the
   uninitialised-video or the range error. */
HUX_VideoDevice *HUX_CheckDisplayIndex(int displayIndex);

/* Bounds of a display that exists: the driver's answer, else side by side
   after the display before it. */
void HUX_DisplayBounds(HUX_VideoDevice *_this, int displayIndex, HUX_Rect *rect);
/* The answer of a driver that knows a display's origin: the current mode
   there. 0. */
inline int HUX_DisplayBoundsAt(const HUX_VideoDisplay *display, int x, int y, HUX_Rect *rect)
{
    *rect = {x, y, display->current_mode.w, display->current_mode.h};
    return 0;
}
/* The display a window lies on, without the validity test; -1 for none. */
int HUX_WindowDisplayIndex(HUX_Window *window);
/* The mode a window uses in fullscreen, without the validity test. */
int HUX_WindowFullscreenMode(HUX_Window *window, HUX_DisplayMode *mode);

/* Display named by the low 16 bits of x when x is undefined or centred,
   else of y; 0 when it names no display; -1 when neither is special or no
   display exists. */
int HUX_DisplayIndexOfPosition(int x, int y);
/* Centres the coordinates that are centred (and, with undefined_too, those
   that are undefined) for a w x h window on the display. */
void HUX_CenterOnDisplay(int displayIndex, int w, int h, int *x, int *y, HUX_bool undefined_too);

inline bool HUX_IsSpecialPosition(int v)
{
    return HUX_WINDOWPOS_ISUNDEFINED((uint32_t)v) || HUX_WINDOWPOS_ISCENTERED((uint32_t)v);
}

inline bool HUX_IsDesktopFullscreen(uint32_t flags)
{
    return (flags & HUX_WINDOW_FULLSCREEN_DESKTOP) == HUX_WINDOW_FULLSCREEN_DESKTOP;
}

inline bool DisableDisplayModeSwitching(const HUX_VideoDevice *_this)
{
    return (_this->quirk_flags & HUX_VIDEO_QUIRK_DISABLE_DISPLAY_MODE_SWITCHING) != 0;
}

inline bool DisableUnsetFullscreenOnMinimize(const HUX_VideoDevice *_this)
{
    return (_this->quirk_flags & HUX_VIDEO_QUIRK_DISABLE_UNSET_FULLSCREEN_ON_MINIMIZE) != 0;
}

/* Frees the window surface and, once the surface path was chosen, the
   driver's framebuffer. */
void HUX_DestroyWindowSurface(HUX_VideoDevice *_this, HUX_Window *window);

/* The device when window is live and carries flag, else NULL with the
   window test's error or error. */
HUX_VideoDevice *HUX_CheckGraphicsWindow(HUX_Window *window, uint32_t flag, const char *error);

/* A library loaded through the driver and counted: the GL library, the
   Vulkan loader. */
typedef struct HUX_CountedLibrary {
    const char *kind;           /* for the unsupported text: "OpenGL", "Vulkan" */
    const char *already_loaded; /* another path named while loaded */
    int *count;
    const char *loaded_path; /* as the driver stored it */
    int (*load)(HUX_VideoDevice *_this, const char *path);
    void (*unload)(HUX_VideoDevice *_this);
    bool unload_after_failure;
} HUX_CountedLibrary;

/* Loads through the driver when nothing is loaded, else accepts no path or
   the loaded one; a success counts. 0 or -1. */
int HUX_LoadCountedLibrary(HUX_VideoDevice *_this, const HUX_CountedLibrary *library, const char *path);
/* Drops one count; the last unloads through the driver. */
void HUX_UnloadCountedLibrary(HUX_VideoDevice *_this, const HUX_CountedLibrary *library);

/* The driver's drawable size of a live window, else its size in pixels. */
typedef void (*HUX_VideoDevice::*HUX_DrawableSizeSlot)(HUX_VideoDevice *_this, HUX_Window *window, int *w, int *h);
void HUX_GetDrawableSize(HUX_Window *window, int *w, int *h, HUX_DrawableSizeSlot slot);

/* word, not empty, is one of the blank-separated words of list (the GL and
   EGL extension lists). */
HUX_bool HUX_IsWordInList(const char *list, const char *word);

/* Reports whether the window accepts drops to the driver. */
void HUX_UpdateDragAndDrop(HUX_VideoDevice *_this, HUX_Window *window);

#ifdef __cplusplus
}
#endif

#endif
