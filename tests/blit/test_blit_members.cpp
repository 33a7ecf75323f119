// The members called directly: the generated table row by row, the general
// blitter, hand-worked pixels of each family, and the twins that must agree.
#include <algorithm>

#include "blit_fixture.h"

namespace {

using namespace blittest;

// The order is the generated table's index: row = 21 * source + 7 * destination + kind. All six
// layouts serve as sources, but only the first three as destinations. The first two have no alpha,
// which is what tests of s < 2 below rely on. Reordering this array breaks the row arithmetic
// throughout the file.
constexpr uint32_t kLayoutCodes[6] = {HUX_PIXELFORMAT_RGB888,   HUX_PIXELFORMAT_BGR888,   HUX_PIXELFORMAT_ARGB8888,
                                      HUX_PIXELFORMAT_RGBA8888, HUX_PIXELFORMAT_ABGR8888, HUX_PIXELFORMAT_BGRA8888};

// The record as the blit entry fills it for these rectangles.
HUX_BlitInfo InfoFor(Canvas &src, const HUX_Rect &sr, Canvas &dst, const HUX_Rect &dr, int flags)
{
    // Zeroing first leaves the colour key, and any other field not assigned below, at 0. Compare
    // and the single-pixel test overwrite the key afterwards.
    HUX_BlitInfo info = {};
    const HUX_PixelFormat *sf = src.get()->format, *df = dst.get()->format;
    // Both pixel pointers address the rectangle's top left pixel, not the surface's. They and the
    // format pointers are borrowed, so the record is usable only while both canvases live.
    info.src = src.pixels() + (ptrdiff_t)sr.y * src.pitch() + (ptrdiff_t)sr.x * sf->BytesPerPixel;
    info.src_w = sr.w;
    info.src_h = sr.h;
    info.src_pitch = src.pitch();
    // The skip is the byte distance from the end of one rectangle row to the start of the next.
    // With a pitch of 48 and 7 pixels of 4 bytes it is 48 - 28 = 20.
    info.src_skip = src.pitch() - sr.w * sf->BytesPerPixel;
    info.dst = dst.pixels() + (ptrdiff_t)dr.y * dst.pitch() + (ptrdiff_t)dr.x * df->BytesPerPixel;
    info.dst_w = dr.w;
    info.dst_h = dr.h;
    info.dst_pitch = dst.pitch();
    info.dst_skip = dst.pitch() - dr.w * df->BytesPerPixel;
    info.src_fmt = src.get()->format;
    info.dst_fmt = dst.get()->format;
    info.flags = flags;
    // 255 is the neutral modulation value. Callers that exercise modulation or surface alpha set
    // their own values after this returns.
    info.r = info.g = info.b = info.a = 255;
    return info;
}

// Runs a member and the model on the same random pixels; "" when they agree.
std::string Compare(HUX_BlitFunc func, const blitref::Rule &rule, uint32_t sf, uint32_t df, int sw, int sh, int dw,
                    int dh, int flags, uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t key, unsigned seed,
                    bool alpha_runs = false)
{
    // The source is larger than the blitted rectangle: two columns to the left, one to the right
    // and one row above. The slow blitter test rebuilds this canvas with the same arguments to
    // find its key, so a change here or to sr must be repeated there.
    Canvas src(sw + 3, sh + 1, sf, 5, 3, seed);
    if (alpha_runs) {
        // Runs of four transparent, four opaque and four mixed pixels.
        const uint32_t amask = src.get()->format->Amask;
        // Stepping by 4 * x and rewriting four bytes means alpha_runs may be used only with 32-bit
        // source formats that have an alpha mask.
        for (int y = 0; y < sh + 1; ++y) {
            for (int x = 0; x < sw + 3; ++x) {
                uint8_t *p = src.pixels() + y * src.pitch() + 4 * x;
                // The + 2 lines the runs up with the rectangle, which begins at x = 2: there (2 +
                // 2) / 4 % 3 = 1, so columns 2 to 5 are opaque, 6 to 9 mixed and 10 to 13
                // transparent.
                const int run = (x + 2) / 4 % 3;
                const uint32_t v = blitref::ReadRaw(p, 4);
                blitref::WriteRaw(p, 4, run == 0 ? v & ~amask : run == 1 ? v | amask : v);
            }
        }
    }
    // The destination has a margin of one pixel on all four sides. The comparison covers the whole
    // buffer, so a member that writes outside its rectangle fails even if its pixels are right.
    Canvas dst(dw + 2, dh + 2, df, 7, 1, seed * 7 + 1);
    const HUX_Rect sr = {2, 1, sw, sh}, dr = {1, 1, dw, dh};
    HUX_BlitInfo info = InfoFor(src, sr, dst, dr, flags);
    info.r = r;
    info.g = g;
    info.b = b;
    info.a = a;
    info.colorkey = key;
    // The copy is taken before the member runs, so that model and member start from the same
    // destination bytes. Taken later, it would already hold the member's output.
    std::vector<uint8_t> want = dst.bytes();
    rule(JobFor(src, sr, dst, dr, want, info));
    func(&info);
    return FirstDifference(dst.bytes(), want, dst.pitch(), dst.offset());
}

TEST(GeneratedTable, RowsFollowTheirRule)
{
    const auto &table = HUX_GeneratedBlitFuncTable;
    // These are the flags a row can handle, not a request: 0xF0 covers the four blend modes, 0x3
    // the two modulations and 0x200 scaling. Row 80, for example, is 3 * 21 + 2 * 7 + 3, so source
    // 3, destination 2 and kind 3, which is RGBA8888 to ARGB8888 with modulation.
    const int kind_flags[7] = {0x200, 0xF0, 0x2F0, 0x3, 0x203, 0xF3, 0x2F3};
    for (int i = 0; i < 126; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].src_format, kLayoutCodes[i / 21]);
        EXPECT_EQ(table[i].dst_format, kLayoutCodes[i / 7 % 3]);
        EXPECT_EQ(table[i].flags, kind_flags[i % 7]);
        EXPECT_EQ(table[i].cpu, 0);
        EXPECT_NE(table[i].func, nullptr);
    }
    // The row after the 126 real ones is the end marker. The search is given only a pointer and no
    // length, so it has nothing else to stop at.
    EXPECT_EQ(table[126].src_format, 0u);
    EXPECT_EQ(table[126].dst_format, 0u);
    EXPECT_EQ(table[126].flags, 0);
    EXPECT_EQ(table[126].func, nullptr);
    EXPECT_EQ(blitref::FindMember(table[17].func)->name, "HUX_Blit_RGB888_ARGB8888_Modulate");
    EXPECT_EQ(blitref::FindMember(table[80].func)->name, "HUX_Blit_RGBA8888_ARGB8888_Modulate");
    EXPECT_EQ(blitref::FindMember(table[125].func)->name, "HUX_Blit_BGRA8888_ARGB8888_Modulate_Blend_Scale");
}

TEST(GeneratedTable, SearchTakesTheLeastCapableRow)
{
    const uint32_t s = HUX_PIXELFORMAT_ABGR8888, d = HUX_PIXELFORMAT_BGR888;
    // ABGR8888 is source 4 and BGR888 is destination 1, so the seven kinds of this pair start at
    // row 91.
    const int base = 21 * 4 + 7 * 1;
    // A request goes to the first row whose flags cover it. 0x240 passes over 0x200 and 0xF0,
    // which each lack one of its bits, and lands on 0x2F0, kind 2. A plain copy has no row of its
    // own and takes kind 0, the scaling copy. The last case shows that bit 0x1000 does not hinder
    // the match.
    const struct {
        int flags, kind;
    } cases[] = {{0, 0},   {0x200, 0}, {0x10, 1}, {0xA0, 1},  {0x240, 2},       {0x1, 3},
                 {0x2, 3}, {0x203, 4}, {0x13, 5}, {0x2F3, 6}, {0x1000 | 0x1, 3}};
    for (const auto &c : cases) {
        EXPECT_EQ(HUX_ChooseBlitFunc(s, d, c.flags, HUX_GeneratedBlitFuncTable.data()),
                  HUX_GeneratedBlitFuncTable[base + c.kind].func)
            << std::hex << c.flags;
    }
    // No generated row has the colour key among its flags, and RGBA8888 exists only as a source.
    // Either request must therefore end in null rather than in a row that ignores part of it.
    EXPECT_EQ(HUX_ChooseBlitFunc(s, d, HUX_COPY_COLORKEY, HUX_GeneratedBlitFuncTable.data()), nullptr);
    EXPECT_EQ(HUX_ChooseBlitFunc(s, HUX_PIXELFORMAT_RGBA8888, 0, HUX_GeneratedBlitFuncTable.data()), nullptr);
}

TEST(GeneratedTable, EveryRowMatchesTheRules)
{
    // Besides the four single modes, this includes two modes at once and no mode at all, so the
    // members must also agree with the model on combinations that are not a plain blend.
    const int blend_flags[] = {
        HUX_COPY_BLEND, HUX_COPY_ADD, HUX_COPY_MOD, HUX_COPY_MUL, HUX_COPY_BLEND | HUX_COPY_ADD, 0};
    const int modulations[] = {HUX_COPY_MODULATE_COLOR, HUX_COPY_MODULATE_ALPHA, HUX_COPY_MODULATE_MASK};
    // Width 67 leaves three pixels over after steps of 4, 8 or 16, and widths 1 and 7 are shorter
    // than a step of eight. The scaled sizes both enlarge and shrink, with 70 to 33 doing so
    // across while the height doubles.
    const struct {
        int sw, sh, dw, dh;
    } unscaled[] = {{1, 1, 1, 1}, {7, 3, 7, 3}, {67, 2, 67, 2}},
      scaled[] = {{3, 2, 5, 3}, {5, 3, 2, 1}, {70, 2, 33, 4}, {1, 1, 9, 2}};
    unsigned seed = 1;
    for (int i = 0; i < 126; ++i) {
        const int s = i / 21, d = i / 7 % 3, k = i % 7;
        // Even kinds scale, kinds 3 and up modulate, and kinds 1, 2, 5 and 6 blend. This must
        // match the order of kind_flags in the first table test.
        const bool scale = k == 0 || k == 2 || k == 4 || k == 6, blend = k == 1 || k == 2 || k >= 5, mod = k >= 3;
        const blitref::Rule rule = [s, d, k](const blitref::Job &j) { blitref::Generated(s, d, k, j); };
        std::vector<int> flag_sets;
        // A kind that lacks a feature gets the single value 0 for it, so the loops still run once.
        // Kind 6 gets 6 * 3 = 18 flag sets, while kind 0 gets just the scaling flag.
        for (int bf : blend ? std::vector<int>(std::begin(blend_flags), std::end(blend_flags)) : std::vector<int>{0}) {
            for (int mf :
                 mod ? std::vector<int>(std::begin(modulations), std::end(modulations)) : std::vector<int>{0}) {
                flag_sets.push_back(bf | mf | (scale ? HUX_COPY_NEAREST : 0));
            }
        }
        std::vector<std::array<int, 4>> sizes;
        for (const auto &z : unscaled) sizes.push_back({z.sw, z.sh, z.dw, z.dh});
        // Members without scaling are run only at equal sizes. The scaling ones get those sizes as
        // well, so their one-to-one case is covered too.
        if (scale) {
            for (const auto &z : scaled) sizes.push_back({z.sw, z.sh, z.dw, z.dh});
        }
        for (int flags : flag_sets) {
            for (const auto &z : sizes) {
                SCOPED_TRACE(::testing::Message()
                             << blitref::FindMember(HUX_GeneratedBlitFuncTable[i].func)->name << " flags 0x" << std::hex
                             << flags << std::dec << " " << z[0] << "x" << z[1] << " -> " << z[2] << "x" << z[3]);
                // The four modulation values differ from one another, so a member that applies one
                // to the wrong channel gives different bytes. The seed moves on with each call,
                // giving new pixels for each case.
                EXPECT_EQ(Compare(HUX_GeneratedBlitFuncTable[i].func, rule, kLayoutCodes[s], kLayoutCodes[d], z[0],
                                  z[1], z[2], z[3], flags, 200, 128, 7, 90, 0, seed++),
                          "");
                // The first mismatch ends the test, because a broken member would otherwise repeat
                // its failure across the remaining flags and sizes.
                if (HasFailure()) return;
            }
        }
    }
}

TEST(SlowBlitter, EveryPairAndAttributeMatchesTheRules)
{
    const uint32_t formats[] = {HUX_PIXELFORMAT_ARGB2101010, HUX_PIXELFORMAT_RGB565,   HUX_PIXELFORMAT_ARGB4444,
                                HUX_PIXELFORMAT_RGBA5551,    HUX_PIXELFORMAT_RGB24,    HUX_PIXELFORMAT_BGR24,
                                HUX_PIXELFORMAT_RGB888,      HUX_PIXELFORMAT_BGRA8888, HUX_PIXELFORMAT_RGB332};
    // 0x30 and 0x113 | 0x40 each hold two bits of the 0xF0 blend group, so combined modes are
    // compared with the model as well.
    const int flag_sets[] = {
        0, HUX_COPY_COLORKEY, HUX_COPY_BLEND, HUX_COPY_ADD, HUX_COPY_MOD, HUX_COPY_MUL, 0x30, 0x3, 0x113 | 0x40, 0x2};
    unsigned seed = 1;
    for (uint32_t sf : formats) {
        for (uint32_t df : formats) {
            for (int flags : flag_sets) {
                // The second size stretches 4x2 to 7x5 although no flag set asks for nearest
                // scaling. The general blitter has to work from the sizes in the record alone.
                for (const auto &z : {std::array<int, 4>{9, 3, 9, 3}, std::array<int, 4>{4, 2, 7, 5}}) {
                    SCOPED_TRACE(::testing::Message()
                                 << FormatName(sf) << " -> " << FormatName(df) << " flags 0x" << std::hex << flags);
                    // a key equal to the first source pixel's colour, with alpha bits set
                    Canvas probe(z[0] + 3, z[1] + 1, sf, 5, 3, seed);
                    // This is row 1, column 2, the origin of Compare's source rectangle. The probe
                    // has the same size, layout and seed as Compare's source, and seed is not
                    // advanced until that call, so the pixel read here is the first one blitted.
                    const uint8_t *first = probe.pixels() + probe.pitch() + 2 * HUX_BYTESPERPIXEL(sf);
                    // Setting the alpha bits makes the key differ from most source pixels in alpha
                    // alone, so a match depends on alpha being left out of the comparison.
                    const uint32_t key = blitref::ReadRaw(first, HUX_BYTESPERPIXEL(sf)) | probe.get()->format->Amask;
                    EXPECT_EQ(Compare(HUX_Blit_Slow, blitref::Slow, sf, df, z[0], z[1], z[2], z[3], flags, 99, 180, 255,
                                      160, key, seed++),
                              "");
                    if (HasFailure()) return;
                }
            }
        }
    }
}

// The general blitter stores what the generated blending members store,
// except the alpha that MUL sets from sources without alpha.
TEST(SlowBlitter, AgreesWithTheGeneratedBlending)
{
    unsigned seed = 1;
    for (int i = 0; i < 126; ++i) {
        const int s = i / 21, d = i / 7 % 3, k = i % 7;
        // Only the blending kinds 1, 2, 5 and 6 are compared; the copy and pure modulation kinds
        // are left to the tests above.
        if (!(k == 1 || k == 2 || k >= 5)) continue;
        for (int mode : {HUX_COPY_BLEND, HUX_COPY_ADD, HUX_COPY_MOD, HUX_COPY_MUL}) {
            const int flags = mode | (k >= 5 ? HUX_COPY_MODULATE_MASK : 0) | (k == 2 || k == 6 ? HUX_COPY_NEAREST : 0);
            Canvas src(12, 5, kLayoutCodes[s], 4, 0, seed);
            // Both destinations use one seed and so start with equal bytes. The spare column and
            // row outside the 8x3 rectangle are compared too.
            Canvas a(9, 4, kLayoutCodes[d], 4, 0, seed + 1), b(9, 4, kLayoutCodes[d], 4, 0, seed + 1);
            seed += 2;
            // Scaling kinds shrink 10x4 to 8x3, the others copy 8x3. From (1, 1) the larger
            // rectangle ends at column 11 and row 5, which still fits the 12x5 source.
            const HUX_Rect sr = {1, 1, k == 2 || k == 6 ? 10 : 8, k == 2 || k == 6 ? 4 : 3}, dr = {0, 0, 8, 3};
            HUX_BlitInfo ia = InfoFor(src, sr, a, dr, flags), ib = InfoFor(src, sr, b, dr, flags);
            ia.r = ib.r = 70;
            ia.a = ib.a = 130;
            HUX_GeneratedBlitFuncTable[i].func(&ia);
            HUX_Blit_Slow(&ib);
            // MUL from a source without alpha onto ARGB8888: only the Blend
            // kinds set the alpha.
            const bool mul_alpha = mode == HUX_COPY_MUL && s < 2 && d == 2 && k <= 2;
            for (size_t n = 0; n < a.bytes().size(); ++n) {
                // In ARGB8888 the alpha is the fourth byte in memory. The test on n finds it only
                // while rows start at multiples of four bytes.
                if (mul_alpha && n % 4 == 3) {
                    continue;
                }
                ASSERT_EQ(a.bytes()[n], b.bytes()[n]) << "row " << i << " mode 0x" << std::hex << mode << " byte " << n;
            }
        }
    }
}

// One pixel through one member.
struct PixelCase {
    const char *what;
    HUX_BlitFunc func;
    uint32_t sf, df;
    // These are raw pixel values in the format's own layout. For 24 bits the first byte in memory
    // is the lowest, so RGB24 0x563412 is red 0x12, green 0x34, blue 0x56 and becomes RGBA8888
    // 0x123456FF.
    uint32_t src, dst;
    int flags;
    // This goes into the record's alpha, which serves as surface alpha or as alpha modulation
    // depending on the member; 255 leaves the pixel's own value in force.
    uint8_t a;
    uint32_t key;
    // The whole stored pixel is compared, including a byte the format does not use, so members
    // that keep, clear or fill that byte are told apart.
    uint32_t want;
};

TEST(FamilyMembers, HandWorkedPixels)
{
    constexpr uint32_t RGB565 = HUX_PIXELFORMAT_RGB565, ARGB = HUX_PIXELFORMAT_ARGB8888,
                       RGBA = HUX_PIXELFORMAT_RGBA8888, RGB888 = HUX_PIXELFORMAT_RGB888, RGB24 = HUX_PIXELFORMAT_RGB24,
                       A2R10 = HUX_PIXELFORMAT_ARGB2101010;
    // Some values worked out: 3-3-2 of 0x00FF8040 takes the top bits 7, 4 and 1, giving 0xF1. For
    // 565, surface alpha 100 counts as 100 >> 3 = 12, so white over black gives 31 * 12 >> 5 = 11
    // and 63 * 12 >> 5 = 23, or 0x5AEB; alpha 7 becomes 0 and leaves the destination. The 24-bit
    // key 0x01563412 matches when compared by bytes, but not as a whole, so there the pixel is
    // converted to 0x11AA.
    const PixelCase cases[] = {
        {"565 white widened", Blit_RGB565_ARGB8888, RGB565, ARGB, 0xFFFF, 0, 0, 255, 0, 0xFFFFFEFF},
        {"565 green", Blit_RGB565_ARGB8888, RGB565, ARGB, 0x07E0, 0, 0, 255, 0, 0xFF00FE00},
        {"565 grey", Blit_RGB565_ARGB8888, RGB565, ARGB, 0x8410, 0, 0, 255, 0, 0xFF838183},
        {"565 stripes", Blit_RGB565_ARGB8888, RGB565, ARGB, 0xAAAA, 0, 0, 255, 0, 0xFFAC5452},
        {"565 black", Blit_RGB565_ARGB8888, RGB565, ARGB, 0, 0, 0, 255, 0, 0xFF000000},
        {"565 to RGBA", Blit_RGB565_RGBA8888, RGB565, RGBA, 0xAAAA, 0, 0, 255, 0, 0xAC5452FF},
        {"565 to RGB888 fills the unused byte", Blit_RGB565_ARGB8888, RGB565, RGB888, 0, 0, 0, 255, 0, 0xFF000000},
        {"565 split", BlitNtoN, RGB565, RGB24, 0x8410, 0, 0, 255, 0, 0x838183},
        {"3-3-2 from 32 bits", Blit_RGB888_index8, RGB888, HUX_PIXELFORMAT_RGB332, 0x00FF8040, 0, 0, 255, 0, 0xF1},
        {"3-3-2 ignores the top byte", BlitNto1, RGB888, HUX_PIXELFORMAT_RGB332, 0xFF123456, 0, 0, 255, 0, 0x05},
        {"to 565", Blit_RGB888_RGB565, RGB888, RGB565, 0x00808080, 0, 0, 255, 0, 0x8410},
        {"to 555", Blit_RGB888_RGB555, RGB888, HUX_PIXELFORMAT_RGB555, 0x00FFFFFF, 0, 0, 255, 0, 0x7FFF},
        {"low bits dropped", Blit_RGB888_RGB565, RGB888, RGB565, 0x00070307, 0, 0, 255, 0, 0},
        {"555 gains alpha", Blit_RGB555_ARGB1555, HUX_PIXELFORMAT_RGB555, HUX_PIXELFORMAT_ARGB1555, 0x1234, 0, 0, 255,
         0, 0x9234},
        {"alpha dropped", Blit4to4MaskAlpha, ARGB, RGB888, 0x80123456, 0xFFFFFFFF, 0, 255, 0, 0x00123456},
        {"alpha set", Blit4to4MaskAlpha, RGB888, ARGB, 0x77123456, 0, 0, 255, 0, 0xFF123456},
        {"permuted with alpha", BlitNtoN, RGB888, RGBA, 0x00123456, 0, 0, 255, 0, 0x123456FF},
        {"bytes permuted", BlitNtoN, RGB24, RGBA, 0x563412, 0, 0, 255, 0, 0x123456FF},
        {"alpha carried", BlitNtoNCopyAlpha, ARGB, HUX_PIXELFORMAT_BGRA8888, 0x80123456, 0, 0, 255, 0, 0x56341280},
        {"4444 widened", BlitNtoNCopyAlpha, HUX_PIXELFORMAT_ARGB4444, ARGB, 0xF800, 0, 0, 255, 0, 0xFF880000},
        {"reversed with alpha", Blit_3or4_to_3or4__inversed_rgb, ARGB, HUX_PIXELFORMAT_ABGR8888, 0x80123456, 0, 0, 255,
         0, 0x80563412},
        {"reversed keeps the free byte", Blit_3or4_to_3or4__inversed_rgb, RGB888, HUX_PIXELFORMAT_BGR888, 0x00123456,
         0xAB000000, 0, 255, 0, 0xAB563412},
        {"keyed: alpha bits ignored", BlitNtoNKeyCopyAlpha, ARGB, HUX_PIXELFORMAT_ABGR8888, 0x1200FF00, 0xCAFEF00D,
         HUX_COPY_COLORKEY, 255, 0xFF00FF00, 0xCAFEF00D},
        {"not keyed", BlitNtoNKey, RGB888, ARGB, 0x00123456, 0, HUX_COPY_COLORKEY, 255, 0x00123457, 0xFF123456},
        {"24-bit key bytewise", BlitNtoNKey, RGB24, RGB24, 0x563412, 0xABCDEF, HUX_COPY_COLORKEY, 255, 0x01563412,
         0xABCDEF},
        {"24-bit key as a whole to 565", BlitNtoNKey, RGB24, RGB565, 0x563412, 0xBEEF, HUX_COPY_COLORKEY, 255,
         0x01563412, 0x11AA},
        {"surface alpha 128", BlitRGBtoRGBSurfaceAlpha, RGB888, RGB888, 0x00FF0000, 0, 0, 128, 0, 0xFF7F0000},
        {"surface alpha 100", BlitRGBtoRGBSurfaceAlpha, RGB888, RGB888, 0x00FF0000, 0, 0, 100, 0, 0xFF630000},
        {"pixel alpha", BlitRGBtoRGBPixelAlpha, ARGB, ARGB, 0x80FF0000, 0xFF000000, 0, 255, 0, 0xFE7F0000},
        {"pixel alpha, weighted", BlitRGBtoRGBPixelAlphaMMX, ARGB, ARGB, 0x80FF0000, 0xFF000000, 0, 255, 0, 0xFD7F0000},
        {"white over white", BlitRGBtoRGBPixelAlpha, ARGB, ARGB, 0x80FFFFFF, 0xFFFFFFFF, 0, 255, 0, 0xFEFFFFFF},
        {"white over white, weighted", BlitRGBtoRGBPixelAlphaMMX, ARGB, ARGB, 0x80FFFFFF, 0xFFFFFFFF, 0, 255, 0,
         0xFDFDFDFD},
        {"transparent leaves all", BlitRGBtoRGBPixelAlphaMMX3DNOW, ARGB, ARGB, 0x00FFFFFF, 0x12345678, 0, 255, 0,
         0x12345678},
        {"565 halves", Blit565to565SurfaceAlpha, RGB565, RGB565, 0xFFFF, 0, 0, 128, 0, 0x7BEF},
        {"565 halves twin", Blit565to565SurfaceAlphaMMX, RGB565, RGB565, 0xFFFF, 0, 0, 128, 0, 0x7BEF},
        {"565 alpha 7 stays", Blit565to565SurfaceAlpha, RGB565, RGB565, 0xFFFF, 0x1234, 0, 7, 0, 0x1234},
        {"565 alpha 100", Blit565to565SurfaceAlphaMMX, RGB565, RGB565, 0xFFFF, 0, 0, 100, 0, 0x5AEB},
        {"565 alpha 254", Blit565to565SurfaceAlpha, RGB565, RGB565, 0xFFFF, 0, 0, 254, 0, 0xF7BE},
        {"555 bit 15 averaged", Blit555to555SurfaceAlpha, HUX_PIXELFORMAT_RGB555, HUX_PIXELFORMAT_RGB555, 0x8000, 0, 0,
         128, 0, 0x4000},
        {"ARGB to 565, alpha 7", BlitARGBto565PixelAlpha, ARGB, RGB565, 0x07FFFFFF, 0x1234, 0, 255, 0, 0x1234},
        {"ARGB to 565, alpha 248", BlitARGBto565PixelAlpha, ARGB, RGB565, 0xF8FFFFFF, 0, 0, 255, 0, 0xFFFF},
        {"blend rule: 0 over 255", BlitNtoNSurfaceAlpha, RGB24, RGB24, 0, 0xFFFFFF, 0, 128, 0, 0x7F7F7F},
        {"blend rule: 255 over 0", BlitNtoNSurfaceAlpha, RGB24, RGB24, 0xFFFFFF, 0, 0, 128, 0, 0x808080},
        {"blend rule: 0 over 10", BlitNtoNSurfaceAlpha, RGB24, RGB24, 0, 0x0A0A0A, 0, 1, 0, 0x0A0A0A},
        {"blend rule: 10 over 0", BlitNtoNSurfaceAlpha, RGB24, RGB24, 0x0A0A0A, 0, 0, 1, 0, 0},
        {"blend rule: alpha union", BlitNtoNPixelAlpha, ARGB, ARGB, 0x80000000, 0x80000000, 0, 255, 0, 0xC0000000},
        {"slow: no flags to 565", HUX_Blit_Slow, ARGB, RGB565, 0x00FFFFFF, 0, 0, 255, 0, 0xFFFF},
        {"slow: 565 widened", HUX_Blit_Slow, RGB565, ARGB, 0xF830, 0, 0, 255, 0, 0xFFFF0483},
        {"slow: 10-bit source", HUX_Blit_Slow, A2R10, ARGB, 0xBFF00003, 0, 0, 255, 0, 0xAAFF0000},
        {"slow: 10-bit destination", HUX_Blit_Slow, ARGB, A2R10, 0xAA0001FF, 0, 0, 255, 0, 0x80001FFF},
        {"slow: 10-bit alpha 128", HUX_Blit_Slow, ARGB, A2R10, 0x80000000, 0, 0, 255, 0, 0x40000000},
        {"slow: 10-bit alpha 84", HUX_Blit_Slow, ARGB, A2R10, 0x54000000, 0, 0, 255, 0, 0},
        {"slow: key ignores alpha", HUX_Blit_Slow, ARGB, ARGB, 0x00FF00FF, 0x11223344, HUX_COPY_COLORKEY, 255,
         0xFFFF00FF, 0x11223344},
        {"slow: 24-bit key", HUX_Blit_Slow, RGB24, RGB24, 0x030201, 0x445566, HUX_COPY_COLORKEY, 255, 0x030201,
         0x445566},
        {"slow: alpha modulation stored", HUX_Blit_Slow, RGB888, ARGB, 0x00102030, 0, HUX_COPY_MODULATE_ALPHA, 0x40, 0,
         0x40102030},
        {"slow: two modes keep the destination", HUX_Blit_Slow, ARGB, ARGB, 0xFF102030, 0x55667788, 0x30, 255, 0,
         0x55667788},
        {"blend, sA 128 over white", HUX_GeneratedBlitFuncTable[21 * 2 + 7 * 2 + 1].func, ARGB, ARGB, 0x80FFFFFF,
         0xFFFFFFFF, HUX_COPY_BLEND, 255, 0, 0xFFFFFFFF},
        {"add saturates", HUX_GeneratedBlitFuncTable[21 * 2 + 7 * 2 + 1].func, ARGB, ARGB, 0xFFC80000, 0x00640000,
         HUX_COPY_ADD, 255, 0, 0x00FF0000},
        {"mul with sA 0 saturates", HUX_GeneratedBlitFuncTable[21 * 2 + 7 * 2 + 1].func, ARGB, ARGB, 0x00FF0000,
         0x11FF0000, HUX_COPY_MUL, 255, 0, 0x11FF0000},
        {"mul from RGB888 sets alpha", HUX_GeneratedBlitFuncTable[7 * 2 + 1].func, RGB888, ARGB, 0x00FFFFFF, 0x10808080,
         HUX_COPY_MUL, 255, 0, 0xFF808080},
        {"modulated mul keeps alpha", HUX_GeneratedBlitFuncTable[7 * 2 + 5].func, RGB888, ARGB, 0x00FFFFFF, 0x10808080,
         HUX_COPY_MUL, 255, 0, 0x10808080},
        {"modulate keeps no unused byte", HUX_GeneratedBlitFuncTable[3].func, RGB888, RGB888, 0x7F102030, 0,
         HUX_COPY_MODULATE_ALPHA, 10, 0, 0x00102030},
        {"scale keeps the unused byte", HUX_GeneratedBlitFuncTable[0].func, RGB888, RGB888, 0x7F102030, 0,
         HUX_COPY_NEAREST, 255, 0, 0x7F102030},
    };
    for (const PixelCase &c : cases) {
        SCOPED_TRACE(c.what);
        Canvas src(1, 1, c.sf, 0, 0, 1), dst(1, 1, c.df, 0, 0, 2);
        const int sb = HUX_BYTESPERPIXEL(c.sf), db = HUX_BYTESPERPIXEL(c.df);
        // The canvases are filled from their seeds first, so both pixels must be overwritten
        // before the member runs. The destination matters as much as the source, because blends
        // and keyed pixels depend on it.
        blitref::WriteRaw(src.pixels(), sb, c.src);
        blitref::WriteRaw(dst.pixels(), db, c.dst);
        HUX_BlitInfo info = InfoFor(src, {0, 0, 1, 1}, dst, {0, 0, 1, 1}, c.flags);
        info.a = c.a;
        info.colorkey = c.key;
        c.func(&info);
        EXPECT_EQ(blitref::ReadRaw(dst.pixels(), db), c.want) << std::hex << blitref::ReadRaw(dst.pixels(), db);
    }
}

// Whole vectors of transparent or opaque sources take short ways; they must
// give the bytes of the long one.
TEST(FamilyMembers, TransparentAndOpaqueRuns)
{
    // The rule is stored beside the member because the table is not one to one: the second row
    // holds the 3DNOW member to the model of its MMX twin, on a layout whose alpha is in the
    // lowest byte.
    const struct {
        HUX_BlitFunc func;
        uint32_t sf, df;
        int flags;
        blitref::Rule rule;
    } cases[] = {
        {BlitRGBtoRGBPixelAlphaMMX, HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888, HUX_COPY_BLEND,
         blitref::FindMember(BlitRGBtoRGBPixelAlphaMMX)->rule},
        {BlitRGBtoRGBPixelAlphaMMX3DNOW, HUX_PIXELFORMAT_RGBA8888, HUX_PIXELFORMAT_RGBA8888, HUX_COPY_BLEND,
         blitref::FindMember(BlitRGBtoRGBPixelAlphaMMX)->rule},
        {HUX_GeneratedBlitFuncTable[21 * 2 + 7 * 2 + 1].func, HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888,
         HUX_COPY_BLEND, [](const blitref::Job &j) { blitref::Generated(2, 2, 1, j); }},
        {HUX_GeneratedBlitFuncTable[21 * 2 + 7 * 2 + 1].func, HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888,
         HUX_COPY_ADD, [](const blitref::Job &j) { blitref::Generated(2, 2, 1, j); }},
        {HUX_GeneratedBlitFuncTable[21 * 5 + 1].func, HUX_PIXELFORMAT_BGRA8888, HUX_PIXELFORMAT_RGB888, HUX_COPY_ADD,
         [](const blitref::Job &j) { blitref::Generated(5, 0, 1, j); }},
    };
    unsigned seed = 9;
    for (const auto &c : cases) {
        // Since Compare's runs start opaque at the rectangle's edge, width 4 is one opaque run,
        // width 13 is opaque, mixed, transparent and one more opaque pixel, and width 40 repeats
        // the cycle.
        for (int w : {4, 13, 40}) {
            EXPECT_EQ(Compare(c.func, c.rule, c.sf, c.df, w, 3, w, 3, c.flags, 255, 255, 255, 255, 0, seed++, true), "")
                << blitref::FindMember(c.func)->name << " width " << w << " flags " << c.flags;
        }
    }
}

// Members that must give the same bytes as their twin, over every width
// around the vector steps and every surface alpha.
TEST(FamilyMembers, ProcessorTwinsAgree)
{
    const struct {
        HUX_BlitFunc a, b;
        uint32_t sf, df;
    } twins[] = {
        {Blit565to565SurfaceAlphaMMX, Blit565to565SurfaceAlpha, HUX_PIXELFORMAT_RGB565, HUX_PIXELFORMAT_RGB565},
        {Blit555to555SurfaceAlphaMMX, Blit555to555SurfaceAlpha, HUX_PIXELFORMAT_RGB555, HUX_PIXELFORMAT_RGB555},
        {BlitRGBtoRGBPixelAlphaMMX3DNOW, BlitRGBtoRGBPixelAlphaMMX, HUX_PIXELFORMAT_RGBA8888, HUX_PIXELFORMAT_RGBA8888},
    };
    unsigned seed = 3;
    for (const auto &t : twins) {
        for (int w = 1; w <= 19; ++w) {
            // Steps of 17 give sixteen alphas from 0 to 255 and include both ends.
            for (int alpha = 0; alpha < 256; alpha += 17) {
                Canvas src(w + 1, 2, t.sf, 3, 1, seed), a(w, 2, t.df, 2, 0, seed + 1), b(w, 2, t.df, 2, 0, seed + 1);
                seed += 2;
                HUX_BlitInfo ia = InfoFor(src, {1, 0, w, 2}, a, {0, 0, w, 2}, 0x12);
                HUX_BlitInfo ib = InfoFor(src, {1, 0, w, 2}, b, {0, 0, w, 2}, 0x12);
                // The steps of 17 miss 128, the half blend, so 136 gives up its place to it.
                ia.a = ib.a = (uint8_t)(alpha == 136 ? 128 : alpha);
                t.a(&ia);
                t.b(&ib);
                ASSERT_EQ(a.bytes(), b.bytes()) << FormatName(t.sf) << " width " << w << " alpha " << alpha;
            }
        }
    }
}

// The surface-alpha twins for 32 bits agree in the colours; the fourth
// byte is 0xFF in one and the destination's own byte with its alpha mask
// in the other.
TEST(FamilyMembers, SurfaceAlphaTwinsDifferOnlyInTheFourthByte)
{
    for (uint32_t format : {HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_ARGB8888}) {
        for (int alpha : {1, 100, 128, 254}) {
            Canvas src(21, 2, format, 0, 0, 5), a(21, 2, format, 0, 0, 6), b(21, 2, format, 0, 0, 6);
            // The old bytes have to be saved before the blit, because the expected fourth byte is
            // derived from them.
            const std::vector<uint8_t> before = a.bytes();
            HUX_BlitInfo ia = InfoFor(src, {0, 0, 21, 2}, a, {0, 0, 21, 2}, 0x12);
            HUX_BlitInfo ib = InfoFor(src, {0, 0, 21, 2}, b, {0, 0, 21, 2}, 0x12);
            ia.a = ib.a = (uint8_t)alpha;
            BlitRGBtoRGBSurfaceAlphaMMX(&ia);
            BlitRGBtoRGBSurfaceAlpha(&ib);
            const uint8_t amask = format == HUX_PIXELFORMAT_ARGB8888 ? 0xFF : 0;
            // The bound 21 * 2 * 4 takes the rows as packed, with no padding between them.
            for (size_t n = 0; n < 21 * 2 * 4; ++n) {
                if (n % 4 == 3) {
                    EXPECT_EQ(b.bytes()[n], 0xFF);
                    // Alpha 128 is a case apart: the fourth byte becomes the bare alpha mask, 0xFF
                    // for ARGB8888 and 0 for RGB888. With the other alphas an RGB888 destination
                    // byte of 0x5A stays 0x5A, while ARGB8888 still ends at 0xFF.
                    EXPECT_EQ(a.bytes()[n], alpha == 128 ? amask : (uint8_t)(before[n] | amask));
                } else {
                    EXPECT_EQ(a.bytes()[n], b.bytes()[n]) << "byte " << n << " alpha " << alpha;
                }
            }
        }
    }
}

// The SSE2 and AVX2 blend rows against the members they stand in for:
// random pixels with runs of a step's transparent, opaque and mixed sources
// that start at many offsets, widths around the steps of eight and sixteen.
TEST(BlendRows, EveryRowGivesItsTwinsBytes)
{
    const uint32_t argb = HUX_PIXELFORMAT_ARGB8888, xrgb = HUX_PIXELFORMAT_RGB888, abgr = HUX_PIXELFORMAT_ABGR8888;
    // The + 1 picks the unscaled blending kind. Indices 0, 2 and 4 are RGB888, ARGB8888 and
    // ABGR8888 in kLayoutCodes.
    const auto generated = [](int s, int d) { return HUX_GeneratedBlitFuncTable[21 * s + 7 * d + 1].func; };
    // One entry for each of the nine layout pairs in both modes. ABGR8888 is not a destination of
    // the generated table, so additive blits to it are held to the general blitter instead.
    const struct {
        uint32_t sf, df;
        int mode;
        HUX_BlitFunc twin;
    } rows[] = {
        {argb, argb, HUX_COPY_BLEND, BlitRGBtoRGBPixelAlphaMMX},
        {argb, xrgb, HUX_COPY_BLEND, BlitRGBtoRGBPixelAlphaMMX},
        {argb, abgr, HUX_COPY_BLEND, BlitRGBtoBGRPixelAlpha},
        {xrgb, argb, HUX_COPY_BLEND, BlitNtoNPixelAlpha},
        {xrgb, xrgb, HUX_COPY_BLEND, BlitNtoNPixelAlpha},
        {xrgb, abgr, HUX_COPY_BLEND, BlitNtoNPixelAlpha},
        {abgr, argb, HUX_COPY_BLEND, BlitRGBtoBGRPixelAlpha},
        {abgr, xrgb, HUX_COPY_BLEND, BlitRGBtoBGRPixelAlpha},
        {abgr, abgr, HUX_COPY_BLEND, BlitRGBtoRGBPixelAlphaMMX},
        {argb, argb, HUX_COPY_ADD, generated(2, 2)},
        {argb, xrgb, HUX_COPY_ADD, generated(2, 0)},
        {argb, abgr, HUX_COPY_ADD, HUX_Blit_Slow},
        {xrgb, argb, HUX_COPY_ADD, generated(0, 2)},
        {xrgb, xrgb, HUX_COPY_ADD, generated(0, 0)},
        {xrgb, abgr, HUX_COPY_ADD, HUX_Blit_Slow},
        {abgr, argb, HUX_COPY_ADD, generated(4, 2)},
        {abgr, xrgb, HUX_COPY_ADD, generated(4, 0)},
        {abgr, abgr, HUX_COPY_ADD, HUX_Blit_Slow},
    };
    int checked = 0;
    unsigned seed = 11;
    for (const HUX_BlitFuncEntry &row : blitref::BlendRows()) {
        // An AVX2 row cannot be run on a processor without those instructions, so it is passed
        // over and left out of the count.
        if ((row.cpu & HUX_BLIT_CPU_AVX2) && !HUX_HasAVX2()) continue;
        const auto twin = std::find_if(std::begin(rows), std::end(rows), [&](const auto &r) {
            return r.sf == row.src_format && r.df == row.dst_format && r.mode == row.flags;
        });
        // This must stop the test, since twin is dereferenced below. A blend row added for a new
        // pair or mode needs an entry in rows.
        ASSERT_NE(twin, std::end(rows)) << FormatName(row.src_format) << " -> " << FormatName(row.dst_format);
        // With AVX2 present the selection should return the AVX2 row, otherwise the SSE2 one. The
        // extra RLE flag must not change the choice, whereas alpha modulation below must rule
        // these rows out.
        if (((row.cpu & HUX_BLIT_CPU_AVX2) != 0) == (HUX_HasAVX2() != 0)) {  // the row the selection takes here
            EXPECT_EQ(HUX_ChooseBlendRow(row.src_format, row.dst_format, row.flags | HUX_COPY_RLE_DESIRED), row.func);
        }
        EXPECT_EQ(HUX_ChooseBlendRow(row.src_format, row.dst_format, row.flags | HUX_COPY_MODULATE_ALPHA), nullptr);
        ++checked;
        // The offsets are 0 to 8, then 11 and 14. The source is 16 pixels wider than the blit, so
        // the largest offset still fits.
        for (int start = 0; start < 16; start += start < 8 ? 1 : 3) {
            for (int w : {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 70}) {
                Canvas src(w + 16, 3, row.src_format, 4, 0, seed);
                Canvas a(w + 1, 3, row.dst_format, 3, 1, seed + 1), b(w + 1, 3, row.dst_format, 3, 1, seed + 1);
                seed += 2;
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < w + 16; ++x) {
                        uint8_t *p = src.pixels() + y * src.pitch() + 4 * x;
                        // A run is as long as the row's vector step, 16 pixels for AVX2 and 8 for
                        // SSE2. Adding start and y shifts the runs against the blit, so some steps
                        // see one kind of source and others straddle two.
                        const int run = (x + start + y) / (row.cpu & HUX_BLIT_CPU_AVX2 ? 16 : 8) % 3;
                        // The fourth byte is overwritten for RGB888 sources too, where it is
                        // unused, so a row that took it for alpha would differ from its twin.
                        p[3] = run == 0 ? 0 : run == 1 ? 0xFF : p[3];
                    }
                }
                HUX_BlitInfo ia = InfoFor(src, {start, 0, w, 3}, a, {1, 0, w, 3}, row.flags);
                HUX_BlitInfo ib = InfoFor(src, {start, 0, w, 3}, b, {1, 0, w, 3}, row.flags);
                row.func(&ia);
                twin->twin(&ib);
                ASSERT_EQ(FirstDifference(a.bytes(), b.bytes(), a.pitch(), a.offset()), "")
                    << FormatName(row.src_format) << " -> " << FormatName(row.dst_format) << " mode " << row.flags
                    << " start " << start << " width " << w;
            }
        }
    }
    // Eighteen rows per instruction set, nine pairs times two modes. Without this count, missing
    // rows or an empty table would pass unnoticed.
    EXPECT_EQ(checked, HUX_HasAVX2() ? 36 : 18);
}

}  // namespace
