// The GL front on the recording driver, with GL entry points of the test's
// own where a call reads GL.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_raw_enums.h"
#include "hux_recording_video.h"
#include "hux_test_threads.h"

namespace {

using hux_test::RecordingVideo;

// What the test's GL answers.
struct FakeGL {
    // The leading number picks the path under test: "2.1" makes the front read the extension list
    // text and plain integer queries, while a leading 3 or more selects the indexed names and the
    // framebuffer attachments.
    const char *version = "2.1 fake";
    // GL_two_three stands before GL_two on purpose. A search for GL_two first meets the longer
    // word and has to go on to the whole one.
    const char *extensions = "GL_one GL_two_three GL_two";
    // The names glGetStringi hands out; its size is also the answer to the extension count query,
    // so the two cannot disagree.
    std::vector<const char *> indexed;
    std::map<unsigned, int> integers;    // glGetIntegerv
    std::map<unsigned, int> attachment;  // glGetFramebufferAttachmentParameteriv by parameter
    unsigned error = 0;                  // the next glGetError
    int bound = 0;                       // draw framebuffer
    // Holds the logged calls in order, with enums in decimal. The queries for the extension count
    // and the draw binding, and glGetError, leave no entry, so expected lists omit them.
    std::vector<std::string> calls;
};
// The entry points are plain functions without a context argument, so their state has to be
// global. SetUp replaces it with a fresh FakeGL for each test.
FakeGL gl;

constexpr unsigned kVersion = 0x1F02, kExtensions = 0x1F03, kNumExtensions = 0x821D;
constexpr unsigned kDrawFramebufferBinding = 0x8CA6, kDrawFramebuffer = 0x8CA9, kFramebuffer = 0x8D40;

const unsigned char *GetString(unsigned name)
{
    gl.calls.push_back("glGetString " + std::to_string(name));
    return (const unsigned char *)(name == kVersion ? gl.version : name == kExtensions ? gl.extensions : nullptr);
}
// An index past the end gives null, so a loop that runs beyond the reported count does not read
// outside the vector.
const unsigned char *GetStringi(unsigned name, unsigned index)
{
    gl.calls.push_back("glGetStringi " + std::to_string(index));
    return name == kExtensions && index < gl.indexed.size() ? (const unsigned char *)gl.indexed[index] : nullptr;
}
void GetIntegerv(unsigned name, int *value)
{
    if (name == kNumExtensions) {
        *value = (int)gl.indexed.size();
    } else if (name == kDrawFramebufferBinding) {
        *value = gl.bound;
    } else {
        // A name the test has not set reads as 0 instead of failing, which is why the GL_STEREO
        // query can succeed without an entry in the map.
        gl.calls.push_back("glGetIntegerv " + std::to_string(name));
        *value = gl.integers.count(name) ? gl.integers[name] : 0;
    }
}
// Tracking the binding lets the attachment log show which framebuffer was bound at the moment of
// the query, and lets the front read back what it must restore.
void BindFramebuffer(unsigned target, unsigned framebuffer)
{
    EXPECT_EQ(target, kDrawFramebuffer);
    gl.calls.push_back("glBindFramebuffer " + std::to_string(framebuffer));
    gl.bound = (int)framebuffer;
}
// The log entry reads "attachment", bound framebuffer, attachment, parameter. A parameter absent
// from the map is inserted as 0 and reported as that.
void GetFramebufferAttachmentParameteriv(unsigned target, unsigned attachment, unsigned name, int *value)
{
    EXPECT_EQ(target, kFramebuffer);
    gl.calls.push_back("attachment " + std::to_string(gl.bound) + " " + std::to_string(attachment) + " " +
                       std::to_string(name));
    *value = gl.attachment[name];
}
// Reading clears the error, as in GL, so a test must set gl.error again before each query that is
// meant to fail.
unsigned GetError()
{
    const unsigned error = gl.error;
    gl.error = 0;
    return error;
}

// Tests call Start themselves, because some must change the recording driver before video starts.
// Everything goes through the one driver object, whose log each test drains with Take to look at
// one step at a time.
class GLFrontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl = FakeGL();
        video.EnableGL();
        // The front looks entry points up again for later queries, so a test can erase a name from
        // this map after the library is loaded and see the next query fail.
        video.gl_procs = {
            {"glGetString", (void *)GetString},
            {"glGetStringi", (void *)GetStringi},
            {"glGetIntegerv", (void *)GetIntegerv},
            {"glBindFramebuffer", (void *)BindFramebuffer},
            {"glGetFramebufferAttachmentParameteriv", (void *)GetFramebufferAttachmentParameteriv},
            {"glGetError", (void *)GetError},
        };
    }
    void TearDown() override
    {
        HUX_VideoQuit();
        HUX_Quit();
    }
    // A failed ASSERT leaves only this helper, not the calling test. Take drops what was logged
    // during startup, so tests see just their own calls.
    void Start()
    {
        ASSERT_EQ(video.Start(), 0) << HUX_GetError();
        video.Take();
    }
    HUX_Window *GLWindow()
    {
        // An OPENGL window also takes one load of the GL library, which tests that count loads
        // have to include.
        HUX_Window *window = HUX_CreateWindow("gl", 0, 0, 40, 30, HUX_WINDOW_OPENGL | HUX_WINDOW_HIDDEN);
        // EXPECT is used because gtest's ASSERT macros only work in functions returning void.
        EXPECT_NE(window, nullptr) << HUX_GetError();
        return window;
    }
    int Get(HUX_GLattr attr)
    {
        // The odd start value makes a query that reports success without writing anything show up
        // as a wrong result.
        int value = -99;
        EXPECT_EQ(HUX_GL_GetAttribute(attr, &value), 0) << attr << ": " << HUX_GetError();
        return value;
    }

    RecordingVideo video;
};

const char *const kUnknown = "Unknown OpenGL attribute";

TEST_F(GLFrontTest, AttributesAfterStartAndTheirChecks)
{
    Start();
    // No library is loaded in this test, so these answers can come only from the stored
    // configuration, not from GL.
    struct Row {
        HUX_GLattr attr;
        int initial;
    } stored[] = {
        {HUX_GL_ACCELERATED_VISUAL, 1},  // -1 reads as set
        {HUX_GL_RETAINED_BACKING, 1},
        {HUX_GL_CONTEXT_MAJOR_VERSION, 2},
        {HUX_GL_CONTEXT_MINOR_VERSION, 1},
        {HUX_GL_CONTEXT_EGL, 0},
        {HUX_GL_CONTEXT_FLAGS, 0},
        {HUX_GL_CONTEXT_PROFILE_MASK, 0},
        {HUX_GL_SHARE_WITH_CURRENT_CONTEXT, 0},
        {HUX_GL_FRAMEBUFFER_SRGB_CAPABLE, 0},
        {HUX_GL_CONTEXT_NO_ERROR, 0},
    };
    for (const Row &row : stored) EXPECT_EQ(Get(row.attr), row.initial) << row.attr;
    // A reference, not a copy: the checks further down read the live configuration after
    // attributes are set and reset.
    const auto &config = video.device()->gl_config;
    // The sizes are compared in the configuration itself, since asking for them through the front
    // would read GL. The -1 for accelerated is the raw value behind the 1 read above.
    EXPECT_EQ(std::vector<int>({config.red_size, config.green_size, config.blue_size, config.alpha_size,
                                config.buffer_size, config.double_buffer, config.depth_size, config.stencil_size,
                                config.accelerated, config.release_behavior, config.reset_notification}),
              std::vector<int>({3, 3, 2, 0, 0, 1, 16, 0, -1, 1, 0}));

    // The order matters for the flags: 0xF is stored first, then 0x10, the first bit above it, and
    // -1 are refused, so the later check can tell whether a refusal changed the stored value.
    struct Check {
        int attr;
        int value;
        const char *error;  // nullptr: stored
    } checks[] = {
        {HUX_GL_CONTEXT_FLAGS, 0xF, nullptr},
        {HUX_GL_CONTEXT_FLAGS, 0x10, "Unknown OpenGL context flag 16"},
        {HUX_GL_CONTEXT_FLAGS, -1, "Unknown OpenGL context flag -1"},
        {HUX_GL_CONTEXT_PROFILE_MASK, HUX_GL_CONTEXT_PROFILE_COMPATIBILITY, nullptr},
        {HUX_GL_CONTEXT_PROFILE_MASK, 3, "Unknown OpenGL context profile 3"},
        {HUX_GL_CONTEXT_PROFILE_MASK, 8, "Unknown OpenGL context profile 8"},
        {HUX_GL_ACCELERATED_VISUAL, 0, nullptr},
        {HUX_GL_CONTEXT_MAJOR_VERSION, 4, nullptr},
        {28, 1, kUnknown},
        {-1, 1, kUnknown},
    };
    for (const Check &c : checks) {
        // The test helper takes plain integers, so numbers that are no attribute, such as 28 and
        // -1, can be passed without a cast to the enum.
        const int result = hux_test_GL_SetAttribute(c.attr, c.value);
        if (c.error) {
            EXPECT_EQ(result, -1) << c.attr;
            EXPECT_STREQ(HUX_GetError(), c.error);
        } else {
            EXPECT_EQ(result, 0) << c.attr;
            EXPECT_EQ(Get((HUX_GLattr)c.attr), c.value) << c.attr;
        }
    }
    int value = -99;
    EXPECT_EQ(hux_test_GL_GetAttribute(28, &value), -1);
    EXPECT_STREQ(HUX_GetError(), kUnknown);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Get(HUX_GL_CONTEXT_FLAGS), 0xF) << "a refused value leaves the stored one";

    // CONTEXT_EGL is the ES profile.
    ASSERT_EQ(HUX_GL_SetAttribute(HUX_GL_CONTEXT_EGL, 7), 0);
    // Setting 7 shows that any nonzero value selects the profile and reads back as 1, not as the
    // number given; setting 0 then empties the profile mask.
    EXPECT_EQ(Get(HUX_GL_CONTEXT_PROFILE_MASK), HUX_GL_CONTEXT_PROFILE_ES);
    EXPECT_EQ(Get(HUX_GL_CONTEXT_EGL), 1);
    ASSERT_EQ(HUX_GL_SetAttribute(HUX_GL_CONTEXT_EGL, 0), 0);
    EXPECT_EQ(Get(HUX_GL_CONTEXT_PROFILE_MASK), 0);

    // Set, but never read back.
    for (HUX_GLattr attr : {HUX_GL_FLOATBUFFERS, HUX_GL_CONTEXT_RESET_NOTIFICATION}) {
        EXPECT_EQ(HUX_GL_SetAttribute(attr, 1), 0);
        value = -99;
        EXPECT_EQ(HUX_GL_GetAttribute(attr, &value), -1);
        EXPECT_STREQ(HUX_GetError(), kUnknown);
        EXPECT_EQ(value, 0) << "the value is cleared first";
    }
    // The set did take effect, although the getter refuses the attribute, so it has to be checked
    // in the configuration.
    EXPECT_EQ(config.floatbuffers, 1);
    EXPECT_EQ(HUX_GL_GetAttribute(HUX_GL_RED_SIZE, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'value' is invalid");

    // A reset brings back every default.
    HUX_GL_SetAttribute(HUX_GL_DEPTH_SIZE, 24);
    HUX_GL_ResetAttributes();
    EXPECT_EQ(config.depth_size, 16);
    EXPECT_EQ(config.floatbuffers, 0);
    EXPECT_EQ(config.flags, 0);
    // The table above left 4 here, so reading 2 proves that the reset also covers the version.
    EXPECT_EQ(Get(HUX_GL_CONTEXT_MAJOR_VERSION), 2);
}

TEST_F(GLFrontTest, TheDriverChangesTheDefaultProfile)
{
    // Must be set before Start: the driver's wish is applied while video starts and the defaults
    // are filled in.
    video.default_profile = std::array<int, 3>{HUX_GL_CONTEXT_PROFILE_ES, 3, 0};
    Start();
    EXPECT_EQ(Get(HUX_GL_CONTEXT_PROFILE_MASK), HUX_GL_CONTEXT_PROFILE_ES);
    EXPECT_EQ(Get(HUX_GL_CONTEXT_MAJOR_VERSION), 3);
    EXPECT_EQ(Get(HUX_GL_CONTEXT_MINOR_VERSION), 0);
    // The driver's change touches the profile and version only; the other defaults stay.
    EXPECT_EQ(video.device()->gl_config.release_behavior, 1);
}

TEST_F(GLFrontTest, QueriesReadGLAndFramebufferZeroOnGL3)
{
    Start();
    // No window exists here, so the test takes its own load; the entry points are found through
    // the loaded library.
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0);
    gl.integers = {{0x0D52, 5}, {0x0D53, 6}, {0x0D54, 5}, {0x0D55, 1}, {0x0C32, 1}, {0x0D58, 4}, {0x80A9, 1}};
    EXPECT_EQ(Get(HUX_GL_RED_SIZE), 5) << "GL 2: GL_RED_BITS";
    // No integer is set for the buffer size itself: the front adds red, green, blue and alpha, 5 +
    // 6 + 5 + 1 = 17.
    EXPECT_EQ(Get(HUX_GL_BUFFER_SIZE), 17) << "the four colour sizes";
    EXPECT_EQ(Get(HUX_GL_DOUBLEBUFFER), 1);
    EXPECT_EQ(Get(HUX_GL_ACCUM_RED_SIZE), 4);
    EXPECT_EQ(Get(HUX_GL_MULTISAMPLESAMPLES), 1);

    // A pending GL error turns the query into a failure. Known codes are reported by name, and
    // 0x0505 below shows the fallback of eight hex digits.
    gl.error = 0x0500;
    int value = -1;
    EXPECT_EQ(HUX_GL_GetAttribute(HUX_GL_STEREO, &value), -1);
    EXPECT_STREQ(HUX_GetError(), "OpenGL error: GL_INVALID_ENUM");
    gl.error = 0x0501;
    EXPECT_EQ(HUX_GL_GetAttribute(HUX_GL_STEREO, &value), -1);
    EXPECT_STREQ(HUX_GetError(), "OpenGL error: GL_INVALID_VALUE");
    gl.error = 0x0505;
    EXPECT_EQ(HUX_GL_GetAttribute(HUX_GL_STEREO, &value), -1);
    EXPECT_STREQ(HUX_GetError(), "OpenGL error: 00000505");

    // GL 3: the attachment of framebuffer 0, and the bound one again.
    gl.version = "3.3 fake";
    gl.attachment = {{0x8212, 8}, {0x8216, 24}};
    // Stands for a framebuffer the application has bound, which a size query must not leave
    // changed.
    gl.bound = 7;
    gl.calls.clear();
    EXPECT_EQ(Get(HUX_GL_RED_SIZE), 8);
    EXPECT_EQ(Get(HUX_GL_DEPTH_SIZE), 24);
    // Two queries make four entries each: read the version (0x1F02 is 7938), bind 0, ask for the
    // attachment, bind 7 again. The 0 after "attachment" proves the query ran while framebuffer 0
    // was bound.
    EXPECT_EQ(gl.calls,
              (std::vector<std::string>{"glGetString 7938", "glBindFramebuffer 0", "attachment 0 1029 33298",
                                        "glBindFramebuffer 7", "glGetString 7938", "glBindFramebuffer 0",
                                        "attachment 0 6145 33302", "glBindFramebuffer 7"}));
    gl.bound = 0;
    gl.calls.clear();
    // The stencil parameter 33303 is not in the attachment map, so the fake answers 0.
    EXPECT_EQ(Get(HUX_GL_STENCIL_SIZE), 0);
    EXPECT_EQ(gl.calls, (std::vector<std::string>{"glGetString 7938", "attachment 0 6146 33303"}))
        << "framebuffer 0 bound: nothing to rebind";

    // Without an entry point the query fails.
    video.gl_procs.erase("glGetFramebufferAttachmentParameteriv");
    EXPECT_EQ(HUX_GL_GetAttribute(HUX_GL_RED_SIZE, &value), -1);
    EXPECT_STREQ(HUX_GetError(), "Failed getting OpenGL glGetFramebufferAttachmentParameteriv entry point");
    EXPECT_EQ(Get(HUX_GL_STEREO), 0) << "rows without an attachment form still read";
    video.gl_procs.erase("glGetError");
    // Without glGetError the front cannot tell whether the value is good, so it fails the query
    // even though glGetIntegerv is present.
    EXPECT_EQ(HUX_GL_GetAttribute(HUX_GL_STEREO, &value), -1);
    EXPECT_STREQ(HUX_GetError(), "Failed getting OpenGL glGetError entry point");
    HUX_GL_UnloadLibrary();
}

TEST_F(GLFrontTest, LibraryLoadsAreCounted)
{
    Start();
    const auto &config = video.device()->gl_config;
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0);
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0);
    ASSERT_EQ(HUX_GL_LoadLibrary("libGL.recording"), 0) << "the loaded path may be named again";
    EXPECT_EQ(config.driver_loaded, 3);
    EXPECT_EQ(HUX_GL_LoadLibrary("other.so"), -1);
    EXPECT_STREQ(HUX_GetError(), "OpenGL library already loaded");
    // Three successful loads and one refused made a single driver call: only the first load
    // reaches the driver, the others just raise the count.
    EXPECT_EQ(video.Take(), std::vector<std::string>{"GL_LoadLibrary (default)"});
    HUX_GL_UnloadLibrary();
    HUX_GL_UnloadLibrary();
    // Two of three loads are given back, so the driver keeps the library; the third unload
    // releases it. This also shows that the refused path above added nothing to the count.
    EXPECT_EQ(video.Count("GL_UnloadLibrary"), 0);
    HUX_GL_UnloadLibrary();
    EXPECT_EQ(video.Take(), std::vector<std::string>{"GL_UnloadLibrary"});
    HUX_GL_UnloadLibrary();
    EXPECT_EQ(config.driver_loaded, 0);
    EXPECT_TRUE(video.Take().empty()) << "an unload too many does nothing";

    EXPECT_EQ(HUX_GL_GetProcAddress("glGetString"), nullptr);
    EXPECT_STREQ(HUX_GetError(), "No GL driver has been loaded");

    // Makes the driver's load fail until the entry is changed, so the window creation further down
    // fails for the same reason.
    video.results["GL_LoadLibrary"] = -1;
    EXPECT_EQ(HUX_GL_LoadLibrary("x.so"), -1);
    EXPECT_STREQ(HUX_GetError(), "GL_LoadLibrary failed");
    // A failed load is followed at once by an unload, so the driver can drop whatever it had set
    // up, and the count stays 0.
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"GL_LoadLibrary x.so", "GL_UnloadLibrary"}));
    EXPECT_EQ(config.driver_loaded, 0);

    video.Take();
    EXPECT_EQ(HUX_CreateWindow("gl", 0, 0, 40, 30, HUX_WINDOW_OPENGL), nullptr) << "the load fails the window";
    EXPECT_FALSE(HUX_HasWindows());

    // An empty slot is reported ahead of the missing library: nothing is loaded here either, yet
    // the message names the driver.
    video.device()->GL_GetProcAddress = nullptr;
    EXPECT_EQ(HUX_GL_GetProcAddress("glGetString"), nullptr);
    EXPECT_STREQ(HUX_GetError(), "No dynamic GL support in current HUX video driver (recording)");
    video.device()->GL_LoadLibrary = nullptr;
    EXPECT_EQ(HUX_GL_LoadLibrary(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "No dynamic OpenGL support in current HUX video driver (recording)");
}

TEST_F(GLFrontTest, WindowsHoldTheLibraryAndReleaseTheirContext)
{
    Start();
    HUX_Window *window = GLWindow();
    const auto &config = video.device()->gl_config;
    EXPECT_EQ(config.driver_loaded, 1);
    // Creating a context also makes it current with its window, as the next three checks show,
    // without a call to HUX_GL_MakeCurrent.
    HUX_GLContext context = HUX_GL_CreateContext(window);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(HUX_GL_GetCurrentWindow(), window);
    EXPECT_EQ(HUX_GL_GetCurrentContext(), context);
    EXPECT_EQ(video.device()->current_glwin, window);
    video.Take();

    HUX_DestroyWindow(window);
    // "0 0" is the null window and null context. The window's own load is given back last, after
    // the driver has destroyed the window. The context is released but not deleted; that stays
    // with the application.
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"GL_MakeCurrent 0 0", "DestroyWindow 1", "GL_UnloadLibrary"}))
        << "the current context is released before the window goes";
    EXPECT_EQ(HUX_GL_GetCurrentWindow(), nullptr);
    EXPECT_EQ(HUX_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(config.driver_loaded, 0);

    // A load the application made is undone at video stop.
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0);
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0);
    video.Take();
    HUX_VideoQuit();
    // Both loads are still held when video stops, but the driver sees one unload, as it saw one
    // load. TearDown calls HUX_VideoQuit again, which has to be harmless.
    EXPECT_EQ(video.Count("GL_UnloadLibrary"), 1);
}

TEST_F(GLFrontTest, CurrentPairPerThread)
{
    Start();
    // Log entries name windows by number: a is 1 and b is 2, so "GL_MakeCurrent 2 1" below is
    // window b with context 1.
    HUX_Window *a = GLWindow();
    HUX_Window *b = GLWindow();
    HUX_Window *plain = HUX_CreateWindow("plain", 0, 0, 10, 10, HUX_WINDOW_HIDDEN);
    HUX_GLContext context = HUX_GL_CreateContext(a);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(HUX_GL_CreateContext(plain), nullptr);
    EXPECT_STREQ(HUX_GetError(), "The specified window isn't an OpenGL window");
    video.Take();

    ASSERT_EQ(HUX_GL_MakeCurrent(a, context), 0);
    EXPECT_TRUE(video.Take().empty()) << "the current pair does not reach the driver again";
    ASSERT_EQ(HUX_GL_MakeCurrent(b, context), 0);
    EXPECT_EQ(video.Take(), std::vector<std::string>{"GL_MakeCurrent 2 1"});
    EXPECT_EQ(HUX_GL_MakeCurrent(plain, context), -1);
    EXPECT_STREQ(HUX_GetError(), "The specified window isn't an OpenGL window");
    // A context without a window needs a driver that allows it; the recording driver does not, so
    // the front refuses before calling it.
    EXPECT_EQ(HUX_GL_MakeCurrent(nullptr, context), -1);
    EXPECT_STREQ(HUX_GetError(), "Use of OpenGL without a window is not supported on this platform");
    EXPECT_TRUE(video.Take().empty());

    // Only the current window swaps.
    HUX_GL_SwapWindow(a);
    EXPECT_STREQ(HUX_GetError(), "The specified window has not been made current");
    // The plain window is not current either, so the message shows that the window's kind is
    // checked before its being current.
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(plain), -1);
    EXPECT_STREQ(HUX_GetError(), "The specified window isn't an OpenGL window");
    EXPECT_TRUE(video.Take().empty());
    EXPECT_EQ(HUX_GL_SwapWindowWithResult(b), 0);
    EXPECT_EQ(video.Take(), std::vector<std::string>{"GL_SwapWindow 2"});

    // Another thread has no current context of its own.
    hux_test::RunOnThreads(1, [&](int) {
        EXPECT_EQ(HUX_GL_GetCurrentContext(), nullptr);
        EXPECT_EQ(HUX_GL_GetCurrentWindow(), nullptr);
        EXPECT_EQ(HUX_GL_SetSwapInterval(1), -1);
        EXPECT_STREQ(HUX_GetError(), "No OpenGL context has been made current");
        // Unlike the setter, reading the interval without a current context answers 0.
        EXPECT_EQ(HUX_GL_GetSwapInterval(), 0);
        HUX_GL_SwapWindow(b);
        EXPECT_STREQ(HUX_GetError(), "The specified window has not been made current");
        // The recording driver accepts a context that is still current on the main thread, which
        // real GL would refuse. The test wants only the front's bookkeeping for each thread.
        EXPECT_EQ(HUX_GL_MakeCurrent(a, context), 0);
        EXPECT_EQ(HUX_GL_GetCurrentWindow(), a);
    });
    EXPECT_EQ(HUX_GL_GetCurrentWindow(), b) << "this thread's pair stays";
    EXPECT_EQ(video.device()->current_glwin, a) << "the last pair made current on any thread";
    // Drops the worker's make-current call from the log, so it cannot be mistaken for one of this
    // thread's.
    video.Take();

    ASSERT_EQ(HUX_GL_SetSwapInterval(1), 0);
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 1);
    // Emptying the slot stands for a driver without swap intervals. A context is still current, so
    // the error comes from the slot alone.
    video.device()->GL_SetSwapInterval = nullptr;
    EXPECT_EQ(HUX_GL_SetSwapInterval(0), -1);
    EXPECT_STREQ(HUX_GetError(), "Setting the swap interval is not supported");

    // Deleting the current context releases it first.
    video.Take();
    HUX_GL_DeleteContext(context);
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"GL_MakeCurrent 0 0", "GL_DeleteContext 1"}));
    EXPECT_EQ(HUX_GL_GetCurrentContext(), nullptr);
    HUX_GL_DeleteContext(nullptr);
    EXPECT_TRUE(video.Take().empty());

    // A driver that fails keeps the old pair.
    HUX_GLContext other = HUX_GL_CreateContext(a);
    video.results["GL_MakeCurrent"] = -1;
    EXPECT_EQ(HUX_GL_MakeCurrent(b, other), -1);
    EXPECT_STREQ(HUX_GetError(), "GL_MakeCurrent failed");
    EXPECT_EQ(HUX_GL_GetCurrentWindow(), a);
    // The pair is still current, so the forced failure is lifted before TearDown stops video.
    video.results.clear();
}

TEST_F(GLFrontTest, DrawableSize)
{
    Start();
    HUX_Window *window = GLWindow();
    int w = 0, h = 0;
    HUX_GL_GetDrawableSize(window, &w, &h);
    // The recording driver has two pixels to a window unit, so 40 x 30 becomes 80 x 60. This is
    // the fallback while the driver's own size slot is empty.
    EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({80, 60})) << "the window's size in pixels";
    // A lambda without captures converts to the slot's function pointer. Once the slot is filled,
    // its answer replaces the pixel size.
    video.device()->GL_GetDrawableSize = [](HUX_VideoDevice *, HUX_Window *, int *pw, int *ph) {
        *pw = 7;
        *ph = 9;
    };
    HUX_GL_GetDrawableSize(window, &w, &h);
    EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({7, 9}));
    HUX_GL_GetDrawableSize(nullptr, &w, &h);
    EXPECT_STREQ(HUX_GetError(), "Invalid window");
}

TEST_F(GLFrontTest, ExtensionTest)
{
    Start();
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0);
    video.Take();
    // "GL_one GL_two" does occur in the list text, as the start of "GL_one GL_two_three", so a
    // plain substring search would wrongly accept it.
    for (const char *name : {"", "GL_one GL_two", "GL_two "}) {
        EXPECT_FALSE(HUX_GL_ExtensionSupported(name)) << name;
    }
    EXPECT_FALSE(HUX_GL_ExtensionSupported(nullptr));
    EXPECT_TRUE(video.Take().empty()) << "names with blanks never reach GL";

    // Before GL 3: whole words of the list.
    struct {
        // The refused names are a word's beginning, a name that is not listed, and a word's end.
        const char *name;
        bool supported;
    } words[] = {{"GL_one", true}, {"GL_two", true},    {"GL_two_three", true},
                 {"GL_on", false}, {"GL_three", false}, {"one", false}};
    for (const auto &w : words) EXPECT_EQ(HUX_GL_ExtensionSupported(w.name), w.supported) << w.name;
    // The variable bears the extension's own name and is read on every call, so changing it takes
    // effect at once. It must be unset afterwards because the environment outlives the test.
    setenv("GL_two", "0 please", 1);
    EXPECT_FALSE(HUX_GL_ExtensionSupported("GL_two")) << "a value starting with 0 hides it";
    setenv("GL_two", "1", 1);
    EXPECT_TRUE(HUX_GL_ExtensionSupported("GL_two"));
    unsetenv("GL_two");

    // "OpenGL ES 3.2" reads as version 0: still the list.
    gl.version = "OpenGL ES 3.2 fake";
    // Filled so that a wrong turn to the indexed path would show: GL_indexed would then be found.
    gl.indexed = {"GL_indexed"};
    gl.calls.clear();
    EXPECT_TRUE(HUX_GL_ExtensionSupported("GL_one"));
    EXPECT_FALSE(HUX_GL_ExtensionSupported("GL_indexed"));
    // rfind with position 0 matches only at the start, so npos means the entry is not a
    // glGetStringi call.
    for (const std::string &call : gl.calls) EXPECT_EQ(call.rfind("glGetStringi", 0), std::string::npos);

    // GL 3 and later: the indexed names, exactly.
    gl.version = "4.6 (Core Profile) fake";
    // The wanted name sits in the middle, so the search has to go past the first entry and cannot
    // rely on the last.
    gl.indexed = {"GL_a", "GL_indexed", "GL_b"};
    EXPECT_TRUE(HUX_GL_ExtensionSupported("GL_indexed"));
    EXPECT_FALSE(HUX_GL_ExtensionSupported("GL_one")) << "the list is not read on GL 3";
    EXPECT_FALSE(HUX_GL_ExtensionSupported("GL_index"));
    video.gl_procs.erase("glGetStringi");
    EXPECT_FALSE(HUX_GL_ExtensionSupported("GL_indexed"));

    // The newest ES profile a desktop context is compatible with.
    video.gl_procs["glGetStringi"] = (void *)GetStringi;
    // The version is still 4.6, so these names are read through glGetStringi. The last row has
    // only the 3.2 extension: the newest one decides, without the older ones being listed.
    struct {
        std::vector<const char *> extensions;
        int major, minor;
    } profiles[] = {
        {{}, 2, 0},
        {{"GL_ARB_ES3_compatibility"}, 3, 0},
        {{"GL_ARB_ES3_compatibility", "GL_ARB_ES3_1_compatibility"}, 3, 1},
        {{"GL_ARB_ES3_2_compatibility"}, 3, 2},
    };
    for (const auto &p : profiles) {
        gl.indexed = p.extensions;
        int major = -1, minor = -1;
        HUX_GL_DeduceMaxSupportedESProfile(&major, &minor);
        EXPECT_EQ(std::vector<int>({major, minor}), std::vector<int>({p.major, p.minor}));
    }
    HUX_GL_UnloadLibrary();
}

TEST_F(GLFrontTest, DriversWithoutGL)
{
    // EnableGL is not called on this driver, so its GL slots stay empty. The fixture's own driver
    // is not started in this test.
    RecordingVideo plain;
    ASSERT_EQ(plain.Start(), 0);
    HUX_Window *window = HUX_CreateWindow("plain", 0, 0, 10, 10, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    const char *no_gl = "OpenGL support is either not configured in HUX or not available in current HUX video "
                        "driver (recording) or platform";
    EXPECT_EQ(HUX_GL_MakeCurrent(window, nullptr), -1) << "no empty slot is called";
    EXPECT_STREQ(HUX_GetError(), no_gl);
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 0);
    // The handle is made up and points to nothing; with no delete slot the call has to return
    // without using it.
    HUX_GL_DeleteContext((HUX_GLContext)1);
    // Ends video for the second half, and does so while the local driver object still exists.
    HUX_VideoQuit();

    // Without video.
    const char *no_video = "Video subsystem has not been initialized";
    EXPECT_EQ(HUX_GL_LoadLibrary(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), no_video);
    // The previous call left the same message, so it is cleared to prove that the next one sets it
    // itself.
    HUX_ClearError();
    EXPECT_EQ(HUX_GL_GetCurrentContext(), nullptr);
    EXPECT_STREQ(HUX_GetError(), no_video);
    int value = 5;
    EXPECT_EQ(HUX_GL_GetAttribute(HUX_GL_RED_SIZE, &value), -1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(HUX_GL_SetAttribute(HUX_GL_RED_SIZE, 8), -1);
    EXPECT_EQ(HUX_GL_MakeCurrent(nullptr, nullptr), -1);
    EXPECT_FALSE(HUX_GL_ExtensionSupported("GL_one"));
    // These two return nothing; the check is that they come back without a video device to work
    // on.
    HUX_GL_ResetAttributes();
    HUX_GL_UnloadLibrary();
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 0);
}

}  // namespace
