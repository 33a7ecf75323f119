/* OpenGL on X11 through GLX: the library and its extensions, the visual
   and frame-buffer-config choice, contexts with X errors caught, and the
   swap-control extensions. */
#include "HUX_internal.h"

#include "HUX_x11opengl.h"

#include <dlfcn.h>

#include "video/HUX_video_c.h"
#include "HUX_x11pump.h"
#include "HUX_x11window.h"
#include "HUX_scoped.h"

namespace {

// The last choice of X11_GL_LoadLibrary, after the caller's path and the HUX_OPENGL_LIBRARY
// variable.
constexpr const char *DEFAULT_LIBRARY = "libGL.so.1";

/* The GLX call under way while X errors are caught, and what they gave. */
const char *errorHandlerOperation = nullptr;
// Printed only, so that a reader can subtract it: code 158 with base 156 is GLX error 2.
int errorBase = 0;
// Zero equals Success. Callers test it after the capture ends, and the next capture clears it, so
// it has to be read before another GL call here starts one.
int errorCode = 0;
// Holds the handler to put back. There is a single slot, so captures must not nest: a second begin
// would save GLErrorHandler itself and lose the real one.
int (*handler)(Display *, XErrorEvent *) = nullptr;
/* The interval last set; the answer where the driver can't be asked. */
int swapinterval = 0;

// Null before X11_GL_LoadLibrary has allocated the table and after X11_GL_UnloadLibrary; several
// entry points test for that.
X11_GLData *GLData(HUX_VideoDevice *_this)
{
    return (X11_GLData *)_this->gl_data;
}

Display *XDisplay(HUX_VideoDevice *_this)
{
    return X11_Video(_this)->display;
}

template <typename Fn>
void Resolve(HUX_VideoDevice *_this, Fn *slot, const char *name)
{
    *slot = (Fn)X11_GL_GetProcAddress(_this, name);
}

// Xlib calls this in place of its default handler, which would end the process. The code is
// recorded for the caller, and the message is set here, so callers must not overwrite it.
int GLErrorHandler(Display *display, XErrorEvent *e)
{
    errorCode = e->error_code;
    char text[256] = "";
    X11_XGetErrorText(display, e->error_code, text, sizeof(text));
    // The server's text is converted to UTF-8 first; when there is no text or the conversion
    // fails, the message falls back to the bare numbers.
    char *utf8 = text[0] ? HUX_iconv_string("UTF-8", "", text, HUX_strlen(text) + 1) : nullptr;
    if (utf8 && *utf8) {
        HUX_SetError("Could not %s: %s", errorHandlerOperation, utf8);
    } else {
        HUX_SetError("Could not %s: %i (Base %i)", errorHandlerOperation, errorCode, errorBase);
    }
    HUX_free(utf8);
    return 0;
}

/* X errors of the calls between these two become the thread's error text. */
void BeginErrorCapture(HUX_VideoDevice *_this, const char *operation)
{
    // X errors arrive asynchronously. The sync lets errors of earlier requests reach the old
    // handler, so they are not blamed on this operation.
    X11_XSync(XDisplay(_this), False);
    errorHandlerOperation = operation;
    errorBase = GLData(_this)->glx_error_base;
    errorCode = 0;
    handler = X11_XSetErrorHandler(GLErrorHandler);
}

void EndErrorCapture(void)
{
    // Only errors that have arrived by now were caught; a caller whose requests may still be
    // pending has to sync first, as X11_GL_CreateContext does.
    X11_XSetErrorHandler(handler);
}

/* Whole words of a space-separated list. */
HUX_bool HasExtension(const char *extension, const char *extensions)
{
    // A name containing a space could match across two list entries, so it is refused. A null
    // list, from a failed query, simply means that no extension is present.
    if (!extensions || !extension || !*extension || HUX_strchr(extension, ' ')) {
        return HUX_FALSE;
    }
    return HUX_IsWordInList(extensions, extension);
}

/* The frame-buffer configs that match gl_config on the screen, once more
   without the DirectColor pair when none has it; NULL when none. */
GLXFBConfig *ChooseFBConfigs(HUX_VideoDevice *_this, Display *display, int screen, int *count)
{
    const X11_GLData *gl = GLData(_this);
    int attribs[MAX_ATTRIBUTES];
    int *pvistypeattr = nullptr;
    X11_GL_GetAttributes(_this, display, screen, attribs, MAX_ATTRIBUTES, True, &pvistypeattr);
    *count = 0;
    GLXFBConfig *configs = gl->glXChooseFBConfig(display, screen, attribs, count);
    // The visual-type pair is the last one before the terminator, so writing None over its first
    // element cuts off just that pair and keeps every other requirement.
    if (!configs && pvistypeattr) {
        *pvistypeattr = None;
        configs = gl->glXChooseFBConfig(display, screen, attribs, count);
    }
    // An array without entries is freed and turned into null, so callers may use configs[0] after
    // a null check alone.
    if (configs && *count <= 0) {
        X11_XFree(configs);
        configs = nullptr;
    }
    return configs;
}

/* Makes a throw-away context current to read the GLX and GL extensions. */
void GLInitExtensions(HUX_VideoDevice *_this)
{
    X11_GLData *gl = GLData(_this);
    Display *display = XDisplay(_this);
    const int screen = DefaultScreen(display);
    Window w = None;
    GLXContext context = nullptr;
    GLXContext prev_ctx = nullptr;
    GLXDrawable prev_drawable = None;

    // Without a matching visual there is no window or context, yet the GLX extension string below
    // is still read, since that query needs only the display and screen.
    if (XVisualInfo *vinfo = X11_GL_GetVisual(_this, display, screen)) {
        decltype(&::glXGetCurrentContext) glXGetCurrentContextFunc;
        decltype(&::glXGetCurrentDrawable) glXGetCurrentDrawableFunc;
        Resolve(_this, &glXGetCurrentContextFunc, "glXGetCurrentContext");
        Resolve(_this, &glXGetCurrentDrawableFunc, "glXGetCurrentDrawable");
        // Remembers what the application had current, because making the temporary context current
        // replaces it; the end of the function puts it back.
        if (glXGetCurrentContextFunc && glXGetCurrentDrawableFunc) {
            prev_ctx = glXGetCurrentContextFunc();
            prev_drawable = glXGetCurrentDrawableFunc();
        }
        const Window root = RootWindow(display, screen);
        XSetWindowAttributes xattr;
        HUX_zero(xattr);
        xattr.background_pixel = 0;
        // The visual may differ from the root's in depth. An inherited border or colormap would
        // then fail with BadMatch, so both are given explicitly.
        xattr.border_pixel = 0;
        xattr.colormap = X11_XCreateColormap(display, root, vinfo->visual, AllocNone);
        w = X11_XCreateWindow(display, root, 0, 0, 32, 32, 0, vinfo->depth, InputOutput, vinfo->visual,
                              CWBackPixel | CWBorderPixel | CWColormap, &xattr);
        context = gl->glXCreateContext(display, vinfo, nullptr, True);
        if (context) {
            // Being current matters for the ES version check further down, which has to query a
            // live context.
            gl->glXMakeCurrent(display, w, context);
        }
        X11_XFree(vinfo);
    }

    decltype(&::glXQueryExtensionsString) glXQueryExtensionsStringFunc;
    Resolve(_this, &glXQueryExtensionsStringFunc, "glXQueryExtensionsString");
    // Lists GLX extensions of this display and screen. Each function pointer below is fetched only
    // if its extension is listed, because the GLX lookup may return a non-null address even for an
    // unsupported function.
    const char *extensions = glXQueryExtensionsStringFunc ? glXQueryExtensionsStringFunc(display, screen) : nullptr;

    gl->has_swap_control_tear = HUX_FALSE;
    if (HasExtension("GLX_EXT_swap_control", extensions)) {
        Resolve(_this, &gl->glXSwapIntervalEXT, "glXSwapIntervalEXT");
        // Tearing on late swaps extends the EXT swap control, so it counts only when the base
        // extension is there as well. It is what permits negative intervals.
        if (HasExtension("GLX_EXT_swap_control_tear", extensions)) {
            gl->has_swap_control_tear = HUX_TRUE;
        }
    }
    if (HasExtension("GLX_MESA_swap_control", extensions)) {
        Resolve(_this, &gl->glXSwapIntervalMESA, "glXSwapIntervalMESA");
        Resolve(_this, &gl->glXGetSwapIntervalMESA, "glXGetSwapIntervalMESA");
    }
    if (HasExtension("GLX_SGI_swap_control", extensions)) {
        Resolve(_this, &gl->glXSwapIntervalSGI, "glXSwapIntervalSGI");
    }
    // These three serve the config-based path; until they are resolved, visual selection goes
    // through glXChooseVisual, as it does for the temporary context above.
    if (HasExtension("GLX_ARB_create_context", extensions)) {
        Resolve(_this, &gl->glXCreateContextAttribsARB, "glXCreateContextAttribsARB");
        Resolve(_this, &gl->glXChooseFBConfig, "glXChooseFBConfig");
        Resolve(_this, &gl->glXGetVisualFromFBConfig, "glXGetVisualFromFBConfig");
    }
    gl->has_visual_rating = HasExtension("GLX_EXT_visual_rating", extensions);
    gl->has_visual_info = HasExtension("GLX_EXT_visual_info", extensions);
    if (context && HasExtension("GLX_EXT_create_context_es2_profile", extensions)) {
        HUX_GL_DeduceMaxSupportedESProfile(&gl->es_max_major, &gl->es_max_minor);
    }
    gl->has_context_flush_control = HasExtension("GLX_ARB_context_flush_control", extensions);
    gl->has_create_context_robustness = HasExtension("GLX_ARB_create_context_robustness", extensions);
    gl->has_create_context_no_error = HasExtension("GLX_ARB_create_context_no_error", extensions);

    if (context) {
        // The context is released before it is destroyed, since GLX defers destroying a context
        // that is still current.
        gl->glXMakeCurrent(display, None, nullptr);
        gl->glXDestroyContext(display, context);
        // Restored only when both halves were recorded; a context without its drawable could not
        // be made current as before.
        if (prev_ctx && prev_drawable) {
            gl->glXMakeCurrent(display, prev_drawable, prev_ctx);
        }
    }
    if (w) {
        X11_XDestroyWindow(display, w);
    }
    X11_PumpEvents(_this);
}

/* The x_window of the thread's current GL window, None without one. */
Window CurrentDrawable(void)
{
    HUX_Window *window = HUX_GL_GetCurrentWindow();
    // A window without driver data counts as no window, which the swap-interval functions treat as
    // nothing being current.
    return window && window->driverdata ? X11_Window(window)->x_window : None;
}

}  // namespace

HUX_INTERNAL int X11_GL_LoadLibrary(HUX_VideoDevice *_this, const char *path)
{
    // An existing table means that a library is already loaded; going on would leak it and replace
    // pointers in use.
    if (_this->gl_data) {
        return HUX_SetError("OpenGL context already created");
    }
    if (!path) {
        path = HUX_getenv("HUX_OPENGL_LIBRARY");
    }
    if (!path) {
        path = DEFAULT_LIBRARY;
    }
    // RTLD_GLOBAL makes the library's symbols visible to libraries loaded later, and RTLD_NOW
    // reports unresolved symbols here instead of at a first call.
    _this->gl_config.dll_handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (!_this->gl_config.dll_handle) {
        return HUX_SetError("Failed loading %s: %s", path, dlerror());
    }
    HUX_strlcpy(_this->gl_config.driver_path, path, HUX_arraysize(_this->gl_config.driver_path));

    X11_GLData *gl = hux::HeapObject<X11_GLData>();
    if (!gl) {
        return -1;
    }
    // Has to be stored before the Resolve calls, because X11_GL_GetProcAddress finds
    // glXGetProcAddressARB through it.
    _this->gl_data = gl;

    void *library = _this->gl_config.dll_handle;
    // These two come straight from dlsym: the lookup function cannot be used to find itself.
    // Should it be missing, Resolve falls back to dlsym for the rest.
    gl->glXQueryExtension = (decltype(gl->glXQueryExtension))dlsym(library, "glXQueryExtension");
    gl->glXGetProcAddressARB = (decltype(gl->glXGetProcAddressARB))dlsym(library, "glXGetProcAddressARB");
    Resolve(_this, &gl->glXChooseVisual, "glXChooseVisual");
    Resolve(_this, &gl->glXCreateContext, "glXCreateContext");
    Resolve(_this, &gl->glXDestroyContext, "glXDestroyContext");
    Resolve(_this, &gl->glXMakeCurrent, "glXMakeCurrent");
    Resolve(_this, &gl->glXSwapBuffers, "glXSwapBuffers");
    Resolve(_this, &gl->glXQueryDrawable, "glXQueryDrawable");
    // glXQueryDrawable is left out of the required set because X11_GL_GetSwapInterval can answer
    // from the remembered interval without it.
    if (!gl->glXQueryExtension || !gl->glXChooseVisual || !gl->glXCreateContext || !gl->glXDestroyContext ||
        !gl->glXMakeCurrent || !gl->glXSwapBuffers) {
        return HUX_SetError("Could not retrieve OpenGL functions");
    }
    // Also fills in the error base that BeginErrorCapture copies for its messages.
    if (!gl->glXQueryExtension(XDisplay(_this), &gl->glx_error_base, &gl->glx_event_base)) {
        return HUX_SetError("GLX is not supported");
    }

    /* The GL front resolves GL entry points only for a loaded library. */
    ++_this->gl_config.driver_loaded;
    GLInitExtensions(_this);
    // The raised count was only for the probing above; it goes back down so that this function
    // leaves it as it found it.
    --_this->gl_config.driver_loaded;

    // The choice comes last because X11_GL_UseEGL compares the request with the ES version that
    // GLInitExtensions found. Switching drops the GLX table, moves the device's GL slots to the
    // EGL functions and loads the library again through them.
    if ((_this->gl_config.profile_mask == HUX_GL_CONTEXT_PROFILE_ES ||
         HUX_GetHintBoolean("HUX_VIDEO_X11_FORCE_EGL", HUX_FALSE)) &&
        X11_GL_UseEGL(_this)) {
        X11_GL_UnloadLibrary(_this);
        X11_GL_SetSlots(_this, HUX_TRUE);
        return X11_GLES_LoadLibrary(_this, nullptr);
    }
    return 0;
}

// Prefers the GLX lookup, which also finds extension functions that the library does not export;
// dlsym serves until that lookup is known.
HUX_INTERNAL void *X11_GL_GetProcAddress(HUX_VideoDevice *_this, const char *proc)
{
    const X11_GLData *gl = GLData(_this);
    if (gl && gl->glXGetProcAddressARB) {
        return (void *)gl->glXGetProcAddressARB((const GLubyte *)proc);
    }
    return dlsym(_this->gl_config.dll_handle, proc);
}

// Drops the function table and its flags. The null pointer left behind lets a new load begin and
// makes X11_GL_DeleteContext do nothing.
HUX_INTERNAL void X11_GL_UnloadLibrary(HUX_VideoDevice *_this)
{
    HUX_free(_this->gl_data);
    _this->gl_data = nullptr;
}

// Must run while the GLX table exists, and, unless the hint forces EGL, only for an ES profile;
// the asserts state both.
HUX_INTERNAL HUX_bool X11_GL_UseEGL(HUX_VideoDevice *_this)
{
    HUX_assert(_this->gl_data != nullptr);
    if (HUX_GetHintBoolean("HUX_VIDEO_X11_FORCE_EGL", HUX_FALSE)) {
        return HUX_TRUE;
    }
    const auto &config = _this->gl_config;
    HUX_assert(config.profile_mask == HUX_GL_CONTEXT_PROFILE_ES);
    const X11_GLData *gl = GLData(_this);
    // EGL is taken on request, for ES 1.x, and for versions above what GLX offers. With a GLX
    // maximum of 3.1, a request for 3.2 goes to EGL while 2.0 and 3.1 stay with GLX.
    return HUX_GetHintBoolean("HUX_OPENGL_ES_DRIVER", HUX_FALSE) || config.major_version == 1 ||
        config.major_version > gl->es_max_major ||
        (config.major_version == gl->es_max_major && config.minor_version > gl->es_max_minor);
}

// Writes a None-terminated list for glXChooseFBConfig or glXChooseVisual and returns its length,
// terminator included. With RGB sizes, depth and double buffering alone, the visual form takes 1 +
// 6 + 1 + 2 + 1 = 11 entries and the config form 2 + 6 + 2 + 2 + 1 = 13.
HUX_INTERNAL int X11_GL_GetAttributes(HUX_VideoDevice *_this, Display *, int, int *attribs, int size, Bool for_FBConfig,
                                      int **_pvistypeattr)
{
    HUX_assert(size >= MAX_ATTRIBUTES);
    const auto &config = _this->gl_config;
    const X11_GLData *gl = GLData(_this);
    int i = 0;
    auto token = [&](int attribute) { attribs[i++] = attribute; };
    auto pair = [&](int attribute, int value) {
        attribs[i++] = attribute;
        attribs[i++] = value;
    };
    /* A switch that the visual form gives as a lone token. */
    auto flag = [&](int attribute) {
        if (for_FBConfig) {
            pair(attribute, True);
        } else {
            token(attribute);
        }
    };

    if (for_FBConfig) {
        pair(GLX_RENDER_TYPE, config.floatbuffers ? GLX_RGBA_FLOAT_BIT_ARB : GLX_RGBA_BIT);
    } else {
        token(GLX_RGBA);
    }
    pair(GLX_RED_SIZE, config.red_size);
    pair(GLX_GREEN_SIZE, config.green_size);
    pair(GLX_BLUE_SIZE, config.blue_size);
    if (config.alpha_size) {
        pair(GLX_ALPHA_SIZE, config.alpha_size);
    }
    if (config.double_buffer) {
        flag(GLX_DOUBLEBUFFER);
    }
    pair(GLX_DEPTH_SIZE, config.depth_size);
    if (config.stencil_size) {
        pair(GLX_STENCIL_SIZE, config.stencil_size);
    }
    const struct {
        int attribute, value;
    } accum[] = {{GLX_ACCUM_RED_SIZE, config.accum_red_size},
                 {GLX_ACCUM_GREEN_SIZE, config.accum_green_size},
                 {GLX_ACCUM_BLUE_SIZE, config.accum_blue_size},
                 {GLX_ACCUM_ALPHA_SIZE, config.accum_alpha_size}};
    // An accumulation size of 0 is left out, so it places no demand on the choice.
    for (const auto &entry : accum) {
        if (entry.value) {
            pair(entry.attribute, entry.value);
        }
    }
    if (config.stereo) {
        flag(GLX_STEREO);
    }
    if (config.multisamplebuffers) {
        pair(GLX_SAMPLE_BUFFERS_ARB, config.multisamplebuffers);
    }
    if (config.multisamplesamples) {
        pair(GLX_SAMPLES_ARB, config.multisamplesamples);
    }
    /* The render type already asks a config for floats; a lone token there
       would take the next attribute as its value. */
    if (config.floatbuffers && !for_FBConfig) {
        token(GLX_RGBA_FLOAT_TYPE_ARB);
    }
    if (config.framebuffer_srgb_capable) {
        pair(GLX_FRAMEBUFFER_SRGB_CAPABLE_ARB, True);
    }
    // A negative setting means no preference and adds nothing. Zero asks for a slow visual, a
    // positive value for one without a caveat.
    if (config.accelerated >= 0 && gl->has_visual_rating) {
        pair(GLX_VISUAL_CAVEAT_EXT, config.accelerated ? GLX_NONE_EXT : GLX_SLOW_VISUAL_EXT);
    }
    *_pvistypeattr = nullptr;
    if (X11_UseDirectColorVisuals() && gl->has_visual_info) {
        *_pvistypeattr = &attribs[i];
        // Kept as the last pair on purpose: callers drop it by writing None at the address handed
        // out just above, and anything added after it would vanish as well.
        pair(GLX_X_VISUAL_TYPE, GLX_DIRECT_COLOR);
    }
    token(None);
    HUX_assert(i <= MAX_ATTRIBUTES);
    return i;
}

// The caller owns the result and frees it with XFree. Null comes with an error text, except when
// no library is loaded.
HUX_INTERNAL XVisualInfo *X11_GL_GetVisual(HUX_VideoDevice *_this, Display *display, int screen)
{
    const X11_GLData *gl = GLData(_this);
    if (!gl) {
        return nullptr;
    }
    XVisualInfo *vinfo = nullptr;
    // Configs are tried first and the first match is used; the older visual query below takes over
    // when the functions are missing or nothing fits.
    if (gl->glXChooseFBConfig && gl->glXGetVisualFromFBConfig) {
        int count;
        if (GLXFBConfig *configs = ChooseFBConfigs(_this, display, screen, &count)) {
            vinfo = gl->glXGetVisualFromFBConfig(display, configs[0]);
            X11_XFree(configs);
        }
    }
    if (!vinfo) {
        int attribs[MAX_ATTRIBUTES];
        int *pvistypeattr = nullptr;
        X11_GL_GetAttributes(_this, display, screen, attribs, MAX_ATTRIBUTES, False, &pvistypeattr);
        vinfo = gl->glXChooseVisual(display, screen, attribs);
        // The same second attempt as ChooseFBConfigs makes: the DirectColor wish is cut off the
        // end of the list, the rest stays.
        if (!vinfo && pvistypeattr) {
            *pvistypeattr = None;
            vinfo = gl->glXChooseVisual(display, screen, attribs);
        }
    }
    if (!vinfo) {
        HUX_SetError("Couldn't find matching GLX visual");
    }
    return vinfo;
}

// Returns a context that is already current on the window, or null with the error text set.
HUX_INTERNAL HUX_GLContext X11_GL_CreateContext(HUX_VideoDevice *_this, HUX_Window *window)
{
    const X11_GLData *gl = GLData(_this);
    Display *display = XDisplay(_this);
    const auto &config = _this->gl_config;
    const int screen = X11_WindowScreen(_this, window);
    GLXContext share = config.share_with_current_context ? (GLXContext)HUX_GL_GetCurrentContext() : nullptr;
    GLXContext context = nullptr;
    const char *failure = "Could not create GL context";

    BeginErrorCapture(_this, "create GL context");
    XWindowAttributes xattr;
    HUX_zero(xattr);
    X11_XGetWindowAttributes(display, X11_Window(window)->x_window, &xattr);
    XVisualInfo v;
    HUX_zero(v);
    v.screen = screen;
    // The context has to fit the visual that the window was created with, so that visual is read
    // back from the server rather than chosen anew.
    v.visualid = X11_XVisualIDFromVisual(xattr.visual);
    int n = 0;
    XVisualInfo *vinfo = xattr.visual ? X11_XGetVisualInfo(display, VisualScreenMask | VisualIDMask, &v, &n) : nullptr;
    if (vinfo) {
        // Plain requests such as 2.1 without profile or flags use the old call. A 3.3 request, or
        // 2.1 with a flag, can only be expressed as an attribute list.
        if (config.major_version < 3 && config.profile_mask == 0 && config.flags == 0) {
            context = gl->glXCreateContext(display, vinfo, share, True);
        } else {
            // Room for the fullest case: seven pairs make 14 entries, and the closing zero is the
            // fifteenth. Another pair needs a larger array.
            int attribs[15];
            int i = 0;
            auto pair = [&](int attribute, int value) {
                attribs[i++] = attribute;
                attribs[i++] = value;
            };
            pair(GLX_CONTEXT_MAJOR_VERSION_ARB, config.major_version);
            pair(GLX_CONTEXT_MINOR_VERSION_ARB, config.minor_version);
            if (config.profile_mask) {
                pair(GLX_CONTEXT_PROFILE_MASK_ARB, config.profile_mask);
            }
            if (config.flags) {
                pair(GLX_CONTEXT_FLAGS_ARB, config.flags);
            }
            // The following pairs are added only if their extension was found, because the server
            // rejects a list with an attribute it does not know.
            if (gl->has_context_flush_control) {
                pair(GLX_CONTEXT_RELEASE_BEHAVIOR_ARB,
                     config.release_behavior ? GLX_CONTEXT_RELEASE_BEHAVIOR_FLUSH_ARB : 0);
            }
            if (gl->has_create_context_robustness) {
                pair(GLX_CONTEXT_RESET_NOTIFICATION_STRATEGY_ARB,
                     config.reset_notification ? GLX_LOSE_CONTEXT_ON_RESET_ARB : GLX_NO_RESET_NOTIFICATION_ARB);
            }
            if (gl->has_create_context_no_error) {
                pair(GLX_CONTEXT_OPENGL_NO_ERROR_ARB, config.no_error);
            }
            attribs[i++] = 0;

            if (!gl->glXCreateContextAttribsARB) {
                failure = "OpenGL 3.0 and later are not supported by this system";
            } else if (gl->glXChooseFBConfig) {
                int count;
                if (GLXFBConfig *configs = ChooseFBConfigs(_this, display, DefaultScreen(display), &count)) {
                    context = gl->glXCreateContextAttribsARB(display, configs[0], share, True, attribs);
                    X11_XFree(configs);
                }
            }
        }
        X11_XFree(vinfo);
    }
    // Brings in errors from the creation request while GLErrorHandler is still installed; later
    // they would reach the previous handler.
    X11_XSync(display, False);
    EndErrorCapture();

    if (!context) {
        // If an X error was caught, the handler has already set a more exact message, so the
        // general one is used only without such an error.
        if (errorCode == Success) {
            HUX_SetError("%s", failure);
        }
        return nullptr;
    }
    // A context that cannot be made current is of no use to the caller, so it is destroyed here
    // instead of being returned.
    if (X11_GL_MakeCurrent(_this, window, context) < 0) {
        X11_GL_DeleteContext(_this, context);
        return nullptr;
    }
    return context;
}

HUX_INTERNAL int X11_GL_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context)
{
    const X11_GLData *gl = GLData(_this);
    if (!gl) {
        return HUX_SetError("OpenGL not initialized");
    }
    Display *display = XDisplay(_this);
    // Releasing the current context takes None for both arguments, so the window is used only when
    // a context is given too.
    const Window drawable = context && window ? X11_Window(window)->x_window : None;

    BeginErrorCapture(_this, "make GL context current");
    const Bool made = gl->glXMakeCurrent(display, drawable, (GLXContext)context);
    EndErrorCapture();

    // Tested before the return value because the handler has already set the error text, which the
    // general message below would replace.
    if (errorCode != Success) {
        return -1;
    }
    if (!made) {
        return HUX_SetError("Unable to make GL context current");
    }
    return 0;
}

HUX_INTERNAL int X11_GL_SetSwapInterval(HUX_VideoDevice *_this, int interval)
{
    const X11_GLData *gl = GLData(_this);
    // A negative interval means to sync but swap at once when a frame is late, which only the tear
    // extension provides.
    if (interval < 0 && !gl->has_swap_control_tear) {
        return HUX_SetError("Negative swap interval unsupported in this GL");
    }
    // The EXT form is set per drawable and so needs a current window; the MESA and SGI forms
    // further down act on the current context.
    if (gl->glXSwapIntervalEXT) {
        const Window drawable = CurrentDrawable();
        if (!drawable) {
            return HUX_SetError("No OpenGL context has been made current");
        }
        Display *display = XDisplay(_this);
        /* The present value goes in again before the new one. */
        const int current = X11_GL_GetSwapInterval(_this);
        gl->glXSwapIntervalEXT(display, drawable, current);
        gl->glXSwapIntervalEXT(display, drawable, interval);
        swapinterval = interval;
        return 0;
    }
    int status;
    const char *failure;
    if (gl->glXSwapIntervalMESA) {
        // A non-zero status is an error code from the driver; it is passed on to the caller, and
        // the remembered interval then stays unchanged.
        status = gl->glXSwapIntervalMESA((unsigned int)interval);
        failure = "glXSwapIntervalMESA failed";
    } else if (gl->glXSwapIntervalSGI) {
        status = gl->glXSwapIntervalSGI(interval);
        failure = "glXSwapIntervalSGI failed";
    } else {
        return HUX_Unsupported();
    }
    if (status != 0) {
        HUX_SetError("%s", failure);
        return status;
    }
    swapinterval = interval;
    return 0;
}

HUX_INTERNAL int X11_GL_GetSwapInterval(HUX_VideoDevice *_this)
{
    const X11_GLData *gl = GLData(_this);
    if (gl->glXSwapIntervalEXT) {
        const Window drawable = CurrentDrawable();
        // Without the query function or a current window the drawable cannot be asked, so the last
        // value set successfully stands in.
        if (!gl->glXQueryDrawable || !drawable) {
            return swapinterval;
        }
        Display *display = XDisplay(_this);
        unsigned int allow_late_swap_tearing = 0;
        unsigned int interval = 0;
        if (gl->has_swap_control_tear) {
            gl->glXQueryDrawable(display, drawable, GLX_LATE_SWAPS_TEAR_EXT, &allow_late_swap_tearing);
        }
        gl->glXQueryDrawable(display, drawable, GLX_SWAP_INTERVAL_EXT, &interval);
        // The driver reports the interval and the tear setting separately; together they give the
        // signed form that X11_GL_SetSwapInterval takes. Interval 1 with tearing is -1, while 0
        // stays 0.
        if (allow_late_swap_tearing && interval > 0) {
            return -(int)interval;
        }
        return (int)interval;
    }
    if (gl->glXGetSwapIntervalMESA) {
        return gl->glXGetSwapIntervalMESA();
    }
    // Reached when there is no way to query, as with the SGI extension, which can only set an
    // interval.
    return swapinterval;
}

HUX_INTERNAL int X11_GL_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    // glXSwapBuffers returns no status, so this reports success in every case.
    GLData(_this)->glXSwapBuffers(XDisplay(_this), X11_Window(window)->x_window);
    return 0;
}

HUX_INTERNAL void X11_GL_DeleteContext(HUX_VideoDevice *_this, HUX_GLContext context)
{
    // With the table already unloaded there is no function left to call, so the request is
    // ignored.
    if (const X11_GLData *gl = GLData(_this)) {
        gl->glXDestroyContext(XDisplay(_this), (GLXContext)context);
        // Waits until the server has worked through the request, so that any error it causes turns
        // up here and not during a later captured call.
        X11_XSync(XDisplay(_this), False);
    }
}
