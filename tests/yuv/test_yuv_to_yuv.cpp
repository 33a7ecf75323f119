// YUV to YUV: every pair of layouts sample by sample, round trips, in place
// against a separate image, pitches, and refusals.
#include "yuv_test_util.h"

namespace {

using namespace hux_yuv_test;

// What each destination sample must hold: luma and chroma as they are, the
// chroma of 4:2:2 rows averaged (truncated) into 4:2:0 blocks.
Sample Want(const Image &src, bool packed_dst, int x, int y)
{
    // Covers the pairs that need no averaging: between 4:2:0 formats chroma is unchanged, and from
    // 4:2:0 to 4:2:2 both rows of a block repeat its one chroma sample.
    Sample s = src.At(x, y);
    if (IsPacked(src.format) && !packed_dst) {
        // y & ~1 is the upper row of the block. With an odd height the last block has one row, and
        // the limit makes it its own partner: with 3 rows, row 2 is averaged with row 2 and keeps
        // its chroma.
        const Sample lower = src.At(x, std::min((y & ~1) + 1, src.h - 1)), upper = src.At(x, y & ~1);
        s.u = (uint8_t)((upper.u + lower.u) >> 1);
        s.v = (uint8_t)((upper.v + lower.v) >> 1);
    }
    return s;
}

// Works on a copy of the sentinel-filled destination, so bytes that belong to no sample keep their
// sentinels and must survive the conversion.
std::vector<uint8_t> Expected(const Image &src, uint32_t format, int pitch, std::vector<uint8_t> dst)
{
    for (int y = 0; y < src.h; ++y) {
        for (int x = 0; x < src.w; ++x) {
            const Sample s = Want(src, IsPacked(format), x, y);
            // Pixels that share a chroma sample get the same offsets for it, so it is stored
            // several times. Want gives each of them the same value, so the order doesn't matter.
            const SampleOffsets o = Offsets(format, src.h, pitch, x, y);
            dst[o.y] = s.y;
            dst[o.u] = s.u;
            dst[o.v] = s.v;
            // A packed group always holds two lumas. At an odd width the second one lies beyond
            // the image but is still written, so it needs a defined expected value.
            if (IsPacked(format) && x == src.w - 1 && (src.w & 1)) {
                // A packed source's unused luma byte moves with its group;
                // from planar, the last pixel fills the group.
                const size_t spare = Offsets(format, src.h, pitch, x + 1, y).y;
                dst[spare] = IsPacked(src.format) ? src.bytes[Offsets(src.format, src.h, src.pitch, x + 1, y).y] : s.y;
            }
        }
    }
    return dst;
}

// The samples of every pixel, for images whose spare bytes differ.
std::vector<uint8_t> Samples(const Image &image)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < image.h; ++y) {
        for (int x = 0; x < image.w; ++x) {
            const Sample s = image.At(x, y);
            out.insert(out.end(), {s.y, s.u, s.v});
        }
    }
    return out;
}

// Hands back the result code of HUX_ConvertPixels, so callers must check it before they look at
// dst.
int Convert(const Image &src, Image &dst)
{
    return HUX_ConvertPixels(src.w, src.h, src.format, src.bytes.data(), src.pitch, dst.format, dst.bytes.data(),
                             dst.pitch);
}

const struct {
    // Widths just below, at and just above 32, then two and four blocks of 32, the last with 2
    // pixels left over. They reach the change from wide steps to the remaining columns, with one,
    // two and three rows.
    int w, h;
} kMoreSizes[] = {{30, 1}, {32, 2}, {33, 3}, {64, 2}, {130, 3}};

TEST(YUVToYUV, EveryPairMatchesTheSamples)
{
    // Collects both tables as pairs, so that one loop runs over them.
    std::vector<std::pair<int, int>> sizes;
    for (const auto &s : kSizes) sizes.emplace_back(s.w, s.h);
    for (const auto &s : kMoreSizes) sizes.emplace_back(s.w, s.h);
    for (int path : kPaths) {
        SimdChoice choice(path);
        for (uint32_t from : kYUVFormats) {
            for (uint32_t to : kYUVFormats) {
                for (const auto &[w, h] : sizes) {
                    for (int pad : {0, 3}) {
                        Image src(from, w, h, pad);
                        src.Randomise((unsigned)(w * 17 + h * 3 + pad));
                        // The destination gets 5 spare bytes where the source has none and 2 where
                        // it has 3. The two paddings are never equal, so a kernel that uses one
                        // pitch for both images fails even between equal formats.
                        const int pitch = RowBytes(to, w) + 5 - pad;
                        std::vector<uint8_t> dst = Sentinels(ImageSize(to, h, pitch));
                        // Passes dst while it still holds only sentinels; after the conversion it
                        // would no longer be a neutral start.
                        const std::vector<uint8_t> want = Expected(src, to, pitch, dst);
                        ASSERT_EQ(HUX_ConvertPixels(w, h, from, src.bytes.data(), src.pitch, to, dst.data(), pitch), 0)
                            << HUX_GetError();
                        ASSERT_EQ(dst, want) << PathName(path) << " " << HUX_GetPixelFormatName(from) << " -> "
                                             << HUX_GetPixelFormatName(to) << " " << w << "x" << h << " pad " << pad;
                    }
                }
            }
        }
    }
}

// Passing 4:2:0 through 4:2:2 loses nothing: each chroma sample c is repeated in two rows, and
// averaging them back gives (c + c) >> 1 = c.
TEST(YUVToYUV, RoundTripsGiveTheImageBack)
{
    for (uint32_t first : kYUVFormats) {
        for (uint32_t second : kYUVFormats) {
            // 4:2:2 through 4:2:0 loses the chroma of every other row.
            if (IsPacked(first) && !IsPacked(second)) continue;
            for (const auto &size : kSizes) {
                // The two images and the way back have different paddings, so no step can rely on
                // equal pitches.
                Image a(first, size.w, size.h, 1), b(second, size.w, size.h, 2), back(first, size.w, size.h);
                a.Randomise(23);
                ASSERT_EQ(Convert(a, b), 0);
                ASSERT_EQ(Convert(b, back), 0);
                // Compares samples, not bytes: paddings differ, and an odd packed row that went
                // through a planar format comes back with its last luma in the spare place.
                EXPECT_EQ(Samples(back), Samples(a))
                    << HUX_GetPixelFormatName(first) << " via " << HUX_GetPixelFormatName(second) << " " << size.w
                    << "x" << size.h;
            }
        }
    }
}

// In place (new pitch or not) gives the samples of a separate image.
TEST(YUVToYUV, InPlaceEqualsOutOfPlace)
{
    for (int path : kPaths) {
        SimdChoice choice(path);
        for (uint32_t from : kYUVFormats) {
            for (uint32_t to : kYUVFormats) {
                // Changing between packed and planar in place is an error, which the Refusals test
                // covers.
                if (IsPacked(from) != IsPacked(to)) continue;
                for (const auto &size : {std::make_pair(35, 5), std::make_pair(6, 4)}) {
                    for (int pad_from : {0, 9}) {
                        // With the source paddings 0 and 9 this makes rows move together, move
                        // apart and stay put. Each direction of movement needs its own copying
                        // order, or rows not yet read are overwritten.
                        for (int pad_to : {0, 4, 9}) {
                            Image src(from, size.first, size.second, pad_from);
                            src.Randomise(31);
                            Image separate(to, size.first, size.second, pad_to);
                            // The separate result serves as the reference here; its own values are
                            // checked in EveryPairMatchesTheSamples.
                            ASSERT_EQ(Convert(src, separate), 0);

                            Image in_place(to, size.first, size.second, pad_to);
                            // The buffer must hold the source before the call and the result after
                            // it, so it takes the larger of the two sizes.
                            in_place.bytes.resize(std::max(in_place.bytes.size(), src.bytes.size()));
                            std::copy(src.bytes.begin(), src.bytes.end(), in_place.bytes.begin());
                            ASSERT_EQ(HUX_ConvertPixels(src.w, src.h, from, in_place.bytes.data(), src.pitch, to,
                                                        in_place.bytes.data(), in_place.pitch),
                                      0);
                            // Only samples can be compared, as the gaps between rows may still
                            // hold bytes of the old image.
                            EXPECT_EQ(Samples(in_place), Samples(separate))
                                << PathName(path) << " " << HUX_GetPixelFormatName(from) << " -> "
                                << HUX_GetPixelFormatName(to) << " pitch " << src.pitch << " -> " << in_place.pitch;
                        }
                    }
                }
            }
        }
    }
}

TEST(YUVToYUV, HandWorkedChroma)
{
    // One 2x3 YUY2 image: rows of U 10, 13 and 200; V 0, 255 and 7.
    const uint8_t yuy2[12] = {1, 10, 2, 0, 3, 13, 4, 255, 5, 200, 6, 7};
    // Six lumas, then two U and two V samples: three rows round up to two chroma rows.
    uint8_t iyuv[10];
    ASSERT_EQ(HUX_ConvertPixels(2, 3, HUX_PIXELFORMAT_YUY2, yuy2, 4, HUX_PIXELFORMAT_IYUV, iyuv, 2), 0);
    // The first chroma row is (10 + 13) >> 1 = 11 and (0 + 255) >> 1 = 127, both cut down from a
    // half. The third row has no partner, so 200 and 7 pass unchanged.
    const uint8_t want[10] = {1, 2, 3, 4, 5, 6, 11, 200, 127, 7};
    EXPECT_EQ(0, memcmp(iyuv, want, sizeof(want)));
}

TEST(YUVToYUV, SameFormatCopiesToANewPitch)
{
    for (uint32_t format : kYUVFormats) {
        Image src(format, 5, 3, 2);
        src.Randomise(41);
        Image dst(format, 5, 3, 7);
        // Replaces the destination's bytes with sentinels before Expected copies them, so the 7
        // spare bytes per row are checked as well.
        dst.bytes = Sentinels(dst.bytes.size());
        const std::vector<uint8_t> want = Expected(src, format, dst.pitch, dst.bytes);
        ASSERT_EQ(Convert(src, dst), 0);
        EXPECT_EQ(dst.bytes, want) << HUX_GetPixelFormatName(format);

        // The same buffer and pitch: nothing to do.
        const std::vector<uint8_t> before = src.bytes;
        // Source and destination are the same memory, so the call must succeed and leave even the
        // padding alone.
        EXPECT_EQ(HUX_ConvertPixels(5, 3, format, src.bytes.data(), src.pitch, format, src.bytes.data(), src.pitch), 0);
        EXPECT_EQ(src.bytes, before);
    }
}

TEST(YUVToYUV, Refusals)
{
    Image planar(HUX_PIXELFORMAT_YV12, 4, 4), packed(HUX_PIXELFORMAT_YUY2, 4, 4);
    planar.Randomise(1);
    packed.Randomise(2);
    // Full copies from before the first call. The test compares them once at the end, so every
    // refusal above must have left both images unchanged.
    const Image planar_before = planar, packed_before = packed;
    EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YV12, planar.bytes.data(), 4, HUX_PIXELFORMAT_YUY2,
                                        planar.bytes.data(), 8),
                      "Can't change YUV plane types in-place");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YUY2, packed.bytes.data(), 8, HUX_PIXELFORMAT_NV12,
                                        packed.bytes.data(), 4),
                      "Can't change YUV plane types in-place");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_EXTERNAL_OES, packed.bytes.data(), 8,
                                        HUX_PIXELFORMAT_YV12, planar.bytes.data(), 4),
                      "HUX_ConvertPixels_YUV_to_YUV: Unsupported YUV conversion: HUX_PIXELFORMAT_EXTERNAL_OES -> "
                      "HUX_PIXELFORMAT_YV12");
    // Equal formats take the copying route, which reports the format in its own words. The
    // addresses differ on purpose, since one shared address would count as nothing to do.
    EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_EXTERNAL_OES, packed.bytes.data(), 8,
                                        HUX_PIXELFORMAT_EXTERNAL_OES, planar.bytes.data(), 4),
                      "HUX_ConvertPixels_YUV_to_YUV_Copy: Unsupported YUV format: HUX_PIXELFORMAT_EXTERNAL_OES");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YUY2, packed.bytes.data(), -8, HUX_PIXELFORMAT_YV12,
                                        planar.bytes.data(), 4),
                      "Parameter 'src_pitch' is invalid");
    EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YUY2, packed.bytes.data(), 8, HUX_PIXELFORMAT_YV12,
                                        planar.bytes.data(), -4),
                      "Parameter 'dst_pitch' is invalid");
    {
        // In place, planar to NV needs a copy of the chroma.
        FailingAllocations fail(0);
        // The chroma of this 4x4 YV12 image is V in bytes 16 to 19 and U in 20 to 23. NV12 pairs
        // also start at byte 16, so writing the first pair would destroy the second V sample
        // unless the chroma is copied away first.
        EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YV12, planar.bytes.data(), 4, HUX_PIXELFORMAT_NV12,
                                            planar.bytes.data(), 4),
                          "Out of memory");
        // A pitch of 6 would also move the luma rows. As planar must be unchanged at the end, the
        // failed allocation has to be noticed before any row moves.
        EXPECT_FAILS_WITH(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_YV12, planar.bytes.data(), 4, HUX_PIXELFORMAT_NV21,
                                            planar.bytes.data(), 6),
                          "Out of memory");
    }
    // Equal formats at one address need nothing, whatever the format.
    EXPECT_EQ(HUX_ConvertPixels(4, 4, HUX_PIXELFORMAT_EXTERNAL_OES, packed.bytes.data(), 8,
                                HUX_PIXELFORMAT_EXTERNAL_OES, packed.bytes.data(), 8),
              0);
    EXPECT_EQ(planar.bytes, planar_before.bytes);
    EXPECT_EQ(packed.bytes, packed_before.bytes);
}

TEST(YUVToYUV, EmptyImagesWriteNothing)
{
    // The source holds real bytes that differ from an untouched destination, so copying any of
    // them would show.
    std::vector<uint8_t> src(64, 0x80), dst = Sentinels(64);
    const std::vector<uint8_t> before = dst;
    for (uint32_t from : kYUVFormats) {
        // Includes equal formats, so the plain copy must accept an empty size too.
        for (uint32_t to : kYUVFormats) {
            EXPECT_EQ(HUX_ConvertPixels(0, 4, from, src.data(), 8, to, dst.data(), 8), 0);
            EXPECT_EQ(HUX_ConvertPixels(4, 0, from, src.data(), 8, to, dst.data(), 8), 0);
        }
    }
    EXPECT_EQ(dst, before);
}

// Sample values are checked elsewhere; here a read or write past either buffer's end hits an
// inaccessible page and crashes the test.
TEST(YUVToYUV, ReadsAndWritesStayInsideExactBuffers)
{
    for (int path : kPaths) {
        SimdChoice choice(path);
        for (uint32_t from : kYUVFormats) {
            for (uint32_t to : kYUVFormats) {
                for (const auto &size : kSizes) {
                    Image src(from, size.w, size.h);
                    src.Randomise(3);
                    GuardedBuffer in(src.bytes.size());
                    memcpy(in.AtEnd(), src.bytes.data(), src.bytes.size());
                    // The tightest pitch the format allows, so the image fills its buffer to the
                    // last byte and the final row has no padding to hide an overrun.
                    const int pitch = RowBytes(to, size.w);
                    GuardedBuffer out(ImageSize(to, size.h, pitch));
                    EXPECT_EQ(HUX_ConvertPixels(size.w, size.h, from, in.AtEnd(), src.pitch, to, out.AtEnd(), pitch),
                              0);
                }
            }
        }
    }
}

}  // namespace
