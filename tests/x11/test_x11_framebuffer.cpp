// X11 window framebuffers, with and without shared memory, read back with
// XGetImage; and shaped windows through the Shape extension.
#include "x11_test.h"

#include <X11/extensions/shape.h>

#include "events/HUX_events_c.h"
#include "hux_alloc_check.h"
#include "video/x11/HUX_x11framebuffer.h"

namespace hux_x11_test {
namespace {

// Tests how surface pixels reach the server and how a surface's alpha becomes a window outline.
// One table of rectangles drives both the bare clipping function and real window updates, so the
// two must agree on the same 100 by 100 window. The framebuffer tests run once per server kind,
// and what they expect of the driver's shared memory flag follows the test parameter. The shape
// tests use their own fixture and read the outline back from the server.
constexpr uint32_t kBefore = 0x00336699;
constexpr uint32_t kAfter = 0x00CC2211;

// The rectangles are in window coordinates. Both users of the table assume a window of 100 by 100,
// so another size would need new clipped values.
struct UpdateCase {
    const char *what;
    HUX_Rect rect;
    bool copied;
    HUX_Rect clipped;  // when copied
};

// An edge that sticks out is cut and the opposite edge stays put: x -10 with width 30 ends at 20,
// so 20 columns remain. Touching is not overlapping: y -20 with height 20 ends at row 0 and copies
// nothing, and x 100 is the first column outside.
const UpdateCase kUpdates[] = {
    {"inside", {10, 20, 30, 40}, true, {10, 20, 30, 40}},
    {"whole window", {0, 0, 100, 100}, true, {0, 0, 100, 100}},
    {"starts left", {-10, 0, 30, 20}, true, {0, 0, 20, 20}},
    {"starts above", {5, -5, 10, 10}, true, {5, 0, 10, 5}},
    {"past the corner", {90, 90, 30, 30}, true, {90, 90, 10, 10}},
    {"all of it and more", {-50, -50, 300, 300}, true, {0, 0, 100, 100}},
    {"wholly left", {-40, 0, 30, 10}, false, {}},
    {"wholly above", {0, -20, 10, 20}, false, {}},
    {"wholly right", {100, 0, 10, 10}, false, {}},
    {"wholly below", {0, 150, 10, 10}, false, {}},
    {"no width", {10, 10, 0, 5}, false, {}},
    {"negative height", {10, 10, 5, -5}, false, {}},
};

TEST(X11UpdateRects, AreCutToTheWindow)
{
    for (const UpdateCase &c : kUpdates) {
        SCOPED_TRACE(c.what);
        // No expected result holds -1, so a success that leaves the output unwritten shows up
        // below.
        HUX_Rect clipped = {-1, -1, -1, -1};
        ASSERT_EQ(X11_ClipUpdateRect(&c.rect, 100, 100, &clipped) != 0, c.copied);
        // For a rejected rectangle the output is unspecified here and goes unchecked.
        if (c.copied) {
            EXPECT_EQ(clipped.x, c.clipped.x);
            EXPECT_EQ(clipped.y, c.clipped.y);
            EXPECT_EQ(clipped.w, c.clipped.w);
            EXPECT_EQ(clipped.h, c.clipped.h);
        }
    }
}

// Both servers: one with shared memory, one without (-extension MIT-SHM).
class X11Framebuffer : public X11Test, public ::testing::WithParamInterface<bool> {
protected:
    bool shm() const { return GetParam(); }
    // Has to run before a window is created. The parameter picks the server, and the driver must
    // find out by itself whether shared memory is there.
    void Start()
    {
        if (shm()) StartXvfb();
        else StartXvfb({"-extension", "MIT-SHM"});
        StartVideo();
    }

    // The pitch counts bytes, so the row address is worked out on a byte pointer before the cast.
    // The surface must have four bytes per pixel.
    void Fill(HUX_Surface *surface, uint32_t pixel)
    {
        for (int y = 0; y < surface->h; ++y) {
            uint32_t *row = (uint32_t *)((uint8_t *)surface->pixels + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) row[x] = pixel;
        }
    }

    // The window's pixels as the server has them.
    std::vector<uint32_t> Read(HUX_Window *window)
    {
        // XGetImage on a window needs it viewable, otherwise the server answers with BadMatch.
        XImage *image =
            XGetImage(dpy(), XWindow(window), 0, 0, (unsigned)window->w, (unsigned)window->h, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        // An empty result stands for failure; the caller's size check reports it.
        if (!image) return pixels;
        // Pixels go in row by row, so (x, y) is at y * width + x. The mask drops the unused top
        // byte, which may differ from the one that was written.
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) pixels.push_back((uint32_t)XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }
};

TEST_P(X11Framebuffer, UpdatesCopyOnlyTheirPartOfTheWindow)
{
    Start();
    HUX_Window *window = CreateWindow(0, 0, 100, 100, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    // The window is created hidden, and its pixels can't be read until it is mapped.
    HUX_ShowWindow(window);
    HUX_Surface *surface = HUX_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr) << HUX_GetError();
    EXPECT_EQ(X11_Window(window)->use_mitshm != 0, shm());
    EXPECT_EQ(surface->format->format, (uint32_t)HUX_PIXELFORMAT_RGB888);
    // 100 pixels of 4 bytes.
    EXPECT_EQ(surface->pitch, 400);

    for (const UpdateCase &c : kUpdates) {
        SCOPED_TRACE(c.what);
        // Window and surface start equal in the old colour. The whole surface then changes but one
        // rectangle is sent, so a pixel copied outside it turns up in the new colour and one
        // missed inside it keeps the old.
        Fill(surface, kBefore);
        ASSERT_EQ(HUX_UpdateWindowSurface(window), 0) << HUX_GetError();
        Fill(surface, kAfter);
        // A rectangle that misses the window is no error: the call still returns 0 and the window
        // keeps its pixels.
        ASSERT_EQ(HUX_UpdateWindowSurfaceRects(window, &c.rect, 1), 0) << HUX_GetError();
        const std::vector<uint32_t> pixels = Read(window);
        ASSERT_EQ(pixels.size(), 100u * 100u);
        // Counting gives one failure per case instead of up to 10000.
        int wrong = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                // Right and bottom edges are exclusive: the "starts above" case covers columns 5
                // to 14 and rows 0 to 4.
                const bool inside = c.copied && x >= c.clipped.x && x < c.clipped.x + c.clipped.w && y >= c.clipped.y &&
                    y < c.clipped.y + c.clipped.h;
                wrong += pixels[(size_t)(y * 100 + x)] != (inside ? kAfter : kBefore);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_P(X11Framebuffer, PitchesAreRoundedAndSurfacesFollowTheWindowSize)
{
    Start();
    HUX_Window *window = CreateWindow(0, 0, 641, 10, HUX_WINDOW_HIDDEN | HUX_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr);
    HUX_Surface *surface = HUX_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr) << HUX_GetError();
    // 641 pixels of 4 bytes make 2564, with no padding at the row's end.
    EXPECT_EQ(surface->pitch, 2564);
    XImage *image = X11_Window(window)->ximage;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bytes_per_line, 2564);
    EXPECT_EQ(image->byte_order, LSBFirst);

    HUX_SetWindowSize(window, 33, 20);
    // Reports the new size to the core by hand, so the test doesn't depend on an event arriving
    // from the server.
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_RESIZED, 33, 20);
    // The surface has to be fetched anew after a resize; the earlier pointer is not used again. 33
    // pixels of 4 bytes give the pitch of 132.
    surface = HUX_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr) << HUX_GetError();
    EXPECT_EQ(surface->w, 33);
    EXPECT_EQ(surface->pitch, 132);
    EXPECT_EQ(X11_Window(window)->ximage->width, 33);

    // Called on the driver directly, with the window still alive, so the cleared fields can be
    // looked at.
    X11_DestroyWindowFramebuffer(device_, window);
    EXPECT_EQ(X11_Window(window)->ximage, nullptr);
    EXPECT_EQ(X11_Window(window)->gc, nullptr);
    EXPECT_FALSE(X11_Window(window)->use_mitshm);
}

INSTANTIATE_TEST_SUITE_P(Servers, X11Framebuffer, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "SharedMemory" : "PlainMemory";
                         });

class X11Shapes : public X11Test {
protected:
    std::vector<XRectangle> Bounding(HUX_Window *window)
    {
        // Starting the count at 0 makes the copy below an empty range when Xlib returns no list.
        int count = 0, ordering = 0;
        XRectangle *rects = XShapeGetRectangles(dpy(), XWindow(window), ShapeBounding, &count, &ordering);
        std::vector<XRectangle> out(rects, rects + count);
        if (rects) XFree(rects);
        return out;
    }
};

TEST_F(X11Shapes, TheMaskOfAShapeBecomesTheWindowsOutline)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = HUX_CreateShapedWindow("shaped", 200, 150, 40, 30, 0);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    ASSERT_TRUE(HUX_IsShapedWindow(window));
    const X11_ShapeData *data = (const X11_ShapeData *)window->shaper->driverdata;
    // One bit per pixel: 40 pixels fill 5 bytes, times 30 rows.
    EXPECT_EQ(data->bitmapsize, 5 * 30);
    XWindowAttributes attr;
    XGetWindowAttributes(dpy(), XWindow(window), &attr);
    EXPECT_EQ(attr.x, -1000) << "off-screen until shaped";

    HUX_Surface *shape = HUX_CreateRGBSurfaceWithFormat(0, 40, 30, 32, HUX_PIXELFORMAT_ARGB8888);
    ASSERT_NE(shape, nullptr);
    // Fully transparent first, then the left half opaque, so the outline should be a single 20 by
    // 30 rectangle.
    HUX_FillRect(shape, nullptr, 0x00000000);
    const HUX_Rect opaque = {0, 0, 20, 30};
    HUX_FillRect(shape, &opaque, 0xFF000000);
    HUX_WindowShapeMode mode = {HUX_SHAPE_MODE_DEFAULT, {1}};
    ASSERT_EQ(HUX_SetWindowShape(window, shape, &mode), 0);
    const std::vector<XRectangle> rects = Bounding(window);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[0].y, 0);
    EXPECT_EQ(rects[0].width, 20);
    EXPECT_EQ(rects[0].height, 30);
    XGetWindowAttributes(dpy(), XWindow(window), &attr);
    EXPECT_NE(attr.x, -1000) << "back where it was asked to be";

    // The wrong size, or no alpha for an alpha mode: the shape stays.
    HUX_Surface *small = HUX_CreateRGBSurfaceWithFormat(0, 10, 10, 32, HUX_PIXELFORMAT_ARGB8888);
    // Both refused calls come after a good one, so the outline checked below can be told from a
    // window without a shape.
    EXPECT_EQ(HUX_SetWindowShape(window, small, &mode), HUX_WINDOW_LACKS_SHAPE);
    HUX_Surface *opaque_only = HUX_CreateRGBSurfaceWithFormat(0, 40, 30, 32, HUX_PIXELFORMAT_RGB888);
    EXPECT_EQ(HUX_SetWindowShape(window, opaque_only, &mode), HUX_INVALID_SHAPE_ARGUMENT);
    EXPECT_EQ(Bounding(window).size(), 1u);
    EXPECT_EQ(Bounding(window)[0].width, 20);

    HUX_FreeSurface(small);
    HUX_FreeSurface(opaque_only);
    HUX_FreeSurface(shape);
}

TEST_F(X11Shapes, MasksHaveARowOfBytesPerEightPixels)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = HUX_CreateShapedWindow("shaped", 0, 0, 10, 3, 0);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    // 10 pixels don't fill two bytes but need both, so 3 rows take 6; dividing without rounding up
    // would give 3.
    EXPECT_EQ(((const X11_ShapeData *)window->shaper->driverdata)->bitmapsize, 6);
    // A missing shaper is answered before the other null arguments matter.
    EXPECT_EQ(X11_SetWindowShape(nullptr, nullptr, nullptr), HUX_NONSHAPEABLE_WINDOW);
}

}  // namespace
}  // namespace hux_x11_test
