/* The EGL layer: libraries and entry points, displays, config choice,
   contexts and surfaces (see HUX_egl_c.h for the calling order). */
#include "HUX_internal.h"

#include <stddef.h>

#include "HUX_egl_c.h"
#include "HUX_video_c.h"
#include "HUX_scoped.h"

namespace {

constexpr const char *DEFAULT_EGL = "libEGL.so.1";
constexpr const char *DEFAULT_GL[] = {"libGL.so.1", "libOpenGL.so.0"};
constexpr const char *DEFAULT_GLES2 = "libGLESv2.so.2";
constexpr const char *DEFAULT_GLES1[] = {"libGLESv1_CM.so.1", "libGLES_CM.so.1"};

/* eglQueryDevicesEXT is asked for at most this many devices. */
constexpr int MAX_DEVICES = 8;
/* eglChooseConfig hands back at most this many configs. */
constexpr int MAX_CONFIGS = 128;

/* An entry point of the record by name. */
struct EntryPoint {
    // The macro makes both members from one token, so a field of HUX_EGL_VideoData must be spelled
    // exactly like the EGL function it holds. A mismatch fails to compile in offsetof.
    const char *name;
    size_t offset;
};
#define HUX_EGL_ENTRY(name)                      \
    {                                            \
#name, offsetof(HUX_EGL_VideoData, name) \
    }

/* Required, looked up in the EGL library in this order. */
constexpr EntryPoint REQUIRED[] = {
    HUX_EGL_ENTRY(eglGetDisplay),
    HUX_EGL_ENTRY(eglInitialize),
    HUX_EGL_ENTRY(eglTerminate),
    HUX_EGL_ENTRY(eglGetProcAddress),
    HUX_EGL_ENTRY(eglChooseConfig),
    HUX_EGL_ENTRY(eglGetConfigAttrib),
    HUX_EGL_ENTRY(eglCreateContext),
    HUX_EGL_ENTRY(eglDestroyContext),
    HUX_EGL_ENTRY(eglCreatePbufferSurface),
    HUX_EGL_ENTRY(eglCreateWindowSurface),
    HUX_EGL_ENTRY(eglDestroySurface),
    HUX_EGL_ENTRY(eglMakeCurrent),
    HUX_EGL_ENTRY(eglSwapBuffers),
    HUX_EGL_ENTRY(eglSwapInterval),
    HUX_EGL_ENTRY(eglWaitNative),
    HUX_EGL_ENTRY(eglWaitGL),
    HUX_EGL_ENTRY(eglBindAPI),
    HUX_EGL_ENTRY(eglQueryAPI),
    HUX_EGL_ENTRY(eglQueryString),
    HUX_EGL_ENTRY(eglGetError),
};
// Adding to or removing from the table means changing this number as well. Each entry listed is a
// hard condition of the load: LoadLibraries fails on the first name the EGL library lacks.
static_assert(HUX_arraysize(REQUIRED) == 20, "the required entry points");

/* Optional, through eglGetProcAddress. */
constexpr EntryPoint EXTENSIONS[] = {
    HUX_EGL_ENTRY(eglQueryDevicesEXT),   HUX_EGL_ENTRY(eglGetPlatformDisplayEXT),   HUX_EGL_ENTRY(eglCreateSyncKHR),
    HUX_EGL_ENTRY(eglDestroySyncKHR),    HUX_EGL_ENTRY(eglDupNativeFenceFDANDROID), HUX_EGL_ENTRY(eglWaitSyncKHR),
    HUX_EGL_ENTRY(eglClientWaitSyncKHR),
};
#undef HUX_EGL_ENTRY

// Writes the pointer's bytes at the field's offset, which lets one loop fill fields of different
// function pointer types. The offset must name a pointer-sized field, and a null function is
// stored like any other value.
void StoreEntry(HUX_EGL_VideoData *egl, const EntryPoint &entry, void *function)
{
    HUX_memcpy((char *)egl + entry.offset, &function, sizeof(function));
}

/* The first of the names that loads, which names receives. */
void *LoadFirst(const char *const *names, size_t count, const char **loaded)
{
    // The order of the names is the order of preference, and later names are not tried once one
    // opens. The loaded name is written only on success, so the caller's value survives when
    // nothing opens.
    for (size_t i = 0; i < count; ++i) {
        if (void *handle = HUX_LoadObject(names[i])) {
            *loaded = names[i];
            return handle;
        }
    }
    return nullptr;
}

/* The GL or GLES library for the asked profile. */
void *LoadClientLibrary(HUX_VideoDevice *_this, const char **loaded)
{
    // The variable is a preference, not a demand: if its library does not open, the choice goes on
    // to the defaults for the profile.
    if (const char *path = HUX_getenv("HUX_VIDEO_GL_DRIVER")) {
        if (void *handle = HUX_LoadObject(path)) {
            *loaded = path;
            return handle;
        }
    }
    const auto &config = _this->gl_config;
    if (config.profile_mask == HUX_GL_CONTEXT_PROFILE_ES) {
        // Versions 2 and 3 of OpenGL ES share one client library, so a major version of 3 also
        // ends up with libGLESv2. Major version 1, or 0, takes the ES 1 names.
        if (config.major_version > 1) {
            return LoadFirst(&DEFAULT_GLES2, 1, loaded);
        }
        return LoadFirst(DEFAULT_GLES1, HUX_arraysize(DEFAULT_GLES1), loaded);
    }
    return LoadFirst(DEFAULT_GL, HUX_arraysize(DEFAULT_GL), loaded);
}

/* An EGL library is one that has eglChooseConfig. */
void *LoadEGL(const char *path)
{
    void *handle = HUX_LoadObject(path);
    // A file that opens but lacks the symbol is closed again and reported as null, so
    // LoadLibraries treats it exactly like a file that did not open and can move on to its next
    // candidate.
    if (handle && !HUX_LoadFunction(handle, "eglChooseConfig")) {
        HUX_UnloadObject(handle);
        handle = nullptr;
    }
    return handle;
}

void UnloadLibraries(HUX_EGL_VideoData *egl)
{
    // Each handle is tested and then cleared, so this also serves a load that stopped halfway, for
    // instance with the GL library open and no EGL library.
    if (egl->egl_dll_handle) {
        HUX_UnloadObject(egl->egl_dll_handle);
        egl->egl_dll_handle = nullptr;
    }
    if (egl->opengl_dll_handle) {
        HUX_UnloadObject(egl->opengl_dll_handle);
        egl->opengl_dll_handle = nullptr;
    }
}

/* Steps of the load after the record exists; -1 with the error text. */
int LoadLibraries(HUX_VideoDevice *_this, HUX_EGL_VideoData *egl, const char *egl_path)
{
    const char *name = nullptr;
    egl->opengl_dll_handle = LoadClientLibrary(_this, &name);
    if (!egl->opengl_dll_handle) {
        return HUX_SetError("Could not initialize OpenGL / GLES library");
    }

    // A given egl_path that does not load is not yet an error. The environment variable or the
    // default name gets a second try, and only its failure ends the load.
    egl->egl_dll_handle = egl_path ? LoadEGL(egl_path) : nullptr;
    if (!egl->egl_dll_handle) {
        const char *path = HUX_getenv("HUX_VIDEO_EGL_DRIVER");
        name = path ? path : DEFAULT_EGL;
        egl->egl_dll_handle = LoadEGL(name);
        if (!egl->egl_dll_handle) {
            return HUX_SetError("Could not load EGL library");
        }
        // The fallback worked, so error text left by the failed try of egl_path must not outlive a
        // successful load.
        HUX_ClearError();
    }

    for (const EntryPoint &entry : REQUIRED) {
        void *function = HUX_LoadFunction(egl->egl_dll_handle, entry.name);
        if (!function) {
            return HUX_SetError("Could not retrieve EGL function %s", entry.name);
        }
        StoreEntry(egl, entry, function);
    }
    for (const EntryPoint &entry : EXTENSIONS) {
        // This loop has to follow the required one, because eglGetProcAddress is itself an entry
        // filled there. Results are stored unchecked, so users of these fields test them for null
        // first, as HUX_EGL_InitializeOffscreen does.
        StoreEntry(egl, entry, (void *)egl->eglGetProcAddress(entry.name));
    }

    // Which name is copied depends on the path taken: the EGL library's when the fallback above
    // was used, but the GL library's, set by LoadClientLibrary, when egl_path itself loaded.
    HUX_strlcpy(_this->gl_config.driver_path, name, sizeof(_this->gl_config.driver_path));
    return 0;
}

/* The version of egl_display, or of the client before there is one. */
void ReadVersion(HUX_EGL_VideoData *egl)
{
    if (!egl->eglQueryString) {
        return;
    }
    // With egl_display still EGL_NO_DISPLAY this asks for the client's version, which older
    // clients answer with null. The version fields then keep their earlier values.
    const char *text = egl->eglQueryString(egl->egl_display, EGL_VERSION);
    if (!text) {
        return;
    }
    int major = 0, minor = 0;
    // Only the leading numbers matter: "1.4 vendor text" gives 1 and 4. Both must parse before
    // either field changes, so a malformed string cannot leave half a version behind.
    if (HUX_sscanf(text, "%d.%d", &major, &minor) == 2) {
        egl->egl_version_major = major;
        egl->egl_version_minor = minor;
    } else {
        HUX_LogWarn(HUX_LOG_CATEGORY_VIDEO, "Could not parse EGL version string: %s", text);
    }
}

bool VersionAtLeast(const HUX_EGL_VideoData *egl, int major, int minor)
{
    // The minor number counts only when the major numbers are equal. Against 1.5, version 1.4
    // fails while 2.0 passes even though its minor number is lower.
    return egl->egl_version_major > major || (egl->egl_version_major == major && egl->egl_version_minor >= minor);
}

/* A display step failed: the GL front sees no library loaded. */
int DisplayFailed(HUX_VideoDevice *_this, const char *message)
{
    // Only the GL front's view is reset here. The record and both libraries stay allocated until
    // HUX_EGL_UnloadLibrary runs.
    _this->gl_config.driver_loaded = 0;
    _this->gl_config.driver_path[0] = '\0';
    return HUX_SetError("%s", message);
}

int NotInitialized(void)
{
    return HUX_SetError("EGL not initialized");
}

/* Appends attribute and value to a list of capacity N, keeping room for the
   closing EGL_NONE. */
template <size_t N>
struct AttributeList {
    EGLint items[N];
    size_t count = 0;

    void Add(EGLint attribute, EGLint value)
    {
        HUX_assert(count + 2 < N);
        // The strict comparison reserves one element for EGL_NONE. With N = 5, pairs go in at
        // counts 0 and 2, and a third is refused because 4 + 2 is not below 5. Where the assertion
        // is compiled out, the extra pair is dropped.
        if (count + 2 < N) {
            items[count++] = attribute;
            items[count++] = value;
        }
    }
    const EGLint *Finish()
    {
        items[count] = EGL_NONE;
        return items;
    }
};

/* Attributes whose config value counts toward a config's score. */
bool IsScoredAttribute(EGLint attribute)
{
    // Buffer size and the sample attributes are left out: they take part in the eglChooseConfig
    // filter but do not affect which of the returned configs wins.
    switch (attribute) {
    case EGL_RED_SIZE:
    case EGL_GREEN_SIZE:
    case EGL_BLUE_SIZE:
    case EGL_ALPHA_SIZE:
    case EGL_DEPTH_SIZE:
    case EGL_STENCIL_SIZE: return true;
    default: return false;
    }
}

EGLint ConfigValue(HUX_EGL_VideoData *egl, EGLConfig config, EGLint attribute)
{
    // EGL leaves the output untouched when the query fails, so the initial 0 is what an unreadable
    // attribute reports.
    EGLint value = 0;
    egl->eglGetConfigAttrib(egl->egl_display, config, attribute, &value);
    return value;
}

/* One pass of the config choice; -1 without an error text when nothing
   fits. */
int PrivateChooseConfig(HUX_VideoDevice *_this, bool require_no_caveat)
{
    HUX_EGL_VideoData *egl = _this->egl_data;
    const auto &config = _this->gl_config;

    AttributeList<64> attribs;
    attribs.Add(EGL_RED_SIZE, config.red_size);
    attribs.Add(EGL_GREEN_SIZE, config.green_size);
    attribs.Add(EGL_BLUE_SIZE, config.blue_size);
    if (require_no_caveat) {
        attribs.Add(EGL_CONFIG_CAVEAT, EGL_NONE);
    }
    const struct {
        EGLint attribute;
        int value;
    } optional[] = {
        {EGL_ALPHA_SIZE, config.alpha_size},
        {EGL_BUFFER_SIZE, config.buffer_size},
        {EGL_DEPTH_SIZE, config.depth_size},
        {EGL_STENCIL_SIZE, config.stencil_size},
        {EGL_SAMPLE_BUFFERS, config.multisamplebuffers},
        {EGL_SAMPLES, config.multisamplesamples},
    };
    for (const auto &item : optional) {
        // Zero means the application did not ask. Leaving the attribute out lets EGL apply its own
        // default and also keeps it out of the score below.
        if (item.value) {
            attribs.Add(item.attribute, item.value);
        }
    }
    if (config.floatbuffers) {
        attribs.Add(EGL_COLOR_COMPONENT_TYPE_EXT, EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT);
    }
    if (egl->is_offscreen) {
        attribs.Add(EGL_SURFACE_TYPE, EGL_PBUFFER_BIT);
    }
    if (config.profile_mask == HUX_GL_CONTEXT_PROFILE_ES) {
        EGLint renderable = EGL_OPENGL_ES_BIT;
        // The ES 3 bit is defined by the extension. Without it, a request for version 3 falls to
        // the next branch and asks for an ES 2 config. Version 1 matches neither branch and keeps
        // the ES 1 bit.
        if (config.major_version > 2 &&
            HUX_EGL_HasExtension(_this, HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_create_context")) {
            renderable = EGL_OPENGL_ES3_BIT_KHR;
        } else if (config.major_version > 1) {
            renderable = EGL_OPENGL_ES2_BIT;
        }
        attribs.Add(EGL_RENDERABLE_TYPE, renderable);
        egl->eglBindAPI(EGL_OPENGL_ES_API);
    } else {
        attribs.Add(EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT);
        egl->eglBindAPI(EGL_OPENGL_API);
    }
    const EGLint *wanted = attribs.Finish();

    EGLConfig configs[MAX_CONFIGS];
    EGLint found = 0;
    // A successful call with no matches counts as failure too, so the code below can rely on at
    // least one config. When more than MAX_CONFIGS match, only those that fit the array are
    // compared.
    if (egl->eglChooseConfig(egl->egl_display, wanted, configs, MAX_CONFIGS, &found) != EGL_TRUE || found <= 0) {
        return -1;
    }

    bool visual_present = false;
    // This first scan decides whether the visual can be insisted on. If no returned config carries
    // it, visual_present stays false and the loop below considers every config instead of
    // rejecting them all.
    if (egl->egl_required_visual_id) {
        for (EGLint i = 0; i < found && !visual_present; ++i) {
            visual_present = ConfigValue(egl, configs[i], EGL_NATIVE_VISUAL_ID) == egl->egl_required_visual_id;
        }
    }

    /* Scores are signed: a config with fewer bits than asked can win. The
       first config of a score keeps it. */
    int best = -1, best_score = 0;
    int best_truecolor = -1, best_truecolor_score = 0;
    for (EGLint i = 0; i < found; ++i) {
        if (visual_present && ConfigValue(egl, configs[i], EGL_NATIVE_VISUAL_ID) != egl->egl_required_visual_id) {
            continue;
        }
        const bool truecolor = ConfigValue(egl, configs[i], EGL_RED_SIZE) == 8 &&
            ConfigValue(egl, configs[i], EGL_GREEN_SIZE) == 8 && ConfigValue(egl, configs[i], EGL_BLUE_SIZE) == 8;
        int score = 0;
        // Stepping by two tests attribute names only. That matters because the caveat pair has
        // EGL_NONE as its value, which would end a walk over single elements too early.
        for (size_t j = 0; wanted[j] != EGL_NONE; j += 2) {
            if (wanted[j + 1] != EGL_DONT_CARE && IsScoredAttribute(wanted[j])) {
                // The score is the surplus over the request, summed over the scored attributes,
                // and the lowest wins. Asking for 8-8-8 with depth 16, a config of 8-8-8 with
                // depth 24 scores 8 and one with depth 16 scores 0.
                score += ConfigValue(egl, configs[i], wanted[j]) - wanted[j + 1];
            }
        }
        if (best < 0 || score < best_score) {
            best = i;
            best_score = score;
        }
        // The best 8-8-8 config is tracked separately because it may lose on score. For a 5-6-5
        // request, an exact config scores 0 and an 8-8-8 one scores 3 + 2 + 3 = 8, other sizes
        // being equal.
        if (truecolor && (best_truecolor < 0 || score < best_truecolor_score)) {
            best_truecolor = i;
            best_truecolor_score = score;
        }
    }
    if (best < 0) {
        return -1;
    }
    egl->egl_config = configs[best];

    /* Few colour bits asked: true colour where there is any. */
    if (config.red_size + config.green_size + config.blue_size <= 16 && best_truecolor >= 0) {
        // A 5-6-5 request sums to 16 and is moved to the 8-8-8 config here, while an 8-8-8 request
        // sums to 24 and keeps the best score. The candidate already passed the visual test in the
        // loop.
        egl->egl_config = configs[best_truecolor];
    }
    return 0;
}

}  // namespace

HUX_INTERNAL const char *HUX_EGL_GetErrorName(EGLint eglErrorCode)
{
    static const char *const error_names[] = {
        "EGL_SUCCESS",       "EGL_NOT_INITIALIZED", "EGL_BAD_ACCESS",        "EGL_BAD_ALLOC",
        "EGL_BAD_ATTRIBUTE", "EGL_BAD_CONFIG",      "EGL_BAD_CONTEXT",       "EGL_BAD_CURRENT_SURFACE",
        "EGL_BAD_DISPLAY",   "EGL_BAD_MATCH",       "EGL_BAD_NATIVE_PIXMAP", "EGL_BAD_NATIVE_WINDOW",
        "EGL_BAD_PARAMETER", "EGL_BAD_SURFACE",     "EGL_CONTEXT_LOST",
    };
    static_assert(EGL_SUCCESS == 0x3000 && EGL_CONTEXT_LOST == 0x300E, "the named codes run from 0x3000");
    // The code's distance from EGL_SUCCESS is the table index: 0x3009 gives 9, "EGL_BAD_MATCH".
    // The names must therefore stay in numeric order without gaps.
    const EGLint index = eglErrorCode - EGL_SUCCESS;
    if (index < 0 || index >= (EGLint)HUX_arraysize(error_names)) {
        return "";
    }
    return error_names[index];
}

HUX_INTERNAL int HUX_EGL_SetErrorEx(const char *message, const char *eglFunctionName, EGLint eglErrorCode)
{
    const char *name = HUX_EGL_GetErrorName(eglErrorCode);
    char code[32];
    // A code outside the table comes back as an empty name, and its hexadecimal form is reported
    // instead, so the message still identifies the error.
    if (!*name) {
        HUX_snprintf(code, sizeof(code), "0x%x", (unsigned)eglErrorCode);
        name = code;
    }
    return HUX_SetError("%s (call to %s failed, reporting an error of %s)", message, eglFunctionName, name);
}

HUX_INTERNAL HUX_bool HUX_EGL_HasExtension(HUX_VideoDevice *_this, HUX_EGL_ExtensionType type, const char *ext)
{
    // Extension lists are separated by spaces, so a name containing one could not be a single word
    // of the list.
    if (!ext || !*ext || HUX_strchr(ext, ' ')) {
        return HUX_FALSE;
    }
    if (const char *veto = HUX_getenv(ext)) {
        // A value of 1 hides the name as a display extension, 2 as a client extension and 3 as
        // both. Text that is not a number reads as 0 and hides nothing.
        const int hidden = HUX_atoi(veto);
        if ((type == HUX_EGL_DISPLAY_EXTENSION && (hidden & 1)) || (type == HUX_EGL_CLIENT_EXTENSION && (hidden & 2))) {
            return HUX_FALSE;
        }
    }
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (!egl || !egl->eglQueryString) {
        return HUX_FALSE;
    }
    const char *list;
    switch (type) {
    case HUX_EGL_DISPLAY_EXTENSION: list = egl->eglQueryString(egl->egl_display, EGL_EXTENSIONS); break;
    case HUX_EGL_CLIENT_EXTENSION: list = egl->eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS); break;
    default: return HUX_FALSE;
    }
    return list && HUX_IsWordInList(list, ext);
}

HUX_INTERNAL void *HUX_EGL_GetProcAddress(HUX_VideoDevice *_this, const char *proc)
{
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (!egl) {
        return nullptr;
    }
    /* From EGL 1.5 eglGetProcAddress answers for core functions too. */
    const bool egl15 = VersionAtLeast(egl, 1, 5);
    void *function = nullptr;
    if (egl15) {
        function = (void *)egl->eglGetProcAddress(proc);
    }
    // Before EGL 1.5 the client library is asked first, since eglGetProcAddress was not required
    // to know core functions and may return a non-null pointer for a name it does not support.
    // From 1.5 on the order is reversed and the library is the fallback.
    if (!function && egl->opengl_dll_handle) {
        function = HUX_LoadFunction(egl->opengl_dll_handle, proc);
    }
    if (!function && !egl15) {
        function = (void *)egl->eglGetProcAddress(proc);
    }
    return function;
}

HUX_INTERNAL int HUX_EGL_LoadLibraryOnly(HUX_VideoDevice *_this, const char *egl_path)
{
    if (_this->egl_data) {
        return HUX_SetError("EGL context already created");
    }
    HUX_EGL_VideoData *egl = hux::HeapObject<HUX_EGL_VideoData>();
    if (!egl) {
        return -1;
    }
    _this->egl_data = egl;
    if (LoadLibraries(_this, egl, egl_path) < 0) {
        // The libraries must be closed before the record that holds their handles is freed.
        // Clearing egl_data afterwards lets a later load start afresh and makes
        // HUX_EGL_UnloadLibrary return at once.
        UnloadLibraries(egl);
        HUX_free(egl);
        _this->egl_data = nullptr;
        return -1;
    }
    return 0;
}

HUX_INTERNAL int HUX_EGL_LoadLibrary(HUX_VideoDevice *_this, const char *egl_path, NativeDisplayType native_display,
                                     EGLenum platform)
{
    if (HUX_EGL_LoadLibraryOnly(_this, egl_path) < 0) {
        return -1;
    }
    HUX_EGL_VideoData *egl = _this->egl_data;
    egl->egl_display = EGL_NO_DISPLAY;

    if (platform) {
        /* The client's version; only EGL 1.5 itself is known to have the
           core platform call. */
        ReadVersion(egl);
        if (egl->egl_version_major == 1 && egl->egl_version_minor == 5) {
            egl->eglGetPlatformDisplay =
                (PFNEGLGETPLATFORMDISPLAYPROC)HUX_LoadFunction(egl->egl_dll_handle, "eglGetPlatformDisplay");
            if (!egl->eglGetPlatformDisplay) {
                return HUX_SetError("Could not retrieve EGL function eglGetPlatformDisplay");
            }
        }
        if (egl->eglGetPlatformDisplay) {
            egl->egl_display = egl->eglGetPlatformDisplay(platform, (void *)native_display, nullptr);
        } else if (HUX_EGL_HasExtension(_this, HUX_EGL_CLIENT_EXTENSION, "EGL_EXT_platform_base")) {
            egl->eglGetPlatformDisplayEXT =
                (PFNEGLGETPLATFORMDISPLAYEXTPROC)HUX_EGL_GetProcAddress(_this, "eglGetPlatformDisplayEXT");
            if (egl->eglGetPlatformDisplayEXT) {
                egl->egl_display = egl->eglGetPlatformDisplayEXT(platform, (void *)native_display, nullptr);
            }
        }
    }
    // Reached with no display when platform is 0, when neither platform call is available, or when
    // the one used returned none. The plain eglGetDisplay then serves as the last resort.
    if (egl->egl_display == EGL_NO_DISPLAY) {
        egl->egl_display = egl->eglGetDisplay(native_display);
    }
    if (egl->egl_display == EGL_NO_DISPLAY) {
        return DisplayFailed(_this, "Could not get EGL display");
    }
    if (egl->eglInitialize(egl->egl_display, nullptr, nullptr) != EGL_TRUE) {
        return DisplayFailed(_this, "Could not initialize EGL");
    }
    // This replaces the client's version with that of the initialised display.
    // HUX_EGL_GetProcAddress and HUX_EGL_CreateContext base their 1.5 checks on it.
    ReadVersion(egl);
    egl->is_offscreen = 0;
    return 0;
}

HUX_INTERNAL int HUX_EGL_InitializeOffscreen(HUX_VideoDevice *_this, int)
{
    if (_this->gl_config.driver_loaded <= 0) {
        return HUX_SetError("HUX_EGL_LoadLibraryOnly() has not been called or has failed.");
    }
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (!egl->eglQueryDevicesEXT) {
        return HUX_SetError("eglQueryDevicesEXT is missing (EXT_device_enumeration not supported by the drivers?)");
    }
    if (!egl->eglGetPlatformDisplayEXT) {
        return HUX_SetError("eglGetPlatformDisplayEXT is missing (EXT_platform_base not supported by the drivers?)");
    }

    EGLDeviceEXT devices[MAX_DEVICES];
    EGLint count = 0;
    if (egl->eglQueryDevicesEXT(MAX_DEVICES, devices, &count) != EGL_TRUE) {
        return HUX_SetError("eglQueryDevicesEXT() failed");
    }

    if (const char *hint = HUX_GetHint("HUX_HINT_EGL_DEVICE")) {
        const int index = HUX_atoi(hint);
        // The hint is an index into the enumerated list, so with three devices 0 to 2 are
        // accepted. Text that is not a number reads as 0 and picks the first device. A device
        // named this way has no fallback if it fails.
        if (index < 0 || index >= count) {
            return HUX_SetError("Invalid EGL device is requested.");
        }
        egl->egl_display = egl->eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[index], nullptr);
        if (egl->egl_display == EGL_NO_DISPLAY) {
            return HUX_SetError("eglGetPlatformDisplayEXT() failed.");
        }
        if (egl->eglInitialize(egl->egl_display, nullptr, nullptr) != EGL_TRUE) {
            return HUX_SetError("Could not initialize EGL");
        }
    } else {
        bool found = false;
        for (EGLint i = 0; i < count && !found; ++i) {
            egl->egl_display = egl->eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
            if (egl->egl_display == EGL_NO_DISPLAY) {
                continue;
            }
            found = egl->eglInitialize(egl->egl_display, nullptr, nullptr) == EGL_TRUE;
            if (!found) {
                egl->eglTerminate(egl->egl_display);
                // Clearing the display after terminating it keeps HUX_EGL_UnloadLibrary from
                // terminating it again if this was the last device tried.
                egl->egl_display = EGL_NO_DISPLAY;
            }
        }
        if (!found) {
            return HUX_SetError("Could not find a valid EGL device to initialize");
        }
    }
    ReadVersion(egl);
    egl->is_offscreen = 1;
    return 0;
}

HUX_INTERNAL void HUX_EGL_UnloadLibrary(HUX_VideoDevice *_this)
{
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (!egl) {
        return;
    }
    // The display has to be terminated while the EGL library is still loaded, because eglTerminate
    // points into it. After HUX_EGL_LoadLibraryOnly alone there may be no display, and this step
    // is skipped.
    if (egl->egl_display) {
        egl->eglTerminate(egl->egl_display);
        egl->egl_display = nullptr;
    }
    UnloadLibraries(egl);
    HUX_free(egl);
    _this->egl_data = nullptr;
}

HUX_INTERNAL void HUX_EGL_SetRequiredVisualId(HUX_VideoDevice *_this, int visual_id)
{
    if (_this->egl_data) {
        _this->egl_data->egl_required_visual_id = visual_id;
    }
}

HUX_INTERNAL int HUX_EGL_ChooseConfig(HUX_VideoDevice *_this)
{
    if (!_this->egl_data) {
        return NotInitialized();
    }
    // The first pass accepts only configs without a caveat. The second drops that condition and is
    // otherwise the same, so a slow config is used, and logged, only after the first pass found
    // nothing.
    if (PrivateChooseConfig(_this, true) == 0) {
        return 0;
    }
    if (PrivateChooseConfig(_this, false) < 0) {
        return HUX_EGL_SetErrorEx("Couldn't find matching EGL config", "eglChooseConfig",
                                  _this->egl_data->eglGetError());
    }
    HUX_Log("HUX_EGL_ChooseConfig: found a slow EGL config");
    return 0;
}

HUX_INTERNAL HUX_GLContext HUX_EGL_CreateContext(HUX_VideoDevice *_this, EGLSurface egl_surface)
{
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (!egl) {
        NotInitialized();
        return nullptr;
    }
    const auto &config = _this->gl_config;
    const bool es = config.profile_mask == HUX_GL_CONTEXT_PROFILE_ES;
    EGLContext share = config.share_with_current_context ? (EGLContext)HUX_GL_GetCurrentContext() : EGL_NO_CONTEXT;

    AttributeList<12> attribs;
    // Requests that need no extension: desktop GL below 3 without profile or flags, and ES x.0
    // without flags. ES 3.0 thus passes just a client version of 3, while ES 3.1 and desktop 3.0
    // need EGL_KHR_create_context.
    const bool plain = (config.major_version < 3 || (config.minor_version == 0 && es)) && config.flags == 0 &&
        (config.profile_mask == 0 || es);
    if (plain) {
        if (es) {
            attribs.Add(EGL_CONTEXT_CLIENT_VERSION, config.major_version > 1 ? config.major_version : 1);
        }
    } else {
        if (!HUX_EGL_HasExtension(_this, HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_create_context")) {
            HUX_SetError("Could not create EGL context (context attributes are not supported)");
            return nullptr;
        }
        attribs.Add(EGL_CONTEXT_MAJOR_VERSION_KHR, config.major_version);
        attribs.Add(EGL_CONTEXT_MINOR_VERSION_KHR, config.minor_version);
        /* The library's profile and flag bits are EGL's. */
        if (config.profile_mask != 0 && !es) {
            attribs.Add(EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR, config.profile_mask);
        }
        if (config.flags) {
            attribs.Add(EGL_CONTEXT_FLAGS_KHR, config.flags);
        }
    }
    if (config.no_error && HUX_EGL_HasExtension(_this, HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_create_context_no_error")) {
        attribs.Add(EGL_CONTEXT_OPENGL_NO_ERROR_KHR, config.no_error);
    }
    const EGLint *list = attribs.Finish();

    // The API is remembered because eglCreateContext works on the API bound to the calling thread,
    // and HUX_EGL_MakeCurrent must bind the same one again on whatever thread it runs.
    egl->apitype = es ? EGL_OPENGL_ES_API : EGL_OPENGL_API;
    egl->eglBindAPI(egl->apitype);
    EGLContext context = egl->eglCreateContext(egl->egl_display, egl->egl_config, share, list);
    if (context == EGL_NO_CONTEXT) {
        HUX_EGL_SetErrorEx("Could not create EGL context", "eglCreateContext", egl->eglGetError());
        return nullptr;
    }

    egl->egl_swapinterval = 0;
    if (HUX_EGL_MakeCurrent(_this, egl_surface, context) < 0) {
        // The context exists by now but the caller will not receive it, so it has to be destroyed
        // here.
        HUX_EGL_DeleteContext(_this, context);
        return nullptr;
    }

    /* Whether the context may later be made current without a surface. */
    if (VersionAtLeast(egl, 1, 5) ||
        HUX_EGL_HasExtension(_this, HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_surfaceless_context")) {
        if (es) {
            // ES states the ability through its own extension, while desktop GL is judged by a
            // major version of 3 or more. The flag is only ever raised here, so a context that
            // lacks the ability leaves it unchanged.
            if (HUX_GL_ExtensionSupported("GL_OES_surfaceless_context")) {
                _this->gl_allow_no_surface = HUX_TRUE;
            }
        } else {
            typedef void (*GetIntegervFn)(EGLenum name, EGLint * value);
            GetIntegervFn glGetIntegerv = (GetIntegervFn)HUX_GL_GetProcAddress("glGetIntegerv");
            if (glGetIntegerv) {
                constexpr EGLenum gl_major_version = 0x821B; /* GL_MAJOR_VERSION */
                EGLint major = 0;
                glGetIntegerv(gl_major_version, &major);
                if (major >= 3) {
                    _this->gl_allow_no_surface = HUX_TRUE;
                }
            }
        }
    }
    return (HUX_GLContext)context;
}

HUX_INTERNAL int HUX_EGL_MakeCurrent(HUX_VideoDevice *_this, EGLSurface egl_surface, HUX_GLContext context)
{
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (!egl) {
        return NotInitialized();
    }
    if (!egl->eglMakeCurrent) {
        // Without the entry point, a request to release has nothing to do and succeeds. A request
        // to bind anything is an error.
        return !egl_surface && !context ? 0 : NotInitialized();
    }
    /* The bound API is per thread. */
    if (egl->eglBindAPI) {
        egl->eglBindAPI(egl->apitype);
    }
    if (!context || (!egl_surface && !_this->gl_allow_no_surface)) {
        // Releasing reports success whatever EGL answers. A context given without a surface also
        // lands here until gl_allow_no_surface is raised, so a result of 0 does not by itself mean
        // that the context is current.
        egl->eglMakeCurrent(egl->egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return 0;
    }
    if (egl->eglMakeCurrent(egl->egl_display, egl_surface, egl_surface, (EGLContext)context) != EGL_TRUE) {
        return HUX_EGL_SetErrorEx("Unable to make EGL context current", "eglMakeCurrent", egl->eglGetError());
    }
    return 0;
}

HUX_INTERNAL int HUX_EGL_SetSwapInterval(HUX_VideoDevice *_this, int interval)
{
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (!egl) {
        return NotInitialized();
    }
    if (interval < 0) {
        return HUX_SetError("Late swap tearing currently unsupported");
    }
    if (egl->eglSwapInterval(egl->egl_display, interval) != EGL_TRUE) {
        return HUX_EGL_SetErrorEx("Unable to set the EGL swap interval", "eglSwapInterval", egl->eglGetError());
    }
    // Recorded only after EGL accepts the call, so a refused interval leaves the earlier value for
    // HUX_EGL_GetSwapInterval. It is the value asked for; EGL may clamp it to the config's limits.
    egl->egl_swapinterval = interval;
    return 0;
}

HUX_INTERNAL int HUX_EGL_GetSwapInterval(HUX_VideoDevice *_this)
{
    if (!_this->egl_data) {
        NotInitialized();
        // The result is an interval rather than a status, so a missing record reads as 0 and shows
        // only in the error text.
        return 0;
    }
    return _this->egl_data->egl_swapinterval;
}

HUX_INTERNAL int HUX_EGL_SwapBuffers(HUX_VideoDevice *_this, EGLSurface egl_surface)
{
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (!egl) {
        return NotInitialized();
    }
    if (egl->eglSwapBuffers(egl->egl_display, egl_surface) != EGL_TRUE) {
        return HUX_EGL_SetErrorEx("unable to show color buffer in an OS-native window", "eglSwapBuffers",
                                  egl->eglGetError());
    }
    return 0;
}

HUX_INTERNAL void HUX_EGL_DeleteContext(HUX_VideoDevice *_this, HUX_GLContext context)
{
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (egl && context) {
        egl->eglDestroyContext(egl->egl_display, (EGLContext)context);
    }
}

HUX_INTERNAL EGLSurface HUX_EGL_CreateSurface(HUX_VideoDevice *_this, NativeWindowType nw)
{
    // The choice also rejects a missing record, which is why egl_data is used below without a
    // test. It overwrites egl_config, the config that a following HUX_EGL_CreateContext uses, so
    // the surface comes first.
    if (HUX_EGL_ChooseConfig(_this) < 0) {
        return EGL_NO_SURFACE;
    }
    HUX_EGL_VideoData *egl = _this->egl_data;
    AttributeList<5> attribs;
    if (_this->gl_config.framebuffer_srgb_capable) {
        if (!HUX_EGL_HasExtension(_this, HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_gl_colorspace")) {
            HUX_SetError("EGL implementation does not support sRGB system framebuffers");
            return EGL_NO_SURFACE;
        }
        attribs.Add(EGL_GL_COLORSPACE_KHR, EGL_GL_COLORSPACE_SRGB_KHR);
    }
    if (HUX_EGL_HasExtension(_this, HUX_EGL_DISPLAY_EXTENSION, "EGL_EXT_present_opaque")) {
        const bool transparent = HUX_GetHintBoolean("HUX_VIDEO_EGL_ALLOW_TRANSPARENCY", HUX_FALSE);
        // The attribute is given in both cases once the extension exists, so the hint decides
        // explicitly. Together with the colour space pair this fills the list: four items and the
        // closing EGL_NONE.
        attribs.Add(EGL_PRESENT_OPAQUE_EXT, transparent ? EGL_FALSE : EGL_TRUE);
    }
    EGLSurface surface = egl->eglCreateWindowSurface(egl->egl_display, egl->egl_config, nw, attribs.Finish());
    if (surface == EGL_NO_SURFACE) {
        HUX_EGL_SetErrorEx("unable to create an EGL window surface", "eglCreateWindowSurface", egl->eglGetError());
    }
    return surface;
}

HUX_INTERNAL EGLSurface HUX_EGL_CreateOffscreenSurface(HUX_VideoDevice *_this, int width, int height)
{
    if (HUX_EGL_ChooseConfig(_this) < 0) {
        return EGL_NO_SURFACE;
    }
    HUX_EGL_VideoData *egl = _this->egl_data;
    AttributeList<5> attribs;
    attribs.Add(EGL_WIDTH, width);
    attribs.Add(EGL_HEIGHT, height);
    return egl->eglCreatePbufferSurface(egl->egl_display, egl->egl_config, attribs.Finish());
}

HUX_INTERNAL void HUX_EGL_DestroySurface(HUX_VideoDevice *_this, EGLSurface egl_surface)
{
    HUX_EGL_VideoData *egl = _this->egl_data;
    if (egl && egl_surface != EGL_NO_SURFACE) {
        egl->eglDestroySurface(egl->egl_display, egl_surface);
    }
}
