// The WAV reader on files built in memory: every encoding with samples worked
// out by hand from the format's definition, malformed headers with their
// error texts, the hint modes, and the limits on what a header can make the
// reader do.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "HUX_internal.h"
#include "hux_memory_hooks.h"
#include "wave_files.h"

namespace {

using namespace wave_files;

// Feeds WAV files built as byte vectors to HUX_LoadWAV_RW and checks what comes back. Load makes
// the call and gathers the outcome in a Loaded; Samples turns the decoded bytes into integers that
// can be compared with values worked out by hand. Tests of the hint modes put their rows through
// RunModeCases, which sets the hints before each load. Hints and the chunk limit in the
// environment are shared by the whole process, so the fixture clears them after each test. Two
// tests also count the library's allocations.
struct Loaded {
    bool ok = false;
    HUX_AudioSpec spec{};
    Bytes data;
    std::string error;
};

// Hands the stream over for closing, copies the decoded bytes and frees the reader's buffer, so
// the result owns all it holds. It also checks that a failed load leaves no buffer and no length
// behind.
Loaded Load(const Bytes &file)
{
    Loaded r;
    HUX_RWops *rw = HUX_RWFromConstMem(file.data(), int(file.size()));
    EXPECT_NE(rw, nullptr);
    uint8_t *buf = nullptr;
    uint32_t len = 0;
    // Without this an old message could pass for the error of this load.
    HUX_ClearError();
    // Success is the return of the very spec pointer passed in. The 1 gives the stream to the
    // reader, which is why nothing closes it here.
    r.ok = HUX_LoadWAV_RW(rw, 1, &r.spec, &buf, &len) == &r.spec;
    if (r.ok) {
        // A load can succeed with no data at all, as an ADPCM file does when its only block is
        // dropped.
        if (buf) r.data.assign(buf, buf + len);
    } else {
        r.error = HUX_GetError();
        EXPECT_EQ(buf, nullptr);
        EXPECT_EQ(len, 0u);
    }
    // Runs on both paths, so after a failure it gets the null pointer checked above.
    HUX_FreeWAV(buf);
    return r;
}

// Reads little-endian samples of the width the format gives. Float samples come out as their bit
// pattern, so 1.0 is 0x3F800000.
std::vector<int32_t> Samples(const Loaded &r)
{
    std::vector<int32_t> out;
    const size_t width = HUX_AUDIO_BITSIZE(r.spec.format) / 8;
    // Stops before an incomplete last sample and never reads past the data.
    for (size_t i = 0; i + width <= r.data.size(); i += width) {
        uint32_t v = 0;
        for (size_t k = 0; k < width; ++k) v |= uint32_t(r.data[i + k]) << (8 * k);
        // The narrowing cast restores the sign: bytes FE FF make 0xFFFE, which has to come out as
        // -2 and not as 65534. 8-bit samples are unsigned and need none of this.
        if (width == 2) out.push_back(int16_t(v));
        else if (width == 1) out.push_back(int32_t(v));
        else out.push_back(int32_t(v));
    }
    return out;
}

Bytes Pcm16Data(std::initializer_list<int16_t> samples)
{
    Bytes b;
    for (int16_t s : samples) Put16(b, uint16_t(s));
    return b;
}

// Mono 16-bit PCM at 8000 Hz with the given chunks after fmt.
Bytes Mono16(std::initializer_list<Bytes> after_fmt, int64_t riff_length = -1)
{
    Bytes fmt = Chunk("fmt ", Fmt(1, 1, 8000, 2, 16));
    // Keeps the given order; the fact chunk tests depend on it to place fact before or after the
    // data.
    Bytes body = Cat(after_fmt);
    return Riff({fmt, body}, riff_length);
}

// Requests and live blocks seen through the replaceable allocator.
class WaveTest : public ::testing::Test {
protected:
    // Clears after each test, including one that an ASSERT ended early, so no hint or limit
    // reaches the next.
    void TearDown() override
    {
        HUX_ClearHints();
        unsetenv("HUX_WAVE_CHUNK_LIMIT");
    }
};

TEST_F(WaveTest, CanonicalFile)
{
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes file = Riff({Chunk("fmt ", Fmt(1, 2, 22050, 4, 16)), Chunk("data", data)});
    // 12 bytes of RIFF header, 8 + 16 for fmt and 8 + 8 for data make 52. The length field leaves
    // out its own 8-byte header, hence 44 in the next check. Both test the builder before the
    // reader is judged by it.
    ASSERT_EQ(file.size(), 52u);
    ASSERT_EQ(file[4], 44);
    Loaded r = Load(file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.spec.freq, 22050);
    EXPECT_EQ(r.spec.format, 0x8010);
    EXPECT_EQ(r.spec.channels, 2);
    EXPECT_EQ(r.spec.samples, 4096);
    EXPECT_EQ(r.spec.silence, 0);
    // The reader does not fill in size; the length of the data comes back in its own argument.
    EXPECT_EQ(r.spec.size, 0u);
    EXPECT_EQ(r.data, data);
}

TEST_F(WaveTest, EveryEncoding)
{
    // 1.0 as a little-endian float, 0x3F800000.
    const Bytes one_float = {0x00, 0x00, 0x80, 0x3F};
    // In the extensible header the tag in fmt is 0xFFFE, and the real encoding, the second
    // argument here, sits in the extension.
    const Bytes pcm24_extra = ExtensibleExtra(24, 1);
    const Bytes float_extra = ExtensibleExtra(32, 3);
    const Bytes mulaw_extra = ExtensibleExtra(8, 7);
    struct Case {
        const char *name;
        Bytes file;
        uint16_t format;
        // 0x80 for unsigned 8-bit data, whose middle is 128, and 0 for the signed and float
        // formats.
        uint8_t silence;
        uint8_t channels;
        // In the 24-bit row the bytes 01 02 03 become 0x03020100: a zero byte is added below and
        // the sample keeps its place at the top. FF FF 80 becomes 0x80FFFF00, so the sign
        // survives.
        std::vector<int32_t> samples;
    } cases[] = {
        {"PCM 8",
         Riff({Chunk("fmt ", Fmt(1, 1, 8000, 1, 8)), Chunk("data", {0x00, 0x80, 0xFF})}),
         0x0008,
         0x80,
         1,
         {0x00, 0x80, 0xFF}},
        {"PCM 16",
         Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)), Chunk("data", Pcm16Data({-2, 300}))}),
         0x8010,
         0,
         1,
         {-2, 300}},
        // 24 bits widen to 32: each sample shifted up by 8.
        {"PCM 24",
         Riff({Chunk("fmt ", Fmt(1, 1, 8000, 3, 24)), Chunk("data", {0x01, 0x02, 0x03, 0xFF, 0xFF, 0x80})}),
         0x8020,
         0,
         1,
         {0x03020100, int32_t(0x80FFFF00)}},
        {"PCM 32",
         Riff({Chunk("fmt ", Fmt(1, 1, 8000, 4, 32)), Chunk("data", {0x78, 0x56, 0x34, 0x12})}),
         0x8020,
         0,
         1,
         {0x12345678}},
        {"IEEE float",
         Riff({Chunk("fmt ", Fmt(3, 1, 8000, 4, 32)), Chunk("data", one_float)}),
         0x8120,
         0,
         1,
         {0x3F800000}},
        // G.711: A-law 0xD5 is +8, 0x55 -8, 0xAA and 0x2A the extremes.
        {"A-law",
         Riff({Chunk("fmt ", Fmt(6, 2, 8000, 2, 8)), Chunk("data", {0xD5, 0x55, 0xAA, 0x2A})}),
         0x8010,
         0,
         2,
         {8, -8, 32256, -32256}},
        // mu-law 0xFF and 0x7F are 0, 0x80 and 0x00 the extremes.
        {"mu-law",
         Riff({Chunk("fmt ", Fmt(7, 1, 8000, 1, 8)), Chunk("data", {0xFF, 0x7F, 0x80, 0x00})}),
         0x8010,
         0,
         1,
         {0, 0, 32124, -32124}},
        {"extensible PCM 24",
         Riff({Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 3, 24, &pcm24_extra)), Chunk("data", {0x10, 0x20, 0x30})}),
         0x8020,
         0,
         1,
         {0x30201000}},
        {"extensible float",
         Riff({Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 4, 32, &float_extra)), Chunk("data", one_float)}),
         0x8120,
         0,
         1,
         {0x3F800000}},
        {"extensible mu-law",
         Riff({Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 1, 8, &mulaw_extra)), Chunk("data", {0x80})}),
         0x8010,
         0,
         1,
         {32124}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loaded r = Load(c.file);
        // Ends the test at the first file that does not load, since the checks below would only
        // compare defaults.
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.spec.format, c.format);
        EXPECT_EQ(r.spec.silence, c.silence);
        EXPECT_EQ(r.spec.channels, c.channels);
        EXPECT_EQ(r.spec.freq, 8000);
        EXPECT_EQ(Samples(r), c.samples);
    }
}

TEST_F(WaveTest, FileWithoutRiffHeader)
{
    Bytes file;
    // The file starts at the form type, with no RIFF tag and no length, so the end of the stream
    // is the only limit on the chunks.
    PutId(file, "WAVE");
    file = Cat({file, Chunk("fmt ", Fmt(1, 1, 11025, 2, 16)), Chunk("data", Pcm16Data({7, -7}))});
    Loaded r = Load(file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.spec.freq, 11025);
    EXPECT_EQ(Samples(r), (std::vector<int32_t>{7, -7}));
}

// Worked by hand: predictor (s1 * c1 + s2 * c2) / 256, plus delta times the
// signed nibble; delta scaled by the adaptation table, at least 16.
TEST_F(WaveTest, MsAdpcm)
{
    // Six samples per block: two stored in the 7-byte header and four nibbles in the 2 bytes after
    // it, 9 bytes in all.
    const Bytes extra6 = MsAdpcmExtra(6);
    Bytes mono_block = {1};  // pair (512, -256)
    Put16(mono_block, 16);   // delta
    Put16(mono_block, 100);  // second sample
    // The header stores the newer sample first, but playback starts with the older one, so the
    // output begins 50, 100.
    Put16(mono_block, 50);   // first sample
    // High nibble first. 0: (100 * 512 - 50 * 256) / 256 = 150, plus 0. F is -1: 2 * 150 - 100 =
    // 200, minus the delta of 16, gives 184.
    mono_block.push_back(0x0F);
    // 7: 2 * 184 - 150 = 218, plus 7 * 16, gives 330, and the delta grows to 38. 8 is -8: 2 * 330
    // - 184 = 476, minus 8 * 38, gives 172.
    mono_block.push_back(0x78);

    const Bytes extra_stereo = MsAdpcmExtra(0);  // 0: as many as the block holds (3)
    Bytes stereo_block = {0, 3};                 // pairs (256, 0) and (192, 64)
    // Each header field holds both channels before the next field starts: deltas 20 and 16, newer
    // samples 1000 and -1, older samples 900 and 0.
    Put16(stereo_block, 20);
    Put16(stereo_block, 16);
    Put16(stereo_block, 1000);
    Put16(stereo_block, uint16_t(-1));
    Put16(stereo_block, 900);
    Put16(stereo_block, 0);
    // One nibble per channel, the first channel in the high half: 1000 + 3 * 20 = 1060 there, and
    // 0 for the second.
    stereo_block.push_back(0x30);

    // A custom pair of -32768 on full-scale samples: the weighted sum needs 64 bits.
    const Bytes extra_custom = MsAdpcmExtra(4, {{-32768, -32768}});
    // The first pair after the seven presets, 0 to 6, has index 7.
    Bytes custom_block = {7};
    Put16(custom_block, 16);
    Put16(custom_block, uint16_t(-32768));
    Put16(custom_block, uint16_t(-32768));
    // Two zero nibbles show the bare predictor. The first sum is 2^31, one more than a signed
    // 32-bit integer holds; divided by 256 it is 8388608 and is clamped to 32767. The second is
    // 32768 * (32768 - 32767) / 256 = 128.
    custom_block.push_back(0x00);

    struct Case {
        const char *name;
        Bytes file;
        std::vector<int32_t> samples;
    } cases[] = {
        {"mono",
         Riff({Chunk("fmt ", Fmt(2, 1, 8000, 9, 4, &extra6)), Chunk("data", mono_block)}),
         {50, 100, 150, 184, 330, 172}},
        // The second channel's predictor -192 / 256 truncates toward zero.
        {"stereo",
         Riff({Chunk("fmt ", Fmt(2, 2, 8000, 15, 4, &extra_stereo)), Chunk("data", stereo_block)}),
         {900, 0, 1000, -1, 1060, 0}},
        {"custom coefficients",
         Riff({Chunk("fmt ", Fmt(2, 1, 8000, 8, 4, &extra_custom)), Chunk("data", custom_block)}),
         {-32768, -32768, 32767, 128}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loaded r = Load(c.file);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.spec.format, 0x8010);
        EXPECT_EQ(Samples(r), c.samples);
    }
}

// Worked by hand from the step table: delta = step/8 (+step, +step/2, +step/4
// for nibble bits 2, 1, 0), negative for bit 3; the index moves by the
// index-change table and is clamped to 0..88 when used.
TEST_F(WaveTest, ImaAdpcm)
{
    // 0 samples per block lets the reader work the number out from the block size: 4 data bytes
    // hold 8 nibbles, and the sample in the header makes 9.
    const Bytes extra = U16(0);
    // After the 4-byte header the low nibble of a byte comes first. 4 at step 7 adds 0 + 7, giving
    // 7, and moves the index by 2. 7 at step 9 adds 1 + 9 + 4 + 2 = 16, giving 23, and moves it by
    // 8. F at step 19 subtracts 2 + 19 + 9 + 4 = 34, giving -11. The parts are divided separately,
    // each rounded down.
    Bytes mono = {0, 0, 0, 0, 0x74, 0x0F, 0x08, 0x00};
    Loaded r = Load(Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 8, 4, &extra)), Chunk("data", mono)}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.spec.format, 0x8010);
    EXPECT_EQ(Samples(r), (std::vector<int32_t>{0, 7, 23, -11, -6, -10, -6, -3, 0}));

    // Stereo: a 4-byte group per channel in turn; the second channel's index
    // 127 is used as 88.
    Bytes stereo;
    Put16(stereo, 100);
    stereo.insert(stereo.end(), {0, 0});
    Put16(stereo, uint16_t(-100));
    stereo.insert(stereo.end(), {0x7F, 0});
    // First channel, 0x04: 100 + 7 = 107, then 108. Second channel, 0x71 from -100 at step 32767:
    // the low nibble 1 adds 4095 + 8191 = 12286, giving 12186; the high nibble 7 goes over the top
    // and is clamped to 32767.
    stereo.insert(stereo.end(), {0x04, 0, 0, 0, 0x71, 0, 0, 0});
    r = Load(Riff({Chunk("fmt ", Fmt(0x11, 2, 8000, 16, 4, &extra)), Chunk("data", stereo)}));
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<int32_t> s = Samples(r);
    // 8 data bytes hold 16 nibbles, 8 per channel; with the header sample that makes 9 frames of 2
    // channels. Checked first because the next line takes six elements.
    ASSERT_EQ(s.size(), 18u);
    EXPECT_EQ(std::vector<int32_t>(s.begin(), s.begin() + 6),
              (std::vector<int32_t>{100, -100, 107, 12186, 108, 32767}));
}

TEST_F(WaveTest, ImaSamplesPerBlock)
{
    // Mono with block align 36: (36 - 4) * 8 / 4 = 64 data samples, so 65 per block at most.
    Bytes block(36, 0);
    // 0 means the number is derived, 65 is exactly what fits, and 66 would need one nibble more
    // than the block holds.
    for (uint16_t spb : {0, 65, 66}) {
        SCOPED_TRACE(spb);
        const Bytes extra = U16(spb);
        Loaded r = Load(Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 36, 4, &extra)), Chunk("data", block)}));
        if (spb == 66) {
            EXPECT_EQ(r.error, "Invalid number of samples per IMA ADPCM block (wSamplesPerBlock)");
        } else {
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.data.size(), 65u * 2);
        }
    }
}

// Compares the whole error text, so a file refused for some other reason than the intended one
// fails the test.
TEST_F(WaveTest, MalformedHeaders)
{
    // Valid on its own, so in the rows that combine it with a changed fmt chunk the error comes
    // from the format.
    const Bytes pcm_data = Chunk("data", Pcm16Data({1, 2}));
    const Bytes fmt_pcm = Chunk("fmt ", Fmt(1, 1, 8000, 2, 16));
    Bytes short_fmt = Fmt(1, 1, 8000, 2, 16);
    // The bits per sample are bytes 14 and 15 of the chunk, so 14 bytes end just before them.
    short_fmt.resize(14);
    Bytes riff_only;
    PutId(riff_only, "RIFF");
    // The stream ends right after this length, which leaves no form type to read.
    Put32(riff_only, 100);
    Bytes not_wave = riff_only;
    PutId(not_wave, "AVI ");
    // 256 is the first number that does not fit the 8-bit channel count in the spec.
    Bytes many_channels = Fmt(1, 256, 8000, 2, 16);
    Bytes fast = Fmt(1, 1, 0, 2, 16);
    // Bytes 4 to 7 are the sample rate, little-endian. With 0x80 in the last one it is 2147483648,
    // one above the limit.
    fast[4] = 0;
    fast[5] = 0;
    fast[6] = 0;
    fast[7] = 0x80;
    const Bytes ext_unknown = ExtensibleExtra(16, 0x1234, false);
    // MS ADPCM named through the extensible header, a combination the reader refuses by name.
    const Bytes ext_ms = ExtensibleExtra(4, 2);
    Bytes ext_small = ExtensibleExtra(16, 1);
    // Two bytes short of the 22 that the extensible format adds.
    ext_small.resize(20);
    // Announces six coefficient pairs, but the format demands all seven presets.
    const Bytes ms6 = MsAdpcmExtra(0, {}, 6);
    Bytes ms_bad = MsAdpcmExtra(0);
    ms_bad[4] = 0;  // first preset pair (256, 0) becomes (0, 0)
    ms_bad[5] = 0;
    const Bytes ms_ok = MsAdpcmExtra(0);
    // A block header already holds two samples per channel, so one per block is impossible.
    const Bytes ms_spb1 = MsAdpcmExtra(1);
    // Ends after the samples per block, before the number of pairs.
    const Bytes ms_short = U16(0);
    Bytes ms_index7 = {7, 16, 0, 0, 0, 0, 0, 0};  // pair index equal to the pair count
    const Bytes ima_extra = U16(0);

    // Some rows sit right at a limit: a block align of 13 is one byte short of the 14-byte header
    // of an MS ADPCM stereo block.
    struct Case {
        const char *name;
        Bytes file;
        const char *error;
    } cases[] = {
        {"empty", {'R', 'I', 'F'}, "Could not read RIFF header"},
        {"no form type", riff_only, "Could not read RIFF form type"},
        {"not WAVE", not_wave, "RIFF form type is not WAVE (not a Waveform file)"},
        {"not RIFF", Cat({Bytes{'R', 'I', 'F', 'X'}, U32(4), Bytes{'W', 'A', 'V', 'E'}}),
         "Could not find RIFF or WAVE identifiers (not a Waveform file)"},
        {"data before fmt", Riff({pcm_data, fmt_pcm}), "fmt chunk after data chunk in WAVE file"},
        {"no data", Riff({fmt_pcm}), "Missing data chunk in WAVE file"},
        {"no fmt", Riff({Chunk("LIST", {1, 2, 3, 4}), pcm_data}), "Missing fmt chunk in WAVE file"},
        {"fmt too short", Riff({Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0, 0, 0, 0}), pcm_data}),
         "Invalid WAVE fmt chunk length (too small)"},
        // A memory stream cannot seek past its end.
        {"chunk past the end before any data",
         Cat({Riff({}, 0), Bytes{'f', 'm', 't', ' '}, U32(16), Bytes{1, 0, 1, 0}}),
         "Could not seek to WAVE chunk header"},
        {"no bits per sample", Riff({Chunk("fmt ", short_fmt), pcm_data}),
         "Missing wBitsPerSample field in WAVE fmt chunk"},
        {"no channels", Riff({Chunk("fmt ", Fmt(1, 0, 8000, 2, 16)), pcm_data}), "Invalid number of channels"},
        {"256 channels", Riff({Chunk("fmt ", many_channels), pcm_data}), "Number of channels exceeds limit of 255"},
        {"no rate", Riff({Chunk("fmt ", Fmt(1, 1, 0, 2, 16)), pcm_data}), "Invalid sample rate"},
        {"rate too high", Riff({Chunk("fmt ", fast), pcm_data}), "Sample rate exceeds limit of 2147483647"},
        {"no bits", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 0)), pcm_data}), "Invalid bits per sample"},
        {"no block align", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 0, 16)), pcm_data}), "Invalid block alignment"},
        {"12-bit PCM", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 12)), pcm_data}), "12-bit PCM format not supported"},
        {"64-bit float", Riff({Chunk("fmt ", Fmt(3, 1, 8000, 8, 64)), pcm_data}),
         "64-bit IEEE floating-point format not supported"},
        {"block align 3 for 16-bit stereo", Riff({Chunk("fmt ", Fmt(1, 2, 8000, 3, 16)), pcm_data}),
         "Unsupported block alignment"},
        // Would widen six bytes per three-byte block: refused.
        {"block align 3 for 24-bit stereo", Riff({Chunk("fmt ", Fmt(1, 2, 8000, 3, 24)), pcm_data}),
         "Unsupported block alignment"},
        {"16-bit A-law", Riff({Chunk("fmt ", Fmt(6, 1, 8000, 2, 16)), pcm_data}),
         "Invalid companded bits per sample of 16"},
        {"mu-law block align", Riff({Chunk("fmt ", Fmt(7, 1, 8000, 2, 8)), pcm_data}), "Unsupported block alignment"},
        {"MPEG layer 3", Riff({Chunk("fmt ", Fmt(0x55, 1, 8000, 1, 0)), pcm_data}), "MPEG formats not supported"},
        {"unknown tag", Riff({Chunk("fmt ", Fmt(0x1234, 1, 8000, 1, 8)), pcm_data}), "Unknown WAVE format tag: 0x1234"},
        {"unknown GUID", Riff({Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 2, 16, &ext_unknown)), pcm_data}),
         "Unknown WAVE format GUID: 00001234-0201-0403-05060708090a0b0c"},
        {"extensible too small", Riff({Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 2, 16, &ext_small)), pcm_data}),
         "Extensible WAVE header too small"},
        {"MS ADPCM 3 channels", Riff({Chunk("fmt ", Fmt(2, 3, 8000, 64, 4, &ms_ok)), pcm_data}),
         "Invalid number of channels"},
        {"MS ADPCM 8 bits", Riff({Chunk("fmt ", Fmt(2, 1, 8000, 64, 8, &ms_ok)), pcm_data}),
         "Invalid MS ADPCM bits per sample of 8"},
        {"MS ADPCM block align", Riff({Chunk("fmt ", Fmt(2, 2, 8000, 13, 4, &ms_ok)), pcm_data}),
         "Invalid MS ADPCM block size (nBlockAlign)"},
        {"MS ADPCM extensible", Riff({Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 64, 4, &ext_ms)), pcm_data}),
         "MS ADPCM with the extensible header is not supported"},
        {"MS ADPCM header cut", Riff({Chunk("fmt ", Fmt(2, 1, 8000, 64, 4, &ms_short)), pcm_data}),
         "Could not read MS ADPCM format header"},
        {"MS ADPCM 6 pairs", Riff({Chunk("fmt ", Fmt(2, 1, 8000, 64, 4, &ms6)), pcm_data}),
         "Missing required coefficients in MS ADPCM format header"},
        {"MS ADPCM changed preset", Riff({Chunk("fmt ", Fmt(2, 1, 8000, 64, 4, &ms_bad)), pcm_data}),
         "Wrong preset coefficients in MS ADPCM format header"},
        {"MS ADPCM one sample per block", Riff({Chunk("fmt ", Fmt(2, 1, 8000, 64, 4, &ms_spb1)), pcm_data}),
         "Invalid number of samples per MS ADPCM block (wSamplesPerBlock)"},
        {"MS ADPCM pair index", Riff({Chunk("fmt ", Fmt(2, 1, 8000, 8, 4, &ms_ok)), Chunk("data", ms_index7)}),
         "Invalid MS ADPCM coefficient index in block header"},
        {"3-bit IMA ADPCM", Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 36, 3, &ima_extra)), pcm_data}),
         "3-bit IMA ADPCM currently not supported"},
        {"IMA ADPCM block align", Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 6, 4, &ima_extra)), pcm_data}),
         "Invalid IMA ADPCM block size (nBlockAlign)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loaded r = Load(c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST_F(WaveTest, MsAdpcmCoefficientCountIsChecked)
{
    // cbSize must cover the pairs it announces, and the fmt data must hold them.
    Bytes extra = MsAdpcmExtra(0);
    Bytes fmt = Fmt(2, 1, 8000, 64, 4, &extra);
    // Byte 16 is the low byte of cbSize. The extension needs 4 bytes for its two counts and 4 for
    // each of 7 pairs, 32 in all, and this says 31.
    fmt[16] = 4 + 4 * 7 - 1;  // cbSize one short
    Loaded r = Load(Riff({Chunk("fmt ", fmt), Chunk("data", Bytes(64, 0))}));
    EXPECT_EQ(r.error, "Invalid MS ADPCM format header (too small)");
    fmt = Fmt(2, 1, 8000, 64, 4, &extra);
    // Now cbSize still says 32, but the chunk itself ends a byte early, so trusting cbSize alone
    // would mean reading past it.
    fmt.resize(fmt.size() - 1);
    r = Load(Riff({Chunk("fmt ", fmt), Chunk("data", Bytes(64, 0))}));
    EXPECT_EQ(r.error, "Could not read custom coefficients in MS ADPCM format header");
}

TEST_F(WaveTest, ArgumentsAndStreamPosition)
{
    HUX_AudioSpec spec;
    uint8_t *buf = reinterpret_cast<uint8_t *>(&spec);
    uint32_t len = 99;
    HUX_ClearError();
    EXPECT_EQ(HUX_LoadWAV_RW(nullptr, 0, &spec, &buf, &len), nullptr);
    // A null stream is refused without an error of its own, unlike the null outputs below, which
    // are reported by name.
    EXPECT_STREQ(HUX_GetError(), "");

    // The three bytes at the end lie outside the RIFF data and show where the reader stops.
    const Bytes file =
        Cat({Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)), Chunk("data", Pcm16Data({1, 2}))}), Bytes{0xEE, 0xEE, 0xEE}});
    HUX_RWops *rw = HUX_RWFromConstMem(file.data(), int(file.size()));
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(HUX_LoadWAV_RW(rw, 0, nullptr, &buf, &len), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'spec' is invalid");
    EXPECT_EQ(HUX_LoadWAV_RW(rw, 0, &spec, nullptr, &len), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'audio_buf' is invalid");
    EXPECT_EQ(HUX_LoadWAV_RW(rw, 0, &spec, &buf, nullptr), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'audio_len' is invalid");
    // The arguments are checked before anything is read, so the stream is still at its start and
    // can be used for the real load.
    EXPECT_EQ(HUX_RWtell(rw), 0);

    // Left open, the stream ends at the end of the RIFF data.
    ASSERT_EQ(HUX_LoadWAV_RW(rw, 0, &spec, &buf, &len), &spec);
    EXPECT_EQ(len, 4u);
    // Just before the three extra bytes, so a caller can go on reading what follows the WAVE file.
    EXPECT_EQ(HUX_RWtell(rw), int64_t(file.size() - 3));
    HUX_FreeWAV(buf);
    // Passing 0 left the stream with the caller, who has to close it.
    HUX_RWclose(rw);
}

TEST_F(WaveTest, StreamHandedOverIsClosedOnEveryFailure)
{
    const Bytes good = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)), Chunk("data", Pcm16Data({1, 2}))});
    // 12-bit PCM is refused only after the header was read, so this failure also has the reader's
    // own buffers to release.
    const Bytes bad = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 12)), Chunk("data", Pcm16Data({1, 2}))});
    HUX_AudioSpec spec;
    uint8_t *buf = nullptr;
    uint32_t len = 0;
    // Storage made for the first error message would otherwise count as a live block below.
    HUX_SetError("the thread's error record and its storage exist before counting");
    hux_test::CountingAllocator watch;
    HUX_RWops *rw = HUX_RWFromConstMem(good.data(), int(good.size()));
    // The stream itself is the one block, which makes 0 after a call the proof that it was closed.
    ASSERT_EQ(watch.live_blocks(), 1);
    EXPECT_EQ(HUX_LoadWAV_RW(rw, 1, nullptr, &buf, &len), nullptr);
    EXPECT_EQ(watch.live_blocks(), 0);
    rw = HUX_RWFromConstMem(bad.data(), int(bad.size()));
    EXPECT_EQ(HUX_LoadWAV_RW(rw, 1, &spec, &buf, &len), nullptr);
    EXPECT_EQ(watch.live_blocks(), 0);
}

struct ModeCase {
    const char *name;
    // Pairs of hint name and value, set in this order; an empty list tests the defaults.
    std::vector<std::pair<const char *, const char *>> hints;
    Bytes file;
    const char *error;  // nullptr: loads
    size_t bytes;       // decoded bytes when it loads
};

// Loads each row's file under its own hints and compares either the error text or the number of
// decoded bytes. The size is enough here, because the modes differ in how much data they keep.
void RunModeCases(const std::vector<ModeCase> &cases)
{
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the previous row's hints; a row with an empty list would otherwise not test
        // the defaults.
        HUX_ClearHints();
        for (auto [name, value] : c.hints) HUX_SetHint(name, value);
        Loaded r = Load(c.file);
        if (c.error) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, c.error);
        } else {
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.data.size(), c.bytes);
        }
    }
}

constexpr const char *kTrunc = "HUX_WAVE_TRUNCATION";
constexpr const char *kFact = "HUX_WAVE_FACT_CHUNK";
constexpr const char *kRiffSize = "HUX_WAVE_RIFF_CHUNK_SIZE";

TEST_F(WaveTest, TruncationModes)
{
    const Bytes stereo_fmt = Chunk("fmt ", Fmt(1, 2, 8000, 4, 16));
    // One whole 4-byte frame and one byte of the next, so 4 bytes remain when the rest is dropped.
    const Bytes partial_frame = Riff({stereo_fmt, Chunk("data", {1, 2, 3, 4, 5})});
    // The RIFF length is right for the declared data: 4 for the form type, 24 for fmt, 8 for the
    // data header and 16 for the data. Only 8 of those 16 bytes are there.
    const Bytes short_data =
        Cat({Riff({stereo_fmt}, 4 + 24 + 8 + 16), Bytes{'d', 'a', 't', 'a'}, U32(16), Bytes{1, 2, 3, 4, 5, 6, 7, 8}});
    // The real length would be 4 + 24 + 8 + 4 = 40, so the header promises 60 bytes that do not
    // exist.
    const Bytes riff_too_long = Mono16({Chunk("data", Pcm16Data({1, 2}))}, 100);
    // The last row shows that values are matched with their case: "Strict" is not "strict" and
    // falls back to the default.
    RunModeCases({
        {"partial frame, default", {}, partial_frame, nullptr, 4},
        {"partial frame, dropframe", {{kTrunc, "dropframe"}}, partial_frame, nullptr, 4},
        {"partial frame, strict", {{kTrunc, "strict"}}, partial_frame, "Truncated data chunk in WAVE file"},
        {"partial frame, verystrict", {{kTrunc, "verystrict"}}, partial_frame, "Truncated data chunk in WAVE file"},
        {"short data, default", {}, short_data, nullptr, 8},
        {"short data, strict", {{kTrunc, "strict"}}, short_data, "Could not read data of WAVE data chunk"},
        {"RIFF past the end, default", {}, riff_too_long, nullptr, 4},
        {"RIFF past the end, verystrict", {{kTrunc, "verystrict"}}, riff_too_long, "Unexpected end of WAVE file"},
        {"unknown mode is the default", {{kTrunc, "Strict"}}, partial_frame, nullptr, 4},
    });
}

TEST_F(WaveTest, AdpcmTruncationModes)
{
    // MS ADPCM mono, block align 9 (6 frames), then 8 trailing bytes: a
    // header (2 frames) and one byte (2 more).
    const Bytes ms_extra = MsAdpcmExtra(6);
    Bytes ms_data(9 + 8, 0);
    // The first byte of each block is its coefficient pair index, here at offsets 0 and 9; 0 picks
    // the first preset.
    ms_data[0] = 0;
    ms_data[9] = 0;
    const Bytes ms = Riff({Chunk("fmt ", Fmt(2, 1, 8000, 9, 4, &ms_extra)), Chunk("data", ms_data)});

    // IMA ADPCM stereo with block align 20: the 12 data bytes hold one full
    // round of 8 frames, and the second round's group for channel 1 is missing.
    const Bytes ima_extra = U16(0);
    // After the 8-byte header the groups run first channel, second, first. A full block would give
    // 13 frames; dropframe keeps the header frame and the 8 of the full round, 9 in all, while the
    // default drops the only block and returns no data.
    const Bytes ima = Riff({Chunk("fmt ", Fmt(0x11, 2, 8000, 20, 4, &ima_extra)), Chunk("data", Bytes(20, 0))});

    // IMA ADPCM mono, block align 8 (9 frames) and 6 trailing bytes: a header
    // (1 frame) and half a group (4 frames).
    const Bytes ima_mono = Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 8, 4, &ima_extra)), Chunk("data", Bytes(8 + 6, 0))});
    // The sizes are frames times channels times 2 bytes. The MS rows give the default and
    // dropblock the same result: whole blocks only, 6 frames, where dropframe goes on to 10.
    RunModeCases({
        {"MS, default", {}, ms, nullptr, 6 * 2},
        {"MS, dropblock", {{kTrunc, "dropblock"}}, ms, nullptr, 6 * 2},
        {"MS, dropframe", {{kTrunc, "dropframe"}}, ms, nullptr, 10 * 2},
        {"MS, strict", {{kTrunc, "strict"}}, ms, "Truncated MS ADPCM block"},
        {"IMA short round, default", {}, ima, nullptr, 0},
        {"IMA short round, dropframe", {{kTrunc, "dropframe"}}, ima, nullptr, 9 * 2 * 2},
        {"IMA short round, strict", {{kTrunc, "strict"}}, ima, "Truncated data chunk"},
        {"IMA trailing, default", {}, ima_mono, nullptr, 9 * 2},
        {"IMA trailing, dropframe", {{kTrunc, "dropframe"}}, ima_mono, nullptr, (9 + 5) * 2},
        {"IMA trailing, strict", {{kTrunc, "verystrict"}}, ima_mono, "Truncated IMA ADPCM block"},
    });
}

TEST_F(WaveTest, FactChunkModes)
{
    // Four frames of 2 bytes; a fact chunk of 2 therefore leaves 4 bytes where it is obeyed.
    const Bytes four = Chunk("data", Pcm16Data({1, 2, 3, 4}));
    const Bytes fact2 = Mono16({Chunk("fact", U32(2)), four});
    const Bytes fact6 = Mono16({Chunk("fact", U32(6)), four});
    const Bytes fact0 = Mono16({Chunk("fact", U32(0)), four});
    // Only a mode that uses the fact chunk has a reason to read on past the data; the default
    // stops there and never sees this one.
    const Bytes fact_after = Mono16({four, Chunk("fact", U32(2))});
    // Two bytes where the frame count needs four.
    const Bytes fact_short = Mono16({Chunk("fact", {2, 0}), four});
    const Bytes float_fmt = Chunk("fmt ", Fmt(3, 1, 8000, 4, 32));
    // Strict mode asks for a fact chunk with float data, while the 16-bit PCM files load in the
    // other modes with or without one.
    const Bytes float_no_fact = Riff({float_fmt, Chunk("data", Bytes(8, 0))});
    RunModeCases({
        {"default ignores the fact", {}, fact2, nullptr, 8},
        {"truncate", {{kFact, "truncate"}}, fact2, nullptr, 4},
        {"strict", {{kFact, "strict"}}, fact2, nullptr, 4},
        {"strict, too many",
         {{kFact, "strict"}},
         fact6,
         "Invalid number of sample frames in WAVE fact chunk (too many)"},
        {"truncate, larger fact", {{kFact, "truncate"}}, fact6, nullptr, 8},
        {"ignorezero, zero", {{kFact, "ignorezero"}}, fact0, nullptr, 8},
        {"ignorezero, two", {{kFact, "ignorezero"}}, fact2, nullptr, 4},
        {"ignore", {{kFact, "ignore"}}, fact2, nullptr, 8},
        {"truncate searches past the data", {{kFact, "truncate"}}, fact_after, nullptr, 4},
        {"default stops at the data", {}, fact_after, nullptr, 8},
        {"strict, short fact chunk", {{kFact, "strict"}}, fact_short, "Invalid fact chunk in WAVE file"},
        {"strict, float without fact", {{kFact, "strict"}}, float_no_fact, "Missing fact chunk in WAVE file"},
        {"default, float without fact", {}, float_no_fact, nullptr, 8},
    });
}

TEST_F(WaveTest, RiffSizeModes)
{
    const Bytes fmt = Chunk("fmt ", Fmt(1, 1, 8000, 2, 16));
    const Bytes data = Chunk("data", Pcm16Data({5, 6}));
    // 4 for the form type and 24 for the fmt chunk: the RIFF data ends exactly where the data
    // chunk begins.
    const Bytes fmt_only_in_riff = Riff({fmt, data}, 4 + 24);
    const Bytes zero_length = Riff({fmt, data}, 0);
    // Ends the RIFF data 2 bytes into the 4 bytes of samples. The default still reads all 4, and
    // only the strictest truncation mode objects.
    const Bytes cut_data = Riff({fmt, data}, 4 + 24 + 8 + 2);
    // A length of 0 is taken as unknown by default, as with ignorezero. With force it is taken at
    // its word, so no chunk is read and fmt is the first thing missed.
    RunModeCases({
        {"default, data past the RIFF end", {}, fmt_only_in_riff, "Missing data chunk in WAVE file"},
        {"force", {{kRiffSize, "force"}}, fmt_only_in_riff, "Missing data chunk in WAVE file"},
        {"ignore", {{kRiffSize, "ignore"}}, fmt_only_in_riff, nullptr, 4},
        {"maximum", {{kRiffSize, "maximum"}}, fmt_only_in_riff, nullptr, 4},
        {"default, length 0", {}, zero_length, nullptr, 4},
        {"ignorezero, length 0", {{kRiffSize, "ignorezero"}}, zero_length, nullptr, 4},
        {"force, length 0", {{kRiffSize, "force"}}, zero_length, "Missing fmt chunk in WAVE file"},
        {"verystrict, chunk past the RIFF end", {{kTrunc, "verystrict"}}, cut_data, "RIFF size truncates chunk"},
        {"default, chunk past the RIFF end", {}, cut_data, nullptr, 4},
    });
}

TEST_F(WaveTest, ChunkLimit)
{
    // Four chunks, two of them unknown to the reader and placed before fmt: those count towards
    // the limit too.
    const Bytes file = Riff({Chunk("LIST", {1, 2}), Chunk("junk", {3}), Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)),
                             Chunk("data", Pcm16Data({1}))});
    // The limit comes from the environment, not from a hint, and is read again for each load,
    // since the second value takes effect below.
    setenv("HUX_WAVE_CHUNK_LIMIT", "2", 1);
    EXPECT_EQ(Load(file).error, "Chunk count in WAVE file exceeds limit of 2");
    // Exactly the number of chunks in the file, which is still allowed.
    setenv("HUX_WAVE_CHUNK_LIMIT", "4", 1);
    EXPECT_TRUE(Load(file).ok);
}

TEST_F(WaveTest, DeclaredLengthsBeyondTheFileAllocateOnlyWhatIsThere)
{
    const Bytes fmt = Chunk("fmt ", Fmt(1, 1, 8000, 2, 16));
    // Declares nearly 4 GiB of samples and supplies 6 bytes. The RIFF length of 0 counts as
    // unknown, so it does not cut the chunk short first.
    const Bytes huge_data = Cat({Riff({fmt}, 0), Bytes{'d', 'a', 't', 'a'}, U32(0xFFFFFFF0), Pcm16Data({1, 2, 3})});
    const Bytes ima_extra = U16(0);
    // A multiple of the block size, so the length looks whole: 536870911 blocks of 18 decoded
    // bytes, more than 32 bits can count. One block is there.
    const Bytes huge_adpcm = Cat({Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 8, 4, &ima_extra))}, 0),
                                  Bytes{'d', 'a', 't', 'a'}, U32(0xFFFFFFF8), Bytes(8, 0)});
    // Declared outside the inner scope because the results are checked after the counting has
    // ended.
    Loaded data, adpcm;
    size_t largest_request;
    {
        hux_test::CountingAllocator watch;
        data = Load(huge_data);
        adpcm = Load(huge_adpcm);
        largest_request = watch.largest_request();
    }
    ASSERT_TRUE(data.ok) << data.error;
    EXPECT_EQ(Samples(data), (std::vector<int32_t>{1, 2, 3}));
    ASSERT_TRUE(adpcm.ok) << adpcm.error;
    // The one block that exists: a header sample and 8 nibbles, 2 bytes each.
    EXPECT_EQ(adpcm.data.size(), 9u * 2);
    // 2 MiB leaves room for reading in steps, yet is far below either declared length.
    EXPECT_LT(largest_request, size_t(1) << 21);
}

}  // namespace
