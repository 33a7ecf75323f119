/* The KMS/DRM driver's device: card choice, video start and stop, one display
   per connected connector with its modes, and variable refresh rate. */
#include "HUX_internal.h"

#include "HUX_kmsdrmvideo.h"

#include <errno.h>
#include <fcntl.h>

#include "core/linux/HUX_evdev.h"
#include "core/linux/HUX_syscalls.h"
#include "video/HUX_egl_c.h"
#include "video/HUX_vulkan_internal.h"

// Picks a card under /dev/dri, builds the device with its hooks, and turns the card's connected
// connectors into displays. KMSDRM_Available fills the shared path strings that both the card
// search and the opening of the card use, so it has to run first. Creating the device takes a
// reference on the libraries that deleting it gives back. Video start opens the card just long
// enough to read connectors, CRTCs and modes; those records stay in the display data until video
// quit. Each display mode carries an index into its connector's mode list, which leads back to the
// DRM mode.
#define KMSDRM_DRI_PATH "/dev/dri/"
#define KMSDRM_DRI_DEVNAME "card"

namespace {

// Empty until KMSDRM_Available copies the defines in; the sizes beside the strings are their
// lengths without the terminator.
char kmsdrm_dri_path[16];
int kmsdrm_dri_pathsize = 0;
char kmsdrm_dri_devname[8];
int kmsdrm_dri_devnamesize = 0;
// Directory and name prefix joined, "/dev/dri/card", to which the card's number is added.
char kmsdrm_dri_cardpath[32];

// O_CLOEXEC keeps the card from staying open in programs this process starts.
int OpenCard(const char *path)
{
    return HUX_syscalls.open(path, O_RDWR | O_CLOEXEC);
}

/* The hint's whole text as a non-negative decimal, else -1. */
int HintedDeviceIndex(void)
{
    const char *hint = HUX_GetHint("HUX_KMSDRM_DEVICE_INDEX");
    if (!hint || !*hint) {
        return -1;
    }
    long value = 0;
    for (const char *p = hint; *p; ++p) {
        // The limit is 214748364, tested before the multiplication: 2147483647 still passes, while
        // 21474836470 stops at its last digit. A sign, a space or any other character also gives
        // -1.
        if (*p < '0' || *p > '9' || value > 0x7FFFFFFF / 10) {
            return -1;
        }
        value = value * 10 + (*p - '0');
    }
    return value <= 0x7FFFFFFF ? (int)value : -1;
}

/* A connected connector with modes, on a card whose master is not held
   elsewhere while the hint asks for master. */
bool ConnectorQualifies(int fd, const drmModeConnector *connector, bool require_master)
{
    if (connector->connection != DRM_MODE_CONNECTED || connector->count_modes <= 0) {
        return false;
    }
    if (require_master) {
        // The result is not needed, as the next call shows whether this descriptor is master.
        KMSDRM_drmSetMaster(fd);
        // Authenticating a magic needs master rights, so -EACCES tells that another process holds
        // them; any other error for magic 0 is fine.
        if (KMSDRM_drmAuthMagic(fd, 0) == -EACCES) {
            return false;
        }
    }
    return true;
}

/* A card with connectors, encoders and CRTCs gives its verdict: its index
   when it has a qualifying connector, else -2. Others leave it as it was. */
void ProbeCard(int fd, int index, int *verdict)
{
    drmModeRes *resources = KMSDRM_drmModeGetResources(fd);
    if (!resources) {
        return;
    }
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "%s%d connector, encoder and CRTC counts are: %d %d %d", kmsdrm_dri_cardpath,
                 index, resources->count_connectors, resources->count_encoders, resources->count_crtcs);
    if (resources->count_connectors > 0 && resources->count_encoders > 0 && resources->count_crtcs > 0) {
        // Master is required unless the hint turns it off.
        const bool require_master = HUX_GetHintBoolean("HUX_KMSDRM_REQUIRE_DRM_MASTER", HUX_TRUE);
        *verdict = -ENOENT;
        // The loop ends at the first qualifying connector, because the verdict is then no longer
        // negative.
        for (int i = 0; i < resources->count_connectors && *verdict < 0; ++i) {
            drmModeConnector *connector = KMSDRM_drmModeGetConnector(fd, resources->connectors[i]);
            if (!connector) {
                continue;
            }
            if (ConnectorQualifies(fd, connector, require_master)) {
                *verdict = index;
            }
            KMSDRM_drmModeFreeConnector(connector);
        }
    }
    KMSDRM_drmModeFreeResources(resources);
}

}  // namespace

// Returns the card's number or a negative error. The paths must have been filled by
// KMSDRM_Available.
HUX_INTERNAL int KMSDRM_GetCardIndex(void)
{
    const int hinted = HintedDeviceIndex();
    // A hinted number is taken as it is; whether that card exists shows when it is opened.
    if (hinted >= 0) {
        return hinted;
    }

    char device[32];
    HUX_strlcpy(device, kmsdrm_dri_path, sizeof(device));
    DIR *folder = HUX_syscalls.opendir(device);
    if (!folder) {
        HUX_SetError("Failed to open directory '%s'", device);
        return -ENOENT;
    }
    // The buffer now holds "/dev/dri/card": the name goes in at offset 9, and the size passed is
    // what remains of the 32 bytes.
    HUX_strlcpy(device + kmsdrm_dri_pathsize, kmsdrm_dri_devname, sizeof(device) - kmsdrm_dri_pathsize);

    /* The last card that gives a verdict decides. */
    int result = -ENOENT;
    for (struct dirent *entry; (entry = HUX_syscalls.readdir(folder)) != nullptr;) {
        // Skips the other entries of the directory, such as "renderD128" or "by-path".
        if (HUX_strncmp(entry->d_name, kmsdrm_dri_devname, (size_t)kmsdrm_dri_devnamesize) != 0) {
            continue;
        }
        const size_t base = (size_t)(kmsdrm_dri_pathsize + kmsdrm_dri_devnamesize);
        // Only the part after the prefix is replaced: for "card1" the "1" lands at offset 13 and
        // gives "/dev/dri/card1".
        HUX_strlcpy(device + base, entry->d_name + kmsdrm_dri_devnamesize, sizeof(device) - base);

        const int fd = OpenCard(device);
        if (fd < 0) {
            HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "Failed to open KMSDRM device %s, errno: %d\n", device, errno);
            continue;
        }
        const int index = HUX_atoi(device + base);
        // Each probe takes and returns its own reference, so a search leaves the libraries as it
        // found them. A card is passed over when they cannot be loaded.
        if (HUX_KMSDRM_LoadSymbols()) {
            ProbeCard(fd, index, &result);
            HUX_KMSDRM_UnloadSymbols();
        }
        HUX_syscalls.close(fd);
    }
    HUX_syscalls.closedir(folder);
    return result;
}

// Returns 1 when a card was found, or the negative error.
HUX_INTERNAL int KMSDRM_Available(void)
{
    HUX_strlcpy(kmsdrm_dri_path, KMSDRM_DRI_PATH, sizeof(kmsdrm_dri_path));
    HUX_strlcpy(kmsdrm_dri_devname, KMSDRM_DRI_DEVNAME, sizeof(kmsdrm_dri_devname));
    kmsdrm_dri_pathsize = (int)HUX_strlen(kmsdrm_dri_path);
    kmsdrm_dri_devnamesize = (int)HUX_strlen(kmsdrm_dri_devname);
    HUX_snprintf(kmsdrm_dri_cardpath, sizeof(kmsdrm_dri_cardpath), "%s%s", kmsdrm_dri_path, kmsdrm_dri_devname);
    const int index = KMSDRM_GetCardIndex();
    // Card 0 is a valid result, so the index itself cannot stand for success.
    return index < 0 ? index : 1;
}

/* Variable refresh rate. */

HUX_INTERNAL uint32_t KMSDRM_CrtcGetPropId(int fd, drmModeObjectPropertiesPtr props, const char *name)
{
    // 0 stands for not found and also keeps the loop going; it ends at the first match.
    uint32_t id = 0;
    for (uint32_t i = 0; i < props->count_props && !id; ++i) {
        drmModePropertyPtr prop = KMSDRM_drmModeGetProperty(fd, props->props[i]);
        if (!prop) {
            continue;
        }
        if (HUX_strcmp(prop->name, name) == 0) {
            id = prop->prop_id;
        }
        // The id was copied out before, so the record can go in each round.
        KMSDRM_drmModeFreeProperty(prop);
    }
    return id;
}

// HUX_TRUE tells only that the property list could be read; on a CRTC without the property the id
// is 0.
HUX_INTERNAL HUX_bool KMSDRM_VrrPropId(int fd, uint32_t crtc_id, uint32_t *vrr_prop_id)
{
    drmModeObjectPropertiesPtr props = KMSDRM_drmModeObjectGetProperties(fd, crtc_id, DRM_MODE_OBJECT_CRTC);
    if (!props) {
        return HUX_FALSE;
    }
    *vrr_prop_id = KMSDRM_CrtcGetPropId(fd, props, "VRR_ENABLED");
    KMSDRM_drmModeFreeObjectProperties(props);
    return HUX_TRUE;
}

// HUX_FALSE covers an unreadable list, a missing property and a value of 0 alike.
HUX_INTERNAL HUX_bool KMSDRM_ConnectorCheckVrrCapable(int fd, uint32_t connector_id, const char *name)
{
    drmModeObjectPropertiesPtr props = KMSDRM_drmModeObjectGetProperties(fd, connector_id, DRM_MODE_OBJECT_CONNECTOR);
    if (!props) {
        return HUX_FALSE;
    }
    HUX_bool capable = HUX_FALSE;
    for (uint32_t i = 0; i < props->count_props; ++i) {
        drmModePropertyPtr prop = KMSDRM_drmModeGetProperty(fd, props->props[i]);
        if (!prop) {
            continue;
        }
        // The case is ignored, since the caller asks for "VRR_CAPABLE" and the kernel names it
        // "vrr_capable". The comparison must come before the free, which takes the name with it.
        const bool found = HUX_strcasecmp(prop->name, name) == 0;
        KMSDRM_drmModeFreeProperty(prop);
        if (found) {
            // props and prop_values run in parallel: entry i of one belongs to entry i of the
            // other.
            capable = props->prop_values[i] != 0;
            break;
        }
    }
    KMSDRM_drmModeFreeObjectProperties(props);
    return capable;
}

// Does nothing when the CRTC's properties cannot be read; the result of the change itself is not
// reported.
HUX_INTERNAL void KMSDRM_CrtcSetVrr(int fd, uint32_t crtc_id, HUX_bool enabled)
{
    uint32_t vrr_prop_id = 0;
    if (KMSDRM_VrrPropId(fd, crtc_id, &vrr_prop_id)) {
        KMSDRM_drmModeObjectSetProperty(fd, crtc_id, DRM_MODE_OBJECT_CRTC, vrr_prop_id, enabled);
    }
}

// Reads the properties twice: first to turn the name into an id, then to find the value stored
// under that id.
HUX_INTERNAL HUX_bool KMSDRM_CrtcGetVrr(int fd, uint32_t crtc_id)
{
    uint32_t vrr_prop_id = 0;
    if (!KMSDRM_VrrPropId(fd, crtc_id, &vrr_prop_id)) {
        return HUX_FALSE;
    }
    drmModeObjectPropertiesPtr props = KMSDRM_drmModeObjectGetProperties(fd, crtc_id, DRM_MODE_OBJECT_CRTC);
    if (!props) {
        return HUX_FALSE;
    }
    HUX_bool enabled = HUX_FALSE;
    for (uint32_t i = 0; i < props->count_props; ++i) {
        if (props->props[i] == vrr_prop_id) {
            enabled = props->prop_values[i] != 0;
            break;
        }
    }
    KMSDRM_drmModeFreeObjectProperties(props);
    return enabled;
}

/* Displays. */

HUX_INTERNAL HUX_DisplayMode KMSDRM_DisplayModeOf(const drmModeModeInfo *info, KMSDRM_DisplayModeData *data)
{
    HUX_DisplayMode mode;
    HUX_zero(mode);
    mode.format = HUX_PIXELFORMAT_ARGB8888;
    mode.w = info->hdisplay;
    mode.h = info->vdisplay;
    mode.refresh_rate = (int)info->vrefresh;
    // The mode only carries the pointer; whoever keeps the mode keeps the data, and the creator
    // frees it if the mode is refused.
    mode.driverdata = data;
    return mode;
}

namespace {

// The index counts in the connector's modes array, so it holds as long as that connector record
// does. Null when memory runs out.
KMSDRM_DisplayModeData *NewModeData(int mode_index)
{
    KMSDRM_DisplayModeData *data = (KMSDRM_DisplayModeData *)HUX_calloc(1, sizeof(*data));
    if (data) {
        data->mode_index = mode_index;
    }
    return data;
}

/* The connector's encoder: its current one, else the first it may use. */
drmModeEncoder *FindEncoder(int fd, const drmModeConnector *connector, const drmModeRes *resources)
{
    // A connector that is not driven has encoder_id 0, which matches no encoder, so the search
    // goes on below.
    for (int i = 0; i < resources->count_encoders; ++i) {
        if (resources->encoders[i] == connector->encoder_id) {
            drmModeEncoder *encoder = KMSDRM_drmModeGetEncoder(fd, resources->encoders[i]);
            if (encoder) {
                return encoder;
            }
        }
    }
    for (int i = 0; i < resources->count_encoders; ++i) {
        for (int j = 0; j < connector->count_encoders; ++j) {
            if (connector->encoders[j] == resources->encoders[i]) {
                drmModeEncoder *encoder = KMSDRM_drmModeGetEncoder(fd, resources->encoders[i]);
                if (encoder) {
                    return encoder;
                }
                // The id matched but could not be read; the rest of this connector's list cannot
                // help, so the next encoder is tried.
                break;
            }
        }
    }
    return nullptr;
}

/* The encoder's CRTC, else the first its mask allows (stored in the encoder). */
drmModeCrtc *FindCrtc(int fd, drmModeEncoder *encoder, const drmModeRes *resources)
{
    // An encoder that drives nothing has crtc_id 0 and goes straight to the mask.
    drmModeCrtc *crtc = encoder->crtc_id ? KMSDRM_drmModeGetCrtc(fd, encoder->crtc_id) : nullptr;
    if (crtc) {
        return crtc;
    }
    // possible_crtcs has 32 bits, and bit i stands for resources->crtcs[i]: a mask of 0x2 picks
    // crtcs[1]. Shifting by 32 or more would be undefined, hence the second limit.
    for (int i = 0; i < resources->count_crtcs && i < 32; ++i) {
        if (encoder->possible_crtcs & (1u << i)) {
            encoder->crtc_id = resources->crtcs[i];
            return KMSDRM_drmModeGetCrtc(fd, encoder->crtc_id);
        }
    }
    return nullptr;
}

/* The index of the CRTC's mode in the connector's list; else the preferred
   mode, else the largest, which then goes into the CRTC record. -1 for none. */
int FindModeIndex(const drmModeConnector *connector, drmModeCrtc *crtc)
{
    for (int i = 0; i < connector->count_modes; ++i) {
        // The whole record must match, timings, flags and name included. A CRTC that is switched
        // off normally has an all-zero mode and falls through to the choice below.
        if (HUX_memcmp(&connector->modes[i], &crtc->mode, sizeof(crtc->mode)) == 0) {
            return i;
        }
    }
    int index = -1;
    for (int i = 0; i < connector->count_modes; ++i) {
        if (connector->modes[i].type & DRM_MODE_TYPE_PREFERRED) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        uint64_t largest = 0;
        for (int i = 0; i < connector->count_modes; ++i) {
            const uint64_t area = (uint64_t)connector->modes[i].hdisplay * connector->modes[i].vdisplay;
            // Of 1920x1080 (2073600 pixels) and 1280x1024 (1310720) the first wins; on a tie the
            // earlier mode stays. A mode with no area is not picked.
            if (area > largest) {
                largest = area;
                index = i;
            }
        }
    }
    if (index >= 0) {
        // AddDisplay takes its modes from the CRTC record, so the choice has to be written there.
        crtc->mode = connector->modes[index];
    }
    return index;
}

// Takes over the connector: on success the display data keeps it with the CRTC, on failure both
// are freed here. Each step runs only while result is 0, and all paths meet at the cleanup below.
int AddDisplay(HUX_VideoDevice *_this, drmModeConnector *connector, drmModeRes *resources)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    const int fd = viddata->drm_fd;
    KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)HUX_calloc(1, sizeof(*dispdata));
    if (!dispdata) {
        KMSDRM_drmModeFreeConnector(connector);
        return HUX_OutOfMemory();
    }
    dispdata->cursor_bo = nullptr;
    // The zeroed 0 would be a valid descriptor, so no descriptor is marked by -1.
    dispdata->cursor_bo_fd = -1;

    int result = 0;
    drmModeCrtc *crtc = nullptr;
    drmModeEncoder *encoder = FindEncoder(fd, connector, resources);
    KMSDRM_DisplayModeData *modedata = nullptr;
    if (!encoder) {
        result = HUX_SetError("No connected encoder found for connector.");
    } else if (!(crtc = FindCrtc(fd, encoder, resources))) {
        result = HUX_SetError("No CRTC found for connector.");
    }
    int mode_index = -1;
    if (result == 0 && (mode_index = FindModeIndex(connector, crtc)) < 0) {
        result = HUX_SetError("Failed to find index of mode attached to the CRTC.");
    }
    if (result == 0) {
        // All three start as the mode found on the CRTC or chosen for it; KMSDRM_SetDisplayMode
        // later changes fullscreen_mode alone.
        dispdata->active_mode = crtc->mode;
        dispdata->initial_mode = crtc->mode;
        dispdata->fullscreen_mode = crtc->mode;
        if (crtc->mode.hdisplay == 0 || crtc->mode.vdisplay == 0) {
            result = HUX_SetError("Couldn't get a valid connector videomode.");
        }
    }
    if (result == 0) {
        dispdata->connector = connector;
        dispdata->crtc = crtc;
        // Must be read before the call below turns VRR on, or the original state would be lost.
        dispdata->saved_vrr_enabled = KMSDRM_CrtcGetVrr(fd, crtc->crtc_id);
        if (KMSDRM_ConnectorCheckVrrCapable(fd, connector->connector_id, "VRR_CAPABLE")) {
            HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "Enabling VRR");
            KMSDRM_CrtcSetVrr(fd, crtc->crtc_id, HUX_TRUE);
        }
        if (!(modedata = NewModeData(mode_index))) {
            result = HUX_OutOfMemory();
        }
    }
    if (result == 0) {
        HUX_VideoDisplay display;
        HUX_zero(display);
        display.desktop_mode = KMSDRM_DisplayModeOf(&crtc->mode, modedata);
        display.current_mode = display.desktop_mode;
        display.driverdata = dispdata;
        if (HUX_AddVideoDisplay(&display, HUX_FALSE) < 0) {
            result = -1;
        }
    }
    // The encoder served only to find the CRTC, so it goes on success too.
    if (encoder) {
        KMSDRM_drmModeFreeEncoder(encoder);
    }
    // The mode data may still be null here, which HUX_free accepts; the CRTC may be missing and is
    // tested.
    if (result < 0) {
        HUX_free(modedata);
        if (crtc) {
            KMSDRM_drmModeFreeCrtc(crtc);
        }
        KMSDRM_drmModeFreeConnector(connector);
        HUX_free(dispdata);
    }
    return result;
}

// Resets the descriptor to -1, so that a repeated call cannot close a number that has been reused.
void CloseCard(KMSDRM_VideoData *viddata)
{
    if (viddata->drm_fd >= 0) {
        HUX_syscalls.close(viddata->drm_fd);
        viddata->drm_fd = -1;
    }
}

// Returns 0 when at least one display was added and the async flip capability could be read. The
// card is closed again on each path, while the connector and CRTC records are libdrm's own memory
// copies and stay usable without it.
int InitDisplays(HUX_VideoDevice *_this)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    // The device index completes the shared path: index 1 gives "/dev/dri/card1".
    HUX_snprintf(viddata->card_path, sizeof(viddata->card_path), "%s%d", kmsdrm_dri_cardpath, viddata->devindex);
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "Opening device %s", viddata->card_path);
    viddata->drm_fd = OpenCard(viddata->card_path);
    if (viddata->drm_fd < 0) {
        return HUX_SetError("Could not open %s", viddata->card_path);
    }
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "Opened DRM FD (%d)", viddata->drm_fd);

    drmModeRes *resources = KMSDRM_drmModeGetResources(viddata->drm_fd);
    if (!resources) {
        const int result = HUX_SetError("drmModeGetResources(%d) failed", viddata->drm_fd);
        CloseCard(viddata);
        return result;
    }

    int result = 0;
    for (int i = 0; i < resources->count_connectors; ++i) {
        drmModeConnector *connector = KMSDRM_drmModeGetConnector(viddata->drm_fd, resources->connectors[i]);
        if (!connector) {
            continue;
        }
        if (connector->connection == DRM_MODE_CONNECTED && connector->count_modes > 0) {
            AddDisplay(_this, connector, resources); /* a failed display is skipped */
        } else {
            // AddDisplay disposes of the connectors it is given; the ones passed over have to be
            // freed here.
            KMSDRM_drmModeFreeConnector(connector);
        }
    }
    if (_this->num_displays == 0) {
        result = HUX_SetError("No connected displays found.");
    } else {
        uint64_t async_flip = 0;
        if (KMSDRM_drmGetCap(viddata->drm_fd, DRM_CAP_ASYNC_PAGE_FLIP, &async_flip) != 0) {
            HUX_LogError(HUX_LOG_CATEGORY_VIDEO, "Could not determine async page flip capability.");
            result = -1;
        }
        viddata->async_flip_capable = async_flip != 0;
    }
    /* The first window opens the card again. */
    CloseCard(viddata);
    KMSDRM_drmModeFreeResources(resources);
    return result;
}

// Frees the libdrm records and clears the pointers, so a second run finds nothing left. The mode
// lists go with the connectors, and pointers from KMSDRM_GetClosestDisplayMode end here.
void DeinitDisplays(HUX_VideoDevice *_this)
{
    for (int i = 0; i < _this->num_displays; ++i) {
        KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)HUX_GetDisplayDriverData(i);
        if (!dispdata) {
            continue;
        }
        if (dispdata->connector) {
            KMSDRM_drmModeFreeConnector(dispdata->connector);
            dispdata->connector = nullptr;
        }
        if (dispdata->crtc) {
            KMSDRM_drmModeFreeCrtc(dispdata->crtc);
            dispdata->crtc = nullptr;
        }
    }
}

int KMSDRM_VideoInit(HUX_VideoDevice *_this)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    HUX_LogDebug(HUX_LOG_CATEGORY_VIDEO, "KMSDRM_VideoInit()");
    viddata->gbm_ready = HUX_FALSE;
    // The displays come first and their result is kept, so that input starts even if none was
    // found.
    const bool displays = InitDisplays(_this) == 0;
    HUX_EVDEV_Init(); /* in either case; its text must not hide the displays' */
    return displays ? 0 : HUX_SetError("error getting KMSDRM displays information");
}

// Frees the list of windows, not the windows in it. Capacity and count go to 0 along with the
// pointer, so no loop over the list touches freed memory.
void KMSDRM_VideoQuit(HUX_VideoDevice *_this)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    DeinitDisplays(_this);
    HUX_EVDEV_Quit();
    HUX_free(viddata->window_list);
    viddata->window_list = nullptr;
    viddata->window_capacity = 0;
    viddata->window_count = 0;
}

// Offers each of the connector's modes. When memory runs out a mode goes in without its data, and
// KMSDRM_SetDisplayMode then refuses it.
void KMSDRM_GetDisplayModes(HUX_VideoDevice *, HUX_VideoDisplay *display)
{
    const drmModeConnector *connector = ((KMSDRM_DisplayData *)display->driverdata)->connector;
    for (int i = 0; i < connector->count_modes; ++i) {
        KMSDRM_DisplayModeData *modedata = NewModeData(i);
        const HUX_DisplayMode mode = KMSDRM_DisplayModeOf(&connector->modes[i], modedata);
        // A refused mode is in no list, so its data would otherwise be lost.
        if (!HUX_AddDisplayMode(display, &mode)) {
            HUX_free(modedata);
        }
    }
}

// Does not touch the screen: it notes the mode and marks the surfaces of all windows, and the next
// swap makes them anew.
int KMSDRM_SetDisplayMode(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_DisplayMode *mode)
{
    KMSDRM_VideoData *viddata = (KMSDRM_VideoData *)_this->driverdata;
    // In Vulkan mode the request is accepted and ignored.
    if (viddata->vulkan_mode) {
        return 0;
    }
    const KMSDRM_DisplayModeData *modedata = (const KMSDRM_DisplayModeData *)mode->driverdata;
    if (!modedata) {
        return HUX_SetError("Mode doesn't have an associated index");
    }
    KMSDRM_DisplayData *dispdata = (KMSDRM_DisplayData *)display->driverdata;
    dispdata->fullscreen_mode = dispdata->connector->modes[modedata->mode_index];
    for (uint32_t i = 0; i < viddata->window_count; ++i) {
        KMSDRM_DirtySurfaces(viddata->window_list[i]);
    }
    return 0;
}

}  // namespace

// The pointer leads into the connector's own list and must not be freed. Null when no mode is
// close or the match has no index data.
HUX_INTERNAL drmModeModeInfo *KMSDRM_GetClosestDisplayMode(HUX_VideoDisplay *display, int width, int height,
                                                           int refresh)
{
    HUX_DisplayMode target, closest;
    HUX_zero(target);
    target.w = width;
    target.h = height;
    target.refresh_rate = refresh;
    if (!HUX_GetClosestDisplayMode(HUX_atoi(display->name), &target, &closest) || !closest.driverdata) {
        return nullptr;
    }
    const KMSDRM_DisplayData *dispdata = (const KMSDRM_DisplayData *)display->driverdata;
    return &dispdata->connector->modes[((const KMSDRM_DisplayModeData *)closest.driverdata)->mode_index];
}

namespace {

/* Input comes from the console's devices only. */
void KMSDRM_PumpEvents(HUX_VideoDevice *)
{
    HUX_EVDEV_Poll();
}

// The libraries go last, giving back the reference taken in KMSDRM_CreateDevice. The driver's
// pointers must not be called after this unless another reference is held.
void KMSDRM_DeleteDevice(HUX_VideoDevice *device)
{
    HUX_free(device->driverdata);
    HUX_free(device);
    HUX_KMSDRM_UnloadSymbols();
}

}  // namespace

// Returns a device holding one library reference, or null with the error set and nothing kept.
HUX_INTERNAL HUX_VideoDevice *KMSDRM_CreateDevice(void)
{
    KMSDRM_Available(); /* fills the card paths */
    const int devindex = KMSDRM_GetCardIndex();
    if (devindex < 0) {
        HUX_SetError("devindex (%d) must not be negative.", devindex);
        return nullptr;
    }
    // The search has already returned its references; this one lasts until KMSDRM_DeleteDevice.
    if (!HUX_KMSDRM_LoadSymbols()) {
        return nullptr;
    }
    HUX_VideoDevice *device = (HUX_VideoDevice *)HUX_calloc(1, sizeof(*device));
    KMSDRM_VideoData *viddata = device ? (KMSDRM_VideoData *)HUX_calloc(1, sizeof(*viddata)) : nullptr;
    // Covers both allocations, since a missing device leaves this null as well; freeing a null
    // device does no harm.
    if (!viddata) {
        HUX_free(device);
        HUX_KMSDRM_UnloadSymbols();
        HUX_OutOfMemory();
        return nullptr;
    }
    viddata->devindex = devindex;
    // The zeroed 0 is a valid descriptor, and CloseCard would close it.
    viddata->drm_fd = -1;
    device->driverdata = viddata;

    device->VideoInit = KMSDRM_VideoInit;
    device->VideoQuit = KMSDRM_VideoQuit;
    device->GetDisplayModes = KMSDRM_GetDisplayModes;
    device->SetDisplayMode = KMSDRM_SetDisplayMode;
    device->CreateWindow = KMSDRM_CreateWindow;
    device->CreateWindowFrom = KMSDRM_CreateWindowFrom;
    device->SetWindowTitle = KMSDRM_SetWindowTitle;
    device->SetWindowIcon = KMSDRM_SetWindowIcon;
    device->SetWindowPosition = KMSDRM_SetWindowPosition;
    device->SetWindowSize = KMSDRM_SetWindowSize;
    device->SetWindowFullscreen = KMSDRM_SetWindowFullscreen;
    device->SetWindowGammaRamp = KMSDRM_SetWindowGammaRamp;
    device->GetWindowGammaRamp = KMSDRM_GetWindowGammaRamp;
    device->ShowWindow = KMSDRM_ShowWindow;
    device->HideWindow = KMSDRM_HideWindow;
    device->RaiseWindow = KMSDRM_RaiseWindow;
    device->MaximizeWindow = KMSDRM_MaximizeWindow;
    device->MinimizeWindow = KMSDRM_MinimizeWindow;
    device->RestoreWindow = KMSDRM_RestoreWindow;
    device->DestroyWindow = KMSDRM_DestroyWindow;
    device->GetWindowWMInfo = KMSDRM_GetWindowWMInfo;

    // Loading and unloading are the driver's own near-empty functions, because EGL is loaded with
    // the first GL window; lookup, interval query and context deletion go straight to the shared
    // EGL code.
    device->GL_LoadLibrary = KMSDRM_GLES_LoadLibrary;
    device->GL_GetProcAddress = HUX_EGL_GetProcAddress;
    device->GL_UnloadLibrary = KMSDRM_GLES_UnloadLibrary;
    device->GL_CreateContext = KMSDRM_GLES_CreateContext;
    device->GL_MakeCurrent = KMSDRM_GLES_MakeCurrent;
    device->GL_SetSwapInterval = KMSDRM_GLES_SetSwapInterval;
    device->GL_GetSwapInterval = HUX_EGL_GetSwapInterval;
    device->GL_SwapWindow = KMSDRM_GLES_SwapWindow;
    device->GL_DeleteContext = HUX_EGL_DeleteContext;
    device->GL_DefaultProfileConfig = KMSDRM_GLES_DefaultProfileConfig;

    device->Vulkan_LoadLibrary = KMSDRM_Vulkan_LoadLibrary;
    device->Vulkan_UnloadLibrary = HUX_Vulkan_UnloadDriverLibrary;
    device->Vulkan_GetInstanceExtensions = HUX_Vulkan_GetDriverInstanceExtensions;
    device->Vulkan_CreateSurface = KMSDRM_Vulkan_CreateSurface;
    device->Vulkan_GetDrawableSize = KMSDRM_Vulkan_GetDrawableSize;

    device->PumpEvents = KMSDRM_PumpEvents;
    // Set on each device returned, as it is what frees the driver data and gives the library
    // reference back.
    device->DeleteDevice = KMSDRM_DeleteDevice;
    return device;
}
