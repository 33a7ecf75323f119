// Every pair of formats, with every kind of blit attribute, odd and scaled
// sizes, through the upper blits: the destination bytes (row padding and
// the pixels around the rectangle included) must be the model's for the
// blitter the selection chose. Run again under restricted processor
// features so that every member is reached.
#include <cstdlib>
#include <set>
#include <sstream>

#include "blit_fixture.h"
#include "hux_test_process.h"

namespace {

using namespace blittest;

struct Attributes {
    const char *name;
    bool key;
    HUX_BlendMode blend;
    uint8_t r, g, b, a;
};

// Surface alphas 128 and 0 have rows of their own because the model treats them apart: halving at
// 128, and no work at all at 0 in GenericAlpha.
const Attributes kAttributes[] = {
    {"none", false, HUX_BLENDMODE_NONE, 255, 255, 255, 255},
    {"key", true, HUX_BLENDMODE_NONE, 255, 255, 255, 255},
    {"blend", false, HUX_BLENDMODE_BLEND, 255, 255, 255, 255},
    {"add", false, HUX_BLENDMODE_ADD, 255, 255, 255, 255},
    {"mod", false, HUX_BLENDMODE_MOD, 255, 255, 255, 255},
    {"mul", false, HUX_BLENDMODE_MUL, 255, 255, 255, 255},
    {"colour modulation", false, HUX_BLENDMODE_NONE, 200, 100, 50, 255},
    {"alpha modulation", false, HUX_BLENDMODE_NONE, 255, 255, 255, 128},
    {"surface alpha", false, HUX_BLENDMODE_BLEND, 255, 255, 255, 100},
    {"surface alpha 128", false, HUX_BLENDMODE_BLEND, 255, 255, 255, 128},
    {"surface alpha 0", false, HUX_BLENDMODE_BLEND, 255, 255, 255, 0},
    {"key and surface alpha", true, HUX_BLENDMODE_BLEND, 255, 255, 255, 77},
    {"modulated add", false, HUX_BLENDMODE_ADD, 200, 100, 50, 150},
    {"key and blend", true, HUX_BLENDMODE_BLEND, 255, 255, 255, 255},
    {"key and modulated mul", true, HUX_BLENDMODE_MUL, 10, 250, 128, 200},
};

struct Size {
    int sw, sh, dw, dh;
};

// Odd sizes, one past a 64-pixel chunk, and scalings both ways.
const Size kSizes[] = {{1, 1, 1, 1}, {9, 3, 9, 3}, {70, 2, 70, 2}, {5, 3, 13, 2}, {11, 4, 3, 5}};

bool Indexed(uint32_t f)
{
    return HUX_ISPIXELFORMAT_INDEXED(f);
}

// Whether the rules leave a combination without a blitter.
bool Unsupported(const HUX_PixelFormat *S, const HUX_PixelFormat *D, int flags)
{
    // The RLE bits do not affect whether a blitter exists, so they are removed before the exact
    // comparisons below.
    const int f = flags & ~HUX_COPY_RLE_MASK;
    if (D->BitsPerPixel < 8) return true;
    const bool wide = S->format == HUX_PIXELFORMAT_ARGB2101010 || D->format == HUX_PIXELFORMAT_ARGB2101010;
    // Indexed sources are settled completely in this branch, so the rules for indexed destinations
    // further down see only sources with direct colour.
    if (Indexed(S->format)) {
        const int n = D->BytesPerPixel;
        if (wide && f != 0 && f != HUX_COPY_COLORKEY) return true;
        // A 4-bit source has blitters only for 4-byte destinations, and only plain or with a key.
        if (S->BitsPerPixel == 4) return n != 4 || (f != 0 && f != HUX_COPY_COLORKEY);
        if (f == 0 || f == HUX_COPY_COLORKEY) return false;
        return !((f == 0x12 || f == 0x112) && n >= 2);
    }
    if (Indexed(D->format)) {
        if (wide) return true;
        if (f == 0 || f == HUX_COPY_COLORKEY || f == HUX_COPY_BLEND) return false;
        // Surface alpha onto an indexed destination is refused when the source has alpha of its
        // own.
        return !((f == 0x12 || f == 0x112) && !S->Amask);
    }
    return false;
}

// Makes about a third of the source rectangle's pixels carry the key's
// colour (with other alpha bits, where there are any); returns the key.
uint32_t PlantKey(Canvas &src, const HUX_Rect &r, std::mt19937 &rng)
{
    const HUX_PixelFormat *f = src.get()->format;
    if (f->BitsPerPixel < 8) {
        // Nothing is planted for packed formats; the key is simply a random index in range, such
        // as 0..15 at 4 bits.
        return rng() & ((1u << f->BitsPerPixel) - 1);  // every index recurs anyway
    }
    const int bpp = f->BytesPerPixel;
    uint8_t *first = src.pixels() + (ptrdiff_t)r.y * src.pitch() + (ptrdiff_t)r.x * bpp;
    // The key is the first pixel's raw value, so at least that pixel matches, even in the 1x1
    // case.
    const uint32_t key = blitref::ReadRaw(first, bpp);
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x) {
            if (rng() % 3 == 0) {
                // Random alpha under the same colour tells the masked comparison, which ignores
                // alpha, from those that compare the whole word.
                uint32_t v = (key & ~f->Amask) | ((uint32_t)rng() & f->Amask);
                blitref::WriteRaw(src.pixels() + (ptrdiff_t)(r.y + y) * src.pitch() + (ptrdiff_t)(r.x + x) * bpp, bpp,
                                  v);
            }
        }
    }
    return key;
}

void SetAttributes(HUX_Surface *s, const Attributes &at, uint32_t key)
{
    // ASSERT_EQ returns only from this helper. The caller carries on after a failure here, but the
    // failure stays recorded and ends the matrix after the case.
    ASSERT_EQ(HUX_SetColorKey(s, at.key ? 1 : 0, key), 0) << HUX_GetError();
    ASSERT_EQ(HUX_SetSurfaceColorMod(s, at.r, at.g, at.b), 0);
    ASSERT_EQ(HUX_SetSurfaceAlphaMod(s, at.a), 0);
    ASSERT_EQ(HUX_SetSurfaceBlendMode(s, at.blend), 0);
}

// Blits one case and compares with the model; returns the member used.
std::string CheckOne(uint32_t sf, uint32_t df, const Size &z, const Attributes &at, unsigned seed)
{
    // The contents, key and sizes of the canvases follow from the seed, so a failing case can be
    // repeated exactly.
    std::mt19937 rng(seed);
    Canvas src(z.sw + 5, z.sh + 2, sf, (int)(rng() % 9), (int)(rng() % 16), seed);
    Canvas dst(z.dw + 4, z.dh + 2, df, (int)(rng() % 9), (int)(rng() % 16), seed + 1);
    EXPECT_TRUE(src.get() && dst.get());
    if (!src.get() || !dst.get()) return "";
    // The offsets leave a border on every side: the source canvas is 5 wider and starts at 3, so
    // two columns remain on the right. A write outside the destination rectangle thus lands in
    // bytes that are compared.
    const HUX_Rect sr = {3, 1, z.sw, z.sh};
    HUX_Rect dr = {2, 1, z.dw, z.dh};
    const uint32_t key = at.key ? PlantKey(src, sr, rng) : 0;
    SetAttributes(src.get(), at, key);
    // The snapshot must follow PlantKey, which writes into the source; taken earlier, it would
    // report the planted pixels as a change.
    const std::vector<uint8_t> src_before = src.bytes();
    // The model draws into this copy of the destination as it was before the blit, since blending
    // and skipped pixels depend on the old contents.
    std::vector<uint8_t> want = dst.bytes();

    const bool scaled = z.sw != z.dw || z.sh != z.dh;
    HUX_ClearError();
    const int result =
        scaled ? HUX_UpperBlitScaled(src.get(), &sr, dst.get(), &dr) : HUX_UpperBlit(src.get(), &sr, dst.get(), &dr);
    // Flags and blitter are read from the map only after the blit, so that the model follows the
    // choice made for this very call.
    const int flags = src.get()->map->info.flags;
    // A refused blit must fail with this exact message and leave all destination bytes alone. The
    // empty name keeps it out of the reached set.
    if (Unsupported(src.get()->format, dst.get()->format, flags)) {
        EXPECT_EQ(result, -1);
        EXPECT_STREQ(HUX_GetError(), "Blit combination not supported");
        EXPECT_EQ(dst.bytes(), want);
        return "";
    }
    EXPECT_EQ(result, 0) << HUX_GetError();
    EXPECT_EQ(dr.x, 2);
    EXPECT_EQ(dr.w, z.dw);

    std::string name;
    blitref::Job job = JobFor(src, sr, dst, dr, want, src.get()->map->info);
    // This case is compared with the plain stretcher instead of the map's function: same
    // direct-colour format on both sides, different sizes, and none of the flag bits in 0x1F3.
    if (scaled && !(flags & 0x1F3) && sf == df && !Indexed(sf)) {
        name = "HUX_SoftStretch";
        blitref::Stretch(job);
    } else {
        const blitref::Member *m = blitref::FindMember((HUX_BlitFunc)src.get()->map->data);
        EXPECT_NE(m, nullptr) << "an unknown blitter";
        // EXPECT_NE does not stop the function, so this return guards the use of m below.
        if (!m) return "";
        name = m->name;
        m->rule(job);
    }
    EXPECT_EQ(src.bytes(), src_before) << "the source changed";
    const std::string diff = FirstDifference(dst.bytes(), want, dst.pitch(), dst.offset());
    EXPECT_EQ(diff, "") << name;
    return name;
}

TEST(BlitMatrix, EveryPairAttributeAndSizeMatchesTheRules)
{
    std::set<std::string> reached;
    unsigned seed = 1;
    for (uint32_t sf : AllFormats()) {
        for (uint32_t df : AllFormats()) {
            for (const Size &z : kSizes) {
                for (const Attributes &at : kAttributes) {
                    SCOPED_TRACE(::testing::Message() << FormatName(sf) << " -> " << FormatName(df) << ", " << at.name
                                                      << ", " << z.sw << "x" << z.sh << " -> " << z.dw << "x" << z.dh);
                    const std::string name = CheckOne(sf, df, z, at, seed++);
                    if (!name.empty()) reached.insert(name);
                    // Each case uses the next seed, so the contents vary between cases but not
                    // between runs.
                    if (::testing::Test::HasFailure()) return;  // the first case tells enough
                }
            }
        }
    }
    // Set by RunUnder for child runs; MembersUnder collects the names from these lines, so the
    // prefix must match there.
    if (getenv("HUX_BLIT_TEST_MEMBERS")) {
        for (const std::string &name : reached) printf("member: %s\n", name.c_str());
    }
}

// In a child run: the feature mask the selection uses, then again after
// the variable changed.
class FeatureReport : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!getenv("HUX_BLIT_TEST_MEMBERS")) return;
        printf("features: %d\n", HUX_GetBlitCPUFeatures());
        // The variable is overwritten to show that the mask does not follow later changes: both
        // lines must report the same number.
        setenv("HUX_BLIT_CPU_FEATURES", "31", 1);
        printf("features later: %d\n", HUX_GetBlitCPUFeatures());
    }
};
::testing::Environment *const feature_report = ::testing::AddGlobalTestEnvironment(new FeatureReport);

// The output of a child run of this program with the given mask.
hux_test::ProcessResult RunUnder(const char *mask, const char *filter)
{
    // The program starts itself again in a new process, because the mask is fixed once per process
    // and could not be varied within this one.
    return hux_test::RunProcess({"/proc/self/exe", std::string("--gtest_filter=") + filter},
                                {std::string("HUX_BLIT_CPU_FEATURES=") + mask, "HUX_BLIT_TEST_MEMBERS=1"});
}

std::set<std::string> MembersUnder(const char *mask)
{
    // The filter leaves out the BlitFeatures tests, which would otherwise start children of their
    // own without end.
    const hux_test::ProcessResult r = RunUnder(mask, "BlitMatrix.EveryPair*:BlitCopy.*");
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 4000);
    std::set<std::string> names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Eight is the length of the prefix, the space included; other lines of the test output
        // are ignored.
        if (line.rfind("member: ", 0) == 0) names.insert(line.substr(8));
    }
    return names;
}

TEST(BlitFeatures, EveryMaskReachesItsMembers)
{
    const struct {
        const char *mask;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"0",
         {"BlitRGBtoRGBPixelAlpha", "BlitRGBtoRGBSurfaceAlpha", "Blit565to565SurfaceAlpha", "Blit555to555SurfaceAlpha"},
         {"BlitRGBtoRGBPixelAlphaMMX", "BlitRGBtoRGBSurfaceAlphaMMX", "Blit565to565SurfaceAlphaMMX",
          "BlitRGBtoRGBPixelAlphaMMX3DNOW"}},
        {"1",
         {"BlitRGBtoRGBPixelAlphaMMX", "BlitRGBtoRGBSurfaceAlphaMMX", "Blit565to565SurfaceAlphaMMX",
          "Blit555to555SurfaceAlphaMMX"},
         {"BlitRGBtoRGBPixelAlphaMMX3DNOW", "Blit565to565SurfaceAlpha"}},
        {"3", {"BlitRGBtoRGBPixelAlphaMMX3DNOW"}, {"BlitRGBtoRGBPixelAlphaMMX"}},
        {"4", {"HUX_BlitCopy"}, {"BlitRGBtoRGBPixelAlphaMMX"}},
        {"13",
         {"HUX_BlendRow_ARGB8888_ARGB8888_Blend", "HUX_BlendRow_ABGR8888_ARGB8888_Blend",
          "HUX_BlendRow_RGB888_ABGR8888_Blend", "HUX_BlendRow_ARGB8888_ABGR8888_Add", "BlitRGBtoRGBPixelAlphaMMX"},
         {"BlitRGBtoRGBPixelAlphaMMX3DNOW", "BlitRGBtoRGBPixelAlpha", "HUX_BlendRow_ARGB8888_ARGB8888_Blend_AVX2"}},
        {"77",
         {"HUX_BlendRow_ARGB8888_ARGB8888_Blend_AVX2", "HUX_BlendRow_RGB888_RGB888_Add_AVX2"},
         {"HUX_BlendRow_ARGB8888_ARGB8888_Blend"}},
        {"12",
         {"BlitRGBtoRGBPixelAlpha", "HUX_BlendRow_ARGB8888_ABGR8888_Blend"},
         {"HUX_BlendRow_ARGB8888_ARGB8888_Blend", "BlitRGBtoRGBPixelAlphaMMX"}},
    };
    std::set<std::string> all;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        // Without AVX2 in the processor this case would miss its expected members, so it is
        // skipped, and the final check leaves out the AVX2 names as well.
        if ((atoi(c.mask) & HUX_BLIT_CPU_AVX2) && !HUX_HasAVX2()) continue;  // the mask cannot give AVX2
        const std::set<std::string> got = MembersUnder(c.mask);
        for (const std::string &name : c.present) EXPECT_TRUE(got.count(name)) << name;
        for (const std::string &name : c.absent) EXPECT_FALSE(got.count(name)) << name;
        all.insert(got.begin(), got.end());
    }
    // Between them the masks reach every named member of the families; the
    // generated rows have their own test, since the families serve many of
    // their requests first.
    for (const blitref::Member &m : blitref::Members()) {
        // HUX_Blit_Slow shares the prefix of the generated rows but must still be reached, hence
        // the exception. HUX_BlitCopy lacks the second underscore and is checked like the rest.
        if (m.name.rfind("HUX_Blit_", 0) == 0 && m.name != "HUX_Blit_Slow") continue;
        if (m.name.find("_AVX2") != std::string::npos && !HUX_HasAVX2()) continue;
        EXPECT_TRUE(all.count(m.name)) << m.name << " is never chosen";
    }
}

// The mask is the variable's value read with "%u", fixed for the process.
TEST(BlitFeatures, MaskIsReadWithPercentU)
{
    const struct {
        const char *value;
        const char *expect;
    } cases[] = {{"5", "5"}, {"0", "0"}, {"not a number", "0"}, {"12abc", "12"}};
    for (const auto &c : cases) {
        // One test is enough here, since the numbers are printed by the environment's TearDown
        // after the tests have run.
        const hux_test::ProcessResult r = RunUnder(c.value, "GeneratedTable.RowsFollowTheirRule");
        EXPECT_EQ(r.status, 0) << c.value << "\n" << r.out.substr(0, 2000);
        // The newline is part of the search, so an expected 5 cannot be satisfied by a longer
        // number that begins with 5.
        EXPECT_NE(r.out.find(std::string("features: ") + c.expect + "\n"), std::string::npos) << c.value << "\n"
                                                                                              << r.out;
        EXPECT_NE(r.out.find(std::string("features later: ") + c.expect + "\n"), std::string::npos) << c.value;
    }
}

}  // namespace
