/* What the drivers without a window system share: one display, window
   framebuffers in plain memory, and frame dumps to BMP files. */
#ifndef HUX_memoryvideo_c_h_
#define HUX_memoryvideo_c_h_

#include "HUX_internal.h"

#include "HUX_sysvideo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What tells one driver's framebuffers from another's. */
typedef struct HUX_MemoryFramebufferKind {
    const char *missing_error; /* update of a window without a framebuffer */
    const char *save_frames;   /* environment variable that turns the dumps on */
    const char *file_format;   /* file name from the window id and the frame number */
    int *frame_count;          /* frames dumped by the driver, never reset */
} HUX_MemoryFramebufferKind;

/* A zeroed device whose driverdata is the kind, with the mode switch (which
   accepts every mode), the framebuffer operations and DeleteDevice filled;
   NULL with "Out of memory". */
HUX_VideoDevice *HUX_CreateMemoryVideoDevice(const HUX_MemoryFramebufferKind *kind);

/* Registers the one display, 1024 x 768 XRGB8888, and lists the mode. */
int HUX_AddMemoryVideoDisplay(HUX_VideoDevice *_this, const HUX_DisplayMode *listed);

#ifdef __cplusplus
}
#endif

#endif
