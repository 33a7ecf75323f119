// The KMS/DRM driver on the guest's real cards (bochs and virtio-gpu) with
// Mesa's GBM and EGL, read back through libdrm: displays and modes, frames
// on the CRTC, mode changes, restoring the console, gamma and the cursor
// plane.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <xf86drm.h>
#include <xf86drmMode.h>

#include "HUX_internal.h"
#include "hux_wait_for.h"
#include "kms_log_capture.h"
#include "events/HUX_mouse_c.h"
#include "video/HUX_sysvideo.h"
#include "video/kmsdrm/HUX_kmsdrmvideo.h"

namespace {

// One card node as the test sees it, on its own descriptor without master.
struct Card {
    // The number in the node's name, which is also the value StartOn puts in the device index
    // hint.
    int index = -1;
    int fd = -1;
    std::string driver;
    // Kept in the order of the card's resource list; the tests take position d here to be display
    // d of the driver.
    std::vector<uint32_t> connected;  // connector ids with modes
};

// Keeps the order of readdir, because the check for the default card in DisplaysAndModesOfEachCard
// depends on it. Without a /dev/dri directory the list is empty, and a node that can't be opened
// is left out.
std::vector<Card> ListCards()
{
    std::vector<Card> cards;
    DIR *dir = opendir("/dev/dri/");
    if (!dir) return cards;
    while (dirent *entry = readdir(dir)) {
        // Passes over the dot entries and render nodes such as renderD128; "card1" goes on and
        // yields index 1.
        if (strncmp(entry->d_name, "card", 4) != 0) continue;
        Card card;
        card.index = atoi(entry->d_name + 4);
        card.fd = open(("/dev/dri/" + std::string(entry->d_name)).c_str(), O_RDWR | O_CLOEXEC);
        if (card.fd < 0) continue;
        // The kernel makes the opener master when the card has none. Holding on to that would keep
        // the driver under test from becoming master and setting modes.
        drmDropMaster(card.fd);
        // Without this capability the kernel lists overlay planes only, and ReadCursorPlane would
        // find no cursor plane.
        drmSetClientCap(card.fd, DRM_CLIENT_CAP_UNIVERSAL_PLANES, 1);
        // Exposes the atomic properties, among them the CRTC_X and CRTC_Y that ReadCursorPlane
        // reads.
        drmSetClientCap(card.fd, DRM_CLIENT_CAP_ATOMIC, 1);
        if (drmVersionPtr version = drmGetVersion(card.fd)) {
            card.driver = version->name;
            drmFreeVersion(version);
        }
        if (drmModeRes *res = drmModeGetResources(card.fd)) {
            for (int i = 0; i < res->count_connectors; ++i) {
                drmModeConnector *c = drmModeGetConnector(card.fd, res->connectors[i]);
                // A card whose connectors all fail this test still enters the list, with an empty
                // connected vector.
                if (c && c->connection == DRM_MODE_CONNECTED && c->count_modes > 0)
                    card.connected.push_back(c->connector_id);
                drmModeFreeConnector(c);
            }
            drmModeFreeResources(res);
        }
        cards.push_back(card);
    }
    closedir(dir);
    return cards;
}

// The CRTC that a connector's encoder drives.
drmModeCrtc *CrtcOf(int fd, uint32_t connector_id)
{
    // Follows connector to encoder to CRTC, and a break at either step gives null: a connector
    // that is off usually has no encoder. The caller frees the result with drmModeFreeCrtc.
    drmModeConnector *c = drmModeGetConnector(fd, connector_id);
    drmModeEncoder *e = c ? drmModeGetEncoder(fd, c->encoder_id) : nullptr;
    drmModeCrtc *crtc = e ? drmModeGetCrtc(fd, e->crtc_id) : nullptr;
    drmModeFreeEncoder(e);
    drmModeFreeConnector(c);
    return crtc;
}

// Pixels of a framebuffer (dumb buffers), as 32-bit words.
struct Pixels {
    // The pitch is in bytes and may exceed width * 4, so At steps rows by pitch / 4 words. With a
    // width of 800 and a pitch of 3328, a row takes 832 words and pixel (2, 1) is word 834.
    // Callers keep x and y inside width and height.
    uint32_t width = 0, height = 0, pitch = 0;
    std::vector<uint32_t> words;
    uint32_t At(uint32_t x, uint32_t y) const { return words[(size_t)y * (pitch / 4) + x]; }
};
// Copies the whole buffer out through a temporary mapping. On failure it returns false and leaves
// *out as it was.
bool ReadFramebuffer(int fd, uint32_t fb_id, Pixels *out)
{
    drmModeFB *fb = drmModeGetFB(fd, fb_id);
    // The kernel reports handle 0 to a caller that is neither master nor privileged. This
    // descriptor gave up master, so reading pixels needs the test to run with administrator
    // rights.
    if (!fb || !fb->handle) {
        drmModeFreeFB(fb);
        return false;
    }
    // The ioctl returns a token offset that is valid for mmap on this descriptor, not a position
    // in a file.
    drm_mode_map_dumb map = {};
    map.handle = fb->handle;
    bool ok = drmIoctl(fd, DRM_IOCTL_MODE_MAP_DUMB, &map) == 0;
    const size_t size = (size_t)fb->pitch * fb->height;
    void *data = ok ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, (off_t)map.offset) : MAP_FAILED;
    if (data != MAP_FAILED) {
        out->width = fb->width;
        out->height = fb->height;
        out->pitch = fb->pitch;
        // The copy outlives the munmap below and stays the same when the driver draws into the
        // buffer again.
        out->words.assign((const uint32_t *)data, (const uint32_t *)data + size / 4);
        munmap(data, size);
    } else {
        ok = false;
    }
    // drmModeGetFB opened a new handle on the buffer. Unless it is closed, each poll of WaitShown
    // would leave one more reference that keeps the buffer alive.
    drm_gem_close close_handle = {};
    close_handle.handle = fb->handle;
    drmIoctl(fd, DRM_IOCTL_GEM_CLOSE, &close_handle);
    drmModeFreeFB(fb);
    return ok;
}

// Runs the driver on a real card and checks it from a second descriptor. The usual order is
// StartOn, GLWindow, Frame, then WaitShown to read the result, and CloseWindow at the end.
// TearDown shuts video down even when an assertion ended the test early, so the next test can
// start on another card.
class GuestKMSDRM : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cards = ListCards(); }
    void TearDown() override
    {
        HUX_VideoQuit();
        HUX_Quit();
        HUX_SetHint("HUX_KMSDRM_DEVICE_INDEX", nullptr);
    }
    // The pointer leads into the static list, so it stays good until the list is assigned again.
    // It is null if no card uses that driver.
    const Card *Find(const std::string &driver)
    {
        for (const Card &c : cards) {
            if (c.driver == driver) return &c;
        }
        return nullptr;
    }
    // Returns void because ASSERT macros work only in functions without a result.
    void StartOn(const Card &card)
    {
        // Set before HUX_VideoInit, since the card is chosen while the driver starts.
        HUX_SetHint("HUX_KMSDRM_DEVICE_INDEX", std::to_string(card.index).c_str());
        ASSERT_EQ(HUX_VideoInit("KMSDRM"), 0) << HUX_GetError();
    }
    HUX_Window *GLWindow(int w, int h, uint32_t flags = 0)
    {
        HUX_Window *window = HUX_CreateWindow("guest", 0, 0, w, h, HUX_WINDOW_OPENGL | flags);
        EXPECT_NE(window, nullptr) << HUX_GetError();
        if (!window) return nullptr;
        context = HUX_GL_CreateContext(window);
        EXPECT_NE(context, nullptr) << HUX_GetError();
        // Looked up at run time, once a context exists, so the test needs no GL header. Frame
        // calls these pointers and therefore needs a successful GLWindow first.
        clear_color = (void (*)(float, float, float, float))HUX_GL_GetProcAddress("glClearColor");
        clear = (void (*)(unsigned))HUX_GL_GetProcAddress("glClear");
        finish = (void (*)())HUX_GL_GetProcAddress("glFinish");
        return window;
    }
    void Frame(HUX_Window *window, float r, float g, float b)
    {
        clear_color(r, g, b, 1.0f);
        clear(0x4000);  // GL_COLOR_BUFFER_BIT
        // Waits for the drawing to complete before the swap, so that the read back can't meet a
        // half-drawn buffer.
        finish();
        EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 1);
    }
    void CloseWindow(HUX_Window *window)
    {
        HUX_GL_DeleteContext(context);
        context = nullptr;
        HUX_DestroyWindow(window);
    }
    // Waits until the card's first connected CRTC shows rgb in its centre; the
    // colour shown last.
    uint32_t WaitShown(const Card &card, uint32_t rgb, drmModeModeInfo *mode = nullptr)
    {
        uint32_t shown = 0;
        // A flip may reach the CRTC after the swap has returned, hence the polling. The lambda
        // stores each colour in shown, so after a timeout the caller's assertion prints what was
        // really there, and mode belongs to that same last read.
        hux_test::WaitFor([&] { return (shown = Shown(card, mode)) == rgb; }, [] {}, hux_test::DEVICE_WAIT_MS);
        return shown;
    }
    // The centre pixel that the card's first connected CRTC shows, RGB only.
    uint32_t Shown(const Card &card, drmModeModeInfo *mode = nullptr)
    {
        drmModeCrtc *crtc = CrtcOf(card.fd, card.connected[0]);
        EXPECT_NE(crtc, nullptr);
        // A real result is masked to 24 bits, so this value with its top byte set can't equal a
        // colour that a test waits for.
        if (!crtc) return 0xDEADBEEF;
        if (mode) *mode = crtc->mode;
        Pixels pixels;
        const bool read = ReadFramebuffer(card.fd, crtc->buffer_id, &pixels);
        drmModeFreeCrtc(crtc);
        EXPECT_TRUE(read);
        // Drops the top byte, which carries no colour. For an 800x600 buffer the pixel read is
        // (400, 300).
        return read ? pixels.At(pixels.width / 2, pixels.height / 2) & 0xFFFFFF : 0xDEADBEEF;
    }

    static inline std::vector<Card> cards;
    HUX_GLContext context = nullptr;
    void (*clear_color)(float, float, float, float) = nullptr;
    void (*clear)(unsigned) = nullptr;
    void (*finish)() = nullptr;
};

TEST_F(GuestKMSDRM, TheMachineHasBothCards)
{
    ASSERT_NE(Find("bochs-drm"), nullptr);
    ASSERT_NE(Find("virtio_gpu"), nullptr);
    // With exactly one connector per card, connected[0] in the other tests is the card's only
    // display.
    EXPECT_EQ(Find("bochs-drm")->connected.size(), 1u);
    EXPECT_EQ(Find("virtio_gpu")->connected.size(), 1u);
}

TEST_F(GuestKMSDRM, DisplaysAndModesOfEachCard)
{
    for (const Card &card : cards) {
        StartOn(card);
        ASSERT_EQ(HUX_GetNumVideoDisplays(), (int)card.connected.size()) << card.driver;
        for (int d = 0; d < HUX_GetNumVideoDisplays(); ++d) {
            drmModeConnector *c = drmModeGetConnector(card.fd, card.connected[d]);
            ASSERT_NE(c, nullptr);
            // A connector can list one size and rate several times with different timings. A mode
            // counts only if no earlier one has the same width, height and rate: 1024x768 at 60,
            // the same again and 800x600 at 60 make 2.
            int distinct = 0;
            for (int m = 0; m < c->count_modes; ++m) {
                bool seen = false;
                for (int k = 0; k < m; ++k) {
                    seen |= c->modes[k].hdisplay == c->modes[m].hdisplay &&
                        c->modes[k].vdisplay == c->modes[m].vdisplay && c->modes[k].vrefresh == c->modes[m].vrefresh;
                }
                distinct += !seen;
            }
            EXPECT_EQ(HUX_GetNumDisplayModes(d), distinct) << card.driver << ": every listed mode once";
            for (int m = 0; m < HUX_GetNumDisplayModes(d); ++m) {
                HUX_DisplayMode mode;
                ASSERT_EQ(HUX_GetDisplayMode(d, m, &mode), 0);
                // mode_index refers to the connector's raw list, duplicates included, so it can
                // differ from m.
                const drmModeModeInfo &info = c->modes[((KMSDRM_DisplayModeData *)mode.driverdata)->mode_index];
                EXPECT_EQ(mode.w, info.hdisplay);
                EXPECT_EQ(mode.h, info.vdisplay);
                EXPECT_EQ(mode.refresh_rate, (int)info.vrefresh);
            }

            // The desktop is the CRTC's mode; a connector without one gets
            // its preferred mode.
            drmModeCrtc *crtc = CrtcOf(card.fd, card.connected[d]);
            drmModeModeInfo expected = c->modes[0];
            if (crtc && crtc->mode_valid) {
                expected = crtc->mode;
            } else {
                // Runs backwards so that the first preferred mode is assigned last and wins: with
                // modes 1 and 3 preferred, the result is mode 1. If none is preferred, modes[0]
                // remains.
                for (int m = c->count_modes - 1; m >= 0; --m) {
                    if (c->modes[m].type & DRM_MODE_TYPE_PREFERRED) expected = c->modes[m];
                }
            }
            HUX_DisplayMode desktop;
            ASSERT_EQ(HUX_GetDesktopDisplayMode(d, &desktop), 0);
            EXPECT_EQ(desktop.w, expected.hdisplay) << card.driver << (crtc ? " with" : " without") << " a CRTC";
            EXPECT_EQ(desktop.h, expected.vdisplay) << card.driver;
            drmModeFreeCrtc(crtc);
            drmModeFreeConnector(c);
        }
        // Ends the driver before the next pass, because the hint for the next card takes effect
        // only at a new start.
        HUX_VideoQuit();
    }

    // Without the hint, the last card with a monitor in directory order.
    HUX_SetHint("HUX_KMSDRM_DEVICE_INDEX", nullptr);
    int expected = -1;
    for (const Card &card : cards) {
        if (!card.connected.empty()) expected = card.index;
    }
    ASSERT_EQ(HUX_VideoInit("KMSDRM"), 0) << HUX_GetError();
    EXPECT_EQ(((KMSDRM_VideoData *)HUX_GetVideoDevice()->driverdata)->devindex, expected);
}

// The parameter is the kernel driver's name, matched against Card::driver.
class GuestKMSDRMFrames : public GuestKMSDRM, public ::testing::WithParamInterface<const char *> { };

// Every frame is read back from the CRTC, the first one included.
TEST_P(GuestKMSDRMFrames, FramesReachTheCrtc)
{
    const Card *card = Find(GetParam());
    ASSERT_NE(card, nullptr);
    // Off at start where the console is on the other card.
    drmModeCrtc *initial = CrtcOf(card->fd, card->connected[0]);
    // Installed before the driver starts, so the check at the end of the test covers errors from
    // its start as well.
    hux_test::LogCapture log;
    StartOn(*card);

    HUX_DisplayMode request = {0, 800, 600, 0, nullptr}, closest;
    // The card need not list 800x600, so the size to expect is taken from this answer instead of
    // the request.
    ASSERT_NE(HUX_GetClosestDisplayMode(0, &request, &closest), nullptr);
    HUX_Window *window = GLWindow(800, 600);
    ASSERT_NE(window, nullptr);
    Frame(window, 1, 0, 0);
    drmModeModeInfo shown;
    EXPECT_EQ(WaitShown(*card, 0xFF0000u, &shown), 0xFF0000u) << "red after the mode set";
    EXPECT_EQ(shown.hdisplay, closest.w) << "the closest listed mode";
    EXPECT_EQ(shown.vdisplay, closest.h);
    Frame(window, 0, 1, 0);
    EXPECT_EQ(WaitShown(*card, 0x00FF00u), 0x00FF00u) << "green after the first flip";
    Frame(window, 0, 0, 1);
    EXPECT_EQ(WaitShown(*card, 0x0000FFu), 0x0000FFu) << "blue after the next";

    // A display mode applies at the next swap.
    HUX_SetWindowFullscreen(window, HUX_WINDOW_FULLSCREEN);
    HUX_DisplayMode other;
    ASSERT_EQ(HUX_GetDisplayMode(0, HUX_GetNumDisplayModes(0) - 1, &other), 0);
    ASSERT_EQ(HUX_SetWindowDisplayMode(window, &other), 0) << HUX_GetError();
    Frame(window, 1, 0, 1);  // remakes the surfaces: a mode set again
    EXPECT_EQ(WaitShown(*card, 0xFF00FFu, &shown), 0xFF00FFu);
    EXPECT_EQ(shown.hdisplay, other.w);
    EXPECT_EQ(shown.vdisplay, other.h);

    CloseWindow(window);
    // Read straight after the window closes, with video still running: the restore belongs to
    // destroying the window, not to HUX_VideoQuit.
    drmModeCrtc *after = CrtcOf(card->fd, card->connected[0]);
    if (initial) {
        ASSERT_NE(after, nullptr);
        // Compares the complete mode with its timings, so another mode of the same size and rate
        // would fail.
        EXPECT_EQ(memcmp(&after->mode, &initial->mode, sizeof(after->mode)), 0) << "the initial mode is back";
        EXPECT_EQ(after->buffer_id, initial->buffer_id) << "and the console's framebuffer";
    } else {
        // Off shows in two ways: the connector has no encoder and CrtcOf gives null, or the CRTC
        // is there without a framebuffer.
        EXPECT_TRUE(!after || !after->buffer_id) << "off again";
    }
    drmModeFreeCrtc(after);
    drmModeFreeCrtc(initial);
    // EGL is expected to be unloaded with the last GL window, so the window below also proves that
    // it can be loaded again.
    EXPECT_EQ(HUX_GetVideoDevice()->egl_data, nullptr);

    // A new window starts again; full-screen from its creation.
    window = GLWindow(640, 480, HUX_WINDOW_FULLSCREEN);
    ASSERT_NE(window, nullptr);
    Frame(window, 1, 1, 0);
    EXPECT_EQ(WaitShown(*card, 0xFFFF00u), 0xFFFF00u) << "its first frame";
    Frame(window, 0, 1, 1);
    EXPECT_EQ(WaitShown(*card, 0x00FFFFu), 0x00FFFFu);

    // Gamma: no card this machine can have offers a ramp (bochs, virtio-gpu,
    // cirrus and qxl have none; vmwgfx refuses QEMU's vmware-svga, and the
    // radeon driver on ati-vga crashes the kernel at its first mode set), so
    // the round trip is tested on the fake card only. Here: the refusal.
    drmModeCrtc *crtc = CrtcOf(card->fd, card->connected[0]);
    ASSERT_NE(crtc, nullptr);
    EXPECT_EQ(crtc->gamma_size, 0);
    drmModeFreeCrtc(crtc);
    HUX_VideoDevice *device = HUX_GetVideoDevice();
    uint16_t ramp[768];
    // An identity ramp, three channels of 256 entries one after another. The factor 257 stretches
    // 0..255 over the full 16 bits: 255 * 257 = 65535.
    for (int i = 0; i < 768; ++i) ramp[i] = (uint16_t)((i % 256) * 257);
    EXPECT_EQ(device->SetWindowGammaRamp(device, window, ramp), -1);
    EXPECT_STREQ(HUX_GetError(), "Failed to set gamma ramp");
    EXPECT_EQ(device->GetWindowGammaRamp(device, window, ramp), -1);
    EXPECT_STREQ(HUX_GetError(), "Failed to get gamma ramp");

    HUX_SysWMinfo info;
    memset(&info, 0, sizeof(info));
    // The caller states the version it was built for, and the call refuses one that is too old to
    // know the fields read below.
    info.version = {2, 0, 14};
    EXPECT_FALSE(HUX_GetWindowWMInfo(window, &info));
    EXPECT_STREQ(HUX_GetError(), "Version must be 2.0.15 or newer");
    info.version = {2, 0, 15};
    ASSERT_TRUE(HUX_GetWindowWMInfo(window, &info)) << HUX_GetError();
    EXPECT_EQ(info.info.kmsdrm.dev_index, card->index);
    EXPECT_GE(info.info.kmsdrm.drm_fd, 0);
    EXPECT_NE(info.info.kmsdrm.gbm_dev, nullptr);
    CloseWindow(window);
    // The refusals above count too: they set the error text but must log nothing at error
    // priority. Comparing with an empty vector makes a failure print the lines.
    EXPECT_EQ(log.errors, std::vector<std::string>{}) << "nothing failed on the way";
}

INSTANTIATE_TEST_SUITE_P(Cards, GuestKMSDRMFrames, ::testing::Values("bochs-drm", "virtio_gpu"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Test names allow no hyphen, so the driver names can't be used as
                             // they are. The first letter decides, so a third driver needs its own
                             // branch or its name would clash with VirtioGpu.
                             return std::string(info.param[0] == 'b' ? "Bochs" : "VirtioGpu");
                         });

// The cursor plane of the card's CRTC: its framebuffer and position.
struct CursorPlane {
    // 0 means that the plane shows nothing, which is how the test recognises a hidden cursor.
    uint32_t fb = 0;
    // Signed because a plane may begin left of or above the screen; the kernel delivers such
    // values as unsigned 64-bit words, hence the casts.
    int64_t x = 0, y = 0;
};
bool ReadCursorPlane(int fd, uint32_t crtc_id, CursorPlane *out)
{
    drmModeRes *res = drmModeGetResources(fd);
    // possible_crtcs is a mask over positions in the resource list, not over ids, so the id has to
    // be turned into its index first. It stays -1 for an unknown id, and then no plane matches.
    int crtc_index = -1;
    for (int i = 0; res && i < res->count_crtcs; ++i) {
        if (res->crtcs[i] == crtc_id) crtc_index = i;
    }
    drmModeFreeResources(res);
    drmModePlaneRes *planes = drmModeGetPlaneResources(fd);
    bool found = false;
    for (uint32_t i = 0; planes && i < planes->count_planes && !found; ++i) {
        drmModePlane *plane = drmModeGetPlane(fd, planes->planes[i]);
        drmModeObjectProperties *props = drmModeObjectGetProperties(fd, planes->planes[i], DRM_MODE_OBJECT_PLANE);
        bool cursor = false;
        // Gathered for each plane and copied out only after the property loop, because the type
        // may come after the position in the list.
        CursorPlane read;
        for (uint32_t p = 0; props && p < props->count_props; ++p) {
            drmModePropertyRes *prop = drmModeGetProperty(fd, props->props[p]);
            if (!prop) continue;
            const std::string name = prop->name;
            if (name == "type") cursor = props->prop_values[p] == DRM_PLANE_TYPE_CURSOR;
            if (name == "CRTC_X") read.x = (int64_t)props->prop_values[p];
            if (name == "CRTC_Y") read.y = (int64_t)props->prop_values[p];
            drmModeFreeProperty(prop);
        }
        // For index 1 this tests bit value 2. The first cursor plane that fits the CRTC ends the
        // search.
        if (cursor && plane && crtc_index >= 0 && (plane->possible_crtcs & (1u << crtc_index))) {
            read.fb = plane->fb_id;
            *out = read;
            found = true;
        }
        drmModeFreeObjectProperties(props);
        drmModeFreePlane(plane);
    }
    drmModeFreePlaneResources(planes);
    return found;
}

HUX_Cursor *PatternCursor(int hot_x, int hot_y)
{
    HUX_Surface *surface = HUX_CreateRGBSurfaceWithFormat(0, 16, 16, 32, HUX_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 16; ++y) {
        uint32_t *row = (uint32_t *)((uint8_t *)surface->pixels + y * surface->pitch);
        // Green holds y * 16 and blue x * 16, so each of the 256 pixels is unique and a shifted or
        // flipped copy shows up: (3, 2) is 0xFF002030. The largest value, 15 * 16 = 240, still
        // fits its byte, and full alpha keeps the colours the same under premultiplication.
        for (int x = 0; x < 16; ++x) row[x] = 0xFF000000u | (uint32_t)(y * 16) << 8 | (uint32_t)(x * 16);
    }
    HUX_Cursor *cursor = HUX_CreateColorCursor(surface, hot_x, hot_y);
    HUX_FreeSurface(surface);
    return cursor;
}

TEST_F(GuestKMSDRM, CursorPlane)
{
    const Card *card = Find("virtio_gpu");
    ASSERT_NE(card, nullptr);
    StartOn(*card);
    HUX_Window *window = GLWindow(640, 480);
    ASSERT_NE(window, nullptr);
    // The first frame sets the mode, so that CrtcOf has a lit CRTC to find.
    Frame(window, 0, 0, 0);
    drmModeCrtc *crtc = CrtcOf(card->fd, card->connected[0]);
    ASSERT_NE(crtc, nullptr);
    const uint32_t crtc_id = crtc->crtc_id;
    drmModeFreeCrtc(crtc);

    // The hot spot goes to the card with the image (the cursor request with
    // a hot spot): the image fills the buffer's corner and the plane sits at
    // the pointer either way. The kernel keeps the hot spot in the cursor's
    // framebuffer, which no request reads back; virtio-gpu hands it to the
    // host. So the hot spot itself is checked on the fake card, and here
    // what the card shows while each cursor is set.
    for (int hot : {0, 3}) {
        HUX_Cursor *cursor = PatternCursor(hot, hot);
        ASSERT_NE(cursor, nullptr) << HUX_GetError();
        HUX_SetCursor(cursor);
        CursorPlane plane;
        // Read without waiting: the image must be on the plane by the time HUX_SetCursor returns.
        ASSERT_TRUE(ReadCursorPlane(card->fd, crtc_id, &plane));
        ASSERT_NE(plane.fb, 0u) << "hot spot " << hot;
        Pixels pixels;
        ASSERT_TRUE(ReadFramebuffer(card->fd, plane.fb, &pixels));
        const KMSDRM_DisplayData *data = (const KMSDRM_DisplayData *)HUX_GetDisplayDriverData(0);
        EXPECT_EQ(pixels.width, data->cursor_width) << "a buffer of the plane's size";
        EXPECT_EQ(pixels.height, data->cursor_height);
        for (uint32_t y = 0; y < pixels.height; ++y) {
            for (uint32_t x = 0; x < pixels.width; ++x) {
                // Everything outside the 16x16 corner must be fully transparent, so leftovers of
                // an earlier image would fail here.
                const uint32_t expected = x < 16 && y < 16 ? 0xFF000000u | (y * 16) << 8 | (x * 16) : 0;
                ASSERT_EQ(pixels.At(x, y), expected) << x << "," << y << " hot spot " << hot;
            }
        }
        // For a hot spot of 3 the pointer goes to (103, 53), and the plane must report just that,
        // not (100, 50).
        ASSERT_EQ(HUX_WarpMouseGlobal(100 + hot, 50 + hot), 0) << HUX_GetError();
        CursorPlane moved;
        ASSERT_TRUE(ReadCursorPlane(card->fd, crtc_id, &moved));
        EXPECT_EQ(moved.fb, plane.fb) << "the same image, moved";
        EXPECT_EQ(moved.x, 100 + hot) << "hot spot " << hot;
        EXPECT_EQ(moved.y, 50 + hot);
        HUX_FreeCursor(cursor);
    }

    HUX_ShowCursor(HUX_DISABLE);
    CursorPlane hidden;
    ASSERT_TRUE(ReadCursorPlane(card->fd, crtc_id, &hidden));
    EXPECT_EQ(hidden.fb, 0u) << "hidden";
    HUX_ShowCursor(HUX_ENABLE);
    CloseWindow(window);

    // Empties the queue first, so that a motion event found below could only come from the warp
    // that has to fail.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    EXPECT_EQ(HUX_WarpMouseGlobal(10, 10), -1);
    EXPECT_STREQ(HUX_GetError(), "No mouse or current cursor.");
    EXPECT_FALSE(HUX_HasEvent(HUX_MOUSEMOTION));
}

}  // namespace
