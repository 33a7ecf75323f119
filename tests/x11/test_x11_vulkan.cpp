// Vulkan on X windows: the real loader with lavapipe (Xlib surfaces), and a
// loader built by the test that offers only what each case names.
#include "x11_test.h"

#include <X11/Xlib-xcb.h>

#include "hux_pinned_libraries.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>
#include <vulkan/vulkan_xlib.h>

namespace hux_x11_test {
namespace {

// Loads Vulkan through the X11 driver and checks which surface extension it picks, what surface it
// makes and what it reports when something is lacking. One case goes the whole way with the real
// loader, from the window's extension list through an instance to a surface, and then takes it all
// down. Another calls the device's functions with nothing loaded. The table case loads the test's
// own loader once per row, under environment variables that shape the row, and unloads it before
// the next.
class X11Vulkan : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // Values inherited from the environment could change which libraries are loaded or what
        // the test loader offers, so every test starts without them.
        for (const char *name : {"HUX_VULKAN_LIBRARY", "HUX_X11_XCB_LIBRARY", "FAKE_VK_EXTENSIONS"}) unsetenv(name);
    }

    // Asks twice, first for the count and then for the names, and copies them into strings. A
    // failure becomes a one-element list with the error text, so the caller's comparison prints
    // the reason.
    std::vector<std::string> Extensions(HUX_Window *window)
    {
        unsigned count = 0;
        if (!HUX_Vulkan_GetInstanceExtensions(window, &count, nullptr))
            return {"failed: " + std::string(HUX_GetError())};
        std::vector<const char *> names(count);
        HUX_Vulkan_GetInstanceExtensions(window, &count, names.data());
        return std::vector<std::string>(names.begin(), names.end());
    }
};

TEST_F(X11Vulkan, LavapipeGetsAnXlibSurfaceOfTheWindow)
{
    StartXvfb();
    StartVideo();
    // The flag alone makes window creation load the loader; no explicit load comes before the
    // check of the handle.
    HUX_Window *window = CreateWindow(0, 0, 120, 70, HUX_WINDOW_VULKAN);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(device_->vulkan_config.loader_handle, nullptr);
    // The loader offers Xlib surfaces, so the XCB bridge is not opened.
    EXPECT_EQ(video()->xcb_library, nullptr);
    EXPECT_STREQ(device_->vulkan_config.loader_path, "libvulkan.so.1");
    const std::vector<std::string> extensions = Extensions(window);
    EXPECT_EQ(extensions, (std::vector<std::string>{"VK_KHR_surface", "VK_KHR_xlib_surface"}));

    // A second load is refused and must leave the first in place, since everything below still
    // uses it.
    EXPECT_EQ(device_->Vulkan_LoadLibrary(device_, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Vulkan already loaded");

    auto getProc = (PFN_vkGetInstanceProcAddr)HUX_Vulkan_GetVkGetInstanceProcAddr();
    ASSERT_NE(getProc, nullptr);
    // Creating an instance is a global function, so it is looked up with a null instance; the
    // later lookups need the instance.
    auto vkCreateInstance = (PFN_vkCreateInstance)getProc(VK_NULL_HANDLE, "vkCreateInstance");
    // Holds pointers into the strings of extensions, which must therefore outlive the
    // vkCreateInstance call.
    std::vector<const char *> names;
    for (const std::string &e : extensions) names.push_back(e.c_str());
    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.enabledExtensionCount = (uint32_t)names.size();
    info.ppEnabledExtensionNames = names.data();
    VkInstance instance = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateInstance(&info, nullptr, &instance), VK_SUCCESS);
    hux_test::PinLoadedLibraries();

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    ASSERT_TRUE(HUX_Vulkan_CreateSurface(window, instance, &surface)) << HUX_GetError();
    EXPECT_NE(surface, VK_NULL_HANDLE);

    // The surface is the window's: its extent is the window's size.
    auto vkEnumeratePhysicalDevices = (PFN_vkEnumeratePhysicalDevices)getProc(instance, "vkEnumeratePhysicalDevices");
    auto vkGetCaps =
        (PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR)getProc(instance, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    // Room for one device is enough. With more of them the call reports an incomplete list, so the
    // handle is checked instead of the result.
    uint32_t count = 1;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    vkEnumeratePhysicalDevices(instance, &count, &physical);
    ASSERT_NE(physical, VK_NULL_HANDLE);
    VkSurfaceCapabilitiesKHR caps = {};
    ASSERT_EQ(vkGetCaps(physical, surface, &caps), VK_SUCCESS);
    EXPECT_EQ(caps.currentExtent.width, 120u);
    EXPECT_EQ(caps.currentExtent.height, 70u);

    ((PFN_vkDestroySurfaceKHR)getProc(instance, "vkDestroySurfaceKHR"))(instance, surface, nullptr);

    // An instance without the Xlib extension has no Xlib surfaces.
    VkInstanceCreateInfo bare = {};
    bare.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    VkInstance plain = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateInstance(&bare, nullptr, &plain), VK_SUCCESS);
    EXPECT_FALSE(HUX_Vulkan_CreateSurface(window, plain, &surface));
    EXPECT_STREQ(HUX_GetError(), "VK_KHR_xlib_surface extension is not enabled in the Vulkan instance.");

    hux_test::PinLoadedLibraries();  // the driver goes with its last instance
    // Looked up while the instance is still alive, then used for both. The instances go before the
    // window because destroying the window unloads the loader whose code they need.
    auto vkDestroyInstance = (PFN_vkDestroyInstance)getProc(instance, "vkDestroyInstance");
    vkDestroyInstance(plain, nullptr);
    vkDestroyInstance(instance, nullptr);
    HUX_DestroyWindow(window);
    EXPECT_EQ(device_->vulkan_config.loader_handle, nullptr);
}

TEST_F(X11Vulkan, NothingWithoutALoader)
{
    StartXvfb();
    StartVideo();
    // Without the Vulkan flag window creation loads nothing, which is the state this test needs.
    HUX_Window *window = CreateWindow(0, 0, 10, 10, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    unsigned count = 0;
    EXPECT_FALSE(device_->Vulkan_GetInstanceExtensions(device_, window, &count, nullptr));
    EXPECT_STREQ(HUX_GetError(), "Vulkan is not loaded");
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    // The instance is a dummy, not null: the refusal has to come before it is used.
    EXPECT_FALSE(device_->Vulkan_CreateSurface(device_, window, (VkInstance)1, &surface));
    EXPECT_STREQ(HUX_GetError(), "Vulkan is not loaded");
}

// One set of extensions for the test loader to offer. A row with a null error can still have to
// fail, when its bridge path does not exist.
struct LoaderCase {
    const char *what;
    const char *extensions;
    const char *bridge;  // "HUX_X11_XCB_LIBRARY", or nullptr
    const char *error;   // nullptr: the load works, with XCB surfaces
};

// The order of the names is not to matter, so the second row reverses it. The third offers both
// window systems but not VK_KHR_surface, which is required beside either.
const LoaderCase kLoaderCases[] = {
    {"XCB only", "VK_KHR_surface VK_KHR_xcb_surface", nullptr, nullptr},
    {"XCB through the named bridge", "VK_KHR_xcb_surface VK_KHR_surface", "libX11-xcb.so.1", nullptr},
    {"no surface extension", "VK_KHR_xcb_surface VK_KHR_xlib_surface", nullptr,
     "Installed Vulkan doesn't implement the VK_KHR_surface extension"},
    {"neither window system", "VK_KHR_surface VK_KHR_display", nullptr,
     "Installed Vulkan doesn't implement either the VK_KHR_xcb_surfaceextension or the VK_KHR_xlib_surface "
     "extension"},
    {"no extensions", "", nullptr, "Installed Vulkan doesn't implement the VK_KHR_surface extension"},
    {"bridge missing", "VK_KHR_surface VK_KHR_xcb_surface", "/nonexistent/libX11-xcb.so", nullptr},
};

TEST_F(X11Vulkan, TestLoadersChooseTheSurfaceExtension)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 10, 10, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    for (const LoaderCase &c : kLoaderCases) {
        SCOPED_TRACE(c.what);
        setenv("FAKE_VK_EXTENSIONS", c.extensions, 1);
        if (c.bridge) setenv("HUX_X11_XCB_LIBRARY", c.bridge, 1);
        else unsetenv("HUX_X11_XCB_LIBRARY");
        HUX_ClearError();
        // A leading slash marks the row whose bridge cannot be opened. It must fail, but its
        // message is not compared.
        const bool bridge_missing = c.bridge && c.bridge[0] == '/';
        const int result = HUX_Vulkan_LoadLibrary(X11_FAKE_VULKAN_LOADER);
        if (c.error || bridge_missing) {
            EXPECT_EQ(result, -1);
            if (c.error) EXPECT_STREQ(HUX_GetError(), c.error);
            // A failed load must leave neither library open, or the next row would not start from
            // nothing.
            EXPECT_EQ(device_->vulkan_config.loader_handle, nullptr);
            EXPECT_EQ(video()->xcb_library, nullptr);
            continue;
        }
        ASSERT_EQ(result, 0) << HUX_GetError();
        EXPECT_NE(video()->xcb_library, nullptr);
        unsigned count = 0;
        const char *names[2] = {};
        ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions(nullptr, &count, nullptr));
        // Asserted before the second call, because names has room for exactly two.
        ASSERT_EQ(count, 2u);
        ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions(nullptr, &count, names));
        EXPECT_STREQ(names[0], "VK_KHR_surface");
        EXPECT_STREQ(names[1], "VK_KHR_xcb_surface");

        VkSurfaceKHR surface = VK_NULL_HANDLE;
        ASSERT_TRUE(device_->Vulkan_CreateSurface(device_, window, (VkInstance)1, &surface)) << HUX_GetError();
        EXPECT_EQ((uintptr_t)surface, 0x5CBu);
        // The test loader remembers the arguments of the last surface call. They are read through
        // the loaded handle, so this has to happen before the unload below.
        auto last = (void (*)(void **, uint32_t *))HUX_LoadFunction(device_->vulkan_config.loader_handle,
                                                                    "fake_vk_last_xcb_surface");
        ASSERT_NE(last, nullptr);
        void *connection = nullptr;
        uint32_t xwindow = 0;
        last(&connection, &xwindow);
        // The surface must use the connection beneath the library's own Xlib display, not a second
        // one.
        EXPECT_EQ(connection, (void *)XGetXCBConnection(video()->display));
        EXPECT_EQ(xwindow, (uint32_t)XWindow(window));
        // Without an instance the loader offers no surface function.
        EXPECT_FALSE(device_->Vulkan_CreateSurface(device_, window, VK_NULL_HANDLE, &surface));
        EXPECT_STREQ(HUX_GetError(), "VK_KHR_xcb_surface extension is not enabled in the Vulkan instance.");
        HUX_Vulkan_UnloadLibrary();
        EXPECT_EQ(device_->vulkan_config.loader_handle, nullptr);
        EXPECT_EQ(video()->xcb_library, nullptr);
    }
}

}  // namespace
}  // namespace hux_x11_test
