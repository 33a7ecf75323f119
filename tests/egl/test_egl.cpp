// The EGL layer against a scripted EGL library, mostly through the offscreen
// driver, which loads it by "HUX_VIDEO_EGL_DRIVER".
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "fake_egl.h"
#include "hux_alloc_check.h"
#include "video/HUX_egl_c.h"

namespace {

// Runs each test with a fresh script and its own video start and stop. No GL library is loaded by
// the set-up: a test loads it directly or by creating an OpenGL window.
class EglTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the video start, so that the log covers everything the layer does from then
        // on. The pointer stays good over later resets, which tests use to begin a new case.
        script = fake_egl_reset();
        // Both variables name the same file, because the fake exports the EGL and the GL functions
        // together.
        setenv("HUX_VIDEO_EGL_DRIVER", HUX_FAKE_EGL, 1);
        setenv("HUX_VIDEO_GL_DRIVER", HUX_FAKE_EGL, 1);
        HUX_SetHint("HUX_VIDEODRIVER", "offscreen");
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(HUX_VideoInit(nullptr), 0) << HUX_GetError();
        device = HUX_GetVideoDevice();
    }
    void TearDown() override
    {
        HUX_VideoQuit();
        HUX_Quit();
        // The environment belongs to the whole process, so the variables are taken out again once
        // the video part has shut down.
        unsetenv("HUX_VIDEO_EGL_DRIVER");
        unsetenv("HUX_VIDEO_GL_DRIVER");
    }

    const FakeEGLLog &log() const { return *fake_egl_log(); }
    // Read from the device each time, since the record is null after an unload and set again by
    // the next load. Chosen() therefore needs a loaded library.
    HUX_EGL_VideoData *egl() const { return device->egl_data; }
    // Index of the chosen config in the script.
    int Chosen() const { return (int)(intptr_t)egl()->egl_config - 1; }

    // The GL attributes of a context request.
    void Ask(int profile, int major, int minor, int flags = 0)
    {
        // Sets all four attributes, so a request without flags also clears those of an earlier
        // one. Other attributes, such as sizes and the no-error setting, keep their values.
        HUX_GL_SetAttribute(HUX_GL_CONTEXT_PROFILE_MASK, profile);
        HUX_GL_SetAttribute(HUX_GL_CONTEXT_MAJOR_VERSION, major);
        HUX_GL_SetAttribute(HUX_GL_CONTEXT_MINOR_VERSION, minor);
        HUX_GL_SetAttribute(HUX_GL_CONTEXT_FLAGS, flags);
    }

    FakeEGLScript *script = nullptr;
    HUX_VideoDevice *device = nullptr;
};

// The attribute pairs up to EGL_NONE.
std::vector<EGLint> List(const EGLint *attribs)
{
    // Steps by pairs and keeps EGL_NONE where it is a value, as in EGL_CONFIG_CAVEAT, EGL_NONE.
    // The input must have its end mark in a name place.
    std::vector<EGLint> out;
    for (; *attribs != EGL_NONE; attribs += 2) out.insert(out.end(), attribs, attribs + 2);
    return out;
}

// Builds a config that is not slow; a test that wants a slow one sets the flag in the script.
FakeEGLConfig Config(EGLint r, EGLint g, EGLint b, EGLint a, EGLint depth, EGLint stencil, EGLint visual = 0)
{
    return FakeEGLConfig{r, g, b, a, depth, stencil, visual, 0};
}

// The sizes are those requested, and chosen is the expected index in configs.
struct ChoiceCase {
    const char *what;
    int red, green, blue, depth;
    std::vector<FakeEGLConfig> configs;
    int chosen;
};

TEST_F(EglTest, ConfigScoresAreSignedAndTrueColourReplacesSmallRequests)
{
    // The expectations fit a score that adds up found minus asked bits over the attributes asked
    // for, the lowest winning. With depth 24 asked, a depth of 16 gives -8 and beats the exact
    // match at 0. With 3/3/2 and depth 16 asked, 5/6/5 gives 2 + 3 + 3 = 8 and 8/8/8 with depth 24
    // gives 5 + 5 + 6 + 8 = 24, yet the second is taken because it has true colour.
    const ChoiceCase cases[] = {
        {"a tie goes to the config listed first",
         8,
         8,
         8,
         16,
         {Config(8, 8, 8, 0, 16, 0), Config(8, 8, 8, 0, 16, 0)},
         0},
        {"fewer bits than asked score lower", 8, 8, 8, 24, {Config(8, 8, 8, 0, 24, 0), Config(8, 8, 8, 0, 16, 0)}, 1},
        {"more colour bits than 16 asked: the lowest score stands",
         8,
         8,
         8,
         16,
         {Config(5, 6, 5, 0, 16, 0), Config(8, 8, 8, 0, 16, 0)},
         0},
        {"3/3/2 asked: an 8/8/8 config replaces the lower-scoring 5/6/5",
         3,
         3,
         2,
         16,
         {Config(5, 6, 5, 0, 16, 0), Config(8, 8, 8, 8, 24, 8)},
         1},
        {"5/6/5 asked: the lowest-scoring of the 8/8/8 configs",
         5,
         6,
         5,
         16,
         {Config(5, 6, 5, 0, 16, 0), Config(8, 8, 8, 8, 32, 8), Config(8, 8, 8, 0, 16, 0)},
         2},
        {"attributes that are not asked for do not count",
         8,
         8,
         8,
         0,
         {Config(8, 8, 8, 8, 24, 8), Config(8, 8, 8, 0, 0, 0)},
         0},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the configs and the log of the case before; script still points to the same
        // object.
        fake_egl_reset();
        script->num_configs = (int)c.configs.size();
        for (size_t i = 0; i < c.configs.size(); ++i) script->configs[i] = c.configs[i];
        // Brings back the defaults before the case sets its own sizes, so nothing carries over
        // from an earlier case or depends on their order.
        HUX_GL_ResetAttributes();
        HUX_GL_SetAttribute(HUX_GL_RED_SIZE, c.red);
        HUX_GL_SetAttribute(HUX_GL_GREEN_SIZE, c.green);
        HUX_GL_SetAttribute(HUX_GL_BLUE_SIZE, c.blue);
        HUX_GL_SetAttribute(HUX_GL_DEPTH_SIZE, c.depth);
        // Fatal on failure, because Chosen() reads through the EGL record, which a failed load
        // does not leave behind.
        ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
        EXPECT_EQ(Chosen(), c.chosen);
        // The config is chosen during a load, so the library has to go before the next case can
        // have its own choice.
        HUX_GL_UnloadLibrary();
        EXPECT_EQ(egl(), nullptr);
    }
}

TEST_F(EglTest, ChoiceAsksForTheAttributesThatAreSet)
{
    // Nothing has been set yet, so this shows the default request: 3/3/2 colour, depth 16 and
    // desktop GL.
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
    EXPECT_EQ(log().choose_calls, 1);
    // The comparison covers the order of the pairs as well as their values. Alpha, stencil and the
    // other sizes are missing because they are 0 by default.
    EXPECT_EQ(List(log().choose_attribs[0]),
              (std::vector<EGLint>{EGL_RED_SIZE, 3, EGL_GREEN_SIZE, 3, EGL_BLUE_SIZE, 2, EGL_CONFIG_CAVEAT, EGL_NONE,
                                   EGL_DEPTH_SIZE, 16, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_BIT}));
    EXPECT_EQ(log().bound_api, (EGLenum)EGL_OPENGL_API);
    HUX_GL_UnloadLibrary();

    // Zero colour sizes are still asked for; the others only when set.
    HUX_GL_SetAttribute(HUX_GL_RED_SIZE, 0);
    // Depth was in the first list with its default of 16; setting 0 takes the pair out of the
    // second.
    HUX_GL_SetAttribute(HUX_GL_DEPTH_SIZE, 0);
    HUX_GL_SetAttribute(HUX_GL_ALPHA_SIZE, 8);
    HUX_GL_SetAttribute(HUX_GL_BUFFER_SIZE, 32);
    HUX_GL_SetAttribute(HUX_GL_STENCIL_SIZE, 8);
    HUX_GL_SetAttribute(HUX_GL_MULTISAMPLEBUFFERS, 1);
    HUX_GL_SetAttribute(HUX_GL_MULTISAMPLESAMPLES, 4);
    HUX_GL_SetAttribute(HUX_GL_FLOATBUFFERS, 1);
    Ask(HUX_GL_CONTEXT_PROFILE_ES, 2, 0);
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
    // The log was not reset, so the second load's list is in entry 1. Green and blue still have
    // their defaults of 3 and 2, since only red was changed.
    EXPECT_EQ(List(log().choose_attribs[1]),
              (std::vector<EGLint>{EGL_RED_SIZE,
                                   0,
                                   EGL_GREEN_SIZE,
                                   3,
                                   EGL_BLUE_SIZE,
                                   2,
                                   EGL_CONFIG_CAVEAT,
                                   EGL_NONE,
                                   EGL_ALPHA_SIZE,
                                   8,
                                   EGL_BUFFER_SIZE,
                                   32,
                                   EGL_STENCIL_SIZE,
                                   8,
                                   EGL_SAMPLE_BUFFERS,
                                   1,
                                   EGL_SAMPLES,
                                   4,
                                   EGL_COLOR_COMPONENT_TYPE_EXT,
                                   EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT,
                                   EGL_SURFACE_TYPE,
                                   EGL_PBUFFER_BIT,
                                   EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_ES2_BIT}));
    EXPECT_EQ(log().bound_api, (EGLenum)EGL_OPENGL_ES_API);
}

TEST_F(EglTest, RequiredVisualIdKeepsToItsConfigsWhenAnyCarriesIt)
{
    // All three configs have the same colour sizes, so depth decides: 16 is the closest to the
    // default request, then 24, then 32. Visual 33 is given to the two that would lose to the
    // first.
    script->num_configs = 3;
    script->configs[0] = Config(8, 8, 8, 0, 16, 0, 11);
    script->configs[1] = Config(8, 8, 8, 8, 24, 8, 33);
    script->configs[2] = Config(8, 8, 8, 8, 32, 8, 33);
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
    EXPECT_EQ(Chosen(), 0);
    HUX_EGL_SetRequiredVisualId(device, 33);
    // Chooses again within the loaded library, as the required visual does not take effect on a
    // choice already made.
    ASSERT_EQ(HUX_EGL_ChooseConfig(device), 0);
    EXPECT_EQ(Chosen(), 1) << "only the configs of visual 33 are scored";
    HUX_EGL_SetRequiredVisualId(device, 44);
    ASSERT_EQ(HUX_EGL_ChooseConfig(device), 0);
    EXPECT_EQ(Chosen(), 0) << "no config carries visual 44: every config is scored";
}

TEST_F(EglTest, SlowConfigsOnlyWhenNothingElseFits)
{
    // The script's single config is now slow, so the first pass, which asks for no caveat, comes
    // back empty and a second is needed.
    script->configs[0].slow = 1;
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
    EXPECT_EQ(log().choose_calls, 2);
    // Three colour pairs fill places 0 to 5. Place 6 holds EGL_CONFIG_CAVEAT in a first pass, so
    // finding the depth there shows that the caveat is gone.
    EXPECT_EQ(List(log().choose_attribs[1])[6], EGL_DEPTH_SIZE) << "the second pass drops the caveat";
    HUX_GL_UnloadLibrary();

    // Now both passes come back empty. The fake's call still returns EGL_TRUE, so the failure has
    // to be noticed from the count; the error name in the message is the script's default.
    script->num_configs = 0;
    EXPECT_EQ(HUX_GL_LoadLibrary(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(),
                 "Couldn't find matching EGL config (call to eglChooseConfig failed, reporting an error of "
                 "EGL_BAD_MATCH)");
    EXPECT_EQ(device->gl_config.driver_loaded, 0);
    EXPECT_EQ(egl(), nullptr) << "the front unloads after a failed load";
}

TEST_F(EglTest, HeadlessDisplayFromTheEnumeratedDevices)
{
    // Device 0 gets a display but cannot be initialised, device 1 works, and device 2 is there to
    // show that the search does not go on.
    script->num_devices = 3;
    script->devices[0].fails_to_initialize = 1;
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
    EXPECT_EQ(egl()->egl_display, (EGLDisplay)0x101) << "the first device that initialises";
    // The fake counts initialisations only when they succeed, so this entry is 1 while
    // initialized[0] stays 0.
    EXPECT_EQ(log().terminated[0], 1) << "the failed display is terminated";
    EXPECT_EQ(log().initialized[1], 1);
    EXPECT_EQ(log().initialized[2], 0) << "the search ends at the first display";
    EXPECT_EQ(egl()->is_offscreen, 1);
    EXPECT_EQ(egl()->egl_version_major, 1);
    EXPECT_EQ(egl()->egl_version_minor, 5);
    HUX_GL_UnloadLibrary();
    EXPECT_EQ(log().terminated[1], 1) << "unloading terminates the display";

    // The hint is a device index, and a null hint leaves the search to the layer. A devices value
    // of -1 makes the fake's query itself fail, whereas 0 is a good query with an empty result.
    struct Case {
        const char *hint;
        int devices;
        const char *error;  // nullptr: the display of device 1
    } cases[] = {
        {"1", 2, nullptr},
        {"8", 2, "Invalid EGL device is requested."},
        {"-1", 2, "Invalid EGL device is requested."},
        {nullptr, 0, "Could not find a valid EGL device to initialize"},
        {nullptr, -1, "eglQueryDevicesEXT() failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hint ? c.hint : "no hint");
        // Also clears the failure scripted for device 0 above. In the first case display 0x101 is
        // therefore due to the hint and not to device 0 being passed over.
        fake_egl_reset();
        script->num_devices = c.devices;
        HUX_SetHint("HUX_HINT_EGL_DEVICE", c.hint);
        if (c.error) {
            EXPECT_EQ(HUX_GL_LoadLibrary(nullptr), -1);
            EXPECT_STREQ(HUX_GetError(), c.error);
            EXPECT_EQ(egl(), nullptr);
        } else {
            ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
            EXPECT_EQ(egl()->egl_display, (EGLDisplay)0x101);
            // Device 0 would work here, so an untouched counter shows that the hint goes straight
            // to its device.
            EXPECT_EQ(log().initialized[0], 0);
            HUX_GL_UnloadLibrary();
        }
        EXPECT_EQ(device->gl_config.driver_loaded, 0) << "raised only around the display search";
    }
    HUX_SetHint("HUX_HINT_EGL_DEVICE", nullptr);

    fake_egl_reset();
    // Makes eglGetProcAddress give NULL for both device functions; the message names the first one
    // that is needed.
    script->device_functions = 0;
    EXPECT_EQ(HUX_GL_LoadLibrary(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(),
                 "eglQueryDevicesEXT is missing (EXT_device_enumeration not supported by the drivers?)");

    // The search needs a loaded library.
    ASSERT_EQ(HUX_EGL_LoadLibraryOnly(device, nullptr), 0) << HUX_GetError();
    // This is refused although HUX_EGL_LoadLibraryOnly has just returned 0, so that result alone
    // does not allow a direct search.
    EXPECT_EQ(HUX_EGL_InitializeOffscreen(device, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "HUX_EGL_LoadLibraryOnly() has not been called or has failed.");
    // The library was loaded by a direct call to the EGL layer, so it is unloaded there too and
    // not through HUX_GL_UnloadLibrary.
    HUX_EGL_UnloadLibrary(device);
}

TEST_F(EglTest, ExtensionsAreWholeWordsAndTheEnvironmentHidesThem)
{
    // EGL_KHR_create_context is put in the client list as well as the display list, so that the
    // checks below can hide it in one and still find it in the other.
    script->client_extensions = "EGL_EXT_platform_base EGL_KHR_create_context";
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
    // A plain substring search would get several of these wrong: EGL_EXT_platform and
    // platform_base both lie within EGL_EXT_platform_base, the empty name matches anywhere, and
    // the name with a space stands in the display list just as written.
    const struct {
        HUX_EGL_ExtensionType kind;
        const char *name;
        bool present;
    } lookups[] = {
        {HUX_EGL_CLIENT_EXTENSION, "EGL_EXT_platform_base", true},
        {HUX_EGL_CLIENT_EXTENSION, "EGL_EXT_platform", false},
        {HUX_EGL_CLIENT_EXTENSION, "platform_base", false},
        {HUX_EGL_DISPLAY_EXTENSION, "EGL_EXT_platform_base", false},
        {HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_create_context", true},
        {HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_create_context_no_error", true},
        {HUX_EGL_DISPLAY_EXTENSION, "", false},
        {HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_create_context EGL_KHR_surfaceless_context", false},
    };
    for (const auto &l : lookups) {
        EXPECT_EQ(HUX_EGL_HasExtension(device, l.kind, l.name), l.present) << l.kind << " " << l.name;
    }
    EXPECT_FALSE(HUX_EGL_HasExtension(device, HUX_EGL_CLIENT_EXTENSION, nullptr));

    // The variable has the extension's own name and its value picks the list: 1 hides it among the
    // display extensions, 2 among the client ones. It is looked up at each call, so no reload is
    // needed.
    setenv("EGL_KHR_create_context", "1", 1);
    EXPECT_FALSE(HUX_EGL_HasExtension(device, HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_create_context"));
    EXPECT_TRUE(HUX_EGL_HasExtension(device, HUX_EGL_CLIENT_EXTENSION, "EGL_KHR_create_context"));
    setenv("EGL_KHR_create_context", "2", 1);
    EXPECT_TRUE(HUX_EGL_HasExtension(device, HUX_EGL_DISPLAY_EXTENSION, "EGL_KHR_create_context"));
    EXPECT_FALSE(HUX_EGL_HasExtension(device, HUX_EGL_CLIENT_EXTENSION, "EGL_KHR_create_context"));
    HUX_GL_UnloadLibrary();

    // Hidden as a display extension, the ES 3 bit is not asked for and a
    // versioned context cannot be made.
    struct {
        const char *veto;
        EGLint renderable;
    } vetoes[] = {{"1", EGL_OPENGL_ES2_BIT}, {"2", EGL_OPENGL_ES3_BIT_KHR}};
    // Both rounds ask for ES 3.0. Hiding the display extension falls back to the ES 2 bit, while
    // hiding the client one changes nothing for the request.
    for (const auto &v : vetoes) {
        setenv("EGL_KHR_create_context", v.veto, 1);
        Ask(HUX_GL_CONTEXT_PROFILE_ES, 3, 0);
        ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0) << HUX_GetError();
        // The log runs on through this test, so the newest list is found from the count: after the
        // third choice it is (3 - 1) % 2 = 0. The renderable type is the last pair, which makes
        // its value the last element.
        EXPECT_EQ(List(log().choose_attribs[(log().choose_calls - 1) % 2]).back(), v.renderable) << v.veto;
        HUX_GL_UnloadLibrary();
    }
    setenv("EGL_KHR_create_context", "1", 1);
    Ask(HUX_GL_CONTEXT_PROFILE_CORE, 3, 2);
    // Creating an OpenGL window loads the library again after the unload in the loop, so the
    // window itself succeeds and just the context is refused.
    HUX_Window *window = HUX_CreateWindow("gl", 0, 0, 16, 8, HUX_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    EXPECT_EQ(HUX_GL_CreateContext(window), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Could not create EGL context (context attributes are not supported)");
    // TearDown does not know this variable, and later tests in the process make versioned contexts
    // that it would prevent.
    unsetenv("EGL_KHR_create_context");
}

// The attribs are the exact list expected at eglCreateContext, without the closing EGL_NONE.
struct ContextCase {
    const char *what;
    int profile, major, minor, flags, no_error;
    std::vector<EGLint> attribs;
};

TEST_F(EglTest, ContextAttributesFollowVersionProfileAndFlags)
{
    // EGL_CONTEXT_CLIENT_VERSION and EGL_CONTEXT_MAJOR_VERSION_KHR are the same number in EGL, so
    // the plain and the versioned form differ by the minor version pair. ES 3.0 has none, but ES
    // 3.1 does, and a flag brings it in even for ES 2.0. In the flags value debug is 1, forward
    // compatible 2 and robust access 4, hence 2 + 4 = 6 for the GL 2.1 case.
    const ContextCase cases[] = {
        {"ES 2.0", HUX_GL_CONTEXT_PROFILE_ES, 2, 0, 0, 0, {EGL_CONTEXT_CLIENT_VERSION, 2}},
        {"ES 1.1", HUX_GL_CONTEXT_PROFILE_ES, 1, 1, 0, 0, {EGL_CONTEXT_CLIENT_VERSION, 1}},
        {"ES 3.0 without flags is the plain form",
         HUX_GL_CONTEXT_PROFILE_ES,
         3,
         0,
         0,
         0,
         {EGL_CONTEXT_CLIENT_VERSION, 3}},
        {"ES 3.1",
         HUX_GL_CONTEXT_PROFILE_ES,
         3,
         1,
         0,
         0,
         {EGL_CONTEXT_MAJOR_VERSION_KHR, 3, EGL_CONTEXT_MINOR_VERSION_KHR, 1}},
        {"ES 2.0 with debug",
         HUX_GL_CONTEXT_PROFILE_ES,
         2,
         0,
         HUX_GL_CONTEXT_DEBUG_FLAG,
         0,
         {EGL_CONTEXT_MAJOR_VERSION_KHR, 2, EGL_CONTEXT_MINOR_VERSION_KHR, 0, EGL_CONTEXT_FLAGS_KHR, 1}},
        {"GL 2.1 without profile passes nothing", 0, 2, 1, 0, 0, {}},
        {"GL 3.3 core",
         HUX_GL_CONTEXT_PROFILE_CORE,
         3,
         3,
         0,
         0,
         {EGL_CONTEXT_MAJOR_VERSION_KHR, 3, EGL_CONTEXT_MINOR_VERSION_KHR, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR, 1}},
        {"GL 3.0 compatibility",
         HUX_GL_CONTEXT_PROFILE_COMPATIBILITY,
         3,
         0,
         0,
         0,
         {EGL_CONTEXT_MAJOR_VERSION_KHR, 3, EGL_CONTEXT_MINOR_VERSION_KHR, 0, EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR, 2}},
        {"GL 2.1 forward compatible and robust",
         0,
         2,
         1,
         HUX_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG | HUX_GL_CONTEXT_ROBUST_ACCESS_FLAG,
         0,
         {EGL_CONTEXT_MAJOR_VERSION_KHR, 2, EGL_CONTEXT_MINOR_VERSION_KHR, 1, EGL_CONTEXT_FLAGS_KHR, 6}},
        {"ES 2.0 without errors",
         HUX_GL_CONTEXT_PROFILE_ES,
         2,
         0,
         0,
         1,
         {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_CONTEXT_OPENGL_NO_ERROR_KHR, 1}},
    };
    for (const ContextCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The attributes are set before the window is created, because that step loads the library
        // and chooses the config from them.
        Ask(c.profile, c.major, c.minor, c.flags);
        // Ask() does not cover this attribute, so it is set in each round, also to 0.
        HUX_GL_SetAttribute(HUX_GL_CONTEXT_NO_ERROR, c.no_error);
        HUX_Window *window = HUX_CreateWindow("gl", 0, 0, 16, 8, HUX_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << HUX_GetError();
        HUX_GLContext context = HUX_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << HUX_GetError();
        // A null list and one with EGL_NONE alone are recorded alike, so the GL 2.1 case accepts
        // either.
        EXPECT_EQ(List(log().context_attribs), c.attribs);
        // A profile of 0 counts as desktop GL.
        const EGLenum api = c.profile == HUX_GL_CONTEXT_PROFILE_ES ? EGL_OPENGL_ES_API : EGL_OPENGL_API;
        EXPECT_EQ(log().bound_api, api);
        EXPECT_EQ(egl()->apitype, api);
        EXPECT_EQ(log().current, (EGLContext)context) << "a new context is current on its surface";
        EXPECT_NE(log().draw, EGL_NO_SURFACE);
        // The context goes before the window whose surface it is current on.
        HUX_GL_DeleteContext(context);
        HUX_DestroyWindow(window);
    }
    // The log is not reset between cases, so equal totals cover all of them: what a case created,
    // it also released.
    EXPECT_EQ(log().contexts_created, log().contexts_destroyed);
    EXPECT_EQ(log().surfaces_created, log().surfaces_destroyed);
}

TEST_F(EglTest, ContextsShareAndMayGoWithoutASurface)
{
    HUX_Window *window = HUX_CreateWindow("gl", 0, 0, 64, 32, HUX_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    // The offscreen driver backs the window with a pbuffer of the window's size, and does so at
    // window creation, before there is a context.
    EXPECT_EQ(log().pbuffer_width, 64);
    EXPECT_EQ(log().pbuffer_height, 32);
    HUX_GLContext first = HUX_GL_CreateContext(window);
    ASSERT_NE(first, nullptr) << HUX_GetError();
    EXPECT_EQ(log().context_share, EGL_NO_CONTEXT);
    // Sharing is with the context that is current at creation. That is first, which became current
    // when it was made.
    HUX_GL_SetAttribute(HUX_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    HUX_GLContext second = HUX_GL_CreateContext(window);
    ASSERT_NE(second, nullptr) << HUX_GetError();
    EXPECT_EQ(log().context_share, (EGLContext)first);

    // EGL 1.5 and an ES context listing GL_OES_surfaceless_context.
    EXPECT_TRUE(device->gl_allow_no_surface);
    // Creating second made it current, so this call also switches contexts. A null window with a
    // context is different from the null pair further down, which releases.
    ASSERT_EQ(HUX_GL_MakeCurrent(nullptr, first), 0) << HUX_GetError();
    EXPECT_EQ(log().current, (EGLContext)first) << "current without a surface, not released";
    EXPECT_EQ(log().draw, EGL_NO_SURFACE);
    EXPECT_EQ(log().read, EGL_NO_SURFACE);
    EXPECT_EQ(HUX_GL_GetCurrentContext(), first);
    EXPECT_EQ(HUX_GL_GetCurrentWindow(), nullptr);

    // Releases the context before both are deleted.
    ASSERT_EQ(HUX_GL_MakeCurrent(nullptr, nullptr), 0);
    EXPECT_EQ(log().current, EGL_NO_CONTEXT);
    HUX_GL_DeleteContext(first);
    HUX_GL_DeleteContext(second);
}

TEST_F(EglTest, NoSurfacelessContextWithoutTheGLExtension)
{
    // Takes GL_OES_surfaceless_context out of the list, which is what an ES context is judged by.
    script->gl_extensions = "GL_fake_one";
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_PROFILE_MASK, HUX_GL_CONTEXT_PROFILE_ES);
    HUX_Window *window = HUX_CreateWindow("gl", 0, 0, 16, 8, HUX_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    HUX_GLContext context = HUX_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << HUX_GetError();
    EXPECT_FALSE(device->gl_allow_no_surface);
    EXPECT_EQ(HUX_GL_MakeCurrent(nullptr, context), -1);
    EXPECT_STREQ(HUX_GetError(), "Use of OpenGL without a window is not supported on this platform");

    // Desktop GL asks the context's major version instead.
    HUX_GL_SetAttribute(HUX_GL_CONTEXT_PROFILE_MASK, 0);
    // The GL string still lacks the ES extension, so from here on the scripted major version alone
    // changes the outcome: 2 is refused and 3 is allowed.
    script->gl_major = 2;
    ASSERT_NE(HUX_GL_CreateContext(window), nullptr) << HUX_GetError();
    EXPECT_FALSE(device->gl_allow_no_surface);
    // The answer is worked out anew for each context, so a later one on the same window can turn
    // it from false to true.
    script->gl_major = 3;
    ASSERT_NE(HUX_GL_CreateContext(window), nullptr) << HUX_GetError();
    EXPECT_TRUE(device->gl_allow_no_surface);
}

TEST_F(EglTest, SwapIntervalAndSwaps)
{
    HUX_Window *window = HUX_CreateWindow("gl", 0, 0, 16, 8, HUX_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    ASSERT_NE(HUX_GL_CreateContext(window), nullptr) << HUX_GetError();
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 0);
    ASSERT_EQ(HUX_GL_SetSwapInterval(1), 0) << HUX_GetError();
    EXPECT_EQ(log().swap_interval, 1);
    // The fake would accept -1, so the refusal is made by the EGL layer, and the stored interval
    // stays as it was.
    EXPECT_EQ(HUX_GL_SetSwapInterval(-1), -1);
    EXPECT_STREQ(HUX_GetError(), "Late swap tearing currently unsupported");
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 1) << "unchanged";
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 0);
    // Calls the EGL layer directly to pass a null surface, the one input for which the fake's swap
    // fails. The error name comes from the script.
    EXPECT_EQ(HUX_EGL_SwapBuffers(device, EGL_NO_SURFACE), -1);
    EXPECT_STREQ(HUX_GetError(),
                 "unable to show color buffer in an OS-native window (call to eglSwapBuffers "
                 "failed, reporting an error of EGL_BAD_MATCH)");
}

TEST_F(EglTest, AFailedPbufferFailsTheWindow)
{
    // Set before the window is created, since that is when the pbuffer is made. 0x100 in the
    // message is the display of device 0.
    script->create_pbuffer_fails = 1;
    EXPECT_EQ(HUX_CreateWindow("gl", 0, 0, 16, 8, HUX_WINDOW_OPENGL), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Failed to created an offscreen surface (EGL display: 0x100)");
    EXPECT_FALSE(HUX_HasWindows());
    // The library had been loaded for this window alone, so it goes away with the failed creation.
    EXPECT_EQ(device->gl_config.driver_loaded, 0);
    EXPECT_EQ(egl(), nullptr);
}

TEST_F(EglTest, PlatformDisplays)
{
    // A made-up handle: the fake looks at the native pointer only for the device platform, which
    // is not used here.
    const NativeDisplayType native = (NativeDisplayType)0x77;
    // One of the three counts is 1 in each case and tells which entry point gave the display.
    struct Case {
        const char *what;
        const char *client_version;
        const char *client_extensions;
        EGLenum platform;
        int core_calls, ext_calls, plain_calls;
    } cases[] = {
        {"EGL 1.5 has the core call", "1.5", "", EGL_PLATFORM_GBM_KHR, 1, 0, 0},
        {"EGL 1.6 goes through the extension", "1.6", "EGL_EXT_platform_base", EGL_PLATFORM_GBM_KHR, 0, 1, 0},
        {"EGL 1.4 without the extension", "1.4", "", EGL_PLATFORM_GBM_KHR, 0, 0, 1},
        {"no platform", "1.5", "EGL_EXT_platform_base", 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake_egl_reset();
        // Only the client version changes, while the display version stays at 1.5. The way to the
        // display therefore depends on the client string.
        script->client_version = c.client_version;
        script->client_extensions = c.client_extensions;
        // Goes past the offscreen driver, which takes no native display or platform, and straight
        // to the EGL layer.
        ASSERT_EQ(HUX_EGL_LoadLibrary(device, nullptr, native, c.platform), 0) << HUX_GetError();
        EXPECT_EQ(log().platform_display_calls, c.core_calls);
        EXPECT_EQ(log().platform_display_ext_calls, c.ext_calls);
        EXPECT_EQ(log().get_display_calls, c.plain_calls);
        // The core function is fetched just where it is used: it stays null for version 1.5 when
        // no platform is given.
        EXPECT_EQ(egl()->eglGetPlatformDisplay != nullptr, c.core_calls == 1);
        // The plain eglGetDisplay has no platform argument, so there is nothing in the log to
        // compare.
        if (c.core_calls + c.ext_calls) EXPECT_EQ(log().platform, c.platform);
        EXPECT_EQ(egl()->egl_display, (EGLDisplay)0x200);
        EXPECT_EQ(log().initialized[15], 1);
        EXPECT_EQ(egl()->is_offscreen, 0);
        // A second load is refused while the record exists. The first one is left as it was, and
        // the unload below still terminates its display once.
        EXPECT_EQ(HUX_EGL_LoadLibrary(device, nullptr, native, c.platform), -1);
        EXPECT_STREQ(HUX_GetError(), "EGL context already created");
        HUX_EGL_UnloadLibrary(device);
        EXPECT_EQ(log().terminated[15], 1);
    }

    fake_egl_reset();
    script->native_display_fails = 1;
    // Raised by hand, as this direct call has no front to do it, so that the failed load can be
    // seen to lower it again.
    device->gl_config.driver_loaded = 1;
    EXPECT_EQ(HUX_EGL_LoadLibrary(device, nullptr, native, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Could not get EGL display");
    EXPECT_EQ(device->gl_config.driver_loaded, 0);
    EXPECT_STREQ(device->gl_config.driver_path, "");
    EXPECT_NE(egl(), nullptr) << "the record stays for the unload";
    // After a failed direct load the caller has to unload; a load through HUX_GL_LoadLibrary does
    // that itself.
    HUX_EGL_UnloadLibrary(device);
    EXPECT_EQ(egl(), nullptr);
}

TEST_F(EglTest, FailedLoadsLeaveNothingLoaded)
{
    // This build of the fake lacks one required function, so the file opens but the load fails
    // later, while functions are being looked up.
    setenv("HUX_VIDEO_EGL_DRIVER", HUX_FAKE_EGL_PARTIAL, 1);
    setenv("HUX_VIDEO_GL_DRIVER", HUX_FAKE_EGL_PARTIAL, 1);
    EXPECT_EQ(HUX_GL_LoadLibrary(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Could not retrieve EGL function eglSwapInterval");
    EXPECT_EQ(egl(), nullptr);
    // With RTLD_NOLOAD, dlopen gives a handle only for a file that is still loaded. Both variables
    // name this file, so one handle left open would be enough to make this fail.
    EXPECT_EQ(dlopen(HUX_FAKE_EGL_PARTIAL, RTLD_NOW | RTLD_NOLOAD), nullptr) << "both handles were closed";

    setenv("HUX_VIDEO_EGL_DRIVER", "/nonexistent/libEGL.so", 1);
    EXPECT_EQ(HUX_GL_LoadLibrary(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Could not load EGL library");

    // A given library without eglChooseConfig gives way to the variable's.
    setenv("HUX_VIDEO_EGL_DRIVER", HUX_FAKE_EGL, 1);
    // The maths library opens without trouble but has no EGL functions, so the layer must go on to
    // the variable's library. The stored path below is the one that was used in the end.
    ASSERT_EQ(HUX_GL_LoadLibrary("libm.so.6"), 0) << HUX_GetError();
    EXPECT_STREQ(HUX_GetError(), "") << "the failed first try leaves no error";
    EXPECT_STREQ(device->gl_config.driver_path, HUX_FAKE_EGL);
}

// Needs no fixture, because these functions work without a video device.
TEST(EglErrors, NamesAndTexts)
{
    // Entry n is the name of code 0x3000 + n, so the order matters: EGL_BAD_MATCH is 0x3009 and
    // stands at index 9.
    const char *names[] = {"EGL_SUCCESS",       "EGL_NOT_INITIALIZED",     "EGL_BAD_ACCESS",
                           "EGL_BAD_ALLOC",     "EGL_BAD_ATTRIBUTE",       "EGL_BAD_CONFIG",
                           "EGL_BAD_CONTEXT",   "EGL_BAD_CURRENT_SURFACE", "EGL_BAD_DISPLAY",
                           "EGL_BAD_MATCH",     "EGL_BAD_NATIVE_PIXMAP",   "EGL_BAD_NATIVE_WINDOW",
                           "EGL_BAD_PARAMETER", "EGL_BAD_SURFACE",         "EGL_CONTEXT_LOST"};
    for (EGLint code = 0x3000; code <= 0x300E; ++code) {
        EXPECT_STREQ(HUX_EGL_GetErrorName(code), names[code - 0x3000]);
    }
    // The codes just outside the range give an empty string, not null.
    EXPECT_STREQ(HUX_EGL_GetErrorName(0x2FFF), "");
    EXPECT_STREQ(HUX_EGL_GetErrorName(0x300F), "");

    // The result is -1, so a caller can return it directly as its own failure.
    EXPECT_EQ(HUX_EGL_SetErrorEx("Could not do it", "eglFoo", EGL_BAD_MATCH), -1);
    EXPECT_STREQ(HUX_GetError(), "Could not do it (call to eglFoo failed, reporting an error of EGL_BAD_MATCH)");
    // A code without a name is written in hexadecimal instead.
    HUX_EGL_SetErrorEx("Could not do it", "eglFoo", 0x1234);
    EXPECT_STREQ(HUX_GetError(), "Could not do it (call to eglFoo failed, reporting an error of 0x1234)");
}

}  // namespace
