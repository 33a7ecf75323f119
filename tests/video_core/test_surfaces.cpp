// Window surfaces over the drivers' framebuffers, and the frame dumps of the
// dummy and offscreen drivers.
#include "video_core_test.h"

#include <unistd.h>

#include <sstream>

#include "hux_test_process.h"
#include "hux_test_tempdir.h"

namespace hux_video_core_test {
namespace {

// Expected whenever an update reaches a window whose surface went stale after a resize or was
// never made.
const char *kInvalidSurface = "Window surface is invalid, please call HUX_GetWindowSurface() to get a new surface";

class SurfaceTest : public RecordingTest { };

TEST_F(SurfaceTest, SurfaceOverTheDriversFramebuffer)
{
    Start();
    HUX_Window *window = Window(64, 32);
    // Drops the calls recorded by start-up and window creation, so the exact comparison below sees
    // nothing but framebuffer work.
    video.Take();
    // Start-up may leave its own text behind. Clearing it ties the text checked below to
    // HUX_GetWindowSurface alone.
    HUX_ClearError();
    HUX_Surface *surface = HUX_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    EXPECT_STREQ(HUX_GetError(), "No hardware accelerated renderers available")
        << "the renderer attempt leaves its text although the surface is made";
    EXPECT_EQ(surface->w, 64);
    EXPECT_EQ(surface->h, 32);
    EXPECT_EQ(surface->pitch, 64 * 4);
    EXPECT_EQ(surface->format->format, (uint32_t)HUX_PIXELFORMAT_RGB888);
    // The surface points straight at the recording driver's buffer for window 1, so drawing into
    // it needs no copy on the way to the driver.
    EXPECT_EQ(surface->pixels, video.framebuffers[1].data());
    EXPECT_TRUE(surface->flags & HUX_DONTFREE);

    // Freeing the window's surface has to leave it alone, which goes with the HUX_DONTFREE flag
    // above. The next request returns the same pointer, and the single CreateWindowFramebuffer
    // call shows that no second buffer was made.
    HUX_FreeSurface(surface);
    EXPECT_EQ(HUX_GetWindowSurface(window), surface) << "the window keeps its surface";
    EXPECT_EQ(video.Take(), std::vector<std::string>{"CreateWindowFramebuffer 1 64 32"});

    ASSERT_EQ(HUX_UpdateWindowSurface(window), 0);
    const HUX_Rect rects[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    ASSERT_EQ(HUX_UpdateWindowSurfaceRects(window, rects, 2), 0);
    ASSERT_EQ(video.updates.size(), 2u);
    ASSERT_EQ(video.updates[0].size(), 1u);
    // An update without rectangles reaches the driver as one rectangle over the whole window, here
    // 0, 0, 64, 32.
    const HUX_Rect &whole = video.updates[0][0];
    EXPECT_EQ(std::vector<int>({whole.x, whole.y, whole.w, whole.h}), std::vector<int>({0, 0, 64, 32}));
    EXPECT_EQ(video.updates[1][1].x, 5);
    // A null list with a count of 1 is refused as a bad parameter.
    EXPECT_EQ(HUX_UpdateWindowSurfaceRects(window, nullptr, 1), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'rects' is invalid");
    // An entry in results makes the named operation return that value, with "<operation> failed"
    // as its error text. It stays in force until cleared, and the update after the resize below
    // has to succeed.
    video.results["UpdateWindowFramebuffer"] = -1;
    EXPECT_EQ(HUX_UpdateWindowSurface(window), -1);
    EXPECT_STREQ(HUX_GetError(), "UpdateWindowFramebuffer failed");
    video.results.clear();

    // A resize invalidates the surface. Updates fail until HUX_GetWindowSurface is called again,
    // and the old pointer is not used past this point.
    HUX_SetWindowSize(window, 100, 50);
    EXPECT_EQ(HUX_UpdateWindowSurface(window), -1);
    EXPECT_STREQ(HUX_GetError(), kInvalidSurface);
    video.Take();
    HUX_Surface *resized = HUX_GetWindowSurface(window);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->w, 100);
    EXPECT_EQ(resized->h, 50);
    // The replacement is made by one create call at the new size. No DestroyWindowFramebuffer call
    // comes before it.
    EXPECT_EQ(video.Take(), std::vector<std::string>{"CreateWindowFramebuffer 1 100 50"});
    EXPECT_EQ(HUX_UpdateWindowSurface(window), 0);

    video.Take();
    HUX_DestroyWindow(window);
    // The order matters: the window is hidden first, and its framebuffer is released while the
    // driver's window still exists.
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"HideWindow 1", "DestroyWindowFramebuffer 1", "DestroyWindow 1"}));
}

TEST_F(SurfaceTest, RendererChoiceFollowsTheHint)
{
    // The error text reveals which path ran. "0", "false" and "Software" skip the renderer attempt
    // and leave no text, "1" tries for an accelerated one, and a renderer name asks for that one.
    // A surface comes back in every case.
    struct Case {
        const char *hint;
        const char *error;
    } cases[] = {
        {"0", ""},
        {"false", ""},
        {"Software", ""},
        {"1", "No hardware accelerated renderers available"},
        {"opengl", "Requested renderer for HUX_FRAMEBUFFER_ACCELERATION is not available"},
    };
    for (const Case &c : cases) {
        // Each hint gets a fresh recording device and its own video start, so no window or surface
        // carries over from the case before.
        RecordingVideo local;
        ASSERT_EQ(local.Start(), 0);
        HUX_SetHint("HUX_FRAMEBUFFER_ACCELERATION", c.hint);
        HUX_Window *window = HUX_CreateWindow("x", 0, 0, 8, 8, 0);
        HUX_ClearError();
        EXPECT_NE(HUX_GetWindowSurface(window), nullptr) << c.hint;
        EXPECT_STREQ(HUX_GetError(), c.error) << c.hint;
        // Video stops while the recorder of this round is still in scope, as shutdown also calls
        // into the driver.
        HUX_VideoQuit();
    }
}

TEST_F(SurfaceTest, NoSurfaceWithoutFramebufferOperations)
{
    // One missing framebuffer operation is enough to rule out the whole path:
    // CreateWindowFramebuffer is still there but is never called.
    video.device()->UpdateWindowFramebuffer = nullptr;
    Start();
    HUX_Window *window = Window();
    EXPECT_EQ(HUX_GetWindowSurface(window), nullptr);
    EXPECT_STREQ(HUX_GetError(), "No hardware accelerated renderers available");
    EXPECT_TRUE(video.Calls("CreateWindowFramebuffer").empty());
    EXPECT_EQ(HUX_UpdateWindowSurface(window), -1);
    EXPECT_STREQ(HUX_GetError(), kInvalidSurface);
    // With the text cleared, the second request has to produce the reason again by itself. A
    // remembered failure that returned quietly would leave the error empty.
    HUX_ClearError();
    EXPECT_EQ(HUX_GetWindowSurface(window), nullptr);
    EXPECT_STREQ(HUX_GetError(), "No hardware accelerated renderers available") << "every failing call says why";

    // With the slot filled again while video runs, the next request gets as far as creating the
    // framebuffer. Now the driver's own failure is the text that remains.
    video.device()->UpdateWindowFramebuffer = [](HUX_VideoDevice *, HUX_Window *, const HUX_Rect *, int) { return 0; };
    video.results["CreateWindowFramebuffer"] = -1;
    EXPECT_EQ(HUX_GetWindowSurface(window), nullptr);
    EXPECT_STREQ(HUX_GetError(), "CreateWindowFramebuffer failed");
}

// A PPM image as bmptopnm writes it.
struct Image {
    int w = 0, h = 0;
    std::string rgb;
    // Packs one pixel as 0xRRGGBB. In an image 40 wide, pixel (5, 5) starts at byte 3 * (5 * 40 +
    // 5) = 615. The casts to uint8_t keep a byte such as 0xFF from being sign-extended over the
    // other channels. The caller must pass a point inside the image.
    uint32_t At(int x, int y) const
    {
        const size_t i = 3 * ((size_t)y * w + x);
        return (uint8_t)rgb[i] << 16 | (uint8_t)rgb[i + 1] << 8 | (uint8_t)rgb[i + 2];
    }
};

// Converts a dump with bmptopnm and splits the output into a text header and raw pixels. The
// checks are EXPECTs because a function that returns a value cannot use ASSERT, so a failed check
// does not end the function.
Image ReadFrame(const std::string &file)
{
    const hux_test::ProcessResult result = hux_test::RunProcess({"/usr/bin/bmptopnm", file});
    EXPECT_EQ(result.status, 0) << result.err;
    std::istringstream in(result.out);
    std::string magic;
    int max = 0;
    Image image;
    in >> magic >> image.w >> image.h >> max;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would
    // swallow pixel bytes that happen to equal a blank or a newline.
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(max, 255);
    // The pixels are cut from the original string by offset, since formatted reads would treat
    // them as text.
    image.rgb = result.out.substr((size_t)in.tellg());
    EXPECT_EQ(image.rgb.size(), 3u * image.w * image.h);
    return image;
}

// missing_error is the driver's text for an update before a surface exists. renderer_error is what
// remains after a surface was made successfully, and it is empty for the dummy driver.
struct DriverCase {
    const char *name;
    const char *save_variable;
    const char *missing_error;
    const char *renderer_error;
};

const DriverCase kDrivers[] = {
    {"dummy", "HUX_VIDEO_DUMMY_SAVE_FRAMES", "Couldn't find dummy surface for window", ""},
    {"offscreen", "HUX_VIDEO_OFFSCREEN_SAVE_FRAMES", "Couldn't find offscreen surface for window",
     "No hardware accelerated renderers available"},
};

TEST_F(VideoCoreTest, MemoryDriverSurfaces)
{
    for (const DriverCase &driver : kDrivers) {
        SCOPED_TRACE(driver.name);
        HUX_SetHint("HUX_VIDEODRIVER", driver.name);
        ASSERT_EQ(HUX_VideoInit(nullptr), 0) << HUX_GetError();
        HUX_VideoDevice *device = HUX_GetVideoDevice();
        HUX_Window *window = HUX_CreateWindow("surface", 0, 0, 40, 30, 0);
        ASSERT_NE(window, nullptr);
        const HUX_Rect all = {0, 0, 40, 30};
        // Calls the driver's slot directly. HUX_UpdateWindowSurface would stop at the core's own
        // check and never reach the driver's error.
        EXPECT_EQ(device->UpdateWindowFramebuffer(device, window, &all, 1), -1);
        EXPECT_STREQ(HUX_GetError(), driver.missing_error);

        HUX_ClearError();
        HUX_Surface *surface = HUX_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr) << HUX_GetError();
        EXPECT_STREQ(HUX_GetError(), driver.renderer_error);
        EXPECT_EQ(surface->format->format, (uint32_t)HUX_PIXELFORMAT_RGB888);
        EXPECT_EQ(surface->w, 40);
        // Both drivers keep their surface under this one key, the offscreen driver included.
        EXPECT_EQ(HUX_GetWindowData(window, "_HUX_DummySurface") != nullptr, true);
        EXPECT_EQ(HUX_UpdateWindowSurface(window), 0) << HUX_GetError();

        HUX_SetWindowSize(window, 50, 20);
        EXPECT_EQ(HUX_UpdateWindowSurface(window), -1);
        EXPECT_STREQ(HUX_GetError(), kInvalidSurface);
        surface = HUX_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->w, 50);
        EXPECT_EQ(surface->h, 20);
        EXPECT_EQ(HUX_UpdateWindowSurface(window), 0);

        HUX_DestroyWindow(window);
        HUX_VideoQuit();
    }
}

TEST_F(VideoCoreTest, FullscreenUnderTheMemoryDrivers)
{
    // The offscreen driver takes on the window's size as its mode, while the dummy driver stays at
    // 1024x768 for the same 300x200 window.
    struct Case {
        const char *driver;
        int w, h;
    } cases[] = {{"offscreen", 300, 200}, {"dummy", 1024, 768}};
    for (const Case &c : cases) {
        HUX_SetHint("HUX_VIDEODRIVER", c.driver);
        ASSERT_EQ(HUX_VideoInit(nullptr), 0);
        HUX_Window *window = HUX_CreateWindow("full", 0, 0, 300, 200, HUX_WINDOW_FULLSCREEN);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->fullscreen_mode.w, c.w) << c.driver;
        EXPECT_EQ(window->fullscreen_mode.h, c.h) << c.driver;
        HUX_DisplayMode current;
        ASSERT_EQ(HUX_GetCurrentDisplayMode(0, &current), 0);
        EXPECT_EQ(current.w, c.w) << c.driver;
        EXPECT_EQ(current.h, c.h) << c.driver;
        EXPECT_EQ(current.format, (uint32_t)HUX_PIXELFORMAT_RGB888) << c.driver;
        HUX_VideoQuit();
    }
}

TEST_F(VideoCoreTest, OffscreenWindowRecord)
{
    HUX_SetHint("HUX_VIDEODRIVER", "offscreen");
    ASSERT_EQ(HUX_VideoInit(nullptr), 0);
    HUX_Window *window = HUX_CreateWindow("record", 0, 0, 10, 10, 0);
    ASSERT_NE(window, nullptr);
    // Mirrors the start of the offscreen driver's window record, which is reached by a cast. The
    // order and types of these fields have to match the driver's.
    struct Record {
        HUX_Window *window;
        void *egl_surface;
    };
    const Record *record = (const Record *)window->driverdata;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->window, window);
    EXPECT_EQ(record->egl_surface, nullptr) << "windows without OPENGL get no surface";
}

TEST_F(VideoCoreTest, FrameDumps)
{
    hux_test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // The dumps are looked for in the temporary directory although the drivers are given no path,
    // so the working directory decides where they land. It is restored at the end.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (const DriverCase &driver : kDrivers) {
        SCOPED_TRACE(driver.name);
        // The variable is set before video starts and removed after both updates, so both frames
        // are written and the next driver starts without it.
        setenv(driver.save_variable, "", 1);
        HUX_SetHint("HUX_VIDEODRIVER", driver.name);
        ASSERT_EQ(HUX_VideoInit(nullptr), 0);
        HUX_Window *window = HUX_CreateWindow("frames", 0, 0, 40, 30, 0);
        HUX_Surface *surface = HUX_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        // Red covers 5 to 14 on both axes, so (14, 14) is its last pixel. Green covers x 20 to 34
        // and y 10 to 24, so (25, 20) lies inside it.
        const HUX_Rect red = {5, 5, 10, 10}, green = {20, 10, 15, 15};
        HUX_FillRect(surface, nullptr, HUX_MapRGB(surface->format, 0, 0, 0));
        HUX_FillRect(surface, &red, HUX_MapRGB(surface->format, 255, 0, 0));
        ASSERT_EQ(HUX_UpdateWindowSurface(window), 0);
        // Green is drawn between the updates. It must be absent from the first dump and present in
        // the second, where red remains because the surface keeps its contents.
        HUX_FillRect(surface, &green, HUX_MapRGB(surface->format, 0, 255, 0));
        ASSERT_EQ(HUX_UpdateWindowSurface(window), 0);
        unsetenv(driver.save_variable);

        const Image first = ReadFrame(dir.File("HUX_window1-00000001.bmp"));
        const Image second = ReadFrame(dir.File("HUX_window1-00000002.bmp"));
        ASSERT_EQ(first.w, 40);
        ASSERT_EQ(first.h, 30);
        EXPECT_EQ(first.At(0, 0), 0x000000u);
        EXPECT_EQ(first.At(5, 5), 0xFF0000u);
        EXPECT_EQ(first.At(14, 14), 0xFF0000u);
        EXPECT_EQ(first.At(25, 20), 0x000000u);
        EXPECT_EQ(second.At(25, 20), 0x00FF00u);
        EXPECT_EQ(second.At(10, 10), 0xFF0000u);
        HUX_VideoQuit();
        // Frame numbers start at 1 again for the next driver, under the same names. Without the
        // removal, its checks could pass on the files of this round.
        std::remove(dir.File("HUX_window1-00000001.bmp").c_str());
        std::remove(dir.File("HUX_window1-00000002.bmp").c_str());
    }
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
}  // namespace hux_video_core_test
