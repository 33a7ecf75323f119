/* XInput2 (raw motion, device removal, multitouch) and XFixes pointer
   barriers for the X11 driver. */
#ifndef HUX_x11xinput2_h_
#define HUX_x11xinput2_h_

#include "HUX_x11video.h"

/* A confinement change asked for by focus or map events. */
#define X11_BARRIER_FROM_EVENT 1

/* A pointer device that sent raw motion. */
typedef struct X11_XInput2DeviceInfo {
    int device_id;
    HUX_bool relative[2];
    double prev_coords[2];
    Time prev_time;
    struct X11_XInput2DeviceInfo *next;
} X11_XInput2DeviceInfo;

#ifdef __cplusplus
extern "C" {
#endif

void X11_InitXinput2(HUX_VideoDevice *_this);
void X11_InitXfixes(HUX_VideoDevice *_this);
HUX_bool X11_Xinput2IsInitialized(void);
HUX_bool X11_Xinput2IsMultitouchSupported(void);
HUX_bool X11_XfixesIsInitialized(void);

/* 1 when the event was taken as mouse or touch input. */
int X11_HandleXinput2Event(X11_VideoData *videodata, XGenericEventCookie *cookie);

void X11_Xinput2SelectTouch(HUX_VideoDevice *_this, HUX_Window *window);
void X11_Xinput2GrabTouch(HUX_VideoDevice *_this, HUX_Window *window);
void X11_Xinput2UngrabTouch(HUX_VideoDevice *_this, HUX_Window *window);

void X11_InitTouch(HUX_VideoDevice *_this);
void X11_QuitTouch(HUX_VideoDevice *_this);
void X11_ResetTouch(HUX_VideoDevice *_this);

void X11_SetWindowMouseRect(HUX_VideoDevice *_this, HUX_Window *window);
int X11_ConfineCursorWithFlags(HUX_VideoDevice *_this, HUX_Window *window, const HUX_Rect *rect, int flags);
void X11_DestroyPointerBarrier(HUX_VideoDevice *_this, HUX_Window *window);

/* Set bits of the mask take the next values, truncated; the rest are 0. */
void parse_valuators(const double *input_values, const unsigned char *mask, int mask_len, double *output_values,
                     int output_values_len);

/* Frees the raw-motion device list. */
void X11_FreeXinput2Devices(X11_VideoData *videodata);

#ifdef __cplusplus
}
#endif

#endif
