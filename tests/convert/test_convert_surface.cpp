// Surface conversion: refusals that come before any pixel is copied.
#include "../video/video_test_util.h"

namespace {

using namespace hux_video_test;

TEST(ConvertSurface, Refusals)
{
    SurfacePtr s = MakeSurface(4, 4, HUX_PIXELFORMAT_ARGB8888);
    HUX_PixelFormat *argb = HUX_AllocFormat(HUX_PIXELFORMAT_ARGB8888);
    HUX_ClearError();
    EXPECT_EQ(HUX_ConvertSurface(NULL, argb, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'surface' is invalid");
    EXPECT_EQ(HUX_ConvertSurface(s.get(), NULL, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'format' is invalid");
    EXPECT_EQ(HUX_ConvertSurfaceFormat(NULL, HUX_PIXELFORMAT_RGB565, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'surface' is invalid");
    EXPECT_EQ(HUX_ConvertSurfaceFormat(s.get(), HUX_PIXELFORMAT_YV12, 0), nullptr);
    HUX_FreeFormat(argb);

    // A palette as it comes from HUX_AllocPalette is all white.
    HUX_PixelFormat *index8 = HUX_AllocFormat(HUX_PIXELFORMAT_INDEX8);
    HUX_Palette *palette = HUX_AllocPalette(256);
    HUX_SetPixelFormatPalette(index8, palette);
    HUX_FreePalette(palette);
    EXPECT_EQ(HUX_ConvertSurface(s.get(), index8, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Empty destination palette");
    HUX_FreeFormat(index8);
}

}  // namespace
