// The Vulkan helpers: result names, the loader's instance extensions on
// lavapipe and on scripted entry points, and the display-plane surface on
// lavapipe (which drives no display) and on scripted GPUs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_pinned_libraries.h"
#include "video/HUX_vulkan_internal.h"

namespace {

// Runs the Vulkan helpers against two kinds of driver: the system's own, reached through Loader,
// and plain functions in this namespace that answer from global state. The extension tests fill
// enumeration and pass ScriptedEnumerate straight to the helper. The display tests fill world, and
// the helper then finds the fake entry points by name through GetProc and leaves its final choice
// in world.created. The fake handles are small numbers, not pointers, and decode back to indexes
// into world. Both globals outlive a test, so a case must reset its global before it calls the
// helper.
TEST(VulkanResults, Names)
{
    // Codes are plain integers so that rows can hold values with no known name. The sign picks the
    // fallback text: -14 gives VK_ERROR_<Unknown>, while 7 gives VK_<Unknown>.
    const struct {
        int code;
        const char *name;
    } cases[] = {
        {0, "VK_SUCCESS"},
        {5, "VK_INCOMPLETE"},
        {1000001003, "VK_SUBOPTIMAL_KHR"},
        {1000297000, "VK_PIPELINE_COMPILE_REQUIRED_EXT"},
        {-1, "VK_ERROR_OUT_OF_HOST_MEMORY"},
        {-9, "VK_ERROR_INCOMPATIBLE_DRIVER"},
        {-13, "VK_ERROR_UNKNOWN"},
        {-1000001004, "VK_ERROR_OUT_OF_DATE_KHR"},
        {-1000174001, "VK_ERROR_NOT_PERMITTED_EXT"},
        {-1000257000, "VK_ERROR_INVALID_OPAQUE_CAPTURE_ADDRESS"},
        {-14, "VK_ERROR_<Unknown>"},
        {7, "VK_<Unknown>"},
        {1000268004, "VK_<Unknown>"},
    };
    for (const auto &c : cases) EXPECT_STREQ(HUX_Vulkan_GetResultString((VkResult)c.code), c.name) << c.code;
}

// The loader of the system with lavapipe; it and the drivers it opened stay
// loaded after it goes.
class Loader {
public:
    // A failed dlopen leaves both members null and throws nothing, so a test has to check
    // get_proc() before it calls Get.
    Loader()
        : handle_(dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL))
    {
        // This is the one symbol taken with dlsym; the tests get their other entry points through
        // it.
        if (handle_) get_proc_ = (PFN_vkGetInstanceProcAddr)dlsym(handle_, "vkGetInstanceProcAddr");
    }
    ~Loader()
    {
        // Pinning has to come before dlclose, while the handle still keeps the libraries loaded.
        hux_test::PinLoadedLibraries();
        if (handle_) dlclose(handle_);
    }
    PFN_vkGetInstanceProcAddr get_proc() const { return get_proc_; }
    // The cast is unchecked, so Fn must be the type that belongs to name. A null instance is for
    // the commands that exist before an instance does, such as vkCreateInstance.
    template <typename Fn>
    Fn Get(VkInstance instance, const char *name) const
    {
        return (Fn)get_proc_(instance, name);
    }

private:
    // Owned by this object; null if the library did not open, and then the destructor has nothing
    // to close.
    void *handle_;
    PFN_vkGetInstanceProcAddr get_proc_ = nullptr;
};

// Asks the same entry point twice, once through the helper and once by hand, and expects equal
// records in equal order.
TEST(VulkanExtensions, LavapipeListEqualsADirectEnumeration)
{
    Loader loader;
    ASSERT_NE(loader.get_proc(), nullptr) << dlerror();
    auto enumerate =
        loader.Get<PFN_vkEnumerateInstanceExtensionProperties>(nullptr, "vkEnumerateInstanceExtensionProperties");
    ASSERT_NE(enumerate, nullptr);

    uint32_t count = 0;
    VkExtensionProperties *list = HUX_Vulkan_CreateInstanceExtensionsList(enumerate, &count);
    ASSERT_NE(list, nullptr) << HUX_GetError();
    uint32_t direct_count = 0;
    // The usual two calls: a null array asks for the number, then an array of that size is filled.
    ASSERT_EQ(enumerate(nullptr, &direct_count, nullptr), VK_SUCCESS);
    std::vector<VkExtensionProperties> direct(direct_count);
    ASSERT_EQ(enumerate(nullptr, &direct_count, direct.data()), VK_SUCCESS);
    // Must stop the test on a mismatch, because the loop indexes both arrays up to count.
    ASSERT_EQ(count, direct_count);
    bool has_display = false;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(list[i].extensionName, direct[i].extensionName);
        EXPECT_EQ(list[i].specVersion, direct[i].specVersion);
        // LavapipeDrivesNoDisplay enables this extension, so if it were gone this test would show
        // why that one cannot create its instance.
        has_display = has_display || std::string(list[i].extensionName) == "VK_KHR_display";
    }
    EXPECT_TRUE(has_display);
    // The list belongs to the caller and goes back through HUX_free.
    HUX_free(list);
}

// Scripted vkEnumerateInstanceExtensionProperties: results of the two calls
// and the number of extensions.
struct ScriptedEnumeration {
    // The first result answers the count call, the second the call that fills the array.
    VkResult first = VK_SUCCESS, second = VK_SUCCESS;
    uint32_t count = 0;
    // Must be 0 when a case starts, since ScriptedEnumerate tells its two calls apart by this
    // number alone.
    int calls = 0;
};
// Global because the entry point's signature has no room for a context pointer.
ScriptedEnumeration enumeration;

// Plays the loader for a helper that calls exactly twice, count first. Any later call would be
// taken for a fill.
VkResult ScriptedEnumerate(const char *layer, uint32_t *count, VkExtensionProperties *out)
{
    EXPECT_EQ(layer, nullptr);
    if (enumeration.calls++ == 0) {
        *count = enumeration.count;
        // The count is stored even when this result is an error, so the helper has to look at the
        // result and not at the number.
        return enumeration.first;
    }
    // Bounded by the caller's room as well as by the script, so a small array is not overrun.
    for (uint32_t i = 0; i < *count && i < enumeration.count; ++i) {
        snprintf(out[i].extensionName, sizeof(out[i].extensionName), "VK_fake_%u", i);
        // Starts at 1, so a filled record can't be mistaken for a zeroed one.
        out[i].specVersion = i + 1;
    }
    // Does not depend on how much was written: a script can return VK_INCOMPLETE although both of
    // its records fitted.
    return enumeration.second;
}

TEST(VulkanExtensions, ScriptedLoaders)
{
    // The script's values are the first result, the second result, the number of extensions and
    // the call counter, which starts at 0.
    const struct {
        const char *what;
        ScriptedEnumeration script;
        const char *error;  // nullptr: a list
    } cases[] = {
        {"no working driver",
         {VK_ERROR_INCOMPATIBLE_DRIVER, VK_SUCCESS, 0, 0},
         "You probably don't have a working Vulkan driver installed. Getting Vulkan extensions failed: "
         "vkEnumerateInstanceExtensionProperties returned VK_ERROR_INCOMPATIBLE_DRIVER(-9)"},
        {"the count fails",
         {VK_ERROR_INITIALIZATION_FAILED, VK_SUCCESS, 0, 0},
         "Getting Vulkan extensions failed: vkEnumerateInstanceExtensionProperties returned "
         "VK_ERROR_INITIALIZATION_FAILED(-3)"},
        {"more extensions than the array",
         {VK_SUCCESS, VK_INCOMPLETE, 2, 0},
         "Getting Vulkan extensions failed: vkEnumerateInstanceExtensionProperties returned VK_INCOMPLETE(5)"},
        {"no extensions", {VK_SUCCESS, VK_SUCCESS, 0, 0}, nullptr},
        {"two extensions", {VK_SUCCESS, VK_SUCCESS, 2, 0}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Copying the whole row also puts calls back to 0; without that the second case would
        // begin with a fill.
        enumeration = c.script;
        // A marker value: a failing helper must leave it alone, a successful one must replace it,
        // even with 0.
        uint32_t count = 77;
        VkExtensionProperties *list = HUX_Vulkan_CreateInstanceExtensionsList(ScriptedEnumerate, &count);
        if (c.error) {
            EXPECT_EQ(list, nullptr);
            EXPECT_STREQ(HUX_GetError(), c.error);
            EXPECT_EQ(count, 77u);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(count, c.script.count);
        // Having no extensions is a success, so the list is still non-null and has to be freed
        // like the others.
        if (count == 0) {
            EXPECT_EQ(list[0].extensionName[0], '\0') << "one zeroed record";
            EXPECT_EQ(list[0].specVersion, 0u);
        }
        for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(list[i].specVersion, i + 1);
        HUX_free(list);
    }
}

// The count goes in as the room in the array and comes out as the number of names. The three calls
// cover a null array, one that is too small and one with room to spare.
TEST(VulkanExtensions, RequiredNamesHelper)
{
    const char *const wanted[] = {"VK_KHR_surface", "VK_KHR_display"};
    unsigned count = 0;
    ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions_Helper(&count, nullptr, 2, wanted));
    EXPECT_EQ(count, 2u);
    const char *names[3] = {"a", "b", "c"};
    // Room for one name where two are needed: the call fails and changes neither the count nor the
    // array.
    count = 1;
    EXPECT_FALSE(HUX_Vulkan_GetInstanceExtensions_Helper(&count, names, 2, wanted));
    EXPECT_STREQ(HUX_GetError(), "Output array for HUX_Vulkan_GetInstanceExtensions needs to be at least 2 big");
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(names[0], "a");
    count = 3;
    ASSERT_TRUE(HUX_Vulkan_GetInstanceExtensions_Helper(&count, names, 2, wanted));
    EXPECT_EQ(count, 2u);
    // Compares addresses, not text: the helper hands out the wanted pointers themselves and copies
    // no strings.
    EXPECT_EQ(names[0], wanted[0]);
    EXPECT_EQ(names[1], wanted[1]);
    // The third slot lies past the two names and keeps its old value.
    EXPECT_STREQ(names[2], "c");
}

// Uses two real instances that differ only in whether VK_KHR_display is enabled, and expects a
// different error from each.
TEST(VulkanDisplay, LavapipeDrivesNoDisplay)
{
    Loader loader;
    ASSERT_NE(loader.get_proc(), nullptr) << dlerror();
    const char *extensions[] = {"VK_KHR_surface", "VK_KHR_display"};
    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.enabledExtensionCount = 2;
    info.ppEnabledExtensionNames = extensions;
    auto create = loader.Get<PFN_vkCreateInstance>(nullptr, "vkCreateInstance");
    VkInstance instance = nullptr;
    ASSERT_EQ(create(&info, nullptr, &instance), VK_SUCCESS);
    VkSurfaceKHR surface = nullptr;
    // The entry points and a GPU are found here, so the error is about displays and not about the
    // extension or the devices.
    EXPECT_FALSE(HUX_Vulkan_Display_CreateSurface((void *)loader.get_proc(), instance, &surface));
    EXPECT_STREQ(HUX_GetError(), "No usable displays found or requested display out of range");

    // Without VK_KHR_display enabled its entry points are not there.
    info.enabledExtensionCount = 1;
    // The name array is unchanged; a count of 1 just cuts it off after VK_KHR_surface.
    VkInstance plain = nullptr;
    ASSERT_EQ(create(&info, nullptr, &plain), VK_SUCCESS);
    EXPECT_FALSE(HUX_Vulkan_Display_CreateSurface((void *)loader.get_proc(), plain, &surface));
    EXPECT_STREQ(HUX_GetError(), "VK_KHR_display extension is not enabled in the Vulkan instance.");

    hux_test::PinLoadedLibraries();  // the driver goes with its last instance
    auto destroy = loader.Get<PFN_vkDestroyInstance>(instance, "vkDestroyInstance");
    destroy(instance, nullptr);
    destroy(plain, nullptr);
}

// Scripted GPUs with displays and planes. A display is numbered within its
// GPU; handles encode the GPU, the display and the mode.
struct FakeDisplay {
    // The native size, reported as physicalResolution; the helper is expected to pick a mode of
    // exactly this size.
    VkExtent2D resolution;
    // A mode's position here goes into its handle, see ModeHandle.
    std::vector<VkDisplayModeParametersKHR> modes;
};
struct FakePlane {
    int current_display;  // -1: none
    // Kept different from the plane's position in the vector, so a mix-up of planeIndex and
    // planeStackIndex shows.
    uint32_t stack_index;
    // Display numbers within the same GPU. Empty means the plane can show none.
    std::vector<int> supported;
    // Smallest and largest destination size; the selected mode has to fit within them.
    VkExtent2D min, max;
    VkDisplayPlaneAlphaFlagsKHR alpha;
};
struct FakeGPU {
    std::vector<FakeDisplay> displays;
    std::vector<FakePlane> planes;
};
struct FakeWorld {
    std::vector<FakeGPU> gpus;
    std::string missing;  // an entry point get_proc does not give
    // What the final create call returns, for staging a failure after all the choices are made.
    VkResult create_result = VK_SUCCESS;
    // The create info of the latest call. It is a plain copy, so a pointer inside it would still
    // refer to the caller's data.
    VkDisplaySurfaceCreateInfoKHR created = {};
};
FakeWorld world;

// Undoes the +1 from EnumeratePhysicalDevices, which keeps GPU 0 from having a null handle.
int Gpu(VkPhysicalDevice device)
{
    return (int)(intptr_t)device - 1;
}
// Example: GPU 1, display 0 gives 2 << 8 | 1 = 0x201. The +1 on each part keeps the handle apart
// from VK_NULL_HANDLE, which PlaneProperties uses for no display. The display part has one byte,
// so a GPU can have at most 255.
VkDisplayKHR DisplayHandle(int gpu, int display)
{
    return (VkDisplayKHR)(intptr_t)((gpu + 1) << 8 | (display + 1));
}
// One byte more than a display handle: GPU 0, display 0, mode 2 gives 0x010103.
VkDisplayModeKHR ModeHandle(int gpu, int display, int mode)
{
    return (VkDisplayModeKHR)(intptr_t)((gpu + 1) << 16 | (display + 1) << 8 | (mode + 1));
}
// Keeps the low byte only, so 0x201 becomes display 0. The GPU part is dropped; callers take the
// GPU from the device argument.
int DisplayOf(VkDisplayKHR display)
{
    return (int)((intptr_t)display & 0xFF) - 1;
}

// The two-call pattern over a vector.
template <typename T>
VkResult Answer(const std::vector<T> &items, uint32_t *count, T *out)
{
    // Without an array only the total is reported, whatever *count held before.
    if (!out) {
        *count = (uint32_t)items.size();
        return VK_SUCCESS;
    }
    const uint32_t n = *count < items.size() ? *count : (uint32_t)items.size();
    for (uint32_t i = 0; i < n; ++i) out[i] = items[i];
    *count = n;
    // With room for 1 of 2 items, one is copied, *count becomes 1 and the result is VK_INCOMPLETE,
    // as the Vulkan pattern demands.
    return n < items.size() ? VK_INCOMPLETE : VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL EnumeratePhysicalDevices(VkInstance, uint32_t *count, VkPhysicalDevice *out)
{
    std::vector<VkPhysicalDevice> devices;
    for (size_t i = 0; i < world.gpus.size(); ++i) devices.push_back((VkPhysicalDevice)(intptr_t)(i + 1));
    return Answer(devices, count, out);
}

VKAPI_ATTR VkResult VKAPI_CALL DisplayProperties(VkPhysicalDevice device, uint32_t *count, VkDisplayPropertiesKHR *out)
{
    const int gpu = Gpu(device);
    std::vector<VkDisplayPropertiesKHR> props;
    for (size_t i = 0; i < world.gpus[gpu].displays.size(); ++i) {
        VkDisplayPropertiesKHR p = {};
        p.display = DisplayHandle(gpu, (int)i);
        // A literal, so the pointer stays valid after props is gone.
        p.displayName = "fake";
        p.physicalResolution = world.gpus[gpu].displays[i].resolution;
        props.push_back(p);
    }
    return Answer(props, count, out);
}

VKAPI_ATTR VkResult VKAPI_CALL ModeProperties(VkPhysicalDevice device, VkDisplayKHR display, uint32_t *count,
                                              VkDisplayModePropertiesKHR *out)
{
    const int gpu = Gpu(device), index = DisplayOf(display);
    std::vector<VkDisplayModePropertiesKHR> props;
    const auto &modes = world.gpus[gpu].displays[index].modes;
    for (size_t i = 0; i < modes.size(); ++i) props.push_back({ModeHandle(gpu, index, (int)i), modes[i]});
    return Answer(props, count, out);
}

VKAPI_ATTR VkResult VKAPI_CALL PlaneProperties(VkPhysicalDevice device, uint32_t *count,
                                               VkDisplayPlanePropertiesKHR *out)
{
    const int gpu = Gpu(device);
    std::vector<VkDisplayPlanePropertiesKHR> props;
    for (const FakePlane &plane : world.gpus[gpu].planes) {
        // A plane that is not in use reports a null display, yet its supported list may still name
        // some.
        props.push_back({plane.current_display < 0 ? VK_NULL_HANDLE : DisplayHandle(gpu, plane.current_display),
                         plane.stack_index});
    }
    return Answer(props, count, out);
}

// The plane number is the position in the list PlaneProperties returned, so both must walk world's
// planes in the same order.
VKAPI_ATTR VkResult VKAPI_CALL PlaneSupportedDisplays(VkPhysicalDevice device, uint32_t plane, uint32_t *count,
                                                      VkDisplayKHR *out)
{
    const int gpu = Gpu(device);
    std::vector<VkDisplayKHR> displays;
    for (int d : world.gpus[gpu].planes[plane].supported) displays.push_back(DisplayHandle(gpu, d));
    return Answer(displays, count, out);
}

// The mode is ignored: a fake plane has the same limits in all modes.
VKAPI_ATTR VkResult VKAPI_CALL PlaneCapabilities(VkPhysicalDevice device, VkDisplayModeKHR, uint32_t plane,
                                                 VkDisplayPlaneCapabilitiesKHR *caps)
{
    const FakePlane &p = world.gpus[Gpu(device)].planes[plane];
    *caps = {};
    caps->supportedAlpha = p.alpha;
    caps->minDstExtent = p.min;
    caps->maxDstExtent = p.max;
    return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL CreateDisplayPlaneSurface(VkInstance, const VkDisplaySurfaceCreateInfoKHR *info,
                                                         const VkAllocationCallbacks *, VkSurfaceKHR *surface)
{
    // Recorded before the result is returned, so the info is there even when the call is scripted
    // to fail.
    world.created = *info;
    *surface = (VkSurfaceKHR)(intptr_t)0x99;
    return world.create_result;
}

// The helper's only way to the fakes. A name that is not in the table, or that equals
// world.missing, gives null, as happens when an extension is not enabled.
VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetProc(VkInstance, const char *name)
{
    static const std::map<std::string, PFN_vkVoidFunction> procs = {
        {"vkEnumeratePhysicalDevices", (PFN_vkVoidFunction)EnumeratePhysicalDevices},
        {"vkGetPhysicalDeviceDisplayPropertiesKHR", (PFN_vkVoidFunction)DisplayProperties},
        {"vkGetDisplayModePropertiesKHR", (PFN_vkVoidFunction)ModeProperties},
        {"vkGetPhysicalDeviceDisplayPlanePropertiesKHR", (PFN_vkVoidFunction)PlaneProperties},
        {"vkGetDisplayPlaneCapabilitiesKHR", (PFN_vkVoidFunction)PlaneCapabilities},
        {"vkGetDisplayPlaneSupportedDisplaysKHR", (PFN_vkVoidFunction)PlaneSupportedDisplays},
        {"vkCreateDisplayPlaneSurfaceKHR", (PFN_vkVoidFunction)CreateDisplayPlaneSurface},
    };
    auto it = procs.find(name);
    return it == procs.end() || world.missing == name ? nullptr : it->second;
}

constexpr VkExtent2D k1080 = {1920, 1080}, k720 = {1280, 720};

// One GPU with one 1080p display: modes at several rates, and planes that
// each fail one test before the one that fits.
FakeGPU OneDisplay()
{
    FakeGPU gpu;
    // Rates are in millihertz, so 144000 is 144 Hz. The expected winner, mode 2, is neither first
    // nor last: the 720p mode has the wrong size, and the 120 Hz one after it must not replace it.
    gpu.displays = {{k1080, {{k1080, 60000}, {k720, 75000}, {k1080, 144000}, {k1080, 120000}}}};
    // Only the last plane fits, so taking it away leaves none; the failure test does that with
    // pop_back.
    gpu.planes = {
        {-1, 1, {0}, k720, k1080, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR},  // not in use
        {0, 2, {}, k720, k1080, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR},    // shows no display
        {0, 3, {0}, k720, k720, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR},    // too small
        {0, 4, {0}, k720, k1080, VK_DISPLAY_PLANE_ALPHA_PER_PIXEL_BIT_KHR | VK_DISPLAY_PLANE_ALPHA_GLOBAL_BIT_KHR},
    };
    return gpu;
}

class VulkanDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = FakeWorld();
        // A value from the surrounding environment would otherwise choose the display.
        unsetenv("HUX_VULKAN_DISPLAY");
    }
    void TearDown() override { unsetenv("HUX_VULKAN_DISPLAY"); }
    bool Create()
    {
        VkSurfaceKHR surface = nullptr;
        // The fakes ignore the instance, so any non-null value does. GetProc travels as an untyped
        // pointer, as the helper's parameter requires.
        const bool made = HUX_Vulkan_Display_CreateSurface((void *)GetProc, (VkInstance)0x5, &surface);
        if (made) EXPECT_EQ(surface, (VkSurfaceKHR)(intptr_t)0x99);
        return made;
    }
};

TEST_F(VulkanDisplayTest, PicksModePlaneAndAlpha)
{
    world.gpus = {OneDisplay()};
    ASSERT_TRUE(Create()) << HUX_GetError();
    // A reference to the global: the next Create() overwrites what it shows, so these checks have
    // to come before it.
    const VkDisplaySurfaceCreateInfoKHR &info = world.created;
    EXPECT_EQ(info.sType, VK_STRUCTURE_TYPE_DISPLAY_SURFACE_CREATE_INFO_KHR);
    EXPECT_EQ(info.displayMode, ModeHandle(0, 0, 2)) << "the native size at the highest rate";
    EXPECT_EQ(info.planeIndex, 3u);
    EXPECT_EQ(info.planeStackIndex, 4u);
    EXPECT_EQ(info.alphaMode, VK_DISPLAY_PLANE_ALPHA_GLOBAL_BIT_KHR) << "the first supported of the four";
    EXPECT_EQ(info.transform, VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR);
    // Vulkan uses this value when the alpha mode is global, as it is here; 1.0 keeps the picture
    // fully opaque.
    EXPECT_EQ(info.globalAlpha, 1.0f);
    EXPECT_EQ(info.imageExtent.width, 1920u);
    EXPECT_EQ(info.imageExtent.height, 1080u);

    // Plane 3 is the one that fits, so the choice of plane stays the same and only the alpha mode
    // changes.
    world.gpus[0].planes[3].alpha = 0;
    ASSERT_TRUE(Create()) << HUX_GetError();
    EXPECT_EQ(world.created.alphaMode, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR) << "opaque when none is offered";
}

TEST_F(VulkanDisplayTest, DisplayNumbersCountAcrossGPUs)
{
    // The first GPU holds display 0, this one displays 1 and 2. The added display has a plane of
    // its own at position 4, the only one that supports it.
    FakeGPU second = OneDisplay();
    second.displays.push_back({k720, {{k720, 60000}}});
    second.planes.push_back({1, 9, {1}, k720, k720, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR});
    world.gpus = {OneDisplay(), second};

    setenv("HUX_VULKAN_DISPLAY", "1", 1);
    ASSERT_TRUE(Create()) << HUX_GetError();
    EXPECT_EQ(world.created.displayMode, ModeHandle(1, 0, 2)) << "the second GPU's first display";
    setenv("HUX_VULKAN_DISPLAY", "2", 1);
    ASSERT_TRUE(Create()) << HUX_GetError();
    EXPECT_EQ(world.created.displayMode, ModeHandle(1, 1, 0));
    EXPECT_EQ(world.created.planeIndex, 4u);
    EXPECT_EQ(world.created.imageExtent.width, 1280u);
    // One past the last display, and one below the first.
    for (const char *out_of_range : {"3", "-1"}) {
        setenv("HUX_VULKAN_DISPLAY", out_of_range, 1);
        EXPECT_FALSE(Create());
        EXPECT_STREQ(HUX_GetError(), "No usable displays found or requested display out of range");
    }
}

TEST_F(VulkanDisplayTest, Failures)
{
    struct Case {
        const char *what;
        // Receives a world that already works and breaks it in one place, so the error can be put
        // down to that change.
        void (*script)(FakeWorld &);
        const char *error;
    } cases[] = {
        {"an entry point missing", [](FakeWorld &w) { w.missing = "vkGetDisplayPlaneCapabilitiesKHR"; },
         "VK_KHR_display extension is not enabled in the Vulkan instance."},
        {"no GPU", [](FakeWorld &w) { w.gpus.clear(); }, "No Vulkan physical devices"},
        {"no mode of the native size",
         [](FakeWorld &w) {
             // The display itself stays at 1080p, so its only mode no longer matches.
             w.gpus[0].displays[0].modes = {{k720, 60000}};
         },
         "Found no matching display mode"},
        {"a rate of 0 is no mode",
         [](FakeWorld &w) {
             w.gpus[0].displays[0].modes = {{k1080, 0}};
         },
         "Found no matching display mode"},
        {"no modes at all", [](FakeWorld &w) { w.gpus[0].displays[0].modes.clear(); },
         "Error enumerating display modes"},
        {"no planes", [](FakeWorld &w) { w.gpus[0].planes.clear(); }, "Error enumerating display planes"},
        {"no plane fits", [](FakeWorld &w) { w.gpus[0].planes.pop_back(); },
         "No plane supports the selected resolution"},
        {"the surface fails", [](FakeWorld &w) { w.create_result = VK_ERROR_OUT_OF_HOST_MEMORY; },
         "vkCreateDisplayPlaneSurfaceKHR failed: VK_ERROR_OUT_OF_HOST_MEMORY"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world per case; a missing entry point or a failing create result would otherwise
        // carry over.
        world = FakeWorld();
        world.gpus = {OneDisplay()};
        c.script(world);
        EXPECT_FALSE(Create());
        EXPECT_STREQ(HUX_GetError(), c.error);
    }
}

}  // namespace
