/* Vulkan helpers shared by the drivers' Vulkan operations. */
#include "HUX_internal.h"

#include <type_traits>

#include "HUX_scoped.h"
#include "HUX_sysvideo.h"
#include "HUX_vulkan_internal.h"

namespace {

// Pairs an enumerator with its own spelling through the # operator, so the value and its text in
// the table cannot drift apart.
#define HUX_VK_RESULT(name) \
    {                       \
        name, #name         \
    }
// A list of pairs instead of an array indexed by code, because Vulkan result codes are sparse:
// core ones sit near zero on both sides and extension ones run into the billions.
// HUX_Vulkan_GetResultString searches it from the front.
constexpr struct {
    VkResult result;
    const char *name;
} RESULTS[] = {
    HUX_VK_RESULT(VK_SUCCESS),
    HUX_VK_RESULT(VK_NOT_READY),
    HUX_VK_RESULT(VK_TIMEOUT),
    HUX_VK_RESULT(VK_EVENT_SET),
    HUX_VK_RESULT(VK_EVENT_RESET),
    HUX_VK_RESULT(VK_INCOMPLETE),
    HUX_VK_RESULT(VK_SUBOPTIMAL_KHR),
    HUX_VK_RESULT(VK_THREAD_IDLE_KHR),
    HUX_VK_RESULT(VK_THREAD_DONE_KHR),
    HUX_VK_RESULT(VK_OPERATION_DEFERRED_KHR),
    HUX_VK_RESULT(VK_OPERATION_NOT_DEFERRED_KHR),
    HUX_VK_RESULT(VK_PIPELINE_COMPILE_REQUIRED_EXT),
    HUX_VK_RESULT(VK_ERROR_OUT_OF_HOST_MEMORY),
    HUX_VK_RESULT(VK_ERROR_OUT_OF_DEVICE_MEMORY),
    HUX_VK_RESULT(VK_ERROR_INITIALIZATION_FAILED),
    HUX_VK_RESULT(VK_ERROR_DEVICE_LOST),
    HUX_VK_RESULT(VK_ERROR_MEMORY_MAP_FAILED),
    HUX_VK_RESULT(VK_ERROR_LAYER_NOT_PRESENT),
    HUX_VK_RESULT(VK_ERROR_EXTENSION_NOT_PRESENT),
    HUX_VK_RESULT(VK_ERROR_FEATURE_NOT_PRESENT),
    HUX_VK_RESULT(VK_ERROR_INCOMPATIBLE_DRIVER),
    HUX_VK_RESULT(VK_ERROR_TOO_MANY_OBJECTS),
    HUX_VK_RESULT(VK_ERROR_FORMAT_NOT_SUPPORTED),
    HUX_VK_RESULT(VK_ERROR_FRAGMENTED_POOL),
    HUX_VK_RESULT(VK_ERROR_UNKNOWN),
    HUX_VK_RESULT(VK_ERROR_SURFACE_LOST_KHR),
    HUX_VK_RESULT(VK_ERROR_NATIVE_WINDOW_IN_USE_KHR),
    HUX_VK_RESULT(VK_ERROR_OUT_OF_DATE_KHR),
    HUX_VK_RESULT(VK_ERROR_INCOMPATIBLE_DISPLAY_KHR),
    HUX_VK_RESULT(VK_ERROR_VALIDATION_FAILED_EXT),
    HUX_VK_RESULT(VK_ERROR_INVALID_SHADER_NV),
    HUX_VK_RESULT(VK_ERROR_OUT_OF_POOL_MEMORY),
    HUX_VK_RESULT(VK_ERROR_INVALID_EXTERNAL_HANDLE),
    HUX_VK_RESULT(VK_ERROR_INVALID_DRM_FORMAT_MODIFIER_PLANE_LAYOUT_EXT),
    HUX_VK_RESULT(VK_ERROR_FRAGMENTATION),
    HUX_VK_RESULT(VK_ERROR_NOT_PERMITTED_EXT),
    HUX_VK_RESULT(VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT),
    HUX_VK_RESULT(VK_ERROR_INVALID_OPAQUE_CAPTURE_ADDRESS),
};
#undef HUX_VK_RESULT
// Adding or removing a result stops the build until this number is changed with it, so an entry
// cannot be lost unnoticed.
static_assert(HUX_arraysize(RESULTS) == 38, "the named results");

/* The display-plane alpha modes, tried in this order. */
constexpr VkDisplayPlaneAlphaFlagBitsKHR ALPHA_MODES[] = {
    VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR,
    VK_DISPLAY_PLANE_ALPHA_GLOBAL_BIT_KHR,
    VK_DISPLAY_PLANE_ALPHA_PER_PIXEL_BIT_KHR,
    VK_DISPLAY_PLANE_ALPHA_PER_PIXEL_PREMULTIPLIED_BIT_KHR,
};

/* The two calls of a Vulkan enumeration. */
enum class Fetched { Ok, CountFailed, Empty, NoMemory, RecordsFailed };

// Runs call twice, first with a null array to learn the count, then with an array of that size to
// fill. The count passed to the second call is the room in the array and comes back as the number
// written, so callers must loop to count and not to the allocated size. The result says which step
// failed, because callers give different errors for each, and PlaneShowsDisplay does not treat
// some of them as errors.
template <typename T, typename Call>
Fetched FetchAll(Call call, hux::HeapPtr<T[]> &records, uint32_t &count)
{
    count = 0;
    if (call(&count, (T *)nullptr) != VK_SUCCESS) {
        return Fetched::CountFailed;
    }
    // Stops before allocating, so an Ok result means at least one record.
    if (count == 0) {
        return Fetched::Empty;
    }
    records = hux::HeapArray<T>(count);
    if (!records) {
        return Fetched::NoMemory;
    }
    // VK_INCOMPLETE is also not VK_SUCCESS, so a list that grew between the two calls counts as a
    // failure instead of being used cut short. A list that shrank to nothing in between fails here
    // too, which keeps the promise of at least one record.
    if (call(&count, records.get()) != VK_SUCCESS || count == 0) {
        return Fetched::RecordsFailed;
    }
    return Fetched::Ok;
}

/* false, with message unless the allocation failed (which set its own). */
bool Failed(Fetched fetched, const char *message)
{
    // Fetched::Ok gets the message as well. ChooseMode relies on this when the fetch worked but
    // the wanted display index is past the end of the list.
    if (fetched != Fetched::NoMemory) {
        HUX_SetError("%s", message);
    }
    return false;
}

/* The VK_KHR_display entry points of an instance. */
struct DisplayFunctions {
    PFN_vkEnumeratePhysicalDevices vkEnumeratePhysicalDevices;
    PFN_vkGetPhysicalDeviceDisplayPropertiesKHR vkGetPhysicalDeviceDisplayPropertiesKHR;
    PFN_vkGetDisplayModePropertiesKHR vkGetDisplayModePropertiesKHR;
    PFN_vkGetPhysicalDeviceDisplayPlanePropertiesKHR vkGetPhysicalDeviceDisplayPlanePropertiesKHR;
    PFN_vkGetDisplayPlaneCapabilitiesKHR vkGetDisplayPlaneCapabilitiesKHR;
    PFN_vkGetDisplayPlaneSupportedDisplaysKHR vkGetDisplayPlaneSupportedDisplaysKHR;
    PFN_vkCreateDisplayPlaneSurfaceKHR vkCreateDisplayPlaneSurfaceKHR;
};

// Fills f through vkGetInstanceProcAddr, which gives null for commands of an extension that the
// instance did not enable. A false return therefore tells the caller that VK_KHR_display is
// missing, and no error text is set here.
bool ResolveDisplayFunctions(PFN_vkGetInstanceProcAddr get_proc, VkInstance instance, DisplayFunctions &f)
{
    bool all = true;
    auto resolve = [&](auto &slot, const char *name) {
        // decltype of a reference parameter is itself a reference type, so the reference is
        // stripped to get the plain function pointer type for the cast. The slot is assigned
        // before the check, so each slot holds either a pointer or null even after an earlier name
        // failed.
        slot = (std::remove_reference_t<decltype(slot)>)get_proc(instance, name);
        all = all && slot;
    };
    resolve(f.vkEnumeratePhysicalDevices, "vkEnumeratePhysicalDevices");
    resolve(f.vkGetPhysicalDeviceDisplayPropertiesKHR, "vkGetPhysicalDeviceDisplayPropertiesKHR");
    resolve(f.vkGetDisplayModePropertiesKHR, "vkGetDisplayModePropertiesKHR");
    resolve(f.vkGetPhysicalDeviceDisplayPlanePropertiesKHR, "vkGetPhysicalDeviceDisplayPlanePropertiesKHR");
    resolve(f.vkGetDisplayPlaneCapabilitiesKHR, "vkGetDisplayPlaneCapabilitiesKHR");
    resolve(f.vkGetDisplayPlaneSupportedDisplaysKHR, "vkGetDisplayPlaneSupportedDisplaysKHR");
    resolve(f.vkCreateDisplayPlaneSurfaceKHR, "vkCreateDisplayPlaneSurfaceKHR");
    return all;
}

bool SameExtent(const VkExtent2D &a, const VkExtent2D &b)
{
    return a.width == b.width && a.height == b.height;
}

/* The display of a physical device that a surface goes on. */
struct Target {
    // The fields are filled in stages: FindDevice sets device and display_index, ChooseMode sets
    // display, resolution and mode from those, and ChoosePlane sets the plane fields and alpha.
    // Each stage reads what the one before it wrote.
    VkPhysicalDevice device = VK_NULL_HANDLE;
    uint32_t display_index = 0; /* among the device's displays */
    VkDisplayKHR display = VK_NULL_HANDLE;
    VkExtent2D resolution = {0, 0};
    // Stays null until ChooseMode finds a mode whose visible region equals resolution. The plane
    // capabilities are queried for this mode.
    VkDisplayModeKHR mode = VK_NULL_HANDLE;
    // Index into the device's list of display planes, which is also the number that the plane
    // queries and the surface creation take.
    uint32_t plane = 0;
    // The plane's position in the stacking order as reported at the time of the choice, passed on
    // unchanged when the surface is created.
    uint32_t plane_stack_index = 0;
    VkDisplayPlaneAlphaFlagBitsKHR alpha = VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR;
};

/* The physical device that holds display number wanted, counted across all
   devices. */
bool FindDevice(const DisplayFunctions &f, VkInstance instance, int wanted, Target &target)
{
    hux::HeapPtr<VkPhysicalDevice[]> devices;
    uint32_t count = 0;
    switch (FetchAll([&](uint32_t *n, VkPhysicalDevice *out) { return f.vkEnumeratePhysicalDevices(instance, n, out); },
                     devices, count)) {
    case Fetched::Ok: break;
    case Fetched::CountFailed: return Failed(Fetched::CountFailed, "Could not enumerate Vulkan physical devices");
    case Fetched::Empty: return Failed(Fetched::Empty, "No Vulkan physical devices");
    case Fetched::NoMemory: return false;
    case Fetched::RecordsFailed: return Failed(Fetched::RecordsFailed, "Error enumerating physical devices");
    }

    for (uint32_t i = 0; i < count; ++i) {
        uint32_t displays = 0;
        // Only the count is asked for; ChooseMode fetches the records later. A device that fails
        // the query or has no display is passed over and uses up no display numbers, so one device
        // without display support does not end the search.
        if (f.vkGetPhysicalDeviceDisplayPropertiesKHR(devices[i], &displays, nullptr) != VK_SUCCESS || displays == 0) {
            continue;
        }
        HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "vulkandisplay: Number of display properties for device %u: %u", i,
                     displays);
        // The sign is tested before the cast, since a negative number would turn into a huge
        // unsigned one. A negative request matches no device and ends in the out of range error
        // below.
        if (wanted >= 0 && (uint32_t)wanted < displays) {
            target.device = devices[i];
            target.display_index = (uint32_t)wanted;
            return true;
        }
        // Makes the number relative to the next device. With wanted 2, a first device with 2
        // displays and a second with 3, the test 2 < 2 fails, wanted becomes 0, and 0 < 3 picks
        // display 0 of the second device.
        wanted -= (int)displays;
    }
    HUX_SetError("No usable displays found or requested display out of range");
    return false;
}

/* The display, its native resolution and the fastest mode of that size. */
bool ChooseMode(const DisplayFunctions &f, Target &target)
{
    hux::HeapPtr<VkDisplayPropertiesKHR[]> displays;
    uint32_t count = 0;
    Fetched fetched = FetchAll(
        [&](uint32_t *n, VkDisplayPropertiesKHR *out) {
            return f.vkGetPhysicalDeviceDisplayPropertiesKHR(target.device, n, out);
        },
        displays, count);
    // The list is fetched anew after FindDevice only counted it, so the index is checked again in
    // case there are fewer displays now.
    if (fetched != Fetched::Ok || target.display_index >= count) {
        return Failed(fetched, "Error enumerating physical device displays");
    }
    const VkDisplayPropertiesKHR &display = displays[target.display_index];
    // The handle and the size are copied into target because the displays array is released when
    // this function returns.
    target.display = display.display;
    target.resolution = display.physicalResolution;
    // Vulkan allows displayName to be null, which must not reach the %s.
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "vulkandisplay: Display: %s Native resolution: %ux%u",
                 display.displayName ? display.displayName : "", target.resolution.width, target.resolution.height);

    hux::HeapPtr<VkDisplayModePropertiesKHR[]> modes;
    fetched = FetchAll(
        [&](uint32_t *n, VkDisplayModePropertiesKHR *out) {
            return f.vkGetDisplayModePropertiesKHR(target.device, target.display, n, out);
        },
        modes, count);
    if (fetched != Fetched::Ok) {
        return Failed(fetched, "Error enumerating display modes");
    }
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "vulkandisplay: Number of display modes: %u", count);

    // Highest rate found so far, in thousandths of a hertz as Vulkan reports it, so 60000 is 60
    // Hz. Zero also stands for no match yet, which the check after the loop uses.
    uint32_t refresh = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const VkDisplayModeParametersKHR &parameters = modes[i].parameters;
        // Only modes of exactly the native size count, however fast the others are. The strict
        // comparison keeps the first of equal rates: matching modes of 30000, 60000 and 60000 give
        // the second one.
        if (SameExtent(parameters.visibleRegion, target.resolution) && parameters.refreshRate > refresh) {
            refresh = parameters.refreshRate;
            target.mode = modes[i].displayMode;
        }
    }
    if (refresh == 0) {
        HUX_SetError("Found no matching display mode");
        return false;
    }
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "vulkandisplay: Matching mode %ux%u with refresh rate %u",
                 target.resolution.width, target.resolution.height, refresh);
    return true;
}

/* Whether plane can show the target's display; -1 on an error that ends
   the search. */
int PlaneShowsDisplay(const DisplayFunctions &f, const Target &target, uint32_t plane)
{
    hux::HeapPtr<VkDisplayKHR[]> supported;
    uint32_t count = 0;
    const Fetched fetched = FetchAll(
        [&](uint32_t *n, VkDisplayKHR *out) {
            return f.vkGetDisplayPlaneSupportedDisplaysKHR(target.device, plane, n, out);
        },
        supported, count);
    switch (fetched) {
    case Fetched::Ok: break;
    case Fetched::CountFailed:
    // A plane whose query fails at the count, or that supports no display, is simply not a
    // candidate. No error is set, so a later plane can still be chosen.
    case Fetched::Empty: return 0;
    case Fetched::NoMemory:
    case Fetched::RecordsFailed:
        Failed(fetched, "Error enumerating supported displays, or no supported displays");
        return -1;
    }
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "vulkandisplay: Number of supported displays for plane %u: %u", plane, count);
    for (uint32_t i = 0; i < count; ++i) {
        if (supported[i] == target.display) {
            return 1;
        }
    }
    return 0;
}

// Both bounds are inclusive and each dimension is tested by itself. A size of 1920x1080 fits a
// range from 640x480 to 1920x1080, while 1920x1200 does not because of its height alone.
bool Within(const VkExtent2D &size, const VkExtent2D &min, const VkExtent2D &max)
{
    return size.width >= min.width && size.height >= min.height && size.width <= max.width && size.height <= max.height;
}

/* The first plane in use that shows the display at its native size, and
   its alpha mode. */
bool ChoosePlane(const DisplayFunctions &f, Target &target)
{
    hux::HeapPtr<VkDisplayPlanePropertiesKHR[]> planes;
    uint32_t count = 0;
    const Fetched fetched = FetchAll(
        [&](uint32_t *n, VkDisplayPlanePropertiesKHR *out) {
            return f.vkGetPhysicalDeviceDisplayPlanePropertiesKHR(target.device, n, out);
        },
        planes, count);
    switch (fetched) {
    case Fetched::Ok: break;
    case Fetched::CountFailed:
    case Fetched::Empty:
    case Fetched::NoMemory: return Failed(fetched, "Error enumerating display planes");
    case Fetched::RecordsFailed: return Failed(fetched, "Error enumerating display plane properties");
    }
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "vulkandisplay: Number of display planes: %u", count);

    for (uint32_t i = 0; i < count; ++i) {
        // Skips planes that are not associated with any display at the moment. The test does not
        // ask for the target's display, which is what PlaneShowsDisplay checks next.
        if (planes[i].currentDisplay == VK_NULL_HANDLE) {
            continue;
        }
        const int shows = PlaneShowsDisplay(f, target, i);
        if (shows < 0) {
            return false;
        }
        if (!shows) {
            continue;
        }
        VkDisplayPlaneCapabilitiesKHR caps;
        HUX_zero(caps);
        // The capabilities hold for a plane together with a mode, which is why the mode has to be
        // chosen first. A failure here ends the whole search, unlike a size that does not fit,
        // which only rules out this plane.
        if (f.vkGetDisplayPlaneCapabilitiesKHR(target.device, target.mode, i, &caps) != VK_SUCCESS) {
            HUX_SetError("Error getting display plane capabilities");
            return false;
        }
        if (!Within(target.resolution, caps.minDstExtent, caps.maxDstExtent)) {
            continue;
        }
        HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO,
                     "vulkandisplay: Choosing plane %d, minimum extent %dx%d maximum extent %dx%d", (int)i,
                     (int)caps.minDstExtent.width, (int)caps.minDstExtent.height, (int)caps.maxDstExtent.width,
                     (int)caps.maxDstExtent.height);
        target.plane = i;
        target.plane_stack_index = planes[i].currentStackIndex;
        // Default for a plane that reports none of the modes in the list; otherwise the loop
        // replaces it with the first supported one. A plane offering global and per-pixel alpha
        // gets global, since that comes earlier in ALPHA_MODES.
        target.alpha = VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR;
        for (VkDisplayPlaneAlphaFlagBitsKHR mode : ALPHA_MODES) {
            if (caps.supportedAlpha & mode) {
                target.alpha = mode;
                break;
            }
        }
        HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "vulkandisplay: Chose alpha mode 0x%x", (unsigned)target.alpha);
        return true;
    }
    HUX_SetError("No plane supports the selected resolution");
    return false;
}

}  // namespace

// The returned text is a string literal, so callers must not free it and may keep it.
HUX_INTERNAL const char *HUX_Vulkan_GetResultString(VkResult result)
{
    for (const auto &entry : RESULTS) {
        if (entry.result == result) {
            return entry.name;
        }
    }
    // Vulkan makes error codes negative and other statuses zero or positive, so the sign still
    // tells them apart for an unlisted code: -999 gives "VK_ERROR_<Unknown>" and 999 gives
    // "VK_<Unknown>".
    return (int)result < 0 ? "VK_ERROR_<Unknown>" : "VK_<Unknown>";
}

// Asks for the number of extensions, allocates, then fetches the records. *count is written only
// on success, so a caller that gets NULL finds its old value there. The caller owns the returned
// array.
HUX_INTERNAL VkExtensionProperties *HUX_Vulkan_CreateInstanceExtensionsList(
    PFN_vkEnumerateInstanceExtensionProperties vkEnumerateInstanceExtensionProperties, uint32_t *count)
{
    uint32_t found = 0;
    VkResult result = vkEnumerateInstanceExtensionProperties(nullptr, &found, nullptr);
    // Gets its own text because the loader typically reports this code when it finds no usable
    // driver, which the user can act on better than a bare result name.
    if (result == VK_ERROR_INCOMPATIBLE_DRIVER) {
        HUX_SetError("You probably don't have a working Vulkan driver installed. %s %s %s(%d)",
                     "Getting Vulkan extensions failed:", "vkEnumerateInstanceExtensionProperties returned",
                     HUX_Vulkan_GetResultString(result), (int)result);
        return nullptr;
    }
    if (result != VK_SUCCESS) {
        HUX_SetError("Getting Vulkan extensions failed: vkEnumerateInstanceExtensionProperties returned %s(%d)",
                     HUX_Vulkan_GetResultString(result), (int)result);
        return nullptr;
    }
    /* One record at least, so that no extension is still an array. */
    VkExtensionProperties *list =
        (VkExtensionProperties *)HUX_calloc(found > 0 ? found : 1, sizeof(VkExtensionProperties));
    if (!list) {
        HUX_OutOfMemory();
        return nullptr;
    }
    // found goes in as the room in the array and comes back as the number written. When it is 0,
    // the spare record is not offered to the loader. VK_INCOMPLETE, meaning that more extensions
    // appeared since the first call, is reported as a failure too.
    result = vkEnumerateInstanceExtensionProperties(nullptr, &found, list);
    if (result != VK_SUCCESS) {
        HUX_SetError("Getting Vulkan extensions failed: vkEnumerateInstanceExtensionProperties returned %s(%d)",
                     HUX_Vulkan_GetResultString(result), (int)result);
        // The array has not reached the caller yet, so it is released here.
        HUX_free(list);
        return nullptr;
    }
    *count = found;
    return list;
}

// Serves both halves of the usual pair of calls. For two names, a null userNames only sets
// *userCount to 2, room for 1 fails, and room for 4 fills two entries and lowers *userCount to 2.
HUX_INTERNAL HUX_bool HUX_Vulkan_GetInstanceExtensions_Helper(unsigned int *userCount, const char **userNames,
                                                              unsigned int nameCount, const char *const *names)
{
    if (userNames) {
        // Checked before anything is written, so on failure the array and *userCount keep their
        // values.
        if (*userCount < nameCount) {
            HUX_SetError("Output array for HUX_Vulkan_GetInstanceExtensions needs to be at least %d big",
                         (int)nameCount);
            return HUX_FALSE;
        }
        for (unsigned int i = 0; i < nameCount; ++i) {
            // Only the pointers are copied, so the name strings must outlive the caller's use of
            // the array.
            userNames[i] = names[i];
        }
    }
    *userCount = nameCount;
    return HUX_TRUE;
}

// Resolves the entry points, narrows down the target in three steps and creates the surface from
// the result. It takes the instance and vkGetInstanceProcAddr as arguments and does not use a
// video device or its loaded library. The caller owns the surface that is written on success.
HUX_INTERNAL HUX_bool HUX_Vulkan_Display_CreateSurface(void *vkGetInstanceProcAddr, VkInstance instance,
                                                       VkSurfaceKHR *surface)
{
    DisplayFunctions f;
    if (!ResolveDisplayFunctions((PFN_vkGetInstanceProcAddr)vkGetInstanceProcAddr, instance, f)) {
        HUX_SetError("VK_KHR_display extension is not enabled in the Vulkan instance.");
        return HUX_FALSE;
    }
    const char *wanted = HUX_getenv("HUX_VULKAN_DISPLAY");
    Target target;
    // The order matters, as each step reads the target fields set by the one before. The first
    // failure stops the chain with its error text already set, so nothing is added here.
    if (!FindDevice(f, instance, wanted ? HUX_atoi(wanted) : 0, target) || !ChooseMode(f, target) ||
        !ChoosePlane(f, target)) {
        return HUX_FALSE;
    }

    VkDisplaySurfaceCreateInfoKHR info;
    // Leaves pNext null and flags zero, as Vulkan requires when nothing is chained.
    HUX_zero(info);
    info.sType = VK_STRUCTURE_TYPE_DISPLAY_SURFACE_CREATE_INFO_KHR;
    info.displayMode = target.mode;
    info.planeIndex = target.plane;
    info.planeStackIndex = target.plane_stack_index;
    info.transform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    // Full opacity. Vulkan reads this value only for the global alpha mode, which ChoosePlane may
    // pick when a plane has no opaque mode.
    info.globalAlpha = 1.0f;
    info.alphaMode = target.alpha;
    // The native resolution, which ChoosePlane checked against the plane's limits and which equals
    // the visible region of the mode.
    info.imageExtent = target.resolution;
    const VkResult result = f.vkCreateDisplayPlaneSurfaceKHR(instance, &info, nullptr, surface);
    if (result != VK_SUCCESS) {
        HUX_SetError("vkCreateDisplayPlaneSurfaceKHR failed: %s", HUX_Vulkan_GetResultString(result));
        return HUX_FALSE;
    }
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "vulkandisplay: Created surface");
    return HUX_TRUE;
}

// Compares whole names with regard to case, so a name that is only the start of another does not
// match. With a count of 0 the records are not touched and the answer is false.
HUX_INTERNAL HUX_bool HUX_Vulkan_HasExtension(const VkExtensionProperties *extensions, uint32_t count, const char *name)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (HUX_strcmp(extensions[i].extensionName, name) == 0) {
            return HUX_TRUE;
        }
    }
    return HUX_FALSE;
}

// Opens the library, looks up the two entry points, lists the extensions and lets choose decide.
// Steps after a successful open do not return early but leave result at -1, so that one cleanup at
// the end covers them all.
HUX_INTERNAL int HUX_Vulkan_OpenLoader(HUX_VideoDevice *_this, const char *path, HUX_Vulkan_SurfaceChoice choose,
                                       const char *wanted)
{
    auto &config = _this->vulkan_config;
    // The handle marks a loaded library. A second load is refused instead of replacing the first,
    // whose handle would be lost; the library has to be unloaded before another path can be
    // opened.
    if (config.loader_handle) {
        return HUX_SetError("Vulkan already loaded");
    }
    if (!path) {
        path = HUX_getenv("HUX_VULKAN_LIBRARY");
    }
    if (!path) {
        path = "libvulkan.so.1";
    }
    config.loader_handle = HUX_LoadObject(path);
    if (!config.loader_handle) {
        return -1;
    }
    HUX_strlcpy(config.loader_path, path, sizeof(config.loader_path));

    const PFN_vkGetInstanceProcAddr get_proc =
        (PFN_vkGetInstanceProcAddr)HUX_LoadFunction(config.loader_handle, "vkGetInstanceProcAddr");
    PFN_vkEnumerateInstanceExtensionProperties enumerate = nullptr;
    if (get_proc) {
        // Vulkan allows a null instance for the few global commands such as this one, which is
        // needed before any instance exists.
        enumerate = (PFN_vkEnumerateInstanceExtensionProperties)get_proc(VK_NULL_HANDLE,
                                                                         "vkEnumerateInstanceExtensionProperties");
        if (!enumerate) {
            HUX_SetError("No vkEnumerateInstanceExtensionProperties found.");
        }
    }
    // Stored before choose runs, so the callback can already use both entry points through the
    // configuration.
    config.vkGetInstanceProcAddr = (void *)get_proc;
    config.vkEnumerateInstanceExtensionProperties = (void *)enumerate;

    uint32_t count = 0;
    VkExtensionProperties *extensions =
        enumerate ? HUX_Vulkan_CreateInstanceExtensionsList(enumerate, &count) : nullptr;
    int result = -1;
    if (extensions) {
        if (!HUX_Vulkan_HasExtension(extensions, count, VK_KHR_SURFACE_EXTENSION_NAME)) {
            HUX_SetError("Installed Vulkan doesn't implement the " VK_KHR_SURFACE_EXTENSION_NAME " extension");
        } else {
            // The extension records are freed right after this call, so choose must not keep
            // pointers into them. RequireExtension keeps its wanted argument for that reason.
            result = choose(_this, extensions, count, wanted);
        }
        HUX_free(extensions);
    }
    if (result < 0) {
        // Clears the handle again, so a failed load leaves the device as not loaded and a new
        // attempt is not refused.
        HUX_Vulkan_UnloadDriverLibrary(_this);
    }
    return result;
}

namespace {

// The HUX_Vulkan_SurfaceChoice for drivers with a single possible surface extension. It either
// records that name or fails the load.
int RequireExtension(HUX_VideoDevice *_this, const VkExtensionProperties *extensions, uint32_t count,
                     const char *wanted)
{
    if (!HUX_Vulkan_HasExtension(extensions, count, wanted)) {
        return HUX_SetError("Installed Vulkan doesn't implement the %sextension", wanted);
    }
    // Keeps the pointer and does not copy the text, so the string must live as long as the driver.
    // HUX_Vulkan_GetDriverInstanceExtensions hands this same pointer to the application later.
    _this->vulkan_config.platform_extension = wanted;
    return 0;
}

}  // namespace

HUX_INTERNAL int HUX_Vulkan_LoadDriverLibrary(HUX_VideoDevice *_this, const char *path, const char *platform_extension)
{
    return HUX_Vulkan_OpenLoader(_this, path, RequireExtension, platform_extension);
}

// Does nothing when no library is loaded, so it can be called again or after a failed load. Only
// the handle is cleared. The stored entry points keep their old values, so code must check the
// handle before using them, as HUX_Vulkan_LoadedGetInstanceProcAddr does.
HUX_INTERNAL void HUX_Vulkan_UnloadDriverLibrary(HUX_VideoDevice *_this)
{
    if (_this->vulkan_config.loader_handle) {
        HUX_UnloadObject(_this->vulkan_config.loader_handle);
        _this->vulkan_config.loader_handle = nullptr;
    }
}

HUX_INTERNAL PFN_vkGetInstanceProcAddr HUX_Vulkan_LoadedGetInstanceProcAddr(HUX_VideoDevice *_this)
{
    if (!_this->vulkan_config.loader_handle) {
        HUX_SetError("Vulkan is not loaded");
        return nullptr;
    }
    // Not null after a successful HUX_Vulkan_OpenLoader, because the load cannot succeed without
    // this function: the extension list is fetched through it.
    return (PFN_vkGetInstanceProcAddr)_this->vulkan_config.vkGetInstanceProcAddr;
}

HUX_INTERNAL HUX_bool HUX_Vulkan_GetDriverInstanceExtensions(HUX_VideoDevice *_this, HUX_Window *,
                                                             unsigned int *userCount, const char **userNames)
{
    // Used only as a test that the library is loaded, since platform_extension is set during the
    // load. It sets the error text itself.
    if (!HUX_Vulkan_LoadedGetInstanceProcAddr(_this)) {
        return HUX_FALSE;
    }
    // The array is local, but the helper copies only the pointers out of it, and these point to a
    // literal and to the driver's long-lived name. An application therefore needs room for two
    // names.
    const char *const names[] = {VK_KHR_SURFACE_EXTENSION_NAME, _this->vulkan_config.platform_extension};
    return HUX_Vulkan_GetInstanceExtensions_Helper(userCount, userNames, HUX_arraysize(names), names);
}
