// Driver choice, video start and stop.
#include "video_core_test.h"
#include "hux_alloc_check.h"

namespace hux_video_core_test {
namespace {

TEST_F(VideoCoreTest, DriverNames)
{
    // A non-empty argument outranks the hint. Names are split at commas without trimming, so "
    // offscreen" with its space is unknown, and a part of a name such as "off" does not match.
    // Case is ignored for offscreen but not for dummy. The dummy driver starts only when the hint
    // is exactly its name: neither the argument alone nor a list containing it is enough. The
    // error quotes the whole request, not the entry that failed.
    struct Case {
        const char *hint;      // nullptr: unset
        const char *argument;  // of HUX_VideoInit
        const char *driver;    // nullptr: the start fails
        const char *error;
    } cases[] = {
        {"offscreen", nullptr, "offscreen", nullptr},
        {"OFFSCREEN", nullptr, "offscreen", nullptr},
        {"off", nullptr, nullptr, "off not available"},
        {"nosuch,offscreen", nullptr, "offscreen", nullptr},
        {"nosuch, offscreen", nullptr, nullptr, "nosuch, offscreen not available"},
        {"offscreen,", nullptr, "offscreen", nullptr},
        {",nosuch", nullptr, nullptr, ",nosuch not available"},
        {"", nullptr, "offscreen", nullptr},
        {nullptr, nullptr, "offscreen", nullptr},
        {nullptr, "dummy", nullptr, "dummy not available"},
        {"dummy", "dummy", "dummy", nullptr},
        {"dummy,offscreen", nullptr, "offscreen", nullptr},
        {"Dummy", nullptr, nullptr, "Dummy not available"},
        {"nosuch", "offscreen", "offscreen", nullptr},
        {"evdev", nullptr, "evdev", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("hint ") + (c.hint ? c.hint : "(unset)") + ", argument " +
                     (c.argument ? c.argument : "(none)"));
        if (c.hint) {
            HUX_SetHint("HUX_VIDEODRIVER", c.hint);
        } else {
            HUX_ResetHint("HUX_VIDEODRIVER");
        }
        // The failing cases compare the text, so nothing may remain from the case before.
        HUX_ClearError();
        const int result = HUX_VideoInit(c.argument);
        if (c.driver) {
            EXPECT_EQ(result, 0) << HUX_GetError();
            EXPECT_STREQ(HUX_GetCurrentVideoDriver(), c.driver);
            // Starting video also takes a reference on the events subsystem. It has to be given
            // back when the start fails, or events would stay on with no video to own them.
            EXPECT_EQ(HUX_WasInit(HUX_INIT_EVENTS), (uint32_t)HUX_INIT_EVENTS);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_STREQ(HUX_GetError(), c.error);
            EXPECT_EQ(HUX_GetVideoDevice(), nullptr);
            EXPECT_EQ(HUX_WasInit(HUX_INIT_EVENTS), 0u) << "the events reference is returned";
        }
        // Also runs after a failed start, when there is no device, and has to cope with that. The
        // next case then begins with video and events off.
        HUX_VideoQuit();
        EXPECT_EQ(HUX_WasInit(HUX_INIT_EVENTS), 0u);
    }
}

TEST_F(VideoCoreTest, DriverTable)
{
    EXPECT_EQ(HUX_GetNumVideoDrivers(), 6);
    // The position in this list is the index applications use, so a driver added or moved shifts
    // the numbers of those behind it.
    const char *names[] = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(HUX_GetVideoDriver(i), names[i]);
    HUX_ClearError();
    EXPECT_EQ(HUX_GetVideoDriver(-1), nullptr);
    EXPECT_EQ(HUX_GetVideoDriver(6), nullptr);
    EXPECT_STREQ(HUX_GetError(), "") << "an index out of range sets no text";

    // No video has been started in this test. This getter does set an error text, unlike the index
    // lookup above.
    EXPECT_EQ(HUX_GetCurrentVideoDriver(), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Video subsystem has not been initialized");
}

TEST_F(VideoCoreTest, EvdevFormPollsTheInputDevices)
{
    HUX_SetHint("HUX_VIDEODRIVER", "evdev");
    ASSERT_EQ(HUX_VideoInit(nullptr), 0);
    EXPECT_STREQ(HUX_GetCurrentVideoDriver(), "evdev");
    EXPECT_TRUE(HUX_GetVideoDevice()->is_dummy);
    // Kept before the restart, because the device it is read from is replaced below.
    void (*evdev_pump)(HUX_VideoDevice *) = HUX_GetVideoDevice()->PumpEvents;
    HUX_PumpEvents();

    HUX_Window *window = HUX_CreateWindow("evdev", 0, 0, 64, 32, 0);
    ASSERT_NE(window, nullptr);
    // The window and its surface must work on this driver too, which adds input devices to a dummy
    // device.
    ASSERT_NE(HUX_GetWindowSurface(window), nullptr) << HUX_GetError();
    EXPECT_EQ(HUX_UpdateWindowSurface(window), 0) << HUX_GetError();

    HUX_SetHint("HUX_VIDEODRIVER", "dummy");
    // Choosing dummy does not undo the evdev choice: the new device has the same pump function.
    // Tests that run later in this process see that state as well. The window of the first device
    // is not used again after this line.
    ASSERT_EQ(HUX_VideoInit(nullptr), 0) << "a second start stops the first device";
    EXPECT_STREQ(HUX_GetCurrentVideoDriver(), "dummy");
    EXPECT_EQ(HUX_GetVideoDevice()->PumpEvents, evdev_pump) << "the evdev form stays on for the process";
}

TEST_F(VideoCoreTest, StartWithoutDisplaysFails)
{
    RecordingVideo video;
    // The driver's own start succeeds; it is the core that then finds no display. It must
    // therefore stop the driver and delete the device itself, which shows as one VideoQuit after
    // VideoInit.
    video.displays.clear();
    EXPECT_EQ(video.Start(), -1);
    EXPECT_STREQ(HUX_GetError(), "The video driver did not add any displays");
    EXPECT_EQ(HUX_GetVideoDevice(), nullptr);
    EXPECT_TRUE(video.deleted());
    EXPECT_EQ(video.calls(), (std::vector<std::string>{"VideoInit", "VideoQuit"}));
    EXPECT_EQ(HUX_WasInit(HUX_INIT_EVENTS), 0u);
}

TEST_F(VideoCoreTest, FailedDriverStartIsStoppedAndDeleted)
{
    RecordingVideo video;
    video.displays.resize(2);
    // VideoQuit is called even though VideoInit failed, so a driver's stop function has to handle
    // a start that got only halfway. The driver's error text must survive this cleanup.
    video.video_init_result = -1;
    EXPECT_EQ(video.Start(), -1);
    EXPECT_STREQ(HUX_GetError(), "recorded start failed");
    EXPECT_TRUE(video.deleted()) << "the displays the driver added are freed with it";
    EXPECT_EQ(video.calls(), (std::vector<std::string>{"VideoInit", "VideoQuit"}));
    EXPECT_EQ(HUX_WasInit(HUX_INIT_EVENTS), 0u);
}

TEST_F(VideoCoreTest, StopDestroysWindowsAndInvalidatesHandles)
{
    {
        RecordingVideo video;
        ASSERT_EQ(video.Start(), 0);
        HUX_Window *a = HUX_CreateWindow("a", 0, 0, 10, 10, HUX_WINDOW_HIDDEN);
        HUX_Window *b = HUX_CreateWindow("b", 0, 0, 10, 10, HUX_WINDOW_HIDDEN);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(HUX_GetWindowID(a), 1u);
        EXPECT_EQ(HUX_GetWindowID(b), 2u);
        // Drops the calls made by creating the windows, so that the list below is the stop alone.
        video.Take();
        HUX_VideoQuit();
        EXPECT_EQ(video.calls(),
                  (std::vector<std::string>{"SuspendScreenSaver 0", "DestroyWindow 2", "DestroyWindow 1", "VideoQuit"}))
            << "the screensaver comes back, the newest window goes first, then the driver stops";
        EXPECT_TRUE(video.deleted());
        EXPECT_EQ(HUX_GetVideoDevice(), nullptr);

        HUX_SetHint("HUX_VIDEODRIVER", "offscreen");
        // Another device runs when the old handle is tried, so the refusal, "Invalid window", is
        // about the handle and not about missing video.
        ASSERT_EQ(HUX_VideoInit(nullptr), 0);
        EXPECT_EQ(HUX_GetWindowID(a), 0u);
        EXPECT_STREQ(HUX_GetError(), "Invalid window");
        HUX_Window *c = HUX_CreateWindow("c", 0, 0, 10, 10, HUX_WINDOW_HIDDEN);
        EXPECT_EQ(HUX_GetWindowID(c), 1u) << "ids count from 1 again";
    }
}

TEST_F(VideoCoreTest, CreateWindowStartsVideo)
{
    HUX_SetHint("HUX_VIDEODRIVER", "offscreen");
    // Nothing has started video here. The call does so itself and registers the subsystem as
    // started, which is what lets HUX_Quit stop it later.
    HUX_Window *window = HUX_CreateWindow("auto", 0, 0, 32, 32, 0);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    EXPECT_EQ(HUX_WasInit(HUX_INIT_VIDEO), (uint32_t)HUX_INIT_VIDEO);
    EXPECT_STREQ(HUX_GetCurrentVideoDriver(), "offscreen");

    HUX_Quit();
    EXPECT_EQ(HUX_GetVideoDevice(), nullptr) << "quitting stops the video that the window started";
}

TEST_F(VideoCoreTest, WindowHelpersWithoutWindows)
{
    // Both helpers are first called with no video device at all, then with a device that has no
    // windows, and must give the same answer.
    EXPECT_FALSE(HUX_HasWindows());
    EXPECT_EQ(HUX_GetFocusWindow(), nullptr);
    RecordingVideo video;
    ASSERT_EQ(video.Start(), 0);
    EXPECT_FALSE(HUX_HasWindows());
    HUX_Window *a = HUX_CreateWindow("a", 0, 0, 10, 10, 0);
    HUX_Window *b = HUX_CreateWindow("b", 0, 0, 10, 10, 0);
    EXPECT_TRUE(HUX_HasWindows());
    // Creating windows gives neither of them the focus; it has to be set.
    EXPECT_EQ(HUX_GetFocusWindow(), nullptr);
    HUX_SetKeyboardFocus(a);
    EXPECT_EQ(HUX_GetFocusWindow(), a);
    HUX_SetKeyboardFocus(b);
    EXPECT_EQ(HUX_GetFocusWindow(), b);
    EXPECT_EQ(HUX_GetWindowFromID(HUX_GetWindowID(a)), a);
    // An id that belongs to no window gives null, while the line above goes from window to id and
    // back.
    EXPECT_EQ(HUX_GetWindowFromID(99), nullptr);
}

}  // namespace
}  // namespace hux_video_core_test
