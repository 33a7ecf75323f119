// The Vulkan and Metal fronts on the recording driver and on the drivers of
// this system that have neither.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_recording_video.h"

namespace {

using hux_test::RecordingVideo;

// Drives the Vulkan and Metal calls with a recording driver that has Vulkan enabled before it
// starts, then with the dummy and offscreen drivers and with no video at all. Most checks turn on
// loader_loaded, a count of references to the Vulkan loader: application loads and Vulkan windows
// each add one, and the driver hears of the first load and the last unload. Support is decided by
// the driver's function pointers, so tests empty or fill these slots while video runs. Window
// makes its windows hidden.
class VulkanFrontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        video.EnableVulkan();
        ASSERT_EQ(video.Start(), 0) << HUX_GetError();
        video.Take();
    }
    void TearDown() override
    {
        HUX_VideoQuit();
        HUX_Quit();
    }
    HUX_Window *Window(uint32_t flags)
    {
        HUX_Window *window = HUX_CreateWindow("vk", 0, 0, 40, 30, flags | HUX_WINDOW_HIDDEN);
        EXPECT_NE(window, nullptr) << HUX_GetError();
        return window;
    }
    int Loaded() const { return video_device()->vulkan_config.loader_loaded; }
    HUX_VideoDevice *video_device() const { return HUX_GetVideoDevice(); }

    RecordingVideo video;
};

// Nested loads cost one driver call, and unloads must match them in number.
TEST_F(VulkanFrontTest, LoaderLoadsAreCounted)
{
    // Before a load there is no entry point to hand out, so the call fails with an error instead
    // of returning a stale pointer.
    EXPECT_EQ(HUX_Vulkan_GetVkGetInstanceProcAddr(), nullptr);
    EXPECT_STREQ(HUX_GetError(), "No Vulkan loader has been loaded");
    ASSERT_EQ(HUX_Vulkan_LoadLibrary(nullptr), 0);
    ASSERT_EQ(HUX_Vulkan_LoadLibrary(nullptr), 0);
    // Naming the path that is already loaded counts as one more load, like passing null.
    ASSERT_EQ(HUX_Vulkan_LoadLibrary("libvulkan.recording"), 0);
    EXPECT_EQ(Loaded(), 3);
    // A different path cannot be served while a loader is in use. The request is refused and adds
    // nothing to the count of 3.
    EXPECT_EQ(HUX_Vulkan_LoadLibrary("other.so"), -1);
    EXPECT_STREQ(HUX_GetError(), "Vulkan loader library already loaded");
    EXPECT_EQ(video.Take(), std::vector<std::string>{"Vulkan_LoadLibrary (default)"});
    EXPECT_EQ(HUX_Vulkan_GetVkGetInstanceProcAddr(), video_device()->vulkan_config.vkGetInstanceProcAddr);
    // Takes the count from 3 to 1, which the driver does not hear of; the third unload reaches 0
    // and does reach it.
    HUX_Vulkan_UnloadLibrary();
    HUX_Vulkan_UnloadLibrary();
    EXPECT_TRUE(video.Take().empty());
    HUX_Vulkan_UnloadLibrary();
    EXPECT_EQ(video.Take(), std::vector<std::string>{"Vulkan_UnloadLibrary"});
    // One unload too many: the count stays at 0 and does not go negative, which would throw off
    // the next load.
    HUX_Vulkan_UnloadLibrary();
    EXPECT_EQ(Loaded(), 0);

    video.results["Vulkan_LoadLibrary"] = -1;
    EXPECT_EQ(HUX_Vulkan_LoadLibrary(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Vulkan_LoadLibrary failed");
    EXPECT_EQ(video.Take(), std::vector<std::string>{"Vulkan_LoadLibrary (default)"}) << "no unload after a failure";
    // A Vulkan window loads the library as part of its creation, so the same driver failure stops
    // the window too.
    EXPECT_EQ(HUX_CreateWindow("vk", 0, 0, 40, 30, HUX_WINDOW_VULKAN), nullptr) << "the load fails the window";
    EXPECT_FALSE(HUX_HasWindows());
    EXPECT_EQ(Loaded(), 0);
}

// Creating a Vulkan window takes a reference and destroying it gives that reference back, without
// the application loading anything itself.
TEST_F(VulkanFrontTest, WindowsHoldTheLoader)
{
    HUX_Window *window = Window(HUX_WINDOW_VULKAN);
    EXPECT_EQ(Loaded(), 1);
    HUX_DestroyWindow(window);
    EXPECT_EQ(Loaded(), 0);
    EXPECT_EQ(video.Count("Vulkan_UnloadLibrary"), 1);

    // Deliberately left without an unload, so that the video shutdown has something to undo.
    ASSERT_EQ(HUX_Vulkan_LoadLibrary(nullptr), 0);
    video.Take();
    HUX_VideoQuit();
    EXPECT_EQ(video.Count("Vulkan_UnloadLibrary"), 1) << "video stop undoes the application's load";
}

TEST_F(VulkanFrontTest, InstanceExtensionsAndSurfaces)
{
    HUX_Window *vulkan = Window(HUX_WINDOW_VULKAN);
    HUX_Window *plain = Window(0);
    // Zeroed, so that entries the call does not write can be told from those it does.
    const char *names[4] = {};
    unsigned count = 0;
    // With no array the call just reports how many names there are, and it needs no window for
    // that.
    ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions(nullptr, &count, nullptr));
    EXPECT_EQ(count, 2u);
    // Room for one name where two are needed: the call fails rather than handing back a shortened
    // list.
    count = 1;
    EXPECT_FALSE(HUX_Vulkan_GetInstanceExtensions(vulkan, &count, names));
    EXPECT_STREQ(HUX_GetError(), "Output array for HUX_Vulkan_GetInstanceExtensions needs to be at least 2 big");
    EXPECT_EQ(count, 1u) << "unchanged";
    // The count goes in as the room available, 4, and comes out as the number written, 2.
    count = 4;
    ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions(vulkan, &count, names));
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(names[0], "VK_KHR_surface");
    EXPECT_STREQ(names[1], "VK_KHR_recording_surface");
    EXPECT_EQ(names[2], nullptr);
    EXPECT_FALSE(HUX_Vulkan_GetInstanceExtensions(vulkan, nullptr, names));
    EXPECT_STREQ(HUX_GetError(), "Parameter 'count' is invalid");
    EXPECT_FALSE(HUX_Vulkan_GetInstanceExtensions(plain, &count, names));
    EXPECT_STREQ(HUX_GetError(), "The specified window isn't a Vulkan window");

    // A made-up handle; it has to be non-null to get past the argument check.
    const VkInstance instance = (VkInstance)0x10;
    VkSurfaceKHR surface = nullptr;
    EXPECT_FALSE(HUX_Vulkan_CreateSurface(plain, nullptr, nullptr));
    EXPECT_STREQ(HUX_GetError(), "The specified window isn't a Vulkan window") << "before the instance is looked at";
    EXPECT_FALSE(HUX_Vulkan_CreateSurface(vulkan, nullptr, &surface));
    EXPECT_STREQ(HUX_GetError(), "Parameter 'instance' is invalid");
    EXPECT_FALSE(HUX_Vulkan_CreateSurface(vulkan, instance, nullptr));
    EXPECT_STREQ(HUX_GetError(), "Parameter 'surface' is invalid");
    // The refusals above all happened before the driver was called.
    EXPECT_EQ(video.Count("Vulkan_CreateSurface"), 0);
    ASSERT_TRUE(HUX_Vulkan_CreateSurface(vulkan, instance, &surface));
    // The recording driver uses the window's id as the surface, which shows that the right window
    // was passed on.
    EXPECT_EQ(surface, (VkSurfaceKHR)(intptr_t)vulkan->id);

    int w = 0, h = 0;
    HUX_Vulkan_GetDrawableSize(vulkan, &w, &h);
    // The window is 40x30 and this driver reports two pixels per unit, hence 80x60.
    EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({80, 60})) << "the window's size in pixels";

    // Support is judged by the slot at the time of the call, so emptying it now is enough to turn
    // the feature off.
    video.device()->Vulkan_GetInstanceExtensions = nullptr;
    EXPECT_FALSE(HUX_Vulkan_GetInstanceExtensions(nullptr, &count, nullptr)) << "no empty slot is called";
    EXPECT_STREQ(HUX_GetError(),
                 "Vulkan support is either not configured in HUX or not available in current HUX "
                 "video driver (recording) or platform");
}

// Asking for a Metal view on a GL window converts the window when the driver has Metal, and must
// leave it untouched when it does not.
TEST_F(VulkanFrontTest, MetalIsNotSupported)
{
    video.EnableGL();
    HUX_Window *window = Window(HUX_WINDOW_OPENGL);
    // The failure must come before the GL flag and its load reference are given up, or the window
    // would be left with no API.
    EXPECT_EQ(HUX_Metal_CreateView(window), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Metal is not supported.");
    EXPECT_EQ(HUX_GetWindowFlags(window) & (HUX_WINDOW_OPENGL | HUX_WINDOW_METAL), (uint32_t)HUX_WINDOW_OPENGL);
    EXPECT_EQ(video_device()->gl_config.driver_loaded, 1) << "the GL library stays loaded";
    HUX_ClearError();
    EXPECT_EQ(HUX_Metal_GetLayer((HUX_MetalView)1), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Metal is not supported.");
    // Has no result to check; it must simply return when the driver has no slot to call.
    HUX_Metal_DestroyView((HUX_MetalView)1);
    int w = 0, h = 0;
    // Without a Metal slot the size falls back to the window's size in pixels, twice 40x30.
    HUX_Metal_GetDrawableSize(window, &w, &h);
    EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({80, 60}));

    // A driver with Metal views takes the window over from GL.
    video.device()->Metal_CreateView = [](HUX_VideoDevice *, HUX_Window *) { return (HUX_MetalView)0x70; };
    // The layer is the view's address plus one, so 0x70 must come back as 0x71; this shows that
    // the view was passed through.
    video.device()->Metal_GetLayer = [](HUX_VideoDevice *, HUX_MetalView view) { return (void *)((char *)view + 1); };
    video.Take();
    EXPECT_EQ(HUX_Metal_CreateView(window), (HUX_MetalView)0x70);
    EXPECT_EQ(HUX_GetWindowFlags(window) & (HUX_WINDOW_OPENGL | HUX_WINDOW_METAL), (uint32_t)HUX_WINDOW_METAL);
    // The window held the sole GL reference, so the conversion takes the count to 0 and the driver
    // unloads.
    EXPECT_EQ(video.Take(), std::vector<std::string>{"GL_UnloadLibrary"});
    EXPECT_EQ(HUX_Metal_GetLayer((HUX_MetalView)0x70), (void *)0x71);
    // A null view is refused even though the slot is filled; the lambda would have returned 1 for
    // it.
    EXPECT_EQ(HUX_Metal_GetLayer(nullptr), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'view' is invalid");
    HUX_DestroyWindow(window);
    // The reference went with the conversion, so destroying the window must not release it a
    // second time.
    EXPECT_TRUE(video.Calls("GL_UnloadLibrary").empty()) << "a Metal window holds no GL library";
}

// Uses no fixture, since it starts and stops video itself, once for each driver.
TEST(VulkanWithoutDriver, DummyOffscreenAndNoVideo)
{
    for (const char *driver : {"dummy", "offscreen"}) {
        SCOPED_TRACE(driver);
        // The hint picks the driver, because VideoInit is given no name.
        HUX_SetHint("HUX_VIDEODRIVER", driver);
        ASSERT_EQ(HUX_VideoInit(nullptr), 0) << HUX_GetError();
        EXPECT_EQ(HUX_Vulkan_LoadLibrary(nullptr), -1);
        // The message is built with the driver's name, so it is put together here for each pass.
        EXPECT_EQ(std::string(HUX_GetError()),
                  std::string("No dynamic Vulkan support in current HUX video driver (") + driver + ")");
        unsigned count = 0;
        EXPECT_FALSE(HUX_Vulkan_GetInstanceExtensions(nullptr, &count, nullptr));
        EXPECT_EQ(std::string(HUX_GetError()),
                  std::string("Vulkan support is either not configured in HUX or not available in current HUX "
                              "video driver (") +
                      driver + ") or platform");
        EXPECT_EQ(HUX_CreateWindow("vk", 0, 0, 10, 10, HUX_WINDOW_VULKAN), nullptr);
        HUX_VideoQuit();
    }
    // From here on there is no device at all, and the calls must report that or return quietly
    // instead of reaching through a null device.
    HUX_Quit();

    unsigned count = 0;
    EXPECT_FALSE(HUX_Vulkan_GetInstanceExtensions(nullptr, &count, nullptr));
    EXPECT_STREQ(HUX_GetError(), "Video subsystem has not been initialized");
    EXPECT_EQ(HUX_Vulkan_LoadLibrary(nullptr), -1);
    EXPECT_EQ(HUX_Vulkan_GetVkGetInstanceProcAddr(), nullptr);
    HUX_Vulkan_UnloadLibrary();
    EXPECT_EQ(HUX_Metal_GetLayer((HUX_MetalView)1), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Metal is not supported.");
}

}  // namespace
