// Audio streams: the same result as the one-shot chain however the input is
// cut, staging and look-ahead, flush, clear and the argument checks.
#include <random>

#include "audio_test_util.h"
#include "hux_alloc_check.h"

using namespace hux_test;

namespace {

// Pushes source bytes into audio streams in pieces, drains what becomes available and compares
// bytes, lengths or a fitted sine with what is expected. A stream holds back input that its
// resampler still needs, so tests that want the complete output call flush after the last put and
// before the final get. Signal makes input through the one-shot chain, NewStream and GetAll wrap
// creation and draining, and the Stream pointer frees each handle when it goes out of scope.
// Settings travel as a source format, channel count and rate followed by the same three for the
// destination.
struct StreamDeleter {
    void operator()(HUX_AudioStream *s) const { HUX_FreeAudioStream(s); }
};
using Stream = std::unique_ptr<HUX_AudioStream, StreamDeleter>;

Stream NewStream(HUX_AudioFormat sf, int sc, int sr, HUX_AudioFormat df, int dc, int dr)
{
    Stream s(HUX_NewAudioStream(sf, (uint8_t)sc, sr, df, (uint8_t)dc, dr));
    // A failed creation is recorded without ending the test, and the caller then receives an empty
    // pointer.
    EXPECT_NE(s, nullptr) << HUX_GetError();
    return s;
}

std::vector<uint8_t> GetAll(HUX_AudioStream *s, int frame_size)
{
    // The available byte count decides the size of the get, so one call must empty the stream. A
    // count that is not a whole number of destination frames would mean that a frame had been
    // split.
    std::vector<uint8_t> out(HUX_AudioStreamAvailable(s));
    EXPECT_EQ((int)out.size() % frame_size, 0);
    // An empty vector may have a null data pointer, which the get would refuse as an invalid
    // buffer.
    if (out.empty()) return out;
    EXPECT_EQ(HUX_AudioStreamGet(s, out.data(), (int)out.size()), (int)out.size());
    return out;
}

// Source bytes of a two-tone signal in any format, through the chain.
std::vector<uint8_t> Signal(HUX_AudioFormat f, int channels, int rate, size_t frames)
{
    // The lower tone is 50 Hz higher in each further channel and the 5000 Hz tone is shifted in
    // phase, so swapped or mixed channels change the bytes. The amplitudes add up to 0.7 at most,
    // which keeps the integer formats away from their limits.
    std::vector<float> v(frames * channels);
    for (size_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            v[n * channels + c] = (float)(0.4 * std::sin(2 * M_PI * (440.0 + 50 * c) * n / rate) +
                                          0.3 * std::sin(2 * M_PI * 5000.0 * n / rate + c));
    return ConvertOnce(HUX_AUDIO_F32, channels, rate, f, channels, rate, Bytes(v));
}

// One conversion, with the source side first and the destination side second.
struct Config {
    HUX_AudioFormat sf;
    int sc, sr;
    HUX_AudioFormat df;
    int dc, dr;
};

// Float output, so that the vector and scalar rules of a final integer
// conversion cannot tell the two apart by where samples land.
const Config kSameAsOneShot[] = {
    {HUX_AUDIO_F32, 2, 44100, HUX_AUDIO_F32, 2, 48000},    {HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_F32, 2, 48000},
    {HUX_AUDIO_F32, 2, 48000, HUX_AUDIO_F32, 2, 22050},    {HUX_AUDIO_S16MSB, 6, 48000, HUX_AUDIO_F32, 2, 44100},
    {HUX_AUDIO_U8, 1, 8000, HUX_AUDIO_F32MSB, 1, 22050},   {HUX_AUDIO_S32, 1, 22050, HUX_AUDIO_F32, 2, 44100},
    {HUX_AUDIO_F32, 2, 32000, HUX_AUDIO_F32, 6, 44100},    {HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_F32, 1, 44100},
    {HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16MSB, 2, 44100}, {HUX_AUDIO_U16MSB, 2, 44100, HUX_AUDIO_F32, 2, 48000},
    {HUX_AUDIO_U16LSB, 1, 48000, HUX_AUDIO_F32, 1, 8000},
};

TEST(AudioStream, SameBytesAsOneShotForAnyChunking)
{
    // A fixed seed makes the chunk sizes and drain points the same on each run, so a failure can
    // be repeated.
    std::mt19937 rng(7);
    for (const Config &c : kSameAsOneShot) {
        // Puts must be made of whole source frames, so positions are counted in frames and turned
        // into bytes here: S16MSB with 6 channels gives 2 * 6 = 12 bytes.
        const int src_frame = HUX_AUDIO_BITSIZE(c.sf) / 8 * c.sc;
        const int dst_frame = HUX_AUDIO_BITSIZE(c.df) / 8 * c.dc;
        const size_t frames = 20011;
        const std::vector<uint8_t> in = Signal(c.sf, c.sc, c.sr, frames);
        const std::vector<uint8_t> once = ConvertOnce(c.sf, c.sc, c.sr, c.df, c.dc, c.dr, in);

        // The limits range from single frames, which make the stream gather input over many puts,
        // to 30000, which is more than the whole signal and so can deliver it in very few.
        for (int max_chunk : {1, 37, 700, 5000, 30000}) {
            Stream s = NewStream(c.sf, c.sc, c.sr, c.df, c.dc, c.dr);
            std::vector<uint8_t> out;
            for (size_t pos = 0; pos < frames;) {
                // Gives 1 to max_chunk frames, cut to what is left. A zero-length chunk cannot
                // occur, so the loop always advances.
                const size_t n = std::min(frames - pos, (size_t)(rng() % max_chunk + 1));
                ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data() + pos * src_frame, (int)(n * src_frame)), 0);
                pos += n;
                // Draining after about one put in four lets output pile up between gets in some
                // places and be taken at once in others; neither may change the bytes.
                if (rng() % 4 == 0) {
                    std::vector<uint8_t> part = GetAll(s.get(), dst_frame);
                    out.insert(out.end(), part.begin(), part.end());
                }
            }
            // The last frames are still held back for look-ahead or staged at this point, and
            // without the flush the output would be shorter than the one-shot result.
            ASSERT_EQ(HUX_AudioStreamFlush(s.get()), 0);
            std::vector<uint8_t> rest = GetAll(s.get(), dst_frame);
            out.insert(out.end(), rest.begin(), rest.end());
            ASSERT_EQ(out.size(), once.size()) << c.sr << " -> " << c.dr << ", chunks up to " << max_chunk;
            // Comparing to a bool keeps a failure message down to the configuration instead of
            // printing two large byte vectors.
            EXPECT_TRUE(out == once) << c.sf << "/" << c.sc << "/" << c.sr << " -> " << c.df << "/" << c.dc << "/"
                                     << c.dr << ", chunks up to " << max_chunk;
        }
    }
}

TEST(AudioStream, SameFormatPassesStraightThrough)
{
    Stream s = NewStream(HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16, 2, 44100);
    const std::vector<uint8_t> in = Signal(HUX_AUDIO_S16, 2, 44100, 3000);
    // There is no flush: with no rate change nothing is held back, so all 12000 bytes must be
    // readable straight after the put.
    ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data(), (int)in.size()), 0);
    EXPECT_EQ(GetAll(s.get(), 4), in);
}

TEST(AudioStream, StagingAndLookAhead)
{
    // 8000 -> 22050 holds back 512 frames (2048 bytes of S16 stereo).
    Stream s = NewStream(HUX_AUDIO_S16, 2, 8000, HUX_AUDIO_S16, 2, 22050);
    const std::vector<uint8_t> in = Signal(HUX_AUDIO_S16, 2, 8000, 1049);
    // 1000 bytes are 250 frames, and the next 1048 bytes bring the total to exactly 512 frames.
    // That only fills the look-ahead, so nothing can be read yet.
    ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data(), 1000), 0);
    EXPECT_EQ(HUX_AudioStreamAvailable(s.get()), 0);
    ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data() + 1000, 1048), 0);
    EXPECT_EQ(HUX_AudioStreamAvailable(s.get()), 0);
    // The frames that lie inside the first 512 input frames: 512 * 22050 / 8000 rounded up.
    ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data() + 2048, 2048), 0);
    // With 1024 frames in, the last 512 are held back and the first 512 yield output. Output
    // positions start at 0 and the limit is 1411.2, so positions 0 to 1411 fit, which makes 1412
    // frames.
    EXPECT_EQ(HUX_AudioStreamAvailable(s.get()), 1412 * 4);
    // 25 more frames are accepted but stay staged, so the available count does not move.
    ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data() + 4096, 100), 0);
    EXPECT_EQ(HUX_AudioStreamAvailable(s.get()), 1412 * 4);
    // The flush gives the length of the whole input: 1049 * 22050 / 8000.
    ASSERT_EQ(HUX_AudioStreamFlush(s.get()), 0);
    // 1024 + 25 = 1049 frames give 2891.3, cut to 2891. This total covers the staged frames and
    // the look-ahead, and includes the 1412 frames already waiting.
    EXPECT_EQ(HUX_AudioStreamAvailable(s.get()), 2891 * 4);
}

TEST(AudioStream, FlushReleasesTheLookAheadWhenNothingIsStaged)
{
    Stream s = NewStream(HUX_AUDIO_S16, 2, 8000, HUX_AUDIO_S16, 2, 22050);
    const std::vector<uint8_t> in = Signal(HUX_AUDIO_S16, 2, 8000, 512);
    ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data(), (int)in.size()), 0);
    EXPECT_EQ(HUX_AudioStreamAvailable(s.get()), 0);
    ASSERT_EQ(HUX_AudioStreamFlush(s.get()), 0);
    // The whole input gives 512 * 22050 / 8000 = 1411.2, cut to 1411 at a flush. This is one less
    // than the 1412 frames those same 512 input frames give in mid-stream, where the count is
    // rounded up.
    EXPECT_EQ(HUX_AudioStreamAvailable(s.get()), 1411 * 4);
    // Nothing is held back any more.
    ASSERT_EQ(HUX_AudioStreamFlush(s.get()), 0);
    EXPECT_EQ(HUX_AudioStreamAvailable(s.get()), 1411 * 4);
}

TEST(AudioStream, LongStreamKeepsItsPhase)
{
    // Ten seconds in pieces of 4096 frames: a rate that drifted or jumped at
    // piece boundaries would not fit one 1 kHz sine.
    constexpr int kIn = 44100, kOut = 48000;
    Stream s = NewStream(HUX_AUDIO_F32, 2, kIn, HUX_AUDIO_F32, 2, kOut);
    const std::vector<float> in = Sine(kIn, 2, (size_t)kIn * 10, 1000.0, 0.5);
    for (size_t pos = 0; pos < in.size(); pos += 4096 * 2) {
        // Positions and n count floats, two to a frame, while the put takes bytes, hence n * 4.
        // 441000 frames do not divide by 4096, so the last piece is shorter.
        const size_t n = std::min<size_t>(4096 * 2, in.size() - pos);
        ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data() + pos, (int)(n * 4)), 0);
    }
    ASSERT_EQ(HUX_AudioStreamFlush(s.get()), 0);
    std::vector<float> out = FromBytes<float>(GetAll(s.get(), 8));
    ASSERT_EQ(out.size(), (size_t)kOut * 10 * 2);
    // The fit uses the second channel and starts 100 frames in, past the start-up of the
    // resampler, where there is no real input before the first frame.
    const SineFit fit = FitSine(out, 2, 1, kOut, 1000.0, 100, out.size() / 2 - 100);
    EXPECT_NEAR(fit.amplitude, 0.5, 1e-3);
    // 80 dB means that what remains after removing the fitted sine is about ten thousand times
    // smaller in amplitude, so even a small jump in phase would show.
    EXPECT_GT(fit.snr_db, 80.0);
}

TEST(AudioStream, ResamplesAtTheSmallerChannelCount)
{
    // Three channels cannot be resampled by the one-shot chain, but a stream can.
    HUX_AudioCVT cvt;
    EXPECT_EQ(HUX_BuildAudioCVT(&cvt, HUX_AUDIO_F32, 3, 44100, HUX_AUDIO_F32, 3, 48000), -1);
    Stream s = NewStream(HUX_AUDIO_F32, 3, 44100, HUX_AUDIO_F32, 3, 48000);
    const std::vector<float> in = Sine(44100, 3, 44100, 1000.0, 0.5);
    ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data(), (int)(in.size() * 4)), 0);
    ASSERT_EQ(HUX_AudioStreamFlush(s.get()), 0);
    std::vector<float> out = FromBytes<float>(GetAll(s.get(), 12));
    ASSERT_EQ(out.size(), 48000u * 3);
    // Each channel is fitted on its own, so a channel that was dropped, or mixed in a way that
    // changed its level, would miss the amplitude of 0.5.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(FitSine(out, 3, c, 48000, 1000.0, 100, 47900).amplitude, 0.5, 1e-3);
}

TEST(AudioStream, ClearStartsAfresh)
{
    const std::vector<uint8_t> in = Signal(HUX_AUDIO_S16, 2, 44100, 5000);
    Stream fresh = NewStream(HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_F32, 2, 48000);
    ASSERT_EQ(HUX_AudioStreamPut(fresh.get(), in.data(), (int)in.size()), 0);
    // Neither stream is flushed before its output is read, so the cleared one must match in how
    // much it holds back as well as in its bytes.
    const std::vector<uint8_t> want = GetAll(fresh.get(), 8);

    Stream s = NewStream(HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_F32, 2, 48000);
    const std::vector<uint8_t> other = Signal(HUX_AUDIO_S16, 2, 44100, 3001);
    ASSERT_EQ(HUX_AudioStreamPut(s.get(), other.data(), (int)other.size()), 0);
    // Makes sure there is unread output to discard; the held-back end of the 3001 frames must go
    // as well, or it would run into the next signal.
    EXPECT_GT(HUX_AudioStreamAvailable(s.get()), 0);
    HUX_AudioStreamClear(s.get());
    EXPECT_EQ(HUX_AudioStreamAvailable(s.get()), 0);
    ASSERT_EQ(HUX_AudioStreamPut(s.get(), in.data(), (int)in.size()), 0);
    EXPECT_EQ(GetAll(s.get(), 8), want);
}

TEST(AudioStream, ArgumentErrors)
{
    Stream s = NewStream(HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16, 2, 48000);
    uint8_t buf[16] = {};
    // A frame is 4 bytes here, so 3 is a partial frame. -4 is a whole multiple and still fails
    // because it is negative, while 0 is accepted and does nothing.
    EXPECT_EQ(HUX_AudioStreamPut(s.get(), buf, 3), -1);
    EXPECT_STREQ(HUX_GetError(), "Can't add partial sample frames");
    EXPECT_EQ(HUX_AudioStreamPut(s.get(), buf, -4), -1);
    EXPECT_EQ(HUX_AudioStreamPut(s.get(), buf, 0), 0);
    EXPECT_EQ(HUX_AudioStreamGet(s.get(), buf, 2), -1);
    EXPECT_STREQ(HUX_GetError(), "Can't request partial sample frames");
    EXPECT_EQ(HUX_AudioStreamGet(s.get(), buf, 0), 0);
    // A negative get returns 0 where a negative put fails. Asking an empty stream for 16 bytes is
    // no error either and reports 0 bytes read.
    EXPECT_EQ(HUX_AudioStreamGet(s.get(), buf, -4), 0);
    EXPECT_EQ(HUX_AudioStreamGet(s.get(), buf, 16), 0);

    EXPECT_EQ(HUX_AudioStreamPut(nullptr, buf, 4), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'stream' is invalid");
    EXPECT_EQ(HUX_AudioStreamPut(s.get(), nullptr, 4), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'buf' is invalid");
    EXPECT_EQ(HUX_AudioStreamGet(nullptr, buf, 4), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'stream' is invalid");
    EXPECT_EQ(HUX_AudioStreamGet(s.get(), nullptr, 4), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'buf' is invalid");
    EXPECT_EQ(HUX_AudioStreamFlush(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'stream' is invalid");
    // The flush above left the very text expected next, and clear returns nothing, so the old text
    // is removed first to prove that clear sets it itself.
    HUX_ClearError();
    HUX_AudioStreamClear(nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'stream' is invalid");
    // A null stream counts as holding nothing, and freeing null is accepted.
    EXPECT_EQ(HUX_AudioStreamAvailable(nullptr), 0);
    HUX_FreeAudioStream(nullptr);

    // Creation reports the same texts as HUX_BuildAudioCVT for the same bad arguments.
    EXPECT_EQ(HUX_NewAudioStream(HUX_AUDIO_S16, 0, 44100, HUX_AUDIO_S16, 2, 48000), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Invalid source channels");
    EXPECT_EQ(HUX_NewAudioStream(HUX_AUDIO_S16, 2, 44100, HUX_AUDIO_S16, 2, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Destination rate is equal to or less than zero");
    EXPECT_EQ(HUX_NewAudioStream(0x8018, 2, 44100, HUX_AUDIO_S16, 2, 48000), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Invalid source format");
    // A ratio whose look-ahead could not be held.
    EXPECT_EQ(HUX_NewAudioStream(HUX_AUDIO_F32, 8, 4194302, HUX_AUDIO_F32, 8, 1), nullptr);
    EXPECT_STRNE(HUX_GetError(), "");
}

}  // namespace
