// Cursors: bitmaps expanded for the driver, the current and default cursor,
// showing and hiding.
#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_mouse_test.h"

namespace {

using hux_test::Error;
using hux_test::kAllMouseOps;
using hux_test::kCreateCursor;
using hux_test::kFreeCursor;
using hux_test::kShowCursor;
using hux_test::MouseTest;
using hux_test::TestCursor;
using hux_test::TestMouseDriver;

// ARGB words with the alpha in the top byte: black and white are opaque, clear is fully
// transparent.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kClear = 0x00000000;

class CursorTest : public MouseTest { };

TEST_F(CursorTest, BitmapsBecomeARGBPixels)
{
    driver.Install(kAllMouseOps);
    // 10 x 2: two bytes a row; data 1 is black, mask alone is white.
    const uint8_t data[] = {0xC0, 0x40, 0x00, 0xFF};
    // The highest bit is the leftmost pixel. In the first byte data is 11000000 and mask 10100000:
    // pixels 0 and 1 have a data bit and are black, whatever the mask says, pixel 2 has only a
    // mask bit and is white, and the rest are clear. In the second byte pixel 8 is white and pixel
    // 9 black. The second row is 8 white pixels, then 8 black ones.
    const uint8_t mask[] = {0xA0, 0xC0, 0xFF, 0x00};
    HUX_Cursor *cursor = HUX_CreateCursor(data, mask, 10, 2, 9, 1);
    ASSERT_NE(cursor, nullptr) << Error();
    const TestCursor *c = TestMouseDriver::Of(cursor);
    EXPECT_EQ(c->w, 16) << "widened to whole bytes";
    EXPECT_EQ(c->h, 2);
    EXPECT_EQ(c->hot_x, 9);
    EXPECT_EQ(c->hot_y, 1);
    EXPECT_EQ(driver.surface_format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    const std::vector<uint32_t> row0 = {kBlack, kBlack, kWhite, kClear, kClear, kClear, kClear, kClear,
                                        kWhite, kBlack, kClear, kClear, kClear, kClear, kClear, kClear};
    const std::vector<uint32_t> row1 = {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite,
                                        kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack};
    ASSERT_EQ(c->pixels.size(), 32u);
    EXPECT_EQ(std::vector<uint32_t>(c->pixels.begin(), c->pixels.begin() + 16), row0);
    EXPECT_EQ(std::vector<uint32_t>(c->pixels.begin() + 16, c->pixels.end()), row1);
    EXPECT_EQ(HUX_GetCursor(), nullptr) << "made, not set";

    // Column 16 is the first one outside the widened cursor, whose columns run from 0 to 15.
    EXPECT_EQ(HUX_CreateCursor(data, mask, 10, 2, 16, 0), nullptr);
    EXPECT_EQ(Error(), "Cursor hot spot doesn't lie within cursor");
    EXPECT_EQ(HUX_CreateCursor(data, mask, 10, 2, 0, -1), nullptr);
    EXPECT_EQ(Error(), "Cursor hot spot doesn't lie within cursor");
    EXPECT_EQ(HUX_CreateCursor(nullptr, mask, 10, 2, 0, 0), nullptr);
    EXPECT_EQ(Error(), "Parameter 'data' is invalid");
    EXPECT_EQ(HUX_CreateCursor(data, mask, -8, 2, 0, 0), nullptr);
    // None of the refused calls may leave a cursor behind in the driver.
    EXPECT_EQ(driver.live_cursors, 1);
}

TEST_F(CursorTest, ColourCursorsNeedTheDriver)
{
    HUX_Surface *argb = HUX_CreateRGBSurfaceWithFormat(0, 4, 4, 32, HUX_PIXELFORMAT_ARGB8888);
    ASSERT_NE(argb, nullptr);
    // Runs before Install, while the operations are still missing, so the error is about the
    // driver and not about the arguments.
    EXPECT_EQ(HUX_CreateColorCursor(argb, 0, 0), nullptr);
    EXPECT_EQ(Error(), "Cursors are not currently supported");
    EXPECT_EQ(HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_WAIT), nullptr);
    EXPECT_EQ(Error(), "CreateSystemCursor is not currently supported");
    driver.Install(kAllMouseOps);
    EXPECT_EQ(HUX_CreateColorCursor(nullptr, 0, 0), nullptr);
    EXPECT_EQ(Error(), "Parameter 'surface' is invalid");
    // On a 4 x 4 surface 4 is just outside; the call with 3, 3 further down uses the last valid
    // corner.
    EXPECT_EQ(HUX_CreateColorCursor(argb, 4, 0), nullptr);
    EXPECT_EQ(Error(), "Cursor hot spot doesn't lie within cursor");

    // A half transparent pixel shows that the alpha value reaches the driver unchanged.
    static_cast<uint32_t *>(argb->pixels)[0] = 0x80123456;
    HUX_Cursor *cursor = HUX_CreateColorCursor(argb, 3, 3);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(TestMouseDriver::Of(cursor)->pixels[0], 0x80123456u);

    // Other formats reach the driver converted to ARGB8888.
    HUX_Surface *rgb565 = HUX_CreateRGBSurfaceWithFormat(0, 2, 2, 16, HUX_PIXELFORMAT_RGB565);
    ASSERT_NE(rgb565, nullptr);
    // In RGB565 this sets all five red bits and nothing else. Converted, red becomes 0xFF and the
    // missing alpha is filled in as opaque, which gives 0xFFFF0000.
    static_cast<uint16_t *>(rgb565->pixels)[0] = 0xF800;
    // The cursor before this one already left ARGB8888 here; clearing it makes the check below
    // prove the new call.
    driver.surface_format = 0;
    HUX_Cursor *converted = HUX_CreateColorCursor(rgb565, 0, 0);
    ASSERT_NE(converted, nullptr) << Error();
    EXPECT_EQ(driver.surface_format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(TestMouseDriver::Of(converted)->pixels[0], 0xFFFF0000u);
    // The surfaces can go while the cursors live on, because the test driver copied their pixels.
    HUX_FreeSurface(rgb565);
    HUX_FreeSurface(argb);

    HUX_Cursor *hand = HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_HAND);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(TestMouseDriver::Of(hand)->system_id, HUX_SYSTEM_CURSOR_HAND);
    EXPECT_EQ(HUX_GetMouse()->cursors, hand) << "newest first";
}

TEST_F(CursorTest, CurrentAndDefaultCursors)
{
    driver.Install(kAllMouseOps);
    HUX_Cursor *def = HandOverDefaultCursor();
    EXPECT_EQ(HUX_GetDefaultCursor(), def);
    EXPECT_EQ(HUX_GetCursor(), def) << "none was current";

    HUX_Cursor *a = HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_IBEAM);
    HUX_Cursor *b = HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_CROSSHAIR);
    // Forgets what the hand-over showed, so that only the effect of the next call is compared.
    driver.shown.clear();
    HUX_SetCursor(a);
    EXPECT_EQ(HUX_GetCursor(), a);
    EXPECT_EQ(driver.shown, std::vector<HUX_Cursor *>{a});

    // Never made through the mouse, so it is not in its list. Setting it must fail and leave the
    // current cursor alone.
    TestCursor stranger{};
    HUX_SetCursor(&stranger.cursor);
    EXPECT_EQ(Error(), "Cursor not associated with the current mouse");
    EXPECT_EQ(HUX_GetCursor(), a);

    // Without mouse focus a refresh shows the default cursor.
    driver.shown.clear();
    HUX_SetCursor(nullptr);
    HUX_SetMouseFocus(window(0));
    // The refresh without focus showed def, although a is current; gaining the focus then showed
    // a.
    EXPECT_EQ(driver.shown, (std::vector<HUX_Cursor *>{def, a}));

    HUX_FreeCursor(def);
    EXPECT_EQ(HUX_GetDefaultCursor(), def) << "the default cursor stays";
    HUX_FreeCursor(nullptr);
    // This cursor lives on the stack, so the mouse must not pass it on to the driver, which would
    // delete it.
    HUX_FreeCursor(&stranger.cursor);
    HUX_FreeCursor(a);
    EXPECT_EQ(HUX_GetCursor(), def) << "freeing the current cursor makes the default current";
    // The default cursor and b remain.
    EXPECT_EQ(driver.live_cursors, 2);
    EXPECT_EQ(HUX_GetMouse()->cursors, b);
    HUX_SetMouseFocus(nullptr);
}

TEST_F(CursorTest, FreeingTheCurrentCursorWithoutADefault)
{
    driver.Install(kAllMouseOps);
    HUX_Cursor *a = HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_NO);
    // With mouse focus the mouse shows the current cursor and not the default one.
    HUX_SetMouseFocus(window(0));
    HUX_SetCursor(a);
    driver.shown.clear();
    HUX_FreeCursor(a);
    EXPECT_EQ(HUX_GetCursor(), nullptr) << "nothing points at the freed cursor";
    // With no default to fall back on, the driver is told to show nothing.
    EXPECT_EQ(driver.shown, std::vector<HUX_Cursor *>{nullptr});
    // A refresh would use the freed cursor if the mouse still held a pointer to it.
    HUX_SetCursor(nullptr);
    EXPECT_EQ(driver.shown.back(), nullptr);
    HUX_SetMouseFocus(nullptr);
}

TEST_F(CursorTest, ShowingAndHiding)
{
    // Only the operations this test needs; the others stay null.
    driver.Install(kCreateCursor | kFreeCursor | kShowCursor | hux_test::kCreateSystemCursor);
    HUX_Cursor *def = HandOverDefaultCursor();
    driver.shown.clear();

    // -1 only asks for the state. 0 hides and a positive number shows, and both return the state
    // from before the call, so the first hide returns 1 and the second 0.
    EXPECT_EQ(HUX_ShowCursor(-1), 1);
    EXPECT_EQ(HUX_ShowCursor(0), 1);
    EXPECT_EQ(HUX_ShowCursor(0), 0);
    EXPECT_EQ(HUX_ShowCursor(-1), 0);
    EXPECT_EQ(driver.shown, std::vector<HUX_Cursor *>{nullptr}) << "one change, one call";
    // Setting null only refreshes, and a refresh must not bring a hidden cursor back.
    HUX_SetCursor(nullptr);
    EXPECT_EQ(driver.shown.back(), nullptr) << "hidden stays hidden";
    // Any positive value shows the cursor, not just 1. The result 0 is the hidden state from
    // before.
    EXPECT_EQ(HUX_ShowCursor(5), 0);
    EXPECT_EQ(driver.shown.back(), def);
    EXPECT_EQ(HUX_ShowCursor(-1), 1);
}

}  // namespace
