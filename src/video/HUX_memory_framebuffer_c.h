/* Window framebuffers in plain memory, with optional frame dumps to BMP
   files, shared by the dummy and offscreen drivers. */
#ifndef HUX_memory_framebuffer_c_h_
#define HUX_memory_framebuffer_c_h_

#include "HUX_internal.h"

#include "HUX_sysvideo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What tells one driver's framebuffers from the other's. */
typedef struct HUX_MemoryFramebufferKind {
    const char *missing_error; /* update of a window without a framebuffer */
    const char *save_frames;   /* environment variable that turns the dumps on */
    const char *file_format;   /* file name from the window id and the frame number */
    int *frame_count;          /* frames dumped by the driver, never reset */
} HUX_MemoryFramebufferKind;

int HUX_CreateMemoryFramebuffer(HUX_Window *window, uint32_t *format, void **pixels, int *pitch);
int HUX_UpdateMemoryFramebuffer(const HUX_MemoryFramebufferKind *kind, HUX_Window *window);
void HUX_DestroyMemoryFramebuffer(HUX_Window *window);

#ifdef __cplusplus
}
#endif

#endif
