// Shaped windows, shape masks and the shape quad tree.
#include "video/HUX_shape_internals.h"
#include "video_core_test.h"

namespace hux_video_core_test {
namespace {

class ShapeTest : public RecordingTest { };

HUX_Surface *Shape(int w, int h)
{
    return HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, HUX_PIXELFORMAT_ARGB8888);
}

TEST_F(ShapeTest, ShapedWindowsAndTheirModes)
{
    Start();
    // Asks for resizable and fullscreen on purpose: the flags check below shows that both are
    // dropped and borderless is forced. The window is created at -1000, -1000, not at 100, 100;
    // the wanted place is remembered until the first shape arrives.
    HUX_Window *window = HUX_CreateShapedWindow("shaped", 100, 100, 64, 32,
                                                HUX_WINDOW_RESIZABLE | HUX_WINDOW_FULLSCREEN | HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"CreateWindow 1 -1000 -1000 64 32", "SetWindowTitle 1 shaped",
                                        "AcceptDragAndDrop 1 1", "CreateShaper 1"}));
    EXPECT_EQ(HUX_GetWindowFlags(window) & (HUX_WINDOW_BORDERLESS | HUX_WINDOW_RESIZABLE | HUX_WINDOW_FULLSCREEN),
              (uint32_t)HUX_WINDOW_BORDERLESS);
    EXPECT_TRUE(HUX_IsShapedWindow(window));
    EXPECT_FALSE(HUX_WindowHasAShape(window));

    HUX_WindowShapeMode mode;
    ASSERT_EQ(HUX_GetShapedWindowMode(window, &mode), 0);
    EXPECT_EQ(mode.mode, HUX_SHAPE_MODE_DEFAULT);
    EXPECT_EQ(mode.parameters.binarizationCutoff, 1);
    // With nullptr in place of a mode the call answers whether a shape has been set:
    // HUX_WINDOW_LACKS_SHAPE now, 0 after the first successful HUX_SetWindowShape.
    EXPECT_EQ(HUX_GetShapedWindowMode(window, nullptr), HUX_WINDOW_LACKS_SHAPE);

    HUX_Surface *shape = Shape(64, 32);
    EXPECT_EQ(HUX_SetWindowShape(window, nullptr, nullptr), HUX_INVALID_SHAPE_ARGUMENT);
    EXPECT_EQ(HUX_SetWindowShape(window, shape, nullptr), 0);
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetWindowShape 1 64 32 -1", "SetWindowPosition 1 100 100"}))
        << "the first shape places the window";
    EXPECT_EQ(HUX_GetShapedWindowMode(window, nullptr), 0);
    EXPECT_TRUE(HUX_WindowHasAShape(window));

    HUX_WindowShapeMode key;
    HUX_zero(key);
    key.mode = HUX_SHAPE_MODE_COLOR_KEY;
    key.parameters.colorKey = HUX_Color{1, 2, 3, 4};
    // The driver refuses this shape, but the new mode is stored all the same: the checks below
    // read back the colour key although HUX_SetWindowShape returned -1.
    video.results["SetWindowShape"] = -1;
    EXPECT_EQ(HUX_SetWindowShape(window, shape, &key), -1) << "the driver's result";
    EXPECT_EQ(video.Take(), std::vector<std::string>{"SetWindowShape 1 64 32 3"}) << "later shapes stay put";
    ASSERT_EQ(HUX_GetShapedWindowMode(window, &mode), 0);
    EXPECT_EQ(mode.mode, HUX_SHAPE_MODE_COLOR_KEY);
    EXPECT_EQ(mode.parameters.colorKey.b, 3);

    HUX_Window *plain = Window();
    EXPECT_FALSE(HUX_IsShapedWindow(plain));
    EXPECT_EQ(HUX_SetWindowShape(plain, shape, nullptr), HUX_NONSHAPEABLE_WINDOW);
    EXPECT_EQ(HUX_GetShapedWindowMode(plain, &mode), HUX_NONSHAPEABLE_WINDOW);
    EXPECT_EQ(HUX_SetWindowShape(nullptr, shape, nullptr), HUX_NONSHAPEABLE_WINDOW);
    HUX_FreeSurface(shape);
}

TEST_F(ShapeTest, FirstShapeCentresOrKeepsThePlace)
{
    video.displays.resize(2);
    Start();
    // A 64 x 32 window centred on 1024 x 768 lies at (1024 - 64) / 2 = 480 and (768 - 32) / 2 =
    // 368; on a display that starts at x = 1024 it lies at 1504. Undefined coordinates are centred
    // too, and the plain 7 is used as it is. In the last row the 0 keeps the window from being
    // moved, even though y is 50.
    struct Case {
        unsigned x, y;
        const char *move;  // nullptr: not moved
    } cases[] = {
        {HUX_WINDOWPOS_CENTERED, HUX_WINDOWPOS_CENTERED, "SetWindowPosition 1 480 368"},
        {HUX_WINDOWPOS_CENTERED_DISPLAY(1), 7, "SetWindowPosition 2 1504 7"},
        {HUX_WINDOWPOS_UNDEFINED_DISPLAY(1), HUX_WINDOWPOS_UNDEFINED, "SetWindowPosition 3 1504 368"},
        {0, 50, nullptr},
    };
    HUX_Surface *shape = Shape(64, 32);
    for (const Case &c : cases) {
        // The windows aren't destroyed inside the loop, so their ids run 1, 2, 3, which the
        // expected strings rely on. Reordering the rows means renumbering them.
        HUX_Window *window = HUX_CreateShapedWindow("s", c.x, c.y, 64, 32, 0);
        ASSERT_NE(window, nullptr);
        video.Take();
        HUX_SetWindowShape(window, shape, nullptr);
        const std::vector<std::string> moves = video.Calls("SetWindowPosition");
        if (c.move) {
            EXPECT_EQ(moves, std::vector<std::string>{c.move});
        } else {
            EXPECT_TRUE(moves.empty()) << "a coordinate of 0 is never applied";
        }
    }
    HUX_FreeSurface(shape);
}

TEST_F(ShapeTest, NoShaperNoWindow)
{
    Start();
    // The window already exists when its shaper fails, so it has to be destroyed again; that is
    // the last recorded call. The second attempt has no CreateShaper function at all and must
    // leave no window behind either.
    video.results["CreateShaper"] = 1;
    EXPECT_EQ(HUX_CreateShapedWindow("s", 1, 1, 10, 10, 0), nullptr);
    EXPECT_EQ(video.calls().back(), "DestroyWindow 1");
    video.device()->CreateShaper = nullptr;
    EXPECT_EQ(HUX_CreateShapedWindow("s", 1, 1, 10, 10, 0), nullptr);
    EXPECT_FALSE(HUX_HasWindows());
}

// A 10 x 2 pattern: pixel i is red or green by i % 2 and has alpha 0, 0x88
// or 0xFF by i % 3.
constexpr int kW = 10, kH = 2;
// 0x88 is also the cutoff used below, so the limit itself is tested. Each value repeats one hex
// digit, which lets the four alpha bits of ARGB4444 hold it without loss.
const uint8_t kAlphas[3] = {0, 0x88, 0xFF};

// Repeats every 6 pixels, the least common multiple of 2 and 3: pixel 4 is red with alpha 0x88,
// and so is pixel 10. Six palette entries therefore cover the pattern.
HUX_Color PatternColor(int i)
{
    const uint8_t a = kAlphas[i % 3];
    return i % 2 ? HUX_Color{0, 255, 0, a} : HUX_Color{255, 0, 0, a};
}

HUX_Surface *PatternSurface(uint32_t format)
{
    HUX_Surface *surface = HUX_CreateRGBSurfaceWithFormat(0, kW, kH, 0, format);
    if (!surface) return nullptr;
    if (format == HUX_PIXELFORMAT_INDEX8) {
        HUX_Color colors[6];
        for (int i = 0; i < 6; ++i) colors[i] = PatternColor(i);
        HUX_SetPaletteColors(surface->format->palette, colors, 0, 6);
    }
    const int bpp = surface->format->BytesPerPixel;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int i = y * kW + x;
            const HUX_Color c = PatternColor(i);
            const uint32_t pixel =
                format == HUX_PIXELFORMAT_INDEX8 ? (uint32_t)(i % 6) : HUX_MapRGBA(surface->format, c.r, c.g, c.b, c.a);
            uint8_t *p = (uint8_t *)surface->pixels + y * surface->pitch + x * bpp;
            // Writes the low byte first, as a little-endian machine stores a pixel, so one loop
            // serves 1 to 4 bytes per pixel. Red with alpha 0x88 in ARGB8888 is 0x88FF0000 and
            // becomes 00 00 FF 88.
            for (int b = 0; b < bpp; ++b) p[b] = (uint8_t)(pixel >> (8 * b));
        }
    }
    return surface;
}

// The expected answer for one pixel, worked out apart from the code under test. A format without
// alpha counts as opaque, so in RGB24 each pixel is inside in default mode and none is in reverse
// mode, since 255 is above 0x88. An alpha equal to the cutoff is inside in both binarize modes.
bool Inside(int mode, HUX_Color c, bool has_alpha)
{
    const uint8_t a = has_alpha ? c.a : 255;
    switch (mode) {
    case HUX_SHAPE_MODE_DEFAULT: return a != 0;
    case HUX_SHAPE_MODE_BINARIZE_ALPHA: return a >= 0x88;
    case HUX_SHAPE_MODE_REVERSE_BINARIZE_ALPHA: return a <= 0x88;
    default: return c.r != 255 || c.g != 0 || c.b != 0; /* the key is red */
    }
}

TEST(ShapeMask, ModesAndPixelSizes)
{
    struct Format {
        uint32_t format;
        bool has_alpha;
    } formats[] = {
        {HUX_PIXELFORMAT_INDEX8, true},
        {HUX_PIXELFORMAT_ARGB4444, true},
        {HUX_PIXELFORMAT_RGB24, false},
        {HUX_PIXELFORMAT_ARGB8888, true},
    };
    for (const Format &f : formats) {
        HUX_Surface *surface = PatternSurface(f.format);
        ASSERT_NE(surface, nullptr) << HUX_GetError();
        for (int mode : {HUX_SHAPE_MODE_DEFAULT, HUX_SHAPE_MODE_BINARIZE_ALPHA, HUX_SHAPE_MODE_REVERSE_BINARIZE_ALPHA,
                         HUX_SHAPE_MODE_COLOR_KEY}) {
            HUX_WindowShapeMode shape_mode;
            HUX_zero(shape_mode);
            shape_mode.mode = mode;
            if (mode == HUX_SHAPE_MODE_COLOR_KEY) {
                // The key's alpha plays no part: red pixels with alpha 0, 0x88 and 0xFF are all
                // expected outside.
                shape_mode.parameters.colorKey = HUX_Color{255, 0, 0, 0x88};
            } else {
                shape_mode.parameters.binarizationCutoff = 0x88;
            }
            // Ten pixels at eight per byte round up to two bytes a row. The 0xAA filling exposes
            // bits that should have been cleared but weren't, including the six unused ones at the
            // end of each row.
            uint8_t bitmap[kH * 2];
            HUX_memset(bitmap, 0xAA, sizeof(bitmap));
            HUX_CalculateShapeBitmap(shape_mode, surface, bitmap, 8);
            uint8_t expected[kH * 2] = {};
            for (int i = 0; i < kW * kH; ++i) {
                const int x = i % kW, y = i / kW;
                if (Inside(mode, PatternColor(i), f.has_alpha)) expected[y * 2 + x / 8] |= (uint8_t)(1 << (x % 8));
            }
            EXPECT_EQ(std::vector<uint8_t>(bitmap, bitmap + sizeof(bitmap)),
                      std::vector<uint8_t>(expected, expected + sizeof(expected)))
                << "format " << std::hex << f.format << ", mode " << mode;
        }
        HUX_FreeSurface(surface);
    }
}

TEST(ShapeMask, BitLayout)
{
    HUX_Surface *surface = Shape(10, 2);
    HUX_FillRect(surface, nullptr, 0);
    ((uint32_t *)((uint8_t *)surface->pixels + surface->pitch))[9] = 0xFF000000;  // pixel (9, 1)
    HUX_WindowShapeMode mode;
    HUX_zero(mode);
    uint8_t bitmap[4];
    HUX_CalculateShapeBitmap(mode, surface, bitmap, 8);
    EXPECT_EQ(std::vector<uint8_t>(bitmap, bitmap + 4), (std::vector<uint8_t>{0, 0, 0, 0x02}));
    // At four pixels per byte a row of 10 rounds up to 3 bytes, so pixel (9, 1) goes to byte 1 * 3
    // + 9 / 4 = 5 and bit 9 % 4 = 1, which is 0x02. At eight per byte it was byte 1 * 2 + 9 / 8 =
    // 3 and the same bit.
    uint8_t wide[6];
    HUX_CalculateShapeBitmap(mode, surface, wide, 4);
    EXPECT_EQ(std::vector<uint8_t>(wide, wide + 6), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x02}))
        << "three bytes per row at four pixels per byte";
    HUX_FreeSurface(surface);
}

// The closure must point to a std::vector<std::string>. Appending keeps the order of the
// traversal.
void CollectLeaf(HUX_ShapeTree *leaf, void *closure)
{
    const HUX_Rect &r = leaf->data.shape;
    ((std::vector<std::string> *)closure)
        ->push_back(std::string(leaf->kind == HUX_SHAPE_TREE_OPAQUE ? "opaque " : "clear ") + std::to_string(r.x) +
                    "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h));
}

TEST(ShapeTree, QuartersUntilEachLeafAgrees)
{
    HUX_Surface *surface = Shape(4, 3);
    HUX_FillRect(surface, nullptr, 0);
    const HUX_Rect left = {0, 0, 2, 3};
    HUX_FillRect(surface, &left, 0xFF000000);
    HUX_WindowShapeMode mode;
    HUX_zero(mode);

    // The left and right halves disagree, so the root is split. The width of 4 gives 2 and 2, the
    // height of 3 gives 1 and 2: the odd row goes to the lower quarters. Leaves come top left, top
    // right, bottom left, bottom right.
    HUX_ShapeTree *tree = HUX_CalculateShapeTree(mode, surface);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->kind, HUX_SHAPE_TREE_BRANCH);
    std::vector<std::string> leaves;
    HUX_TraverseShapeTree(tree, CollectLeaf, &leaves);
    EXPECT_EQ(leaves, (std::vector<std::string>{"opaque 0,0,2,1", "clear 2,0,2,1", "opaque 0,1,2,2", "clear 2,1,2,2"}));
    HUX_FreeShapeTree(&tree);
    EXPECT_EQ(tree, nullptr);

    HUX_FillRect(surface, nullptr, 0xFF000000);
    tree = HUX_CalculateShapeTree(mode, surface);
    // CollectLeaf appends, so the old leaves must go first. A surface that agrees throughout needs
    // no split, and the root itself is the one leaf.
    leaves.clear();
    HUX_TraverseShapeTree(tree, CollectLeaf, &leaves);
    EXPECT_EQ(leaves, std::vector<std::string>{"opaque 0,0,4,3"});
    HUX_FreeShapeTree(&tree);
    // The first free set tree to nullptr, so this call checks that a null tree is accepted.
    HUX_FreeShapeTree(&tree);
    HUX_FreeSurface(surface);
}

}  // namespace
}  // namespace hux_video_core_test
