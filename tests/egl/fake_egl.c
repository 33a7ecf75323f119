/* The scripted EGL and GL library of fake_egl.h. A build with
   FAKE_EGL_WITHOUT_SWAP_INTERVAL lacks eglSwapInterval. */
#include "fake_egl.h"

#include <EGL/eglext.h>
#include <stdint.h>
#include <string.h>

#define GL_NO_ERROR 0
#define GL_VERSION 0x1F02
#define GL_EXTENSIONS 0x1F03
#define GL_NUM_EXTENSIONS 0x821D
#define GL_MAJOR_VERSION 0x821B

#define EXPORT __attribute__((visibility("default")))
/* The last entry of the 16-entry display counters, which leaves entries 0 to 14 to the devices. */
#define NATIVE_SLOT 15

/* Both sides share this one instance. Loading a file that is already in the process gives the same
   object, so what the test writes here is what the loaded EGL functions read. */
static FakeEGLScript script;
static FakeEGLLog record;

/* The pointer is to static storage and is the same on each call, so a test may keep it across
   resets. The strings are held by pointer, so whatever a test puts in must outlive its use. */
EXPORT FakeEGLScript *fake_egl_reset(void)
{
    static const FakeEGLConfig rgba8888 = {8, 8, 8, 8, 24, 8, 0, 0};
    /* Zero is the working state for the failure flags, the devices and the configs' slow flag; it
       also leaves gl_indexed empty. */
    memset(&script, 0, sizeof(script));
    memset(&record, 0, sizeof(record));
    script.client_version = "1.5 fake";
    script.display_version = "1.5 fake";
    script.client_extensions = "EGL_EXT_platform_base EGL_EXT_device_enumeration EGL_EXT_platform_device";
    script.display_extensions = "EGL_KHR_create_context EGL_KHR_surfaceless_context EGL_KHR_create_context_no_error";
    script.device_functions = 1;
    script.num_devices = 1;
    script.num_configs = 1;
    script.configs[0] = rgba8888;
    script.error = EGL_BAD_MATCH;
    script.gl_version = "OpenGL ES 3.2 fake";
    script.gl_extensions = "GL_OES_surfaceless_context GL_fake_one";
    script.gl_major = 3;
    return &script;
}

EXPORT FakeEGLScript *fake_egl_script(void)
{
    return &script;
}

EXPORT const FakeEGLLog *fake_egl_log(void)
{
    return &record;
}

static EGLint last_error = EGL_SUCCESS;

/* Sets what the next eglGetError reports. Functions that return a handle call this for the error
   alone and then return their own null value. */
static EGLBoolean Fail(void)
{
    last_error = script.error;
    return EGL_FALSE;
}

static EGLBoolean Succeed(void)
{
    last_error = EGL_SUCCESS;
    return EGL_TRUE;
}

/* Turns a display handle into an index of the counters: 0x101 gives 1, 0x200 gives 15, and
   EGL_NO_DISPLAY gives -1. The bound is the array size, not num_devices, so a result of 0 or more
   can index the arrays. */
static int DisplaySlot(EGLDisplay dpy)
{
    const uintptr_t value = (uintptr_t)dpy;
    if (value == 0x200) {
        return NATIVE_SLOT;
    }
    if (value >= 0x100 && value < 0x100 + FAKE_EGL_MAX) {
        return (int)(value - 0x100);
    }
    return -1;
}

EXPORT EGLDisplay eglGetDisplay(EGLNativeDisplayType display_id)
{
    (void)display_id;
    ++record.get_display_calls;
    return script.native_display_fails ? EGL_NO_DISPLAY : (EGLDisplay)0x200;
}

/* Both platform entry points end here. The platform is recorded before any check, so a refused
   call shows in the log too. */
static EGLDisplay PlatformDisplay(EGLenum platform, void *native)
{
    record.platform = platform;
    if (platform == EGL_PLATFORM_DEVICE_EXT) {
        /* Device handles start at 0x50, so 0x51 is device 1 and gives display 0x101. The range is
           tested before devices[] is read. */
        const intptr_t device = (intptr_t)native - 0x50;
        if (device < 0 || device >= script.num_devices || script.devices[device].no_display) {
            return EGL_NO_DISPLAY;
        }
        return (EGLDisplay)(0x100 + device);
    }
    return script.native_display_fails ? EGL_NO_DISPLAY : (EGLDisplay)0x200;
}

EXPORT EGLDisplay eglGetPlatformDisplay(EGLenum platform, void *native, const EGLAttrib *attribs)
{
    (void)attribs;
    ++record.platform_display_calls;
    return PlatformDisplay(platform, native);
}

static EGLDisplay GetPlatformDisplayEXT(EGLenum platform, void *native, const EGLint *attribs)
{
    (void)attribs;
    ++record.platform_display_ext_calls;
    return PlatformDisplay(platform, native);
}

/* A negative num_devices scripts a failing call, which leaves the count unwritten. Otherwise the
   count is capped at max: three devices and a max of 2 give 0x50 and 0x51. */
static EGLBoolean QueryDevicesEXT(EGLint max, EGLDeviceEXT *devices, EGLint *count)
{
    if (script.num_devices < 0) {
        return Fail();
    }
    *count = script.num_devices < max ? script.num_devices : max;
    for (EGLint i = 0; i < *count; ++i) {
        devices[i] = (EGLDeviceEXT)(intptr_t)(0x50 + i);
    }
    return Succeed();
}

/* The version outputs stay unwritten; the scripted version is to be had from eglQueryString. */
EXPORT EGLBoolean eglInitialize(EGLDisplay dpy, EGLint *major, EGLint *minor)
{
    (void)major;
    (void)minor;
    const int slot = DisplaySlot(dpy);
    if (slot < 0) {
        return Fail();
    }
    /* The native display has no entry of its own in devices[], so this flag does not apply to it. */
    if (slot != NATIVE_SLOT && script.devices[slot].fails_to_initialize) {
        return Fail();
    }
    /* Counts successes, so a display that was refused keeps 0 here although eglTerminate may still
       count it. */
    ++record.initialized[slot];
    return Succeed();
}

EXPORT EGLBoolean eglTerminate(EGLDisplay dpy)
{
    const int slot = DisplaySlot(dpy);
    if (slot >= 0) {
        ++record.terminated[slot];
    }
    return Succeed();
}

/* Knows just the two device functions. Everything else gives NULL and has to be found as an
   exported symbol. */
EXPORT __eglMustCastToProperFunctionPointerType eglGetProcAddress(const char *name)
{
    typedef __eglMustCastToProperFunctionPointerType Fn;
    if (script.device_functions && strcmp(name, "eglQueryDevicesEXT") == 0) {
        return (Fn)QueryDevicesEXT;
    }
    if (script.device_functions && strcmp(name, "eglGetPlatformDisplayEXT") == 0) {
        return (Fn)GetPlatformDisplayEXT;
    }
    return NULL;
}

/* Walks name and value pairs, so an EGL_NONE in the value place, as after EGL_CONFIG_CAVEAT, does
   not end the list. A null list gives the fallback. */
static EGLint Wanted(const EGLint *attribs, EGLint name, EGLint otherwise)
{
    for (; attribs && *attribs != EGL_NONE; attribs += 2) {
        if (attribs[0] == name) {
            return attribs[1];
        }
    }
    return otherwise;
}

/* Sizes and other requested attributes do not filter the configs; apart from the caveat they all
   come back in script order, which leaves the choice to the caller. */
EXPORT EGLBoolean eglChooseConfig(EGLDisplay dpy, const EGLint *attribs, EGLConfig *configs, EGLint size, EGLint *count)
{
    (void)dpy;
    /* The two lists take turns: calls 1 and 3 write entry 0, call 2 writes entry 1. After a call
       the newest list is at (choose_calls - 1) % 2. */
    EGLint *saved = record.choose_attribs[record.choose_calls++ % 2];
    memset(saved, 0, sizeof(record.choose_attribs[0]));
    for (int i = 0; i < 63 && attribs[i] != EGL_NONE; i += 2) {
        saved[i] = attribs[i];
        saved[i + 1] = attribs[i + 1];
        saved[i + 2] = EGL_NONE;
    }
    const int no_slow = Wanted(attribs, EGL_CONFIG_CAVEAT, EGL_DONT_CARE) == EGL_NONE;
    *count = 0;
    for (int i = 0; i < script.num_configs && *count < size; ++i) {
        if (!(no_slow && script.configs[i].slow)) {
            configs[(*count)++] = (EGLConfig)(intptr_t)(i + 1);
        }
    }
    /* Finding no config is a successful call with a count of 0. The scripted error is set all the
       same, for a caller that goes on to report it. */
    if (*count == 0) {
        last_error = script.error;
        return EGL_TRUE;
    }
    return Succeed();
}

EXPORT EGLBoolean eglGetConfigAttrib(EGLDisplay dpy, EGLConfig config, EGLint attribute, EGLint *value)
{
    (void)dpy;
    /* Handles are index + 1, so that the first config is not a null handle. */
    const intptr_t index = (intptr_t)config - 1;
    if (index < 0 || index >= script.num_configs) {
        return Fail();
    }
    const FakeEGLConfig *c = &script.configs[index];
    switch (attribute) {
    case EGL_RED_SIZE: *value = c->red; break;
    case EGL_GREEN_SIZE: *value = c->green; break;
    case EGL_BLUE_SIZE: *value = c->blue; break;
    case EGL_ALPHA_SIZE: *value = c->alpha; break;
    case EGL_DEPTH_SIZE: *value = c->depth; break;
    case EGL_STENCIL_SIZE: *value = c->stencil; break;
    case EGL_NATIVE_VISUAL_ID: *value = c->visual_id; break;
    default: *value = 0; break;
    }
    return Succeed();
}

EXPORT EGLContext eglCreateContext(EGLDisplay dpy, EGLConfig config, EGLContext share, const EGLint *attribs)
{
    (void)dpy;
    (void)config;
    int i = 0;
    /* Stops at 30 values, which leaves room for the EGL_NONE written after the loop. A null list
       is recorded as EGL_NONE alone. */
    for (; attribs && attribs[i] != EGL_NONE && i < 30; ++i) {
        record.context_attribs[i] = attribs[i];
    }
    record.context_attribs[i] = EGL_NONE;
    record.context_share = share;
    if (script.create_context_fails) {
        Fail();
        return EGL_NO_CONTEXT;
    }
    Succeed();
    /* The count rises before it is used, so the first context is 0x301. A scripted failure returns
       earlier and does not count. */
    return (EGLContext)(intptr_t)(0x300 + ++record.contexts_created);
}

EXPORT EGLBoolean eglDestroyContext(EGLDisplay dpy, EGLContext ctx)
{
    (void)dpy;
    (void)ctx;
    ++record.contexts_destroyed;
    return Succeed();
}

EXPORT EGLSurface eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig config, const EGLint *attribs)
{
    (void)dpy;
    (void)config;
    /* The size is noted even when creation then fails; -1 means that the list did not give it. */
    record.pbuffer_width = Wanted(attribs, EGL_WIDTH, -1);
    record.pbuffer_height = Wanted(attribs, EGL_HEIGHT, -1);
    if (script.create_pbuffer_fails) {
        Fail();
        return EGL_NO_SURFACE;
    }
    Succeed();
    return (EGLSurface)(intptr_t)(0x400 + ++record.surfaces_created);
}

EXPORT EGLSurface eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win,
                                         const EGLint *attribs)
{
    (void)win;
    (void)attribs;
    /* Window surfaces share the pbuffer's counter, handles and failure flag. The null list makes
       the recorded size -1 by -1. */
    return eglCreatePbufferSurface(dpy, config, NULL);
}

EXPORT EGLBoolean eglDestroySurface(EGLDisplay dpy, EGLSurface surface)
{
    (void)dpy;
    (void)surface;
    ++record.surfaces_destroyed;
    return Succeed();
}

/* Accepts any combination, also a context without surfaces, so a refusal seen by a test comes from
   the layer above. */
EXPORT EGLBoolean eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx)
{
    (void)dpy;
    ++record.make_current_calls;
    record.draw = draw;
    record.read = read;
    record.current = ctx;
    return Succeed();
}

EXPORT EGLBoolean eglSwapBuffers(EGLDisplay dpy, EGLSurface surface)
{
    (void)dpy;
    return surface ? Succeed() : Fail();
}

#ifndef FAKE_EGL_WITHOUT_SWAP_INTERVAL
/* Any interval is taken, negative ones too. */
EXPORT EGLBoolean eglSwapInterval(EGLDisplay dpy, EGLint interval)
{
    (void)dpy;
    record.swap_interval = interval;
    return Succeed();
}
#endif

EXPORT EGLBoolean eglWaitNative(EGLint engine)
{
    (void)engine;
    return Succeed();
}

EXPORT EGLBoolean eglWaitGL(void)
{
    return Succeed();
}

EXPORT EGLBoolean eglBindAPI(EGLenum api)
{
    record.bound_api = api;
    return Succeed();
}

/* Gives 0 after a reset until eglBindAPI is called. */
EXPORT EGLenum eglQueryAPI(void)
{
    return record.bound_api;
}

EXPORT const char *eglQueryString(EGLDisplay dpy, EGLint name)
{
    const int client = dpy == EGL_NO_DISPLAY;
    switch (name) {
    case EGL_VERSION: return client ? script.client_version : script.display_version;
    case EGL_EXTENSIONS: return client ? script.client_extensions : script.display_extensions;
    default: return NULL;
    }
}

/* Reading clears the error, so a second call in a row gives EGL_SUCCESS. */
EXPORT EGLint eglGetError(void)
{
    const EGLint error = last_error;
    last_error = EGL_SUCCESS;
    return error;
}

/* GL of the client library. */
EXPORT const unsigned char *glGetString(unsigned name)
{
    switch (name) {
    case GL_VERSION: return (const unsigned char *)script.gl_version;
    case GL_EXTENSIONS: return (const unsigned char *)script.gl_extensions;
    default: return NULL;
    }
}

EXPORT const unsigned char *glGetStringi(unsigned name, unsigned index)
{
    ++record.gl_stringi_calls;
    return name == GL_EXTENSIONS && index < FAKE_EGL_MAX ? (const unsigned char *)script.gl_indexed[index] : NULL;
}

EXPORT void glGetIntegerv(unsigned name, int *value)
{
    switch (name) {
    case GL_MAJOR_VERSION: *value = script.gl_major; break;
    case GL_NUM_EXTENSIONS:
        *value = 0;
        /* Counts up to the first NULL, so a gap hides the entries after it. The bound comes first
           to keep a full array from being read past its end. */
        while (*value < FAKE_EGL_MAX && script.gl_indexed[*value]) {
            ++*value;
        }
        break;
    default: *value = 0; break;
    }
}

EXPORT unsigned glGetError(void)
{
    return GL_NO_ERROR;
}
