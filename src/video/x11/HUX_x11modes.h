/* Displays and display modes of the X11 driver, through XRandR when the
   server has 1.3 or later. */
#ifndef HUX_x11modes_h_
#define HUX_x11modes_h_

#include "HUX_x11displaydata.h"
#include "HUX_x11video.h"

#ifdef __cplusplus
extern "C" {
#endif

int X11_InitModes(HUX_VideoDevice *_this);
void X11_QuitModes(HUX_VideoDevice *_this);

int X11_GetDisplayBounds(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_Rect *rect);
int X11_GetDisplayUsableBounds(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_Rect *rect);
int X11_GetDisplayDPI(HUX_VideoDevice *_this, HUX_VideoDisplay *display, float *ddpi, float *hdpi, float *vdpi);
void X11_GetDisplayModes(HUX_VideoDevice *_this, HUX_VideoDisplay *display);
int X11_SetDisplayMode(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_DisplayMode *mode);

/* An RRNotify event of the driver's connection. */
void X11_HandleXRandREvent(HUX_VideoDevice *_this, const XEvent *xevent);

/* Puts every display whose mode differs from its desktop mode back, over a
   connection of its own to the named server. */
void X11_RestoreDesktopModes(HUX_VideoDevice *_this, const char *display_name);

/* 0 or -1. */
int get_visualinfo(Display *display, int screen, XVisualInfo *vinfo);
int X11_GetVisualInfoFromVisual(Display *display, Visual *visual, XVisualInfo *vinfo);
/* 0 when unknown. */
uint32_t X11_GetPixelFormatFromVisualInfo(Display *display, XVisualInfo *vinfo);

/* The "Xft.dpi" resource, 0 without one. */
int GetXftDPI(Display *display);

/* The refresh rate of XRandR mode timings, 0 when a total is 0 or the
   rate does not fit an int. */
int CalculateXRandRRefreshRate(const XRRModeInfo *info);

#ifdef __cplusplus
}
#endif

#endif
