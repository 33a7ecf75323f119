// KMS/DRM Vulkan windows: the loader's extensions, display-plane surfaces
// through a scripted loader, and lavapipe, which has no display GPU.
#include <gtest/gtest.h>

#include "kms_test.h"

#include "HUX_vulkan.h"
#include "fake_vulkan.h"
#include "hux_pinned_libraries.h"

namespace {

using hux_test::KMSDRMTest;

// Runs Vulkan windows on the KMS driver against a scripted Vulkan loader. A test sets up GPUs,
// displays, modes and planes in the script, asks for a surface, and reads back the structures the
// driver passed in. The loader is named by an environment variable, set before a window loads the
// library. The last test drops that variable to use the system's loader instead. The card is still
// scripted by the base fixture, which supplies the displays the windows sit on.
class KMSDRMVulkanTest : public KMSDRMTest {
protected:
    void SetUp() override
    {
        KMSDRMTest::SetUp();
        // Later calls to fake_vk_reset are made without taking the result, and the tests go on
        // writing through this pointer.
        vk = fake_vk_reset();
        setenv("HUX_VULKAN_LIBRARY", HUX_FAKE_VULKAN, 1);
    }
    void TearDown() override
    {
        unsetenv("HUX_VULKAN_LIBRARY");
        KMSDRMTest::TearDown();
    }
    HUX_Window *OpenVulkan(int w, int h, uint32_t flags = 0)
    {
        HUX_Window *window = HUX_CreateWindow("vk", 0, 0, w, h, HUX_WINDOW_VULKAN | flags);
        EXPECT_NE(window, nullptr) << HUX_GetError();
        return window;
    }
    bool Surface(HUX_Window *window)
    {
        VkSurfaceKHR surface = nullptr;
        const bool made = HUX_Vulkan_CreateSurface(window, (VkInstance)0x77, &surface);
        // The handle is compared on success alone; tests that expect a failure look at the error
        // text instead.
        if (made) EXPECT_EQ(surface, (VkSurfaceKHR)(uintptr_t)0x400);
        return made;
    }
    FakeVkScript *vk = nullptr;
};

// Vulkan drives the display itself, so the driver must keep the card closed for as long as such a
// window is in use, also when a GL window is added or the mode is switched.
TEST_F(KMSDRMVulkanTest, WindowsTouchNoneOfTheCard)
{
    Start();
    HUX_Window *window = OpenVulkan(1920, 1080);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(kms.open_cards(), 0);
    EXPECT_TRUE(Video()->vulkan_mode);
    unsigned count = 0;
    // Asked twice, as is usual in Vulkan: without an array the call gives the count, then it fills
    // the names in. The array below has room for two.
    ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions(window, &count, nullptr));
    const char *names[2] = {};
    ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions(window, &count, names));
    EXPECT_STREQ(names[0], "VK_KHR_surface");
    EXPECT_STREQ(names[1], "VK_KHR_display");

    // A GL window made while a Vulkan one exists gets no surfaces.
    HUX_Window *gl = HUX_CreateWindow("gl", 0, 0, 640, 480, HUX_WINDOW_OPENGL);
    ASSERT_NE(gl, nullptr) << HUX_GetError();
    EXPECT_TRUE(kms.surface_sizes.empty());
    EXPECT_EQ(kms.open_cards(), 0);
    HUX_DisplayMode mode;
    ASSERT_EQ(HUX_GetDisplayMode(0, 1, &mode), 0);
    // The switch has to succeed although the card is closed and there are no surfaces to remake.
    EXPECT_EQ(Device()->SetDisplayMode(Device(), HUX_GetDisplay(0), &mode), 0);
    HUX_DestroyWindow(gl);
    EXPECT_FALSE(Video()->vulkan_mode) << "destroying a window without GBM clears it";
    HUX_DestroyWindow(window);
}

// Checks the ordinary path, where the display lists a mode of the window's size. That mode is used
// as it is, so none may be created.
TEST_F(KMSDRMVulkanTest, SurfaceOnTheFirstDisplayGPU)
{
    Start();
    HUX_Window *window = OpenVulkan(1920, 1080);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Surface(window)) << HUX_GetError();
    EXPECT_EQ(vk->display_gpu, (VkPhysicalDevice)(uintptr_t)2) << "the CPU device is passed over";
    const VkDisplaySurfaceCreateInfoKHR &info = vk->surface_info;
    EXPECT_EQ(info.sType, VK_STRUCTURE_TYPE_DISPLAY_SURFACE_CREATE_INFO_KHR);
    EXPECT_EQ(info.displayMode, (VkDisplayModeKHR)(uintptr_t)0x200) << "the listed mode of the window's size";
    EXPECT_EQ(info.planeIndex, 0u);
    EXPECT_EQ(info.planeStackIndex, 0u);
    EXPECT_EQ(info.transform, VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR);
    EXPECT_EQ(info.alphaMode, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR);
    EXPECT_EQ(info.globalAlpha, 0.0f);
    EXPECT_EQ(info.imageExtent.width, 1920u);
    EXPECT_EQ(info.imageExtent.height, 1080u);
    EXPECT_EQ(vk->modes_created, 0);
    HUX_DestroyWindow(window);
}

// When no listed mode has the window's size, the driver creates one of that size and builds the
// surface on the new mode instead of a listed one.
TEST_F(KMSDRMVulkanTest, ModeMadeForAnUnlistedSize)
{
    Start();
    HUX_Window *window = OpenVulkan(1000, 700);
    ASSERT_NE(window, nullptr);
    HUX_DisplayMode fullscreen = {HUX_PIXELFORMAT_ARGB8888, 1920, 1080, 60, nullptr};
    ASSERT_EQ(HUX_SetWindowDisplayMode(window, &fullscreen), 0) << HUX_GetError();
    // Sets the size after the display mode, so the surface is asked for at 1000x700 whatever the
    // call above did to the window.
    HUX_SetWindowSize(window, 1000, 700);
    ASSERT_TRUE(Surface(window)) << HUX_GetError();
    ASSERT_EQ(vk->modes_created, 1);
    EXPECT_EQ(vk->mode_info.sType, VK_STRUCTURE_TYPE_DISPLAY_MODE_CREATE_INFO_KHR);
    EXPECT_EQ(vk->mode_info.parameters.visibleRegion.width, 1000u);
    EXPECT_EQ(vk->mode_info.parameters.visibleRegion.height, 700u);
    // Vulkan counts refresh rates in thousandths of a hertz, so 60 becomes 60000.
    EXPECT_EQ(vk->mode_info.parameters.refreshRate, 60000u) << "the fullscreen mode's refresh x 1000";
    EXPECT_EQ(vk->surface_info.displayMode, (VkDisplayModeKHR)(uintptr_t)0x300);
    EXPECT_EQ(vk->surface_info.imageExtent.width, 1000u);
    HUX_DestroyWindow(window);
}

// A plane fits if it is unused or already on the wanted display, can show that display, and
// supports opaque output. The first three planes each fail one of these for display 0, so the
// index must come out as 3.
TEST_F(KMSDRMVulkanTest, PlaneChoice)
{
    Start();
    HUX_Window *window = OpenVulkan(1920, 1080);
    ASSERT_NE(window, nullptr);
    vk->num_displays = 2;
    vk->num_planes = 4;
    vk->planes[0] = {1, 2, {0, 1}, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR};  // busy on the other display
    vk->planes[1] = {-1, 1, {1}, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR};    // cannot show display 0
    vk->planes[2] = {0, 1, {0}, VK_DISPLAY_PLANE_ALPHA_GLOBAL_BIT_KHR};     // not opaque
    // Supporting a second alpha mode does no harm, because the opaque bit is tested within the
    // mask.
    vk->planes[3] = {
        0, 1, {0}, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR | VK_DISPLAY_PLANE_ALPHA_PER_PIXEL_PREMULTIPLIED_BIT_KHR};
    ASSERT_TRUE(Surface(window)) << HUX_GetError();
    EXPECT_EQ(vk->surface_info.planeIndex, 3u);

    // Cuts off plane 3, the one that fits, and leaves the three unsuitable ones.
    vk->num_planes = 3;
    EXPECT_FALSE(Surface(window));
    EXPECT_STREQ(HUX_GetError(), "Vulkan couldn't find an appropriate plane.");
    HUX_DestroyWindow(window);
}

// Breaks the search at one stage after another, from GPU to display, mode and plane, and expects
// the error that belongs to the stage.
TEST_F(KMSDRMVulkanTest, Failures)
{
    struct Case {
        const char *what;
        void (*script)(FakeVkScript *);
        const char *error;
    };
    // With num_gpus at 1 the script offers just its first device, the CPU one, so the search finds
    // a device and still has to refuse it.
    const Case cases[] = {
        {"no GPUs", [](FakeVkScript *s) { s->num_gpus = 0; }, "Vulkan can't find physical devices (gpus)."},
        {"only a CPU device", [](FakeVkScript *s) { s->num_gpus = 1; },
         "Vulkan can't find a valid physical device (gpu)."},
        {"no displays", [](FakeVkScript *s) { s->num_displays = 0; }, "Vulkan can't find any displays."},
        {"no modes", [](FakeVkScript *s) { s->num_modes = 0; },
         "Vulkan can't find any video modes for display 0 (fake display)\n"},
        {"no planes", [](FakeVkScript *s) { s->num_planes = 0; }, "Vulkan can't find any planes."},
    };
    Start();
    HUX_Window *window = OpenVulkan(1920, 1080);
    ASSERT_NE(window, nullptr);
    for (const Case &c : cases) {
        // Restores the full script, so that an empty list from the previous case does not fail
        // this one at an earlier stage.
        fake_vk_reset();
        c.script(vk);
        EXPECT_FALSE(Surface(window)) << c.what;
        EXPECT_STREQ(HUX_GetError(), c.error) << c.what;
    }
    HUX_DestroyWindow(window);
}

// The window's display number is used as a position in Vulkan's display list. Display 1 therefore
// needs two entries there, whatever the card itself has connected.
TEST_F(KMSDRMVulkanTest, DisplayBeyondTheGPUsList)
{
    kms.cards[0] = hux_test::Monitor("card0");
    hux_test::FakeConnector second = kms.cards[0].connectors[0];
    second.id = 31;
    kms.cards[0].connectors.push_back(second);
    Start();
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 2);
    HUX_Window *window = OpenVulkan(1920, 1080);
    ASSERT_NE(window, nullptr);
    HUX_SetWindowPosition(window, HUX_WINDOWPOS_CENTERED_DISPLAY(1), HUX_WINDOWPOS_CENTERED_DISPLAY(1));
    ASSERT_EQ(HUX_GetWindowDisplayIndex(window), 1);
    EXPECT_FALSE(Surface(window));
    EXPECT_STREQ(HUX_GetError(), "Vulkan can't find display 1");
    vk->num_displays = 2;
    // A longer display list is not enough: the plane must also name display 1 among those it can
    // show.
    vk->planes[0] = {-1, 2, {0, 1}, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR};
    EXPECT_TRUE(Surface(window)) << HUX_GetError();
    HUX_DestroyWindow(window);
}

// Both extensions are needed, and each is taken away in turn. A refused load must leave no loader
// handle, or a later attempt would look like a second load.
TEST_F(KMSDRMVulkanTest, LoaderWithoutTheDisplayExtension)
{
    Start();
    vk->num_extensions = 1;
    EXPECT_EQ(HUX_Vulkan_LoadLibrary(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Installed Vulkan doesn't implement the VK_KHR_displayextension");
    vk->extensions[0] = "VK_KHR_display";
    EXPECT_EQ(HUX_Vulkan_LoadLibrary(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Installed Vulkan doesn't implement the VK_KHR_surface extension");
    EXPECT_EQ(Device()->vulkan_config.loader_handle, nullptr);
    fake_vk_reset();
    ASSERT_EQ(HUX_Vulkan_LoadLibrary(nullptr), 0);
    // Goes straight to the driver's function, so the refusal comes from the driver itself.
    EXPECT_EQ(Device()->Vulkan_LoadLibrary(Device(), nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Vulkan already loaded");
    HUX_Vulkan_UnloadLibrary();
}

// Lavapipe renders on the CPU, so a real loader must lead to the same error as the scripted case
// with just a CPU device.
TEST_F(KMSDRMVulkanTest, LavapipeHasNoDisplayGPU)
{
    // Comes before the window is made, since making it loads the Vulkan library.
    unsetenv("HUX_VULKAN_LIBRARY");
    Start();
    HUX_Window *window = OpenVulkan(640, 480);
    ASSERT_NE(window, nullptr);
    auto get_proc = (PFN_vkGetInstanceProcAddr)HUX_Vulkan_GetVkGetInstanceProcAddr();
    // vkCreateInstance is looked up with a null instance, as none exists yet.
    auto create = (PFN_vkCreateInstance)get_proc(nullptr, "vkCreateInstance");
    const char *extensions[] = {"VK_KHR_surface", "VK_KHR_display"};
    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.enabledExtensionCount = 2;
    info.ppEnabledExtensionNames = extensions;
    VkInstance instance = nullptr;
    ASSERT_EQ(create(&info, nullptr, &instance), VK_SUCCESS);
    VkSurfaceKHR surface = nullptr;
    // The instance stays the caller's after this failure and is destroyed below.
    EXPECT_FALSE(HUX_Vulkan_CreateSurface(window, instance, &surface));
    EXPECT_STREQ(HUX_GetError(), "Vulkan can't find a valid physical device (gpu).");
    hux_test::PinLoadedLibraries();
    ((PFN_vkDestroyInstance)get_proc(instance, "vkDestroyInstance"))(instance, nullptr);
    HUX_DestroyWindow(window);
}

}  // namespace
