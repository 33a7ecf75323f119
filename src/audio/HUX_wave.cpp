/* RIFF WAVE reader: PCM 8/16/24/32, IEEE float, A-law, mu-law, MS ADPCM and
   IMA ADPCM, with or without the extensible header. The file is untrusted:
   every size taken from it is checked before it is used to read, write or
   allocate, and a chunk's data is read in steps, so a declared length larger
   than the stream never turns into one huge allocation. */
#include "HUX_internal.h"

#include "HUX_audio_c.h"

#include <algorithm>
#include <limits>

namespace {

// The ids are written as LE32 reads them, with the first character of the name in the lowest byte,
// so 'R' (0x52) ends RIFF_ID. They can be compared with a value from LE32 and not with a
// big-endian read.
constexpr uint32_t RIFF_ID = 0x46464952;
constexpr uint32_t WAVE_ID = 0x45564157;
constexpr uint32_t FMT_ID = 0x20746D66;
constexpr uint32_t DATA_ID = 0x61746164;
constexpr uint32_t FACT_ID = 0x74636166;

// Values of the 16-bit tag at the start of the fmt chunk. EXTENSIBLE_CODE names no codec: it makes
// ReadFormat take the encoding from the subformat GUID. The two MPEG codes are listed so that
// CheckFormat can refuse them with a message of their own.
enum : uint16_t {
    UNKNOWN_CODE = 0x0000,
    PCM_CODE = 0x0001,
    MS_ADPCM_CODE = 0x0002,
    IEEE_FLOAT_CODE = 0x0003,
    ALAW_CODE = 0x0006,
    MULAW_CODE = 0x0007,
    IMA_ADPCM_CODE = 0x0011,
    MPEG_CODE = 0x0050,
    MPEG_LAYER_3_CODE = 0x0055,
    EXTENSIBLE_CODE = 0xFFFE,
};

/* Hint values; 0 is the default of each. */
enum RiffSizeMode { RIFF_DEFAULT, RIFF_FORCE, RIFF_IGNORE_ZERO, RIFF_IGNORE, RIFF_MAXIMUM };
// The two strict modes turn incomplete data into an error, and TRUNC_VERY_STRICT also makes Load
// walk the chunks up to the RIFF end and check that they fit. TRUNC_DROP_FRAME keeps the frames
// that an incomplete ADPCM block still holds; the remaining modes drop such a block whole.
enum TruncationMode { TRUNC_DEFAULT, TRUNC_VERY_STRICT, TRUNC_STRICT, TRUNC_DROP_FRAME, TRUNC_DROP_BLOCK };
// The fact chunk can lower the frame count in the truncate, strict and ignore-zero modes; default
// and ignore leave the count to the data length. Strict also demands a valid fact chunk for
// encodings other than PCM.
enum FactMode { FACT_DEFAULT, FACT_TRUNCATE, FACT_STRICT, FACT_IGNORE_ZERO, FACT_IGNORE };

/* fact_state */
enum { FACT_INVALID = -1, FACT_NOT_SEEN = 0, FACT_READ = 1, FACT_IN_FORCE = 2 };

// The coefficient list starts at byte 22 of the fmt data and takes 4 bytes a pair, so 22 + 256 * 4
// = 1046. The cap on the count in MsAdpcmInit and the size of the pairs array must change together
// with it.
constexpr size_t MAX_FMT_BYTES = 1046; /* room for 256 MS ADPCM coefficient pairs */
// Bounds the walk in Load, since a file can hold a huge number of empty chunks of 8 bytes each.
constexpr uint32_t DEFAULT_CHUNK_LIMIT = 10000;
// The caller receives the length as a uint32_t, so a larger buffer could not be described.
constexpr uint64_t MAX_OUTPUT_BYTES = 0xFFFFFFFFu;
// First allocation for chunk data when the stream's size is unknown or smaller than this.
constexpr size_t READ_STEP = 1 << 20;

// A chunk header and, once ReadChunkData has run, its data. The struct has no destructor, and a
// plain copy shares the pointer, so a buffer must be released through FreeChunkData exactly once.
struct Chunk {
    uint32_t id = 0;
    uint32_t length = 0; /* as declared */
    int64_t offset = 0;  /* stream offset of the data */
    uint8_t *data = nullptr;
    // Can be smaller than length after a short read or a capped request, so reads from data must
    // be bounded by this and not by length.
    size_t size = 0; /* bytes actually read into data */
};

// The fmt chunk's fields as ReadFormat decodes them. Fields the chunk is too short to hold stay 0,
// and CheckFormat and the init functions rely on that to tell that they are missing.
struct Format {
    uint16_t format_tag = 0;
    // The codec to decode with: equal to format_tag, except with the extensible header, where it
    // comes from the GUID and is UNKNOWN_CODE if that is not recognised.
    uint16_t encoding = 0;
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint32_t byte_rate = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    uint16_t extra_size = 0;
    uint16_t valid_bits = 0;
    // Filled from a header field and then completed by the ADPCM init functions, which replace 0
    // with what a full block holds. PCM and the companded formats make no use of it.
    uint32_t samples_per_block = 0;
    uint32_t channel_mask = 0;
    uint8_t subformat[16] = {};
};

// Predictor pairs from the fmt chunk. A block header picks one by index for each channel, and an
// index has to be below count.
struct MsAdpcmCoefficients {
    uint16_t count = 0;
    int16_t pairs[256][2] = {};
};

// State of one load, passed through each stage: the chunk walk fills the chunks and the fact
// fields, ReadFormat and CheckFormat fill format and sample_frames, and the decoders consume
// data_chunk. HUX_LoadWAV_RW owns it and frees both chunk buffers at the end, whatever the result.
struct Wave {
    HUX_RWops *src = nullptr;
    Chunk fmt_chunk;
    Chunk data_chunk;
    Format format;
    int fact_state = FACT_NOT_SEEN;
    uint32_t fact_frames = 0;
    // Frames to output. CheckFormat sets it from the declared data length, and RecountFrames
    // lowers it when the stream delivered less.
    int64_t sample_frames = 0;
    MsAdpcmCoefficients coefficients;
    int riff_size_mode = RIFF_DEFAULT;
    int truncation_mode = TRUNC_DEFAULT;
    int fact_mode = FACT_DEFAULT;
    // Where the stream is left if the caller keeps it open. It stays -1 until the chunk walk has
    // finished, and then no seek is made.
    int64_t final_position = -1;

    bool StrictTruncation() const { return truncation_mode == TRUNC_VERY_STRICT || truncation_mode == TRUNC_STRICT; }
};

// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter.
uint16_t LE16(const uint8_t *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t LE32(const uint8_t *p)
{
    // Each byte is widened before its shift: p[3] << 24 on a promoted int could reach the sign
    // bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, -32768, 32767));
}

// Clears pointer and size as well, so calling it twice, or after TakeDataBuffer has given the
// buffer away, does nothing more.
void FreeChunkData(Chunk &chunk)
{
    HUX_free(chunk.data);
    chunk.data = nullptr;
    chunk.size = 0;
}

// The order of each list has to follow its enum from the second enumerator on, because HintMode
// returns index + 1: "ignore" is entry 2 here and gives 3, which is RIFF_IGNORE.
constexpr const char *RIFF_MODES[] = {"force", "ignorezero", "ignore", "maximum"};
constexpr const char *TRUNCATION_MODES[] = {"verystrict", "strict", "dropframe", "dropblock"};
constexpr const char *FACT_MODES[] = {"truncate", "strict", "ignorezero", "ignore"};

/* Index + 1 of value in names, or 0 (the default) for anything else. */
template <size_t N>
int HintMode(const char *hint, const char *const (&names)[N])
{
    const char *value = HUX_GetHint(hint);
    if (value) {
        for (size_t i = 0; i < N; ++i) {
            if (HUX_strcmp(value, names[i]) == 0) {
                return int(i + 1);
            }
        }
    }
    return 0;
}

// True only for a complete read; a partial one counts as failure, and buffer may then be partly
// written.
bool ReadBytes(HUX_RWops *src, void *buffer, size_t size)
{
    return HUX_RWread(src, buffer, 1, size) == size;
}

/* Reads up to want bytes of the chunk's data. The buffer starts at what the
   stream can still hold (when it knows its size) or one step, and grows only
   as data arrives. 0, -1 out of memory, -2 seek failure. */
int ReadChunkData(HUX_RWops *src, Chunk &chunk, size_t want)
{
    // Drops what an earlier call read, so that size counts from 0 and the first realloc below
    // starts from a null pointer.
    FreeChunkData(chunk);
    want = std::min<size_t>(want, chunk.length);
    // An empty chunk is a success that leaves data null and size 0; no allocation of zero bytes is
    // requested.
    if (want == 0) {
        return 0;
    }
    if (HUX_RWseek(src, chunk.offset, HUX_RW_SEEK_SET) != chunk.offset) {
        return -2;
    }
    size_t capacity = std::min(want, READ_STEP);
    const int64_t stream_size = HUX_RWsize(src);
    if (stream_size > chunk.offset) {
        // With a known stream size the first buffer can cover all that is really there. A chunk
        // declaring 4 GB with 100 bytes left in the stream still gets just the 1 MiB step, while
        // one declaring 50 MB with 50 MB present is read into a single allocation.
        capacity = std::max(capacity, size_t(std::min<uint64_t>(want, uint64_t(stream_size - chunk.offset))));
    }
    for (;;) {
        uint8_t *grown = static_cast<uint8_t *>(HUX_realloc(chunk.data, capacity));
        if (!grown) {
            // A failed realloc leaves the old block allocated, so it has to be released here.
            FreeChunkData(chunk);
            HUX_OutOfMemory();
            return -1;
        }
        chunk.data = grown;
        // A stream may return fewer bytes than asked for, so the loop goes on until the buffer is
        // full or a read yields nothing.
        while (chunk.size < capacity) {
            const size_t got = HUX_RWread(src, chunk.data + chunk.size, 1, capacity - chunk.size);
            if (got == 0) {
                // The end of the stream is no error here: size tells how much arrived, and callers
                // compare it with the length where that matters.
                return 0;
            }
            chunk.size += got;
        }
        if (chunk.size == want) {
            return 0;
        }
        // Doubles the buffer, but goes straight to want once doubling would pass it, which also
        // keeps the multiplication from overflowing. For a want of 5 MiB the capacities are 1, 2,
        // 4 and 5 MiB.
        capacity = capacity > want / 2 ? want : capacity * 2;
    }
}

/* Moves to the header after the current chunk. -1 at the end of the stream
   (or past any offset the stream could have), -2 when the seek fails. */
int NextChunk(HUX_RWops *src, Chunk &chunk)
{
    constexpr int64_t max_offset = std::numeric_limits<int64_t>::max();
    if (chunk.offset > max_offset - int64_t(chunk.length)) {
        return -1;
    }
    int64_t next = chunk.offset + chunk.length;
    // Chunks are padded to an even length and the pad byte is not counted in length: with data at
    // offset 20 and a length of 5, the next header is at 26 and its data at 34.
    next += chunk.length & 1;
    // Leaves room for the 8 header bytes, so next + 8 below cannot overflow.
    if (next > max_offset - 8) {
        return -1;
    }
    if (HUX_RWseek(src, next, HUX_RW_SEEK_SET) != next) {
        return -2;
    }
    uint8_t header[8];
    if (!ReadBytes(src, header, sizeof(header))) {
        return -1;
    }
    chunk.id = LE32(header);
    chunk.length = LE32(header + 4);
    chunk.offset = next + 8;
    return 0;
}

/* Frames limited by the fact chunk when it is in force. -1 on error. */
int64_t AdjustToFact(const Wave &wave, int64_t frames)
{
    // Only CheckFormat puts the fact chunk in force, and it does so before the init functions
    // count frames.
    if (wave.fact_state != FACT_IN_FORCE) {
        return frames;
    }
    // With 1000 frames in the fact chunk and data for 900, strict mode fails while the other modes
    // go on with 900. With data for 1200, each of them gives 1000.
    if (wave.fact_mode == FACT_STRICT && frames < int64_t(wave.fact_frames)) {
        return HUX_SetError("Invalid number of sample frames in WAVE fact chunk (too many)");
    }
    return std::min<int64_t>(frames, wave.fact_frames);
}

/* Stores a frame count, or passes on the error of its computation. */
int SetSampleFrames(Wave &wave, int64_t frames)
{
    // An error is stored as a negative count too, but the callers stop on the -1 returned and
    // never decode with it.
    wave.sample_frames = frames;
    return frames < 0 ? -1 : 0;
}

/* a * b * c bytes, failing when the product overflows or exceeds what one
   output buffer may hold. */
int OutputSize(uint64_t a, uint64_t b, uint64_t c, size_t &bytes)
{
    uint64_t product;
    // The checks run in 64 bits before any narrowing to size_t, since frame counts and channel
    // counts come from the file.
    if (__builtin_mul_overflow(a, b, &product) || __builtin_mul_overflow(product, c, &product)) {
        return HUX_OutOfMemory();
    }
    if (product > MAX_OUTPUT_BYTES) {
        return HUX_SetError("WAVE file too big");
    }
    bytes = size_t(product);
    return 0;
}

/* Frame count after a short read of the data chunk, or the one already set. */
int RecountFrames(Wave &wave, int64_t (*count)(const Wave &, size_t))
{
    // The count made by the init function was based on the declared length. If fewer bytes
    // arrived, decoding with it would read past the buffer, so each decoder calls this first.
    // Under a strict fact chunk the new count can fail.
    if (wave.data_chunk.size < wave.data_chunk.length) {
        return SetSampleFrames(wave, count(wave, wave.data_chunk.size));
    }
    return 0;
}

/* Hands the data chunk's buffer, resized to bytes, to the caller. */
int TakeDataBuffer(Wave &wave, size_t bytes, uint8_t **audio_buf, uint32_t *audio_len)
{
    // At least one byte is requested, because a realloc to size 0 may free the block and return
    // null, which would look like a lack of memory. If the realloc fails, data_chunk still owns
    // the old buffer and it is freed with the Wave.
    uint8_t *data = static_cast<uint8_t *>(HUX_realloc(wave.data_chunk.data, std::max<size_t>(bytes, 1)));
    if (!data) {
        return HUX_OutOfMemory();
    }
    // Ownership has moved to the caller, so the chunk must forget the buffer or the final
    // FreeChunkData would free it a second time.
    wave.data_chunk.data = nullptr;
    wave.data_chunk.size = 0;
    *audio_buf = data;
    *audio_len = uint32_t(bytes);
    return 0;
}

/* ---- PCM and IEEE float ---- */

int64_t PcmFrames(const Wave &wave, size_t length)
{
    return AdjustToFact(wave, int64_t(length / wave.format.block_align));
}

// Accepts sample sizes the decoder can pass on or widen, then sets the frame count. It relies on
// CheckFormat having refused a zero block_align, which is used as a divisor here and in PcmFrames.
int PcmInit(Wave &wave, size_t length)
{
    const Format &format = wave.format;
    const unsigned bits = format.bits_per_sample;
    if (format.encoding == IEEE_FLOAT_CODE) {
        if (bits != 32) {
            return HUX_SetError("%u-bit IEEE floating-point format not supported", bits);
        }
    } else if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return HUX_SetError("%u-bit PCM format not supported", bits);
    }
    /* 24-bit samples are widened one by one, so a block must hold exactly
       one sample per channel. */
    const uint32_t frame_bits = uint32_t(format.channels) * bits;
    // A block larger than a frame is refused: stereo 16-bit has 32 frame bits, which pass with a
    // block of 4 bytes but not with one of 8, since 32 % 64 is not 0.
    const uint32_t block_bits = uint32_t(format.block_align) * 8;
    if (frame_bits % block_bits != 0 || (bits == 24 && frame_bits != block_bits)) {
        return HUX_SetError("Unsupported block alignment");
    }
    // Only the strict modes care about an incomplete last frame; otherwise the division in
    // PcmFrames drops it.
    if (wave.StrictTruncation() && format.block_align > 1 && length % format.block_align != 0) {
        return HUX_SetError("Truncated data chunk in WAVE file");
    }
    return SetSampleFrames(wave, PcmFrames(wave, length));
}

// Reuses the buffer of the data chunk as output, so apart from 24-bit samples the bytes reach the
// caller unchanged, cut to whole frames.
int PcmDecode(Wave &wave, uint8_t **audio_buf, uint32_t *audio_len)
{
    if (RecountFrames(wave, PcmFrames) < 0) {
        return -1;
    }
    // No frames is a success: the caller gets a null buffer and length 0, as set on entry to
    // HUX_LoadWAV_RW.
    if (wave.sample_frames == 0) {
        return 0;
    }
    const Format &format = wave.format;
    if (format.bits_per_sample != 24) {
        // The product needs no OutputSize check: the frame count is the bytes read divided by
        // block_align at most, so it cannot exceed the 32-bit chunk length.
        return TakeDataBuffer(wave, size_t(wave.sample_frames) * format.block_align, audio_buf, audio_len);
    }
    /* 24 to 32 bits in place, from the last sample to the first. */
    const size_t samples = size_t(wave.sample_frames) * format.channels;
    size_t bytes = 0;
    // The output is a third larger than the input, so data that fitted its 32-bit chunk length may
    // still be too big here. The buffer is enlarged before the loop, with the packed samples at
    // its start.
    if (OutputSize(samples, 4, 1, bytes) < 0 || TakeDataBuffer(wave, bytes, audio_buf, audio_len) < 0) {
        return -1;
    }
    uint8_t *data = *audio_buf;
    // Going backwards, sample i is written at i * 4, beyond the packed samples below it, which end
    // at i * 3. Going forwards, the first write would already destroy the start of sample 1.
    for (size_t i = samples; i-- > 0;) {
        const uint8_t *in = data + i * 3;
        uint8_t *out = data + i * 4;
        // Input and output overlap for the low samples, so the three bytes are copied first: for i
        // = 1, out[0] is the same byte as in[1].
        const uint8_t b0 = in[0], b1 = in[1], b2 = in[2];
        // The 24 bits become the high bytes of a little-endian 32-bit sample, which keeps full
        // scale at full scale: 0x7FFFFF turns into 0x7FFFFF00.
        out[0] = 0;
        out[1] = b0;
        out[2] = b1;
        out[3] = b2;
    }
    return 0;
}

/* ---- A-law and mu-law ---- */

int LawInit(Wave &wave, size_t length)
{
    const Format &format = wave.format;
    if (format.bits_per_sample != 8) {
        return HUX_SetError("Invalid companded bits per sample of %u", unsigned(format.bits_per_sample));
    }
    // One byte per sample, so a block must be exactly one frame; LawDecode counts on this when it
    // takes data[i] as sample i.
    if (format.block_align != format.channels) {
        return HUX_SetError("Unsupported block alignment");
    }
    if (wave.StrictTruncation() && format.block_align > 1 && length % format.block_align != 0) {
        return HUX_SetError("Truncated data chunk in WAVE file");
    }
    return SetSampleFrames(wave, PcmFrames(wave, length));
}

// Expands one A-law byte. The XOR undoes the bit inversion of the code, and exponents above 0 have
// an implied leading mantissa bit. 0xD5 gives exponent 0 and mantissa 0, so 8; 0xAA gives exponent
// 7 and mantissa 15, so ((31 << 4) | 8) << 6 = 32256. A set top bit means positive.
int16_t AlawSample(uint8_t v)
{
    const uint8_t e = (v & 0x7F) ^ 0x55;
    int32_t mantissa = e & 0xF;
    const int exponent = e >> 4;
    if (exponent > 0) {
        mantissa |= 0x10;
    }
    mantissa = (mantissa << 4) | 8;
    if (exponent > 1) {
        mantissa <<= exponent - 1;
    }
    return int16_t((v & 0x80) ? mantissa : -mantissa);
}

// Expands one mu-law byte, which is stored inverted. The term step / 2 puts the result in the
// middle of its interval, and 132 removes the bias of the code. 0xFF gives 128 + 0 + 4 - 132 = 0;
// 0x00 gives 16384 + 15360 + 512 - 132 = 32124, made negative by the sign bit.
int16_t MulawSample(uint8_t v)
{
    const uint8_t w = uint8_t(~v);
    const int32_t mantissa = w & 0xF;
    const int exponent = (w >> 4) & 7;
    const int32_t step = 4 << (exponent + 1);
    const int32_t value = (0x80 << exponent) + step * mantissa + step / 2 - 132;
    return int16_t((w & 0x80) ? -value : value);
}

// Expands each byte to 16 bits in the data chunk's own buffer, which TakeDataBuffer first enlarges
// to twice the sample count.
int LawDecode(Wave &wave, uint8_t **audio_buf, uint32_t *audio_len)
{
    if (RecountFrames(wave, PcmFrames) < 0) {
        return -1;
    }
    if (wave.sample_frames == 0) {
        return 0;
    }
    const size_t samples = size_t(wave.sample_frames) * wave.format.channels;
    size_t bytes = 0;
    if (OutputSize(samples, 2, 1, bytes) < 0 || TakeDataBuffer(wave, bytes, audio_buf, audio_len) < 0) {
        return -1;
    }
    uint8_t *data = *audio_buf;
    const bool alaw = wave.format.encoding == ALAW_CODE;
    // Runs from the end because sample i is written at i * 2 and i * 2 + 1, which would overwrite
    // unread bytes in a forward pass. data[i] is read before the writes, which matters for i = 0.
    for (size_t i = samples; i-- > 0;) {
        const uint16_t sample = uint16_t(alaw ? AlawSample(data[i]) : MulawSample(data[i]));
        // Written low byte first on any host, to match the HUX_AUDIO_S16LSB that OutputFormat
        // reports.
        data[i * 2] = uint8_t(sample);
        data[i * 2 + 1] = uint8_t(sample >> 8);
    }
    return 0;
}

/* ---- ADPCM, shared ---- */

/* Block geometry of an ADPCM format. */
struct AdpcmLayout {
    // Bytes at the start of a block that carry the decoder state of each channel; AdpcmDecode does
    // not start on a remainder shorter than this.
    size_t header_size;
    uint32_t samples_per_block;
};

// Has to be called after MsAdpcmInit has settled samples_per_block. The 7 bytes per channel are a
// coefficient index, a 16-bit delta and two 16-bit samples.
AdpcmLayout MsLayout(const Wave &wave)
{
    return {size_t(7) * wave.format.channels, wave.format.samples_per_block};
}

// The 4 bytes per channel hold a 16-bit sample, the step index and one byte the decoder does not
// read.
AdpcmLayout ImaLayout(const Wave &wave)
{
    return {size_t(4) * wave.format.channels, wave.format.samples_per_block};
}

/* Frames of the trailing part of an incomplete block in dropframe mode. */
using TrailingFrames = int64_t (*)(const Wave &, size_t trailing);

// Counts frames in length bytes: whole blocks times samples_per_block, plus the trailing part in
// dropframe mode. For mono MS ADPCM with blocks of 256 bytes and 500 samples, 1000 bytes are 3
// blocks and 232 bytes over: 1500 frames, or 1500 + 452 with dropframe.
int64_t AdpcmFrames(const Wave &wave, size_t length, const AdpcmLayout &layout, TrailingFrames trailing_frames,
                    const char *truncated)
{
    const size_t block_align = wave.format.block_align;
    const size_t trailing = length % block_align;
    if (wave.StrictTruncation() && (length < layout.header_size || trailing != 0)) {
        return HUX_SetError("%s", truncated);
    }
    int64_t frames = int64_t(length / block_align) * layout.samples_per_block;
    if (wave.truncation_mode == TRUNC_DROP_FRAME && trailing > 0) {
        // Capped because a block may declare fewer samples than its bytes could hold, and the
        // decoder does not go beyond the declared number.
        frames += std::min<int64_t>(trailing_frames(wave, trailing), layout.samples_per_block);
    }
    return AdjustToFact(wave, frames);
}

int64_t MsTrailingFrames(const Wave &wave, size_t trailing)
{
    const size_t header = MsLayout(wave).header_size;
    if (trailing < header) {
        return 0;
    }
    // A complete header already gives two frames, and each further byte gives two nibbles shared
    // among the channels. Mono with 232 bytes: 2 + 225 * 8 / 4 = 452.
    return 2 + int64_t((trailing - header) * 8 / (4 * size_t(wave.format.channels)));
}

// Must agree with what ImaDecodeBlock can get from a short block. Stereo with 30 trailing bytes:
// the header takes 8 and gives 1 frame, 22 bytes remain, two groups of 8 give 16 frames, and the
// last 6 bytes give 4, so 21 in total.
int64_t ImaTrailingFrames(const Wave &wave, size_t trailing)
{
    const size_t header = ImaLayout(wave).header_size;
    const size_t group = 4 * size_t(wave.format.channels);
    // The header's frame counts once the last channel's sample and its step index byte are
    // present; the final header byte is not needed for it.
    if (trailing <= header - 2) {
        return 0;
    }
    int64_t frames = 1;
    if (trailing > header) {
        const size_t rest = trailing - header;
        frames += int64_t(rest / group) * 8;
        // In a partial group the channels' 4-byte runs come one after the other, so a full frame
        // exists only if the last channel has bytes. It then has rest % 4 of them, with two
        // samples in each.
        if (rest % group > group - 4) {
            frames += int64_t(rest % 4) * 2;
        }
    }
    return frames;
}

int64_t MsFrames(const Wave &wave, size_t length)
{
    return AdpcmFrames(wave, length, MsLayout(wave), MsTrailingFrames, "Truncated MS ADPCM block");
}

int64_t ImaFrames(const Wave &wave, size_t length)
{
    return AdpcmFrames(wave, length, ImaLayout(wave), ImaTrailingFrames, "Truncated IMA ADPCM block");
}

/* Output of an ADPCM decode: interleaved 16-bit samples, sized for
   frames_done + frames_left frames; a block writes at most frames_left. */
struct AdpcmOutput {
    int16_t *samples;
    size_t channels;
    // Index of the next frame to write; the block decoders take it as their base and AdpcmDecode
    // advances it after each block.
    size_t frames_done;
    size_t frames_left;

    int16_t &At(size_t frame, size_t channel) { return samples[frame * channels + channel]; }
};

/* Decodes one block after out.frames_done; returns the frames written, or -1
   on an error; sets truncated when the block held fewer than wanted. */
using BlockDecoder = int64_t (*)(Wave &, const uint8_t *block, size_t block_size, AdpcmOutput &out, bool &truncated);

// Shared driver of both ADPCM formats: count recomputes the frames after a short read, and
// decode_block handles one block at a time. The output is a separate allocation, and the data
// chunk keeps its buffer as input until the Wave is cleaned up.
int AdpcmDecode(Wave &wave, int64_t (*count)(const Wave &, size_t), const AdpcmLayout &layout,
                BlockDecoder decode_block, uint8_t **audio_buf, uint32_t *audio_len)
{
    if (RecountFrames(wave, count) < 0) {
        return -1;
    }
    if (wave.sample_frames == 0) {
        return 0;
    }
    const size_t channels = wave.format.channels;
    size_t bytes = 0;
    if (OutputSize(uint64_t(wave.sample_frames), channels, 2, bytes) < 0) {
        return -1;
    }
    // Sized for the full frame count. The loop may stop earlier, and then audio_len covers only
    // the frames that were written.
    int16_t *samples = static_cast<int16_t *>(HUX_calloc(1, bytes));
    if (!samples) {
        return HUX_OutOfMemory();
    }
    AdpcmOutput out{samples, channels, 0, size_t(wave.sample_frames)};
    const uint8_t *data = wave.data_chunk.data;
    size_t bytes_left = wave.data_chunk.size;
    // Requiring a whole header lets the block decoders read theirs unchecked and subtract its size
    // from block_size without wrapping. Having frames left guarantees room for at least one frame.
    while (out.frames_left > 0 && bytes_left >= layout.header_size) {
        // The last block can be shorter than block_align; the decoders detect this from block_size
        // and report it through truncated.
        const size_t block_size = std::min<size_t>(wave.format.block_align, bytes_left);
        bool truncated = false;
        const int64_t frames = decode_block(wave, data, block_size, out, truncated);
        if (frames < 0) {
            // The samples have not been stored in audio_buf yet, so nobody else would free them.
            HUX_free(samples);
            return -1;
        }
        out.frames_done += size_t(frames);
        out.frames_left -= size_t(frames);
        if (truncated) {
            if (wave.StrictTruncation()) {
                HUX_free(samples);
                return HUX_SetError("Truncated data chunk");
            }
            if (wave.truncation_mode != TRUNC_DROP_FRAME) {
                // Removes the frames of the incomplete block: with 500 samples per block, 1240
                // frames done become 1000.
                out.frames_done -= out.frames_done % layout.samples_per_block;
            }
            break;
        }
        // Advances by the block's size and not by the bytes decoded, so unused bytes at the end of
        // a block are skipped.
        data += block_size;
        bytes_left -= block_size;
    }
    *audio_buf = reinterpret_cast<uint8_t *>(samples);
    *audio_len = uint32_t(out.frames_done * channels * 2);
    return 0;
}

/* ---- Microsoft ADPCM ---- */

constexpr int16_t MS_PRESET_COEFFICIENTS[7][2] = {
    {256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232},
};

// Factors for the next delta in units of 1/256, indexed by the unsigned nibble. Small errors
// shrink the delta (230 / 256) and large ones enlarge it, up to 768 / 256 = 3 times for nibble 8,
// which means -8.
constexpr uint16_t MS_ADAPTATION[16] = {
    230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230,
};

// Decoder state of one channel, reloaded from the header of every block, so an error cannot spread
// from one block to the next.
struct MsChannel {
    uint16_t delta;
    int16_t coeff1;
    int16_t coeff2;
    int16_t sample1; /* latest */
    int16_t sample2; /* the one before */
};

// Predicts from the last two samples, adds the scaled error and adapts delta for the next nibble.
// With coefficients 512 and -256, samples 100 and 90, delta 16 and nibble 9: the predictor is
// (51200 - 23040) / 256 = 110, the error is -7, the sample is 110 - 112 = -2 and delta becomes 614
// * 16 >> 8 = 38.
int16_t MsProcessNibble(MsChannel &channel, uint8_t nibble)
{
    /* 64-bit sum: two custom coefficients times full-scale samples overflow 32 bits. */
    const int64_t weighted = int64_t(channel.sample1) * channel.coeff1 + int64_t(channel.sample2) * channel.coeff2;
    const int32_t predictor = int32_t(weighted / 256);
    const int32_t error = nibble > 7 ? nibble - 16 : nibble;
    const int16_t sample = Clamp16(predictor + int32_t(channel.delta) * error);
    const uint32_t delta = (uint32_t(MS_ADAPTATION[nibble]) * channel.delta) >> 8;
    // The lower bound keeps delta from decaying to 0, after which it could never grow again; the
    // upper one makes it fit its 16 bits.
    channel.delta = uint16_t(std::clamp<uint32_t>(delta, 16, 65535));
    // The order matters: sample1 has to move to sample2 before it is replaced.
    channel.sample2 = channel.sample1;
    channel.sample1 = sample;
    return sample;
}

int64_t MsDecodeBlock(Wave &wave, const uint8_t *block, size_t block_size, AdpcmOutput &out, bool &truncated)
{
    const size_t channels = out.channels;
    // Two entries are enough because MsAdpcmInit refuses more than two channels.
    MsChannel state[2];
    for (size_t c = 0; c < channels; ++c) {
        const uint8_t index = block[c];
        // The index comes from the block itself, so it is checked here for each block; pairs at or
        // beyond count were not filled from the file.
        if (index >= wave.coefficients.count) {
            return HUX_SetError("Invalid MS ADPCM coefficient index in block header");
        }
        state[c].coeff1 = wave.coefficients.pairs[index][0];
        state[c].coeff2 = wave.coefficients.pairs[index][1];
        // The header is grouped by field and not by channel: all indices, then all deltas, then
        // the newer samples, then the older ones. For stereo they start at bytes 0, 2, 6 and 10.
        state[c].delta = LE16(block + channels + 2 * c);
        state[c].sample1 = int16_t(LE16(block + 3 * channels + 2 * c));
        state[c].sample2 = int16_t(LE16(block + 5 * channels + 2 * c));
    }
    const size_t base = out.frames_done;
    /* The header holds the first two frames, the older one last. */
    const size_t header_frames = std::min<size_t>(2, out.frames_left);
    for (size_t c = 0; c < channels; ++c) {
        out.At(base, c) = state[c].sample2;
        // With a single frame left only the older sample is written; wanted is then 0 as well, so
        // nothing goes past the output.
        if (header_frames > 1) {
            out.At(base + 1, c) = state[c].sample1;
        }
    }
    // Cannot wrap, since MsAdpcmInit guarantees at least 2 samples per block.
    size_t wanted = std::min<size_t>(wave.format.samples_per_block - 2, out.frames_left - header_frames);
    const size_t nibbles = (block_size - 7 * channels) * 2;
    // Happens with a short last block. The division keeps whole frames only, so a nibble left over
    // for one channel is ignored.
    if (wanted * channels > nibbles) {
        wanted = nibbles / channels;
        truncated = true;
    }
    const uint8_t *data = block + 7 * channels;
    for (size_t n = 0; n < wanted * channels; ++n) {
        const uint8_t byte = data[n / 2];
        // The high nibble comes first and the channels alternate by nibble, so in stereo each byte
        // holds one frame, with the first channel in the high half.
        const uint8_t nibble = (n & 1) ? (byte & 0xF) : (byte >> 4);
        const size_t c = n % channels;
        out.At(base + header_frames + n / channels, c) = MsProcessNibble(state[c], nibble);
    }
    return int64_t(header_frames + wanted);
}

// Validates the MS ADPCM fields and loads the coefficients. The size checks come in the order of
// the reads they protect: 22 bytes for the two fixed fields, then 4 more for each pair.
int MsAdpcmInit(Wave &wave, size_t length, const uint8_t *fmt, size_t fmt_size)
{
    Format &format = wave.format;
    const size_t channels = format.channels;
    const size_t header_size = 7 * channels;
    if (channels > 2) {
        return HUX_SetError("Invalid number of channels");
    }
    if (format.bits_per_sample != 4) {
        return HUX_SetError("Invalid MS ADPCM bits per sample of %u", unsigned(format.bits_per_sample));
    }
    if (format.block_align < header_size) {
        return HUX_SetError("Invalid MS ADPCM block size (nBlockAlign)");
    }
    if (format.format_tag == EXTENSIBLE_CODE) {
        return HUX_SetError("MS ADPCM with the extensible header is not supported");
    }
    if (fmt_size < 22) {
        return HUX_SetError("Could not read MS ADPCM format header");
    }
    format.samples_per_block = LE16(fmt + 18);
    MsAdpcmCoefficients &coefficients = wave.coefficients;
    // Capped at 256, the size of the pairs array; an index is one byte, so more could not be
    // addressed.
    coefficients.count = std::min<uint16_t>(LE16(fmt + 20), 256);
    if (fmt_size < 22 + size_t(4) * coefficients.count) {
        return HUX_SetError("Could not read custom coefficients in MS ADPCM format header");
    }
    // The declared extra size must also cover the list: 2 bytes each for the samples per block and
    // the count, plus 4 per pair. With 7 pairs that is 32.
    if (format.extra_size < 4 + 4 * coefficients.count) {
        return HUX_SetError("Invalid MS ADPCM format header (too small)");
    }
    if (coefficients.count < 7) {
        return HUX_SetError("Missing required coefficients in MS ADPCM format header");
    }
    for (size_t i = 0; i < coefficients.count; ++i) {
        for (size_t j = 0; j < 2; ++j) {
            coefficients.pairs[i][j] = int16_t(LE16(fmt + 22 + 4 * i + 2 * j));
            // The first 7 pairs are fixed by the format and have to match; a file can only add
            // pairs after them.
            if (i < 7 && coefficients.pairs[i][j] != MS_PRESET_COEFFICIENTS[i][j]) {
                return HUX_SetError("Wrong preset coefficients in MS ADPCM format header");
            }
        }
    }
    // Nibbles per channel after the header. A mono block of 256 bytes has (256 - 7) * 8 / 4 = 498,
    // so it can hold 500 samples with the two in the header.
    const uint32_t data_samples = uint32_t((format.block_align - header_size) * 8 / (4 * channels));
    if (format.samples_per_block == 0) {
        format.samples_per_block = data_samples + 2;
    }
    // A block always starts with two samples, so 1 is impossible, and more than the bytes can hold
    // would make each block look truncated. Fewer are accepted.
    if (format.samples_per_block == 1 || format.samples_per_block > data_samples + 2) {
        return HUX_SetError("Invalid number of samples per MS ADPCM block (wSamplesPerBlock)");
    }
    return SetSampleFrames(wave, MsFrames(wave, length));
}

/* ---- IMA ADPCM ---- */

constexpr int16_t IMA_STEP_TABLE[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

// Change of the step index for each nibble. The sign bit has no influence, so the second half
// repeats the first: magnitudes 0 to 3 lower the index and 4 to 7 raise it.
constexpr int8_t IMA_INDEX_CHANGE[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Decodes one nibble and updates the channel's step index. From index 0 and previous sample 0,
// nibble 7 uses step 7 and gives 0 + 7 + 3 + 1 = 11, and the index becomes 8; nibble 15 gives -11.
int16_t ImaProcessNibble(int8_t &index, int16_t previous, uint8_t nibble)
{
    // Clamped on use and not on storing, because the first index comes unchecked from the block
    // header and the stored one may be as low as -1 or as high as 96 after the change below.
    const int clamped = std::clamp<int>(index, 0, 88);
    const int32_t step = IMA_STEP_TABLE[clamped];
    index = int8_t(clamped + IMA_INDEX_CHANGE[nibble]);
    // Adds up step / 8, step, step / 2 and step / 4 with shifts, each rounded down on its own. A
    // single multiplication would round differently and drift from the encoder.
    int32_t delta = step >> 3;
    if (nibble & 4) {
        delta += step;
    }
    if (nibble & 2) {
        delta += step >> 1;
    }
    if (nibble & 1) {
        delta += step >> 2;
    }
    if (nibble & 8) {
        delta = -delta;
    }
    return Clamp16(previous + delta);
}

// Decodes one block channel by channel within each group of 4 bytes per channel. It needs a
// complete header and at least one free output frame, both ensured by the loop in AdpcmDecode.
int64_t ImaDecodeBlock(Wave &wave, const uint8_t *block, size_t block_size, AdpcmOutput &out, bool &truncated)
{
    const size_t channels = out.channels;
    const size_t group = 4 * channels;
    const size_t base = out.frames_done;
    /* A step index per channel; each sample is predicted from the one
       before it in the output. */
    int8_t index[255];
    for (size_t c = 0; c < channels; ++c) {
        out.At(base, c) = int16_t(LE16(block + 4 * c));
        index[c] = int8_t(block[4 * c + 2]);
    }
    // The header has already given one frame, hence the two subtractions. Neither wraps, as both
    // values are at least 1 here.
    const size_t wanted = std::min<size_t>(wave.format.samples_per_block - 1, out.frames_left - 1);
    const uint8_t *data = block + group;
    size_t bytes_left = block_size - group;
    size_t done = 0;
    while (done < wanted) {
        size_t frames = std::min<size_t>(8, wanted - done);
        /* Groups of 4 bytes per channel in turn, 8 samples each, low nibble
           first; a short round decodes what the last channel's bytes hold. */
        if (bytes_left < group) {
            // The last channel's bytes come at the end of a group, so they limit the whole round.
            // In stereo with 6 bytes left, the last channel has 6 - 4 = 2 bytes, which is 4
            // samples; with 4 or fewer it has none.
            const size_t available = bytes_left > group - 4 ? 2 * (bytes_left - (group - 4)) : 0;
            if (available < frames) {
                frames = available;
                truncated = true;
            }
        }
        for (size_t c = 0; c < channels; ++c) {
            const uint8_t *bytes = data + 4 * c;
            for (size_t j = 0; j < frames; ++j) {
                const uint8_t nibble = (j & 1) ? (bytes[j / 2] >> 4) : (bytes[j / 2] & 0xF);
                const size_t frame = base + done + j + 1;
                // Reads back the previous frame of the same channel, so frames have to be decoded
                // in order; the header's sample at base starts the chain.
                out.At(frame, c) = ImaProcessNibble(index[c], out.At(frame - 1, c), nibble);
            }
        }
        done += frames;
        if (truncated) {
            break;
        }
        // A short round that was not marked truncated had at most 6 samples per channel to give,
        // so it finished the block, and the values computed here are not used again.
        data += group;
        bytes_left -= group;
    }
    return int64_t(1 + done);
}

// Validates the IMA ADPCM fields and settles samples_per_block. With the extensible header that
// value already came from ReadFormat, because the bytes at 18 belong to that header.
int ImaAdpcmInit(Wave &wave, size_t length, const uint8_t *fmt, size_t fmt_size)
{
    Format &format = wave.format;
    const size_t header_size = 4 * size_t(format.channels);
    if (format.bits_per_sample == 3) {
        return HUX_SetError("3-bit IMA ADPCM currently not supported");
    }
    if (format.bits_per_sample != 4) {
        return HUX_SetError("Invalid IMA ADPCM bits per sample of %u", unsigned(format.bits_per_sample));
    }
    if (format.block_align < header_size || format.block_align % 4 != 0) {
        return HUX_SetError("Invalid IMA ADPCM block size (nBlockAlign)");
    }
    if (format.format_tag != EXTENSIBLE_CODE && fmt_size >= 20 && format.extra_size >= 2) {
        format.samples_per_block = LE16(fmt + 18);
    }
    // Each byte after the header holds two samples. For a mono block of 256 bytes that is 252 * 8
    // / 4 = 504, plus the one in the header: 505.
    const uint32_t data_samples = uint32_t((format.block_align - header_size) * 8 / (4 * format.channels));
    if (format.samples_per_block == 0) {
        format.samples_per_block = data_samples + 1;
    }
    if (format.samples_per_block > data_samples + 1) {
        return HUX_SetError("Invalid number of samples per IMA ADPCM block (wSamplesPerBlock)");
    }
    return SetSampleFrames(wave, ImaFrames(wave, length));
}

/* ---- fmt chunk ---- */

constexpr uint8_t GUID_TAIL[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint16_t GUID_ENCODINGS[] = {PCM_CODE, MS_ADPCM_CODE, IEEE_FLOAT_CODE, ALAW_CODE, MULAW_CODE, IMA_ADPCM_CODE};

// A subformat GUID carries a plain format tag in its first 4 bytes if the other 12 match the
// common tail. The code is compared as 32 bits, so a larger value whose low half happens to match
// is not accepted.
uint16_t GuidEncoding(const uint8_t guid[16])
{
    if (HUX_memcmp(guid + 4, GUID_TAIL, sizeof(GUID_TAIL)) == 0) {
        const uint32_t code = LE32(guid);
        for (uint16_t encoding : GUID_ENCODINGS) {
            if (code == encoding) {
                return encoding;
            }
        }
    }
    return UNKNOWN_CODE;
}

// Only decodes fields; nearly all judgement is left to CheckFormat. The caller must supply at
// least 14 bytes, and each field beyond that is read only when size covers it.
int ReadFormat(Wave &wave, const uint8_t *fmt, size_t size)
{
    Format &format = wave.format;
    format.format_tag = LE16(fmt);
    format.encoding = format.format_tag;
    format.channels = LE16(fmt + 2);
    format.sample_rate = LE32(fmt + 4);
    format.byte_rate = LE32(fmt + 8);
    format.block_align = LE16(fmt + 12);
    if (size >= 16) {
        format.bits_per_sample = LE16(fmt + 14);
    } else if (format.encoding == PCM_CODE) {
        return HUX_SetError("Missing wBitsPerSample field in WAVE fmt chunk");
    }
    if (size >= 18) {
        format.extra_size = LE16(fmt + 16);
    }
    if (format.format_tag == EXTENSIBLE_CODE) {
        if (size < 40 || format.extra_size < 22) {
            return HUX_SetError("Extensible WAVE header too small");
        }
        format.valid_bits = LE16(fmt + 18);
        // One header field with two meanings: valid bits for PCM, samples per block for compressed
        // formats. Both are stored, and the encoding decides which one is used.
        format.samples_per_block = format.valid_bits;
        format.channel_mask = LE32(fmt + 20);
        HUX_memcpy(format.subformat, fmt + 24, sizeof(format.subformat));
        format.encoding = GuidEncoding(format.subformat);
    }
    return 0;
}

// Checks what all encodings share, decides whether the fact chunk counts, then calls the init
// function of the encoding, which sets the frame count. The order is needed: the init functions
// divide by block_align and read fact_state through AdjustToFact.
int CheckFormat(Wave &wave, size_t length, const uint8_t *fmt, size_t fmt_size)
{
    Format &format = wave.format;
    if (format.channels == 0) {
        return HUX_SetError("Invalid number of channels");
    }
    // The output spec stores the channel count in a uint8_t, and ImaDecodeBlock has an array of
    // 255 entries.
    if (format.channels > 255) {
        return HUX_SetError("Number of channels exceeds limit of 255");
    }
    if (format.sample_rate == 0) {
        return HUX_SetError("Invalid sample rate");
    }
    // The rate ends up in spec->freq as an int, so it must not turn negative.
    if (format.sample_rate > 0x7FFFFFFF) {
        return HUX_SetError("Sample rate exceeds limit of %d", 0x7FFFFFFF);
    }
    if (wave.fact_mode == FACT_STRICT && wave.fact_state == FACT_INVALID) {
        return HUX_SetError("Invalid fact chunk in WAVE file");
    }
    switch (format.encoding) {
    case IEEE_FLOAT_CODE:
    case ALAW_CODE:
    case MULAW_CODE:
    case MS_ADPCM_CODE:
    case IMA_ADPCM_CODE:
        if (wave.fact_mode == FACT_STRICT && wave.fact_state != FACT_READ) {
            return HUX_SetError("Missing fact chunk in WAVE file");
        }
        // PCM enters below this check because its frame count follows from the data length, so
        // even strict mode does not demand a fact chunk for it.
        [[fallthrough]];
    case PCM_CODE:
        if (fmt_size < 16) {
            return HUX_SetError("Missing wBitsPerSample field in WAVE fmt chunk");
        }
        if (format.bits_per_sample == 0) {
            return HUX_SetError("Invalid bits per sample");
        }
        if (format.block_align == 0) {
            return HUX_SetError("Invalid block alignment");
        }
        // Only a fact chunk that was really read can take effect, and in ignore-zero mode a count
        // of 0 is treated as if there were none.
        if (wave.fact_state == FACT_READ &&
            (wave.fact_mode == FACT_TRUNCATE || wave.fact_mode == FACT_STRICT ||
             (wave.fact_mode == FACT_IGNORE_ZERO && wave.fact_frames != 0))) {
            wave.fact_state = FACT_IN_FORCE;
        }
        break;
    // Unknown encodings skip these checks, so that they are reported as unknown below and not for
    // a missing field.
    default: break;
    }
    switch (format.encoding) {
    case PCM_CODE:
    case IEEE_FLOAT_CODE: return PcmInit(wave, length);
    case ALAW_CODE:
    case MULAW_CODE: return LawInit(wave, length);
    case MS_ADPCM_CODE: return MsAdpcmInit(wave, length, fmt, fmt_size);
    case IMA_ADPCM_CODE: return ImaAdpcmInit(wave, length, fmt, fmt_size);
    case MPEG_CODE:
    case MPEG_LAYER_3_CODE: return HUX_SetError("MPEG formats not supported");
    default: break;
    }
    if (format.format_tag == EXTENSIBLE_CODE) {
        const uint8_t *g = format.subformat;
        return HUX_SetError("Unknown WAVE format GUID: %08x-%04x-%04x-%02x%02x%02x%02x%02x%02x%02x%02x", LE32(g),
                            unsigned(LE16(g + 4)), unsigned(LE16(g + 6)), g[8], g[9], g[10], g[11], g[12], g[13], g[14],
                            g[15]);
    }
    return HUX_SetError("Unknown WAVE format tag: 0x%04x", unsigned(format.encoding));
}

/* ---- the chunk walk ---- */

uint32_t ChunkLimit()
{
    unsigned limit = DEFAULT_CHUNK_LIMIT;
    const char *text = HUX_getenv("HUX_WAVE_CHUNK_LIMIT");
    // Text that does not start with a number falls back to the default.
    if (text && HUX_sscanf(text, "%u", &limit) != 1) {
        limit = DEFAULT_CHUNK_LIMIT;
    }
    return limit;
}

// Describes what the decoders produce and not what the file holds: 24-bit PCM is reported as
// 32-bit, and the companded and ADPCM formats as 16-bit. Load treats 0 as an error.
HUX_AudioFormat OutputFormat(const Format &format)
{
    switch (format.encoding) {
    case PCM_CODE:
        switch (format.bits_per_sample) {
        case 8: return HUX_AUDIO_U8;
        case 16: return HUX_AUDIO_S16LSB;
        case 24:
        case 32: return HUX_AUDIO_S32LSB;
        default: return 0;
        }
    case IEEE_FLOAT_CODE: return HUX_AUDIO_F32LSB;
    default: return HUX_AUDIO_S16LSB;
    }
}

// Call only after CheckFormat has succeeded: it refuses other encodings, so the default branch can
// only mean IMA ADPCM.
int Decode(Wave &wave, uint8_t **audio_buf, uint32_t *audio_len)
{
    switch (wave.format.encoding) {
    case PCM_CODE:
    case IEEE_FLOAT_CODE: return PcmDecode(wave, audio_buf, audio_len);
    case ALAW_CODE:
    case MULAW_CODE: return LawDecode(wave, audio_buf, audio_len);
    case MS_ADPCM_CODE: return AdpcmDecode(wave, MsFrames, MsLayout(wave), MsDecodeBlock, audio_buf, audio_len);
    default: return AdpcmDecode(wave, ImaFrames, ImaLayout(wave), ImaDecodeBlock, audio_buf, audio_len);
    }
}

/* Walks the chunks, reads fmt and data, decodes. */
int Load(Wave &wave, HUX_AudioSpec *spec, uint8_t **audio_buf, uint32_t *audio_len)
{
    HUX_RWops *src = wave.src;
    Chunk walk;
    const uint32_t chunk_limit = ChunkLimit();
    // The WAVE data may begin in the middle of a larger stream, so offsets are counted from the
    // current position and not from 0.
    const int64_t start = HUX_RWtell(src);
    if (start < 0) {
        return HUX_SetError("Could not seek in file");
    }
    uint8_t header[8];
    if (!ReadBytes(src, header, sizeof(header))) {
        return HUX_SetError("Could not read RIFF header");
    }
    walk.id = LE32(header);
    walk.length = LE32(header + 4);
    walk.offset = start + 8;
    if (walk.id == RIFF_ID) {
        uint8_t form[4];
        if (!ReadBytes(src, form, sizeof(form))) {
            return HUX_SetError("Could not read RIFF form type");
        }
        if (LE32(form) != WAVE_ID) {
            return HUX_SetError("RIFF form type is not WAVE (not a Waveform file)");
        }
    } else if (walk.id == WAVE_ID) {
        /* No RIFF header: the first chunk follows the form type. */
        walk.offset = start;
        // Counts as an unknown RIFF size in the default mode.
        walk.length = 0;
    } else {
        return HUX_SetError("Could not find RIFF or WAVE identifiers (not a Waveform file)");
    }
    const int64_t riff_offset = walk.offset;
    const uint32_t riff_length = walk.length;

    bool riff_length_known = false;
    uint64_t search_end;
    switch (wave.riff_size_mode) {
    // Without a usable length the search may go as far as a 32-bit RIFF size could reach.
    case RIFF_IGNORE: search_end = uint64_t(riff_offset) + 0xFFFFFFFFu; break;
    case RIFF_MAXIMUM: search_end = uint64_t(std::numeric_limits<int64_t>::max()); break;
    case RIFF_FORCE:
        // Takes the length literally: with 0 the loop below is never entered and the load fails
        // for want of a fmt chunk.
        search_end = uint64_t(riff_offset) + riff_length;
        riff_length_known = true;
        break;
    default:
        // Shared by the default and ignore-zero modes: a length of 0, as left by writers that
        // could not go back to fill it in, means unknown.
        riff_length_known = riff_length != 0;
        search_end = uint64_t(riff_offset) + (riff_length_known ? riff_length : 0xFFFFFFFFu);
        break;
    }

    /* The form type is the first 4 bytes of the RIFF data. */
    walk.length = 4;
    bool have_fmt = false, have_data = false;
    uint32_t chunk_count = 0;
    // Tests the position of the next header, pad byte included, against the end of the RIFF data.
    while (uint64_t(walk.offset) + walk.length + (walk.length & 1) < search_end) {
        if (chunk_count++ >= chunk_limit) {
            return HUX_SetError("Chunk count in WAVE file exceeds limit of %u", chunk_limit);
        }
        const int result = NextChunk(src, walk);
        if (result == -1) {
            if (wave.truncation_mode == TRUNC_VERY_STRICT) {
                return HUX_SetError("Unexpected end of WAVE file");
            }
            // Outside the very strict mode the stream may simply end; whether enough was found is
            // decided after the loop.
            break;
        }
        if (result == -2) {
            return HUX_SetError("Could not seek to WAVE chunk header");
        }
        if (walk.id == FMT_ID) {
            // The first fmt chunk counts and later ones are skipped; the same holds for data.
            if (!have_fmt) {
                if (have_data) {
                    return HUX_SetError("fmt chunk after data chunk in WAVE file");
                }
                have_fmt = true;
                // Copies only the header: walk never owns a buffer, so the two do not share one.
                wave.fmt_chunk = walk;
            }
        } else if (walk.id == DATA_ID) {
            if (!have_data) {
                have_data = true;
                wave.data_chunk = walk;
            }
        } else if (walk.id == FACT_ID && wave.fact_state == FACT_NOT_SEEN) {
            uint8_t value[4];
            if (walk.length >= 4 && HUX_RWseek(src, walk.offset, HUX_RW_SEEK_SET) == walk.offset &&
                ReadBytes(src, value, sizeof(value))) {
                wave.fact_state = FACT_READ;
                wave.fact_frames = LE32(value);
            } else {
                wave.fact_state = FACT_INVALID;
            }
        }
        if (wave.truncation_mode == TRUNC_VERY_STRICT) {
            if (uint64_t(walk.offset) + walk.length > search_end) {
                return HUX_SetError("RIFF size truncates chunk");
            }
        } else if (have_fmt && have_data &&
                   (wave.fact_state == FACT_READ || wave.fact_mode == FACT_DEFAULT || wave.fact_mode == FACT_IGNORE)) {
            break;
        }
    }
    const int64_t last_chunk_end = walk.offset + walk.length;
    // Prefers the end given by the RIFF header, so a caller can go on with whatever follows the
    // WAVE data. Otherwise it is the end of the last chunk seen, without its pad byte.
    wave.final_position = riff_length_known
        ? int64_t(std::min<uint64_t>(search_end, uint64_t(std::numeric_limits<int64_t>::max())))
        : last_chunk_end;

    if (!have_fmt) {
        return HUX_SetError("Missing fmt chunk in WAVE file");
    }
    if (!have_data) {
        return HUX_SetError("Missing data chunk in WAVE file");
    }
    // A seek past the end may succeed, so reading the last byte proves that the final chunk is
    // complete. Earlier chunks are proven by the header read after them, and a data chunk by its
    // own full read later.
    if (wave.truncation_mode == TRUNC_VERY_STRICT && walk.id != DATA_ID && walk.length > 0) {
        uint8_t last;
        if (HUX_RWseek(src, last_chunk_end - 1, HUX_RW_SEEK_SET) != last_chunk_end - 1) {
            return HUX_SetError("Could not seek to WAVE chunk data");
        }
        if (!ReadBytes(src, &last, 1)) {
            return HUX_SetError("RIFF size truncates chunk");
        }
    }

    Chunk &fmt = wave.fmt_chunk;
    const int fmt_result = ReadChunkData(src, fmt, MAX_FMT_BYTES);
    if (fmt_result == -1) {
        return -1;
    }
    if (fmt_result < 0) {
        return HUX_SetError("Could not read data of WAVE fmt chunk");
    }
    // Tells apart a chunk declared too small from one the stream cut short, which the check of
    // size below catches.
    if (fmt.length < 14) {
        return HUX_SetError("Invalid WAVE fmt chunk length (too small)");
    }
    if (fmt.size < 14) {
        return HUX_SetError("Could not read data of WAVE fmt chunk");
    }
    Chunk &data = wave.data_chunk;
    // Runs on the declared data length before any data is read, so an unsupported file fails
    // without loading its samples.
    if (ReadFormat(wave, fmt.data, fmt.size) < 0 || CheckFormat(wave, data.length, fmt.data, fmt.size) < 0) {
        return -1;
    }

    const int data_result = ReadChunkData(src, data, data.length);
    if (data_result == -1) {
        return -1;
    }
    if (data_result < 0) {
        return HUX_SetError("Could not seek data of WAVE data chunk");
    }
    // In the other modes a short read is accepted, and the decoders lower the frame count through
    // RecountFrames.
    if (data.size < data.length && wave.StrictTruncation()) {
        return HUX_SetError("Could not read data of WAVE data chunk");
    }

    if (Decode(wave, audio_buf, audio_len) < 0) {
        return -1;
    }
    const HUX_AudioFormat format = OutputFormat(wave.format);
    if (format == 0) {
        return HUX_SetError("Unexpected %u-bit PCM data format", unsigned(wave.format.bits_per_sample));
    }
    // The caller's spec is written only now, when nothing can fail any more, so a failed load
    // leaves it untouched.
    HUX_zerop(spec);
    spec->freq = int(wave.format.sample_rate);
    spec->channels = uint8_t(wave.format.channels);
    spec->samples = 4096;
    spec->format = format;
    spec->silence = HUX_SilenceValueForFormat(format);
    return 0;
}

}  // namespace

// Entry point: checks the arguments, reads the hints, runs Load and then cleans up on one common
// path. It returns spec on success and null on failure. A file without frames is a success with a
// null buffer and length 0, so callers must test the return value and not the buffer.
HUX_AudioSpec *HUX_LoadWAV_RW(HUX_RWops *src, int freesrc, HUX_AudioSpec *spec, uint8_t **audio_buf,
                              uint32_t *audio_len)
{
    if (!src) {
        return nullptr;
    }
    const char *invalid = !spec ? "spec" : !audio_buf ? "audio_buf" : !audio_len ? "audio_len" : nullptr;
    if (invalid) {
        /* The stream was handed over: it is closed on every failure. */
        HUX_InvalidParamError(invalid);
        if (freesrc) {
            HUX_RWclose(src);
        }
        return nullptr;
    }
    *audio_buf = nullptr;
    *audio_len = 0;

    Wave wave;
    wave.src = src;
    // The hints are read anew for each load, so a change applies from the next call on.
    wave.riff_size_mode = HintMode(HUX_HINT_WAVE_RIFF_CHUNK_SIZE, RIFF_MODES);
    wave.truncation_mode = HintMode(HUX_HINT_WAVE_TRUNCATION, TRUNCATION_MODES);
    wave.fact_mode = HintMode(HUX_HINT_WAVE_FACT_CHUNK, FACT_MODES);

    const bool loaded = Load(wave, spec, audio_buf, audio_len) == 0;
    if (!loaded) {
        // Load can fail after decoding has already stored a buffer, so it is released here; before
        // that the pointer is still null from above.
        HUX_free(*audio_buf);
        *audio_buf = nullptr;
        *audio_len = 0;
    }
    if (freesrc) {
        HUX_RWclose(src);
    } else if (wave.final_position >= 0) {
        HUX_RWseek(src, wave.final_position, HUX_RW_SEEK_SET);
    }
    FreeChunkData(wave.fmt_chunk);
    // Frees the input of an ADPCM decode or of a failed load; after a PCM, A-law or mu-law decode
    // the pointer is null because the caller now owns the buffer.
    FreeChunkData(wave.data_chunk);
    return loaded ? spec : nullptr;
}

// Counterpart of HUX_LoadWAV_RW: its buffers come from HUX_realloc or HUX_calloc, so they must be
// released with HUX_free and not with another allocator's function.
void HUX_FreeWAV(uint8_t *audio_buf)
{
    HUX_free(audio_buf);
}
