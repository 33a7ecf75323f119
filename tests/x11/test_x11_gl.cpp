// OpenGL on X windows: the GLX attribute lists, GL and GLES contexts on GLX
// and on EGL (Mesa's llvmpipe on Xvfb) with frames read back by XGetImage,
// the hand-over between the two, swap intervals and caught X errors.
#include "x11_test.h"

#include <GL/gl.h>

#include <algorithm>

#include "hux_pinned_libraries.h"
#include "video/x11/HUX_x11opengl.h"

namespace hux_x11_test {
namespace {

// Attribute lists from a bare device record: no server is asked.
struct AttributeCase {
    const char *what;
    // Fills in the configuration and the extension flags from which the list is built.
    void (*setup)(HUX_VideoDevice *device, X11_GLData *gl);
    // Picks the form of the list: for choosing a framebuffer configuration if true, for choosing a
    // visual if false.
    bool fbconfig;
    // The complete list in order, with the closing None.
    std::vector<int> expected;
    bool direct_colour;  // the list has the DirectColor pair
};

// The -1 for acceleration means no preference, so no visual rating may turn up in the list.
void Defaults(HUX_VideoDevice *device, X11_GLData *)
{
    auto &c = device->gl_config;
    c.red_size = 3;
    c.green_size = 3;
    c.blue_size = 2;
    c.depth_size = 16;
    c.double_buffer = 1;
    c.accelerated = -1;
}

// Builds on Defaults and sets the rest, with different accumulation sizes so that swapped channels
// would be noticed. The two extension flags allow the rating and the visual type pairs.
void Everything(HUX_VideoDevice *device, X11_GLData *gl)
{
    Defaults(device, gl);
    auto &c = device->gl_config;
    c.alpha_size = 8;
    c.stencil_size = 8;
    c.accum_red_size = 1;
    c.accum_green_size = 2;
    c.accum_blue_size = 3;
    c.accum_alpha_size = 4;
    c.stereo = 1;
    c.multisamplebuffers = 1;
    c.multisamplesamples = 4;
    c.floatbuffers = 1;
    c.framebuffer_srgb_capable = 1;
    c.accelerated = 1;
    gl->has_visual_rating = HUX_TRUE;
    gl->has_visual_info = HUX_TRUE;
}

// Acceleration 0 asks for a slow visual. Without has_visual_info the DirectColor pair must stay
// out.
void Slow(HUX_VideoDevice *device, X11_GLData *gl)
{
    Defaults(device, gl);
    device->gl_config.accelerated = 0;
    device->gl_config.double_buffer = 0;
    gl->has_visual_rating = HUX_TRUE;
}

// The rating extension is there but acceleration is still -1, so the list gets the DirectColor
// pair and no rating.
void AnyRating(HUX_VideoDevice *device, X11_GLData *gl)
{
    Defaults(device, gl);
    gl->has_visual_rating = HUX_TRUE;
    gl->has_visual_info = HUX_TRUE;
}

// The two forms differ in their booleans. In a visual list GLX_DOUBLEBUFFER and GLX_STEREO stand
// alone; in a config list each needs a True after it, or the next attribute would be read as its
// value. The colour mode is a lone GLX_RGBA in one and a GLX_RENDER_TYPE pair in the other.
const AttributeCase kAttributeCases[] = {
    {"defaults, visual",
     Defaults,
     false,
     {GLX_RGBA, GLX_RED_SIZE, 3, GLX_GREEN_SIZE, 3, GLX_BLUE_SIZE, 2, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 16, None},
     false},
    {"defaults, config",
     Defaults,
     true,
     {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 3, GLX_GREEN_SIZE, 3, GLX_BLUE_SIZE, 2, GLX_DOUBLEBUFFER, True,
      GLX_DEPTH_SIZE, 16, None},
     false},
    {"everything, visual",
     Everything,
     false,
     {GLX_RGBA,
      GLX_RED_SIZE,
      3,
      GLX_GREEN_SIZE,
      3,
      GLX_BLUE_SIZE,
      2,
      GLX_ALPHA_SIZE,
      8,
      GLX_DOUBLEBUFFER,
      GLX_DEPTH_SIZE,
      16,
      GLX_STENCIL_SIZE,
      8,
      GLX_ACCUM_RED_SIZE,
      1,
      GLX_ACCUM_GREEN_SIZE,
      2,
      GLX_ACCUM_BLUE_SIZE,
      3,
      GLX_ACCUM_ALPHA_SIZE,
      4,
      GLX_STEREO,
      GLX_SAMPLE_BUFFERS_ARB,
      1,
      GLX_SAMPLES_ARB,
      4,
      GLX_RGBA_FLOAT_TYPE_ARB,
      GLX_FRAMEBUFFER_SRGB_CAPABLE_ARB,
      True,
      GLX_VISUAL_CAVEAT_EXT,
      GLX_NONE_EXT,
      GLX_X_VISUAL_TYPE,
      GLX_DIRECT_COLOR,
      None},
     true},
    // The float render type is asked for once, with no lone token that
    // would swallow the next attribute.
    {"everything, config",
     Everything,
     true,
     {GLX_RENDER_TYPE,
      GLX_RGBA_FLOAT_BIT_ARB,
      GLX_RED_SIZE,
      3,
      GLX_GREEN_SIZE,
      3,
      GLX_BLUE_SIZE,
      2,
      GLX_ALPHA_SIZE,
      8,
      GLX_DOUBLEBUFFER,
      True,
      GLX_DEPTH_SIZE,
      16,
      GLX_STENCIL_SIZE,
      8,
      GLX_ACCUM_RED_SIZE,
      1,
      GLX_ACCUM_GREEN_SIZE,
      2,
      GLX_ACCUM_BLUE_SIZE,
      3,
      GLX_ACCUM_ALPHA_SIZE,
      4,
      GLX_STEREO,
      True,
      GLX_SAMPLE_BUFFERS_ARB,
      1,
      GLX_SAMPLES_ARB,
      4,
      GLX_FRAMEBUFFER_SRGB_CAPABLE_ARB,
      True,
      GLX_VISUAL_CAVEAT_EXT,
      GLX_NONE_EXT,
      GLX_X_VISUAL_TYPE,
      GLX_DIRECT_COLOR,
      None},
     true},
    {"slow visual, single buffer",
     Slow,
     true,
     {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 3, GLX_GREEN_SIZE, 3, GLX_BLUE_SIZE, 2, GLX_DEPTH_SIZE, 16,
      GLX_VISUAL_CAVEAT_EXT, GLX_SLOW_VISUAL_EXT, None},
     false},
    {"any rating",
     AnyRating,
     false,
     {GLX_RGBA, GLX_RED_SIZE, 3, GLX_GREEN_SIZE, 3, GLX_BLUE_SIZE, 2, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 16,
      GLX_X_VISUAL_TYPE, GLX_DIRECT_COLOR, None},
     true},
};

TEST(X11GLAttributes, FollowTheConfiguration)
{
    // A variable left over from the caller's environment would take the DirectColor pair out of
    // the lists.
    unsetenv("HUX_VIDEO_X11_NODIRECTCOLOR");
    for (const AttributeCase &c : kAttributeCases) {
        SCOPED_TRACE(c.what);
        HUX_VideoDevice device{};
        X11_GLData gl{};
        device.gl_data = &gl;
        c.setup(&device, &gl);
        int attribs[MAX_ATTRIBUTES];
        // Starts out non-null, so a null afterwards proves that the function wrote it.
        int *direct = attribs;
        const int n = X11_GL_GetAttributes(&device, nullptr, 0, attribs, MAX_ATTRIBUTES, c.fbconfig, &direct);
        // The returned count includes the closing None.
        EXPECT_EQ(std::vector<int>(attribs, attribs + n), c.expected);
        const auto pair = std::find(c.expected.begin(), c.expected.end(), GLX_X_VISUAL_TYPE);
        // The pointer must mark the start of the DirectColor pair inside the caller's array. For
        // "any rating" that is index 10, right after the depth size.
        EXPECT_EQ(direct, c.direct_colour ? &attribs[pair - c.expected.begin()] : nullptr);
    }
}

TEST(X11GLAttributes, NoDirectColourWhileTheVariableExists)
{
    // The value is "0" on purpose: that the variable exists is what counts, not what it says.
    setenv("HUX_VIDEO_X11_NODIRECTCOLOR", "0", 1);
    HUX_VideoDevice device{};
    X11_GLData gl{};
    device.gl_data = &gl;
    AnyRating(&device, &gl);
    int attribs[MAX_ATTRIBUTES];
    int *direct = attribs;
    const int n = X11_GL_GetAttributes(&device, nullptr, 0, attribs, MAX_ATTRIBUTES, False, &direct);
    // Removed before the checks, since the environment is shared by the whole process.
    unsetenv("HUX_VIDEO_X11_NODIRECTCOLOR");
    // The "any rating" list has 13 entries; without the DirectColor pair 11 are left.
    EXPECT_EQ(n, 11);
    EXPECT_EQ(direct, nullptr);
}

struct GLCase {
    const char *what;
    // Profile 0 asks for no particular profile, which here means desktop GL.
    int profile, major, minor;
    // Null in either hint field leaves that hint unset.
    const char *force_egl;  // "HUX_VIDEO_X11_FORCE_EGL" at device creation
    const char *es_driver;  // "HUX_OPENGL_ES_DRIVER"
    // Which path the case must end up on, EGL or GLX.
    bool egl;
};

// Either hint alone must move an ES request to EGL, and the force hint moves desktop GL as well.
// Without hints each of them stays on GLX.
const GLCase kGLCases[] = {
    {"GL 2.1 on GLX", 0, 2, 1, nullptr, nullptr, false},
    {"GL 3.3 core on GLX", HUX_GL_CONTEXT_PROFILE_CORE, 3, 3, nullptr, nullptr, false},
    {"GLES 2 on GLX", HUX_GL_CONTEXT_PROFILE_ES, 2, 0, nullptr, nullptr, false},
    {"GLES 2 on EGL by the ES driver hint", HUX_GL_CONTEXT_PROFILE_ES, 2, 0, nullptr, "1", true},
    {"GLES 2 on EGL by the force hint", HUX_GL_CONTEXT_PROFILE_ES, 2, 0, "1", nullptr, true},
    {"GL 2.1 on EGL by the force hint", 0, 2, 1, "1", nullptr, true},
};

// GoogleTest finds this function by its argument's type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const GLCase &c, std::ostream *os)
{
    *os << c.what;
}

class X11GL : public X11Test, public ::testing::WithParamInterface<GLCase> {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // These variables could name another GL library and change the path under test.
        for (const char *name : {"HUX_OPENGL_LIBRARY", "HUX_VIDEO_GL_DRIVER", "HUX_VIDEO_EGL_DRIVER"}) unsetenv(name);
    }

    // GL's colour and a frame of it, read back from the server.
    void ExpectFrame(HUX_Window *window, float r, float g, float b, uint32_t pixel)
    {
        // The functions come from the library that was loaded for this context, whether by GLX or
        // by EGL. The local names hide the declarations of gl.h, so the test doesn't call a linked
        // GL by accident.
        auto glClearColor = (void (*)(float, float, float, float))HUX_GL_GetProcAddress("glClearColor");
        auto glClear = (void (*)(GLbitfield))HUX_GL_GetProcAddress("glClear");
        auto glFinish = (void (*)(void))HUX_GL_GetProcAddress("glFinish");
        ASSERT_TRUE(glClearColor && glClear && glFinish);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        HUX_GL_SwapWindow(window);
        glFinish();
        // The frame may reach the server some time after the swap, so the pixel is polled. An
        // image that can't be read yet counts as not there yet.
        EXPECT_TRUE(WaitFor([&] {
            XImage *image = XGetImage(dpy(), XWindow(window), 0, 0, 8, 8, AllPlanes, ZPixmap);
            if (!image) return false;
            const uint32_t got = (uint32_t)XGetPixel(image, 4, 4) & 0xFFFFFF;
            XDestroyImage(image);
            return got == pixel;
        }));
    }

    // Needs a current context. If the function can't be found, the empty string makes the version
    // check of the caller fail.
    std::string Version()
    {
        auto glGetString = (const GLubyte *(*)(GLenum))HUX_GL_GetProcAddress("glGetString");
        return glGetString ? (const char *)glGetString(GL_VERSION) : "";
    }
};

TEST_P(X11GL, ContextsDrawIntoTheWindow)
{
    const GLCase &c = GetParam();
    StartXvfb();
    // Set before StartVideo, because the force hint is looked at when the device is created.
    if (c.force_egl) HUX_SetHint("HUX_VIDEO_X11_FORCE_EGL", c.force_egl);
    if (c.es_driver) HUX_SetHint("HUX_OPENGL_ES_DRIVER", c.es_driver);
    StartVideo();
    // The attributes must be in place before the window is created: an X window's visual is fixed
    // at creation and has to suit the context.
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_PROFILE_MASK, c.profile);
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_MAJOR_VERSION, c.major);
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_MINOR_VERSION, c.minor);

    HUX_Window *window = CreateWindow(0, 0, 64, 48, HUX_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(device_->GL_CreateContext, c.egl ? X11_GLES_CreateContext : X11_GL_CreateContext);
    // Exactly one of the two data records may exist, as each belongs to one path.
    EXPECT_EQ(device_->gl_data != nullptr, !c.egl);
    EXPECT_EQ(device_->egl_data != nullptr, c.egl);
    EXPECT_EQ(X11_Window(window)->egl_surface != nullptr, c.egl);

    HUX_GLContext context = HUX_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << HUX_GetError();
    hux_test::PinLoadedLibraries();
    const std::string version = Version();
    const bool es = c.profile == HUX_GL_CONTEXT_PROFILE_ES;
    // Looking for the prefix at position 0 is a starts-with test, and the result must match the
    // requested kind of context.
    EXPECT_EQ(version.rfind("OpenGL ES ", 0) == 0, es) << version;
    // The ES prefix is 10 characters long, so "OpenGL ES 3.2 Mesa" leaves "3.2 Mesa", of which
    // atof reads the leading number.
    const std::string number = es ? version.substr(10) : version;
    // A newer version than requested is fine. The tiny addition covers rounding in fractions such
    // as 3.3.
    EXPECT_GE(atof(number.c_str()) + 1e-6, c.major + c.minor / 10.0) << version;

    ExpectFrame(window, 1, 0, 0, 0xFF0000);
    // A second colour shows that a later swap replaces the frame, and that red and blue aren't
    // exchanged.
    ExpectFrame(window, 0, 0, 1, 0x0000FF);
    // The context goes before the window it draws into.
    HUX_GL_DeleteContext(context);
    HUX_DestroyWindow(window);
}

// Test names may hold letters and digits but no spaces or dots, so "GL 2.1 on GLX" becomes
// GL21onGLX. New cases must still differ once the other characters are gone.
INSTANTIATE_TEST_SUITE_P(Paths, X11GL, ::testing::ValuesIn(kGLCases), [](const auto &info) {
    std::string name;
    for (const char *p = info.param.what; *p; ++p)
        if (isalnum((unsigned char)*p)) name += *p;
    return name;
});

class X11GLHandOver : public X11Test { };

// An ES request goes to EGL and a desktop one after it comes back to GLX.
TEST_F(X11GLHandOver, DesktopAfterESReturnsToGLX)
{
    StartXvfb();
    StartVideo();
    HUX_SetHint("HUX_OPENGL_ES_DRIVER", "1");
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_PROFILE_MASK, HUX_GL_CONTEXT_PROFILE_ES);
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_MAJOR_VERSION, 2);
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
    hux_test::PinLoadedLibraries();
    // The device's function pointers show the hand-over: a GLX device now calls the EGL versions,
    // and the GLX data is gone.
    EXPECT_EQ(device_->GL_LoadLibrary, X11_GLES_LoadLibrary);
    EXPECT_EQ(device_->gl_data, nullptr);
    ASSERT_NE(device_->egl_data, nullptr);

    // Before any EGL surface, a GLES window takes the screen's first visual.
    XVisualInfo tmpl;
    // The one field that needs a value, since VisualScreenMask tells Xlib to match on the screen
    // alone.
    tmpl.screen = 0;
    int n = 0;
    XVisualInfo *all = XGetVisualInfo(dpy(), VisualScreenMask, &tmpl, &n);
    XVisualInfo *got = X11_GLES_GetVisual(device_, video()->display, 0);
    ASSERT_TRUE(all && got);
    EXPECT_EQ(got->visualid, all[0].visualid);
    // The test's own list is freed through Xlib directly, the driver's through the driver's loaded
    // Xlib function.
    XFree(all);
    X11_XFree(got);

    HUX_GL_UnloadLibrary();
    EXPECT_EQ(device_->egl_data, nullptr);
    // The ES driver hint is still "1" here. It must not hold a desktop request on EGL.
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_PROFILE_MASK, 0);
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
    hux_test::PinLoadedLibraries();
    EXPECT_EQ(device_->GL_LoadLibrary, X11_GL_LoadLibrary);
    // The swap function is checked too, because going back must restore more than the load
    // function.
    EXPECT_EQ(device_->GL_SwapWindow, X11_GL_SwapWindow);
    EXPECT_NE(device_->gl_data, nullptr);
    EXPECT_EQ(device_->egl_data, nullptr);
    HUX_GL_UnloadLibrary();
    EXPECT_EQ(device_->gl_data, nullptr);
}

// The rule on its own, with the highest ES version GLX claims set by hand.
TEST_F(X11GLHandOver, ESVersionsAboveWhatGLXCreatesGoToEGL)
{
    StartXvfb();
    StartVideo();
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
    hux_test::PinLoadedLibraries();
    X11_GLData *gl = (X11_GLData *)device_->gl_data;
    ASSERT_NE(gl, nullptr);
    // llvmpipe's desktop GL is compatible with ES 3.2.
    EXPECT_EQ(gl->es_max_major, 3);
    EXPECT_EQ(gl->es_max_minor, 2);
    // With 3.0 as the limit, the table can test versions on both sides of it.
    gl->es_max_major = 3;
    gl->es_max_minor = 0;
    device_->gl_config.profile_mask = HUX_GL_CONTEXT_PROFILE_ES;
    const struct {
        int major, minor;
        bool egl;
    } versions[] = {{1, 1, true}, {2, 0, false}, {3, 0, false}, {3, 1, true}, {4, 0, true}};
    for (const auto &v : versions) {
        // Written straight into the device's configuration, so the rule is asked without loading
        // or creating anything.
        device_->gl_config.major_version = v.major;
        device_->gl_config.minor_version = v.minor;
        EXPECT_EQ(X11_GL_UseEGL(device_) != 0, v.egl) << v.major << "." << v.minor;
    }
    // 2.0 stayed on GLX in the table above, so the hint is what sends it to EGL now.
    HUX_SetHint("HUX_OPENGL_ES_DRIVER", "1");
    device_->gl_config.major_version = 2;
    device_->gl_config.minor_version = 0;
    EXPECT_TRUE(X11_GL_UseEGL(device_));
    // Switched off again, so that the next answer can come from the force hint alone, and for a
    // desktop profile.
    HUX_SetHint("HUX_OPENGL_ES_DRIVER", "0");
    HUX_SetHint("HUX_VIDEO_X11_FORCE_EGL", "1");
    device_->gl_config.profile_mask = 0;
    EXPECT_TRUE(X11_GL_UseEGL(device_));
    // Cleared before unloading, so the hint doesn't outlast the check.
    HUX_SetHint("HUX_VIDEO_X11_FORCE_EGL", nullptr);
    device_->gl_config.profile_mask = 0;
    HUX_GL_UnloadLibrary();
}

class X11GLX : public X11Test {
protected:
    void Start()
    {
        // A test that runs this in a child process starts the server beforehand in the parent.
        if (!server_) StartXvfb();
        StartVideo();
        window_ = CreateWindow(0, 0, 32, 32, HUX_WINDOW_OPENGL);
        // A failed assertion leaves this helper and not the calling test.
        ASSERT_NE(window_, nullptr);
        context_ = HUX_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << HUX_GetError();
        hux_test::PinLoadedLibraries();
    }
    void TearDown() override
    {
        // The context has to go while the base class still has the video device up. It is null
        // when Start didn't get that far or ran in a child, whose changes don't reach this
        // process.
        if (context_) HUX_GL_DeleteContext(context_);
        X11Test::TearDown();
    }
    // Valid while GLX is the loaded path; on EGL the record is null.
    X11_GLData *gl() const { return (X11_GLData *)device_->gl_data; }

    HUX_Window *window_ = nullptr;
    HUX_GLContext context_ = nullptr;
};

// Swap control through stand-ins for the GLX extension calls, which Mesa's
// software GLX on Xvfb does not offer.
std::vector<int> swap_calls;
// What the fake drawable remembers. At namespace scope because plain function pointers can't carry
// state of their own.
unsigned drawable_interval, drawable_tears;
// The result that the next fake MESA call returns, 0 for success.
int mesa_status;

// Keeps the interval the way GLX reports it: -1 is stored as interval 1 with the tear flag set.
void FakeSwapIntervalEXT(Display *, GLXDrawable, int interval)
{
    swap_calls.push_back(interval);
    drawable_interval = (unsigned)abs(interval);
    drawable_tears = interval < 0;
}

void FakeQueryDrawable(Display *, GLXDrawable, int attribute, unsigned int *value)
{
    *value = attribute == GLX_SWAP_INTERVAL_EXT ? drawable_interval : drawable_tears;
}

// Records the call even when it is going to fail, so a test can tell a failed call from one that
// was never made.
int FakeSwapIntervalMESA(unsigned int interval)
{
    swap_calls.push_back((int)interval);
    return mesa_status;
}

TEST_F(X11GLX, SwapIntervals)
{
    Start();
    X11_GLData *g = gl();
    // Where the real GLX has no swap control, this checks the plain refusal before the fakes go
    // in.
    if (!g->glXSwapIntervalEXT && !g->glXSwapIntervalMESA && !g->glXSwapIntervalSGI) {
        EXPECT_EQ(HUX_GL_SetSwapInterval(1), -1);
        EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    }
    g->glXSwapIntervalEXT = FakeSwapIntervalEXT;
    g->glXQueryDrawable = FakeQueryDrawable;
    g->has_swap_control_tear = HUX_FALSE;
    drawable_interval = 1;
    // Refused before the extension is called: the calls compared below start with 1, not -1.
    EXPECT_EQ(HUX_GL_SetSwapInterval(-1), -1);
    EXPECT_STREQ(HUX_GetError(), "Negative swap interval unsupported in this GL");
    // The present interval goes in again before the new one.
    ASSERT_EQ(HUX_GL_SetSwapInterval(2), 0) << HUX_GetError();
    // First the 1 that the drawable reported, then the 2 that was asked for.
    EXPECT_EQ(swap_calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 2);
    g->has_swap_control_tear = HUX_TRUE;
    swap_calls.clear();
    ASSERT_EQ(HUX_GL_SetSwapInterval(-1), 0) << HUX_GetError();
    EXPECT_EQ(swap_calls, (std::vector<int>{2, -1}));
    // Put together from the two answers of the drawable, interval 1 and tearing.
    EXPECT_EQ(HUX_GL_GetSwapInterval(), -1);
    // Without glXQueryDrawable the last interval set is the answer.
    ASSERT_EQ(HUX_GL_SetSwapInterval(3), 0);
    g->glXQueryDrawable = nullptr;
    // Set to a wrong value, so that an answer still taken from the drawable would be 0 and not 3.
    drawable_interval = 0;
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 3);

    // With the EXT function gone the driver has to fall back to the MESA one. The MESA getter is
    // cleared too, so the interval can come from nothing but the driver's own memory.
    g->glXSwapIntervalEXT = nullptr;
    g->glXGetSwapIntervalMESA = nullptr;
    g->glXSwapIntervalMESA = FakeSwapIntervalMESA;
    swap_calls.clear();
    mesa_status = 0;
    ASSERT_EQ(HUX_GL_SetSwapInterval(1), 0);
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 1);
    mesa_status = 5;
    // The status of the extension is passed on as it is.
    EXPECT_EQ(HUX_GL_SetSwapInterval(4), 5);
    EXPECT_STREQ(HUX_GetError(), "glXSwapIntervalMESA failed");
    // A failed call must not replace the remembered interval, so the 1 from before stays.
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 1);
    EXPECT_EQ(swap_calls, (std::vector<int>{1, 4}));
}

TEST_F(X11GLX, Version3WithoutCreateContextAttribsFails)
{
    Start();
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_MAJOR_VERSION, 3);
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_MINOR_VERSION, 0);
    // Saved so that the second half can show the missing function to be the sole reason for the
    // failure.
    auto saved = gl()->glXCreateContextAttribsARB;
    gl()->glXCreateContextAttribsARB = nullptr;
    EXPECT_EQ(HUX_GL_CreateContext(window_), nullptr);
    EXPECT_STREQ(HUX_GetError(), "OpenGL 3.0 and later are not supported by this system");
    gl()->glXCreateContextAttribsARB = saved;
    HUX_GLContext context = HUX_GL_CreateContext(window_);
    EXPECT_NE(context, nullptr) << HUX_GetError();
    if (context) HUX_GL_DeleteContext(context);
}

// An X error inside glXMakeCurrent becomes the error text and reaches
// neither the process's handler nor the library's safety net. In a child:
// the library's GL needs no further requests after a drawable it lost.
TEST_F(X11GLX, XErrorsOfMakeCurrentAreCaught)
{
    // Started in the parent, so that the child finds a running server and Start doesn't launch
    // another.
    StartXvfb();
    hux_test::RunInChild([&] {
        Start();
        Client own(server_->name());
        // An id that was valid and no longer is: the window is made and destroyed on a separate
        // connection, and XSync ensures the server has done both before the library uses it.
        const Window gone = XCreateSimpleWindow(own.dpy(), own.root(), 0, 0, 8, 8, 0, 0, 0);
        XDestroyWindow(own.dpy(), gone);
        XSync(own.dpy(), False);
        // A window record with just the X id filled in, enough for the driver to hand to
        // glXMakeCurrent. Both records live on the stack and must outlast the call.
        X11_WindowData data{};
        data.x_window = gone;
        HUX_Window fake{};
        fake.driverdata = &data;

        EXPECT_EQ(X11_GL_MakeCurrent(device_, &fake, context_), -1);
        const std::string error = HUX_GetError();
        const std::string prefix = "Could not make GL context current: ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        // Something has to follow the prefix, namely the text of the caught error.
        EXPECT_GT(error.size(), prefix.size()) << error;
        // The handler in place again is the library's own.
        XErrorHandler now = X11_XSetErrorHandler(nullptr);
        X11_XSetErrorHandler(now);
        // Xlib can't be asked for the current handler, so it is replaced for a moment, which
        // returns the old one, and put back.
        EXPECT_EQ(now, X11_SafetyNetErrHandler);
    });
}

}  // namespace
}  // namespace hux_x11_test
