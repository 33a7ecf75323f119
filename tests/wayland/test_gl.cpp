// GL through EGL on Wayland windows, the swap throttled by frame callbacks,
// and Vulkan surfaces on lavapipe.
#include "wayland_test.h"

#include <dlfcn.h>

#include <chrono>
#include <sstream>

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

namespace hux_wayland_test {
namespace {

using hux_test::Sway;
using hux_test::TestCompositor;

// The GL entry points are looked up at run time, so these two signatures take the place of a GL
// header.
typedef void (*ClearColorFn)(float, float, float, float);
typedef void (*ClearFn)(unsigned);
constexpr unsigned kColorBufferBit = 0x4000;

class GLTest : public WaylandTest {
protected:
    // The context is deleted before the base class tears down, while the video it was created on
    // is still there. A test that failed before making a context leaves the pointer null and skips
    // the deletion.
    void TearDown() override
    {
        if (context) HUX_GL_DeleteContext(context);
        context = nullptr;
        WaylandTest::TearDown();
    }

    // A shown GL window with a current context.
    HUX_Window *GLWindow(int w, int h, uint32_t flags = 0)
    {
        // No OpenGL flag is passed by default; the flag is expected on the window all the same.
        HUX_Window *window = HUX_CreateWindow("gl", 0, 0, w, h, flags);
        EXPECT_NE(window, nullptr) << HUX_GetError();
        // EXPECT records a failure and carries on, and the ASSERT forms cannot be used in a
        // function that returns a value. The explicit return therefore keeps a null window out of
        // the calls below.
        if (!window) return nullptr;
        EXPECT_NE(HUX_GetWindowFlags(window) & HUX_WINDOW_OPENGL, 0u) << "every window that is not Vulkan is GL";
        context = HUX_GL_CreateContext(window);
        EXPECT_NE(context, nullptr) << HUX_GetError();
        return window;
    }

    // Needs a current context, so GLWindow comes first. A failed ASSERT leaves just this helper,
    // not the test that called it.
    void Clear(float r, float g, float b)
    {
        auto clear_color = (ClearColorFn)HUX_GL_GetProcAddress("glClearColor");
        auto clear = (ClearFn)HUX_GL_GetProcAddress("glClear");
        ASSERT_NE(clear_color, nullptr);
        ASSERT_NE(clear, nullptr);
        clear_color(r, g, b, 1.0f);
        clear(kColorBufferBit);
    }

    // Milliseconds one swap takes.
    static double TimedSwap(HUX_Window *window, int *result)
    {
        // A monotonic clock keeps changes of the system time out of the measurement. The time is
        // the return value, so the swap's own result goes out through the pointer.
        const auto start = std::chrono::steady_clock::now();
        *result = HUX_GL_SwapWindowWithResult(window);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    // Set by GLWindow and deleted by TearDown. There is room for one context, so a test calls
    // GLWindow once.
    HUX_GLContext context = nullptr;
};

// The pixel at (x, y) of a binary PPM as 0xRRGGBB.
uint32_t PixelOf(const std::string &ppm, int x, int y)
{
    std::istringstream in(ppm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // One whitespace byte ends the header, and the pixels start right after it. Skipping more
    // could swallow pixel bytes that happen to look like whitespace.
    in.get();
    // 0xFFFFFFFF lies outside the 24-bit colours, so a failed grab matches no expected pixel and a
    // polling loop tries again. An empty or broken header leaves the sizes at zero and ends here
    // too.
    if (magic != "P6" || x >= w || y >= h) return 0xFFFFFFFF;
    // Rows are packed with three bytes a pixel. In an image 1920 wide, (960, 540) lies (540 * 1920
    // + 960) * 3 = 3113280 bytes after the header.
    const size_t at = (size_t)in.tellg() + ((size_t)y * w + x) * 3;
    if (at + 3 > ppm.size()) return 0xFFFFFFFF;
    // Each byte passes through uint8_t because char may be signed: 0xFF would otherwise extend its
    // sign over the higher colour bits.
    return (uint32_t)(uint8_t)ppm[at] << 16 | (uint32_t)(uint8_t)ppm[at + 1] << 8 | (uint8_t)ppm[at + 2];
}

TEST_F(GLTest, ClearedRedIsRedInSwaysFrame)
{
    Sway sway;
    ASSERT_TRUE(StartVideo(sway));
    HUX_Window *window = GLWindow(400, 300);
    ASSERT_NE(context, nullptr);
    // With interval 0 the swaps do not wait for frame callbacks, so the loops below run at the
    // pace of the grabs.
    EXPECT_EQ(HUX_GL_SetSwapInterval(0), 0);
    // sway centres a floating window: the output's middle is inside it.
    uint32_t middle = 0;
    // A swapped frame may reach the output some time later, so drawing and grabbing repeat up to
    // 50 times and stop at the first match.
    for (int i = 0; i < 50 && middle != 0xFF0000; ++i) {
        Clear(1.0f, 0.0f, 0.0f);
        ASSERT_EQ(HUX_GL_SwapWindowWithResult(window), 0) << HUX_GetError();
        HUX_PumpEvents();
        middle = PixelOf(sway.Grab(), 960, 540);
    }
    EXPECT_EQ(middle, 0xFF0000u);
    for (int i = 0; i < 50 && middle != 0x0000FF; ++i) {
        Clear(0.0f, 0.0f, 1.0f);
        ASSERT_EQ(HUX_GL_SwapWindowWithResult(window), 0);
        HUX_PumpEvents();
        middle = PixelOf(sway.Grab(), 960, 540);
    }
    EXPECT_EQ(middle, 0x0000FFu) << "later frames reach the screen too";
}

TEST_F(GLTest, SwapIntervals)
{
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add A 1920x1080"));
    ASSERT_TRUE(StartVideo(compositor));
    EXPECT_EQ(Wayland_GLES_SetSwapInterval(HUX_GetVideoDevice(), 1), -1) << "before GL is loaded";
    EXPECT_STREQ(HUX_GetError(), "EGL not initialized");
    EXPECT_EQ(Wayland_GLES_GetSwapInterval(HUX_GetVideoDevice()), 0);

    HUX_Window *window = GLWindow(200, 100);
    ASSERT_NE(context, nullptr);
    // Values are clamped to -1 through 1 with the sign kept: 5 becomes 1 and -7 becomes -1.
    // Neighbouring rows keep different values, so a set that did nothing would be noticed at the
    // next read.
    const struct {
        int asked, kept;
    } cases[] = {{5, 1}, {-7, -1}, {0, 0}, {1, 1}, {-1, -1}};
    for (const auto &c : cases) {
        EXPECT_EQ(Wayland_GLES_SetSwapInterval(HUX_GetVideoDevice(), c.asked), 0);
        EXPECT_EQ(Wayland_GLES_GetSwapInterval(HUX_GetVideoDevice()), c.kept) << c.asked;
    }
    (void)window;
}

TEST_F(GLTest, WithheldFramesBoundTheWait)
{
    TestCompositor compositor(TestCompositor::Desktop());
    // Refresh rates are given in millihertz on Wayland, so this output runs at 60 Hz and the
    // longest wait comes to 10000 / 60, about 167 ms.
    ASSERT_TRUE(compositor.Command("output add A 1920x1080 refresh=60000"));
    ASSERT_TRUE(StartVideo(compositor));
    HUX_Window *window = GLWindow(200, 100);
    ASSERT_NE(context, nullptr);
    int result = -1;

    ASSERT_EQ(HUX_GL_SetSwapInterval(0), 0);
    ASSERT_TRUE(compositor.Command("frames off"));
    EXPECT_LT(TimedSwap(window, &result), 100.0) << "interval 0 never waits";
    EXPECT_EQ(result, 0) << HUX_GetError();

    ASSERT_EQ(HUX_GL_SetSwapInterval(1), 0);
    TimedSwap(window, &result);  // takes the callback of the frame before, if any
    // Callbacks are withheld, so this swap waits for one that does not come. It has to give up at
    // the limit and still report success; without a limit the application would hang here.
    const double waited = TimedSwap(window, &result);
    EXPECT_EQ(result, 0) << HUX_GetError();
    EXPECT_GE(waited, 160.0) << "10000 / 60 ms";
    EXPECT_LT(waited, 400.0);

    ASSERT_TRUE(compositor.Command("frames on"));
    // The first swap after the callbacks return may still be catching up, so the next one is
    // measured.
    TimedSwap(window, &result);
    EXPECT_LT(TimedSwap(window, &result), 100.0) << "with frames the swap goes on";

    // A hidden window's swap shows nothing and does not wait.
    ASSERT_TRUE(compositor.Command("frames off"));
    HUX_HideWindow(window);
    Settle(compositor);  // the hide's own commits are read
    // Cleared after the hide has settled, so that any commit found later can only come from the
    // swap.
    compositor.ClearReports();
    EXPECT_LT(TimedSwap(window, &result), 20.0);
    EXPECT_EQ(result, 0);
    Settle(compositor);
    EXPECT_TRUE(compositor.Reports("commit").empty());
}

class VulkanTest : public WaylandTest {
protected:
    // Vulkan wants the surface gone before its instance, and both go before the base class tears
    // down. The surface function may be null when the instance lacks the extension, hence the
    // check on it.
    void TearDown() override
    {
        if (instance) {
            auto destroy_surface = (PFN_vkDestroySurfaceKHR)get_proc(instance, "vkDestroySurfaceKHR");
            if (surface && destroy_surface) destroy_surface(instance, surface, nullptr);
            auto destroy = (PFN_vkDestroyInstance)get_proc(instance, "vkDestroyInstance");
            destroy(instance, nullptr);
        }
        WaylandTest::TearDown();
    }

    // Creates the instance with exactly the given extensions and stores it for TearDown.
    // vkCreateInstance is looked up with a null instance, which Vulkan allows for the few
    // functions needed before one exists. Returns false when no loader entry point is available,
    // so callers create a Vulkan window first.
    bool CreateInstance(const std::vector<const char *> &extensions)
    {
        get_proc = (PFN_vkGetInstanceProcAddr)HUX_Vulkan_GetVkGetInstanceProcAddr();
        if (!get_proc) return false;
        auto create = (PFN_vkCreateInstance)get_proc(VK_NULL_HANDLE, "vkCreateInstance");
        VkInstanceCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        info.enabledExtensionCount = (uint32_t)extensions.size();
        info.ppEnabledExtensionNames = extensions.data();
        return create(&info, nullptr, &instance) == VK_SUCCESS;
    }

    // Filled by CreateInstance before the instance, so TearDown can rely on it whenever the
    // instance is set.
    PFN_vkGetInstanceProcAddr get_proc = nullptr;
    VkInstance instance = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
};

TEST_F(VulkanTest, SurfaceOnLavapipe)
{
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add A 1280x720"));
    ASSERT_TRUE(StartVideo(compositor));
    HUX_Window *window = HUX_CreateWindow("vk", 0, 0, 200, 100, HUX_WINDOW_VULKAN);
    ASSERT_NE(window, nullptr) << HUX_GetError();

    unsigned count = 0;
    // A null array asks for the number of names alone.
    ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions(window, &count, nullptr));
    ASSERT_EQ(count, 2u);
    const char *names[2] = {};
    // Room for one name where two are needed: the call must fail rather than pass off a partial
    // list as complete.
    unsigned too_small = 1;
    EXPECT_FALSE(HUX_Vulkan_GetInstanceExtensions(window, &too_small, names));
    ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions(window, &count, names));
    EXPECT_STREQ(names[0], "VK_KHR_surface");
    EXPECT_STREQ(names[1], "VK_KHR_wayland_surface");

    ASSERT_TRUE(CreateInstance({names[0], names[1]}));
    // The surface is stored in the fixture's member, which leaves its destruction to TearDown.
    ASSERT_TRUE(HUX_Vulkan_CreateSurface(window, instance, &surface)) << HUX_GetError();
    EXPECT_NE(surface, VK_NULL_HANDLE);
}

TEST_F(VulkanTest, Errors)
{
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add A 1280x720"));
    ASSERT_TRUE(StartVideo(compositor));
    HUX_VideoDevice *device = HUX_GetVideoDevice();
    VkSurfaceKHR out = VK_NULL_HANDLE;
    unsigned count = 0;
    // The driver functions are called directly, before any Vulkan window has loaded the library.
    // The null window and instance must not matter, since the missing loader is reported first.
    EXPECT_FALSE(Wayland_Vulkan_CreateSurface(device, nullptr, VK_NULL_HANDLE, &out));
    EXPECT_STREQ(HUX_GetError(), "Vulkan is not loaded");
    EXPECT_FALSE(Wayland_Vulkan_GetInstanceExtensions(device, nullptr, &count, nullptr));
    EXPECT_STREQ(HUX_GetError(), "Vulkan is not loaded");

    // A loader without the Wayland surface extension is refused and let go.
    EXPECT_EQ(Wayland_Vulkan_LoadLibrary(device, HUX_WAYLAND_STUBS "/nowayland/libvulkan.so.1"), -1);
    EXPECT_STREQ(HUX_GetError(), "Installed Vulkan doesn't implement the VK_KHR_wayland_surfaceextension");
    EXPECT_EQ(device->vulkan_config.loader_handle, nullptr);
    // A failed load has to leave the handle null: the load below succeeds only because nothing
    // counts as loaded.
    EXPECT_EQ(Wayland_Vulkan_LoadLibrary(device, "/nonexistent/libvulkan.so.1"), -1);
    EXPECT_EQ(device->vulkan_config.loader_handle, nullptr);

    ASSERT_EQ(Wayland_Vulkan_LoadLibrary(device, nullptr), 0) << HUX_GetError();
    EXPECT_STREQ(device->vulkan_config.loader_path, "libvulkan.so.1");
    // A second load is refused while the first is in force, and it leaves the handle for the
    // unload below to clear.
    EXPECT_EQ(Wayland_Vulkan_LoadLibrary(device, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Vulkan already loaded");
    Wayland_Vulkan_UnloadLibrary(device);
    EXPECT_EQ(device->vulkan_config.loader_handle, nullptr);
}

TEST_F(VulkanTest, InstanceWithoutTheWaylandExtension)
{
    TestCompositor compositor(TestCompositor::Desktop());
    ASSERT_TRUE(compositor.Command("output add A 1280x720"));
    ASSERT_TRUE(StartVideo(compositor));
    HUX_Window *window = HUX_CreateWindow("vk", 0, 0, 200, 100, HUX_WINDOW_VULKAN);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    ASSERT_TRUE(CreateInstance({"VK_KHR_surface"}));
    // The result depends on the installed loader. If the surface is created after all, the member
    // holds it and TearDown destroys it.
    if (HUX_Vulkan_CreateSurface(window, instance, &surface)) {
        GTEST_SKIP() << "this loader hands out vkCreateWaylandSurfaceKHR for any instance";
    }
    EXPECT_STREQ(HUX_GetError(), "VK_KHR_wayland_surface extension is not enabled in the Vulkan instance.");
}

}  // namespace
}  // namespace hux_wayland_test
