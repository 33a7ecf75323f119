// Sample-type converters: the vector blocks round where the scalar rule
// truncates, and which rule a sample meets depends on its alignment.
#include <climits>

#include "audio_test_util.h"

using namespace hux_test;

namespace {

// Converts count floats, all equal to x, starting offset bytes past a
// 16-byte boundary; returns the destination samples as int64.
std::vector<int64_t> FromFloatRun(HUX_AudioFormat df, float x, int count, size_t offset)
{
    HUX_AudioCVT cvt;
    EXPECT_EQ(HUX_BuildAudioCVT(&cvt, HUX_AUDIO_F32, 1, 8000, df, 1, 8000), 1);
    AlignedBuffer buf(count * 4, offset);
    for (int i = 0; i < count; ++i) buf.Set<float>(i, x);
    cvt.buf = buf.data();
    cvt.len = count * 4;
    EXPECT_EQ(HUX_ConvertAudio(&cvt), 0);
    std::vector<int64_t> out;
    for (int i = 0; i < count; ++i) {
        switch (df) {
        case HUX_AUDIO_S8: out.push_back(buf.Get<int8_t>(i)); break;
        case HUX_AUDIO_U8: out.push_back(buf.Get<uint8_t>(i)); break;
        case HUX_AUDIO_S16: out.push_back(buf.Get<int16_t>(i)); break;
        case HUX_AUDIO_U16: out.push_back(buf.Get<uint16_t>(i)); break;
        default: out.push_back(buf.Get<int32_t>(i)); break;
        }
    }
    return out;
}

struct EndPoint {
    HUX_AudioFormat format;
    float x;
    int64_t scalar, vector;
};

TEST(AudioTypeCVT, ScalarTruncatesVectorRounds)
{
    const EndPoint cases[] = {
        {HUX_AUDIO_S8, -1.0f, -128, -127},
        {HUX_AUDIO_S8, 1.0f, 127, 127},
        {HUX_AUDIO_S8, 0.5f, 63, 64},
        {HUX_AUDIO_U8, -1.0f, 0, 0},
        {HUX_AUDIO_U8, 1.0f, 255, 254},
        {HUX_AUDIO_S16, -1.0f, -32768, -32767},
        {HUX_AUDIO_S16, 1.0f, 32767, 32767},
        {HUX_AUDIO_S16, 0.5f, 16383, 16384},
        {HUX_AUDIO_S16, 3.0f, 32767, 32767},
        {HUX_AUDIO_S16, -7.0f, -32768, -32767},
        {HUX_AUDIO_U16, -1.0f, 0, 1},
        {HUX_AUDIO_U16, 1.0f, 65535, 65535},
        {HUX_AUDIO_S32, -1.0f, INT32_MIN, -8388607LL * 256},
        {HUX_AUDIO_S32, 1.0f, INT32_MAX, 8388607LL * 256},
        {HUX_AUDIO_S32, 0.5f, 4194303LL * 256, 4194304LL * 256},
    };
    for (const EndPoint &c : cases) {
        // Three samples never fill a block; 32 aligned samples are all blocks.
        for (int64_t v : FromFloatRun(c.format, c.x, 3, 0)) EXPECT_EQ(v, c.scalar) << c.format << " " << c.x;
        for (int64_t v : FromFloatRun(c.format, c.x, 32, 0)) EXPECT_EQ(v, c.vector) << c.format << " " << c.x;
    }
}

TEST(AudioTypeCVT, AlignmentChoosesTheRule)
{
    // Aligned: one block of 8, then the last 3 by the scalar rule.
    std::vector<int64_t> s16 = FromFloatRun(HUX_AUDIO_S16, 0.5f, 11, 0);
    EXPECT_EQ(s16, (std::vector<int64_t>{16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16383, 16383, 16383}));
    // Narrowing from a misaligned start: input and output are never aligned
    // together, so every sample takes the scalar rule.
    for (int64_t v : FromFloatRun(HUX_AUDIO_S16, 0.5f, 40, 4)) EXPECT_EQ(v, 16383);
    for (int64_t v : FromFloatRun(HUX_AUDIO_U8, 1.0f, 40, 8)) EXPECT_EQ(v, 255);
    // At an odd start no output sample is ever aligned.
    for (int64_t v : FromFloatRun(HUX_AUDIO_S16, 0.5f, 40, 1)) EXPECT_EQ(v, 16383);
    for (int64_t v : FromFloatRun(HUX_AUDIO_S32, 1.0f, 12, 3)) EXPECT_EQ(v, INT32_MAX);
    // Same size: scalar up to the boundary, then blocks of 4, then scalar.
    std::vector<int64_t> s32 = FromFloatRun(HUX_AUDIO_S32, 1.0f, 12, 4);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(s32[i], (i < 3 || i == 11) ? INT32_MAX : 8388607LL * 256) << i;
}

template <typename T>
void CheckWidening(HUX_AudioFormat sf, size_t offset, int count, float (*rule)(T))
{
    HUX_AudioCVT cvt;
    ASSERT_EQ(HUX_BuildAudioCVT(&cvt, sf, 1, 8000, HUX_AUDIO_F32, 1, 8000), 1);
    AlignedBuffer buf(count * 4, offset);
    std::vector<T> copy;
    for (int i = 0; i < count; ++i) {
        copy.push_back((T)(i * 977 + 13));
        buf.Set<T>(i, copy.back());
    }
    cvt.buf = buf.data();
    cvt.len = count * (int)sizeof(T);
    ASSERT_EQ(HUX_ConvertAudio(&cvt), 0);
    ASSERT_EQ(cvt.len_cvt, count * 4);
    for (int i = 0; i < count; ++i) EXPECT_EQ(buf.Get<float>(i), rule(copy[i])) << "sample " << i;
}

TEST(AudioTypeCVT, WideningInPlaceAtAnyAlignment)
{
    for (size_t offset : {0, 1, 2, 6, 12}) {
        CheckWidening<int8_t>(HUX_AUDIO_S8, offset, 45, [](int8_t x) { return x * 0.0078125f; });
        CheckWidening<uint8_t>(HUX_AUDIO_U8, offset, 45, [](uint8_t x) { return x * 0.0078125f - 1.0f; });
        if (offset % 2 == 0) {
            CheckWidening<int16_t>(HUX_AUDIO_S16, offset, 37, [](int16_t x) { return x * 0.000030517578125f; });
            CheckWidening<uint16_t>(HUX_AUDIO_U16, offset, 37,
                                    [](uint16_t x) { return x * 0.000030517578125f - 1.0f; });
        }
        if (offset % 4 == 0) {
            CheckWidening<int32_t>(HUX_AUDIO_S32, offset, 23,
                                   [](int32_t x) { return (float)(x >> 8) * 1.1920930376163597e-07f; });
        }
    }
}

TEST(AudioTypeCVT, S32ScaleIsTheFloatNearestOneOver8388607)
{
    const float scale = 1.1920930376163597e-07f;
    uint32_t bits;
    std::memcpy(&bits, &scale, 4);
    EXPECT_EQ(bits, 0x34000001u);
    std::vector<int32_t> in = {INT32_MAX, INT32_MIN};
    std::vector<float> out = FromBytes<float>(ConvertOnce(HUX_AUDIO_S32, 1, 8000, HUX_AUDIO_F32, 1, 8000, Bytes(in)));
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0000001192092896f);
}

}  // namespace
