/* The OpenGL front: the attribute block, the counted library load, the
   extension test, contexts and the current window and context per thread.
   The driver's GL operations do the window-system work. */
#include "HUX_internal.h"

#include <GL/gl.h>

#include "HUX_video_c.h"

namespace {

using GLConfig = decltype(HUX_VideoDevice::gl_config);

/* The highest bit of the context flags that HUX_GLcontextFlag defines. */
constexpr int KNOWN_CONTEXT_FLAGS = 0xF;

/* How an attribute is read back. */
enum class Get : uint8_t {
    Stored,     /* the stored value */
    Integer,    /* glGetIntegerv of query */
    Attachment, /* the attachment of framebuffer 0 on GL 3 or later, else query */
    ColourSum,  /* the four colour sizes, each read as Attachment */
    NonZero,    /* 1 when the stored value is not 0 */
    EglProfile, /* 1 when the profile is ES */
    Refused,    /* set, but not read back */
};

/* How an attribute is set. */
enum class Set : uint8_t {
    // The value is taken as it comes, without a range check.
    Store,
    EglProfile,   /* the ES profile or none */
    ContextFlags, /* the flags that HUX_GLcontextFlag defines */
    ProfileMask,  /* one of the profiles, or 0 */
};

// One row drives three functions: HUX_GL_ResetAttributes writes initial, HUX_GL_SetAttribute
// follows set and HUX_GL_GetAttribute follows get. Setting and reading are independent: red_size
// is stored as a request but read back from the current context.
struct Attribute {
    int GLConfig::*field; /* nullptr: stored elsewhere */
    int initial;          /* after a reset */
    Set set;
    Get get;
    GLenum query;                 /* glGetIntegerv name */
    GLenum attachment, parameter; /* framebuffer-attachment form */
};

// Reads back what was requested, which need not be what a context got.
constexpr Attribute Stored(int GLConfig::*field, int initial)
{
    return {field, initial, Set::Store, Get::Stored, 0, 0, 0};
}

// Reads back from the current context; the field only holds the request.
constexpr Attribute Queried(int GLConfig::*field, int initial, GLenum query)
{
    return {field, initial, Set::Store, Get::Integer, query, 0, 0};
}

// query serves contexts before GL 3. The other two names serve later ones, as the core profile has
// dropped the bit-size queries.
constexpr Attribute Attached(int GLConfig::*field, int initial, GLenum query, GLenum attachment, GLenum parameter)
{
    return {field, initial, Set::Store, Get::Attachment, query, attachment, parameter};
}

/* Indexed by HUX_GLattr. */
constexpr Attribute ATTRIBUTES[] = {
    Attached(&GLConfig::red_size, 3, GL_RED_BITS, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE),
    Attached(&GLConfig::green_size, 3, GL_GREEN_BITS, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE),
    Attached(&GLConfig::blue_size, 2, GL_BLUE_BITS, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE),
    Attached(&GLConfig::alpha_size, 0, GL_ALPHA_BITS, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE),
    {&GLConfig::buffer_size, 0, Set::Store, Get::ColourSum, 0, 0, 0},
    Queried(&GLConfig::double_buffer, 1, GL_DOUBLEBUFFER),
    Attached(&GLConfig::depth_size, 16, GL_DEPTH_BITS, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE),
    Attached(&GLConfig::stencil_size, 0, GL_STENCIL_BITS, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE),
    Queried(&GLConfig::accum_red_size, 0, GL_ACCUM_RED_BITS),
    Queried(&GLConfig::accum_green_size, 0, GL_ACCUM_GREEN_BITS),
    Queried(&GLConfig::accum_blue_size, 0, GL_ACCUM_BLUE_BITS),
    Queried(&GLConfig::accum_alpha_size, 0, GL_ACCUM_ALPHA_BITS),
    Queried(&GLConfig::stereo, 0, GL_STEREO),
    Queried(&GLConfig::multisamplebuffers, 0, GL_SAMPLE_BUFFERS),
    Queried(&GLConfig::multisamplesamples, 0, GL_SAMPLES),
    {&GLConfig::accelerated, -1, Set::Store, Get::NonZero, 0, 0, 0},
    Stored(&GLConfig::retained_backing, 1),
    Stored(&GLConfig::major_version, 2),
    Stored(&GLConfig::minor_version, 1),
    {nullptr, 0, Set::EglProfile, Get::EglProfile, 0, 0, 0},
    {&GLConfig::flags, 0, Set::ContextFlags, Get::Stored, 0, 0, 0},
    {&GLConfig::profile_mask, 0, Set::ProfileMask, Get::Stored, 0, 0, 0},
    Stored(&GLConfig::share_with_current_context, 0),
    Stored(&GLConfig::framebuffer_srgb_capable, 0),
    Queried(&GLConfig::release_behavior, 1, GL_CONTEXT_RELEASE_BEHAVIOR),
    {&GLConfig::reset_notification, 0, Set::Store, Get::Refused, 0, 0, 0},
    Stored(&GLConfig::no_error, 0),
    {&GLConfig::floatbuffers, 0, Set::Store, Get::Refused, 0, 0, 0},
};
// Checks the count only. The order of the rows has to be kept in step with HUX_GLattr by hand,
// since the enum value is the index.
static_assert(HUX_arraysize(ATTRIBUTES) == HUX_GL_FLOATBUFFERS + 1, "one row per attribute");

const Attribute *FindAttribute(HUX_GLattr attr)
{
    // The cast turns a negative attr into a large number, so one comparison covers both ends.
    if ((unsigned)attr >= HUX_arraysize(ATTRIBUTES)) {
        HUX_SetError("Unknown OpenGL attribute");
        return nullptr;
    }
    return &ATTRIBUTES[attr];
}

typedef const GLubyte *(*GetStringFn)(GLenum name);
typedef const GLubyte *(*GetStringiFn)(GLenum name, GLuint index);
typedef void (*GetIntegervFn)(GLenum name, GLint *value);
typedef void (*BindFramebufferFn)(GLenum target, GLuint framebuffer);
typedef void (*GetFramebufferAttachmentParameterivFn)(GLenum target, GLenum attachment, GLenum name, GLint *value);
typedef GLenum (*GetErrorFn)(void);

// Null when there is no device, no lookup hook or no loaded library, or when the driver returns
// null. The cast accepts any function type, so Fn must match the named entry point.
template <typename Fn>
Fn Resolve(const char *name)
{
    return (Fn)HUX_GL_GetProcAddress(name);
}

/* An entry point a query needs; NULL with the error text (the front's own
   when no library is loaded). */
template <typename Fn>
Fn Require(const char *name)
{
    Fn function = Resolve<Fn>(name);
    const HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // HUX_GL_GetProcAddress has already set a text when the driver has no lookup or no library is
    // loaded. Only a failed lookup in a loaded library gets its text here, so the more exact one
    // is not overwritten. A device must exist; HUX_GL_GetAttribute checks that before it comes
    // this way.
    if (!function && _this->GL_GetProcAddress && _this->gl_config.driver_loaded > 0) {
        HUX_SetError("Failed getting OpenGL %s entry point", name);
    }
    return function;
}

/* GL 3 or later, reading the version text's leading integer. */
bool IsGL3OrLater(GetStringFn glGetString)
{
    // "4.6.0" reads as 4 and "2.1" as 2. A text that starts with letters reads as 0 and, like a
    // null one, takes the path for older contexts.
    const char *version = (const char *)glGetString(GL_VERSION);
    return version && HUX_atoi(version) >= 3;
}

/* One attribute read through GL into *value; 0 or -1. */
int QueryGL(const Attribute &row, int *value)
{
    GetStringFn glGetString = Require<GetStringFn>("glGetString");
    if (!glGetString) {
        return -1;
    }
    GLint answer = 0;
    // Only Attachment rows depend on the version. Integer rows go to glGetIntegerv on any context.
    if (row.get == Get::Attachment && IsGL3OrLater(glGetString)) {
        // Resolve rather than Require: without these two the query still runs, on whatever
        // framebuffer is bound.
        GetIntegervFn glGetIntegerv = Resolve<GetIntegervFn>("glGetIntegerv");
        BindFramebufferFn glBindFramebuffer = Resolve<BindFramebufferFn>("glBindFramebuffer");
        GLint bound = 0;
        if (glGetIntegerv && glBindFramebuffer) {
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        }
        // Fetched before the binding is touched, so a failure here leaves the application's
        // framebuffer in place.
        auto glGetFramebufferAttachmentParameteriv =
            Require<GetFramebufferAttachmentParameterivFn>("glGetFramebufferAttachmentParameteriv");
        if (!glGetFramebufferAttachmentParameteriv) {
            return -1;
        }
        // GL_BACK, GL_DEPTH and GL_STENCIL name attachments of framebuffer 0, so an application's
        // own framebuffer is unbound for the query and bound again after it. A nonzero bound also
        // proves that glBindFramebuffer was found, as the binding is read only in that case.
        if (bound) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        }
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, row.attachment, row.parameter, &answer);
        if (bound) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)bound);
        }
    } else {
        GetIntegervFn glGetIntegerv = Require<GetIntegervFn>("glGetIntegerv");
        if (!glGetIntegerv) {
            return -1;
        }
        glGetIntegerv(row.query, &answer);
    }

    // The GL calls above return nothing themselves, so success is judged by glGetError.
    GetErrorFn glGetError = Require<GetErrorFn>("glGetError");
    if (!glGetError) {
        return -1;
    }
    *value = answer;
    switch (const GLenum error = glGetError()) {
    case GL_NO_ERROR: return 0;
    case GL_INVALID_ENUM: return HUX_SetError("OpenGL error: GL_INVALID_ENUM");
    case GL_INVALID_VALUE: return HUX_SetError("OpenGL error: GL_INVALID_VALUE");
    default: return HUX_SetError("OpenGL error: %08X", (unsigned)error);
    }
}

/* The calling thread's current pair. */
HUX_Window *CurrentWindow(HUX_VideoDevice *_this)
{
    return (HUX_Window *)HUX_TLSGet(_this->current_glwin_tls);
}

HUX_GLContext CurrentContext(HUX_VideoDevice *_this)
{
    return (HUX_GLContext)HUX_TLSGet(_this->current_glctx_tls);
}

// Keeps two records: the thread's own pair, which CurrentWindow and CurrentContext read, and the
// device-wide pair, which holds the one set last by any thread.
void SetCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context)
{
    _this->current_glwin = window;
    _this->current_glctx = context;
    HUX_TLSSet(_this->current_glwin_tls, window, nullptr);
    HUX_TLSSet(_this->current_glctx_tls, context, nullptr);
}

/* The device when window is a live OPENGL window. */
HUX_VideoDevice *CheckGLWindow(HUX_Window *window)
{
    return HUX_CheckGraphicsWindow(window, HUX_WINDOW_OPENGL, "The specified window isn't an OpenGL window");
}

// The count is passed by address, so loading and unloading work on the same driver_loaded that
// HUX_GL_GetProcAddress tests.
HUX_CountedLibrary GLLibrary(HUX_VideoDevice *_this)
{
    return {"OpenGL",
            "OpenGL library already loaded",
            &_this->gl_config.driver_loaded,
            _this->gl_config.driver_path,
            _this->GL_LoadLibrary,
            _this->GL_UnloadLibrary,
            true};
}

/* The device and the row of an attribute. */
const Attribute *CheckAttribute(HUX_GLattr attr, HUX_VideoDevice **device)
{
    *device = HUX_CheckVideo();
    // Callers may use *device only when the returned row is not null.
    return *device ? FindAttribute(attr) : nullptr;
}

}  // namespace

// Finds a whole word in a list separated by spaces, where a plain substring search would also hit
// longer names. For "GL_EXT_foo" in "GL_EXT_foo2 GL_EXT_foo" the hit at 0 fails because '2'
// follows; the hit at 12 has a space before it and the end of the text after it, so the result is
// true. Neither argument may be null.
HUX_INTERNAL HUX_bool HUX_IsWordInList(const char *list, const char *word)
{
    const size_t length = HUX_strlen(word);
    // An empty word would match everywhere and never move the search forward.
    if (length == 0) {
        return HUX_FALSE;
    }
    // Stepping over the whole hit misses nothing for a word without spaces, because the next valid
    // match has to start after a space.
    for (const char *at = list; (at = HUX_strstr(at, word)) != nullptr; at += length) {
        // The first test keeps at[-1] from being read before the start of the list.
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) {
            return HUX_TRUE;
        }
    }
    return HUX_FALSE;
}

// Loads are counted, so each successful one needs its own HUX_GL_UnloadLibrary.
int HUX_GL_LoadLibrary(const char *path)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return -1;
    }
    const HUX_CountedLibrary library = GLLibrary(_this);
    return HUX_LoadCountedLibrary(_this, &library, path);
}

void *HUX_GL_GetProcAddress(const char *proc)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return nullptr;
    }
    if (!_this->GL_GetProcAddress) {
        HUX_SetError("No dynamic GL support in current HUX video driver (%s)", _this->name);
        return nullptr;
    }
    // The driver is not asked for an address until a library is loaded.
    if (_this->gl_config.driver_loaded == 0) {
        HUX_SetError("No GL driver has been loaded");
        return nullptr;
    }
    return _this->GL_GetProcAddress(_this, proc);
}

void HUX_GL_UnloadLibrary(void)
{
    if (HUX_VideoDevice *_this = HUX_CheckVideo()) {
        const HUX_CountedLibrary library = GLLibrary(_this);
        HUX_UnloadCountedLibrary(_this, &library);
    }
}

// Answers for the current context. A name that is null, empty or holds a space cannot be one
// extension and gives false.
HUX_bool HUX_GL_ExtensionSupported(const char *extension)
{
    if (!extension || !*extension || HUX_strchr(extension, ' ')) {
        return HUX_FALSE;
    }
    // An environment variable named after the extension can hide it: GL_ARB_sync=0 gives false
    // even if the context offers it. Only the first character counts, and a value that starts with
    // anything else has no effect.
    const char *veto = HUX_getenv(extension);
    if (veto && *veto == '0') {
        return HUX_FALSE;
    }

    GetStringFn glGetString = Resolve<GetStringFn>("glGetString");
    if (!glGetString) {
        return HUX_FALSE;
    }
    // Core contexts no longer give the extensions as one string, so from GL 3 on the names are
    // fetched by index and compared whole.
    if (IsGL3OrLater(glGetString)) {
        GetStringiFn glGetStringi = Resolve<GetStringiFn>("glGetStringi");
        GetIntegervFn glGetIntegerv = Resolve<GetIntegervFn>("glGetIntegerv");
        if (!glGetStringi || !glGetIntegerv) {
            return HUX_FALSE;
        }
        // Stays 0 if the query writes nothing, which makes the answer false.
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const char *name = (const char *)glGetStringi(GL_EXTENSIONS, (GLuint)i);
            if (name && HUX_strcmp(name, extension) == 0) {
                return HUX_TRUE;
            }
        }
        return HUX_FALSE;
    }
    const char *list = (const char *)glGetString(GL_EXTENSIONS);
    return list && HUX_IsWordInList(list, extension);
}

HUX_INTERNAL void HUX_GL_DeduceMaxSupportedESProfile(int *major, int *minor)
{
    static const struct {
        const char *extension;
        int major, minor;
    } profiles[] = {
        {"GL_ARB_ES3_2_compatibility", 3, 2},
        {"GL_ARB_ES3_1_compatibility", 3, 1},
        {"GL_ARB_ES3_compatibility", 3, 0},
    };
    for (const auto &profile : profiles) {
        if (HUX_GL_ExtensionSupported(profile.extension)) {
            *major = profile.major;
            *minor = profile.minor;
            return;
        }
    }
    *major = 2;
    *minor = 0;
}

void HUX_GL_ResetAttributes(void)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this) {
        return;
    }
    GLConfig &config = _this->gl_config;
    for (const Attribute &row : ATTRIBUTES) {
        // The one row without a field works on profile_mask, which is reset through its own row.
        if (row.field) {
            config.*row.field = row.initial;
        }
    }
    // Comes after the table, so the driver's choice replaces the general default of version 2.1
    // without a profile.
    if (_this->GL_DefaultProfileConfig) {
        _this->GL_DefaultProfileConfig(_this, &config.profile_mask, &config.major_version, &config.minor_version);
    }
}

// Changes only the stored request and makes no GL call, so an existing context stays as it is.
int HUX_GL_SetAttribute(HUX_GLattr attr, int value)
{
    HUX_VideoDevice *_this;
    const Attribute *row = CheckAttribute(attr, &_this);
    if (!row) {
        return -1;
    }
    GLConfig &config = _this->gl_config;
    switch (row->set) {
    case Set::Store: break;
    // A value of 0 clears the whole profile, including a core or compatibility one set earlier. It
    // returns here because this row has no field for the store below.
    case Set::EglProfile: config.profile_mask = value ? HUX_GL_CONTEXT_PROFILE_ES : 0; return 0;
    case Set::ContextFlags:
        // 0x3 passes; 0x10 lies outside the known bits and is refused, with the stored flags
        // unchanged.
        if (value & ~KNOWN_CONTEXT_FLAGS) {
            return HUX_SetError("Unknown OpenGL context flag %d", value);
        }
        break;
    case Set::ProfileMask:
        // The value is compared as a whole, so two profiles joined together are refused.
        if (value != 0 && value != HUX_GL_CONTEXT_PROFILE_CORE && value != HUX_GL_CONTEXT_PROFILE_COMPATIBILITY &&
            value != HUX_GL_CONTEXT_PROFILE_ES) {
            return HUX_SetError("Unknown OpenGL context profile %d", value);
        }
        break;
    }
    config.*row->field = value;
    return 0;
}

// Depending on the row, the answer is the stored request or what the current context reports, so
// the rows read through GL need a current context. *value is set to 0 first, so an unknown or
// refused attribute leaves 0 there.
int HUX_GL_GetAttribute(HUX_GLattr attr, int *value)
{
    if (!value) {
        return HUX_InvalidParamError("value");
    }
    *value = 0;
    HUX_VideoDevice *_this;
    const Attribute *row = CheckAttribute(attr, &_this);
    if (!row) {
        return -1;
    }
    const GLConfig &config = _this->gl_config;
    switch (row->get) {
    case Get::Stored: *value = config.*row->field; return 0;
    case Get::NonZero: *value = config.*row->field != 0; return 0;
    case Get::EglProfile: *value = config.profile_mask == HUX_GL_CONTEXT_PROFILE_ES; return 0;
    case Get::Refused: return HUX_SetError("Unknown OpenGL attribute");
    case Get::Integer:
    case Get::Attachment: return QueryGL(*row, value);
    case Get::ColourSum: break;
    }
    int sum = 0;
    // Relies on the red, green, blue and alpha attributes having consecutive numbers. With 8 bits
    // each the sum is 32. The sum is kept apart until the end, so if one read fails *value still
    // holds 0 and not a partial total.
    for (int colour = HUX_GL_RED_SIZE; colour <= HUX_GL_ALPHA_SIZE; ++colour) {
        int size = 0;
        if (QueryGL(ATTRIBUTES[colour], &size) < 0) {
            return -1;
        }
        sum += size;
    }
    *value = sum;
    return 0;
}

HUX_GLContext HUX_GL_CreateContext(HUX_Window *window)
{
    HUX_VideoDevice *_this = CheckGLWindow(window);
    if (!_this) {
        return nullptr;
    }
    if (!_this->GL_CreateContext) {
        HUX_ContextNotSupported("OpenGL");
        return nullptr;
    }
    HUX_GLContext context = _this->GL_CreateContext(_this, window);
    // A failed creation leaves the thread's earlier pair on record.
    if (context) {
        /* A new context is current on its window. */
        SetCurrent(_this, window, context);
    }
    return context;
}

// Binds the pair on the calling thread; a null context releases the current one. The record
// changes only after the driver reports success, so a failure leaves the earlier pair in it.
int HUX_GL_MakeCurrent(HUX_Window *window, HUX_GLContext context)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return -1;
    }
    // Compares with this thread's own record, since a context is current per thread, and spares
    // the driver a needless call.
    if (window == CurrentWindow(_this) && context == CurrentContext(_this)) {
        return 0;
    }
    if (!context) {
        // Dropping the window here means the record cannot name a window without a context.
        window = nullptr;
    } else if (window) {
        if (!CheckGLWindow(window)) {
            return -1;
        }
    } else if (!_this->gl_allow_no_surface) {
        // A context without a window is passed on only if the driver has declared that it can do
        // this.
        return HUX_SetError("Use of OpenGL without a window is not supported on this platform");
    }
    if (!_this->GL_MakeCurrent) {
        return HUX_ContextNotSupported("OpenGL");
    }
    const int result = _this->GL_MakeCurrent(_this, window, context);
    if (result == 0) {
        SetCurrent(_this, window, context);
    }
    return result;
}

HUX_Window *HUX_GL_GetCurrentWindow(void)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    return _this ? CurrentWindow(_this) : nullptr;
}

HUX_GLContext HUX_GL_GetCurrentContext(void)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    return _this ? CurrentContext(_this) : nullptr;
}

// The shared helper receives the GL size hook as a member pointer, so it can look it up on the
// device itself.
void HUX_GL_GetDrawableSize(HUX_Window *window, int *w, int *h)
{
    HUX_GetDrawableSize(window, w, h, &HUX_VideoDevice::GL_GetDrawableSize);
}

int HUX_GL_SetSwapInterval(int interval)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return -1;
    }
    // The interval applies to the current context, so without one on this thread there is nothing
    // to set.
    if (!CurrentContext(_this)) {
        return HUX_SetError("No OpenGL context has been made current");
    }
    if (!_this->GL_SetSwapInterval) {
        return HUX_SetError("Setting the swap interval is not supported");
    }
    return _this->GL_SetSwapInterval(_this, interval);
}

// Does not fail: a missing device, context or hook gives 0 too, so the caller cannot tell these
// from an interval of 0.
int HUX_GL_GetSwapInterval(void)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this || !CurrentContext(_this) || !_this->GL_GetSwapInterval) {
        return 0;
    }
    return _this->GL_GetSwapInterval(_this);
}

HUX_INTERNAL int HUX_GL_SwapWindowWithResult(HUX_Window *window)
{
    HUX_VideoDevice *_this = CheckGLWindow(window);
    if (!_this) {
        return -1;
    }
    // CurrentWindow reads the thread's own record, so a window that is current only on another
    // thread is refused here.
    if (CurrentWindow(_this) != window) {
        return HUX_SetError("The specified window has not been made current");
    }
    if (!_this->GL_SwapWindow) {
        return HUX_ContextNotSupported("OpenGL");
    }
    return _this->GL_SwapWindow(_this, window);
}

// Drops the status; a caller that needs it uses HUX_GL_SwapWindowWithResult.
void HUX_GL_SwapWindow(HUX_Window *window)
{
    HUX_GL_SwapWindowWithResult(window);
}

void HUX_GL_DeleteContext(HUX_GLContext context)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this || !context) {
        return;
    }
    // Released before deletion, so that the thread's record does not go on naming a deleted
    // context. The test sees the calling thread only; a context current elsewhere has to be
    // released on that thread.
    if (CurrentContext(_this) == context) {
        HUX_GL_MakeCurrent(nullptr, nullptr);
    }
    if (_this->GL_DeleteContext) {
        _this->GL_DeleteContext(_this, context);
    }
}
