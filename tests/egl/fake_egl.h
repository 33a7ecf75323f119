/* A scripted EGL and GL library for the EGL layer's tests: the test links
   it and scripts it; the library under test loads the same file through
   "HUX_VIDEO_EGL_DRIVER" and "HUX_VIDEO_GL_DRIVER". Handles are small
   numbers: display of device i is 0x100 + i, the native display 0x200,
   config i is i + 1, contexts 0x300 + n, surfaces 0x400 + n. */
#ifndef fake_egl_h_
#define fake_egl_h_

#include <EGL/egl.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FAKE_EGL_MAX 16

typedef struct FakeEGLConfig {
    EGLint red, green, blue, alpha, depth, stencil;
    EGLint visual_id;
    int slow; /* left out while EGL_CONFIG_CAVEAT EGL_NONE is asked */
} FakeEGLConfig;

typedef struct FakeEGLDevice {
    int no_display; /* eglGetPlatformDisplayEXT gives EGL_NO_DISPLAY */
    int fails_to_initialize;
} FakeEGLDevice;

typedef struct FakeEGLScript {
    const char *client_version; /* eglQueryString(EGL_NO_DISPLAY, EGL_VERSION) */
    const char *display_version;
    const char *client_extensions;
    const char *display_extensions;
    int device_functions; /* eglGetProcAddress gives the device-enumeration entries */
    int num_devices;
    FakeEGLDevice devices[FAKE_EGL_MAX];
    int num_configs;
    FakeEGLConfig configs[FAKE_EGL_MAX];
    int native_display_fails; /* eglGetDisplay and the platform calls give no display */
    int create_context_fails;
    int create_pbuffer_fails;
    EGLint error; /* what eglGetError reports after a failure */

    /* GL of the client library. */
    const char *gl_version;
    const char *gl_extensions;            /* glGetString(GL_EXTENSIONS) */
    const char *gl_indexed[FAKE_EGL_MAX]; /* glGetStringi(GL_EXTENSIONS, i), NULL ends */
    int gl_major;                         /* glGetIntegerv(GL_MAJOR_VERSION) */
} FakeEGLScript;

typedef struct FakeEGLLog {
    EGLint choose_attribs[2][64]; /* the last two eglChooseConfig lists */
    int choose_calls;
    EGLint context_attribs[32]; /* the last eglCreateContext list; EGL_NONE alone for none */
    EGLContext context_share;
    int contexts_created, contexts_destroyed;
    EGLenum bound_api; /* last eglBindAPI */
    int get_display_calls, platform_display_calls, platform_display_ext_calls;
    EGLenum platform;                                        /* of the last platform call */
    int initialized[FAKE_EGL_MAX], terminated[FAKE_EGL_MAX]; /* by device; the native display is entry 15 */
    int make_current_calls;
    EGLSurface draw, read; /* of the last eglMakeCurrent */
    EGLContext current;
    EGLint pbuffer_width, pbuffer_height;
    int surfaces_created, surfaces_destroyed;
    EGLint swap_interval;
    int gl_stringi_calls;
} FakeEGLLog;

/* The script, reset to a working EGL 1.5 with one device and one 8/8/8/8
   config; the log is cleared too. */
FakeEGLScript *fake_egl_reset(void);
FakeEGLScript *fake_egl_script(void);
const FakeEGLLog *fake_egl_log(void);

#ifdef __cplusplus
}
#endif

#endif
